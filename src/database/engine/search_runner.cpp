#include "database/engine/search_runner.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "database/engine/moves.h"

namespace qv::db {

SearchClock SteadyClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

SearchRunner::SearchRunner(HitList& list, SearchSink* sink, SearchClock clock)
    : list_(list), sink_(sink), clock_(clock ? std::move(clock) : SteadyClock()) {}

SearchRunner::~SearchRunner() {
  StopSearch();
}

void SearchRunner::SetSink(SearchSink* sink) {
  sink_ = sink;
}

void SearchRunner::Join() {
  if (thread_.joinable()) thread_.join();
}

void SearchRunner::StopSearch() {
  abort_ = true;
  Join();
  running_ = false;
  statistics_.reset();
}

bool SearchRunner::IsSearchRunning() const {
  return running_;
}

void SearchRunner::BeginCollecting(std::uint32_t total) {
  list_.BeginSearch(std::min(total, kHitGrowth));
  abort_ = false;
  lastPost_ = clock_();
}

void SearchRunner::BeginStatistics(MoveStatisticsEntry* entries, int filled, int capacity,
                                   std::uint32_t runId) {
  statistics_ = std::make_unique<StatisticsRun>();
  statistics_->entries = entries;
  statistics_->filled = std::clamp(filled, 0, std::max(capacity, 0));
  statistics_->capacity = std::max(capacity, 0);
  statistics_->runId = runId;
  abort_ = false;
}

bool SearchRunner::StartSearch(const std::filesystem::path& path, const QueryRecord& query,
                               const PatternSelection& patterns) {
  StopSearch();
  if (query.type == kQueryMoveStatistics) return false;
  auto db = std::make_unique<Database>();
  if (!db->Open(path, true)) return false;
  const std::uint32_t total = db->GameCount();
  BeginCollecting(total);
  if (total == 0) return false;
  running_ = true;
  thread_ = std::thread([this, db = std::move(db), query, patterns]() mutable {
    DbRunSearch(
        *db, query, patterns,
        [this](bool matched, std::uint32_t game, std::uint32_t total) {
          return CollectHit(matched, game, total);
        },
        &abort_);
    db->Close();
    running_ = false;
  });
  return true;
}

bool SearchRunner::StartStatistics(const std::filesystem::path& path, const QueryRecord& query,
                                   MoveStatisticsEntry* entries, int filled, int capacity,
                                   std::uint32_t runId) {
  StopSearch();
  if (query.type != kQueryMoveStatistics || entries == nullptr) return false;
  auto db = std::make_unique<Database>();
  if (!db->Open(path, true)) return false;
  if (db->GameCount() == 0) return false;
  BeginStatistics(entries, filled, capacity, runId);
  running_ = true;
  thread_ = std::thread([this, db = std::move(db), query]() mutable {
    DbSearchMoveStatistics(
        *db, query,
        [this](const StatisticsGame* game, std::uint32_t number, std::uint32_t total) {
          return CollectMoveStatistics(game, number, total);
        },
        &abort_);
    db->Close();
    running_ = false;
  });
  return true;
}

bool SearchRunner::CollectHit(bool matched, std::uint32_t game, std::uint32_t total) {
  list_.SetLastGame(game);
  if (matched) list_.Append(game);
  if (sink_ != nullptr) {
    if (game != 0 && game != total) {
      const std::int64_t now = clock_();
      if (now - lastPost_ > kProgressInterval) {
        lastPost_ = now;
        sink_->SearchProgress(kSearchProgress);
      }
    } else {
      sink_->SearchProgress(game == 0 ? kSearchNothingLooked : kSearchFinished);
    }
  }
  bool full = list_.Count() >= list_.Capacity();
  if (full && game < total) {
    list_.Grow(std::min(total - list_.Capacity(), kHitGrowth));
    full = list_.Count() >= list_.Capacity();
  }
  return !full && game != total && !abort_;
}

bool SearchRunner::CollectMoveStatistics(const StatisticsGame* game, std::uint32_t number,
                                         std::uint32_t total) {
  if (!statistics_) return false;
  StatisticsRun& run = *statistics_;
  const int room = run.capacity - run.filled;
  if (!abort_ && game != nullptr && game->nextMove != 0) {
    auto it = std::find_if(run.gathered.begin(), run.gathered.end(),
                           [&](const auto& g) { return g.move == game->nextMove; });
    if (it == run.gathered.end() && static_cast<int>(run.gathered.size()) < room) {
      run.gathered.push_back({});
      run.gathered.back().move = game->nextMove;
      it = run.gathered.end() - 1;
    }
    if (it != run.gathered.end()) {
      ++it->games;
      if (game->whiteRating > 0) {
        it->whiteSum += static_cast<std::uint64_t>(game->whiteRating);
        ++it->whiteRated;
      }
      if (game->blackRating > 0) {
        it->blackSum += static_cast<std::uint64_t>(game->blackRating);
        ++it->blackRated;
      }
      if (game->resultCode == kResultWhiteWon) ++it->whiteWins;
      if (game->resultCode == kResultBlackWon) ++it->blackWins;
      if (game->resultCode == kResultDraw) ++it->draws;
    }
  }
  if (number != total && !abort_ && static_cast<int>(run.gathered.size()) < room) return true;
  if (!abort_) FinishStatistics();
  statistics_.reset();
  return false;
}

void SearchRunner::FinishStatistics() {
  StatisticsRun& run = *statistics_;
  int used = run.filled;
  for (const auto& g : run.gathered) {
    if (used >= run.capacity) break;
    MoveStatisticsEntry& e = run.entries[used++];
    e.size = kMoveStatisticsEntrySize;
    e.tag = run.runId;
    e.source = 0;
    std::memset(e.move, 0, sizeof e.move);
    const std::string text = DbMoveCoordText(g.move);
    std::memcpy(e.move, text.data(), std::min(text.size(), sizeof e.move - 1));
    e.games = g.games;
    e.whiteWins = g.whiteWins;
    e.draws = g.draws;
    e.blackWins = g.blackWins;
    e.whiteRating = g.whiteRated != 0 ? static_cast<std::uint32_t>(g.whiteSum / g.whiteRated) : 0;
    e.blackRating = g.blackRated != 0 ? static_cast<std::uint32_t>(g.blackSum / g.blackRated) : 0;
  }
  if (sink_ != nullptr) sink_->StatisticsDone(run.runId, used);
}

}  // namespace qv::db
