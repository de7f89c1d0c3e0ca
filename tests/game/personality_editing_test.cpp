/*
 * Checks the helpers behind personality editing: number and label formatting, parsing of typed
 * values, name clean-up, and the building of the record to be saved. Most tests walk a table of
 * inputs and expected results, and stream the input into the failure message where the loop has
 * several rows to tell apart. The checks are non-fatal, so one bad row does not hide the rest. The
 * tests share no state; the numbered-name test alone touches the disk, in a folder it creates and
 * removes itself.
 */
#include "game/personality_editing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qv {
namespace {

namespace fs = std::filesystem;

// The row -5 / 10 guards the sign: the whole part is 0, so "-0.5" needs its minus added
// separately. A zero divisor must not divide; 7 comes out as "7.0".
TEST(PersonalityEditing, TenthsAndHashLabels) {
  const struct {
    int value, divisor;
    const char* text;
  } tenths[] = {{-25, 10, "-2.5"}, {250 / 10, 10, "2.5"}, {0, 10, "0.0"},
                {-5, 10, "-0.5"},  {150, 10, "15.0"},     {7, 0, "7.0"}};
  for (const auto& c : tenths)
    EXPECT_EQ(FormatTenths(c.value, c.divisor), c.text) << c.value;

  // From code 1 on, each step doubles 512 KB: code 8 is 512 KB * 2^7 = 64 MB, and code 10 is 256
  // MB. Code 0 means no table.
  const struct {
    int code;
    const char* label;
  } labels[] = {{0, "None"}, {1, "512 KB"}, {2, "1 MB"}, {8, "64 MB"}, {10, "256 MB"}};
  for (const auto& c : labels)
    EXPECT_EQ(HashSizeLabel(c.code), c.label) << c.code;
}

TEST(PersonalityEditing, TheTranspositionRangeFitsTheMemoryLeftOver32Mb) {
  // 64 bits are needed because 4096 * kMb is 2^32, one more than a 32-bit unsigned value can hold.
  constexpr std::uint64_t kMb = 1024 * 1024;
  const struct {
    std::uint64_t memory;
    int code;
  } cases[] = {
      {100 * kMb, 8},    // 64 MB fits into the 68 MB left, 128 MB does not
      {4096 * kMb, 10},  // never above 256 MB
      {32 * kMb, 0},     // nothing left
      {32 * kMb + 512 * 1024, 1},
      {96 * kMb, 8},  // exactly 64 MB left
      {96 * kMb - 1, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LargestHashCode(c.memory), c.code) << c.memory / kMb << " MB";
}

TEST(PersonalityEditing, TrimBlanksAndStripExtension) {
  // The second input is split into two literals because a hex escape takes every hex digit that
  // follows, so "\x7fa" would be read as one character. Control characters are trimmed like
  // blanks, while the inner space stays.
  const struct {
    const char* in;
    const char* trimmed;
  } trims[] = {{"  Zavora \t", "Zavora"},
               {"\x7f"
                "a b\x01",
                "a b"},
               {" \n ", ""},
               {"x", "x"}};
  for (const auto& c : trims) {
    std::string text = c.in;
    TrimBlanks(text);
    EXPECT_EQ(text, c.trimmed);
  }
  // The endings removed here have exactly three characters after the last dot; ".OBKX", ".b" and
  // ". Who" stay, and a bare ".QVP" leaves an empty name.
  const struct {
    const char* in;
    const char* out;
  } strips[] = {{"Zavora.QVP", "Zavora"},
                {"My.Face.bmp", "My.Face"},
                {"Book.OBKX", "Book.OBKX"},
                {"Dr. Who", "Dr. Who"},
                {"a.b", "a.b"},
                {".QVP", ""}};
  for (const auto& c : strips) {
    std::string text = c.in;
    StripExtension(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(PersonalityEditing, TypedValues) {
  // Style page: three characters, a letter means the maximum, always limited.
  const struct {
    // With tenths set, min, max and the result are in tenths: "9" becomes 90 and is limited to 50.
    const char* text;
    int min, max;
    bool tenths;
    int value;
  } style[] = {
      {"x", 1, 99, false, 99},    {"150", 1, 99, false, 99},
      {"0", 1, 99, false, 1},     {"12345", 0, 200, false, 123},  // only three characters count
      {"2.5", -50, 50, true, 25}, {"9", -50, 50, true, 50},
      {"-2", -50, 50, true, -20}, {"-1.5", -50, 50, true, -10},  // read as "-1."
      {"2.3", -50, 50, true, 23}, {"q", -50, 50, true, 50},
  };
  for (const auto& c : style)
    EXPECT_EQ(ReadStyleValue(c.text, c.min, c.max, c.tenths), c.value) << c.text;

  // Piece values in pawns: 0..15.0 taken, anything else refused.
  const struct {
    const char* text;
    bool taken;
    int tenths;
  } pieces[] = {
      {"9.5", true, 95}, {"16", false, 0}, {"15", true, 150}, {"-0.1", false, 0}, {"0.3", true, 3}};
  for (const auto& c : pieces) {
    int tenths = -1;
    EXPECT_EQ(ReadPieceValue(c.text, tenths), c.taken) << c.text;
    // The output is compared for accepted text alone, so nothing is promised here about its value
    // after a refusal.
    if (c.taken) {
      EXPECT_EQ(tenths, c.tenths) << c.text;
    }
  }

  // Unlike style values, an out-of-range number is refused rather than limited: 250 does not turn
  // into 200.
  int value = -1;
  EXPECT_FALSE(ReadPositionalValue("250", 0, 200, value));
  EXPECT_TRUE(ReadPositionalValue("150", 0, 200, value));
  EXPECT_EQ(value, 150);
}

// Windows device names are refused in either letter case and even with an extension. Path
// separators, a leading dot, control characters and empty names are refused too, but a dot inside
// a name is fine.
TEST(PersonalityEditing, SavableNamesAreFileNamesOfTheFolderOnly) {
  const struct {
    const char* name;
    bool savable;
  } cases[] = {{"Zavora #2", true}, {"COM1", false},  {"lpt3.txt", false}, {"../evil", false},
               {"a/b", false},      {"..", false},    {".hidden", false},  {"tab\there", false},
               {"", false},         {"Dr. Who", true}};
  for (const auto& c : cases)
    EXPECT_EQ(IsSavablePersonalityName(c.name), c.savable) << c.name;
}

TEST(PersonalityEditing, NumberedNamesSkipExistingFilesInAnyLetterCase) {
  // The process id keeps parallel runs apart, and the first remove_all clears what an earlier run
  // with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("qv_numbered_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Numbering starts at 2 even though the folder is empty and holds no plain "Zavora".
  EXPECT_EQ(NumberedPersonalityName(dir.string(), "Zavora"), "Zavora #2");
  // The temporary stream closes at the end of this statement, so the file exists before the next
  // call looks. Its small "z" makes a case-sensitive file system need an explicit case-blind
  // comparison.
  std::ofstream(dir / "zavora #2.QVP") << "x";
  EXPECT_EQ(NumberedPersonalityName(dir.string(), "Zavora"), "Zavora #3");
  std::ofstream(dir / "Zavora #3.QVP") << "x";
  EXPECT_EQ(NumberedPersonalityName(dir.string(), "Zavora"), "Zavora #4");
  fs::remove_all(dir);
}

TEST(PersonalityEditing, TheSavedRecordKeepsSettingsAndDropsWhatTheKindMustNotCarry) {
  Personality working;
  FillDefaultPersonality(working);
  working.kind = kKindCustom;
  working.baseRating = 1750;
  working.referenceBenchmark = 1234;
  working.gender = 1;
  working.ageGroups = kAge25To40;
  working.spareWords = {7, 8};
  working.styleWords[kOwnQueen] = 95;
  SetFieldText(working.pictureName, "Zavora.BMP");
  SetFieldText(working.engineProgram, "/bin/sh");
  // The "%d" has to come back unexpanded, as ordinary text.
  SetFieldText(working.longStyle, "Plays at %d.");

  const Personality custom = PersonalityToSave(working);
  EXPECT_EQ(FieldText(custom.title), kPersonalityTitle);
  EXPECT_EQ(custom.baseRating, 1750);
  EXPECT_EQ(custom.styleWords[kOwnQueen], 95);
  EXPECT_EQ(custom.spareWords, working.spareWords);
  EXPECT_EQ(FieldText(custom.longStyle), "Plays at %d.");
  EXPECT_EQ(FieldText(custom.pictureName), "User_created.BMP");
  EXPECT_EQ(custom.referenceBenchmark, 0);
  EXPECT_EQ(custom.gender, 0);
  EXPECT_EQ(custom.ageGroups, 0u);
  EXPECT_EQ(FieldText(custom.engineProgram), "");

  // Reuses the same working record, so the engine path expected below also shows that the first
  // call did not clear it in the source.
  working.kind = kKindXboardEngine;
  const Personality engine = PersonalityToSave(working);
  EXPECT_EQ(FieldText(engine.pictureName), "Winboard.BMP");
  EXPECT_EQ(FieldText(engine.engineProgram), "/bin/sh");
}

}  // namespace
}  // namespace qv
