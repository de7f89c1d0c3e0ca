// The game list's rows: game numbers through the hit list, column texts
// through the row cache.
#include "database/engine/row_cache.h"

#include <gtest/gtest.h>

#include "search_fixture.h"

namespace qv::db {
namespace {

using testing::TempFolder;

TEST(HitList, WithoutABufferRowsAreGamesInOrder) {
  HitList list;
  list.Reset(40);
  EXPECT_FALSE(list.HasBuffer());
  EXPECT_EQ(HitListCount(list), 40u);
  EXPECT_EQ(HitListGame(list, 0), 1u);
  EXPECT_EQ(HitListGame(list, 39), 40u);
  ASSERT_TRUE(HitListAll(list, 3));
  EXPECT_TRUE(list.HasBuffer());
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Game(2), 3u);
  EXPECT_EQ(list.Game(3), 1u);  // past the end
}

TEST(HitList, AnAssignedOrderIsTheListUntilReset) {
  HitList list;
  list.Reset(5);
  EXPECT_TRUE(list.Games().empty());
  list.Assign({4, 2, 5});
  EXPECT_TRUE(list.HasBuffer());
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Total(), 5u);
  EXPECT_EQ(list.Game(0), 4u);
  EXPECT_EQ(list.Game(2), 5u);
  EXPECT_EQ(list.Game(3), 1u);
  EXPECT_EQ(list.Games(), (std::vector<std::uint32_t>{4, 2, 5}));
  // A search that found nothing is an empty buffer, not every game.
  list.Assign({});
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(list.Games().empty());
  list.Reset(5);
  EXPECT_EQ(list.Count(), 5u);
  EXPECT_EQ(list.Game(4), 5u);
}

// Rows whose texts come from a reader rather than an open database (the
// room reads them through its source): the same rows, widening and marks.
TEST(RowCacheReader, ReadsOnlyMissingRowsAndMarksUnreadableGames) {
  HitList list;
  list.Reset(10);
  list.Assign({7, 3, 9, 99});
  RowCache cache;
  cache.Init(2);
  cache.SetColumns({5, 21});
  std::vector<std::uint32_t> read;
  const RowCache::RowReader reader = [&read](std::uint32_t game, const std::vector<int>& ids,
                                             std::vector<std::string>& texts) {
    read.push_back(game);
    if (game > 10) return false;
    for (int id : ids)
      texts.push_back(std::to_string(id) + ":" + std::to_string(game));
    return true;
  };
  cache.Fill(list, 0, 0, reader);
  EXPECT_EQ(read, (std::vector<std::uint32_t>{7, 3, 9}));  // one row widened by the margin
  EXPECT_EQ(RowCache::Text(cache.Find(1), 0), "5:3");
  EXPECT_EQ(RowCache::Text(cache.Find(2), 1), "21:9");
  cache.Fill(list, 1, 3, reader);
  EXPECT_EQ(read, (std::vector<std::uint32_t>{7, 3, 9, 99}));  // held rows are not read again
  for (int column = 0; column < 2; ++column)
    EXPECT_EQ(RowCache::Text(cache.Find(3), column), "??");
  EXPECT_EQ(cache.Find(4), nullptr);
}

class RowCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = folder_.Path() / "twelve.dbg";
    testing::WriteGames(main_, testing::TwelveGames());
    ASSERT_TRUE(db_.Open(main_, true));
    list_.Reset(db_.GameCount());
    cache_.Init(3);
    cache_.SetColumns({19, 5, 6, 16, 0, 7});
  }

  TempFolder folder_;
  std::filesystem::path main_;
  Database db_;
  HitList list_;
  RowCache cache_;
};

TEST_F(RowCacheTest, RowsShowTheirGamesFields) {
  EXPECT_EQ(cache_.Columns(), (std::vector<int>{19, 5, 6, 16}));
  cache_.Fill(db_, list_, 0, 1);
  const RowCacheEntry* first = cache_.Find(db_, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->game, 1u);
  EXPECT_EQ(RowCache::Text(first, 0), "1");
  EXPECT_EQ(RowCache::Text(first, 1), "Carlsen, Magnus");
  EXPECT_EQ(RowCache::Text(first, 2), "Anand, Viswanathan");
  EXPECT_EQ(RowCache::Text(first, 3), "1-0");
  EXPECT_EQ(RowCache::Text(first, 4), "?");  // past the columns
  EXPECT_EQ(RowCache::Text(nullptr, 0), "?");
  cache_.Fill(db_, list_, 11, 11);
  const RowCacheEntry* last = cache_.Find(db_, 11);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->game, 12u);
  EXPECT_EQ(RowCache::Text(last, 2), "Amateur, Joe");
  Database closed;
  EXPECT_EQ(cache_.Find(closed, 0), nullptr);
}

TEST_F(RowCacheTest, ScrollingKeepsTheFirstAndLastPage) {
  cache_.Fill(db_, list_, 0, 2);
  cache_.Fill(db_, list_, 9, 11);
  cache_.Fill(db_, list_, 5, 5);
  for (std::uint32_t row : {0u, 1u, 2u, 9u, 10u, 11u, 5u})
    EXPECT_TRUE(cache_.Holds(row)) << row;
  // A view far from both ends, on a longer list, drops what it passed.
  HitList many;
  many.Reset(400);
  RowCache cache;
  cache.Init(3);
  cache.SetColumns({19});
  for (std::uint32_t first = 0; first < 400; first += 3)
    cache.Fill(db_, many, first, first + 2);
  cache.Fill(db_, many, 200, 202);
  for (std::uint32_t row : {0u, 1u, 2u, 397u, 398u, 399u, 200u, 201u, 202u})
    EXPECT_TRUE(cache.Holds(row)) << row;
  EXPECT_FALSE(cache.Holds(100));
  EXPECT_LE(cache.Size(), 3u + 3u + 3u + 2 * 3u);
}

TEST_F(RowCacheTest, AGameWhoseHeaderCannotBeReadShowsQuestionMarks) {
  // A search list that names a game past the end of the headers.
  HitList list;
  list.Reset(12);
  list.BeginSearch(5);
  list.Append(2);
  list.Append(40);
  cache_.Fill(db_, list, 0, 1);
  EXPECT_EQ(RowCache::Text(cache_.Find(db_, 0), 1), "Anand, Viswanathan");
  const RowCacheEntry* bad = cache_.Find(db_, 1);
  ASSERT_NE(bad, nullptr);
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(RowCache::Text(bad, column), "??");
}

}  // namespace
}  // namespace qv::db
