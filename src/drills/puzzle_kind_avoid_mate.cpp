// Avoid mate: a lone White King among Black's King and six pieces, with more
// than three moves of which exactly one leaves Black no mate in one.
#include "drills/puzzle_plans.h"

namespace qv {

namespace {

// Builds, one stage per call, a position where a lone king has exactly one move that does not
// allow mate. Step adds a king or piece per stage and, from the second on, rejects any placement
// that leaves the lone king in check. The last stage also tests the king's moves and records the
// answer, then AdvanceStage decides where the search goes. Moves lends one list per thread, so its
// contents last only until the next use.
MoveList& Moves() {
  thread_local MoveList moves;
  return moves;
}

int BlackPieceOfStage(PuzzleSearch& search, const Board88& board, int stage) {
  switch (stage) {
    case 2:
      return kKnight;
    case 3:
      return Draw(search, 2) == 1 ? kKnight : kBishop;
    case 4:
      return kBishop;
    case 5:
      // Keeps Black to two bishops at most: if stage 3 drew one, stage 4 has added the second, so
      // a rook follows.
      if (KindOf(board[search.squares[3]]) == kBishop) return kRook;
      return Draw(search, 2) == 1 ? kBishop : kRook;
    case 6:
      return kRook;
    default:
      return kQueen;
  }
}

void Step(PuzzleSearch& search, Board88& board) {
  const int stage = search.stage;
  const int white = search.side;
  const int black = OtherSide(white);
  bool ok = false;
  if (stage == 0) {
    ClearBoard(board);
    board[kPuzzleKindIndex] = kPuzzleAvoidMate;
    PlaceForStage(search, board, black | kKing, 0, 7);
    ok = true;
  } else if (stage == 1) {
    PlaceForStage(search, board, white | kKing, 1, 6, 1, 6);
    ok = !IsInCheck(board, white);
  } else {
    PlaceForStage(search, board, black | BlackPieceOfStage(search, board, stage), 0, 7);
    ok = !IsInCheck(board, white);
    if (ok && stage == 7) {
      MoveList& moves = Moves();
      GenerateLegalMovesUnmarked(board, moves, white);
      int from = kNoSquare;
      int to = kNoSquare;
      // With three moves or fewer, && skips the costlier search for the safe move.
      ok = moves.count > 3 && FindOnlySafeMove(board, white, from, to);
      if (ok) {
        board[kPuzzleAnswerFromIndex] = static_cast<std::uint8_t>(from);
        board[kPuzzleAnswerToIndex] = static_cast<std::uint8_t>(to);
      }
    }
  }
  AdvanceStage(search, board, ok, stage == 7 ? kPuzzleComplete : stage + 1);
}

}  // namespace

const PuzzlePlan& AvoidMatePlan() {
  static const PuzzlePlan plan{{10, 5, 5, 3, 3, 3, 3, 5}, nullptr, Step, true, true};
  return plan;
}

}  // namespace qv
