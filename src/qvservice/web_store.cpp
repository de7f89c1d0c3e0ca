#include "qvservice/web_store.h"

#include <sqlite3.h>

#include <cmath>

#include "qvservice/sqlite_statement.h"

namespace qv {
namespace {

// A kept statement for one use: reset and cleared when the use ends.
using WebStatement = ReusedStatement;

constexpr double kFactor = 32.0;

}  // namespace

int WebStore::RatingLocked(const std::string& player) {
  WebStatement s(Prepared("SELECT rating FROM web_ratings WHERE name = ?"));
  s.Text(1, player);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : kStartRating;
}

bool WebStore::SetRatingLocked(const std::string& player, int rating) {
  WebStatement s(
      Prepared("INSERT INTO web_ratings (name, rating, games) VALUES (?, ?, 1) ON CONFLICT(name) "
               "DO UPDATE SET rating = excluded.rating, games = games + 1"));
  s.Text(1, player).Int(2, rating);
  return s.Step() == SQLITE_DONE;
}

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

void RateGame(int& white, int& black, double whiteScore) {
  const double expected = 1.0 / (1.0 + std::pow(10.0, (black - white) / 400.0));
  const int change = static_cast<int>(std::lround(kFactor * (whiteScore - expected)));
  white += change;
  black -= change;
}

WebStore::~WebStore() = default;

bool WebStore::Open(const std::string& folder, std::string& error) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::string path = folder + "/service.db";
  if (!db_.Open(folder, error)) return false;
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
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_.Handle()) == 1;
}

int WebStore::LiveMoveCount(std::uint32_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("SELECT COUNT(*) FROM web_live_moves WHERE id = ?"));
  s.Int(1, id);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : 0;
}

PointsOutcome WebStore::ReportPoints(const PointsReport& report, int& whiteRating,
                                     int& blackRating) {
  std::lock_guard<std::mutex> hold(lock_);
  whiteRating = RatingLocked(report.white);
  blackRating = RatingLocked(report.black);
  if (report.reporter != report.white && report.reporter != report.black)
    return PointsOutcome::kRefused;
  if (!Exec("BEGIN IMMEDIATE")) return PointsOutcome::kRefused;
  const auto fail = [this] {
    Exec("ROLLBACK");
    return PointsOutcome::kRefused;
  };
  std::int64_t id = -1;
  {
    WebStatement s(
        Prepared("SELECT id FROM web_live_games WHERE white = ? AND black = ? AND counted = 0 "
                 "ORDER BY started DESC, rowid DESC LIMIT 1"));
    s.Text(1, report.white).Text(2, report.black);
    if (s.Step() == SQLITE_ROW) id = s.ColumnInt(0);
  }
  if (id < 0) return fail();
  {
    WebStatement s(
        Prepared("INSERT OR IGNORE INTO web_points (id, reporter, result, rated) VALUES (?, ?, ?, "
                 "?)"));
    s.Int(1, id).Text(2, report.reporter).Int(3, report.result).Int(4, report.rated ? 1 : 0);
    if (s.Step() != SQLITE_DONE) return fail();
  }
  std::vector<std::pair<int, int>> reports;
  {
    WebStatement s(Prepared("SELECT result, rated FROM web_points WHERE id = ?"));
    s.Int(1, id);
    while (s.Step() == SQLITE_ROW)
      reports.emplace_back(static_cast<int>(s.ColumnInt(0)), static_cast<int>(s.ColumnInt(1)));
  }
  PointsOutcome outcome = PointsOutcome::kWaiting;
  if (reports.size() >= 2) {
    const bool agree = reports[0] == reports[1];
    outcome = agree ? PointsOutcome::kCounted : PointsOutcome::kDisputed;
    const double score = WhiteScore(reports[0].first);
    if (agree && reports[0].second != 0 && score >= 0.0) {
      RateGame(whiteRating, blackRating, score);
      if (!SetRatingLocked(report.white, whiteRating) ||
          !SetRatingLocked(report.black, blackRating))
        return fail();
    }
    WebStatement s(Prepared("UPDATE web_live_games SET counted = ? WHERE id = ?"));
    s.Int(1, agree ? 1 : 2).Int(2, id);
    if (s.Step() != SQLITE_DONE) return fail();
  }
  if (!Exec("COMMIT")) return fail();
  if (outcome != PointsOutcome::kCounted) {
    whiteRating = RatingLocked(report.white);
    blackRating = RatingLocked(report.black);
  }
  return outcome;
}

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
  return sqlite3_last_insert_rowid(db_.Handle());
}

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

std::vector<NewsItem> WebStore::NewsSince(std::int64_t time) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<NewsItem> items;
  WebStatement s(Prepared(
      "SELECT time, title, text FROM web_news WHERE time > ? ORDER BY time, rowid LIMIT 50"));
  s.Int(1, time);
  while (s.Step() == SQLITE_ROW)
    items.push_back({s.ColumnInt(0), s.ColumnText(1), s.ColumnText(2)});
  return items;
}

bool WebStore::SetPlayerReport(const std::string& player, const std::string& query) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("INSERT OR REPLACE INTO web_player_reports (name, query) VALUES (?, ?)"));
  s.Text(1, player).Text(2, query);
  return s.Step() == SQLITE_DONE;
}

}  // namespace qv
