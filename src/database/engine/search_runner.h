// Runs a search on a background thread while the game list stays usable.
//
// A runner serves one HitList: StartSearch opens the database a second time
// (read-only, its own handles and buffers), walks it on a thread of its own
// and collects the games found into the list, growing it 5000 entries at a
// time; the move-statistics run instead gathers, per next move, the games,
// results and average ratings of the games that left the key at one node.
// What the runner has to say goes to a SearchSink, told on the search
// thread: progress at most once a second by the runner's clock, the end of a
// search, the end of a statistics run. The database room turns those into
// its window's events; nothing here knows about windows.
//
// StopSearch sets the abort flag and waits for the thread to end.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "database/engine/hit_list.h"
#include "database/engine/position_move_stats.h"
#include "database/engine/query.h"

namespace qv::db {

// Codes of SearchSink::SearchProgress.
enum SearchReport : int {
  kSearchProgress = 0,
  kSearchNothingLooked = 1,  // finished without any game looked at
  kSearchFinished = 2,
};

class SearchSink {
 public:
  virtual ~SearchSink() = default;
  virtual void SearchProgress(int report) = 0;
  // A statistics run has written count entries in use (the run id is the
  // caller's tag).
  virtual void StatisticsDone(std::uint32_t runId, int count) = 0;
};

// Milliseconds of a steady clock; tests pass their own.
using SearchClock = std::function<std::int64_t()>;
SearchClock SteadyClock();

inline constexpr std::uint32_t kHitGrowth = 5000;
inline constexpr std::int64_t kProgressInterval = 1000;  // ms

class SearchRunner {
 public:
  explicit SearchRunner(HitList& list, SearchSink* sink = nullptr,
                        SearchClock clock = SteadyClock());
  ~SearchRunner();
  SearchRunner(const SearchRunner&) = delete;
  SearchRunner& operator=(const SearchRunner&) = delete;

  void SetSink(SearchSink* sink);

  // Starts the search of a query of type 1, 2 or 4 over the database at path:
  // false when the database cannot be opened or holds no game (no thread is
  // started then). A search still running is stopped first.
  bool StartSearch(const std::filesystem::path& path, const QueryRecord& query,
                   const PatternSelection& patterns = {});
  // Starts a move-statistics run (a query of type 16): entries [filled,
  // capacity) of the caller's array receive the moves from games. The caller
  // keeps the array until StatisticsDone or StopSearch.
  bool StartStatistics(const std::filesystem::path& path, const QueryRecord& query,
                       MoveStatisticsEntry* entries, int filled, int capacity, std::uint32_t runId);

  // Aborts a running search and waits for its thread. The hits found stay.
  void StopSearch();
  bool IsSearchRunning() const;
  // Whether StopSearch has asked the running search to end.
  bool AbortRequested() const { return abort_; }

  // The collectors the search thread calls, game by game; public so that a
  // test can drive them without a database.
  bool CollectHit(bool matched, std::uint32_t game, std::uint32_t total);
  bool CollectMoveStatistics(const StatisticsGame* game, std::uint32_t number, std::uint32_t total);
  // Prepares the collectors as a start does (for tests that drive them).
  void BeginCollecting(std::uint32_t total);

  // A statistics run's entries while it collects.
  struct StatisticsRun {
    MoveStatisticsEntry* entries = nullptr;
    int filled = 0;
    int capacity = 0;
    std::uint32_t runId = 0;
    struct Gathered {
      std::uint16_t move = 0;
      std::uint32_t games = 0, whiteWins = 0, draws = 0, blackWins = 0;
      std::uint64_t whiteSum = 0, blackSum = 0;
      std::uint32_t whiteRated = 0, blackRated = 0;
    };
    std::vector<Gathered> gathered;
  };
  void BeginStatistics(MoveStatisticsEntry* entries, int filled, int capacity, std::uint32_t runId);

 private:
  void Join();
  void FinishStatistics();

  HitList& list_;
  SearchSink* sink_ = nullptr;
  SearchClock clock_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> abort_{false};
  std::int64_t lastPost_ = 0;
  std::unique_ptr<StatisticsRun> statistics_;
};

}  // namespace qv::db
