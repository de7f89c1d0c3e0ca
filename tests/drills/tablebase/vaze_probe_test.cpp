#include "drills/tablebase/vaze_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "drills/tablebase/tablebase_guard.h"
#include "table_fixtures.h"

namespace qv::tb {
namespace {

using test::Ccc;
using test::FreshFolder;
using test::UseOnlyFolder;
using test::WriteFilledTable;

constexpr std::size_t kThreeMen = 40960;
// KQK: one White queen (bits 24..26), with and without "upper side to move".
constexpr std::int32_t kKqkWhite = kUpperToMoveBit | (1 << 24);
constexpr std::int32_t kKqkBlack = 1 << 24;

class VazeProbeTest : public ::testing::Test {
 protected:
  void TearDown() override { AddTablebaseFolder(nullptr); }
};

TEST_F(VazeProbeTest, ValueBytesGiveTheBoundsOfTheSideToMove) {
  const std::string folder = FreshFolder("bounds");
  ASSERT_TRUE(WriteFilledTable(folder, "KQK____W", kKqkWhite, kThreeMen, 10));
  ASSERT_TRUE(WriteFilledTable(folder, "KQK____B", kKqkBlack, kThreeMen, 10));
  UseOnlyFolder(folder);
  // Black to move against king and queen: only KQK____B is read (the colour
  // swap has a bare upper-case king); mate in 10 moves is 20 plies away.
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 b - - 0 1")), (VazeBounds{9980, 9980}));
  ASSERT_EQ(VazeCachedTableCount(), 1);
  EXPECT_EQ(VazeCachedSignature(0), kKqkBlack);
  // White to move: 19 plies.
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1")), (VazeBounds{9981, 9981}));
  EXPECT_EQ(VazeCachedSignature(0), kKqkWhite);
  // The same material for Black: the swapped table answers, from White's view.
  EXPECT_EQ(VazeProbe(Ccc("kq6/8/8/8/3K4/8/8/8 w - - 0 1")), (VazeBounds{-9980, -9980}));
  // A table saying "no win" against a bare king is an exact draw.
  const std::string none = FreshFolder("no-win");
  ASSERT_TRUE(WriteFilledTable(none, "KQK____W", kKqkWhite, kThreeMen, 255));
  UseOnlyFolder(none);
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1")), (VazeBounds{0, 0}));
}

TEST_F(VazeProbeTest, MissingTablesLeaveTheirHalfOpen) {
  UseOnlyFolder(FreshFolder("empty"));
  // Both sides have material and no table exists: nothing is known.
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/2r5/8/KQ6 w - - 0 1")), (VazeBounds{-11000, 11000}));
  // A bare king never wins, so White cannot lose; whether White wins is open.
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1")), (VazeBounds{0, 11000}));
}

TEST_F(VazeProbeTest, TheEleventhTableClosesTheLeastRecentlyUsed) {
  const std::string folder = FreshFolder("cache");
  ASSERT_TRUE(WriteFilledTable(folder, "KQK____W", kKqkWhite, kThreeMen, 10));
  UseOnlyFolder(folder);
  const char* positions[] = {
      "8/8/8/3k4/8/8/8/KQ6 w - - 0 1", "8/8/8/3k4/8/8/8/KQ6 b - - 0 1",
      "8/8/8/3k4/8/8/8/KR6 w - - 0 1", "8/8/8/3k4/8/8/8/KR6 b - - 0 1",
      "8/8/8/3k4/8/8/8/KB6 w - - 0 1", "8/8/8/3k4/8/8/8/KB6 b - - 0 1",
      "8/8/8/3k4/8/8/8/KN6 w - - 0 1", "8/8/8/3k4/8/8/8/KN6 b - - 0 1",
      "8/8/8/3k4/8/8/P7/K7 w - - 0 1", "8/8/8/3k4/8/8/P7/K7 b - - 0 1",
  };
  for (const char* fen : positions)
    VazeProbe(Ccc(fen));
  ASSERT_EQ(VazeCachedTableCount(), kTableCacheSize);
  EXPECT_EQ(VazeCachedSignature(kTableCacheSize - 1), kKqkWhite);
  // An 11th class pushes KQK____W (open, so it is closed) out of the cache.
  VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQQ5 w - - 0 1"));
  EXPECT_EQ(VazeCachedTableCount(), kTableCacheSize);
  for (int i = 0; i < kTableCacheSize; ++i)
    EXPECT_NE(VazeCachedSignature(i), kKqkWhite);
  // Reaching it again opens it again and reads the same byte, from the block
  // decoded while it was first open.
  const VazeStatistics before = TheVazeStatistics();
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1")), (VazeBounds{9981, 9981}));
  EXPECT_EQ(VazeCachedSignature(0), kKqkWhite);
  EXPECT_EQ(TheVazeStatistics().opens, before.opens + 1);
  EXPECT_EQ(TheVazeStatistics().blockChanges, before.blockChanges);
}

TEST_F(VazeProbeTest, NewFoldersForgetTheBlocksOfTheOldOnes) {
  const std::string first = FreshFolder("first");
  const std::string second = FreshFolder("second");
  ASSERT_TRUE(WriteFilledTable(first, "KQK____W", kKqkWhite, kThreeMen, 10));
  ASSERT_TRUE(WriteFilledTable(second, "KQK____W", kKqkWhite, kThreeMen, 12));
  UseOnlyFolder(first);
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1")), (VazeBounds{9981, 9981}));
  // The same table name in another folder is another table: 12 moves, not 10.
  UseOnlyFolder(second);
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1")), (VazeBounds{9977, 9977}));
}

TEST_F(VazeProbeTest, TablesWithTheWrongCreatorFailEveryProbe) {
  struct Case {
    std::uint32_t format;
    std::int32_t signature;
    const char* message;
  };
  const Case cases[] = {
      {301, kKqkBlack, "VazeJileOpen: bad content"},  // the B table's signature in the W file
      {300, kKqkWhite, "VazeJileOpen: bad format"},
  };
  for (const Case& c : cases) {
    const std::string folder = FreshFolder("creator");
    ASSERT_TRUE(WriteFilledTable(folder, "KQK____W", c.signature, kThreeMen, 10, c.format));
    UseOnlyFolder(folder);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1"));
        ADD_FAILURE() << c.message;
      } catch (const TablebaseFailure& failure) {
        EXPECT_STREQ(failure.what(), c.message);
      }
    }
    EXPECT_EQ(VazeCachedTableCount(), 0);
  }
}

TEST_F(VazeProbeTest, ADamagedBlockFailsTheProbesThatReachIt) {
  const std::string folder = FreshFolder("damaged");
  ASSERT_TRUE(WriteFilledTable(folder, "KQK____W", kKqkWhite, kThreeMen, 10));
  {
    // The first record's checksum, at the start of the data file.
    std::fstream data(folder + "KQK____W.J00", std::ios::in | std::ios::out | std::ios::binary);
    data.seekp(0);
    data.put('\x5A');
  }
  UseOnlyFolder(folder);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1"));  // offset in block 0
      ADD_FAILURE();
    } catch (const TablebaseFailure& failure) {
      EXPECT_STREQ(failure.what(), "VazeJileGetc: seek failed");
    }
  }
  // Block 1 is whole: a king on d4 with the queen on h8 lies past 32768.
  EXPECT_EQ(VazeProbe(Ccc("7Q/8/8/8/3K4/8/8/k7 w - - 0 1")), (VazeBounds{9981, 9981}));
}

TEST_F(VazeProbeTest, AZeroByteFailsOnlyWhereTheWinningSideIsToMove) {
  const std::string folder = FreshFolder("zero");
  ASSERT_TRUE(WriteFilledTable(folder, "KQK____W", kKqkWhite, kThreeMen, 0));
  ASSERT_TRUE(WriteFilledTable(folder, "KQK____B", kKqkBlack, kThreeMen, 0));
  UseOnlyFolder(folder);
  // "Mates in 0 moves" with the queen's side to move is no value: it would
  // read as 10001, nearer than mate in one.
  for (const char* fen : {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", "kq6/8/8/8/3K4/8/8/8 b - - 0 1"}) {
    try {
      VazeProbe(Ccc(fen));
      ADD_FAILURE() << fen;
    } catch (const TablebaseFailure& failure) {
      EXPECT_STREQ(failure.what(), "VazeProbe: bad value") << fen;
    }
  }
  // With the bare king to move it is the mate on the board.
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 b - - 0 1")), (VazeBounds{10000, 10000}));
}

TEST_F(VazeProbeTest, TableFilesAreFoundWhateverTheirLetterCase) {
  const std::string folder = FreshFolder("case");
  ASSERT_TRUE(WriteFilledTable(folder, "KQK____W", kKqkWhite, kThreeMen, 7));
  std::filesystem::rename(folder + "KQK____W.JIX", folder + "kqk____w.jix");
  std::filesystem::rename(folder + "KQK____W.J00", folder + "kqk____w.j00");
  UseOnlyFolder(folder);
  EXPECT_EQ(VazeProbe(Ccc("8/8/8/3k4/8/8/8/KQ6 w - - 0 1")), (VazeBounds{9987, 9987}));
}

TEST_F(VazeProbeTest, FolderListHoldsFiveFolders) {
  AddTablebaseFolder(nullptr);
  for (int i = 0; i < kMaxTablebaseFolders; ++i)
    EXPECT_EQ(AddTablebaseFolder("/tmp/"), 1);
  EXPECT_EQ(AddTablebaseFolder("/tmp/"), 0);
  EXPECT_EQ(TablebaseFolderCount(), kMaxTablebaseFolders);
  EXPECT_EQ(AddTablebaseFolder(std::string(300, 'x').c_str()), 0);
  EXPECT_EQ(AddTablebaseFolder(nullptr), 1);
  EXPECT_EQ(TablebaseFolderCount(), 0);
}

}  // namespace
}  // namespace qv::tb
