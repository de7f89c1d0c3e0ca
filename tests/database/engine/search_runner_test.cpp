// The search runner: hits collected into the list as it grows, progress at
// most once a second, the final report, stopping a running search, and the
// move-statistics run.
#include "database/engine/search_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "search_fixture.h"

namespace qv::db {
namespace {

using testing::TempFolder;

// Records what the runner tells, with the clock reading of each report.
class RecordingSink : public SearchSink {
 public:
  explicit RecordingSink(const std::int64_t* clock = nullptr) : clock_(clock) {}
  void SearchProgress(int report) override {
    std::lock_guard lock(mutex_);
    reports.push_back(report);
    times.push_back(clock_ ? *clock_ : 0);
    if (onProgress && report == kSearchProgress) onProgress();
    changed_.notify_all();
  }
  void StatisticsDone(std::uint32_t runId, int count) override {
    std::lock_guard lock(mutex_);
    doneId = runId;
    doneCount = count;
    changed_.notify_all();
  }
  bool WaitForStatistics() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return doneCount >= 0; });
  }

  std::vector<int> reports;
  std::vector<std::int64_t> times;
  std::function<void()> onProgress;
  std::uint32_t doneId = 0;
  int doneCount = -1;

 private:
  const std::int64_t* clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
};

void WaitUntilIdle(const SearchRunner& runner) {
  for (int i = 0; i < 3000 && runner.IsSearchRunning(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(runner.IsSearchRunning());
}

// A database of n copies of the quiet opening, every one attached to node 0.
std::filesystem::path ManyGames(const TempFolder& folder, std::uint32_t n) {
  const std::filesystem::path main = folder.Path() / "many.dbg";
  testing::FixtureWriter writer(main);
  testing::FixtureGame game;
  game.white = {"White", "2400", "", ""};
  game.black = {"Black", "2300", "", ""};
  game.moves = testing::kQuietOpening;
  for (std::uint32_t i = 0; i < n; ++i)
    writer.Add(game);
  writer.Write();
  return main;
}

TEST(SearchRunner, HitsGrowInStepsOf5000AndProgressComesOncePerSecond) {
  // The collector on its own, one game per millisecond of the test's clock.
  std::int64_t now = 0;
  RecordingSink sink(&now);
  HitList list;
  list.Reset(12000);
  SearchRunner runner(list, &sink, [&] { return now; });
  runner.BeginCollecting(12000);
  std::vector<std::uint32_t> capacities = {list.Capacity()};
  std::uint32_t game = 0;
  bool more = true;
  while (more && game < 12000) {
    ++now;
    more = runner.CollectHit(true, ++game, 12000);
    if (list.Capacity() != capacities.back()) capacities.push_back(list.Capacity());
  }
  EXPECT_FALSE(more);
  EXPECT_EQ(game, 12000u);
  EXPECT_EQ(capacities, (std::vector<std::uint32_t>{5000, 10000, 12000}));
  EXPECT_EQ(list.Count(), 12000u);
  EXPECT_EQ(list.Game(0), 1u);
  EXPECT_EQ(list.Game(11999), 12000u);
  EXPECT_EQ(list.LastGame(), 12000u);
  // Twelve seconds: eleven progress reports more than a second apart, then
  // the final one.
  ASSERT_EQ(sink.reports.size(), 12u);
  for (std::size_t i = 0; i + 1 < sink.reports.size(); ++i) {
    EXPECT_EQ(sink.reports[i], kSearchProgress);
    EXPECT_GT(sink.times[i] - (i == 0 ? 0 : sink.times[i - 1]), kProgressInterval);
  }
  EXPECT_EQ(sink.reports.back(), kSearchFinished);
}

TEST(SearchRunner, ASearchOnItsThreadFindsEveryMatchingGame) {
  TempFolder folder;
  const auto main = ManyGames(folder, 12000);
  RecordingSink sink;
  HitList list;
  list.Reset(12000);
  SearchRunner runner(list, &sink);
  QueryRecord query;
  query.type = kQueryKey;
  query.keyNode = 0;
  ASSERT_TRUE(runner.StartSearch(main, query));
  WaitUntilIdle(runner);
  runner.StopSearch();
  EXPECT_EQ(list.Count(), 12000u);
  EXPECT_EQ(list.Capacity(), 12000u);
  EXPECT_EQ(list.Game(6000), 6001u);
  ASSERT_FALSE(sink.reports.empty());
  EXPECT_EQ(sink.reports.back(), kSearchFinished);
  EXPECT_EQ(std::count(sink.reports.begin(), sink.reports.end(), kSearchFinished), 1);

  // The same list searched again for what no game has: no rows.
  query.keyNode = 9;
  ASSERT_TRUE(runner.StartSearch(main, query));
  WaitUntilIdle(runner);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(SearchRunner, StopSearchReturnsAfterTheThreadHasEnded) {
  TempFolder folder;
  const auto main = ManyGames(folder, 12000);
  // A clock that makes every game a progress report; the first report
  // holds the search until the stop has been asked for.
  std::int64_t now = 0;
  RecordingSink sink;
  HitList list;
  list.Reset(12000);
  SearchRunner runner(list, &sink, [&] { return now += 2000; });
  std::mutex mutex;
  std::condition_variable reached;
  bool inProgress = false;
  sink.onProgress = [&] {
    {
      std::lock_guard lock(mutex);
      if (inProgress) return;
      inProgress = true;
    }
    reached.notify_all();
    for (int i = 0; i < 3000 && !runner.AbortRequested(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  QueryRecord query;
  query.type = kQueryKey;
  ASSERT_TRUE(runner.StartSearch(main, query));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(reached.wait_for(lock, std::chrono::seconds(30), [&] { return inProgress; }));
  }
  runner.StopSearch();
  EXPECT_FALSE(runner.IsSearchRunning());
  const std::uint32_t found = list.Count();
  EXPECT_GT(found, 0u);
  EXPECT_LT(found, 12000u);
  // Nothing more comes after the stop; no final report for a stopped search.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(list.Count(), found);
  EXPECT_EQ(std::count(sink.reports.begin(), sink.reports.end(), kSearchFinished), 0);
}

TEST(SearchRunner, AnEmptyDatabaseStartsNoThread) {
  TempFolder folder;
  const auto main = ManyGames(folder, 0);
  HitList list;
  list.Reset(0);
  SearchRunner runner(list);
  QueryRecord query;
  query.type = kQueryKey;
  EXPECT_FALSE(runner.StartSearch(main, query));
  EXPECT_FALSE(runner.IsSearchRunning());
  EXPECT_FALSE(runner.StartSearch(folder.Path() / "missing.dbg", query));
}

TEST(SearchRunner, StatisticsRunGroupsThePositionsGamesByTheirNextMove) {
  // From the start three games play 1.e4 (1-0, draw, 0-1), one 1.d4; a game
  // without moves and a deleted one do not count.
  TempFolder folder;
  const auto main = folder.Path() / "stats.dbg";
  auto game = [](const char* moves, std::uint32_t result, const char* whiteRating,
                 std::uint32_t node) {
    testing::FixtureGame g;
    g.white = {std::string("W") + whiteRating, whiteRating, "", ""};
    g.black = {"B", "2000", "", ""};
    g.moves = moves;
    g.result = result;
    g.keyNode = node;
    return g;
  };
  std::vector<testing::FixtureGame> games = {
      game("e2e4 e7e5", kResultRowWhite, "2400", 7), game("e2e4 c7c5", kResultRowDraw, "2200", 7),
      game("d2d4 d7d5", kResultRowDraw, "", 7),      game("e2e4 e7e6", kResultRowBlack, "", 7),
      game("", kResultRowWhite, "2400", 8),          game("e2e4 e7e5", kResultRowWhite, "1000", 7),
  };
  games[5].flags = kGameDeleted;
  testing::WriteGames(main, games);

  RecordingSink sink;
  HitList list;
  SearchRunner runner(list, &sink);
  std::vector<MoveStatisticsEntry> entries(4);
  entries[0].size = kMoveStatisticsEntrySize;
  std::strcpy(entries[0].move, "g1f3");  // an entry from the key, kept
  entries[0].source = 1;
  QueryRecord query;
  query.type = kQueryMoveStatistics;
  query.position = InitialPositionRecord();
  ASSERT_TRUE(runner.StartStatistics(main, query, entries.data(), 1, 4, 77));
  ASSERT_TRUE(sink.WaitForStatistics());
  WaitUntilIdle(runner);
  EXPECT_EQ(sink.doneId, 77u);
  ASSERT_EQ(sink.doneCount, 3);
  EXPECT_STREQ(entries[0].move, "g1f3");
  const MoveStatisticsEntry& e4 = entries[1];
  EXPECT_EQ(e4.size, kMoveStatisticsEntrySize);
  EXPECT_EQ(e4.tag, 77u);
  EXPECT_EQ(e4.source, 0u);
  EXPECT_STREQ(e4.move, "e2e4");
  EXPECT_EQ(e4.games, 3u);
  EXPECT_EQ(e4.whiteWins, 1u);
  EXPECT_EQ(e4.draws, 1u);
  EXPECT_EQ(e4.blackWins, 1u);
  EXPECT_EQ(e4.whiteRating, 2300u);  // 2400 and 2200; the unrated game does not count
  EXPECT_EQ(e4.blackRating, 2000u);
  EXPECT_STREQ(entries[2].move, "d2d4");
  EXPECT_EQ(entries[2].games, 1u);
  EXPECT_EQ(entries[2].whiteRating, 0u);
  EXPECT_EQ(entries[3].size, 0u);  // untouched
}

}  // namespace
}  // namespace qv::db
