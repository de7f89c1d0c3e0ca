// The game's words on the status line (check, mate, the opening's name, an
// engine that waits for the user) and the texts of scores and move times.
// Main thread only.
#pragma once

#include <string>

#include "game/game_events.h"

namespace qv {

struct GameRecord;
struct EngineSlot;

// After a move played, taken back or replayed.
void UpdateGameStatusText(GameRecord* game, GameEvent event);

// The status line's word on an engine that waits for the user (held after a
// take back, or analysing without a time limit). It stays until the next
// status text of the game, until the engine is woken or its game's engines
// stop.
void ShowEngineWaitingHint(GameRecord* game, const std::string& text);
void ClearEngineWaitingHint();

// A status line's text from the game layer (lines 0..2). A new text of line 0
// replaces the word on a waiting engine.
void ShowGameStatus(int line, const std::string& text);
void ClearGameStatus(int line);

// The evaluation text of a score in centipawns (White's view).
std::string ScoreText(int score);
// The time comment written after a move: the mover's total time, and for the
// program's own engine its last evaluation.
std::string MoveTimeComment(int usedMs, const EngineSlot* mover);

}  // namespace qv
