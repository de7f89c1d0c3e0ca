#include "database/engine/position_move_stats.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/opening_key.h"
#include "database/engine/search_runner.h"

namespace qv {

namespace {

inline constexpr int kMostKeyChildren = 50;

// The request in flight: its runner, the done call and its tag. Only the
// thread that asks (the main thread) touches it.
struct StatisticsService {
  std::filesystem::path database;
  MoveStatsPoster poster;
  db::HitList list;
  std::unique_ptr<db::SearchRunner> runner;
  bool requested = false;
};

StatisticsService& Service() {
  static StatisticsService service;
  return service;
}

// Hands the end of a run to the caller through the poster.
class DoneSink : public db::SearchSink {
 public:
  DoneSink(MoveStatsDone done, MoveStatsPoster poster)
      : done_(std::move(done)), poster_(std::move(poster)) {}
  void SearchProgress(int) override {}
  void StatisticsDone(std::uint32_t runId, int count) override {
    if (!done_) return;
    if (poster_)
      poster_([done = done_, runId, count] { done(runId, count); });
    else
      done_(runId, count);
  }

 private:
  MoveStatsDone done_;
  MoveStatsPoster poster_;
};

std::unique_ptr<DoneSink>& CurrentSink() {
  static std::unique_ptr<DoneSink> sink;
  return sink;
}

void StopRunning(StatisticsService& s) {
  if (s.runner) s.runner->StopSearch();
  s.requested = false;
}

}  // namespace

std::string KeyMoveText(const db::KeyMove& move) {
  std::string text;
  for (int q : {move.From(), move.To()}) {
    text += char('a' + (q & 7));
    text += char('1' + (q >> 3));
  }
  // A special move whose kind bits say promotion names its new piece.
  if ((move.flags & 1) == 0 && ((move.flags >> 2) & 3) == 3) {
    static constexpr char kLetters[8] = {0, 'N', 'B', 'R', 0, 0, 0, 0};
    if (const char letter = kLetters[(move.word >> 13) & 7]; letter != 0) text += letter;
  }
  return text;
}

void SetMoveStatsDatabase(const std::filesystem::path& path) {
  Service().database = path;
}

std::filesystem::path MoveStatsDatabase() {
  return Service().database;
}

void SetMoveStatsPoster(MoveStatsPoster poster) {
  Service().poster = std::move(poster);
}

int QueryPositionMoveStats(MoveStatsDone done, GameRecord* game, int ply,
                           MoveStatisticsEntry* entries, int& count, std::uint32_t tag) {
  StatisticsService& service = Service();
  const int room = count;
  count = 0;
  if (entries != nullptr)
    for (int i = 0; i < room; ++i)
      entries[i].tag = 0;
  if (game == nullptr || entries == nullptr || room <= 0 || ply < 0 ||
      entries[0].size != kMoveStatisticsEntrySize)
    return kStatsBadRequest;
  const std::string name = service.database.string();
  if (name.empty() || name.back() == '/' || name.back() == '\\') return kStatsNoDatabase;

  StopRunning(service);
  db::Database database;
  if (!database.Open(service.database, true)) {
    std::error_code ec;
    return std::filesystem::is_regular_file(service.database, ec) ? kStatsNoKey : kStatsCannotOpen;
  }
  if (!db::DbSetCurrentGame(database, game, false)) return kStatsGameRefused;

  // The deepest key position of the game up to the ply.
  std::vector<std::uint32_t> path;
  const int found = db::DbFindKeyPath(database, path, ply, database.Current());
  db::KeyNode node;
  std::uint32_t nodeIndex = 0;
  bool haveNode = false;
  if (found > 0 && static_cast<std::size_t>(found - 1) < path.size()) {
    nodeIndex = path[static_cast<std::size_t>(found - 1)];
    haveNode = db::DbReadKeyNode(database, nodeIndex, node);
    if (!haveNode) return kStatsNoKey;
  }

  int filled = 0;
  if (haveNode && found - 1 == ply && node.childCount > 0) {
    std::vector<std::uint32_t> children;
    db::DbKeyChildren(database, nodeIndex, children, kMostKeyChildren);
    for (std::uint32_t child : children) {
      if (filled >= room) break;
      db::KeyMove move;
      db::KeyNode counters;
      if (!db::DbReadKeyMove(database, child, move) ||
          !db::DbReadKeyNode(database, child, counters))
        continue;
      MoveStatisticsEntry& e = entries[filled++];
      e.tag = tag;
      e.source = 1;
      std::memset(e.move, 0, sizeof e.move);
      const std::string text = KeyMoveText(move);
      std::memcpy(e.move, text.data(), std::min(text.size(), sizeof e.move - 1));
      e.games = counters.gamesThrough;
      e.whiteWins = counters.whiteWins;
      e.draws = counters.draws;
      e.blackWins = counters.blackWins;
      e.whiteRating = counters.whiteAverage;
      e.blackRating = counters.blackAverage;
    }
  }
  count = filled;
  if (!haveNode || node.gamesEnding == 0 || static_cast<std::int32_t>(node.gamesEnding) < 0)
    return kStatsDone;

  // Games leave the key at this node: the moves they played next come from
  // a run over them.
  db::QueryRecord query;
  query.type = db::kQueryMoveStatistics;
  query.keyNode = nodeIndex;
  database.Close();
  if (!service.runner) service.runner = std::make_unique<db::SearchRunner>(service.list);
  CurrentSink() = std::make_unique<DoneSink>(std::move(done), service.poster);
  service.runner->SetSink(CurrentSink().get());
  if (!service.runner->StartStatistics(service.database, query, entries, filled, room, tag))
    return kStatsSearchNotStarted;
  service.requested = true;
  return kStatsSearching;
}

int CancelPositionMoveStats() {
  StatisticsService& service = Service();
  if (!service.requested && !(service.runner && service.runner->IsSearchRunning())) return 0;
  StopRunning(service);
  return 1;
}

}  // namespace qv
