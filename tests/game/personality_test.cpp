#include "game/personality.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// A file built by hand from the layout table, independently of the encoder.
std::vector<std::uint8_t> HandBuiltFile() {
  std::vector<std::uint8_t> b(3104, 0);
  auto u32 = [&](size_t off, std::uint32_t v) {
    b[off] = v & 0xFF;
    b[off + 1] = (v >> 8) & 0xFF;
    b[off + 2] = (v >> 16) & 0xFF;
    b[off + 3] = (v >> 24) & 0xFF;
  };
  auto text = [&](size_t off, const char* s) { std::memcpy(&b[off], s, std::strlen(s)); };
  text(0, "Quorvane: Tidewater Edition12345");  // a full title, no terminator
  b[32] = 0x1A;
  u32(36, 16);
  u32(40, 179);
  u32(44, 1);
  u32(48, 3);
  u32(52, 1);
  u32(56, 2400);
  u32(60, 123456);
  for (int w = 0; w < 28; ++w)
    u32(64 + 4 * w, static_cast<std::uint32_t>(w * 7 - 50));
  u32(176, 0xDEADBEEF);
  u32(180, 5);
  u32(184, 1);
  u32(188, 0x78);
  text(192, "Tide.OBK");
  text(452, "Tester.BMP");
  text(482, "Sharp");
  text(582, "Born by the sea.");
  text(1582, "Plays at %d.");
  text(2582, "/usr/games/fairymax");
  text(2842, "-x 8");
  return b;
}

TEST(PersonalityFile, DecodesAHandBuiltFileAndWritesItBackByteForByte) {
  const auto bytes = HandBuiltFile();
  Personality p;
  ASSERT_TRUE(DecodePersonality(bytes, p));
  EXPECT_EQ(FieldText(p.title), "Quorvane: Tidewater Edition12345");
  EXPECT_EQ(p.marker, 26);
  EXPECT_EQ(p.version, 16u);
  EXPECT_EQ(p.kind, kKindFictional);
  EXPECT_EQ(p.pondering, 1u);
  EXPECT_EQ(p.hashSizeCode, 3u);
  EXPECT_EQ(p.useEndgameDatabases, 1u);
  EXPECT_EQ(p.baseRating, 2400);
  EXPECT_EQ(p.referenceBenchmark, 123456);
  EXPECT_EQ(p.word(kAttackerDefender), -50);
  EXPECT_EQ(p.word(kStrengthOfPlay), -43);
  EXPECT_EQ(p.word(kContemptForDraw), -8);
  EXPECT_EQ(p.word(kOppPawn), 27 * 7 - 50);
  EXPECT_EQ(static_cast<std::uint32_t>(p.spareWords[0]), 0xDEADBEEFu);
  EXPECT_EQ(p.spareWords[1], 5);
  EXPECT_EQ(p.gender, 1);
  EXPECT_EQ(p.ageGroups, 0x78u);
  EXPECT_EQ(FieldText(p.bookFile), "Tide.OBK");
  EXPECT_EQ(FieldText(p.pictureName), "Tester.BMP");
  EXPECT_EQ(FieldText(p.shortStyle), "Sharp");
  EXPECT_EQ(FieldText(p.biography), "Born by the sea.");
  EXPECT_EQ(FieldText(p.longStyle), "Plays at %d.");
  EXPECT_EQ(FieldText(p.engineProgram), "/usr/games/fairymax");
  EXPECT_EQ(FieldText(p.engineArguments), "-x 8");

  const PersonalityBytes again = EncodePersonality(p);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));

  // Bytes nobody interprets (padding, text after a terminator) survive too.
  auto odd = bytes;
  odd[34] = 0x55;
  odd[3103] = 0x66;
  odd[482 + 10] = 'z';
  ASSERT_TRUE(DecodePersonality(odd, p));
  const PersonalityBytes oddAgain = EncodePersonality(p);
  EXPECT_TRUE(std::equal(oddAgain.begin(), oddAgain.end(), odd.begin()));
}

TEST(PersonalityFile, ReadsOnlyExactSizeAndVersion) {
  const fs::path dir = fs::temp_directory_path() / ("qv_persona_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto write = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    std::ofstream f(dir / (name + ".QVP"), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  };
  auto good = HandBuiltFile();
  good[60] = good[61] = good[62] = good[63] = 0;  // no reference: the rating stays
  write("Good", good);
  auto shortFile = good;
  shortFile.pop_back();
  write("Short", shortFile);
  auto longFile = good;
  longFile.push_back(0);
  write("Long", longFile);
  auto v15 = good;
  v15[36] = 15;
  write("Old", v15);
  fs::create_directories(dir / "Folder.QVP");
  mkfifo((dir / "Pipe.QVP").c_str(), 0600);

  Personality p;
  EXPECT_TRUE(ReadPersonality(dir.string(), "Good", p, 1000));
  EXPECT_EQ(p.baseRating, 2400);
  for (const char* name : {"Short", "Long", "Old", "Missing", "Folder", "Pipe"})
    EXPECT_FALSE(ReadPersonality(dir.string(), name, p, 1000)) << name;

  // The tool's and the editor's writer goes through a temporary file.
  ASSERT_TRUE(WritePersonalityFile((dir / "Copy.QVP").string(), p));
  Personality copy;
  ASSERT_TRUE(ReadPersonalityFile((dir / "Copy.QVP").string(), copy));
  EXPECT_EQ(copy, p);
  EXPECT_FALSE(fs::exists(dir / "Copy.QVP.tmp"));
  fs::remove_all(dir);
}

TEST(PersonalityFile, NamesAreNeverPaths) {
  const fs::path dir = fs::temp_directory_path() / ("qv_names_" + std::to_string(getpid()));
  fs::create_directories(dir / "Personalities");
  {
    std::ofstream f(dir / "Outside.QVP", std::ios::binary);
    const auto bytes = HandBuiltFile();
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  const std::string folder = (dir / "Personalities").string();
  const std::string outside = (dir / "Outside").string();
  Personality p;
  const std::vector<std::string> refused = {"../Outside",
                                            outside,
                                            "..\\Outside",
                                            "C:\\Outside",
                                            "a/b",
                                            "a:b",
                                            "",
                                            "..",
                                            ".hidden",
                                            std::string("Out\0side", 8),
                                            "Out\nside",
                                            std::string(251, 'x')};
  for (const std::string& name : refused) {
    EXPECT_FALSE(IsPlainPersonalityName(name)) << name;
    EXPECT_EQ(PersonalityPath(folder, name), "") << name;
    EXPECT_FALSE(ReadPersonality(folder, name, p, 0)) << name;
  }
  for (const char* name : {"Quorvane", "Varek - Age 12", "Dorian Vey", "Ilse Marrow 2"})
    EXPECT_TRUE(IsPlainPersonalityName(name)) << name;
  EXPECT_EQ(PersonalityPath("/data/Personalities", "Orlin"), "/data/Personalities/Orlin.QVP");
  fs::remove_all(dir);
}

TEST(PersonalityRating, AdjustsUnlimitedFictionalAndFamousPlayersToTheMachine) {
  Personality p;
  p.kind = kKindFictional;
  p.word(kMaxSearchDepth) = 99;
  p.referenceBenchmark = 1000;
  struct Case {
    int base;
    std::uint32_t score;
    int rating;
  };
  for (const Case c : {Case{2500, 3000, 2579}, Case{1250, 3000, 1289}, Case{2000, 333, 1937},
                       Case{2400, 3000, 2475}, Case{2800, 1000, 2800}}) {
    p.baseRating = c.base;
    EXPECT_EQ(PersonalityRating(&p, c.score), c.rating) << c.base << " " << c.score;
  }
  p.baseRating = 2000;
  p.kind = kKindFamousPlayer;
  p.word(kMaxSearchDepth) = 98;
  EXPECT_EQ(PersonalityRating(&p, 3000), 2000);
  p.kind = kKindCustom;
  p.word(kMaxSearchDepth) = 99;
  EXPECT_EQ(PersonalityRating(&p, 3000), 2000);
  p.kind = kKindXboardEngine;
  EXPECT_EQ(PersonalityRating(&p, 3000), 2000);
  // Without a reference or a benchmark score there is nothing to compare:
  // the base rating holds (never 0, never a logarithm of 0).
  p.kind = kKindFamousPlayer;
  p.referenceBenchmark = 0;
  EXPECT_EQ(PersonalityRating(&p, 3000), 2000);
  p.referenceBenchmark = 1000;
  EXPECT_EQ(PersonalityRating(&p, 0), 2000);
  EXPECT_EQ(PersonalityRating(nullptr, 3000), -1);
}

TEST(PersonalityRating, BaseRatingOutOfRangeIsClampedWhenRead) {
  const fs::path dir = fs::temp_directory_path() / ("qv_range_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto bytes = HandBuiltFile();  // fictional, depth limit as given below
  auto u32 = [&](size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  u32(64 + 4 * kMaxSearchDepth, 99);
  u32(60, 1);  // the smallest reference: the largest adjustment
  struct Case {
    std::uint32_t stored;
    int base;    // as the file reads
    int rating;  // on the fastest machine
  };
  for (const Case c : {Case{0x80000000u, 0, 0}, Case{0xFFFFFFFFu, 0, 0},
                       Case{0x7FFFFFFFu, kMaxPersonalityRating, kMaxPersonalityRating + 1599},
                       Case{2500, 2500, 4099}}) {
    u32(56, c.stored);
    {
      std::ofstream f(dir / "Ranged.QVP", std::ios::binary);
      f.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    }
    Personality p;
    ASSERT_TRUE(ReadPersonalityFile((dir / "Ranged.QVP").string(), p));
    EXPECT_EQ(p.baseRating, c.base) << c.stored;
    ASSERT_TRUE(ReadPersonality(dir.string(), "Ranged", p, 0xFFFFFFFFu));
    EXPECT_EQ(p.baseRating, c.rating) << c.stored;
  }
  // A record made in memory may hold any base rating: the answer stays an int.
  Personality p;
  p.kind = kKindFictional;
  p.word(kMaxSearchDepth) = 99;
  p.referenceBenchmark = 1;
  p.baseRating = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(PersonalityRating(&p, 0xFFFFFFFFu), std::numeric_limits<int>::min());
  fs::remove_all(dir);
}

TEST(PersonalityRating, FixedRatingNamesKeepTheirStoredRating) {
  const fs::path dir = fs::temp_directory_path() / ("qv_varek_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Personality p;
  FillDefaultPersonality(p);
  p.kind = kKindFictional;
  p.word(kMaxSearchDepth) = 99;
  p.baseRating = 2400;
  p.referenceBenchmark = 1000;
  ASSERT_TRUE(WritePersonalityFile((dir / "Tester.QVP").string(), p));
  ASSERT_TRUE(WritePersonalityFile((dir / "Varek - Tester.QVP").string(), p));
  Personality read;
  ASSERT_TRUE(ReadPersonality(dir.string(), "Tester", read, 3000));
  EXPECT_EQ(read.baseRating, 2475);
  ASSERT_TRUE(ReadPersonality(dir.string(), "Varek - Tester", read, 3000));
  EXPECT_EQ(read.baseRating, 2400);
  fs::remove_all(dir);
}

TEST(PersonalityDefaults, NewCustomPersonality) {
  Personality p;
  p.spareWords = {11, 12};
  p.gender = 1;
  p.ageGroups = 0x06;
  p.useEndgameDatabases = 1;
  SetFieldText(p.biography, "old");
  FillDefaultPersonality(p);
  EXPECT_EQ(p.kind, kKindCustom);
  EXPECT_EQ(p.pondering, 1u);
  EXPECT_EQ(p.hashSizeCode, 1u);
  const std::array<std::int32_t, 28> words = {0,   100, 0,   10,  20,  6,   0,   0,   100, 100,
                                              100, 100, 100, 100, 100, 100, 100, 100, 90,  90,
                                              50,  50,  30,  30,  30,  30,  10,  10};
  EXPECT_EQ(p.styleWords, words);
  EXPECT_EQ(p.spareWords, (std::array<std::int32_t, 2>{11, 12}));
  EXPECT_EQ(p.gender, 1);
  EXPECT_EQ(p.ageGroups, 0x06u);
  EXPECT_EQ(p.useEndgameDatabases, 1u);
  EXPECT_EQ(FieldText(p.bookFile), "QVX.OBK");
  EXPECT_EQ(FieldText(p.biography), "");

  EXPECT_EQ(TranspositionTableBytes(p), 524288u);
  p.hashSizeCode = 0;
  EXPECT_EQ(TranspositionTableBytes(p), 0u);
  p.hashSizeCode = 10;
  EXPECT_EQ(TranspositionTableBytes(p), 268435456u);
  p.hashSizeCode = 0xFFFFFFFF;  // from a damaged file
  EXPECT_EQ(TranspositionTableBytes(p), 268435456u);
}

TEST(PersonalityTexts, LongStyleIsNeverAFormat) {
  Personality p;
  SetFieldText(p.longStyle, "Rated %d, 100% sure: %s %n %x %d");
  EXPECT_EQ(FormatLongStyle(p, 1850), "Rated 1850, 100% sure: %s %n %x %d");
  SetFieldText(p.longStyle, "No number here %s");
  EXPECT_EQ(FormatLongStyle(p, 1850), "No number here %s");
  // A full field without a terminator is read up to its end.
  p.longStyle.fill('a');
  EXPECT_EQ(FormatLongStyle(p, 1).size(), 1000u);
  SetFieldText(p.title, "0123456789012345678901234567890123456789", true);
  EXPECT_EQ(FieldText(p.title), "01234567890123456789012345678901");
  SetFieldText(p.shortStyle, std::string(200, 'b'));
  EXPECT_EQ(FieldText(p.shortStyle).size(), 99u);
}

TEST(PersonalityBook, LoadsItsOwnBookOrTheDefault) {
  std::vector<std::string> calls;
  std::vector<std::string> present = {"/books/Tide.OBK", "/books/QVX.OBK"};
  const OpeningBookCalls books = {[&](int slot) {
                                    calls.push_back("slot " + std::to_string(slot));
                                    return true;
                                  },
                                  [&](const std::string& path) {
                                    calls.push_back(path);
                                    return std::find(present.begin(), present.end(), path) !=
                                           present.end();
                                  }};
  Personality p;
  SetFieldText(p.bookFile, "Tide.OBK");
  EXPECT_EQ(SelectPersonalityBook(&p, 2, "/books", books), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"slot 2", "/books/Tide.OBK"}));

  calls.clear();
  p.bookFile[0] = '\0';
  EXPECT_EQ(SelectPersonalityBook(&p, 1, "/books", books), 1);
  EXPECT_EQ(FieldText(p.bookFile), "QVX.OBK");

  calls.clear();
  SetFieldText(p.bookFile, "Gone.OBK");
  EXPECT_EQ(SelectPersonalityBook(&p, 1, "/books", books), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"slot 1", "/books/Gone.OBK", "/books/QVX.OBK"}));

  calls.clear();
  SetFieldText(p.bookFile, "../../etc/passwd");
  EXPECT_EQ(SelectPersonalityBook(&p, 1, "/books", books), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"slot 1", "/books/QVX.OBK"}));

  calls.clear();
  EXPECT_EQ(SelectPersonalityBook(&p, 0, "/books", books), 0);
  EXPECT_EQ(SelectPersonalityBook(nullptr, 1, "/books", books), 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace qv
