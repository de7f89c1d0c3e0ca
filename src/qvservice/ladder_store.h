// The web host's ladders in qvservice's SQLite file (its own connection,
// synchronous=FULL): each ladder named after its host, its start, end and
// registration end on the host's clock, its members with their ladder
// rating and counts, and the games booked on it. The host decides what a
// ladder game counts: each of the two players reports the result, and a game
// is booked once, when the two reports agree (a report sent again replaces
// the same player's earlier one; reports that differ book nothing). At most
// two games are booked for a pair of players on one ladder. The ranking is
// the host's: by ladder rating, then wins, then name. Every call is
// serialised by the store's own lock; "now" is the host's clock in seconds.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qvservice/sqlite_statement.h"

namespace qv {

// The host's refusals of createladder and joinladder, sent as the reply's
// only field.
enum LadderRefusal : int {
  kLadderBadInput = -5,       // the name is not the account's, or a code out of range
  kLadderUnknown = -6,        // no such ladder
  kLadderClosed = -7,         // its registration period (or the ladder) has ended
  kLadderAlreadyMember = -3,  // already registered to it
  kLadderInexperienced = -16,
  kLadderTooSoon = -21,  // one ladder a week
};

inline constexpr int kLadderStartRating = 1200;
inline constexpr int kLadderGamesPerPair = 2;
inline constexpr std::int64_t kLadderCreateInterval = 7 * 86400;
// The newest ladders listed; a longer list would pass the client's reply limit.
inline constexpr int kLadderListLimit = 120;

// Registration codes (rp) 0 unlimited, 1 one day, 2 two days, 3 one week;
// length codes 0 one week, 1 two weeks, 2 one month. -1 for another code.
std::int64_t LadderRegistrationSeconds(int rp);
std::int64_t LadderLengthSeconds(int length);

struct LadderSummary {
  std::int64_t id = 0;
  std::string host;
  int hostRating = kLadderStartRating;
  std::int64_t start = 0;
  std::int64_t registrationEnd = 0;  // the end when registration is unlimited
  std::int64_t end = 0;
  int players = 0;
  bool member = false;
};

// One game booked between the asking player and another member: the asking
// player's colour letter ('w' or 'b') and the game's result code.
struct LadderGameResult {
  char colour = 'w';
  int result = 0;
};

struct LadderStanding {
  std::string name;
  int rating = kLadderStartRating;
  int ranking = 0;
  int wins = 0;
  int draws = 0;
  int losses = 0;
  std::vector<LadderGameResult> againstAsker;
};

enum class LadderReport {
  kRefused = 0,   // not a running ladder both players belong to, not a result, or a third game
  kWaiting = 1,   // the first report of the game
  kBooked = 2,    // both reports agree: booked once
  kDisputed = 3,  // the reports differ: nothing booked
};

struct LadderStoreOptions {
  // Rated games (by the host's count) and rating a player needs to create a
  // ladder; 0 and 0 let anyone (the lab's choice).
  int experienceGames = 50;
  int experienceRating = 1200;
};

class LadderStore {
 public:
  LadderStore() = default;
  LadderStore(const LadderStore&) = delete;
  LadderStore& operator=(const LadderStore&) = delete;

  bool Open(const std::string& folder, std::string& error);
  void SetOptions(const LadderStoreOptions& options) { options_ = options; }

  // The new ladder's id (its host joined), or a refusal. ratedGames and
  // rating are the host's own figures for the player.
  std::int64_t Create(const std::string& host, int rp, int length, int ratedGames, int rating,
                      std::int64_t now);
  // 1, or a refusal.
  int Join(const std::string& player, std::int64_t ladderId, std::int64_t now);
  // The newest ladders, newest first, as `player` sees them.
  std::vector<LadderSummary> List(const std::string& player);
  // The members by ranking; false for an unknown ladder.
  bool Standings(std::int64_t ladderId, const std::string& asker, std::vector<LadderStanding>& out);
  // The games booked between the two on the ladder (-1: no such ladder).
  int GamesBetween(std::int64_t ladderId, const std::string& a, const std::string& b);
  bool IsMember(std::int64_t ladderId, const std::string& player);
  // A player's report of a ladder game's result (a GameResult code).
  LadderReport Report(std::int64_t ladderId, const std::string& reporter, const std::string& white,
                      const std::string& black, int result, std::int64_t now);

 private:
  bool Exec(const char* sql) { return db_.Exec(sql); }
  sqlite3_stmt* Prepared(const char* sql) { return db_.Prepared(sql); }
  bool MemberLocked(std::int64_t ladderId, const std::string& player);
  int GamesBetweenLocked(std::int64_t ladderId, const std::string& a, const std::string& b);
  bool BookLocked(std::int64_t ladderId, const std::string& white, const std::string& black,
                  int result, std::int64_t now);

  std::mutex lock_;
  ServiceDatabase db_;
  LadderStoreOptions options_;
};

}  // namespace qv
