// What each puzzle kind brings to the shared builder: its stage limits, the
// draws of a fresh start and one step of its stage plan. The plans live in
// puzzle_kind_*.cpp; the builder looks them up by kind.
#pragma once

#include <array>

#include "drills/puzzle_builder.h"

namespace qv {

struct PuzzlePlan {
  std::array<int, kPuzzleStageCount> limits;
  // Fresh-start draws (search.piece already chosen); may be empty.
  void (*start)(PuzzleSearch& search);
  // Places at most one piece for the current stage, tests it and advances.
  void (*step)(PuzzleSearch& search, Board88& board);
  bool acceptanceTest;   // kinds with both kings
  bool totalsEveryStep;  // kinds whose totals are copied after every step
};

const PuzzlePlan& HungPiecePlan();
const PuzzlePlan& ForkPlan();
const PuzzlePlan& CheckPlan();
const PuzzlePlan& MateInOnePlan();
const PuzzlePlan& MateInTwoPlan();
const PuzzlePlan& AvoidMatePlan();
const PuzzlePlan& MoveToSafetyPlan();
const PuzzlePlan& PinPlan();

// Shared by the plans.
inline int Draw(PuzzleSearch& search, int n) {
  return search.random(n);
}
// A drawn kind 1..4: Queen, Rook, Bishop or Knight.
inline int DrawPieceKind(PuzzleSearch& search) {
  return Draw(search, 4) + 1;
}
// Places a piece for the current stage and records its square.
inline int PlaceForStage(PuzzleSearch& search, Board88& board, int piece, int firstRow, int lastRow,
                         int firstColumn = 0, int lastColumn = 7) {
  const int square =
      PlaceRandomPiece(board, piece, firstRow, lastRow, firstColumn, lastColumn, search.random);
  search.squares[search.stage] = static_cast<std::uint8_t>(square);
  return square;
}
// Plain attack of the piece standing on a square.
inline bool Hits(const Board88& board, int from, int to) {
  return PieceOnSquareAttacks(board, from, to, false);
}
inline bool HitsThrough(const Board88& board, int from, int to) {
  return PieceOnSquareAttacks(board, from, to, true);
}
// Moves a piece for a test and puts it back when the scope ends.
class TrialMove {
 public:
  TrialMove(Board88& board, int from, int to)
      : board_(board), from_(from), to_(to), captured_(board[to]) {
    board_[to] = board_[from];
    board_[from] = 0;
  }
  ~TrialMove() {
    board_[from_] = board_[to_];
    board_[to_] = captured_;
  }
  TrialMove(const TrialMove&) = delete;
  TrialMove& operator=(const TrialMove&) = delete;

 private:
  Board88& board_;
  int from_;
  int to_;
  std::uint8_t captured_;
};
// Whether any legal move of the side is flagged mate in a marked legal list.
bool AnyMateFlagged(const MoveList& moves);

}  // namespace qv
