// Starting, setting up and driving a player slot's engine: the program chosen
// for a personality, the start lines, the game set-up (time control, the
// personality's style, position and moves), each opponent move with the
// opening-book and endgame-database moves the program plays for the engine,
// and making the engine move. Main thread only; the engine's answers come
// back through the answer queue (engine_answers.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"
#include "game/engine_slot.h"
#include "platform/hook_slots.h"

namespace qv {

struct GameRecord;

// The engine programs in the program folder, by [engine] EngineVersion.
inline constexpr const char* kLowResourcesEngine = "Corvid333";
inline constexpr const char* kStandardEngine = "Corvid350";
inline constexpr const char* kEngine64 = "Corvid350_64";
// 1 low resources, 3 with the 64-bit flag the 64-bit program, else standard.
const char* EngineProgramName(int engineVersion, bool is64Bit);

// The handshake number of "qv_parm opk=": below one million, from the
// system time in whole minutes (the engine program ignores it).
int HandshakeNumber(std::int64_t unixSeconds);

// Monitor texts (text ids 10141, 10142, 10143).
inline constexpr const char* kAttachingText = "-----\r\nAttaching %s Personality\r\n-----\r\n";
inline constexpr const char* kDetachingText = "-----\r\nDetaching %s Personality\r\n-----\r\n";
inline constexpr const char* kFailedToAttachText =
    "-----\r\nFailed to Attach %s Personality\r\n-----\r\n";
// The monitor's notes on an outside engine that said nothing after "go".
inline constexpr const char* kRestartingSilentEngineText =
    "-----\r\nRestarting %s Personality: it has not answered \"go\"\r\n-----\r\n";
inline constexpr const char* kSilentEngineForfeitText =
    "-----\r\n%s Personality has not answered \"go\": it loses on time\r\n-----\r\n";
// Text 10159, shown by the callers when a game's engine does not start.
inline constexpr const char* kFailedToAttachPersonalityText = "Failed to attach personality!";

// What the engine layer asks of the layers above: the opening book and the
// endgame databases (the moves the program plays for an engine) and the
// engine monitor windows. An empty entry answers "none" or does nothing.
struct EngineServices {
  // PickBookMove: a weighted book move for the line so far from book slot
  // 2 (White) or 1 (Black).
  std::function<bool(int bookSlot, const MoveRecord* moves, int count, MoveRecord& out)>
      pickBookMove;
  // TablebaseBestMove: the best move and its value (from White's view).
  std::function<bool(const Board88& board, int side, MoveRecord& out, int& value)>
      tablebaseBestMove;
  // The monitor window of a side code (0 White, 1 Black, 2 mentor). Called from
  // the engines' reader threads too: the receiver guards its own text.
  std::function<void(int side, const std::string& text)> appendMonitorText;
  // Opens the monitor window of a side code ([debug] dbgwnd_show). Main thread.
  std::function<void(int side)> showEngineMonitor;
  // The connection the monitor of a side code sends the user's typed
  // commands to: attached (true) when its engine starts, let go (false) when
  // it stops; letting go of a connection the monitor does not hold does
  // nothing. Main thread.
  std::function<void(int side, EngineConnection* connection, bool attached)> attachMonitorEngine;
  // A thinking line or a status block was stored in the slot of a role (1 White,
  // 0 Black): the thinking-lines window shows it. Main thread.
  std::function<void(const GameGuid& guid, int role)> thinkingLineStored;
  std::function<void(const GameGuid& guid, int role)> engineStatsStored;
  // An imported engine whose program and arguments are not on the trusted
  // list (engine_trust.h): true when the user agrees to run it. Empty: refused.
  std::function<bool(const std::string& playerName, const std::string& program,
                     const std::string& arguments)>
      confirmEngineProgram;
};
EngineServices& TheEngineServices();
void VisitSlots(const EngineServices& table, const SlotVisit& visit);

// -1 without slot or game or when the slot is not an engine, 0 on success or
// without a personality, 1 when the engine could not be started. Call from
// the main thread: the engine is killed when the starting thread ends.
int StartEnginePlayer(EngineSlot* slot, GameRecord* game);
// "quit", a short grace period, then the engine is stopped and reaped.
void StopEnginePlayer(EngineSlot* slot);
// An engine slot with a personality that is not an imported engine.
bool IsOwnEngine(const EngineSlot* slot);
// "new", the level, the personality lines, "force", the position when it is
// not the standard start, the moves, "analyze" for an analysing slot. Every
// answer of the engine from before this set-up is stale from now on.
int SetUpEngineGame(EngineSlot* slot, const Board88& startBoard, const MoveRecord* moves, int count,
                    int startSide);
// -1 without slot or personality, else 0.
int SendPersonalityParams(EngineSlot* slot);
// -1 without slot, else 0.
int SendPosition(EngineSlot* slot, const Board88& board, int side, int startMoveNumber);
// The slot is the engine that must answer the move. -1 without slot or move.
int TellEngineMove(EngineSlot* slot, const MoveRecord* move, std::int32_t ownTime,
                   std::int32_t opponentTime);
// "force" unless the slot analyses; the engine's earlier answers are stale.
void ForceEngine(EngineSlot* slot);
// 0 when nothing was started (game over, no engine to move, or a book or
// database move was played instead), 1 otherwise.
int EngineGo(GameRecord* game);
// Some outside engines start now and then without ever answering. One that
// has said nothing since its first "go" for its whole clock and ten seconds
// more is restarted, once a game: the same start, the game's moves, "go"
// again. A second silence loses the game on time. Our own engine is never
// restarted. 1 restarted, 2 forfeited, 0 nothing done.
int WatchSilentEngine(GameRecord* game);
// WatchSilentEngine for every open game (the room timer's tick).
void WatchSilentEngines();
// The mark of the "go" EngineGo sends for the game's current move (never 0).
int GoMark(GameRecord* game);
// When an engine is to move: the result is recomputed and the engine is
// made to move. Answers what EngineGo answered (0 when no engine is to move).
int PrepareEngineTurn(GameRecord* game);
// The room's "move now": 1 when the engine to move was made to move.
int MoveNow(GameRecord* game);
// 1 when it played a book or endgame-database move for the engine to move.
int PlayBookOrTablebaseMove(GameRecord* game);
// The statistics request ".": our own engine takes it at any time; an
// imported engine only while it analyses, where XBoard engines know it.
void SendSlotStatusRequest(EngineSlot* slot);
int OfferDrawToEngine(EngineSlot* slot);
int SendUndo(EngineSlot* slot);
bool IsDefaultNamedEngine(const EngineSlot* slot);
int EngineAboutText(std::string& out);
// What "About the Engine" shows of the program's own engine: the text of
// "Engine/About.txt" in the Data tree, empty when it cannot be read.
std::string EngineDescription();

// The game a slot belongs to (by its engine's game id), or null.
GameRecord* GameOfSlot(const EngineSlot* slot);
// The time-control words as the level line sends them.
struct EngineLevel {
  int moves = 0;
  int seconds = 0;
  int increment = 0;
  int secondPeriodSeconds = 0;
};
EngineLevel LevelOf(const TimeControl& control);

}  // namespace qv
