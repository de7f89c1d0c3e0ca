/*
 * Keeps ladders, their members, pending reports and booked games in SQLite tables, and decides
 * which requests may change them. The public methods here take the lock and then use the Locked
 * helpers, which expect it to be held already. Create makes a ladder with its host as first
 * member, Join adds members until registration ends, and Report turns two matching reports into
 * one booked game with new ratings and counts. Create and Report group their writes in a
 * transaction ended by a small closure, so a failed step leaves nothing half done. List and
 * Standings only read.
 */
#include "qvservice/ladder_store.h"

#include <sqlite3.h>

#include <algorithm>

#include "qvservice/sqlite_statement.h"
#include "qvservice/web_store.h"

namespace qv {

// Zero is a valid answer here, meaning no separate limit, so callers must test for a negative
// value to find a bad code.
std::int64_t LadderRegistrationSeconds(int rp) {
  switch (rp) {
    case 0:
      return 0;
    case 1:
      return 86400;
    case 2:
      return 2 * 86400;
    case 3:
      return 7 * 86400;
    default:
      return -1;
  }
}

// The longest ladder is exactly four weeks, 28 * 86400 = 2419200 seconds, not a calendar month.
std::int64_t LadderLengthSeconds(int length) {
  switch (length) {
    case 0:
      return 7 * 86400;
    case 1:
      return 14 * 86400;
    case 2:
      return 28 * 86400;
    default:
      return -1;
  }
}

// Each statement creates only what is absent, so opening an existing database keeps its rows. The
// chain stops at the first failure.
bool LadderStore::Open(const std::string& folder, std::string& error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!db_.Open(folder, error)) return false;
  // A booked game names the live game it was (its id unique): a game is
  // booked on a ladder once.
  if (!Exec("CREATE TABLE IF NOT EXISTS ladders (id INTEGER PRIMARY KEY AUTOINCREMENT, host TEXT "
            "NOT NULL, start INTEGER NOT NULL, reg_end INTEGER NOT NULL, end INTEGER NOT NULL)") ||
      !Exec("CREATE INDEX IF NOT EXISTS ladders_host ON ladders (host, start)") ||
      !Exec("CREATE TABLE IF NOT EXISTS ladder_members (ladder INTEGER NOT NULL, name TEXT NOT "
            "NULL, rating INTEGER NOT NULL, wins INTEGER NOT NULL DEFAULT 0, draws INTEGER NOT "
            "NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (ladder, name))") ||
      !Exec("CREATE TABLE IF NOT EXISTS ladder_games (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "ladder INTEGER NOT NULL, live INTEGER NOT NULL UNIQUE, white TEXT NOT NULL, black "
            "TEXT NOT NULL, result INTEGER NOT NULL, booked INTEGER NOT NULL)") ||
      !Exec("CREATE INDEX IF NOT EXISTS ladder_games_pair ON ladder_games (ladder, white, "
            "black)") ||
      !Exec("CREATE TABLE IF NOT EXISTS ladder_reports (live INTEGER NOT NULL, ladder INTEGER NOT "
            "NULL, reporter TEXT NOT NULL, result INTEGER NOT NULL, PRIMARY KEY (live, "
            "reporter))") ||
      // The live games the players announce (the web store keeps them);
      // made here too, so that the ladders open on their own.
      !Exec("CREATE TABLE IF NOT EXISTS web_live_games (id INTEGER PRIMARY KEY, white TEXT NOT "
            "NULL, black TEXT NOT NULL, info TEXT NOT NULL, ended INTEGER NOT NULL DEFAULT 0, "
            "reason INTEGER NOT NULL DEFAULT 0, counted INTEGER NOT NULL DEFAULT 0, started "
            "INTEGER NOT NULL)")) {
    // The message belongs to the connection's latest failure, so it is read before any other
    // statement runs.
    error = std::string("cannot set up the ladders: ") + sqlite3_errmsg(db_.Handle());
    return false;
  }
  return true;
}

// The caller must hold lock_. The mutex is not recursive, so a method that already holds it has to
// call this and not IsMember.
bool LadderStore::MemberLocked(std::int64_t ladderId, const std::string& player) {
  ReusedStatement s(Prepared("SELECT 1 FROM ladder_members WHERE ladder = ? AND name = ?"));
  s.Int(1, ladderId).Text(2, player);
  return s.Step() == SQLITE_ROW;
}

bool LadderStore::IsMember(std::int64_t ladderId, const std::string& player) {
  std::lock_guard<std::mutex> hold(lock_);
  return MemberLocked(ladderId, player);
}

// Input and experience are checked before the transaction opens, so those refusals can return
// directly; later exits go through done.
std::int64_t LadderStore::Create(const std::string& host, int rp, int length, int ratedGames,
                                 int rating, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::int64_t registration = LadderRegistrationSeconds(rp);
  const std::int64_t lasts = LadderLengthSeconds(length);
  if (host.empty() || registration < 0 || lasts < 0) return kLadderBadInput;
  // Falling short on either figure refuses: with the default options, 80 games and a rating of
  // 1199 are not enough.
  if (ratedGames < options_.experienceGames || rating < options_.experienceRating)
    return kLadderInexperienced;
  // Taking the write lock at once keeps another connection from adding a ladder between the weekly
  // check and the insert.
  if (!Exec("BEGIN IMMEDIATE")) return kLadderBadInput;
  // The sign of the code picks the ending: row ids are positive and refusals negative. Any new
  // refusal code must stay below 1, or its work would be committed.
  const auto done = [this](std::int64_t code) {
    Exec(code > 0 ? "COMMIT" : "ROLLBACK");
    return code;
  };
  {
    // With now at 1000000 the cut-off is 1000000 - 604800 = 395200: a start of 395201 still
    // blocks, while 395200, exactly a week old, does not.
    ReusedStatement s(Prepared("SELECT 1 FROM ladders WHERE host = ? AND start > ?"));
    s.Int(2, now - kLadderCreateInterval).Text(1, host);
    if (s.Step() == SQLITE_ROW) return done(kLadderTooSoon);
  }
  // Unlimited registration is stored as the ladder's own end, so Join needs just one comparison.
  // With the present codes the longest period and the shortest ladder are both 604800 seconds.
  const std::int64_t end = now + lasts;
  // A registration period longer than the ladder ends with it.
  const std::int64_t registrationEnd =
      registration == 0 ? end : std::min<std::int64_t>(now + registration, end);
  {
    ReusedStatement s(
        Prepared("INSERT INTO ladders (host, start, reg_end, end) VALUES (?, ?, ?, ?)"));
    s.Text(1, host).Int(2, now).Int(3, registrationEnd).Int(4, end);
    if (s.Step() != SQLITE_DONE) return done(kLadderBadInput);
  }
  // The id must be read before the next insert on this connection, which would replace it; the
  // held lock keeps other callers out.
  const std::int64_t id = sqlite3_last_insert_rowid(db_.Handle());
  ReusedStatement s(Prepared("INSERT INTO ladder_members (ladder, name, rating) VALUES (?, ?, ?)"));
  s.Int(1, id).Text(2, host).Int(3, kLadderStartRating);
  return done(s.Step() == SQLITE_DONE ? id : static_cast<std::int64_t>(kLadderBadInput));
}

// Membership is tested before the deadline, so a member who asks again after registration closes
// still hears that he is already in. The primary key on ladder and name stops a duplicate row even
// if another connection adds it first.
int LadderStore::Join(const std::string& player, std::int64_t ladderId, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  std::int64_t registrationEnd = 0;
  {
    ReusedStatement s(Prepared("SELECT reg_end FROM ladders WHERE id = ?"));
    s.Int(1, ladderId);
    if (s.Step() != SQLITE_ROW) return kLadderUnknown;
    registrationEnd = s.ColumnInt(0);
  }
  if (MemberLocked(ladderId, player)) return kLadderAlreadyMember;
  // The end second itself is already closed.
  if (now >= registrationEnd) return kLadderClosed;
  ReusedStatement s(Prepared("INSERT INTO ladder_members (ladder, name, rating) VALUES (?, ?, ?)"));
  s.Int(1, ladderId).Text(2, player).Int(3, kLadderStartRating);
  return s.Step() == SQLITE_DONE ? 1 : kLadderBadInput;
}

// One query gathers each row's extras through subqueries. Finished ladders are listed too, as
// nothing filters on time, and a host without a member row is shown with the start rating.
std::vector<LadderSummary> LadderStore::List(const std::string& player) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<LadderSummary> out;
  ReusedStatement s(Prepared(
      "SELECT l.id, l.host, l.start, l.reg_end, l.end, (SELECT COUNT(*) FROM ladder_members m "
      "WHERE m.ladder = l.id), EXISTS (SELECT 1 FROM ladder_members m WHERE m.ladder = l.id AND "
      "m.name = ?1), COALESCE((SELECT rating FROM ladder_members m WHERE m.ladder = l.id AND "
      "m.name = l.host), ?3) FROM ladders l ORDER BY l.id DESC LIMIT ?2"));
  s.Text(1, player).Int(2, kLadderListLimit).Int(3, kLadderStartRating);
  while (s.Step() == SQLITE_ROW) {
    LadderSummary l;
    l.id = s.ColumnInt(0);
    l.host = s.ColumnText(1);
    l.start = s.ColumnInt(2);
    l.registrationEnd = s.ColumnInt(3);
    l.end = s.ColumnInt(4);
    l.players = static_cast<int>(s.ColumnInt(5));
    l.member = s.ColumnInt(6) != 0;
    l.hostRating = static_cast<int>(s.ColumnInt(7));
    out.push_back(std::move(l));
  }
  return out;
}

// The output is emptied first, so an unknown ladder leaves it empty as well.
bool LadderStore::Standings(std::int64_t ladderId, const std::string& asker,
                            std::vector<LadderStanding>& out) {
  std::lock_guard<std::mutex> hold(lock_);
  out.clear();
  {
    ReusedStatement s(Prepared("SELECT 1 FROM ladders WHERE id = ?"));
    s.Int(1, ladderId);
    if (s.Step() != SQLITE_ROW) return false;
  }
  {
    // The host's ranking: ladder rating, then wins, then name.
    ReusedStatement s(
        Prepared("SELECT name, rating, wins, draws, losses FROM ladder_members WHERE ladder = ? "
                 "ORDER BY rating DESC, wins DESC, name ASC"));
    s.Int(1, ladderId);
    while (s.Step() == SQLITE_ROW) {
      LadderStanding p;
      p.name = s.ColumnText(0);
      p.rating = static_cast<int>(s.ColumnInt(1));
      p.wins = static_cast<int>(s.ColumnInt(2));
      p.draws = static_cast<int>(s.ColumnInt(3));
      p.losses = static_cast<int>(s.ColumnInt(4));
      // The rank is the row's position, so equal players do not share one: two members at 1200
      // with no wins rank 1 and 2 by name.
      p.ranking = static_cast<int>(out.size()) + 1;
      out.push_back(std::move(p));
    }
  }
  // The asker's own entry keeps an empty game list. Every other member costs one query, which
  // matches the pair with either colour.
  for (LadderStanding& p : out) {
    if (p.name == asker) continue;
    ReusedStatement s(
        Prepared("SELECT white, result FROM ladder_games WHERE ladder = ?1 AND ((white = ?2 AND "
                 "black = ?3) OR (white = ?3 AND black = ?2)) ORDER BY id"));
    s.Int(1, ladderId).Text(2, asker).Text(3, p.name);
    // Only the colour is relative to the asker; the result code is passed on as stored.
    while (s.Step() == SQLITE_ROW)
      p.againstAsker.push_back(
          {s.ColumnText(0) == asker ? 'w' : 'b', static_cast<int>(s.ColumnInt(1))});
  }
  return true;
}

// Counts the pair's games whichever of them had white. The caller must hold lock_.
int LadderStore::GamesBetweenLocked(std::int64_t ladderId, const std::string& a,
                                    const std::string& b) {
  ReusedStatement s(
      Prepared("SELECT COUNT(*) FROM ladder_games WHERE ladder = ?1 AND ((white = ?2 AND black = "
               "?3) OR (white = ?3 AND black = ?2))"));
  s.Int(1, ladderId).Text(2, a).Text(3, b);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : 0;
}

// The ladder is looked up first so that -1 for an unknown one stays distinct from 0 for a pair
// without games.
int LadderStore::GamesBetween(std::int64_t ladderId, const std::string& a, const std::string& b) {
  std::lock_guard<std::mutex> hold(lock_);
  ReusedStatement s(Prepared("SELECT 1 FROM ladders WHERE id = ?"));
  s.Int(1, ladderId);
  if (s.Step() != SQLITE_ROW) return -1;
  return GamesBetweenLocked(ladderId, a, b);
}

// Must run inside the caller's transaction: a false return can come after one player's row has
// changed, and only the rollback undoes that.
bool LadderStore::BookLocked(std::int64_t ladderId, const std::string& white,
                             const std::string& black, int result, std::int64_t now) {
  int ratings[2] = {kLadderStartRating, kLadderStartRating};
  const std::string* names[2] = {&white, &black};
  for (int side = 0; side < 2; ++side) {
    ReusedStatement s(Prepared("SELECT rating FROM ladder_members WHERE ladder = ? AND name = ?"));
    s.Int(1, ladderId).Text(2, *names[side]);
    if (s.Step() != SQLITE_ROW) return false;
    ratings[side] = static_cast<int>(s.ColumnInt(0));
  }
  const double whiteScore = WhiteScore(result);
  // Both ratings are loaded before this call because each player's change depends on the other's
  // old rating.
  RateGame(ratings[0], ratings[1], whiteScore);
  for (int side = 0; side < 2; ++side) {
    // A white score of 1.0 gives black 0.0, and 0.5 gives both 0.5. These values are exact in a
    // double, so the equality tests below raise the right count.
    const double score = side == 0 ? whiteScore : 1.0 - whiteScore;
    ReusedStatement s(
        Prepared("UPDATE ladder_members SET rating = ?, wins = wins + ?, draws = draws + ?, "
                 "losses = losses + ? WHERE ladder = ? AND name = ?"));
    s.Int(1, ratings[side])
        .Int(2, score == 1.0 ? 1 : 0)
        .Int(3, score == 0.5 ? 1 : 0)
        .Int(4, score == 0.0 ? 1 : 0)
        .Int(5, ladderId)
        .Text(6, *names[side]);
    if (s.Step() != SQLITE_DONE) return false;
  }
  (void)now;
  return true;
}

// Refusals that need no write come first; then the report is stored, compared with the other
// player's and, if they agree, booked. Both players must name the same colours, or they will not
// find the same live game.
LadderReport LadderStore::Report(std::int64_t ladderId, const std::string& reporter,
                                 const std::string& white, const std::string& black, int result,
                                 std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  if (white == black || (reporter != white && reporter != black) || WhiteScore(result) < 0.0)
    return LadderReport::kRefused;
  {
    ReusedStatement s(Prepared("SELECT end FROM ladders WHERE id = ?"));
    s.Int(1, ladderId);
    // A report arriving in the ladder's end second is already too late.
    if (s.Step() != SQLITE_ROW || now >= s.ColumnInt(0)) return LadderReport::kRefused;
  }
  if (!MemberLocked(ladderId, white) || !MemberLocked(ladderId, black))
    return LadderReport::kRefused;
  // The game is the players' latest live game, as they announced it.
  std::int64_t live = -1;
  {
    // Between games started in the same second, the one with the higher row id is taken.
    ReusedStatement s(
        Prepared("SELECT id FROM web_live_games WHERE white = ? AND black = ? ORDER BY started "
                 "DESC, rowid DESC LIMIT 1"));
    s.Text(1, white).Text(2, black);
    if (s.Step() == SQLITE_ROW) live = s.ColumnInt(0);
  }
  if (live < 0) return LadderReport::kRefused;
  {
    // This comes before the pair limit so that repeating a report for the pair's second booked
    // game still answers booked, not refused, and leaves the ratings alone.
    ReusedStatement s(Prepared("SELECT ladder FROM ladder_games WHERE live = ?"));
    s.Int(1, live);
    if (s.Step() == SQLITE_ROW)
      return s.ColumnInt(0) == ladderId ? LadderReport::kBooked : LadderReport::kRefused;
  }
  // With a limit of two, counts of 0 and 1 pass and 2 refuses.
  if (GamesBetweenLocked(ladderId, white, black) >= kLadderGamesPerPair)
    return LadderReport::kRefused;
  if (!Exec("BEGIN IMMEDIATE")) return LadderReport::kRefused;
  // Waiting and disputed outcomes are kept as well, since the stored report must survive until the
  // other player's, or a corrected one, arrives.
  const auto done = [this](LadderReport outcome, bool keep) {
    Exec(keep ? "COMMIT" : "ROLLBACK");
    return keep ? outcome : LadderReport::kRefused;
  };
  {
    // The key is game and reporter, without the ladder, so a player has one report per game;
    // sending it for another ladder moves it there.
    ReusedStatement s(
        Prepared("INSERT OR REPLACE INTO ladder_reports (live, ladder, reporter, result) VALUES "
                 "(?, ?, ?, ?)"));
    s.Int(1, live).Int(2, ladderId).Text(3, reporter).Int(4, result);
    if (s.Step() != SQLITE_DONE) return done(LadderReport::kRefused, false);
  }
  std::vector<int> reports;
  {
    // At most two rows can match, because the players differ and each has one row per game.
    // Filtering on the ladder keeps reports for different ladders from being paired.
    ReusedStatement s(
        Prepared("SELECT result FROM ladder_reports WHERE live = ? AND ladder = ? AND reporter "
                 "IN (?, ?)"));
    s.Int(1, live).Int(2, ladderId).Text(3, white).Text(4, black);
    while (s.Step() == SQLITE_ROW)
      reports.push_back(static_cast<int>(s.ColumnInt(0)));
  }
  if (reports.size() < 2) return done(LadderReport::kWaiting, true);
  // Both differing reports stay stored, so either player can send a matching one later and have
  // the game booked.
  if (reports[0] != reports[1]) return done(LadderReport::kDisputed, true);
  {
    // The unique live column makes a second booking of the same game fail here, and the rollback
    // then drops this report too.
    ReusedStatement s(
        Prepared("INSERT INTO ladder_games (ladder, live, white, black, result, booked) VALUES "
                 "(?, ?, ?, ?, ?, ?)"));
    s.Int(1, ladderId).Int(2, live).Text(3, white).Text(4, black).Int(5, result).Int(6, now);
    if (s.Step() != SQLITE_DONE) return done(LadderReport::kRefused, false);
  }
  if (!BookLocked(ladderId, white, black, result, now)) return done(LadderReport::kRefused, false);
  // Booked games no longer need their reports. If this delete fails, the game and the rating
  // changes are rolled back with it.
  ReusedStatement s(Prepared("DELETE FROM ladder_reports WHERE live = ?"));
  s.Int(1, live);
  return done(LadderReport::kBooked, s.Step() == SQLITE_DONE);
}

}  // namespace qv
