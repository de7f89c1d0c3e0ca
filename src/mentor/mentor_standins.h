// The mentor's writers as the tasks meet them until the commentary and
// post-game analysis are built: the advice is the mentor's variation in the
// game's notation, and the evaluations of a game's moves are kept in its
// post-game analysis list.
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

struct GameRecord;

// The variation (count moves played from board by side) in the notation
// style, blank-separated; empty when the first move is not legal. The
// explanation is the commentary's: this writer gives the moves only.
std::string VariationAdvice(const Board88& board, int side, int notationStyle,
                            const MoveRecord* moves, int count, bool withExplanation);

// Keeps the mentor's score of the move of a ply (and the mover's colour) in
// the game's post-game analysis list, replacing an earlier score of that
// ply; nothing when the game keeps no list.
void KeepMoveEvaluation(GameRecord* game, int ply, int colour, int score);

}  // namespace qv
