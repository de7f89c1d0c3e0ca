// Check and mate in one share one plan: both kings, three pawns each, Black's
// four pieces, White's four less the exercise kind, then the exercise piece,
// which must give the only check (or the only mate).
#include "drills/puzzle_plans.h"

namespace qv {

namespace {

// Builds positions in which one move alone gives check, or one move alone gives mate. Step serves
// both exercises, with its mates argument choosing which flag counts, and is bound to each plan
// through CheckStep and MateStep. Supporting pieces are filtered as they arrive, so that few
// hopeless boards reach stage 16, where the exercise piece is placed and the whole move list is
// judged.
MoveList& Moves() {
  thread_local MoveList moves;
  return moves;
}

// White's pieces of stages 12..15, in this order.
constexpr int kWhitePieceOfStage[4] = {kKnight, kBishop, kRook, kQueen};
// Indexed by stage - 8, so stage 10 reads entry 2, the rook.
constexpr int kBlackPieceOfStage[4] = {kKnight, kBishop, kRook, kQueen};

void Step(PuzzleSearch& search, Board88& board, bool mates) {
  const int stage = search.stage;
  const int white = search.side;
  const int black = OtherSide(white);
  const int p = search.piece;
  const auto& s = search.squares;
  bool ok = false;
  int next = stage + 1;
  if (stage == 0) {
    ClearBoard(board);
    board[kPuzzleKindIndex] = static_cast<std::uint8_t>(mates ? kPuzzleMateInOne : kPuzzleCheck);
    PlaceForStage(search, board, black | kKing, 0, 7);
    ok = true;
  } else if (stage == 1) {
    PlaceForStage(search, board, white | kKing, 0, 7);
    ok = !IsInCheck(board, white);
  } else if (stage <= 4) {
    PlaceForStage(search, board, white | kPawn, 1, 6);
    // It is White's turn, so Black's King may not stand in check. Pieces are only added, which can
    // close a line but never open one, so each stage tests just the king its own colour could
    // attack.
    ok = !IsInCheck(board, black);
  } else if (stage <= 7) {
    PlaceForStage(search, board, black | kPawn, 1, 6);
    ok = !IsInCheck(board, white);
  } else if (stage <= 11) {
    PlaceForStage(search, board, black | kBlackPieceOfStage[stage - 8], 0, 7);
    ok = !IsInCheck(board, white);
  } else if (stage <= 15) {
    const int kind = kWhitePieceOfStage[stage - 12];
    if (kind == p) {
      // The exercise piece comes last, on its own stage.
      search.squares[stage] = kNoSquare;
      // With kNoSquare stored, backing up over this stage finds nothing to remove, rather than a
      // square left from an earlier try.
      ok = true;
    } else {
      const int sn = PlaceForStage(search, board, white | kind, 0, 7);
      ok = !IsInCheck(board, black);
      if (ok && !mates) {
        MoveList& moves = Moves();
        GenerateLegalMoves(board, moves, white);
        // All four limits are zero: before the exercise piece arrives, no White move may give
        // check.
        ok = CountCheckingMoves(board, moves, p, false, 0, 0, 0, 0);
      } else if (ok && p != kQueen) {
        // For mate, a supporting piece must bear on the area around Black's King (s[0]), unless
        // the exercise piece is a queen.
        ok = AttacksKingZone(board, sn, s[0], false);
      }
    }
  } else {
    PlaceForStage(search, board, white | p, 0, 7);
    ok = !IsInCheck(board, black);
    if (ok) {
      MoveList& moves = Moves();
      GenerateLegalMoves(board, moves, white);
      // The limits ask for exactly one flagged move by the exercise kind and none by another. A
      // rook that could check from two squares counts 2 against a maximum of 1 and fails. The loop
      // below can therefore stop at its first match.
      ok = CountCheckingMoves(board, moves, p, mates, 1, 1, 0, 0);
      if (ok) {
        const std::uint16_t flag = mates ? kMoveMate : kMoveCheck;
        for (const MoveRecord& move : moves) {
          if (!(move.flags & flag)) continue;
          board[kPuzzleAnswerFromIndex] = move.from;
          board[kPuzzleAnswerToIndex] = move.to;
          break;
        }
      }
    }
    next = kPuzzleComplete;
  }
  AdvanceStage(search, board, ok, next);
}

void CheckStep(PuzzleSearch& search, Board88& board) {
  Step(search, board, false);
}
void MateStep(PuzzleSearch& search, Board88& board) {
  Step(search, board, true);
}

}  // namespace

const PuzzlePlan& CheckPlan() {
  static const PuzzlePlan plan{
      {10, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 10}, nullptr, CheckStep, true, true};
  return plan;
}

const PuzzlePlan& MateInOnePlan() {
  static const PuzzlePlan plan{
      {10, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5}, nullptr, MateStep, true, true};
  return plan;
}

}  // namespace qv
