/*
 * Keeps live games, the players' points reports, ratings, finished games and news in SQLite
 * tables. Work on the main connection is done under lock_. Points reports go through a queue
 * instead: ReportPoints puts one in and sleeps while the writer thread books everything queued as
 * one transaction, then wakes the callers. News and repeated reports are read over a pool of
 * further connections, so they need not wait for a booking in progress. Open must succeed before
 * reports are taken, since it starts the writer.
 */
#include "qvservice/web_store.h"

#include <sqlite3.h>

#include <cmath>

#include "qvservice/sqlite_statement.h"

namespace qv {
namespace {

// A kept statement for one use: reset and cleared when the use ends.
using WebStatement = ReusedStatement;

// The score and the expected score differ by at most 1, so one game moves a rating by at most 32
// points.
constexpr double kFactor = 32.0;

}  // namespace

// The caller must hold lock_. A player without a row gets kStartRating, and no row is made for him
// until a rated game is booked.
int WebStore::RatingLocked(const std::string& player) {
  WebStatement s(Prepared("SELECT rating FROM web_ratings WHERE name = ?"));
  s.Text(1, player);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : kStartRating;
}

// The caller must hold lock_. A first booking inserts the row with games at 1; each later one
// replaces the rating and adds 1 to games.
bool WebStore::SetRatingLocked(const std::string& player, int rating) {
  WebStatement s(
      Prepared("INSERT INTO web_ratings (name, rating, games) VALUES (?, ?, 1) ON CONFLICT(name) "
               "DO UPDATE SET rating = excluded.rating, games = games + 1"));
  s.Text(1, player).Int(2, rating);
  return s.Step() == SQLITE_DONE;
}

// Gives White's share of the point. An unlisted code gives -1, which ApplyReportLocked takes as
// "leave the ratings alone", so a new result code must be added here to be rated.
double WhiteScore(int result) {
  switch (result) {
    case 2:
    case 11:
    case 13:
    case 23:
      return 1.0;
    case 1:
    case 10:
    case 12:
    case 17:
    case 22:
      return 0.0;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return 0.5;
    default:
      return -1.0;
  }
}

// Black loses exactly what White gains, so the sum of the two ratings stays the same. With White
// 1600 and Black 1400, White's expected score is about 0.76: a win gives 32 * 0.24, rounded to 8,
// so 1608 and 1392; a loss gives -24, so 1576 and 1424.
void RateGame(int& white, int& black, double whiteScore) {
  const double expected = 1.0 / (1.0 + std::pow(10.0, (black - white) / 400.0));
  const int change = static_cast<int>(std::lround(kFactor * (whiteScore - expected)));
  white += change;
  black -= change;
}

// One waiting call of ReportPoints. It lives on that caller's stack and borrows his report, which
// holds because the caller does not return before done is set. The outcome starts as refused, so a
// batch that cannot begin needs no further marking.
struct WebStore::QueuedReport {
  const PointsReport* report = nullptr;
  PointsOutcome outcome = PointsOutcome::kRefused;
  int whiteRating = kStartRating;
  int blackRating = kStartRating;
  bool done = false;
};

// The thread must be joined before the members it uses are destroyed; destroying a joinable
// std::thread would also end the process.
WebStore::~WebStore() {
  StopWriter();
}

// Reports already queued are still booked before the writer returns. A second call finds nothing
// to join and does no harm.
void WebStore::StopWriter() {
  {
    // The flag is set under the lock the writer waits with; otherwise the writer could test it,
    // miss the wake-up and sleep on, and the join would hang.
    std::lock_guard<std::mutex> hold(queueLock_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (writer_.joinable()) writer_.join();
}

bool WebStore::Open(const std::string& folder, std::string& error) {
  if (!OpenTables(folder, error)) return false;
  std::lock_guard<std::mutex> hold(queueLock_);
  // The tables exist by now, so the writer never meets a missing one. Opening again while it runs
  // starts no second writer, and clearing the flag lets a stopped store start anew.
  if (!writer_.joinable()) {
    stopping_ = false;
    writer_ = std::thread([this] { WriteReports(); });
  }
  return true;
}

bool WebStore::OpenTables(const std::string& folder, std::string& error) {
  std::lock_guard<std::mutex> hold(lock_);
  // Kept for TakeReader, which opens its further connections on the same folder.
  folder_ = folder;
  const std::string path = folder + "/service.db";
  if (!db_.Open(folder, error)) return false;
  // The chain stops at the first statement that fails, so the message fetched below belongs to
  // that one. Existing tables and their rows are left as they are.
  if (!Exec("CREATE TABLE IF NOT EXISTS web_live_games (id INTEGER PRIMARY KEY, white TEXT NOT "
            "NULL, black TEXT NOT NULL, info TEXT NOT NULL, ended INTEGER NOT NULL DEFAULT 0, "
            "reason INTEGER NOT NULL DEFAULT 0, counted INTEGER NOT NULL DEFAULT 0, started "
            "INTEGER NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_live_moves (id INTEGER NOT NULL, number INTEGER NOT "
            "NULL, from_sq INTEGER, to_sq INTEGER, ms INTEGER, flags INTEGER, fen TEXT)") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_points (id INTEGER NOT NULL, reporter TEXT NOT NULL, "
            "result INTEGER NOT NULL, rated INTEGER NOT NULL, PRIMARY KEY (id, reporter))") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_ratings (name TEXT PRIMARY KEY, rating INTEGER NOT "
            "NULL, games INTEGER NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_games (id INTEGER PRIMARY KEY AUTOINCREMENT, white "
            "TEXT, wr INTEGER, black TEXT, br INTEGER, result INTEGER, pgn TEXT, type INTEGER, "
            "event INTEGER, round INTEGER, clan INTEGER)") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_news (time INTEGER NOT NULL, title TEXT NOT NULL, "
            "text TEXT NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_player_reports (name TEXT PRIMARY KEY, query TEXT "
            "NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_announcements (id INTEGER PRIMARY KEY, title TEXT NOT "
            "NULL, text TEXT NOT NULL, expiry INTEGER NOT NULL, repeat INTEGER NOT NULL, created "
            "INTEGER NOT NULL, changed INTEGER NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS web_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, owner "
            "TEXT NOT NULL, sender TEXT NOT NULL, date INTEGER NOT NULL, text TEXT NOT NULL, seen "
            "INTEGER NOT NULL DEFAULT 0)") ||
      !Exec("CREATE INDEX IF NOT EXISTS web_messages_owner ON web_messages (owner)")) {
    error = std::string("cannot set up ") + path + ": " + sqlite3_errmsg(db_.Handle());
    return false;
  }
  return true;
}

// A start sent again for a known id succeeds if it names the same players in the same colours, and
// the first session info stays. The same id with other players is refused.
bool WebStore::StartLiveGame(std::uint32_t id, const std::string& white, const std::string& black,
                             const std::string& sessionInfo) {
  std::lock_guard<std::mutex> hold(lock_);
  {
    WebStatement s(Prepared("SELECT white, black FROM web_live_games WHERE id = ?"));
    s.Int(1, id);
    if (s.Step() == SQLITE_ROW) return s.ColumnText(0) == white && s.ColumnText(1) == black;
  }
  WebStatement s(
      Prepared("INSERT INTO web_live_games (id, white, black, info, started) VALUES (?, ?, ?, ?, "
               "strftime('%s','now'))"));
  s.Int(1, id).Text(2, white).Text(3, black).Text(4, sessionInfo);
  return s.Step() == SQLITE_DONE;
}

bool WebStore::IsLiveGamePlayer(std::uint32_t id, const std::string& player) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(
      Prepared("SELECT 1 FROM web_live_games WHERE id = ? AND (white = ? OR black = ?)"));
  s.Int(1, id).Text(2, player).Text(3, player);
  return s.Step() == SQLITE_ROW;
}

// Each successful call adds a row, and LiveMoveCount counts those rows, not distinct move numbers.
bool WebStore::AddLiveMove(std::uint32_t id, int moveNumber, int fromSq, int toSq, std::uint32_t ms,
                           int flags, const std::string& fen) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(
      Prepared("INSERT INTO web_live_moves (id, number, from_sq, to_sq, ms, flags, fen) VALUES (?, "
               "?, ?, ?, ?, ?, ?)"));
  s.Int(1, id).Int(2, moveNumber).Int(3, fromSq).Int(4, toSq).Int(5, ms).Int(6, flags).Text(7, fen);
  return s.Step() == SQLITE_DONE;
}

bool WebStore::EndLiveGame(std::uint32_t id, std::uint32_t reason) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("UPDATE web_live_games SET ended = 1, reason = ? WHERE id = ?"));
  s.Int(1, reason).Int(2, id);
  // An update that matches no row also ends with SQLITE_DONE, so the change count is what tells an
  // unknown id. It belongs to the connection's latest change and must be read while lock_ is held.
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_.Handle()) == 1;
}

int WebStore::LiveMoveCount(std::uint32_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("SELECT COUNT(*) FROM web_live_moves WHERE id = ?"));
  s.Int(1, id);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : 0;
}

// Returns only when the report's batch has been committed or refused, so the caller never hears of
// a result that is not yet stored.
PointsOutcome WebStore::ReportPoints(const PointsReport& report, int& whiteRating,
                                     int& blackRating) {
  // Only the two named players may report. An outsider is refused but still gets the current
  // ratings.
  if (report.reporter != report.white && report.reporter != report.black) {
    std::lock_guard<std::mutex> hold(lock_);
    whiteRating = RatingLocked(report.white);
    blackRating = RatingLocked(report.black);
    return PointsOutcome::kRefused;
  }
  // A report the host already holds books nothing: it is answered from a
  // reader, without the writer.
  if (std::unique_ptr<ServiceDatabase> reader = TakeReader()) {
    const bool repeated = HeldReport(*reader, report, whiteRating, blackRating);
    ReturnReader(std::move(reader));
    if (repeated) return PointsOutcome::kWaiting;
  }
  QueuedReport queued;
  queued.report = &report;
  {
    std::unique_lock<std::mutex> hold(queueLock_);
    // Without this check a report queued when no writer runs would wait for ever.
    if (!writer_.joinable() || stopping_) return PointsOutcome::kRefused;
    queue_.push_back(&queued);
    queued_.notify_one();
    // The wait gives up queueLock_, which the writer needs to take the queue. Each caller tests
    // his own done flag because booked_ wakes all of them.
    booked_.wait(hold, [&queued] { return queued.done; });
  }
  whiteRating = queued.whiteRating;
  blackRating = queued.blackRating;
  return queued.outcome;
}

bool WebStore::HeldReport(ServiceDatabase& reader, const PointsReport& report, int& whiteRating,
                          int& blackRating) {
  // One statement, so one view of the store: both ratings, and whether the
  // reporter's report is already on the game his report would go to (the
  // players' latest game not yet counted, which holds at most that one).
  WebStatement s(reader.Prepared(
      "SELECT COALESCE((SELECT rating FROM web_ratings WHERE name = ?1), ?4), "
      "COALESCE((SELECT rating FROM web_ratings WHERE name = ?2), ?4), EXISTS(SELECT 1 FROM "
      "web_points WHERE reporter = ?3 AND id = (SELECT id FROM web_live_games WHERE white = ?1 "
      "AND black = ?2 AND counted = 0 ORDER BY started DESC, rowid DESC LIMIT 1))"));
  s.Text(1, report.white).Text(2, report.black).Text(3, report.reporter).Int(4, kStartRating);
  // A failed read also answers false. The report then goes to the writer, whose insert ignores a
  // repeated one, so nothing is booked twice.
  if (s.Step() != SQLITE_ROW || s.ColumnInt(2) == 0) return false;
  whiteRating = static_cast<int>(s.ColumnInt(0));
  blackRating = static_cast<int>(s.ColumnInt(1));
  return true;
}

void WebStore::WriteReports() {
  std::unique_lock<std::mutex> hold(queueLock_);
  for (;;) {
    queued_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left to book
    std::vector<QueuedReport*> batch;
    // The whole queue is taken at once and booked without queueLock_, so callers can go on
    // queueing. Five reports that arrive during one booking make up the next batch and share a
    // single commit.
    batch.swap(queue_);
    hold.unlock();
    BookReports(batch);
    // The flags are set under the lock so that no waiting caller misses them. Once it is released
    // the callers may return, so the batch's pointers must not be used after that.
    hold.lock();
    for (QueuedReport* queued : batch)
      queued->done = true;
    booked_.notify_all();
  }
}

// Reports are applied in queue order within one transaction, so the second player's report sees
// the first one's even when both are in the same batch.
void WebStore::BookReports(const std::vector<QueuedReport*>& batch) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!Exec("BEGIN IMMEDIATE")) return;  // each stays refused
  for (QueuedReport* queued : batch) {
    // A report that fails takes back its own changes alone.
    if (!Exec("SAVEPOINT report")) {
      queued->outcome = PointsOutcome::kRefused;
      continue;
    }
    queued->outcome = ApplyReportLocked(*queued->report, queued->whiteRating, queued->blackRating);
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so the release below is needed
    // in both cases.
    if (queued->outcome == PointsOutcome::kRefused) Exec("ROLLBACK TO report");
    Exec("RELEASE report");
  }
  // Nothing of the batch was stored, so outcomes already set to waiting or counted must be taken
  // back. The rollback closes a transaction the failed commit may have left open, which would make
  // the next BEGIN fail.
  if (!Exec("COMMIT")) {
    Exec("ROLLBACK");
    for (QueuedReport* queued : batch)
      queued->outcome = PointsOutcome::kRefused;
  }
}

// Runs inside BookReports' transaction with lock_ held. It may return refused after writing part
// of its changes, because the caller then rolls back to the savepoint.
PointsOutcome WebStore::ApplyReportLocked(const PointsReport& report, int& whiteRating,
                                          int& blackRating) {
  whiteRating = RatingLocked(report.white);
  blackRating = RatingLocked(report.black);
  std::int64_t id = -1;
  {
    // started is in whole seconds, so two games begun within the same second are told apart by
    // rowid, which is the game's id here: the higher one wins. HeldReport must choose the game in
    // the same way.
    WebStatement s(
        Prepared("SELECT id FROM web_live_games WHERE white = ? AND black = ? AND counted = 0 "
                 "ORDER BY started DESC, rowid DESC LIMIT 1"));
    s.Text(1, report.white).Text(2, report.black);
    if (s.Step() == SQLITE_ROW) id = s.ColumnInt(0);
  }
  if (id < 0) return PointsOutcome::kRefused;
  {
    // The key is the game and the reporter, so a player's first report stands and a later one with
    // another result changes nothing.
    WebStatement s(
        Prepared("INSERT OR IGNORE INTO web_points (id, reporter, result, rated) VALUES (?, ?, ?, "
                 "?)"));
    s.Int(1, id).Text(2, report.reporter).Int(3, report.result).Int(4, report.rated ? 1 : 0);
    if (s.Step() != SQLITE_DONE) return PointsOutcome::kRefused;
  }
  std::vector<std::pair<int, int>> reports;
  {
    WebStatement s(Prepared("SELECT result, rated FROM web_points WHERE id = ?"));
    s.Int(1, id);
    while (s.Step() == SQLITE_ROW)
      reports.emplace_back(static_cast<int>(s.ColumnInt(0)), static_cast<int>(s.ColumnInt(1)));
  }
  // ReportPoints lets only the two players through, so a game has at most two rows, and one row
  // means the other player has not reported.
  if (reports.size() < 2) return PointsOutcome::kWaiting;
  // Result and rated flag must both match: (2, 1) twice agrees and scores 1.0 for White, while (2,
  // 1) against (1, 1) is a dispute.
  const bool agree = reports[0] == reports[1];
  const double score = WhiteScore(reports[0].first);
  // An agreed game that is unrated, or whose code has no score, is still counted below, with the
  // ratings unchanged.
  if (agree && reports[0].second != 0 && score >= 0.0) {
    RateGame(whiteRating, blackRating, score);
    if (!SetRatingLocked(report.white, whiteRating) || !SetRatingLocked(report.black, blackRating))
      return PointsOutcome::kRefused;
  }
  WebStatement s(Prepared("UPDATE web_live_games SET counted = ? WHERE id = ?"));
  // 1 marks an agreed game and 2 a disputed one. Either value takes the game out of the searches
  // for counted = 0, which is what keeps it from being booked again.
  s.Int(1, agree ? 1 : 2).Int(2, id);
  if (s.Step() != SQLITE_DONE) return PointsOutcome::kRefused;
  return agree ? PointsOutcome::kCounted : PointsOutcome::kDisputed;
}

// For callers that do not hold lock_; a std::mutex cannot be locked twice by one thread, so code
// already under it uses RatingLocked.
int WebStore::Rating(const std::string& player) {
  std::lock_guard<std::mutex> hold(lock_);
  return RatingLocked(player);
}

std::int64_t WebStore::StoreGame(const std::string& white, int wr, const std::string& black, int br,
                                 int result, const std::string& pgn, int type, int eventId,
                                 int round, int clan) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared(
      "INSERT INTO web_games (white, wr, black, br, result, pgn, type, event, round, clan) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Text(1, white).Int(2, wr).Text(3, black).Int(4, br).Int(5, result).Text(6, pgn);
  s.Int(7, type).Int(8, eventId).Int(9, round).Int(10, clan);
  if (s.Step() != SQLITE_DONE) return -1;
  // The id is the connection's latest insert, so it must be read before lock_ is released and
  // another insert can follow. ReadPgn finds the game by it.
  return sqlite3_last_insert_rowid(db_.Handle());
}

// An unknown id returns false and leaves pgn untouched.
bool WebStore::ReadPgn(std::int64_t id, std::string& pgn) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("SELECT pgn FROM web_games WHERE id = ?"));
  s.Int(1, id);
  if (s.Step() != SQLITE_ROW) return false;
  pgn = s.ColumnText(0);
  return true;
}

bool WebStore::AddNews(const NewsItem& item) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("INSERT INTO web_news (time, title, text) VALUES (?, ?, ?)"));
  s.Int(1, item.time).Text(2, item.title).Text(3, item.text);
  return s.Step() == SQLITE_DONE;
}

// Hands a connection to one caller at a time, a returned one if there is any, else a new one, so
// the pool grows only as far as calls overlap. Null means that opening failed, and callers then
// take the way through lock_ or the writer.
std::unique_ptr<ServiceDatabase> WebStore::TakeReader() {
  {
    std::lock_guard<std::mutex> hold(readersLock_);
    if (!readers_.empty()) {
      std::unique_ptr<ServiceDatabase> reader = std::move(readers_.back());
      readers_.pop_back();
      return reader;
    }
  }
  // Opened after readersLock_ is released, so a slow open does not hold up others.
  auto reader = std::make_unique<ServiceDatabase>();
  std::string error;
  return reader->Open(folder_, error) ? std::move(reader) : nullptr;
}

// The caller must have finished its statements on the connection, since the next one to take it
// may use the same prepared statement.
void WebStore::ReturnReader(std::unique_ptr<ServiceDatabase> reader) {
  std::lock_guard<std::mutex> hold(readersLock_);
  readers_.push_back(std::move(reader));
}

// Gives items strictly later than time, oldest first and at most 50.
std::vector<NewsItem> WebStore::NewsSince(std::int64_t time) {
  constexpr const char* kNewsSince =
      "SELECT time, title, text FROM web_news WHERE time > ? ORDER BY time, rowid LIMIT 50";
  std::vector<NewsItem> items;
  // The statement ends with the lambda, before the reader goes back to the pool.
  const auto read = [&items, time](sqlite3_stmt* stmt) {
    WebStatement s(stmt);
    s.Int(1, time);
    while (s.Step() == SQLITE_ROW)
      items.push_back({s.ColumnInt(0), s.ColumnText(1), s.ColumnText(2)});
  };
  if (std::unique_ptr<ServiceDatabase> reader = TakeReader()) {
    read(reader->Prepared(kNewsSince));
    ReturnReader(std::move(reader));
    return items;
  }
  // Without a reader the same query runs on the main connection, and so waits for lock_.
  std::lock_guard<std::mutex> hold(lock_);
  read(Prepared(kNewsSince));
  return items;
}

// Keeps one row per player: a new query replaces the earlier one.
bool WebStore::SetPlayerReport(const std::string& player, const std::string& query) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("INSERT OR REPLACE INTO web_player_reports (name, query) VALUES (?, ?)"));
  s.Text(1, player).Text(2, query);
  return s.Step() == SQLITE_DONE;
}

}  // namespace qv
