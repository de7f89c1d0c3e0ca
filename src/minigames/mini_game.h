// The four mini-games of the mini-games room and what they share: the game
// types, the two globals that switch the board into mini-game rules, the base
// class IMiniGame with its marked squares and path tests, the dispatcher
// instance through which the level set-up and the player's moves reach the
// current game, the clock step that ends levels, and the player's progress.
//
// The game layer reaches this unit through its service slots (filled by
// InstallMiniGames); the room above reaches the games through the room's
// instances, and the games reach the room through MiniGameRoomServices.
// Everything here runs on the GUI thread (platform/gui_thread.h); the games
// that continue a move on a worker thread say so in their own headers.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "chess/board.h"

namespace qv {

struct GameRecord;
struct UserRecord;
class MiniGameBoard;

// Game types, the values of CurrentMiniGameType().
constexpr int kMiniGameVezuDeZavor = 7;
constexpr int kMiniGameMinefieldChess = 8;
constexpr int kMiniGamePathFinder = 9;
constexpr int kMiniGameChainReactions = 10;
constexpr int kNoMiniGame = 11;

// Values of BoardRuleMode().
constexpr int kChessRules = 5;
constexpr int kMiniGameRules = 6;

// The type being played, 7..10, or 11; owned by the room. GUI thread only.
std::int32_t& CurrentMiniGameType();
// 6 while the mini-games room is entered, else 5; owned by the room. GUI
// thread only.
std::int32_t& BoardRuleMode();

// Values of the game record's result while a mini-game level runs.
constexpr int kLevelPlaying = 0;
constexpr int kLevelLost = 1;
constexpr int kLevelWon = 2;
constexpr int kLevelResultShown = -12;

class IMiniGame {
 public:
  IMiniGame() = default;
  IMiniGame(const IMiniGame&) = default;
  IMiniGame& operator=(const IMiniGame&) = default;
  virtual ~IMiniGame() = default;

  // Marked squares (blocked squares, craters, obstacles): key and value the square.
  std::map<std::uint8_t, std::uint8_t> MarkedSquares;

  // The dispatcher's level set-up: empties the board and, for a chosen game,
  // rebuilds that game's instance from the stored level and lays it out.
  virtual int SetupLevel(Board88& board, bool tutorial);
  // Shows "where failed with error n: text" and ends the program.
  virtual void FatalError(const std::string& where);
  // Walks from `from` to `to`, first along the from square's column, then
  // along its row; true at the first marked square (the target counts).
  virtual bool StraightPathHitsMarked(int from, int to) const;
  // Walks the diagonal from `from` toward `to`; false for a non-diagonal step.
  virtual bool DiagonalPathHitsMarked(int from, int to) const;
  // The path test of a piece kind: sliders walk, others test the target only.
  virtual bool PathHitsMarked(int from, int to, int kind) const;
  // Mark C 2 on every marked square of the board view.
  virtual void ShowMarkedSquares();

  // Hands a move entered on the board to the current game's move handler.
  int RouteMove(GameRecord* game, const MoveRecord& move);
};

// The room's instances: the dispatcher and one per game. GUI thread only
// (checked in the check build): a game's worker reaches its game through the
// instance that started it, never through these.
class VezuDeZavor;
class MinefieldChess;
class PathFinder;
class ChainReactions;
IMiniGame& TheMiniGame();
VezuDeZavor& TheVezuDeZavor();
MinefieldChess& TheMinefieldChess();
PathFinder& ThePathFinder();
ChainReactions& TheChainReactions();

// Every pseudo-legal move of the side (16 or 32), legality marked, none
// removed; the count is returned and stored in `count`.
std::uint16_t GenerateSideMoves(Board88& board, MoveList& list, std::uint16_t& count, int side);
// Index of the first entry with the move's from and to squares; -1 when none.
std::int16_t FindMoveBySquares(const MoveRecord& move, const MoveList& list, int count);

// The room's game clock step for the current game type: ends levels (types 7
// and 10) and lights the mine attackers (type 8).
void MiniGameTimerStep();
// Stops the running worker of every game (asked, woken and joined) and clears
// the busy flags; the room's StopMiniGameActivity calls it first.
void StopMiniGameThreads();
// Ends what the last level left on the board and the board view: stops the
// workers, puts every square's marks back to none (A, B and C 1), takes the
// tints, labels, highlights and arrows off, stops the blinking "Next" and
// empties the game's board. The room's StopMiniGameActivity, Retry and the
// next level run it before a level is built again.
void ResetMiniGameActivity(MiniGameBoard* view, GameRecord* game);
// A worker of the current game is busy with a move.
bool MiniGameWorkerBusy();

// The game of the room (the room's slot, else the current game), the user.
GameRecord* MiniGameRecord();
UserRecord* MiniGameUser();
// The board view of the room, null when none.
MiniGameBoard* MiniGameView();
// Plays a sound when the mini-game sounds are on.
void PlayMiniGameSound(const std::string& file, double volume);

// The description of a game type, put into the tutorial window; empty for
// other types.
std::string MiniGameDescription(int type);

// The result dialogs' buttons, shared by the room's windows:
// Retry: rebuilds the level from the stored progress, shows it, playing.
// Next level (or "Finish"): the next level, or after the last the questions
// "play it again?" and "increase the difficulty?"; false when the room has no
// game, view or user (the dialog stays). Quit: back to the room's rest state.
bool MiniGameRetry(int type);
bool MiniGameNextLevel(int type);
void MiniGameQuit();
// The victory button's text is "Finish" after the last level.
bool MiniGameAllLevelsWon(int type);

}  // namespace qv
