// Playing moves into a game and stepping through it. Every move that enters a
// game, whoever made it, goes through SubmitMove: it makes the move, runs the
// clocks, writes the time comment, tests for the end of the game, tells every
// panel and the engines, and ends the game or starts the blunder check.
#pragma once

#include <string>

#include "chess/board.h"
#include "game/game_events.h"

namespace qv {

struct GameRecord;
struct EngineSlot;

// 0, or -1 for a null game or move or when the move cannot be added.
// byUser: the user dropped the move on the board (event 10, else 9).
int SubmitMove(GameRecord* game, const MoveRecord* move, bool speak, bool byUser);

// 0, or -1 when there is nothing to take back.
int TakeBackMove(GameRecord* game);
int TakeBackAndDeleteMove(GameRecord* game);
// The game menus' take-back, one of the two above: against the computer, once
// it has answered, its reply goes back with the person's move so that the
// person is to move again; otherwise one move goes back. 0, or -1 when there
// is nothing to take back.
int TakeBackTurn(GameRecord* game, int (*takeBack)(GameRecord*));
// 0, or -1 when there is no next move. The second argument has no effect.
int ForwardMove(GameRecord* game, int spare, bool speak);
// The number of plies moved, 0 when already there, -1 when ply is beyond the line.
int GoToMove(GameRecord* game, int ply, bool notify);
int SelectVariation(GameRecord* game, int n);

// 1 when both player engines started (or were not needed), 0 when one failed.
int StartGameEngines(GameRecord* game);
void ActivateGame(GameRecord* game);
void ResumeGameEngines(GameRecord* game);
int StopGameEngines(GameRecord* game);
void StopPlayerEngines(GameRecord* game);

// After a move played, taken back or replayed.
void UpdateGameStatusText(GameRecord* game, GameEvent event);

// The status line's word on an engine that waits for the user (held after a
// take back, or analysing without a time limit). It stays until the next
// status text of the game, until the engine is woken or its game's engines
// stop.
void ShowEngineWaitingHint(GameRecord* game, const std::string& text);
void ClearEngineWaitingHint();

// The evaluation text of a score in centipawns (White's view).
std::string ScoreText(int score);
// The time comment written after a move: the mover's total time, and for the
// program's own engine its last evaluation.
std::string MoveTimeComment(int usedMs, const EngineSlot* mover);

}  // namespace qv
