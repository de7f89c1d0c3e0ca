#include "database/engine/position_move_stats.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/opening_key.h"
#include "database/engine/search_runner.h"

namespace qv {

namespace {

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

// The request in flight: its runner and where its end goes. Only the thread
// that asks (the main thread) touches it. The runner goes first when the
// service ends, waiting for its thread, before the list and the sink it uses.
struct StatisticsService {
  std::filesystem::path database;
  MoveStatsPoster poster;
  db::HitList list;
  std::unique_ptr<DoneSink> sink;
  std::unique_ptr<db::SearchRunner> runner;
  bool requested = false;
};

StatisticsService& Service() {
  static StatisticsService service;
  return service;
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
  const db::DbCurrentGame& current = database.Current();
  if (static_cast<std::size_t>(ply) > current.moves.size()) return kStatsBadRequest;

  // The games that stand on the position at the ply, whatever way they came:
  // the opening key's counters count the games under a node, transpositions
  // included, and are the key's own figures, not these.
  db::QueryRecord query;
  query.type = db::kQueryMoveStatistics;
  db::DbSeekPly(database, static_cast<std::uint32_t>(ply));
  db::DbCurrentPosition(database, query.position);
  const bool whiteStarts = current.start.side == 1;
  query.position.side = (ply % 2 == 0) == whiteStarts ? 1 : 0;
  if (database.GameCount() == 0) return kStatsDone;
  database.Close();
  if (!service.runner) service.runner = std::make_unique<db::SearchRunner>(service.list);
  service.sink = std::make_unique<DoneSink>(std::move(done), service.poster);
  service.runner->SetSink(service.sink.get());
  if (!service.runner->StartStatistics(service.database, query, entries, 0, room, tag))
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
