// Fork: the exercise piece moves to a square from which it checks the Black
// King and attacks another Black piece; no other White check does as much.
#include "drills/puzzle_plans.h"

namespace qv {

namespace {

// Builds a fork backwards: the target squares come first, then the exercise piece's starting
// square, then the pieces around them. Step records each stage's square in search.squares, and
// later stages read those squares by index. Because a new piece can block a line, ForkStands is
// asked again after each later placement. OnlyForkingCheck plays out rival checks once White's
// supporting pieces arrive, and the last stage adds White's King and confirms that the answer is
// legal.
MoveList& Moves() {
  thread_local MoveList moves;
  return moves;
}

// A defender for the fork square that the exercise piece does not make
// useless (P Rook: B, N or Pawn; P Bishop: R, N or Pawn; P Knight: not N).
bool DefenderSuits(int defender, int piece) {
  switch (piece) {
    case kRook:
      return defender == kBishop || defender == kKnight || defender == kPawn;
    case kBishop:
      return defender == kRook || defender == kKnight || defender == kPawn;
    case kKnight:
      return defender != kKnight;
    default:
      return true;
  }
}

// The fork square still holds: defended where it must be, reachable by the
// exercise piece, and from it the piece hits the King and the forked piece.
bool ForkStands(const PuzzleSearch& search, const Board88& board) {
  // The fork square s[1] is empty during the build, so attacks from it are asked with the exercise
  // piece's code, while Hits uses the piece standing on the square. A missing defender (kNoSquare)
  // means none was needed.
  const auto& s = search.squares;
  const int code = search.side | search.piece;
  return (s[4] == kNoSquare || Hits(board, s[4], s[1])) && Hits(board, s[3], s[1]) &&
         AttacksSquare(board, code, s[1], s[2], false) &&
         AttacksSquare(board, code, s[1], s[0], false);
}

// No White move mates, and no check other than the answer lands where the
// moved piece hits one of the targets.
bool OnlyForkingCheck(const PuzzleSearch& search, Board88& board,
                      std::initializer_list<int> targets) {
  MoveList& moves = Moves();
  GenerateLegalMoves(board, moves, search.side);
  if (AnyMateFlagged(moves)) return false;
  const auto& s = search.squares;
  for (MoveRecord& move : moves) {
    if (!(move.flags & kMoveCheck)) continue;
    if (move.from == s[3] && move.to == s[1]) continue;
    MakeMove(move, board);
    bool hits = false;
    // A target that was just captured is skipped, since the moved piece now stands there. The
    // result is kept in hits so that the move is taken back before either outcome.
    for (const int target : targets)
      if (OnBoard(target) && target != move.to && Hits(board, move.to, target)) hits = true;
    UnmakeMove(move, board);
    if (hits) return false;
  }
  return true;
}

void Step(PuzzleSearch& search, Board88& board) {
  const int stage = search.stage;
  const int white = search.side;
  const int black = OtherSide(white);
  const int p = search.piece;
  const int code = white | p;
  // Roles by index: s[0] Black's King, s[1] the fork square, s[2] the forked piece, s[3] the
  // exercise piece's start, s[4] the fork square's defender.
  auto& s = search.squares;
  bool ok = false;
  int next = stage + 1;
  switch (stage) {
    case 0:
      ClearBoard(board);
      board[kPuzzleKindIndex] = kPuzzleFork;
      PlaceForStage(search, board, black | kKing, 0, 7);
      ok = true;
      break;
    case 1: {
      // The fork square: tried, then emptied again.
      const int s1 = PlaceForStage(search, board, code, 0, 7);
      ok = Hits(board, s1, s[0]);
      // Only the square is kept. Since it is empty again, a later piece may land on it, which is
      // why later stages test sn != s[1].
      RemovePlacedPiece(board, s1);
      break;
    }
    case 2: {
      int forked = DrawPieceKind(search);
      // A forked piece of the same kind would attack the fork square in return.
      while (forked == p)
        forked = DrawPieceKind(search);
      const int s2 = PlaceForStage(search, board, black | forked, 0, 7);
      // The king is tested again because the new piece may stand in between. At a distance of 3,
      // one king step still leaves 2, so the king cannot step next to the forked piece to guard
      // it. A forking queen must not be open to capture by the forked piece; for other kinds stage
      // 4 handles that with a defender.
      ok = AttacksSquare(board, code, s[1], s2, false) &&
           AttacksSquare(board, code, s[1], s[0], false) && KingDistance(s[0], s2) >= 3 &&
           (p != kQueen || !Hits(board, s2, s[1]));
      break;
    }
    case 3: {
      const int s3 = PlaceForStage(search, board, code, 0, 7);
      ok = Hits(board, s3, s[1]) && !Hits(board, s3, s[0]) && !Hits(board, s3, s[2]);
      if (ok) {
        MoveList& moves = Moves();
        GenerateLegalMoves(board, moves, white);
        ok = !AnyMateFlagged(moves);
        for (const MoveRecord& move : moves) {
          if (!ok) break;
          if (!(move.flags & kMoveCheck) || (move.from == s3 && move.to == s[1])) continue;
          // The exercise piece is White's only piece so far, so its code can be tested from any
          // destination without playing the move.
          if (AttacksSquare(board, code, move.to, s[2], false)) ok = false;
        }
      }
      break;
    }
    case 4:
      // A rook forking a queen along a file can be taken by her, so it needs a defender; a knight
      // forking a rook out of the king's reach needs none.
      if (!Hits(board, s[2], s[1]) && !Hits(board, s[0], s[1])) {
        s[4] = kNoSquare;
        ok = true;
      } else {
        int defender = Draw(search, 5) + 1;
        while (!DefenderSuits(defender, p))
          defender = Draw(search, 5) + 1;
        const int s4 = defender == kPawn ? PlaceForStage(search, board, white | kPawn, 1, 6)
                                         : PlaceForStage(search, board, white | defender, 0, 7);
        ok = Hits(board, s4, s[1]) && Hits(board, s[3], s[1]) && !Hits(board, s4, s[0]) &&
             !Hits(board, s4, s[2]);
      }
      break;
    case 5:
    case 6:
    case 7: {
      const int sn = PlaceForStage(search, board, black | kPawn, 1, 6);
      // A pawn may guard neither the fork square nor the forked piece, or Black could answer the
      // fork by recapturing.
      ok = sn != s[1] && ForkStands(search, board) && !Hits(board, sn, s[1]) &&
           !Hits(board, sn, s[2]);
      break;
    }
    case 8:
    case 9:
    case 10: {
      // The ranges mirror each other by row 7 - r: 2..6 for one side becomes 5..1 for the other.
      const int sn = white == kWhite ? PlaceForStage(search, board, white | kPawn, 2, 6)
                                     : PlaceForStage(search, board, white | kPawn, 1, 5);
      ok = sn != s[1] && ForkStands(search, board) && !Hits(board, sn, s[0]) &&
           !Hits(board, sn, s[2]);
      break;
    }
    case 11:
    case 12: {
      const int sn = PlaceForStage(search, board, black | DrawPieceKind(search), 0, 7);
      // Through mode looks past White's pieces, so a guard hidden behind one also counts. The
      // exercise piece may not attack the newcomer already.
      ok = sn != s[1] && ForkStands(search, board) && !HitsThrough(board, sn, s[1]) &&
           !HitsThrough(board, sn, s[2]) && !Hits(board, s[3], sn);
      break;
    }
    case 13:
    case 14: {
      int kind = DrawPieceKind(search);
      while (kind == p)
        kind = DrawPieceKind(search);
      const int sn = PlaceForStage(search, board, white | kind, 0, 7);
      ok = sn != s[1] && ForkStands(search, board);
      // A supporting piece may attack no target and may not even guard the fork square.
      for (const int target : {s[0], s[2], s[1], s[11], s[12]})
        if (ok && Hits(board, sn, target)) ok = false;
      if (ok) ok = OnlyForkingCheck(search, board, {s[2], s[11], s[12]});
      break;
    }
    default: {
      s[15] = kNoSquare;
      const int sn = white == kWhite ? PlaceForStage(search, board, white | kKing, 4, 7)
                                     : PlaceForStage(search, board, white | kKing, 0, 3);
      ok = sn != s[1] && ForkStands(search, board) && !Hits(board, sn, s[2]) &&
           !IsInCheck(board, white);
      // Pins against White's King can exist only now that it stands on the board, and one could
      // make the answer illegal, so the move list is generated again.
      if (ok) {
        MoveList& moves = Moves();
        GenerateLegalMoves(board, moves, white);
        bool answerLegal = false;
        for (const MoveRecord& move : moves)
          if (move.from == s[3] && move.to == s[1]) answerLegal = true;
        ok = answerLegal && !AnyMateFlagged(moves);
      }
      next = kPuzzleComplete;
      break;
    }
  }
  // The answer is written only when the last stage succeeded; a failed try leaves those bytes
  // alone.
  if (AdvanceStage(search, board, ok, next) && search.stage == kPuzzleComplete) {
    board[kPuzzleAnswerFromIndex] = s[3];
    board[kPuzzleAnswerToIndex] = s[1];
  }
}

}  // namespace

const PuzzlePlan& ForkPlan() {
  static const PuzzlePlan plan{
      {100, 20, 15, 15, 10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4}, nullptr, Step, true, false};
  return plan;
}

}  // namespace qv
