// Move to safety: the exercise piece alone among Black pieces, every square
// it can reach attacked but one; no kings.
#include "drills/puzzle_plans.h"

namespace qv {

namespace {

// Surrounds a lone piece with Black pieces until just one of its moves leads to an unattacked
// square. Stage 0 places the piece, stores its moves in search.pieceMoves and draws the safe
// square from them; later stages add Black pieces around that fixed list. Each must leave the safe
// square uncovered, and the last stage checks that the other destinations are all attacked.
int BlackPieceOfStage(PuzzleSearch& search, int stage) {
  switch (stage) {
    case 1:
    case 2:
    case 3:
      return kPawn;
    case 4:
      return kKnight;
    case 5:
      return Draw(search, 2) == 1 ? kKnight : kBishop;
    case 6:
      return kBishop;
    case 7:
      return Draw(search, 2) == 1 ? kBishop : kRook;
    case 8:
      return kRook;
    case 9:
      return Draw(search, 2) == 1 ? kRook : kQueen;
    default:
      return kQueen;
  }
}

bool IsMoveTarget(const MoveList& moves, int square) {
  for (const MoveRecord& move : moves)
    if (move.to == square) return true;
  return false;
}

void Step(PuzzleSearch& search, Board88& board) {
  const int stage = search.stage;
  const int black = OtherSide(search.side);
  const MoveList& moves = search.pieceMoves;
  // Copied before stage 0 draws a new square, so only later stages may use it; the answer below
  // reads search.safeSquare instead.
  const int safe = search.safeSquare;
  bool ok = false;
  if (stage == 0) {
    ClearBoard(board);
    board[kPuzzleKindIndex] = kPuzzleMoveToSafety;
    PlaceForStage(search, board, search.side | search.piece, 1, 6, 1, 6);
    GenerateLegalMoves(board, search.pieceMoves, search.side);
    ok = moves.count > 0;
    search.safeSquare = ok ? moves[Draw(search, moves.count)].to : kNoSquare;
  } else {
    const int kind = BlackPieceOfStage(search, stage);
    const int sn = kind == kPawn ? PlaceForStage(search, board, black | kPawn, 1, 6)
                                 : PlaceForStage(search, board, black | kind, 0, 7);
    // Keeping Black off the destinations keeps the stored move list true: no line gets blocked and
    // no capture appears. Through mode also rejects a piece that would reach the safe square past
    // the exercise piece.
    ok = sn != kNoSquare && !HitsThrough(board, sn, safe) && !IsMoveTarget(moves, sn);
    if (ok && stage < 10) {
      ok = false;
      // Before the last stage, a piece must attack at least one destination to earn its place.
      for (const MoveRecord& move : moves)
        if (HitsThrough(board, sn, move.to)) ok = true;
    } else if (ok) {
      // With the piece on the safe square, Black covers every other one.
      const int from = search.squares[0];
      // Moving the piece empties its old square, so Black's lines through it reach further, while
      // its new square may block others. Attacks are therefore counted on this board.
      TrialMove trial(board, from, safe);
      for (const MoveRecord& move : moves) {
        std::uint8_t attacker = kNoSquare;
        if (move.to != safe && FindAttackers(board, move.to, black, 1, attacker) == 0) ok = false;
      }
    }
  }
  if (AdvanceStage(search, board, ok, stage == 10 ? kPuzzleComplete : stage + 1) &&
      search.stage == kPuzzleComplete) {
    board[kPuzzleAnswerFromIndex] = search.squares[0];
    board[kPuzzleAnswerToIndex] = static_cast<std::uint8_t>(search.safeSquare);
  }
}

}  // namespace

const PuzzlePlan& MoveToSafetyPlan() {
  static const PuzzlePlan plan{
      {200, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, nullptr, Step, false, false};
  return plan;
}

}  // namespace qv
