// The rank arrays of the main file and the sorts that use them.
#include "database/engine/sort_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "search_fixture.h"

namespace qv::db {
namespace {

using testing::TempFolder;

class SortIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = folder_.Path() / "twelve.dbg";
    std::vector<testing::FixtureGame> games = testing::TwelveGames();
    games[4].flags = kGameCommented;
    // A player rated below 1000 in game 11, to rank ratings by number.
    games[10].white.rating = "999";
    testing::WriteGames(main_, games);
    ASSERT_TRUE(db_.Open(main_, false));
  }

  std::vector<std::uint32_t> Sorted(int column, bool ascending, int expect = kSortDone) {
    std::vector<std::uint32_t> games(db_.GameCount()), sorted;
    for (std::uint32_t i = 0; i < games.size(); ++i)
      games[i] = i + 1;
    EXPECT_EQ(DbSortGames(db_, games, sorted, column, ascending), expect) << "column " << column;
    return sorted;
  }

  TempFolder folder_;
  std::filesystem::path main_;
  Database db_;
};

TEST_F(SortIndexTest, SortsByTheRanksOfEachColumn) {
  ASSERT_EQ(DbBuildSortIndexes(db_), 0);
  using V = std::vector<std::uint32_t>;
  struct Case {
    const char* what;
    int column;
    bool ascending;
    V games;
  };
  const Case cases[] = {
      // Rounds by number: "2" before "10"; equal rounds keep game order.
      {"round", 3, true, V{6, 7, 11, 3, 8, 12, 4, 10, 5, 9, 1, 2}},
      {"round, descending", 3, false, V{2, 1, 9, 5, 4, 10, 3, 8, 12, 6, 7, 11}},
      // Ratings by number: unrated, 999, 2499, 2500, 2750, 2850.
      {"White rating", 9, true, V{3, 6, 11, 5, 9, 4, 10, 2, 8, 1, 7, 12}},
      {"flags: none, then C, then deleted", 21, true, V{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 5, 12}},
      {"White by name, ignoring case", 5, true, V{6, 11, 2, 8, 3, 1, 7, 12, 4, 10, 5, 9}},
      {"Black's country", 8, true, V{3, 12, 4, 6, 8, 5, 7, 1, 10, 2, 9, 11}},
      {"game number, descending", 19, false, V{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"plies", 20, true, V{2, 3, 5, 8, 11, 12, 4, 9, 1, 10, 6, 7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sorted(c.column, c.ascending), c.games) << c.what;
}

TEST_F(SortIndexTest, RefusesMissingOrStaleRanks) {
  Sorted(3, true, kSortNotBuilt);
  ASSERT_EQ(DbBuildSortIndexes(db_), 0);
  Sorted(13, true, kSortRefused);
  Sorted(0, true, kSortRefused);
  // Games added since: what an import or an append leaves behind.
  MainHeader header = db_.ReadMainHeader();
  header.indexesStale = 1;
  ASSERT_TRUE(db_.WriteMainHeader(header));
  Sorted(3, true, kSortStale);
  ASSERT_EQ(DbBuildSortIndexes(db_), 0);
  Sorted(3, true, kSortDone);
  Database closed;
  std::vector<std::uint32_t> sorted;
  EXPECT_EQ(DbSortGames(closed, {1, 2}, sorted, 3, true), kSortRefused);
}

TEST_F(SortIndexTest, BuildWritesThirteenArraysAfterTheHeader) {
  ASSERT_EQ(DbBuildSortIndexes(db_), 0);
  const MainHeader header = db_.ReadMainHeader();
  EXPECT_EQ(header.gameCount, 12u);
  EXPECT_EQ(header.indexesBuilt, 1u);
  EXPECT_EQ(header.indexesStale, 0u);
  // Seven player rows (Joe twice, once rated), seven rounds, four results,
  // three flag values.
  EXPECT_EQ(header.rankLengths[kRankPlayerNames], 7u);
  EXPECT_EQ(header.rankLengths[kRankPlayerRatings], 7u);
  EXPECT_EQ(header.rankLengths[kRankRounds], 7u);
  EXPECT_EQ(header.rankLengths[kRankResults], 4u);
  EXPECT_EQ(header.rankLengths[kRankFlags], 3u);
  std::uint64_t words = 0;
  for (std::uint32_t n : header.rankLengths)
    words += n;
  EXPECT_EQ(std::filesystem::file_size(main_), kMainHeaderSize + 4 * words);
  // Round rows in the order the games brought them: 6, 10, 2, 3, 4, 1, 5.
  EXPECT_EQ(DbLoadRanks(db_, 3), (std::vector<std::uint32_t>{5, 6, 1, 2, 3, 0, 4}));
  // The flag values: "C" 0, "D" 1, " " 2.
  EXPECT_EQ(DbLoadRanks(db_, 21), (std::vector<std::uint32_t>{1, 2, 0}));
  // Building again gives the same bytes.
  std::ifstream first(main_, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(first)), {});
  first.close();
  ASSERT_EQ(DbBuildSortIndexes(db_), 0);
  std::ifstream second(main_, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), {}), before);
}

TEST_F(SortIndexTest, CancelledOrReadOnlyBuildWritesNothing) {
  const auto size = std::filesystem::file_size(main_);
  EXPECT_EQ(DbBuildSortIndexes(db_, [](int table) { return table < 3; }), 1);
  EXPECT_EQ(db_.ReadMainHeader().indexesBuilt, 0u);
  EXPECT_EQ(std::filesystem::file_size(main_), size);
  db_.Close();
  ASSERT_TRUE(db_.Open(main_, true));
  EXPECT_EQ(DbBuildSortIndexes(db_), 1);
  EXPECT_EQ(std::filesystem::file_size(main_), size);
}

TEST(RankRows, EqualTextsShareTheirPlace) {
  EXPECT_EQ(DbRankRows({"b", "A", "a", "c"}, false), (std::vector<std::uint32_t>{2, 0, 0, 3}));
  EXPECT_EQ(DbRankRows({"10", "2", "", "2b", "x"}, true),
            (std::vector<std::uint32_t>{4, 2, 0, 3, 1}));
}

}  // namespace
}  // namespace qv::db
