// Playing moves into a game. Every move that enters a game, whoever made it,
// goes through SubmitMove: it makes the move, runs the clocks, writes the time
// comment, tests for the end of the game, tells every panel and the engines,
// and ends the game or starts the blunder check.
//
// Its neighbours have files of their own: take_back.h (taking moves back),
// move_stepping.h (forward, to a ply, into a variation), game_engines.h
// (starting and stopping the players' engines) and game_status_text.h (the
// status line, ScoreText). They are included here for the callers that play
// and step through games together.
#pragma once

#include "chess/board.h"
#include "game/game_engines.h"
#include "game/game_events.h"
#include "game/game_status_text.h"
#include "game/move_stepping.h"
#include "game/take_back.h"

namespace qv {

struct GameRecord;

// 0, or -1 for a null game or move or when the move cannot be added.
// byUser: the user dropped the move on the board (event 10, else 9).
int SubmitMove(GameRecord* game, const MoveRecord* move, bool speak, bool byUser);
// The same for a game no view shows (an exhibition board the room does not
// show): the move is played, timed and ended as above, but neither the status
// line nor any panel hears of it, and no draw sound or flag notice comes.
int SubmitMoveUnseen(GameRecord* game, const MoveRecord* move);

}  // namespace qv
