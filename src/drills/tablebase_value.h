// The endgame tablebase services for the rest of the program: the exact
// value of a position of up to 6 men (the coach, the endgame drills) and the
// best move for a computer opponent that may use the databases (the engine
// interface plays it instead of asking its engine).
//
// Values are for the side to move: 0 a draw, 10000 - plies to mate when it
// wins (9999 mates in one), -(10000 - plies) when it is mated (-10000 mated
// on the board). A position is known only when the tables in the prober's
// folders (AddTablebaseFolder) settle it; everything else answers false and
// the caller carries on without the databases. Any thread; the prober does
// one position at a time.
#pragma once

#include "chess/board.h"

namespace qv {

struct GameRecord;

// True with value set when the tables know the position; two kings alone are
// a draw without a table, seven men or more are never known.
bool TablebaseValue(const Board88& board, int sideToMove, int& value);
// TablebaseValue of the game's position; false for no game.
bool TablebaseValueOfGame(const GameRecord* game, int& value);

// The move the tables choose (the first of the best in the rules core's move
// order), copied from the program's legal moves, and the position's value for
// the side to move. False when the tables do not settle the position (value
// -1 when they cover it without an exact answer, else untouched) or when no
// legal move matches.
bool TablebaseBestMoveOf(const Board88& board, int sideToMove, MoveRecord& move, int& value);
// The same for the game's position, only when the side to move is a computer
// opponent whose personality has "Use Endgame Databases" on.
bool TablebaseBestMove(GameRecord* game, MoveRecord& move, int& value);

}  // namespace qv
