// "Drills.rec": the byte layout, the record rule, names kept to their field,
// damaged files, and reading and writing the whole file.
#include "drills/drill_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "drills/puzzle_builder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The tests pin a table of 40 records of 36 bytes, first in memory through Offer, At and Bytes,
// then on disk through ReadDrillRecords and WriteDrillRecords. The table tests touch no file. The
// fixture gives each file test a folder of its own, plus raw reads and writes that bypass the code
// under test, so a damaged file can be planted and a written one compared byte for byte. Both
// halves rest on the same layout: a 32-byte name field followed by a 4-byte time.
class DrillRecordsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running in parallel out of each other's folder.
    folder_ = fs::temp_directory_path() /
              ("qv_drill_records_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a folder of the same name, and its file would break the tests
    // that expect none.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Only the path is worked out here, so every test begins without a records file.
    path_ = DrillRecordsPath(folder_.string());
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next read.
  void WriteRaw(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string ReadRaw() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  std::string path_;
};

// Builds one record by hand, independently of DrillRecords: the name filled up with zeros to 32
// bytes, then the seconds with the low byte first. 61 seconds end the record as 3D 00 00 00.
std::string Record(const std::string& name, std::uint32_t seconds) {
  std::string bytes = name;
  bytes.resize(32, '\0');
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<char>(seconds >> (8 * i)));
  return bytes;
}

TEST(DrillRecordsTable, RecordsSitKindFirstInLittleEndian) {
  DrillRecords records;
  ASSERT_TRUE(records.Offer(kPuzzleMateInOne, kRook, 0x01020304, "Ada"));
  ASSERT_TRUE(records.Offer(kPuzzlePin, kPuzzleRandomPiece, 75, "Zed"));
  const auto& bytes = records.Bytes();
  // A row is kind * 5 + piece - 1. Kind 3 with piece 2 is row 16, which starts at byte 576.
  const std::size_t mate = (3 * 5 + 1) * 36;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[mate]), 4), std::string("Ada\0", 4));
  EXPECT_EQ(bytes[mate + 32], 0x04);
  EXPECT_EQ(bytes[mate + 35], 0x01);
  // Kind 7 with piece 5 is row 39, the last one. It starts at byte 1404, so the file ends at 1440.
  const std::size_t pin = (7 * 5 + 4) * 36;
  EXPECT_EQ(pin + 36, kDrillRecordsFileBytes);
  EXPECT_EQ(bytes[pin], 'Z');
  EXPECT_EQ(bytes[pin + 32], 75);
  // Counting the non-zero bytes catches a stray write anywhere: three letters and four time bytes
  // for Ada, three letters and one time byte for Zed.
  std::size_t used = 0;
  for (const std::uint8_t b : bytes)
    used += b != 0;
  EXPECT_EQ(used, 3u + 4u + 3u + 1u);
}

TEST(DrillRecordsTable, TheRecordRule) {
  struct Case {
    std::uint32_t held;
    std::uint32_t finished;
    bool replaced;
  };
  const Case cases[] = {
      {0, 300, true},   // no record yet
      {90, 89, true},   // strictly faster
      {90, 90, false},  // an equal time keeps the holder
      {90, 91, false},
      // 0 would read as no record: a drill done within a second counts 1.
      {2, 0, true},
      {1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " then " + std::to_string(c.finished));
    DrillRecords records;
    // A held time of 0 means an empty row. It can't be set up through Offer, which would store it
    // as 1.
    if (c.held != 0) {
      ASSERT_TRUE(records.Offer(kPuzzleFork, kBishop, c.held, "Holder"));
    }
    EXPECT_EQ(records.Offer(kPuzzleFork, kBishop, c.finished, "Newcomer"), c.replaced);
    const DrillRecord record = records.At(kPuzzleFork, kBishop);
    EXPECT_EQ(record.name, c.replaced ? "Newcomer" : "Holder");
    // From 2 held, a finish of 0 is stored as 1 and wins. From 1 held, the same finish only ties,
    // so the holder stays.
    EXPECT_EQ(record.seconds, c.replaced ? std::max(c.finished, 1u) : c.held);
  }
}

TEST(DrillRecordsTable, OnlyKindsAndPieceBytesWithARow) {
  DrillRecords records;
  // Kind and piece need separate checks, because a bad pair can still give a row inside the table:
  // {0, 6} works out to row 5, which belongs to kind 1. {0, 0} would give row -1 and {8, 1} row
  // 40, just past the end.
  for (const auto& [kind, piece] :
       {std::pair{-1, 1}, {8, 1}, {0, 0}, {0, 6}, {3, 255}, {kPuzzleKindCount, 5}}) {
    SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(piece));
    EXPECT_FALSE(records.Offer(kind, piece, 10, "Nobody"));
    EXPECT_EQ(records.At(kind, piece).seconds, 0u);
  }
  // At refuses these pairs, so only a sweep over the raw bytes shows that no refused offer landed
  // in another row.
  for (const std::uint8_t b : records.Bytes())
    EXPECT_EQ(b, 0);
}

TEST(DrillRecordsTable, NamesAreCutTo31BytesOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string kept;
  };
  const std::string long40(40, 'L');
  // The limit counts bytes of the file's code page, not of the UTF-8 string passed in. In the last
  // case 29 letters and two accented ones make 31 bytes in the file but 33 in UTF-8, and the third
  // accented letter is dropped.
  const Case cases[] = {
      {"Short", "Short"},
      {std::string(31, 'x'), std::string(31, 'x')},
      {long40, std::string(31, 'L')},
      // In the file's code page "é" is one byte: 31 of them fit.
      {std::string(29, 'a') + "\u00e9\u00e9\u00e9", std::string(29, 'a') + "\u00e9\u00e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrillRecords records;
    ASSERT_TRUE(records.Offer(kPuzzleCheck, kQueen, 5, c.name));
    EXPECT_EQ(records.At(kPuzzleCheck, kQueen).name, c.kept);
    EXPECT_EQ(records.Bytes()[(2 * 5) * 36 + 31], 0) << "the field keeps its zero";
    // The neighbour's record is untouched.
    EXPECT_EQ(records.At(kPuzzleCheck, kRook).name, "");
  }
}

TEST(DrillRecordsTable, CellTextsAndRowsShown) {
  EXPECT_EQ(DrillRecordNameText({}), "*****");
  EXPECT_EQ(DrillRecordTimeText({}), "*****");
  EXPECT_EQ(DrillRecordNameText({"Ada", 65}), "Ada");
  EXPECT_EQ(DrillRecordTimeText({"Ada", 65}), "1:05");
  EXPECT_EQ(DrillRecordTimeText({"Ada", 3600}), "60:00");
  // The largest 32-bit time is 71582788 * 60 + 15, so the seconds must stay unsigned. Minutes
  // never roll over into hours.
  EXPECT_EQ(DrillRecordTimeText({"Ada", 4294967295u}), "71582788:15");
  for (int kind = 0; kind < kDrillKindCount; ++kind) {
    for (int piece = 1; piece <= kDrillRowCount; ++piece) {
      bool shown = true;
      if (kind == kPuzzleAvoidMate) shown = piece == kPuzzleRandomPiece;
      if (kind == kPuzzlePin) shown = piece != kKnight;
      EXPECT_EQ(DrillRowShown(kind, piece), shown) << kind << "/" << piece;
    }
  }
}

TEST_F(DrillRecordsFile, DamagedFilesReadAsFarAsTheyGo) {
  // A whole file of 40 records with only the first and the last filled, so a cut or a shift shows
  // at either end.
  const std::string full = [] {
    std::string bytes;
    for (int i = 0; i < 40; ++i)
      bytes += Record(i == 0 ? "First" : "", i == 0 ? 61 : 0);
    bytes.replace(39 * 36, 36, Record("Last", 7));
    return bytes;
  }();
  struct Case {
    const char* what;
    std::string bytes;
    DrillRecordsRead read;
    const char* first;
    const char* last;
  };
  // An empty file counts as missing, not as short. At 1439 bytes only the high byte of the last
  // time is gone, and the last name still reads. A name field without a zero yields its first 31
  // bytes.
  const Case cases[] = {
      {"sound", full, DrillRecordsRead::kRead, "First", "Last"},
      {"empty", "", DrillRecordsRead::kMissing, "", ""},
      {"cut inside the first name", full.substr(0, 3), DrillRecordsRead::kShort, "Fir", ""},
      {"cut before the last record", full.substr(0, 1439), DrillRecordsRead::kShort, "First",
       "Last"},
      {"trailing bytes", full + "junk", DrillRecordsRead::kLong, "First", "Last"},
      {"a name without its zero", std::string(32, 'N') + full.substr(32), DrillRecordsRead::kRead,
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", "Last"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw(c.bytes);
    DrillRecords records;
    EXPECT_EQ(ReadDrillRecords(path_, records), c.read);
    EXPECT_EQ(records.At(0, 1).name, c.first);
    EXPECT_EQ(records.At(7, 5).name, c.last);
    EXPECT_EQ(DrillRecordsReadProblem(c.read, path_).empty(),
              c.read == DrillRecordsRead::kRead || c.read == DrillRecordsRead::kMissing);
    // Reading never writes.
    EXPECT_EQ(ReadRaw(), c.bytes);
  }
}

TEST_F(DrillRecordsFile, MissingAndUnreadableFiles) {
  DrillRecords records;
  // The table starts filled, to show that a failed read clears it rather than leaving the old
  // record.
  ASSERT_TRUE(records.Offer(1, 1, 5, "Stale"));
  EXPECT_EQ(ReadDrillRecords(path_, records), DrillRecordsRead::kMissing);
  EXPECT_EQ(records.At(1, 1).seconds, 0u) << "nothing stale is kept";
  EXPECT_FALSE(fs::exists(path_)) << "reading creates no file";

  fs::create_directory(path_);  // something that is no file stands in its place
  EXPECT_EQ(ReadDrillRecords(path_, records), DrillRecordsRead::kUnreadable);
  EXPECT_FALSE(DrillRecordsReadProblem(DrillRecordsRead::kUnreadable, path_).empty());
  EXPECT_FALSE(WriteDrillRecords(path_, records));
  EXPECT_TRUE(fs::is_directory(path_));
}

TEST_F(DrillRecordsFile, WrittenWholeAndReadBack) {
  DrillRecords records;
  ASSERT_TRUE(records.Offer(kPuzzleHungPiece, kQueen, 42, "Ada"));
  ASSERT_TRUE(records.Offer(kPuzzleAvoidMate, kPuzzleRandomPiece, 300, "Bj\u00f6rn"));
  ASSERT_TRUE(WriteDrillRecords(path_, records));
  const std::string raw = ReadRaw();
  // Row 29 starts at byte 1044. The accented letter is the single byte F6 there, where UTF-8 would
  // take two.
  ASSERT_EQ(raw.size(), kDrillRecordsFileBytes);
  // The name is stored in the file's code page.
  EXPECT_EQ(raw.substr((5 * 5 + 4) * 36, 6), std::string("Bj\xf6rn\0", 6));
  DrillRecords again;
  EXPECT_EQ(ReadDrillRecords(path_, again), DrillRecordsRead::kRead);
  EXPECT_EQ(again.Bytes(), records.Bytes());
  EXPECT_EQ(again.At(kPuzzleAvoidMate, kPuzzleRandomPiece).name, "Bj\u00f6rn");
  // A rewrite replaces the file and leaves nothing else in the folder.
  ASSERT_TRUE(again.Offer(kPuzzleHungPiece, kQueen, 41, "Cy"));
  ASSERT_TRUE(WriteDrillRecords(path_, again));
  // One directory entry means that no temporary or backup file stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  ASSERT_EQ(ReadDrillRecords(path_, records), DrillRecordsRead::kRead);
  EXPECT_EQ(records.At(kPuzzleHungPiece, kQueen).name, "Cy");
  // A folder that is not there: the write fails and says so.
  EXPECT_FALSE(WriteDrillRecords((folder_ / "gone" / "Drills.rec").string(), records));
}

TEST(DrillRecordsPathTest, SitsInTheDataFolder) {
  EXPECT_EQ(DrillRecordsPath("/data"), "/data/Drills.rec");
  EXPECT_EQ(DrillRecordsPath("/data/"), "/data/Drills.rec");
}

}  // namespace
}  // namespace qv
