// The mentor's writers as the tasks meet them until the post-game analysis
// is built: the evaluations of a game's moves are kept in its post-game
// analysis list.
#pragma once

#include "chess/board.h"

namespace qv {

struct GameRecord;

// Keeps the mentor's score of the move of a ply (and the mover's colour) in
// the game's post-game analysis list, replacing an earlier score of that
// ply; nothing when the game keeps no list.
void KeepMoveEvaluation(GameRecord* game, int ply, int colour, int score);

}  // namespace qv
