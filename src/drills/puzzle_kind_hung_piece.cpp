// Hung piece: the exercise piece attacks four Black pieces of which only one
// is protected by none; no kings, no pawns.
#include "drills/puzzle_plans.h"

namespace qv {

namespace {

void Start(PuzzleSearch& search) {
  search.drawn[0] = DrawPieceKind(search);  // the victim's kind
}

// Whether target is protected, through the exercise piece, by one of the
// pieces on the listed stages' squares.
bool ProtectedBy(const Board88& board, int target, std::initializer_list<int> from) {
  for (const int square : from)
    if (HitsThrough(board, square, target)) return true;
  return false;
}

void Step(PuzzleSearch& search, Board88& board) {
  const int stage = search.stage;
  const int black = OtherSide(search.side);
  const auto& s = search.squares;
  bool ok = false;
  switch (stage) {
    case 0:
      ClearBoard(board);
      board[kPuzzleKindIndex] = kPuzzleHungPiece;
      PlaceForStage(search, board, search.side | search.piece, 1, 6, 1, 6);
      ok = true;
      break;
    case 1:
      PlaceForStage(search, board, black | search.drawn[0], 0, 7);
      ok = Hits(board, s[0], s[1]);
      break;
    default: {
      const int sn = PlaceForStage(search, board, black | DrawPieceKind(search), 0, 7);
      if (sn == kNoSquare) break;
      const bool guardsVictim = HitsThrough(board, sn, s[1]);
      if (stage <= 4) {
        ok = !guardsVictim;
        for (int i = 1; i <= stage && ok; ++i)
          ok = Hits(board, s[0], s[i]);
        if (ok && stage == 3) ok = ProtectedBy(board, s[3], {s[1], s[2]});
        if (ok && stage == 4) ok = ProtectedBy(board, s[4], {s[1], s[2], s[3]});
      } else {
        ok = !Hits(board, s[0], sn) && !guardsVictim &&
             ProtectedBy(board, s[2], {s[1], s[3], s[4], sn}) &&
             ProtectedBy(board, s[3], {s[1], s[2], s[4], sn}) &&
             ProtectedBy(board, s[4], {s[1], s[2], s[3], sn});
      }
      break;
    }
  }
  if (AdvanceStage(search, board, ok, stage == 7 ? kPuzzleComplete : stage + 1) &&
      search.stage == kPuzzleComplete) {
    board[kPuzzleAnswerFromIndex] = s[0];
    board[kPuzzleAnswerToIndex] = s[1];
  }
}

}  // namespace

const PuzzlePlan& HungPiecePlan() {
  static const PuzzlePlan plan{{200, 20, 30, 30, 30, 30, 30, 30}, Start, Step, false, false};
  return plan;
}

}  // namespace qv
