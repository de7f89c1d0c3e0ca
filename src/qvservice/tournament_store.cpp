/*
 * Runs round robin tournaments out of SQLite tables: sign-up, the game schedule, attendance,
 * results and standings. No timer drives it: most calls that take the clock first run
 * SettleLocked, which starts tournaments that are due, decides games by absence and closes
 * finished tournaments. A tournament's status goes from 0 to 1 when too few joined or to 2 when
 * its games are scheduled, and from 2 to 3 once no game is undecided. Methods ending in Locked
 * expect lock_ to be held already, since they share one connection and its prepared statements.
 */
#include "qvservice/tournament_store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <utility>

#include "qvservice/sqlite_statement.h"
#include "tournaments/tournament_pairing.h"

namespace qv {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// The round count is not stored beside the hash, so changing it makes the passwords of existing
// private tournaments fail.
constexpr int kPasswordRounds = 20000;
// Counted in bytes. Create and Join share this limit, so a password that was accepted at creation
// can also be tried.
constexpr std::size_t kMaxPassword = 16;
constexpr std::size_t kMaxText = 200;

// Derives the key with PBKDF2 over HMAC-SHA-256. It reads kSaltBytes from salt and writes
// kHashBytes to out whatever the buffers hold, so callers must check the sizes first.
bool HashPassword(const std::string& password, const std::uint8_t* salt, std::uint8_t* out) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, kSaltBytes,
                           kPasswordRounds, EVP_sha256(), kHashBytes, out) == 1;
}

// Points as wins, draws and losses of White and Black for a decided result.
struct Outcome {
  int whiteWin = 0, whiteDraw = 0, whiteLoss = 0;
  int blackWin = 0, blackDraw = 0, blackLoss = 0;
};

// Sets only the counts that become 1 and relies on the rest of o being zero. A code without a case
// returns false, which makes DecideLocked fail and SettleLocked roll back its whole transaction,
// so each code booked there needs a case here.
bool OutcomeOf(int result, Outcome& o) {
  switch (result) {
    case 1:
    case 10:
    case 12:
    case 22:
      o.whiteLoss = o.blackWin = 1;
      return true;
    case 2:
    case 11:
    case 13:
    case 23:
      o.whiteWin = o.blackLoss = 1;
      return true;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      o.whiteDraw = o.blackDraw = 1;
      return true;
    case kBothAbsent:
      // Both sides are charged a loss and nobody gains a win, so wins and losses need not balance
      // across a tournament.
      o.whiteLoss = o.blackLoss = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace

// The spacing of rounds: both players' full time plus five minutes. 10 minutes a game gives 2 * 10
// * 60 + 300 = 1500 seconds.
std::int64_t TournamentRoundSeconds(int minutesPerGame) {
  return 2LL * minutesPerGame * 60 + 300;
}

// How long after the round time a missing player is waited for. Time type 1 has a flat 300
// seconds; otherwise 2 minutes a game gives 60, 10 gives 180 and 11 gives 300.
std::int64_t TournamentWaitSeconds(int minutesPerGame, int timeType) {
  if (timeType == 1) return 300;
  return minutesPerGame <= 2 ? 60 : minutesPerGame <= 10 ? 180 : 300;
}

bool TournamentStore::Open(const std::string& folder, std::string& error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!db_.Open(folder, error)) return false;
  // IF NOT EXISTS leaves an older tournaments table as it is, without the type column, so
  // MigrateLocked must run after these. The games' key of tournament, round and White is enough to
  // name a game, because a player has at most one game a round.
  if (!Exec("CREATE TABLE IF NOT EXISTS tournaments (id INTEGER PRIMARY KEY AUTOINCREMENT, host "
            "TEXT NOT NULL, text TEXT NOT NULL, time_type INTEGER NOT NULL, minutes INTEGER NOT "
            "NULL, start INTEGER NOT NULL, min_rating INTEGER NOT NULL, max_rating INTEGER NOT "
            "NULL, slots INTEGER NOT NULL, private INTEGER NOT NULL, salt BLOB, hash BLOB, status "
            "INTEGER NOT NULL, created INTEGER NOT NULL, type INTEGER NOT NULL DEFAULT 0)") ||
      !Exec("CREATE TABLE IF NOT EXISTS tournament_players (tid INTEGER NOT NULL, name TEXT NOT "
            "NULL, joined INTEGER NOT NULL, number INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT "
            "NULL, wins INTEGER NOT NULL DEFAULT 0, draws INTEGER NOT NULL DEFAULT 0, losses "
            "INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (tid, name))") ||
      !Exec("CREATE TABLE IF NOT EXISTS tournament_games (tid INTEGER NOT NULL, round INTEGER NOT "
            "NULL, white TEXT NOT NULL, black TEXT NOT NULL, round_time INTEGER NOT NULL, "
            "white_came INTEGER NOT NULL DEFAULT 0, black_came INTEGER NOT NULL DEFAULT 0, "
            "white_report INTEGER NOT NULL DEFAULT 0, black_report INTEGER NOT NULL DEFAULT 0, "
            "result INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (tid, round, white))") ||
      !MigrateLocked()) {
    error = std::string("cannot set up the tournaments: ") + sqlite3_errmsg(db_.Handle());
    return false;
  }
  return true;
}

bool TournamentStore::MigrateLocked() {
  // Hosts before double round robins kept no type: their tournaments were
  // all scheduled as single round robins, which the default keeps them.
  bool hasType = false;
  {
    OwnedStatement q(db_.Handle(), "PRAGMA table_info(tournaments)");
    if (!q.Ok()) return false;
    while (q.Step() == SQLITE_ROW)
      hasType = hasType || q.ColumnText(1) == "type";
  }
  // Added only when absent, as SQLite refuses a duplicate column. A NOT NULL column added to a
  // table needs a default that is not null.
  return hasType || Exec("ALTER TABLE tournaments ADD COLUMN type INTEGER NOT NULL DEFAULT 0");
}

// Returns the new tournament's id, or one of the kTournament codes when refused. The host is not
// entered as a player; that takes a Join like anyone else's.
std::int64_t TournamentStore::Create(const TournamentSettings& s, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  if (s.host.empty() || s.text.size() > kMaxText ||
      (s.type != kSingleRoundRobin && s.type != kDoubleRoundRobin) || s.minutesPerGame < 1 ||
      s.minutesPerGame > 180 || s.startDelay < 60 || s.startDelay > 30LL * 86400 ||
      s.minRating < 0 || s.maxRating > 3000 || s.minRating >= s.maxRating ||
      s.slots < kTournamentMinPlayers || s.slots > kTournamentMaxSlots ||
      (s.isPrivate && (s.password.empty() || s.password.size() > kMaxPassword)))
    return kTournamentBadInput;
  {
    // Looks at the creation time alone, so a tournament that already fell through or finished
    // still counts against its host.
    ReusedStatement q(Prepared("SELECT 1 FROM tournaments WHERE host = ? AND created > ?"));
    q.Text(1, s.host).Int(2, now - kTournamentCreateInterval);
    if (q.Step() == SQLITE_ROW) return kTournamentTooSoon;
  }
  std::uint8_t salt[kSaltBytes] = {};
  std::uint8_t hash[kHashBytes] = {};
  // If no random salt or no hash can be made, the tournament is refused instead of being stored
  // without a working password.
  if (s.isPrivate && (RAND_bytes(salt, kSaltBytes) != 1 || !HashPassword(s.password, salt, hash)))
    return kTournamentBadInput;
  ReusedStatement q(
      Prepared("INSERT INTO tournaments (host, text, time_type, minutes, start, min_rating, "
               "max_rating, slots, private, salt, hash, status, created, type) VALUES (?, ?, ?, "
               "?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"));
  // The status is a literal 0 inside the SQL, so created and type are parameters 12 and 13
  // although they are the 13th and 14th columns. A public tournament gets empty salt and hash
  // blobs.
  q.Text(1, s.host)
      .Text(2, s.text)
      .Int(3, s.timeType)
      .Int(4, s.minutesPerGame)
      .Int(5, now + s.startDelay)
      .Int(6, s.minRating)
      .Int(7, s.maxRating)
      .Int(8, s.slots)
      .Int(9, s.isPrivate ? 1 : 0)
      .Blob(10, salt, s.isPrivate ? kSaltBytes : 0)
      .Blob(11, hash, s.isPrivate ? kHashBytes : 0)
      .Int(12, now)
      .Int(13, s.type);
  // The hash can be wiped before the statement runs because Blob binds with SQLITE_TRANSIENT,
  // which gives SQLite its own copy.
  OPENSSL_cleanse(hash, sizeof hash);
  // The last row id belongs to the connection, so lock_ must still be held here to keep another
  // insert from coming between.
  return q.Step() == SQLITE_DONE ? sqlite3_last_insert_rowid(db_.Handle())
                                 : static_cast<std::int64_t>(kTournamentBadInput);
}

// Returns 1 when the player is entered, otherwise the code of the first check that fails. Settling
// comes first so that a tournament whose start has come is closed to a late joiner even if no call
// has touched it since.
int TournamentStore::Join(const std::string& player, std::int64_t id, const std::string& password,
                          int rating, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  SettleLocked(now);
  int status = 0, slots = 0, minRating = 0, maxRating = 0;
  bool isPrivate = false;
  std::vector<std::uint8_t> salt, hash;
  {
    ReusedStatement q(
        Prepared("SELECT status, slots, min_rating, max_rating, private, salt, hash FROM "
                 "tournaments WHERE id = ?"));
    q.Int(1, id);
    if (q.Step() != SQLITE_ROW) return kTournamentBadInput;
    status = static_cast<int>(q.ColumnInt(0));
    slots = static_cast<int>(q.ColumnInt(1));
    minRating = static_cast<int>(q.ColumnInt(2));
    maxRating = static_cast<int>(q.ColumnInt(3));
    isPrivate = q.ColumnInt(4) != 0;
    salt = q.ColumnBlob(5);
    hash = q.ColumnBlob(6);
  }
  if (status != kTournamentOpen) return kTournamentClosed;
  {
    // Asked before the password and the rating, so a player who is already in gets this answer
    // whatever else was sent.
    ReusedStatement q(Prepared("SELECT 1 FROM tournament_players WHERE tid = ? AND name = ?"));
    q.Int(1, id).Text(2, player);
    if (q.Step() == SQLITE_ROW) return kTournamentAlreadyIn;
  }
  if (isPrivate) {
    std::uint8_t tried[kHashBytes] = {};
    // The size checks must come first: the hashing and the comparison below read fixed lengths
    // from the stored blobs. CRYPTO_memcmp takes the same time wherever the bytes differ.
    const bool ok = salt.size() == kSaltBytes && hash.size() == kHashBytes &&
                    password.size() <= kMaxPassword && HashPassword(password, salt.data(), tried) &&
                    CRYPTO_memcmp(tried, hash.data(), kHashBytes) == 0;
    OPENSSL_cleanse(tried, sizeof tried);
    if (!ok) return kTournamentWrongPassword;
  }
  // Both bounds are exclusive: limits of 1200 and 1600 admit 1201 to 1599.
  if (rating <= minRating || rating >= maxRating) return kTournamentOutOfRange;
  {
    // The count and the insert below are separate statements; lock_ keeps two joins through this
    // object from both taking the last slot. A failed count is answered as full.
    ReusedStatement q(Prepared("SELECT COUNT(*) FROM tournament_players WHERE tid = ?"));
    q.Int(1, id);
    if (q.Step() != SQLITE_ROW || q.ColumnInt(0) >= slots) return kTournamentFull;
  }
  // The number keeps its default of 0 until StartLocked draws up the schedule. The rating stored
  // is the one at sign-up.
  ReusedStatement q(
      Prepared("INSERT INTO tournament_players (tid, name, joined, rating) VALUES (?, ?, ?, ?)"));
  q.Int(1, id).Text(2, player).Int(3, now).Int(4, rating);
  return q.Step() == SQLITE_DONE ? 1 : kTournamentBadInput;
}

// Numbers the players and writes every game of the tournament. It must run inside SettleLocked's
// transaction: false rolls everything back, so no half-written schedule stays. Too few players is
// a settled outcome and returns true.
bool TournamentStore::StartLocked(std::int64_t id, std::int64_t start, int minutes, int type) {
  std::vector<std::string> names;
  {
    // The sign-up order becomes the starting numbers; the rowid separates players who joined in
    // the same second.
    ReusedStatement q(
        Prepared("SELECT name FROM tournament_players WHERE tid = ? ORDER BY joined, rowid"));
    q.Int(1, id);
    while (q.Step() == SQLITE_ROW)
      names.push_back(q.ColumnText(0));
  }
  const int n = static_cast<int>(names.size());
  if (n < kTournamentMinPlayers) {
    // Status 1 is final: SettleLocked picks up only 0 and 2.
    ReusedStatement q(Prepared("UPDATE tournaments SET status = 1 WHERE id = ?"));
    q.Int(1, id);
    return q.Step() == SQLITE_DONE;
  }
  for (int i = 0; i < n; ++i) {
    ReusedStatement q(
        Prepared("UPDATE tournament_players SET number = ? WHERE tid = ? AND name = ?"));
    q.Int(1, i + 1).Int(2, id).Text(3, names[static_cast<std::size_t>(i)]);
    if (q.Step() != SQLITE_DONE) return false;
  }
  // The Berger table: m/2 pairings a round, a bye where a number passes n.
  // A double round robin's second cycle follows the first in the same
  // order, each pairing with the colours exchanged.
  const auto table = RoundRobinCycleTable(n);
  // An odd field is rounded up to make room for the bye: 5 players give m = 6, so 3 pairings a
  // round and 5 rounds a cycle.
  const int m = n % 2 == 0 ? n : n + 1;
  const int perRound = m / 2;
  const int cycleRounds = m - 1;
  const int cycles = type == kDoubleRoundRobin ? 2 : 1;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    for (std::size_t k = 0; k < table.size(); ++k) {
      auto [first, second] = table[k];
      // A bye gets no row, but k still advances past it, which keeps the round numbers below
      // right.
      if (first < 1 || second < 1 || first > n || second > n) continue;
      if (cycle == 1) std::swap(first, second);
      // With 4 players there are 2 pairings a round and 3 rounds a cycle, so k = 3 falls in round
      // 0 + 1 + 1 = 2 of the first cycle and in round 3 + 1 + 1 = 5 overall in the second.
      const int round = cycle * cycleRounds + static_cast<int>(k) / perRound + 1;
      ReusedStatement q(
          Prepared("INSERT INTO tournament_games (tid, round, white, black, round_time) VALUES "
                   "(?, ?, ?, ?, ?)"));
      // Round 1 is played at the start itself. With 10 minutes a game, round 3 comes 2 * 1500 =
      // 3000 seconds later.
      q.Int(1, id)
          .Int(2, round)
          .Text(3, names[static_cast<std::size_t>(first - 1)])
          .Text(4, names[static_cast<std::size_t>(second - 1)])
          .Int(5, start + (round - 1) * TournamentRoundSeconds(minutes));
      if (q.Step() != SQLITE_DONE) return false;
    }
  }
  // Leaving status 0 is also what keeps the next SettleLocked from scheduling the tournament
  // again.
  ReusedStatement q(Prepared("UPDATE tournaments SET status = 2 WHERE id = ?"));
  q.Int(1, id);
  return q.Step() == SQLITE_DONE;
}

// Writes a game's result and adds it to both players' tallies. These are three updates, so the
// caller must hold an open transaction and roll back on false.
bool TournamentStore::DecideLocked(std::int64_t id, int round, const std::string& white,
                                   const std::string& black, int result) {
  Outcome o;
  if (!OutcomeOf(result, o)) return false;
  {
    ReusedStatement q(
        Prepared("UPDATE tournament_games SET result = ? WHERE tid = ? AND round = ? AND white = "
                 "? AND result = 0"));
    q.Int(1, result).Int(2, id).Int(3, round).Text(4, white);
    // The update matches only an undecided game, so a count other than 1 means it is decided
    // already or does not exist. Stopping here keeps a result from being tallied twice.
    if (q.Step() != SQLITE_DONE || sqlite3_changes(db_.Handle()) != 1) return false;
  }
  // Result 2, for example, adds {1, 0, 0} to White's wins, draws and losses and {0, 0, 1} to
  // Black's.
  const std::pair<const std::string*, std::array<int, 3>> sides[] = {
      {&white, {o.whiteWin, o.whiteDraw, o.whiteLoss}},
      {&black, {o.blackWin, o.blackDraw, o.blackLoss}}};
  for (const auto& [name, counts] : sides) {
    ReusedStatement q(
        Prepared("UPDATE tournament_players SET wins = wins + ?, draws = draws + ?, losses = "
                 "losses + ? WHERE tid = ? AND name = ?"));
    q.Int(1, counts[0]).Int(2, counts[1]).Int(3, counts[2]).Int(4, id).Text(5, *name);
    if (q.Step() != SQLITE_DONE) return false;
  }
  return true;
}

// Brings the tables up to `now` in one transaction. The order matters: a tournament noticed late
// is started, its overdue games are decided by absence and it may be closed, all in the same call.
// Failure is not reported; the changes are rolled back, the caller reads the earlier state and the
// next call tries again.
void TournamentStore::SettleLocked(std::int64_t now) {
  // SQLite does not nest BEGIN, so no caller may have a transaction open at this point.
  if (!Exec("BEGIN IMMEDIATE")) return;
  bool ok = true;
  // Tournaments whose start has come.
  std::vector<std::array<std::int64_t, 4>> starting;
  {
    ReusedStatement q(Prepared(
        "SELECT id, start, minutes, type FROM tournaments WHERE status = 0 AND start <= ?"));
    q.Int(1, now);
    // The rows are collected first, so the select is finished before StartLocked updates the table
    // it reads.
    while (q.Step() == SQLITE_ROW)
      starting.push_back({q.ColumnInt(0), q.ColumnInt(1), q.ColumnInt(2), q.ColumnInt(3)});
  }
  for (const auto& t : starting)
    ok = ok && StartLocked(t[0], t[1], static_cast<int>(t[2]), static_cast<int>(t[3]));
  // Games whose waiting time has passed without both players.
  struct Absence {
    std::int64_t id;
    int round;
    std::string white, black;
    int result;
  };
  std::vector<Absence> absences;
  {
    ReusedStatement q(
        Prepared("SELECT g.tid, g.round, g.white, g.black, g.white_came, g.black_came, "
                 "t.minutes, t.time_type, g.round_time FROM tournament_games g JOIN tournaments t "
                 "ON t.id = g.tid WHERE g.result = 0 AND g.round_time <= ? AND (g.white_came = 0 "
                 "OR g.black_came = 0)"));
    q.Int(1, now);
    while (q.Step() == SQLITE_ROW) {
      const std::int64_t wait =
          TournamentWaitSeconds(static_cast<int>(q.ColumnInt(6)), static_cast<int>(q.ColumnInt(7)));
      // The query checks only that the round time has come, as the wait depends on the
      // tournament's minutes and time type. A round at 1000 with a wait of 180 is left alone at
      // 1179 and decided at 1180.
      if (q.ColumnInt(8) + wait > now) continue;
      const bool whiteCame = q.ColumnInt(4) != 0;
      const bool blackCame = q.ColumnInt(5) != 0;
      // The query returns only games where someone is missing, so White having come means that
      // Black has not.
      absences.push_back({q.ColumnInt(0), static_cast<int>(q.ColumnInt(1)), q.ColumnText(2),
                          q.ColumnText(3),
                          whiteCame ? kBlackAbsent : (blackCame ? kWhiteAbsent : kBothAbsent)});
    }
  }
  for (const Absence& a : absences)
    ok = ok && DecideLocked(a.id, a.round, a.white, a.black, a.result);
  // Tournaments with every game decided are over.
  {
    // The test for status 2 matters: a tournament still open or fallen through has no games, and
    // NOT EXISTS alone would mark it finished.
    ReusedStatement q(
        Prepared("UPDATE tournaments SET status = 3 WHERE status = 2 AND NOT EXISTS (SELECT 1 "
                 "FROM tournament_games g WHERE g.tid = tournaments.id AND g.result = 0)"));
    ok = ok && q.Step() == SQLITE_DONE;
  }
  Exec(ok ? "COMMIT" : "ROLLBACK");
}

std::vector<TournamentSummary> TournamentStore::List(const std::string& player, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  SettleLocked(now);
  std::vector<TournamentSummary> out;
  // Newest first, since ids grow with each insert. Tournaments of every status are listed, and the
  // EXISTS column tells whether this player has joined.
  ReusedStatement q(Prepared(
      "SELECT t.id, t.host, t.text, t.status, t.time_type, t.minutes, t.start, t.min_rating, "
      "t.max_rating, t.slots, t.private, (SELECT COUNT(*) FROM tournament_players p WHERE p.tid = "
      "t.id), EXISTS (SELECT 1 FROM tournament_players p WHERE p.tid = t.id AND p.name = ?1), "
      "t.type FROM tournaments t ORDER BY t.id DESC LIMIT ?2"));
  q.Text(1, player).Int(2, kTournamentListLimit);
  while (q.Step() == SQLITE_ROW) {
    TournamentSummary t;
    t.id = q.ColumnInt(0);
    t.host = q.ColumnText(1);
    t.text = q.ColumnText(2);
    t.status = static_cast<int>(q.ColumnInt(3));
    t.timeType = static_cast<int>(q.ColumnInt(4));
    t.minutes = static_cast<int>(q.ColumnInt(5));
    t.start = q.ColumnInt(6);
    t.minRating = static_cast<int>(q.ColumnInt(7));
    t.maxRating = static_cast<int>(q.ColumnInt(8));
    t.slots = static_cast<int>(q.ColumnInt(9));
    t.isPrivate = q.ColumnInt(10) != 0;
    t.players = static_cast<int>(q.ColumnInt(11));
    t.registered = q.ColumnInt(12) != 0;
    t.type = static_cast<int>(q.ColumnInt(13));
    out.push_back(std::move(t));
  }
  return out;
}

// Lets Standings and Schedule tell an unknown id, answered with false, from a tournament that has
// no rows yet, answered with true and an empty list.
bool TournamentStore::KnownLocked(std::int64_t id) {
  ReusedStatement q(Prepared("SELECT 1 FROM tournaments WHERE id = ?"));
  q.Int(1, id);
  return q.Step() == SQLITE_ROW;
}

bool TournamentStore::Standings(std::int64_t id, std::int64_t now,
                                std::vector<TournamentStanding>& out) {
  std::lock_guard<std::mutex> hold(lock_);
  SettleLocked(now);
  out.clear();
  if (!KnownLocked(id)) return false;
  // Sorted by half points, then by wins, then by name. 2 wins and no draws equal 1 win and 2 draws
  // at 4 half points, and the 2 wins go first.
  ReusedStatement q(
      Prepared("SELECT name, number, rating, wins, draws, losses FROM tournament_players WHERE "
               "tid = ? ORDER BY wins * 2 + draws DESC, wins DESC, name ASC"));
  q.Int(1, id);
  while (q.Step() == SQLITE_ROW) {
    TournamentStanding p;
    p.name = q.ColumnText(0);
    p.number = static_cast<int>(q.ColumnInt(1));
    p.rating = static_cast<int>(q.ColumnInt(2));
    p.wins = static_cast<int>(q.ColumnInt(3));
    p.draws = static_cast<int>(q.ColumnInt(4));
    p.losses = static_cast<int>(q.ColumnInt(5));
    // The rank is the place in the sorted list, so players level on points and wins still get
    // different ranks.
    p.ranking = static_cast<int>(out.size()) + 1;
    out.push_back(std::move(p));
  }
  return true;
}

bool TournamentStore::Schedule(std::int64_t id, std::int64_t now,
                               std::vector<TournamentGame>& out) {
  std::lock_guard<std::mutex> hold(lock_);
  SettleLocked(now);
  out.clear();
  if (!KnownLocked(id)) return false;
  // Within a round the rowid keeps the order in which StartLocked inserted the pairings.
  ReusedStatement q(Prepared(
      "SELECT g.round, g.round_time, g.white, g.black, g.result, (SELECT number FROM "
      "tournament_players p WHERE p.tid = g.tid AND p.name = g.white), (SELECT number FROM "
      "tournament_players p WHERE p.tid = g.tid AND p.name = g.black) FROM tournament_games g "
      "WHERE g.tid = ? ORDER BY g.round, g.rowid"));
  q.Int(1, id);
  while (q.Step() == SQLITE_ROW) {
    TournamentGame g;
    g.round = static_cast<int>(q.ColumnInt(0));
    g.roundTime = q.ColumnInt(1);
    g.white = q.ColumnText(2);
    g.black = q.ColumnText(3);
    g.result = static_cast<int>(q.ColumnInt(4));
    g.whiteNumber = static_cast<int>(q.ColumnInt(5));
    g.blackNumber = static_cast<int>(q.ColumnInt(6));
    out.push_back(std::move(g));
  }
  return true;
}

bool TournamentStore::NextGame(const std::string& player, std::int64_t id, std::int64_t now,
                               std::int64_t& tid, TournamentGame& game) {
  std::lock_guard<std::mutex> hold(lock_);
  SettleLocked(now);
  // A negative id searches all tournaments. The earliest undecided game wins, even when its round
  // time has passed, as a game both players came to waits for its reports.
  ReusedStatement q(
      Prepared("SELECT tid, round, round_time, white, black FROM tournament_games WHERE result = "
               "0 AND (white = ?1 OR black = ?1) AND (?2 < 0 OR tid = ?2) ORDER BY round_time, "
               "tid LIMIT 1"));
  q.Text(1, player).Int(2, id);
  if (q.Step() != SQLITE_ROW) return false;
  tid = q.ColumnInt(0);
  // Only the round, its time and the two names are filled in; the result and the players' numbers
  // stay as the caller passed them.
  game.round = static_cast<int>(q.ColumnInt(1));
  game.roundTime = q.ColumnInt(2);
  game.white = q.ColumnText(3);
  game.black = q.ColumnText(4);
  return true;
}

bool TournamentStore::GameStart(const std::string& player, std::int64_t id, int round,
                                std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  SettleLocked(now);
  // Said from ten minutes before the round until the game is decided.
  ReusedStatement q(Prepared(
      "UPDATE tournament_games SET white_came = white_came OR white = ?1, black_came = "
      "black_came OR black = ?1 WHERE tid = ?2 AND round = ?3 AND (white = ?1 OR black = ?1) AND "
      "result = 0 AND round_time - 600 <= ?4"));
  // The OR in the update keeps a flag that is already set, so one player's notice does not clear
  // the other's. A round at 10000 takes notices from 9400 on.
  q.Text(1, player).Int(2, id).Int(3, round).Int(4, now);
  // SQLite counts matched rows even when their values stay the same, so a repeated notice also
  // returns true. A wrong round, a stranger or a decided game matches nothing.
  return q.Step() == SQLITE_DONE && sqlite3_changes(db_.Handle()) == 1;
}

// Colours must match as scheduled. Decided games count too, and nothing is settled first.
bool TournamentStore::IsScheduledGame(std::int64_t id, int round, const std::string& white,
                                      const std::string& black) {
  std::lock_guard<std::mutex> hold(lock_);
  ReusedStatement q(
      Prepared("SELECT 1 FROM tournament_games WHERE tid = ? AND round = ? AND white = ? AND "
               "black = ?"));
  q.Int(1, id).Int(2, round).Text(3, white).Text(4, black);
  return q.Step() == SQLITE_ROW;
}

// Stores one player's report of a game and books the result once both reports agree. Until then
// the answer is kWaiting, or kDisputed when they differ.
TournamentReport TournamentStore::Report(const std::string& player, std::int64_t id, int round,
                                         const std::string& white, const std::string& black,
                                         int result, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  SettleLocked(now);
  Outcome o;
  // A double absence cannot be reported by a player, who would have been there to report it; only
  // SettleLocked books that.
  if ((player != white && player != black) || !OutcomeOf(result, o) || result == kBothAbsent)
    return TournamentReport::kRefused;
  int decided = 0, whiteReport = 0, blackReport = 0;
  {
    ReusedStatement q(
        Prepared("SELECT result, white_report, black_report FROM tournament_games WHERE tid = ? "
                 "AND round = ? AND white = ? AND black = ?"));
    q.Int(1, id).Int(2, round).Text(3, white).Text(4, black);
    if (q.Step() != SQLITE_ROW) return TournamentReport::kRefused;
    decided = static_cast<int>(q.ColumnInt(0));
    whiteReport = static_cast<int>(q.ColumnInt(1));
    blackReport = static_cast<int>(q.ColumnInt(2));
  }
  // Decided already (by both, or by the host's record of an absence).
  if (decided != 0)
    return decided == result ? TournamentReport::kBooked : TournamentReport::kRefused;
  (player == white ? whiteReport : blackReport) = result;
  // SettleLocked has closed its own transaction by now. This one keeps the report, the tallies and
  // the tournament's status together.
  if (!Exec("BEGIN IMMEDIATE")) return TournamentReport::kRefused;
  bool ok = true;
  {
    ReusedStatement q(
        Prepared("UPDATE tournament_games SET white_report = ?, black_report = ? WHERE tid = ? "
                 "AND round = ? AND white = ?"));
    // A player's later report replaces the earlier one while the game is undecided, so a dispute
    // ends when one side sends the code the other gave.
    q.Int(1, whiteReport).Int(2, blackReport).Int(3, id).Int(4, round).Text(5, white);
    ok = q.Step() == SQLITE_DONE;
  }
  TournamentReport outcome = TournamentReport::kWaiting;
  if (ok && whiteReport != 0 && blackReport != 0) {
    // The codes themselves must be equal: 1 and 10 both mean that White lost, yet reporting one
    // against the other is a dispute.
    if (whiteReport == blackReport) {
      ok = DecideLocked(id, round, white, black, result);
      outcome = TournamentReport::kBooked;
      if (ok) {
        // Closes the tournament with its last game, without waiting for the next SettleLocked.
        ReusedStatement q(
            Prepared("UPDATE tournaments SET status = 3 WHERE id = ? AND NOT EXISTS (SELECT 1 "
                     "FROM tournament_games g WHERE g.tid = ? AND g.result = 0)"));
        q.Int(1, id).Int(2, id);
        ok = q.Step() == SQLITE_DONE;
      }
    } else {
      // Both reports are stored but the result stays 0, which keeps the tournament at status 2.
      outcome = TournamentReport::kDisputed;
    }
  }
  Exec(ok ? "COMMIT" : "ROLLBACK");
  // After a rollback the report itself is gone too, so the player is told it was refused and can
  // send it again.
  return ok ? outcome : TournamentReport::kRefused;
}

}  // namespace qv
