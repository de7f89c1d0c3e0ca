// Mate in two: a lone Black King, White's King and three supporting pieces;
// the exercise piece has exactly one square from which every Black reply can
// be met by mate, and no White move mates at once.
#include "drills/puzzle_plans.h"

namespace qv {

namespace {

MoveList& Moves() {
  thread_local MoveList moves;
  return moves;
}

// A drawn supporting kind: Rook, Bishop or Knight.
int DrawMinorOrRook(PuzzleSearch& search) {
  return Draw(search, 3) + 2;
}

void Start(PuzzleSearch& search) {
  auto& h = search.drawn;
  const int p = search.piece;
  if (p == kQueen) {
    h[0] = DrawMinorOrRook(search);
    h[1] = DrawMinorOrRook(search);
    h[2] = DrawMinorOrRook(search);
    // The three are never all alike.
    if (h[0] == h[1])
      while (h[2] == h[1])
        h[2] = DrawMinorOrRook(search);
  } else if (p >= kRook && p <= kKnight) {
    h[0] = kQueen;
    h[1] = DrawMinorOrRook(search);
    h[2] = DrawMinorOrRook(search);
    while (h[2] == h[1] && h[2] == p)
      h[2] = DrawMinorOrRook(search);
  }
  // Any other piece keeps the kinds of the previous build.
}

void Step(PuzzleSearch& search, Board88& board) {
  const int stage = search.stage;
  const int white = search.side;
  const int black = OtherSide(white);
  const int code = white | search.piece;
  const auto& s = search.squares;
  bool ok = false;
  int next = stage + 1;
  switch (stage) {
    case 0:
      ClearBoard(board);
      board[kPuzzleKindIndex] = kPuzzleMateInTwo;
      PlaceForStage(search, board, black | kKing, 1, 6, 1, 6);
      ok = true;
      break;
    case 1:
      PlaceForStage(search, board, white | kKing, 0, 7);
      ok = !IsInCheck(board, white);
      break;
    case 2:
    case 3:
    case 4:
      PlaceForStage(search, board, white | search.drawn[stage - 2], 0, 7);
      ok = !IsInCheck(board, black);
      break;
    case 5: {
      // Where the exercise piece goes: tried, then emptied again.
      const int s5 = PlaceForStage(search, board, code, 0, 7);
      ok = s5 != kNoSquare && AllRepliesAllowMate(board, black);
      RemovePlacedPiece(board, s5);
      break;
    }
    default: {
      const int s6 = PlaceForStage(search, board, code, 0, 7);
      ok = !IsInCheck(board, black) && Hits(board, s6, s[5]);
      if (ok) {
        MoveList& moves = Moves();
        GenerateLegalMoves(board, moves, white);
        bool keyLegal = false;
        for (const MoveRecord& move : moves)
          if (move.from == s6 && move.to == s[5]) keyLegal = true;
        ok = keyLegal && !AnyMateFlagged(moves);
        // Every other move leaves Black a reply that escapes mate.
        for (int i = 0; ok && i < moves.count; ++i) {
          MoveRecord move = moves[i];
          if (move.from == s6 && move.to == s[5]) continue;
          MakeMove(move, board);
          ok = !AllRepliesAllowMate(board, black);
          UnmakeMove(move, board);
        }
      }
      next = kPuzzleComplete;
      break;
    }
  }
  if (AdvanceStage(search, board, ok, next) && search.stage == kPuzzleComplete) {
    board[kPuzzleAnswerFromIndex] = s[6];
    board[kPuzzleAnswerToIndex] = s[5];
  }
}

}  // namespace

const PuzzlePlan& MateInTwoPlan() {
  static const PuzzlePlan plan{{1000, 3, 3, 3, 3, 3, 3}, Start, Step, true, true};
  return plan;
}

}  // namespace qv
