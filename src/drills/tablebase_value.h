// The endgame tablebase probe: the exact value of a position of 3 to 6 men
// for the side to move. 0 a draw; 9100 to 9999 the side to move mates (10000
// minus the plies); -9999 to -9100 the side to move is mated.
//
// Until the tablebases are built no position is known.
#pragma once

#include "chess/board.h"

namespace qv {

// True with value set when the tablebase knows the position.
bool TablebaseValue(const Board88& board, int sideToMove, int& value);

}  // namespace qv
