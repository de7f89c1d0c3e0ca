// Pin: the exercise piece moves to a square from which it pins a Black piece
// to the King, Queen or Rook behind it; it has no other pinning square, and
// no White supporting piece can pin on its own.
#include "drills/puzzle_plans.h"

namespace qv {

namespace {

struct PinSquares {
  int back;     // S0, the piece behind the pinned one
  int pinning;  // S1, where the exercise piece pins from (empty until played)
  int pinned;   // S2
  int start;    // S3, the exercise piece
  int king;     // S4, White's King
};

PinSquares SquaresOf(const PuzzleSearch& search) {
  const auto& s = search.squares;
  return {s[0], s[1], s[2], s[3], s[4]};
}

// The line still holds: from the pinning square the exercise piece would hit
// the pinned piece, and from the pinned piece's square the one behind it.
bool LineHolds(const PuzzleSearch& search, const Board88& board, const PinSquares& q) {
  const int code = search.side | search.piece;
  return Hits(board, q.start, q.pinning) &&
         AttacksSquare(board, code, q.pinning, q.pinned, false) &&
         AttacksSquare(board, code, q.pinned, q.back, false);
}

// A Black piece of stages 5..7 and 13..14: it neither guards the pinning
// square nor reaches White's King (before or after the answer), and guards
// the back piece only where the pin is worth less than it.
bool BlackPieceFits(const PuzzleSearch& search, Board88& board, const PinSquares& q, int sn) {
  if (sn == kNoSquare || Hits(board, sn, q.pinning) || !LineHolds(search, board, q)) return false;
  if (Hits(board, sn, q.king)) return false;
  {
    TrialMove trial(board, q.start, q.pinning);
    if (Hits(board, sn, q.king)) return false;
  }
  const int backKind = KindOf(board[q.back]);
  if (search.piece <= backKind && Hits(board, sn, q.back)) return false;
  return !HasOtherPinningMove(board, q.start, q.pinning);
}

// A White supporting piece of stages 8..12: no check, no guard of the back
// piece and no pin of its own.
bool WhitePieceFits(const PuzzleSearch& search, const Board88& board, const PinSquares& q, int sn) {
  const int blackKing = board[kBlackKingIndex];
  return sn != kNoSquare && sn != q.pinning && LineHolds(search, board, q) &&
         !Hits(board, sn, blackKing) && !Hits(board, sn, q.back) &&
         !HasOtherPinningMove(board, sn, kNoSquare);
}

void Step(PuzzleSearch& search, Board88& board) {
  const int stage = search.stage;
  const int white = search.side;
  const int black = OtherSide(white);
  const int p = search.piece;
  const int code = white | p;
  const bool forWhite = white == kWhite;
  const PinSquares q = SquaresOf(search);
  auto& s = search.squares;
  bool ok = false;
  switch (stage) {
    case 0:
      ClearBoard(board);
      board[kPuzzleKindIndex] = kPuzzlePin;
      PlaceForStage(search, board, black | Draw(search, 3), 0, 7);
      ok = true;
      break;
    case 1: {
      const int s1 = PlaceForStage(search, board, code, 0, 7);
      ok = Hits(board, s1, q.back) && KingDistance(s1, q.back) >= 2;
      RemovePlacedPiece(board, s1);
      break;
    }
    case 2: {
      const int kind =
          KindOf(board[q.back]) == kRook ? Draw(search, 2) + kBishop : Draw(search, 3) + kRook;
      const int s2 = PlaceForStage(search, board, black | kind, 0, 7);
      ok = AttacksSquare(board, code, q.pinning, s2, false) &&
           !AttacksSquare(board, code, q.pinning, q.back, false) && !Hits(board, s2, q.pinning);
      break;
    }
    case 3: {
      const int s3 = PlaceForStage(search, board, code, 0, 7);
      ok = Hits(board, s3, q.pinning) && !Hits(board, s3, q.pinned) && !Hits(board, s3, q.back) &&
           !HasOtherPinningMove(board, s3, q.pinning);
      break;
    }
    case 4: {
      const int s4 = forWhite ? PlaceForStage(search, board, white | kKing, 4, 7)
                              : PlaceForStage(search, board, white | kKing, 0, 4);
      ok = s4 != q.pinning && Hits(board, q.start, q.pinning) && !Hits(board, q.pinned, s4) &&
           !Hits(board, q.back, s4) && AttacksSquare(board, code, q.pinning, q.pinned, false) &&
           AttacksSquare(board, code, q.pinned, q.back, false);
      if (ok) {
        TrialMove trial(board, q.start, q.pinning);
        ok = !Hits(board, q.back, s4) && !Hits(board, q.pinned, s4);
      }
      break;
    }
    case 5: {
      const bool backIsKing = KindOf(board[q.back]) == kKing;
      int s5 = kNoSquare;
      if (backIsKing) {
        s5 = PlaceForStage(search, board, black | DrawPieceKind(search), 0, 7);
      } else {
        s5 = forWhite ? PlaceForStage(search, board, black | kKing, 0, 4)
                      : PlaceForStage(search, board, black | kKing, 4, 7);
      }
      ok = BlackPieceFits(search, board, q, s5);
      if (ok && !backIsKing) ok = !Hits(board, q.king, s5) && !Hits(board, q.start, s5);
      break;
    }
    case 6:
    case 7:
    case 13:
    case 14: {
      int sn = kNoSquare;
      if (stage <= 7)
        sn = PlaceForStage(search, board, black | DrawPieceKind(search), 0, 7);
      else
        sn = forWhite ? PlaceForStage(search, board, black | kPawn, 1, 5)
                      : PlaceForStage(search, board, black | kPawn, 2, 6);
      ok = BlackPieceFits(search, board, q, sn);
      break;
    }
    case 8:
    case 9:
    case 10: {
      int kind = DrawPieceKind(search);
      if (stage == 8)
        while (kind == p)
          kind = DrawPieceKind(search);
      if (stage == 9)
        while (kind == p || kind == KindOf(board[s[8]]))
          kind = DrawPieceKind(search);
      const int sn = PlaceForStage(search, board, white | kind, 0, 7);
      ok = WhitePieceFits(search, board, q, sn);
      break;
    }
    default: {
      const int sn = forWhite ? PlaceForStage(search, board, white | kPawn, 2, 6)
                              : PlaceForStage(search, board, white | kPawn, 1, 5);
      ok = WhitePieceFits(search, board, q, sn);
      break;
    }
  }
  if (AdvanceStage(search, board, ok, stage == 14 ? kPuzzleComplete : stage + 1) &&
      search.stage == kPuzzleComplete) {
    board[kPuzzleAnswerFromIndex] = s[3];
    board[kPuzzleAnswerToIndex] = s[1];
  }
}

}  // namespace

const PuzzlePlan& PinPlan() {
  static const PuzzlePlan plan{
      {100, 20, 20, 20, 20, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5}, nullptr, Step, true, false};
  return plan;
}

}  // namespace qv
