// The statistics of the moves played from a position of a game in the
// chosen game database: per move the games and how they ended. The coach's
// report shows them on its database page.
//
// They count exactly the games that stand on the position (each once, with
// the move it played there first), whichever move order brought them there:
// a background run over the games finds them and tells the caller when it is
// done. The opening key's counters are not these figures (a key node counts
// the games whose deepest key position lies under it); the key tree shows
// them as the key's own. The run opens the database itself (read-only) and
// never touches the database room's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "database/engine/records.h"

namespace qv {

struct GameRecord;

// One move's line of the answer (44 bytes, as the database's search thread
// fills it).
struct MoveStatisticsEntry {
  std::uint32_t size = 0;    // 44; a request carries it in its first entry
  std::uint32_t tag = 0;     // the caller's tag of the request
  std::uint32_t source = 0;  // 1 from the opening key, 0 from the games
  char move[8] = {};         // coordinate text, "e2e4", "e7e8N"
  std::uint32_t games = 0;
  std::uint32_t whiteWins = 0;
  std::uint32_t draws = 0;
  std::uint32_t blackWins = 0;
  std::uint32_t whiteRating = 0;  // averages
  std::uint32_t blackRating = 0;
};
static_assert(sizeof(MoveStatisticsEntry) == 44);
inline constexpr std::uint32_t kMoveStatisticsEntrySize = 44;

enum PositionStatsResult : int {
  kStatsDone = 0,         // count entries, possibly none
  kStatsSearching = 1,    // more entries come with the completion call
  kStatsBadRequest = 10,  // no game, no entries, no room, ply < 0, bad size word
  kStatsNoDatabase = 11,  // "No database is open."
  kStatsCannotOpen = 12,  // "Cannot open database."
  kStatsNoKey = 13,       // "Database lacks key information."
  kStatsGameRefused = 14,
  kStatsSearchNotStarted = 15,
};

// Told when a search started with kStatsSearching ends: the request's tag
// and the number of entries in use. It is told through the poster (below),
// which the program sets to reach its main thread.
using MoveStatsDone = std::function<void(std::uint32_t tag, int count)>;

// The moves played from the position at ply (0: the start) of the game.
// entries holds count records (count in: the room, out: the entries filled);
// the first carries the size word. The caller keeps the entries until done
// has been told or CancelPositionMoveStats has returned.
int QueryPositionMoveStats(MoveStatsDone done, GameRecord* game, int ply,
                           MoveStatisticsEntry* entries, int& count, std::uint32_t tag);
// Stops a running search without telling its caller (waiting for its
// thread): 1 when there was a request to stop, 0 when none.
int CancelPositionMoveStats();

// The database the statistics are taken from (the database room sets it when
// a database is chosen); an empty path means none.
void SetMoveStatsDatabase(const std::filesystem::path& path);
std::filesystem::path MoveStatsDatabase();

// How the completion reaches the caller's thread: the poster gets a call to
// run there. Without one the completion is told on the search thread.
using MoveStatsPoster = std::function<void(std::function<void()>)>;
void SetMoveStatsPoster(MoveStatsPoster poster);

// The coordinate text of a key move: from and to square, and the promotion
// letter N, B or R of a promotion to other than a queen ("e7e8N", "e2e4").
std::string KeyMoveText(const db::KeyMove& move);

}  // namespace qv
