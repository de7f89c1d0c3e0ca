// The start positions of the academy's endgame exercises: nine basic endgames
// the user wins against the engine (King and Queen against King, King and Rook
// against King and Knight, King and two Pawns against King, ...). Each type
// has a plan that puts the pieces at random, square by square, until the
// position is a fair exercise: the defending King in the middle, no piece
// hanging at once, no mate in one and, where the material alone does not
// decide, a win the endgame tables confirm.
//
// The tables are asked through a probe so that tests can stand in for them.
// Where a type needs their answer (King and Rook against King and Knight, the
// Pawn endings) and the tables do not answer, the plan gives up after a
// bounded number of tries and says that the tables are missing.
#pragma once

#include <functional>

#include "chess/board.h"
#include "chess/variants.h"

namespace qv {

enum EndgameExerciseType : int {
  kExerciseQueen = 0,         // K+Q vs K
  kExerciseRook = 1,          // K+R vs K
  kExerciseBishopKnight = 2,  // K+B+N vs K
  kExerciseQueenKnight = 3,   // K+Q vs K+N
  kExerciseRookKnight = 4,    // K+R vs K+N
  kExerciseQueenRook = 5,     // K+Q vs K+R
  kExerciseTwoBishops = 6,    // K+B+B vs K
  kExercisePawn = 7,          // K+P vs K
  kExerciseTwoPawns = 8,      // K+P+P vs K
  kExerciseTypeCount = 9
};

// Answers of GenerateEndgamePosition.
constexpr int kEndgamePositionMade = 99;
constexpr int kEndgameBadType = -1;
constexpr int kEndgameTablesMissing = -2;

// How often a type that needs the tables asks them before it gives up.
constexpr int kEndgameTableAsks = 400;

// The tables' value of a position for the side to move (see TablebaseValue):
// false when they do not know it.
using EndgameProbe = std::function<bool(const Board88& board, int sideToMove, int& value)>;

// Fills the board with a start position of the type for side (the attacker,
// to move). kEndgamePositionMade, kEndgameBadType (board untouched) or
// kEndgameTablesMissing (the board holds the last try).
int GenerateEndgamePosition(int type, int side, Board88& board, const RandomBelowFn& random,
                            const EndgameProbe& probe);
// The same with the program's random source and endgame tables.
int GenerateEndgamePosition(int type, int side, Board88& board);

// What the information line says after a move of the exercise, from the
// tables' answer for the side to move.
struct EndgameVerdict {
  enum Kind { kUnknown, kMate, kDrawn } kind = kUnknown;
  int mateIn = 0;  // full moves, with kMate
};
EndgameVerdict JudgeEndgameValue(bool known, int value);

}  // namespace qv
