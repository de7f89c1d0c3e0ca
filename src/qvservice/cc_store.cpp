/*
 * Keeps long-running chess games, the challenges that start them and the players' ratings in a
 * SQLite database. Join turns a challenge into a game; Submit and Signal then load its row into a
 * Game, change it and write it back, and Finish books the result. Changes go through the
 * connection db_ under lock_, in their own transactions or in one the caller spans with Begin and
 * Commit. Lists and counts go through Reading, which lends out separate connections so they need
 * not wait for the writer. Open comes first; it also starts the thread that checkpoints the log.
 */
#include "qvservice/cc_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include "chess/long_move_text.h"
#include "qvservice/sqlite_statement.h"

namespace qv {

// One row of cc_games in memory. LoadGame fills it, the rules in SubmitOne, SettleClock and Finish
// change it, and nothing lasts until SaveGame writes it back.
struct CCStore::Game {
  std::int64_t id = 0;
  std::string white;
  std::string black;
  int rated = 0;
  std::int64_t timePerMove = 0;  // seconds
  // The banks are reserves in seconds. A move draws on its player's bank only for the time it took
  // beyond timePerMove.
  std::int64_t whiteBank = 0;
  std::int64_t blackBank = 0;
  // When the mover's clock began, in the same seconds as the now that callers pass in.
  std::int64_t turnStart = 0;
  int plies = 0;
  // Move texts joined by ';' with none at the end, so entry i is the move of ply i.
  std::string moves;
  Board88 board;
  std::string hashes;  // the positions since the last capture or pawn move
  int halfMoves = 0;
  int drawOffer = 0;  // the colour that offered, 16 or 32
  int status = 0;     // 0 while running, else the final CCStatus

  // Derived from the ply count, not stored: 0 plies means White is to move, 1 means Black.
  int Mover() const { return plies % 2 == 0 ? kWhite : kBlack; }
  // 0 stands for someone who does not play in this game; callers must check for it before using
  // the colour. Names are compared exactly, case included.
  int ColourOf(const std::string& player) const {
    if (player == white) return kWhite;
    if (player == black) return kBlack;
    return 0;
  }
  std::int64_t& Bank(int colour) { return colour == kWhite ? whiteBank : blackBank; }
};

namespace {

// Challenges count in days and games in seconds; this converts between them.
constexpr std::int64_t kDay = 86400;
// Reading connections kept open between requests; more are opened while
// more requests read at once, and closed after.
constexpr std::size_t kIdleReaders = 16;
// The log's length in pages that wakes the checkpoint thread (SQLite's own
// automatic checkpoint, run by the committing writer, starts at 1000).
constexpr int kCheckpointPages = 1000;
// The most a rated game can move a rating. Between equal players the expected score is 0.5, so a
// win moves 16 points and a draw none.
constexpr double kFactor = 32.0;

// Gives no entries for an empty text, so a game without moves has an empty list. "a;b" gives "a"
// and "b": at the last entry find returns npos, which min turns into the text's end.
std::vector<std::string> SplitMoves(const std::string& moves) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < moves.size()) {
    const std::size_t end = std::min(moves.find(';', at), moves.size());
    out.push_back(moves.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Compares without regard to case. The size check comes first because std::equal reads as many
// characters from b as a has, and the casts keep tolower from getting a negative char, which is
// undefined.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// White's score for a final status, -1 for a running game.
double WhiteScoreOf(int status) {
  switch (status) {
    case kCCBlackMated:
    case kCCBlackResigned:
    case kCCBlackOutOfTime:
      return 1.0;
    case kCCWhiteMated:
    case kCCWhiteResigned:
    case kCCWhiteOutOfTime:
      return 0.0;
    case kCCStalemate:
    case kCCRepetition:
    case kCCFiftyMoves:
    case kCCNoMaterial:
    case kCCDrawAgreed:
      return 0.5;
    default:
      return -1.0;
  }
}

// Only kings, or a king and one knight or bishop against a bare king.
bool NoMatingMaterial(const Board88& board) {
  // Counts the knights and bishops of both sides together, so king and knight against king and
  // knight makes 2 and the game goes on. A single pawn, rook or queen settles the answer at once.
  int minors = 0;
  // The array has 128 slots but only 64 are squares; OnBoard skips the rest.
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0) continue;
    const int kind = KindOf(board[square]);
    if (kind == kKing) continue;
    if (kind != kKnight && kind != kBishop) return false;
    ++minors;
  }
  return minors <= 1;
}

// The clock field: hours, minutes, seconds.
void AppendClock(std::vector<std::string>& fields, std::int64_t seconds) {
  // A spent clock shows as zero, never as a negative time. Hours are not folded into days: 93784
  // seconds become 26, 3, 4.
  seconds = std::max<std::int64_t>(seconds, 0);
  fields.push_back(std::to_string(seconds / 3600));
  fields.push_back(std::to_string(seconds / 60 % 60));
  fields.push_back(std::to_string(seconds % 60));
}

// The ORDER BY of a list: only these texts ever reach the SQL.
const char* GamesOrder(int key, bool descending) {
  // The keys are those of CCSortKey. Each order ends in the id, so rows with equal names or
  // ratings keep a fixed order and do not wander between pages.
  switch (key) {
    case 1:
      return descending ? "opponent DESC, g.id DESC" : "opponent ASC, g.id ASC";
    case 2:
      return descending ? "opp_rating DESC, g.id DESC" : "opp_rating ASC, g.id ASC";
    case 4:
      return descending ? "g.rated DESC, g.id DESC" : "g.rated ASC, g.id ASC";
    default:
      return descending ? "g.id DESC" : "g.id ASC";
  }
}

// Works like GamesOrder, but the column names must match the aliases in the SELECT of
// ChallengesReply.
const char* ChallengesOrder(int key, bool descending) {
  switch (key) {
    case 1:
      return descending ? "c.host DESC, c.id DESC" : "c.host ASC, c.id ASC";
    case 2:
      return descending ? "host_rating DESC, c.id DESC" : "host_rating ASC, c.id ASC";
    case 4:
      return descending ? "c.rated DESC, c.id DESC" : "c.rated ASC, c.id ASC";
    default:
      return descending ? "c.id DESC" : "c.id ASC";
  }
}

// Rounds up: 41 rows at 20 a page make 3 pages, and no rows make 0. The clamp is the one the lists
// use, so the count fits their pages, and it keeps the divisor above zero.
int PageCount(std::int64_t rows, int hits) {
  hits = std::clamp(hits, 1, 100);
  return static_cast<int>((rows + hits - 1) / hits);
}

}  // namespace

// Turns the column name of a request into a number, so the caller's text itself never becomes part
// of a query. An unknown name gives 0, the order by id.
int CCSortKey(const std::string& sortColumn) {
  if (sortColumn == "players.Name") return 1;
  if (sortColumn == "players.CCRating") return 2;
  if (sortColumn == "correspondancegames.gamemode") return 4;
  return 0;
}

CCStore::~CCStore() {
  {
    // The flag is set under the lock so the thread cannot test it, miss the change and then sleep
    // through the wake-up. The block ends before the join, since the thread needs this lock to
    // wake and return.
    std::lock_guard<std::mutex> hold(checkpointLock_);
    stopping_ = true;
  }
  checkpointWake_.notify_all();
  // Not joinable when Open never started the thread. The join must finish before the members go,
  // because the thread uses checkpointDb_ and the lock.
  if (checkpointer_.joinable()) checkpointer_.join();
}

// SQLite calls this on the committing thread after a commit to the log, with the log's length in
// pages. It only raises a flag, so the commit does not wait for the copying. A result other than
// SQLITE_OK would be reported as an error of the committing statement.
int CCStore::OnLogWritten(void* store, sqlite3*, const char*, int pages) {
  if (pages >= kCheckpointPages) {
    auto* self = static_cast<CCStore*>(store);
    {
      std::lock_guard<std::mutex> hold(self->checkpointLock_);
      self->checkpointDue_ = true;
    }
    self->checkpointWake_.notify_one();
  }
  return SQLITE_OK;
}

// Passive checkpoints: they copy what no reader still needs and never hold
// up a writer, which goes on appending to the log meanwhile.
void CCStore::RunCheckpoints() {
  std::unique_lock<std::mutex> hold(checkpointLock_);
  while (true) {
    // The condition is tested before sleeping, so a flag raised while the thread was busy is not
    // lost, and a spurious wake-up goes back to sleep.
    checkpointWake_.wait(hold, [this] { return checkpointDue_ || stopping_; });
    if (stopping_) return;
    // Cleared before the checkpoint, not after: a commit that lands meanwhile raises it again and
    // gets another round.
    checkpointDue_ = false;
    // The lock is let go during the copying; otherwise OnLogWritten would hold up the committing
    // thread for as long as it takes.
    hold.unlock();
    sqlite3_wal_checkpoint_v2(checkpointDb_.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                              nullptr);
    hold.lock();
  }
}

bool CCStore::Open(const std::string& folder, std::string& error) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::string path = folder + "/service.db";
  if (!db_.Open(folder, error)) return false;
  // From here on Reading can open connections of its own; while the folder is empty it falls back
  // to db_.
  folder_ = folder;
  // An existing database keeps its tables and rows. In cc_challenges an empty addressee means
  // anyone may join, and game stays 0 until Join writes the id of the game that came of it.
  if (!Exec("CREATE TABLE IF NOT EXISTS cc_challenges (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "host TEXT NOT NULL, addressee TEXT NOT NULL, rated INTEGER NOT NULL, colour INTEGER "
            "NOT NULL, min_rating INTEGER NOT NULL, max_rating INTEGER NOT NULL, tpm INTEGER NOT "
            "NULL, tb INTEGER NOT NULL, created INTEGER NOT NULL, game INTEGER NOT NULL DEFAULT "
            "0)") ||
      !Exec("CREATE INDEX IF NOT EXISTS cc_challenges_open ON cc_challenges (game, host)") ||
      !Exec("CREATE TABLE IF NOT EXISTS cc_games (id INTEGER PRIMARY KEY AUTOINCREMENT, white "
            "TEXT NOT NULL, black TEXT NOT NULL, rated INTEGER NOT NULL, tpm INTEGER NOT NULL, "
            "white_bank INTEGER NOT NULL, black_bank INTEGER NOT NULL, turn_start INTEGER NOT "
            "NULL, plies INTEGER NOT NULL, moves TEXT NOT NULL, board BLOB NOT NULL, hashes TEXT "
            "NOT NULL, half_moves INTEGER NOT NULL, draw_offer INTEGER NOT NULL, status INTEGER "
            "NOT NULL)") ||
      !Exec("CREATE INDEX IF NOT EXISTS cc_games_white ON cc_games (white)") ||
      !Exec("CREATE INDEX IF NOT EXISTS cc_games_black ON cc_games (black)") ||
      !Exec("CREATE TABLE IF NOT EXISTS cc_players (name TEXT PRIMARY KEY, rating INTEGER NOT "
            "NULL, wins_white INTEGER NOT NULL DEFAULT 0, wins_black INTEGER NOT NULL DEFAULT 0, "
            "draws_white INTEGER NOT NULL DEFAULT 0, draws_black INTEGER NOT NULL DEFAULT 0, "
            "losses_white INTEGER NOT NULL DEFAULT 0, losses_black INTEGER NOT NULL DEFAULT "
            "0)")) {
    error = std::string("cannot set up ") + path + ": " + sqlite3_errmsg(db_.Handle());
    return false;
  }
  // The writer's commits no longer checkpoint; the store's thread does.
  // Without its connection the writer keeps SQLite's own checkpoints.
  std::string unused;
  // A second Open must not assign to a running std::thread, which would end the process; hence the
  // joinable test. The hook is installed only once the other connection is open, because it takes
  // the place of SQLite's automatic checkpoint.
  if (!checkpointer_.joinable() && checkpointDb_.Open(folder, unused)) {
    sqlite3_wal_hook(db_.Handle(), &CCStore::OnLogWritten, this);
    checkpointer_ = std::thread([this] { RunCheckpoints(); });
  }
  return true;
}

// Starts a transaction that spans many calls. While inBulk_ is set, Join, Signal, RunBatch and
// SettleOverdueOf leave out their own BEGIN and COMMIT, as SQLite does not nest transactions.
// IMMEDIATE takes the write lock now instead of at the first change.
bool CCStore::Begin() {
  std::lock_guard<std::mutex> hold(lock_);
  inBulk_ = Exec("BEGIN IMMEDIATE");
  return inBulk_;
}

bool CCStore::Commit() {
  std::lock_guard<std::mutex> hold(lock_);
  inBulk_ = false;
  return Exec("COMMIT");
}

// The caller must hold lock_. Join and Finish already do, and lock_ is not recursive, so calling
// Rating there would deadlock. A player without a row, who has finished no game yet, has the
// starting rating.
int CCStore::RatingLocked(const std::string& player) {
  ReusedStatement s(Prepared("SELECT rating FROM cc_players WHERE name = ?"));
  s.Text(1, player);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : kCCStartRating;
}

int CCStore::Rating(const std::string& player) {
  std::lock_guard<std::mutex> hold(lock_);
  return RatingLocked(player);
}

std::int64_t CCStore::AddChallenge(const CCChallengeRequest& r, std::int64_t now) {
  // All limits are inclusive: 1 to 31 days a move, 0 to 31 days of bank, ratings from 0 to 3000.
  // An empty addressee passes and makes the challenge open to anyone.
  if (r.host.empty() || r.host == r.addressee || (r.rated != 0 && r.rated != 1) ||
      (r.colour != 0 && r.colour != 1) || r.minRating < 0 || r.maxRating > 3000 ||
      r.minRating > r.maxRating || r.timePerMoveDays < 1 || r.timePerMoveDays > 31 ||
      r.timeBankDays < 0 || r.timeBankDays > 31)
    return kCCBadSettings;
  std::lock_guard<std::mutex> hold(lock_);
  {
    // A comparison is 0 or 1 in SQLite, so each SUM counts rows: the host's challenges still open,
    // and those made within the last 3600 seconds, joined or not.
    ReusedStatement s(
        Prepared("SELECT SUM(game = 0), SUM(created > ?) FROM cc_challenges WHERE host = ?"));
    s.Int(1, now - 3600).Text(2, r.host);
    if (s.Step() != SQLITE_ROW) return kCCUnknown;
    if (s.ColumnInt(0) >= kCCMaxOpenChallenges || s.ColumnInt(1) >= kCCMaxChallengesPerHour)
      return kCCTooMany;
  }
  ReusedStatement s(
      Prepared("INSERT INTO cc_challenges (host, addressee, rated, colour, min_rating, "
               "max_rating, tpm, tb, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Text(1, r.host)
      .Text(2, r.addressee)
      .Int(3, r.rated)
      .Int(4, r.colour)
      .Int(5, r.minRating)
      .Int(6, r.maxRating)
      .Int(7, r.timePerMoveDays)
      .Int(8, r.timeBankDays)
      .Int(9, now);
  if (s.Step() != SQLITE_DONE) return kCCUnknown;
  // The row id belongs to the connection, so it is this insert's only because lock_ has kept other
  // inserts on db_ out since.
  return sqlite3_last_insert_rowid(db_.Handle());
}

std::int64_t CCStore::Join(std::int64_t challengeId, const std::string& player, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string host, addressee;
  int rated = 0, colour = 0, minRating = 0, maxRating = 0, tpm = 0, tb = 0;
  {
    // The test game = 0 makes a challenge good for one game: once joined, it is no longer found.
    // lock_ is held from here to the update, so two players cannot both see it open.
    ReusedStatement s(
        Prepared("SELECT host, addressee, rated, colour, min_rating, max_rating, tpm, tb FROM "
                 "cc_challenges WHERE id = ? AND game = 0"));
    s.Int(1, challengeId);
    if (s.Step() != SQLITE_ROW) return kCCUnknown;
    host = s.ColumnText(0);
    addressee = s.ColumnText(1);
    rated = static_cast<int>(s.ColumnInt(2));
    colour = static_cast<int>(s.ColumnInt(3));
    minRating = static_cast<int>(s.ColumnInt(4));
    maxRating = static_cast<int>(s.ColumnInt(5));
    tpm = static_cast<int>(s.ColumnInt(6));
    tb = static_cast<int>(s.ColumnInt(7));
  }
  // The host and anyone a private challenge does not name get the same answer as for a challenge
  // that does not exist.
  if (player == host || (!addressee.empty() && addressee != player)) return kCCUnknown;
  const int rating = RatingLocked(player);
  // A private challenge names its opponent; the range is for strangers.
  if (addressee.empty() && (rating < minRating || rating > maxRating)) return kCCBadSettings;
  // The new game and the challenge's link to it belong in one transaction; a game without the link
  // would leave the challenge open to be joined again.
  if (!inBulk_ && !Exec("BEGIN IMMEDIATE")) return kCCUnknown;
  Game game;
  // The challenge's colour is the host's: 0 gives the host White, 1 Black.
  game.white = colour == 0 ? host : player;
  game.black = colour == 0 ? player : host;
  game.rated = rated;
  game.timePerMove = tpm * kDay;
  game.whiteBank = game.blackBank = tb * kDay;
  SetInitialPosition(game.board);
  // The starting position counts as its own first occurrence, so the list of hashes is never
  // empty.
  game.hashes = std::to_string(PositionHash(game.board));
  std::int64_t id = kCCUnknown;
  {
    // The fixed values at the end start the game at ply 0 with no moves, no draw offer and status
    // 0. White's clock runs from now, the moment of joining.
    ReusedStatement s(
        Prepared("INSERT INTO cc_games (white, black, rated, tpm, white_bank, black_bank, "
                 "turn_start, plies, moves, board, hashes, half_moves, draw_offer, status) VALUES "
                 "(?, ?, ?, ?, ?, ?, ?, 0, '', ?, ?, 0, 0, 0)"));
    s.Text(1, game.white)
        .Text(2, game.black)
        .Int(3, game.rated)
        .Int(4, game.timePerMove)
        .Int(5, game.whiteBank)
        .Int(6, game.blackBank)
        .Int(7, now)
        .Blob(8, game.board.sq, sizeof game.board.sq)
        .Text(9, game.hashes);
    if (s.Step() == SQLITE_DONE) id = sqlite3_last_insert_rowid(db_.Handle());
  }
  if (id > 0) {
    ReusedStatement s(Prepared("UPDATE cc_challenges SET game = ? WHERE id = ?"));
    s.Int(1, id).Int(2, challengeId);
    if (s.Step() != SQLITE_DONE) id = kCCUnknown;
  }
  if (!inBulk_) Exec(id > 0 ? "COMMIT" : "ROLLBACK");
  return id;
}

// Returns false for a missing game or a board of the wrong size; g may then be partly filled and
// must not be used. The column numbers follow the order of the SELECT, so both must change
// together.
bool CCStore::LoadGame(std::int64_t gameId, Game& g) {
  ReusedStatement s(
      Prepared("SELECT white, black, rated, tpm, white_bank, black_bank, turn_start, plies, "
               "moves, board, hashes, half_moves, draw_offer, status FROM cc_games WHERE id = ?"));
  s.Int(1, gameId);
  if (s.Step() != SQLITE_ROW) return false;
  g.id = gameId;
  g.white = s.ColumnText(0);
  g.black = s.ColumnText(1);
  g.rated = static_cast<int>(s.ColumnInt(2));
  g.timePerMove = s.ColumnInt(3);
  g.whiteBank = s.ColumnInt(4);
  g.blackBank = s.ColumnInt(5);
  g.turnStart = s.ColumnInt(6);
  g.plies = static_cast<int>(s.ColumnInt(7));
  g.moves = s.ColumnText(8);
  const std::vector<std::uint8_t> board = s.ColumnBlob(9);
  // The blob is a raw copy of the board's array, so changing that array's size makes saved games
  // unreadable. The test also keeps memcpy from writing past it.
  if (board.size() != sizeof g.board.sq) return false;
  std::memcpy(g.board.sq, board.data(), board.size());
  g.hashes = s.ColumnText(10);
  g.halfMoves = static_cast<int>(s.ColumnInt(11));
  g.drawOffer = static_cast<int>(s.ColumnInt(12));
  g.status = static_cast<int>(s.ColumnInt(13));
  return true;
}

// Writes only what can change during a game. Players, rated and time per move stay as Join stored
// them.
bool CCStore::SaveGame(const Game& g) {
  ReusedStatement s(
      Prepared("UPDATE cc_games SET white_bank = ?, black_bank = ?, turn_start = ?, plies = ?, "
               "moves = ?, board = ?, hashes = ?, half_moves = ?, draw_offer = ?, status = ? "
               "WHERE id = ?"));
  s.Int(1, g.whiteBank)
      .Int(2, g.blackBank)
      .Int(3, g.turnStart)
      .Int(4, g.plies)
      .Text(5, g.moves)
      .Blob(6, g.board.sq, sizeof g.board.sq)
      .Text(7, g.hashes)
      .Int(8, g.halfMoves)
      .Int(9, g.drawOffer)
      .Int(10, g.status)
      .Int(11, g.id);
  return s.Step() == SQLITE_DONE;
}

// Ends the game in memory but books ratings and counts in the database at once. The caller must
// therefore call SaveGame in the same transaction, and call this only while status is 0, or the
// result would be booked twice.
void CCStore::Finish(Game& g, int status) {
  g.status = status;
  g.drawOffer = 0;
  const double white = WhiteScoreOf(status);
  if (white < 0) return;
  // Both ratings are read before either row is written, so the change rests on the ratings from
  // before the game.
  int whiteRating = RatingLocked(g.white);
  int blackRating = RatingLocked(g.black);
  // An unrated game keeps both ratings but still adds to the counts below.
  if (g.rated != 0) {
    // The Elo formula. White at 1200 against 1400 is expected to score about 0.24, so a win brings
    // 32 * 0.76, rounded to 24: 1224 and 1376. Black loses exactly what White gains.
    const double expected = 1.0 / (1.0 + std::pow(10.0, (blackRating - whiteRating) / 400.0));
    const int change = static_cast<int>(std::lround(kFactor * (white - expected)));
    whiteRating += change;
    blackRating -= change;
  }
  // Each player's row: the rating and one count by outcome and colour.
  const auto book = [this](const std::string& name, int rating, double score, bool asWhite) {
    const char* sql = nullptr;
    // Comparing doubles with == works here because scores are only 0, 0.5 and 1, which are exact.
    // A column name cannot be a bound parameter, hence a fixed text per count. The first result
    // inserts the player's row with a count of 1; later ones hit the conflict and update it.
    if (score == 1.0)
      sql = asWhite ? "INSERT INTO cc_players (name, rating, wins_white) VALUES (?, ?, 1) ON "
                      "CONFLICT(name) DO UPDATE SET rating = excluded.rating, wins_white = "
                      "wins_white + 1"
                    : "INSERT INTO cc_players (name, rating, wins_black) VALUES (?, ?, 1) ON "
                      "CONFLICT(name) DO UPDATE SET rating = excluded.rating, wins_black = "
                      "wins_black + 1";
    else if (score == 0.5)
      sql = asWhite ? "INSERT INTO cc_players (name, rating, draws_white) VALUES (?, ?, 1) ON "
                      "CONFLICT(name) DO UPDATE SET rating = excluded.rating, draws_white = "
                      "draws_white + 1"
                    : "INSERT INTO cc_players (name, rating, draws_black) VALUES (?, ?, 1) ON "
                      "CONFLICT(name) DO UPDATE SET rating = excluded.rating, draws_black = "
                      "draws_black + 1";
    else
      sql = asWhite ? "INSERT INTO cc_players (name, rating, losses_white) VALUES (?, ?, 1) ON "
                      "CONFLICT(name) DO UPDATE SET rating = excluded.rating, losses_white = "
                      "losses_white + 1"
                    : "INSERT INTO cc_players (name, rating, losses_black) VALUES (?, ?, 1) ON "
                      "CONFLICT(name) DO UPDATE SET rating = excluded.rating, losses_black = "
                      "losses_black + 1";
    ReusedStatement s(Prepared(sql));
    s.Text(1, name).Int(2, rating);
    s.Step();
  };
  book(g.white, whiteRating, white, true);
  book(g.black, blackRating, 1.0 - white, false);
}

// Ends the game if the mover has run out of time and returns true only then; the caller must save
// it.
bool CCStore::SettleClock(Game& g, std::int64_t now) {
  if (g.status != 0) return false;
  const int mover = g.Mover();
  const std::int64_t over = now - g.turnStart - g.timePerMove;
  // The last second still counts as in time. With 259200 seconds a move and a bank of 86400, a
  // move 345600 seconds after turnStart is accepted and one at 345601 loses.
  if (over <= g.Bank(mover)) return false;
  g.Bank(mover) = 0;
  Finish(g, mover == kWhite ? kCCWhiteOutOfTime : kCCBlackOutOfTime);
  return true;
}

// Handles one submit inside the savepoint of RunBatch. keep says whether the changes may stay,
// which is not the same as success: a move that came too late is refused, yet its loss on time is
// kept.
CCSubmitResult CCStore::SubmitOne(const CCSubmit& submit, std::int64_t now, bool& keep) {
  CCSubmitResult result;
  keep = false;
  const auto done = [&](int code) {
    result.code = code;
    keep = code > 0;
    return result;
  };
  Game g;
  if (!LoadGame(submit.gameId, g)) return done(kCCUnknown);
  const int colour = g.ColourOf(submit.player);
  if (colour == 0) return done(kCCUnknown);

  // The same move again for a ply the host already has: it landed before.
  const int ply = submit.ply >= 0 ? submit.ply : (g.Mover() == colour ? g.plies : g.plies - 1);
  if (ply >= 0 && ply < g.plies) {
    const std::vector<std::string> moves = SplitMoves(g.moves);
    // White's moves have even plies. This test comes before the clock and the status, so a
    // repeated move gets its first answer even when that move ended the game.
    const bool own = (ply % 2 == 0) == (colour == kWhite);
    if (own && ply < static_cast<int>(moves.size()) && SameText(moves[ply], submit.move)) {
      result.outcome = CCSubmitOutcome::kAlreadyLanded;
      return done(1);
    }
    return done(kCCOutOfTurn);
  }
  if (SettleClock(g, now)) {
    // The move came too late: it is refused, the game's end on time stands.
    keep = SaveGame(g);
    // done() would set keep to false here and undo the booked loss. If the save failed, keep is
    // false already, and the rating goes back together with the game.
    result.code = kCCOutOfTurn;
    return result;
  }
  if (g.status != 0 || g.Mover() != colour || ply != g.plies) return done(kCCOutOfTurn);

  MoveList list;
  GenerateLegalMoves(g.board, list, colour);
  const int found = FindLongMoveText(g.board, list, submit.move);
  if (found < 0) return done(kCCIllegalMove);
  // The stored text is made from the move found, not copied from the submit. It has to be made
  // before MakeMove, while the board still fits the list.
  const std::string text = LongMoveText(g.board, list, found);
  MoveRecord move = list[found];
  // Must be read before MakeMove empties the square. A promotion counts too, since the piece on it
  // is still a pawn.
  const bool irreversible = (move.flags & kMoveCapture) != 0 || KindOf(g.board[move.from]) == kPawn;
  const std::int64_t over = now - g.turnStart - g.timePerMove;
  // Cannot go below zero, as SettleClock has already ended games that overran the bank. With a day
  // a move, a move after 30 hours costs 6 hours of bank; time left over is not added.
  if (over > 0) g.Bank(colour) -= over;
  MakeMove(move, g.board);
  g.moves += (g.plies == 0 ? "" : ";") + text;
  ++g.plies;
  g.turnStart = now;
  g.halfMoves = irreversible ? 0 : g.halfMoves + 1;
  const std::string hash = std::to_string(PositionHash(g.board));
  // After a capture or pawn move no earlier position can come back, so the list starts anew with
  // the current one.
  g.hashes = irreversible ? hash : g.hashes + "," + hash;
  g.drawOffer = 0;  // a move answers the opponent's offer with no

  const int next = OtherSide(colour);
  MoveList replies;
  GenerateLegalMoves(g.board, replies, next);
  int repeats = 0;
  {
    // Same side to move only: every other entry, back from the last.
    const std::vector<std::string> seen = [&] {
      std::vector<std::string> parts;
      std::size_t at = 0;
      while (at <= g.hashes.size()) {
        const std::size_t end = std::min(g.hashes.find(',', at), g.hashes.size());
        parts.push_back(g.hashes.substr(at, end - at));
        at = end + 1;
      }
      return parts;
    }();
    // The last entry is the current position itself, so repeats is at least 1. If the knights go
    // out and back twice from the start, entries 8, 4 and 0 are equal and make 3.
    for (int i = static_cast<int>(seen.size()) - 1; i >= 0; i -= 2)
      repeats += seen[i] == hash ? 1 : 0;
  }
  // The order matters: mate or stalemate comes before the draws, so a mate on the 100th half-move
  // still wins. A draw offer is noted only if the move did not end the game.
  if (replies.count == 0) {
    Finish(g, IsInCheck(g.board, next) ? (next == kWhite ? kCCWhiteMated : kCCBlackMated)
                                       : kCCStalemate);
  } else if (NoMatingMaterial(g.board)) {
    Finish(g, kCCNoMaterial);
  } else if (repeats >= 3) {
    Finish(g, kCCRepetition);
  } else if (g.halfMoves >= 100) {
    Finish(g, kCCFiftyMoves);
  } else if (submit.offerDraw) {
    g.drawOffer = colour;
  }
  // If saving fails, keep becomes false and RunBatch also rolls back the ratings Finish has
  // booked.
  if (!SaveGame(g)) return done(kCCUnknown);
  result.outcome = CCSubmitOutcome::kLanded;
  return done(1);
}

// The caller must hold lock_. Runs the submits in order in one transaction and leaves each answer
// in its PendingSubmit; a later submit sees the moves of the earlier ones.
void CCStore::RunBatch(const std::vector<PendingSubmit*>& batch) {
  if (!inBulk_ && !Exec("BEGIN IMMEDIATE")) {
    for (PendingSubmit* p : batch)
      p->result.code = kCCUnknown;
    return;
  }
  for (PendingSubmit* p : batch) {
    // A savepoint per submit: a refused one's half-made changes (a rating
    // booked before its game failed to save) go, the batch's others stay.
    if (!Exec("SAVEPOINT cc_submit")) {
      p->result.code = kCCUnknown;
      continue;
    }
    bool keep = false;
    p->result = SubmitOne(*p->submit, p->now, keep);
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE below is needed
    // in both cases.
    if (!keep) Exec("ROLLBACK TO cc_submit");
    if (!Exec("RELEASE cc_submit")) p->result.code = kCCUnknown;
  }
  // In bulk the transaction belongs to the caller and ends with Commit.
  if (inBulk_) return;
  if (!Exec("COMMIT")) {
    // Nothing of the batch is durable: no submit may say it landed.
    Exec("ROLLBACK");
    // Only successes are turned into failures; a refused submit keeps its own code.
    for (PendingSubmit* p : batch)
      if (p->result.code > 0) p->result.code = kCCUnknown;
  }
}

std::vector<CCSubmitResult> CCStore::SubmitTogether(const std::vector<CCSubmit>& submits,
                                                    std::int64_t now) {
  // Sized once and never grown, so the pointers in batch stay valid. The results come back in the
  // order of the submits.
  std::vector<PendingSubmit> pending(submits.size());
  std::vector<PendingSubmit*> batch;
  for (std::size_t i = 0; i < submits.size(); ++i) {
    pending[i].submit = &submits[i];
    pending[i].now = now;
    batch.push_back(&pending[i]);
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    RunBatch(batch);
  }
  std::vector<CCSubmitResult> results;
  for (const PendingSubmit& p : pending)
    results.push_back(p.result);
  return results;
}

// The first caller to find no transaction under way makes one of every
// submit waiting, its own included; the others wait until theirs is
// answered, and one of those still waiting then makes the next.
int CCStore::Submit(const CCSubmit& submit, std::int64_t now, CCSubmitOutcome& outcome) {
  // Lives on this thread's stack while waiting_ and another thread's batch point to it, so the
  // function must not return before answered is set.
  PendingSubmit mine;
  mine.submit = &submit;
  mine.now = now;
  std::unique_lock<std::mutex> queue(queueLock_);
  waiting_.push_back(&mine);
  while (!mine.answered) {
    if (committing_) {
      // Waiting releases queueLock_, so others can join the queue. After waking, the loop checks
      // again whether this submit was answered or this thread has to run the next batch.
      queueAnswered_.wait(queue);
      continue;
    }
    committing_ = true;
    std::vector<PendingSubmit*> batch;
    // Takes the whole queue and leaves it empty for those who come during the commit. This
    // thread's own submit is in it: an unanswered one is still queued when no batch is running.
    batch.swap(waiting_);
    // The queue must be open during the transaction, as this is when the next batch gathers.
    queue.unlock();
    {
      std::lock_guard<std::mutex> hold(lock_);
      RunBatch(batch);
    }
    queue.lock();
    for (PendingSubmit* p : batch)
      p->answered = true;
    committing_ = false;
    // Everyone has to wake: the answered ones to return, and one of the rest to run the next
    // batch.
    queueAnswered_.notify_all();
  }
  outcome = mine.result.outcome;
  return mine.result.code;
}

// Runs read on an idle connection, or a newly opened one, and returns its result. Each connection
// serves one thread at a time. The caller must not hold lock_, because the fallback takes it.
template <typename Read>
auto CCStore::Reading(Read&& read) {
  std::unique_ptr<ServiceDatabase> reader;
  {
    std::lock_guard<std::mutex> hold(readersLock_);
    if (!readers_.empty()) {
      reader = std::move(readers_.back());
      readers_.pop_back();
    }
  }
  if (!reader && !folder_.empty()) {
    auto opened = std::make_unique<ServiceDatabase>();
    std::string error;
    if (opened->OpenForReading(folder_, error)) reader = std::move(opened);
  }
  // No connection of its own could be had, so the read shares the writer's and waits its turn.
  if (!reader) {
    std::lock_guard<std::mutex> hold(lock_);
    return read(db_);
  }
  auto result = read(*reader);
  std::lock_guard<std::mutex> hold(readersLock_);
  // Returned only after the read is done. When the pool is full, the connection closes as reader
  // goes out of scope.
  if (readers_.size() < kIdleReaders) readers_.push_back(std::move(reader));
  return result;
}

// Handles what a player says apart from a move: resigning, and offering, accepting or declining a
// draw. Returns 1 if it was accepted.
int CCStore::Signal(std::int64_t gameId, const std::string& player, int event, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!inBulk_ && !Exec("BEGIN IMMEDIATE")) return kCCUnknown;
  const auto done = [this](int code) {
    if (!inBulk_) Exec(code > 0 ? "COMMIT" : "ROLLBACK");
    return code;
  };
  Game g;
  if (!LoadGame(gameId, g)) return done(kCCUnknown);
  const int colour = g.ColourOf(player);
  if (colour == 0) return done(kCCUnknown);
  // The clock comes first, so a player whose time has run out loses on time and can no longer
  // resign or agree to a draw.
  const bool settled = SettleClock(g, now);
  const int opponent = OtherSide(colour);
  const int ownResign = colour == kWhite ? kCCWhiteResigned : kCCBlackResigned;
  const int ownOffer = colour == kWhite ? kCCWhiteOffersDraw : kCCBlackOffersDraw;
  int code = kCCOutOfTurn;
  if (g.status != 0) {
    // Said again after the end, or a claim the host agrees with.
    code = (event == g.status || (event != kCCDrawAgreed && event != ownResign && event != 0 &&
                                  event != 1 && event != ownOffer))
               ? 1
               : kCCOutOfTurn;
  } else if (event == kCCDrawAgreed) {
    // Only the opponent's offer can be accepted, not one's own.
    if (g.drawOffer == opponent) {
      Finish(g, kCCDrawAgreed);
      code = 1;
    }
  } else if (event == 0 || event == 1) {
    if (g.drawOffer == opponent) {
      g.drawOffer = 0;
      code = 1;
    }
  } else if (event == ownResign) {
    Finish(g, ownResign);
    code = 1;
  } else if (event == ownOffer) {
    // After one's own move, while the opponent is to move.
    if (g.Mover() == opponent && g.plies > 0 && (g.drawOffer == 0 || g.drawOffer == colour)) {
      // Offering again changes nothing but succeeds. The offer stands until the opponent answers
      // it or moves, which clears it in SubmitOne.
      g.drawOffer = colour;
      code = 1;
    }
  }
  if ((code > 0 || settled) && !SaveGame(g)) return done(kCCUnknown);
  // The event was refused but the game has just ended on time. done() would roll that back, so the
  // commit is made here.
  if (settled && code <= 0) {
    if (!inBulk_) Exec("COMMIT");
    return code;
  }
  return done(code);
}

bool CCStore::Moves(std::int64_t gameId, std::string& moves) {
  return Reading([&](ServiceDatabase& db) {
    ReusedStatement s(db.Prepared("SELECT moves FROM cc_games WHERE id = ?"));
    s.Int(1, gameId);
    if (s.Step() != SQLITE_ROW) return false;
    // When the game is not found, the caller's text stays as it was.
    moves = s.ColumnText(0);
    return true;
  });
}

namespace {

// The player's running games whose mover's time and bank are both spent.
std::vector<std::int64_t> OverdueGames(ServiceDatabase& db, const std::string& player,
                                       std::int64_t now) {
  std::vector<std::int64_t> overdue;
  // The same rule as in SettleClock, written in SQL; the two must change together, or games would
  // be listed here that are not settled there.
  ReusedStatement s(
      db.Prepared("SELECT id FROM cc_games WHERE status = 0 AND (white = ?1 OR black = ?1) AND ?2 "
                  "- turn_start - tpm > CASE WHEN plies % 2 = 0 THEN white_bank ELSE black_bank "
                  "END"));
  s.Text(1, player).Int(2, now);
  while (s.Step() == SQLITE_ROW)
    overdue.push_back(s.ColumnInt(0));
  return overdue;
}

}  // namespace

void CCStore::SettleOverdueOf(const std::string& player, std::int64_t now) {
  // The caller must hold lock_. The search is repeated on the writer's connection, since a game
  // may have changed after the reader found it. The ids are all collected before the first update.
  const std::vector<std::int64_t> overdue = OverdueGames(db_, player, now);
  if (overdue.empty()) return;
  if (!inBulk_ && !Exec("BEGIN IMMEDIATE")) return;
  for (const std::int64_t id : overdue) {
    Game g;
    if (LoadGame(id, g) && SettleClock(g, now)) SaveGame(g);
  }
  if (!inBulk_) Exec("COMMIT");
}

namespace {

// Returns one flat list: 7 figures about the player, then 15 fields for each game. The meaning
// lies in the position alone, so adding or moving a field shifts those after it.
std::vector<std::string> GamesPage(ServiceDatabase& db, const std::string& player, int index,
                                   int hits, int sortKey, bool descending, std::int64_t now) {
  std::vector<std::string> fields;
  {
    ReusedStatement s(db.Prepared(
        "SELECT rating, wins_white, wins_black, draws_white, draws_black, losses_white, "
        "losses_black FROM cc_players WHERE name = ?"));
    s.Text(1, player);
    const bool known = s.Step() == SQLITE_ROW;
    for (int i = 0; i < 7; ++i)
      fields.push_back(std::to_string(known ? s.ColumnInt(i) : (i == 0 ? kCCStartRating : 0)));
  }
  // One text per order, built once, so each stays prepared.
  static const std::array<std::array<std::string, 2>, 5> kSql = [] {
    std::array<std::array<std::string, 2>, 5> texts;
    // Key 3 has no order of its own and gets the one by id, so every key the clamp lets through
    // finds a text.
    for (int key = 0; key < 5; ++key)
      for (int down = 0; down < 2; ++down)
        texts[key][down] =
            std::string(
                "SELECT g.id, g.white, g.black, g.rated, g.tpm, g.white_bank, g.black_bank, "
                "g.turn_start, g.plies, g.draw_offer, g.status, CASE WHEN g.white = ?1 THEN "
                "g.black ELSE g.white END AS opponent, COALESCE((SELECT rating FROM cc_players p "
                "WHERE p.name = CASE WHEN g.white = ?1 THEN g.black ELSE g.white END), 1200) AS "
                "opp_rating FROM cc_games g WHERE g.white = ?1 OR g.black = ?1 ORDER BY ") +
            GamesOrder(key, down == 1) + " LIMIT ?2 OFFSET ?3";
    return texts;
  }();
  ReusedStatement s(db.Prepared(kSql[std::clamp(sortKey, 0, 4)][descending ? 1 : 0].c_str()));
  // index counts pages from 0: page 2 at 20 a page skips 40 rows. The product is computed in 64
  // bits so a large index cannot overflow an int.
  s.Text(1, player).Int(2, hits).Int(3, static_cast<std::int64_t>(index) * hits);
  while (s.Step() == SQLITE_ROW) {
    const bool white = s.ColumnText(1) == player;
    const int own = white ? kWhite : kBlack;
    const std::int64_t tpm = s.ColumnInt(4);
    std::int64_t banks[2] = {s.ColumnInt(5), s.ColumnInt(6)};
    const std::int64_t turnStart = s.ColumnInt(7);
    const int plies = static_cast<int>(s.ColumnInt(8));
    const int drawOffer = static_cast<int>(s.ColumnInt(9));
    const int status = static_cast<int>(s.ColumnInt(10));
    const int mover = plies % 2 == 0 ? kWhite : kBlack;
    int shown = status;
    std::int64_t left = 0;
    if (status == 0) {
      const std::int64_t elapsed = now - turnStart;
      left = tpm - elapsed;
      // Shows the bank as if the move were made now, without storing it. With 86400 seconds a move
      // and 90000 elapsed, left is -3600, so a bank of 86400 shows as 82800 and the move clock as
      // zero.
      if (left < 0) banks[mover == kWhite ? 0 : 1] += left;
      // An open draw offer is shown in place of whose turn it is.
      if (drawOffer != 0)
        shown = drawOffer == kWhite ? kCCWhiteOffersDraw : kCCBlackOffersDraw;
      else
        shown = mover == own ? kCCOwnTurn : kCCOpponentTurn;
    }
    fields.push_back(std::to_string(s.ColumnInt(0)));
    fields.push_back(white ? "32" : "16");
    fields.push_back(s.ColumnText(11));
    fields.push_back(std::to_string(s.ColumnInt(12)));
    fields.push_back(std::to_string(shown));
    AppendClock(fields, left);
    // The player's own bank comes first, then the opponent's; banks[0] is White's.
    AppendClock(fields, banks[white ? 0 : 1]);
    AppendClock(fields, banks[white ? 1 : 0]);
    fields.push_back(std::to_string(s.ColumnInt(3)));
  }
  return fields;
}

}  // namespace

std::vector<std::string> CCStore::GamesReply(const std::string& player, int index, int hits,
                                             int sortKey, bool descending, std::int64_t now) {
  // Overdue games are ended by the writer first, so the page shows them
  // ended; the look for them is a read like the page's.
  if (!Reading([&](ServiceDatabase& db) { return OverdueGames(db, player, now); }).empty()) {
    // Taken only if something is overdue, so an ordinary page does not wait for the writer.
    std::lock_guard<std::mutex> hold(lock_);
    SettleOverdueOf(player, now);
  }
  hits = std::clamp(hits, 1, 100);
  index = std::max(index, 0);
  return Reading([&](ServiceDatabase& db) {
    // The figures and the page from one snapshot.
    const bool snapshot = db.Exec("BEGIN");
    std::vector<std::string> fields = GamesPage(db, player, index, hits, sortKey, descending, now);
    // BEGIN fails if Reading fell back to db_ during a bulk transaction; the test keeps this
    // COMMIT from ending that one early.
    if (snapshot) db.Exec("COMMIT");
    return fields;
  });
}

std::vector<std::string> CCStore::ChallengesReply(const std::string& player, int index, int hits,
                                                  int sortKey, bool descending) {
  hits = std::clamp(hits, 1, 100);
  index = std::max(index, 0);
  static const std::array<std::array<std::string, 2>, 5> kSql = [] {
    std::array<std::array<std::string, 2>, 5> texts;
    for (int key = 0; key < 5; ++key)
      for (int down = 0; down < 2; ++down)
        texts[key][down] =
            std::string(
                "SELECT c.id, c.host, c.colour, COALESCE((SELECT rating FROM cc_players p WHERE "
                "p.name = c.host), 1200) AS host_rating, c.tpm, c.tb, c.rated, c.addressee FROM "
                "cc_challenges c WHERE c.game = 0 AND (c.addressee = '' OR c.addressee = ?1 OR "
                "c.host = ?1) ORDER BY ") +
            ChallengesOrder(key, down == 1) + " LIMIT ?2 OFFSET ?3";
    return texts;
  }();
  // Lists open challenges that are for anyone, for this player or by this player, 12 fields each.
  return Reading([&](ServiceDatabase& db) {
    ReusedStatement s(db.Prepared(kSql[std::clamp(sortKey, 0, 4)][descending ? 1 : 0].c_str()));
    s.Text(1, player).Int(2, hits).Int(3, static_cast<std::int64_t>(index) * hits);
    std::vector<std::string> fields;
    while (s.Step() == SQLITE_ROW) {
      fields.push_back(std::to_string(s.ColumnInt(0)));
      fields.push_back(s.ColumnText(1));
      fields.push_back(std::to_string(s.ColumnInt(2)));
      fields.push_back(std::to_string(s.ColumnInt(3)));
      // Both times are stored in days: 3 days go out as 72, 0, 0.
      AppendClock(fields, s.ColumnInt(4) * kDay);
      AppendClock(fields, s.ColumnInt(5) * kDay);
      fields.push_back(std::to_string(s.ColumnInt(6)));
      const std::string addressee = s.ColumnText(7);
      fields.push_back(addressee.empty() ? " " : addressee);
    }
    return fields;
  });
}

int CCStore::GamePageCount(const std::string& player, int hits) {
  return Reading([&](ServiceDatabase& db) {
    // Two counts, so each can use the index on its own column. No game is counted twice, because
    // Join does not let the host be the opponent.
    ReusedStatement s(
        db.Prepared("SELECT (SELECT COUNT(*) FROM cc_games WHERE white = ?1) + (SELECT "
                    "COUNT(*) FROM cc_games WHERE black = ?1)"));
    s.Text(1, player);
    return s.Step() == SQLITE_ROW ? PageCount(s.ColumnInt(0), hits) : 0;
  });
}

int CCStore::ChallengePageCount(const std::string& player, int hits) {
  return Reading([&](ServiceDatabase& db) {
    // The condition must stay the same as in ChallengesReply, or the number of pages would not fit
    // the list.
    ReusedStatement s(
        db.Prepared("SELECT COUNT(*) FROM cc_challenges WHERE game = 0 AND (addressee = "
                    "'' OR addressee = ?1 OR host = ?1)"));
    s.Text(1, player);
    return s.Step() == SQLITE_ROW ? PageCount(s.ColumnInt(0), hits) : 0;
  });
}

// Reads through db_, so it also sees changes of a bulk transaction not yet committed. It does not
// settle the clock: an overdue game counts as running until another call ends it. -1 means the
// game could not be loaded.
int CCStore::StatusForWhite(std::int64_t gameId) {
  std::lock_guard<std::mutex> hold(lock_);
  Game g;
  if (!LoadGame(gameId, g)) return -1;
  if (g.status != 0) return g.status;
  if (g.drawOffer != 0) return g.drawOffer == kWhite ? kCCWhiteOffersDraw : kCCBlackOffersDraw;
  return g.Mover() == kWhite ? kCCOwnTurn : kCCOpponentTurn;
}

int CCStore::Plies(std::int64_t gameId) {
  std::lock_guard<std::mutex> hold(lock_);
  Game g;
  // -1 tells a game that could not be loaded from one with no moves yet, which gives 0.
  return LoadGame(gameId, g) ? g.plies : -1;
}

}  // namespace qv
