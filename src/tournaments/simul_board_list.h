// The boards of a simultaneous exhibition: one node per board, each owning its
// game, linked in a closed ring with three independent cursors. The game
// room's offline simul and the host of an online simul share the list and its
// operations; the game-play code moves the cursors as the boards are played.
// Everything runs on the main thread; the list has no lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"

namespace qv {

struct GameRecord;

// The cursors: the board the user sees, the board whose engines run (offline
// simul), and the one used to walk the list (filling the list window).
enum SimulCursor : int { kSimulShownCursor = 0, kSimulEngineCursor = 1, kSimulWalkCursor = 2 };
inline constexpr int kSimulCursorCount = 3;

struct SimulBoard {
  GameRecord* game = nullptr;  // owned by the node
  MoveRecord pendingMove{};    // an engine move that arrived while another board was shown
  std::int32_t pendingFlag = 0;
  std::uint32_t userSide = 0;  // offline: 1 the user plays White, 0 Black
  SimulBoard* next = nullptr;
  SimulBoard* previous = nullptr;
  std::uint16_t boardId = 0;    // 0 offline; online the opponent's player id
  std::int32_t heldResult = 0;  // online host: a result held until shown; -1 game closed
  std::uint32_t current = 0;    // 1 on the board marked current
};

struct SimulBoardList {
  int count = 0;
  SimulBoard* head = nullptr;
  std::array<SimulBoard*, kSimulCursorCount> cursors{};
};

SimulBoardList* SimulListInit(SimulBoardList* list);
// Appends a board before head; the first board becomes current and takes all
// three cursors.
void SimulListAdd(SimulBoardList* list, GameRecord* game, std::uint32_t userSide,
                  std::uint16_t boardId);
// Destroys every board's game and node; the list is left empty.
void SimulListFree(SimulBoardList* list);
// SimulListFree, then the header itself is deleted when bit 0 of flags is set
// (a header made with new).
inline constexpr int kSimulDeleteHeader = 1;
void SimulListDelete(SimulBoardList* list, int flags);

SimulBoard* SimulListCursor(const SimulBoardList* list, int cursor);
// The first board from head whose id equals the low 16 bits of id.
SimulBoard* SimulListFindById(const SimulBoardList* list, std::uint32_t id);
SimulBoard* SimulListFindByGame(const SimulBoardList* list, const GameRecord* game);
void SimulListSetCurrent(SimulBoardList* list, std::uint32_t id);
SimulBoard* SimulListCurrent(const SimulBoardList* list);
// Move the cursor one board on / back and answer it; null for an empty list.
SimulBoard* SimulListNext(SimulBoardList* list, int cursor);
SimulBoard* SimulListPrev(SimulBoardList* list, int cursor);
// Moves the cursor on to the next board whose game has no result (the
// cursor's own board last); null, the cursor back where it was, when every
// board is finished.
SimulBoard* SimulListNextUnfinished(SimulBoardList* list, int cursor);
// The cursor to head moved |steps| boards forward (steps > 0) or backward.
void SimulListSeek(SimulBoardList* list, int steps, int cursor);
// The cursor to that board, or to head when the board is not in the list.
void SimulListSeekNode(SimulBoardList* list, const SimulBoard* board, int cursor);
// Head first, then the others in ring order. The callback may change a
// board's fields but must not remove boards.
void SimulListForEach(const SimulBoardList* list, const std::function<void(SimulBoard&)>& callback);

// Who won a result code: 1 White, -1 Black, 0 nobody (draws, running, any
// other code).
int SimulWinner(int result);
// The board's result from the user's side: "win", "loose", "draw" or "on going".
std::string SimulResultText(const GameRecord* game, std::uint32_t userSide);
// "1-0", "0-1", "0.5-0.5" or "on going".
std::string SimulScoreText(const GameRecord* game);

struct SimulCounts {
  int wins = 0;
  int losses = 0;
  int draws = 0;
  // Every board's game is over.
  bool AllOver(int boards) const { return wins + losses + draws == boards; }
};
// Adds a finished board's result to the counters (boards still playing are skipped).
void CountSimulResults(const SimulBoard& board, SimulCounts& counts);
SimulCounts CountSimulResults(const SimulBoardList* list);

}  // namespace qv
