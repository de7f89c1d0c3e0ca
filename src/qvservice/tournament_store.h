// The web host's tournaments in qvservice's SQLite file (its own connection,
// synchronous=FULL): round robins, single or double, that players join until
// their start, then played on a schedule of the host's clock. At the start
// the host numbers the players in the order they joined and fixes every
// round with the Berger tables of src/tournaments, a round every two game
// lengths and five minutes; a double round robin plays the same cycle
// again after the first with the colours exchanged. Fewer than two
// players cancel the tournament. The host decides
// every result: a game counts when both players report the same result;
// a player who has not said he came (sendtournamentgamestart) within the
// waiting time after the round's start (TournamentWaitSeconds) loses by
// absence, both when neither came. A private tournament keeps only a salted hash of its password. A
// player creates at most one tournament an hour. Every call is serialised
// by the store's own lock; "now" is the host's clock in seconds, and each
// call first settles what the clock has decided.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qvservice/sqlite_statement.h"

namespace qv {

enum TournamentRefusal : int {
  kTournamentClosed = -7,       // registration is over (started, cancelled or finished)
  kTournamentAlreadyIn = -8,    // already registered
  kTournamentBadInput = -9,     // unknown tournament, or settings out of range
  kTournamentFull = -10,        // no free slot
  kTournamentOutOfRange = -16,  // the player's rating is outside the range
  kTournamentTooSoon = -20,     // one tournament an hour
  kTournamentWrongPassword = -26,
};

enum TournamentStatus : int {
  kTournamentOpen = 0,
  kTournamentCancelled = 1,
  kTournamentOngoing = 2,
  kTournamentFinished = 3,
};

enum TournamentType : int {
  kSingleRoundRobin = 0,
  kDoubleRoundRobin = 1,
};

// The wizard offers 2 to 32 slots; two players make a round robin of one
// game (two in a double one).
inline constexpr int kTournamentMinPlayers = 2;
inline constexpr int kTournamentMaxSlots = 32;
inline constexpr std::int64_t kTournamentCreateInterval = 3600;
inline constexpr int kTournamentListLimit = 100;
// A game the host decided by absence: White absent, Black absent, both.
inline constexpr int kWhiteAbsent = 10;
inline constexpr int kBlackAbsent = 11;
inline constexpr int kBothAbsent = 16;

struct TournamentSettings {
  std::string host;
  std::string text;
  int type = kSingleRoundRobin;
  int timeType = 0;
  int minutesPerGame = 5;
  std::int64_t startDelay = 3600;  // seconds from now
  int minRating = 0;
  int maxRating = 3000;
  int slots = 8;
  bool isPrivate = false;
  std::string password;  // only with isPrivate
};

struct TournamentSummary {
  std::int64_t id = 0;
  std::string host;
  std::string text;
  int status = kTournamentOpen;
  int type = kSingleRoundRobin;
  int timeType = 0;
  int minutes = 0;
  std::int64_t start = 0;
  int minRating = 0;
  int maxRating = 0;
  int slots = 0;
  int players = 0;
  bool registered = false;
  bool isPrivate = false;
};

struct TournamentStanding {
  std::string name;
  int number = 0;  // the player id of the schedule
  int rating = 0;
  int ranking = 0;
  int wins = 0;
  int draws = 0;
  int losses = 0;
};

struct TournamentGame {
  int round = 0;
  std::int64_t roundTime = 0;
  std::string white;
  std::string black;
  int whiteNumber = 0;
  int blackNumber = 0;
  int result = 0;  // 0 while undecided
};

enum class TournamentReport {
  kRefused = 0,   // not the player's game, not a result, or already decided otherwise
  kWaiting = 1,   // the first report
  kBooked = 2,    // both reports agree
  kDisputed = 3,  // the reports differ: nothing booked
};

class TournamentStore {
 public:
  TournamentStore() = default;
  TournamentStore(const TournamentStore&) = delete;
  TournamentStore& operator=(const TournamentStore&) = delete;

  bool Open(const std::string& folder, std::string& error);

  // The new tournament's id, or a refusal.
  std::int64_t Create(const TournamentSettings& settings, std::int64_t now);
  // 1, or a refusal; rating is the host's own figure for the player.
  int Join(const std::string& player, std::int64_t id, const std::string& password, int rating,
           std::int64_t now);
  std::vector<TournamentSummary> List(const std::string& player, std::int64_t now);
  // By points (wins, then draws), then name; false for an unknown id.
  bool Standings(std::int64_t id, std::int64_t now, std::vector<TournamentStanding>& out);
  bool Schedule(std::int64_t id, std::int64_t now, std::vector<TournamentGame>& out);
  // The player's earliest undecided game (of one tournament, or of any with
  // id -1); false for none.
  bool NextGame(const std::string& player, std::int64_t id, std::int64_t now, std::int64_t& tid,
                TournamentGame& game);
  // The player says he came to his game of the round: true when it is his
  // and still undecided.
  bool GameStart(const std::string& player, std::int64_t id, int round, std::int64_t now);
  // Whether White and Black are scheduled to meet in the round.
  bool IsScheduledGame(std::int64_t id, int round, const std::string& white,
                       const std::string& black);
  TournamentReport Report(const std::string& player, std::int64_t id, int round,
                          const std::string& white, const std::string& black, int result,
                          std::int64_t now);

 private:
  bool Exec(const char* sql) { return db_.Exec(sql); }
  sqlite3_stmt* Prepared(const char* sql) { return db_.Prepared(sql); }
  void SettleLocked(std::int64_t now);
  // Whether a tournament of that id is kept.
  bool KnownLocked(std::int64_t id);
  // Adds the columns a file made by an older host lacks.
  bool MigrateLocked();
  bool StartLocked(std::int64_t id, std::int64_t start, int minutes, int type);
  bool DecideLocked(std::int64_t id, int round, const std::string& white, const std::string& black,
                    int result);

  std::mutex lock_;
  ServiceDatabase db_;
};

// The host's round length for a game length: both clocks and five minutes.
std::int64_t TournamentRoundSeconds(int minutesPerGame);
// How long a player is waited for after the round's start: the clients'
// waiting time, 1 minute for bullet (2 minutes a game or less), 3 for blitz
// (up to 10), else 5, and 5 for daily rounds (time type 1).
std::int64_t TournamentWaitSeconds(int minutesPerGame, int timeType);

}  // namespace qv
