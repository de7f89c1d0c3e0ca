// The web host's correspondence games in qvservice's SQLite file (its own
// connection, synchronous=FULL): open and private challenges, the games with
// their moves, position, clocks and draw offer, and each player's
// correspondence rating and counts. The host is the authority: every move is
// replayed on its own board with the chess core, the clocks run on the
// host's time (a time per move, and a bank the excess is taken from), and
// the end of a game (mate, the drawing rules, a flag, a resignation or an
// agreed draw) is decided here, the ratings moved once in the same
// transaction. A submit names the ply it is for, so a client that sends the
// same move again after losing the answer lands it exactly once. "now" is
// the host's clock in seconds.
//
// Writes go through one connection under the store's lock. Submits that
// arrive while a transaction is being made durable wait and are then
// committed together, each in a savepoint of its own, so a refused one
// leaves the others standing; every caller is answered only after the
// transaction that holds its move is synced. The lists and the moves are
// read on connections of their own, which in write-ahead mode see the last
// commit and never wait on a writer. The write-ahead log is copied back into
// the file by a thread of the store's own, so no submit waits on that copy
// and its sync.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvservice/sqlite_statement.h"

namespace qv {

// The host's refusals, sent as the reply's only field.
enum CCRefusal : int {
  kCCNotRegistered = -2,  // the named opponent has no account
  kCCUnknown = -3,        // no such game or open challenge for this player
  kCCOutOfTurn = -4,      // not the player's turn, the game is over, or a stale ply
  kCCIllegalMove = -5,    // the text is no legal move of the position
  kCCBadSettings = -6,    // settings out of range, or a rating outside the challenge's
  kCCTooMany = -25,       // the player created too many challenges lately
};

// Game states as the games list shows them (the first two per player).
enum CCStatus : int {
  kCCOwnTurn = 0,
  kCCOpponentTurn = 1,
  kCCWhiteMated = 2,
  kCCStalemate = 3,
  kCCRepetition = 4,
  kCCFiftyMoves = 6,
  kCCNoMaterial = 8,
  kCCDrawAgreed = 9,
  kCCWhiteResigned = 10,
  kCCBlackResigned = 11,
  kCCWhiteOffersDraw = 18,
  kCCBlackOffersDraw = 19,
  kCCWhiteOutOfTime = 22,
  kCCBlackOutOfTime = 23,
  kCCBlackMated = 24,
};

inline constexpr int kCCStartRating = 1200;
inline constexpr int kCCMaxOpenChallenges = 10;
inline constexpr int kCCMaxChallengesPerHour = 30;

struct CCChallengeRequest {
  std::string host;
  std::string addressee;  // empty: open to anyone in the rating range
  int rated = 1;
  int colour = 0;  // the host's: 0 White, 1 Black
  int minRating = 0;
  int maxRating = 3000;
  int timePerMoveDays = 3;
  int timeBankDays = 7;
};

struct CCSubmit {
  std::string player;
  std::int64_t gameId = 0;
  std::string move;
  int ply = -1;  // the plies before the move; -1 when the client does not say
  bool offerDraw = false;
};

enum class CCSubmitOutcome { kLanded, kAlreadyLanded };

struct CCSubmitResult {
  int code = 0;  // 1 or a refusal
  CCSubmitOutcome outcome = CCSubmitOutcome::kLanded;
};

// The sort keys of the lists: 0 id, 1 the opponent's (or host's) name, 2 the
// rating, 4 rated first.
int CCSortKey(const std::string& sortColumn);

class CCStore {
 public:
  CCStore() = default;
  ~CCStore();
  CCStore(const CCStore&) = delete;
  CCStore& operator=(const CCStore&) = delete;

  bool Open(const std::string& folder, std::string& error);

  // The challenge's id, or a refusal.
  std::int64_t AddChallenge(const CCChallengeRequest& request, std::int64_t now);
  // The new game's id, or a refusal.
  std::int64_t Join(std::int64_t challengeId, const std::string& player, std::int64_t now);
  // 1 (landed or already landed, outcome says which) or a refusal.
  // Waits to be committed with the submits that arrive meanwhile.
  int Submit(const CCSubmit& submit, std::int64_t now, CCSubmitOutcome& outcome);
  // The submits in order in one transaction: each refused one's changes are
  // undone, the others land. When the commit fails none has landed.
  std::vector<CCSubmitResult> SubmitTogether(const std::vector<CCSubmit>& submits,
                                             std::int64_t now);
  // 1 or a refusal. Events: 9 accept the opponent's offer, 0/1 decline it,
  // 10/11 resign, 18/19 offer a draw after one's own move, any other code a
  // claim that the game is over, taken only when the host agrees.
  int Signal(std::int64_t gameId, const std::string& player, int event, std::int64_t now);
  // The moves, ';'-separated; false for an unknown game.
  bool Moves(std::int64_t gameId, std::string& moves);

  // The replies' fields: the player's seven figures and the page of games;
  // the page of challenges the player sees; page counts.
  std::vector<std::string> GamesReply(const std::string& player, int index, int hits, int sortKey,
                                      bool descending, std::int64_t now);
  std::vector<std::string> ChallengesReply(const std::string& player, int index, int hits,
                                           int sortKey, bool descending);
  int GamePageCount(const std::string& player, int hits);
  int ChallengePageCount(const std::string& player, int hits);

  // For tests and the bench: a game's status as White sees it, its plies and
  // the players' ratings.
  int StatusForWhite(std::int64_t gameId);
  int Plies(std::int64_t gameId);
  int Rating(const std::string& player);
  // Bulk set-up for the bench: one transaction around many calls.
  bool Begin();
  bool Commit();

  struct Game;

 private:
  struct PendingSubmit {
    const CCSubmit* submit = nullptr;
    std::int64_t now = 0;
    CCSubmitResult result;
    bool answered = false;
  };

  bool Exec(const char* sql) { return db_.Exec(sql); }
  sqlite3_stmt* Prepared(const char* sql) { return db_.Prepared(sql); }
  // One submit inside the open transaction; keep says whether its changes
  // stand (a landed move, or a game ended on time though the move is late).
  CCSubmitResult SubmitOne(const CCSubmit& submit, std::int64_t now, bool& keep);
  // The batch in one transaction; the caller holds lock_.
  void RunBatch(const std::vector<PendingSubmit*>& batch);
  // Runs read on a reading connection (the writer's, under the lock, when
  // none opens).
  template <typename Read>
  auto Reading(Read&& read);
  bool LoadGame(std::int64_t gameId, Game& game);
  bool SaveGame(const Game& game);
  // Ends an overdue game on time; true when it did.
  bool SettleClock(Game& game, std::int64_t now);
  void Finish(Game& game, int status);
  int RatingLocked(const std::string& player);
  void SettleOverdueOf(const std::string& player, std::int64_t now);

  std::mutex lock_;
  ServiceDatabase db_;
  bool inBulk_ = false;

  // The submits waiting for the next transaction, and whether one is being
  // made.
  std::mutex queueLock_;
  std::condition_variable queueAnswered_;
  std::vector<PendingSubmit*> waiting_;
  bool committing_ = false;

  // Idle reading connections, opened as the readers at one time need them.
  std::mutex readersLock_;
  std::vector<std::unique_ptr<ServiceDatabase>> readers_;
  std::string folder_;

  // The checkpoints, woken by the writer's commits once the log has grown.
  static int OnLogWritten(void* store, sqlite3* db, const char* name, int pages);
  void RunCheckpoints();
  ServiceDatabase checkpointDb_;
  std::mutex checkpointLock_;
  std::condition_variable checkpointWake_;
  bool checkpointDue_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace qv
