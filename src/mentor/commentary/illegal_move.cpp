/*
 * Builds its answer in two strings, display commands and sentence, and appends them in that order
 * once a case has been chosen. ExplainIllegalMove settles an empty square or an enemy piece at
 * once. Otherwise it generates the side's moves, looks the wanted one up and hands castling, a
 * king left in check and pawn moves to their own helpers. Other pieces are judged by ray geometry.
 * Directions, distances and blockers all rest on the step table, so its order matters to several
 * functions. The wording comes from CommentaryText rows.
 */
#include "mentor/commentary/illegal_move.h"

#include <cstdlib>

#include "chess/notation.h"
#include "mentor/commentary/display_commands.h"
#include "mentor/commentary/message_table.h"

namespace qv {
namespace {

// Row 0 is rank 8, so a step up the board is -16. Straight directions must stay at 1 to 4 and
// diagonals at 5 to 8: the rook, bishop and pawn tests compare against that split.
constexpr int kSteps[9] = {0, -16, 1, 16, -1, -15, 17, 15, -17};
// Two rows and one file, or one row and two files: 31 is 2 * 16 - 1, and 14 is 16 - 2.
constexpr int kKnightJumps[8] = {-31, 18, 31, -18, -14, 33, 14, -33};

char ArrowCode(int colour) {
  return colour == kBlack ? 'B' : 'W';
}

// The board's stored king square is used only if the king really stands there; otherwise the board
// is scanned. Without a king the answer is kNoSquare, which FirstAttacker accepts.
int KingSquareOf(const Board88& board, int side) {
  const int square = board[side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (OnBoard(square) && board[square] == (side | kKing)) return square;
  for (int s = 0; s < 128; ++s) {
    if (OnBoard(s) && board[s] == (side | kKing)) return s;
  }
  return kNoSquare;
}

// The square of an enemy piece attacking square, 255 when none.
int FirstAttacker(const Board88& board, int square, int enemy) {
  if (!OnBoard(square)) return kNoSquare;
  std::uint8_t last = kNoSquare;
  return FindAttackers(board, square, enemy, 1, last) > 0 ? last : kNoSquare;
}

// The legal destinations of the piece on from, as square names.
std::string LegalTargets(const MoveList& moves, int from) {
  std::string squares;
  for (const MoveRecord& move : moves) {
    if (move.from != from || (move.flags & kMoveIllegal) != 0) continue;
    const std::string name = SquareName(move.to);
    // Moves that differ only in the promotion piece share a destination, so a name already in the
    // list is not added again.
    if (squares.find(name) == std::string::npos) squares += name;
  }
  return squares;
}

// A piece without a legal move gets no highlight command.
void HighlightTargets(const MoveList& moves, int from, std::string& commands) {
  const std::string squares = LegalTargets(moves, from);
  if (!squares.empty()) WriteHighlightText(squares, true, commands);
}

std::string Row(int id, int key1 = 0, int key2 = 0) {
  return CommentaryText(id, key1, key2);
}

// Reports the first obstacle only, and occupied squares come before attacked ones.
void ExplainCastling(const Board88& board, int side, int from, int to, std::string& commands,
                     std::string& sentence) {
  const bool shortSide = to > from;
  const int step = shortSide ? 1 : -1;
  // On the long side the square next to the rook must be empty too, although the king does not
  // cross it; the attack tests below leave it out.
  const int between = shortSide ? 2 : 3;
  for (int i = 1; i <= between; ++i) {
    const int square = from + step * i;
    if (board[square] == 0) continue;
    WriteHighlight(square, true, commands);
    FormatSquareSentence(KindOf(board[square]), square, kRowCastlingBlocked, shortSide ? 1 : 0, "",
                         sentence);
    return;
  }
  const int enemy = OtherSide(side);
  // Only a two-square king move is tested for check. The king's own square comes first, then its
  // destination, then the square it passes.
  if (std::abs(to - from) == 2) {
    const int passed = from + step;
    if (const int a = FirstAttacker(board, from, enemy); a != kNoSquare) {
      WriteArrow(a, from, ArrowCode(enemy), true, commands);
      sentence += Row(kRowCastlingOutOfCheck);
    } else if (const int b = FirstAttacker(board, to, enemy); b != kNoSquare) {
      WriteArrow(b, to, ArrowCode(enemy), true, commands);
      sentence += Row(kRowKingWouldBeInCheck);
    } else if (const int c = FirstAttacker(board, passed, enemy); c != kNoSquare) {
      WriteArrow(c, passed, ArrowCode(enemy), true, commands);
      sentence += Row(kRowCastlingThroughCheck);
    } else {
      // With the path empty and none of the three squares attacked, a lost castling right is the
      // explanation that remains.
      sentence += Row(kRowCastlingRightLost);
    }
    return;
  }
  // The king was dropped too far, for example from e1 onto h1: the arrow shows e1 to g1, the move
  // castling expects.
  WriteArrow(from, from + 2 * step, ArrowCode(side), true, commands);
  sentence += Row(kRowCastlingKingSteps);
}

// The king would stand in check after the move: who gives it.
void ExplainKingInCheck(const Board88& board, int side, MoveRecord move, std::string& commands,
                        std::string& sentence) {
  const int enemy = OtherSide(side);
  const int king = KingSquareOf(board, side);
  const bool kingMove = move.from == king;
  // Taken before the move is made, so that an old check can be told from a new one.
  const int before = FirstAttacker(board, king, enemy);
  Board88 work = board;
  MakeMove(move, work);
  const int kingAfter = kingMove ? move.to : king;
  const int after = FirstAttacker(work, kingAfter, enemy);
  UnmakeMove(move, work);
  if (after == kNoSquare) {
    sentence += Row(kingMove ? kRowKingWouldBeInCheck : kRowUncoversKing);
    return;
  }
  // The same attacker before and after means the check was not met: with a rook on e8, a king
  // going from e1 to e2 is still in check. When a pinned piece moves away, before is kNoSquare and
  // after is the pinning piece, so the king was uncovered.
  const int id = before == after ? kRowStillInCheck
                 : kingMove      ? kRowKingWouldBeInCheck
                                 : kRowUncoversKing;
  WriteArrow(after, kingMove ? move.to : king, ArrowCode(enemy), true, commands);
  // The attacker belongs to the other side and has not moved, so the original board still shows
  // its kind.
  FormatSquareSentence(KindOf(board[after]), after, id, 0, "", sentence);
}

// The tests go from shape to circumstances: impossible geometry, backwards, a double step away
// from the start row, and only then what stands on the squares. Later branches rely on the earlier
// ones, so a diagonal reaching the end is one step forward.
void ExplainPawn(const Board88& board, int side, int from, int to, const MoveList& moves,
                 std::string& commands, std::string& sentence) {
  const int dir = RayDirectionOf(from, to);
  const int distance = dir != 0 ? RayDistanceOf(from, to, dir) : 0;
  const bool diagonal = dir >= 5;
  const bool backwards =
      side == kWhite ? (dir == 3 || dir == 6 || dir == 7) : (dir == 1 || dir == 5 || dir == 8);
  auto withTargets = [&](int id) {
    HighlightTargets(moves, from, commands);
    sentence += Row(id);
  };
  if (dir == 0 || dir == 2 || dir == 4 || distance > 2 || (distance == 2 && diagonal)) {
    withTargets(kRowPawnDoesNotMoveSo);
    return;
  }
  if (backwards) {
    withTargets(kRowPawnBackwards);
    return;
  }
  const int startRow = side == kWhite ? 6 : 1;
  if (!diagonal && distance == 2 && RowOf(from) != startRow) {
    withTargets(kRowPawnTwoSteps);
    return;
  }
  const int target = board[to];
  if (!diagonal) {
    if (target != 0 && ColourOf(target) == side) {
      WriteHighlight(to, true, commands);
      FormatSquareSentence(KindOf(target), to, kRowPawnBlocked, 0, "", sentence);
    } else if (target != 0) {
      sentence += Row(kRowPawnCapturesDiagonally);
    } else if (const int middle = from + RayStep(dir); distance == 2 && board[middle] != 0) {
      WriteHighlight(middle, true, commands);
      FormatSquareSentence(KindOf(board[middle]), middle, kRowPawnBlocked, 0, "", sentence);
    } else {
      withTargets(kRowPawnDoesNotMoveSo);
    }
    return;
  }
  if (target != 0 && ColourOf(target) == side) {
    sentence += Row(kRowOwnPieceThere);
    return;
  }
  // The square next to the pawn on the destination's file. For e5 to d6 that is 52 + (3 - 4) = 51,
  // d5; an enemy pawn there with d6 empty suggests an en passant attempt.
  const int beside = from + (FileOf(to) - FileOf(from));
  const bool enemyPawnBeside =
      OnBoard(beside) && board[beside] == (OtherSide(side) | kPawn) && target == 0;
  sentence += Row(enemyPawnBeside ? kRowEnPassantNotNow : kRowPawnDiagonalOnlyToCapture);
}

}  // namespace

int RayStep(int dir) {
  return dir >= 1 && dir <= 8 ? kSteps[dir] : 0;
}

int RayDirectionOf(int from, int to) {
  const int diff = to - from;
  for (int dir = 1; dir <= 8; ++dir) {
    const int step = kSteps[dir];
    // The division below uses absolute values, so the signs must agree or the opposite direction
    // would match.
    if ((diff < 0) != (step < 0)) continue;
    // The limit of 8 keeps step 1 from matching everything: a difference of 16 gives quotient 16
    // for direction 2, is refused, and matches direction 3 with quotient 1.
    if (std::abs(diff) % std::abs(step) == 0 && std::abs(diff) / std::abs(step) < 8) return dir;
  }
  return 0;
}

// An invalid direction has step 0 and gives distance 0 instead of a division by zero.
int RayDistanceOf(int from, int to, int dir) {
  const int step = RayStep(dir);
  return step != 0 ? std::abs(to - from) / std::abs(step) : 0;
}

// Castling rights, blockers and attacks are not considered here. Dropping the king on the rook
// itself also counts.
bool IsCastlingAttempt(const Board88& board, int side, int from, int to) {
  if (!OnBoard(from) || !OnBoard(to) || board[from] != (side | kKing)) return false;
  const int home = side == kWhite ? kSquareE1 : kSquareE8;
  if (from != home || RowOf(to) != RowOf(from) || std::abs(to - from) <= 1) return false;
  const int corner = to > from ? home + 3 : home - 4;
  return board[corner] == (side | kRook);
}

bool CanMoveLikeThat(const Board88& board, int from, int to) {
  if (!OnBoard(from) || !OnBoard(to) || from == to || board[from] == 0) return false;
  const int kind = KindOf(board[from]);
  if (kind == kKnight) {
    for (int jump : kKnightJumps) {
      if (to - from == jump) return true;
    }
    return false;
  }
  const int dir = RayDirectionOf(from, to);
  if (dir == 0) return false;
  switch (kind) {
    case kKing:
      return RayDistanceOf(from, to, dir) == 1;
    case kQueen:
      return true;
    case kRook:
      return dir <= 4;
    case kBishop:
      return dir >= 5;
    default:
      return false;
  }
}

int FirstOccupiedOnRay(const Board88& board, int from, int dir) {
  const int step = RayStep(dir);
  if (step == 0 || !OnBoard(from)) return from;
  // Past the h-file or a-file the index falls into the off-board columns, so the walk stops at the
  // edge instead of wrapping to another row.
  for (int square = from + step; OnBoard(square); square += step) {
    if (board[square] != 0) return square;
  }
  return from;
}

// The kind picks the row variant, and the text is appended to out, not assigned.
void FormatSquareSentence(int kind, int square, int textId, int key1, const std::string& prefix,
                          std::string& out) {
  const std::string fill = prefix + CommentaryText(kRowSquareInWords, square, 7);
  out += FillRow(CommentaryText(textId, key1, kind), fill);
}

void ExplainIllegalMove(const Board88& board, int side, int from, int to, std::string& out) {
  ResetDisplayFlags();
  if (!OnBoard(from) || !OnBoard(to) || (side != kWhite && side != kBlack)) return;
  std::string commands;
  std::string sentence;
  const int piece = board[from];
  if (piece == 0) {
    sentence = Row(kRowNoPieceThere);
  } else if (ColourOf(piece) != side) {
    sentence = Row(kRowEnemyPiece);
  } else {
    Board88 work = board;
    MoveList moves;
    std::uint16_t legal = 0;
    GenerateMoves(work, moves, legal, side, true);
    MoveRecord wanted;
    wanted.from = static_cast<std::uint8_t>(from);
    wanted.to = static_cast<std::uint8_t>(to);
    const int kind = KindOf(piece);
    // The drop names no promotion piece, so a pawn move to either end row is looked up with
    // promotion flags already set.
    if (kind == kPawn && (RowOf(to) == 0 || RowOf(to) == 7)) wanted.flags = kMovePromotion | 1;
    const int found = FindMove(wanted, moves);
    const int target = board[to];
    const bool legalMove = found < moves.count && (moves[found].flags & kMoveIllegal) == 0;
    // Must precede the general branches, where a king moving two squares would be reported as a
    // piece that does not move so.
    if (IsCastlingAttempt(board, side, from, to) && !legalMove) {
      // A castling the rules allow is answered below like any legal move.
      ExplainCastling(board, side, from, to, commands, sentence);
    } else if (found < moves.count) {
      if ((moves[found].flags & kMoveIllegal) != 0)
        ExplainKingInCheck(board, side, moves[found], commands, sentence);
      else
        sentence = Row(kRowLegalAfterAll);
    } else if (kind == kPawn) {
      ExplainPawn(board, side, from, to, moves, commands, sentence);
    } else if (!CanMoveLikeThat(board, from, to)) {
      HighlightTargets(moves, from, commands);
      sentence = Row(kRowPieceDoesNotMoveSo, kind, RayDirectionOf(from, to));
    } else if (target == 0 || ColourOf(target) != side) {
      // A knight's jump has direction 0, so the search returns from itself and the other sentence
      // is used. An enemy piece on the destination is no blocker either.
      const int blocker = FirstOccupiedOnRay(board, from, RayDirectionOf(from, to));
      if (blocker != from && blocker != to) {
        WriteHighlight(blocker, true, commands);
        FormatSquareSentence(KindOf(board[blocker]), blocker, kRowPieceInTheWay, 0, "", sentence);
      } else {
        sentence = Row(kRowPieceDoesNotMoveSo, kind, RayDirectionOf(from, to));
      }
    } else {
      sentence = Row(kRowOwnPieceThere);
    }
  }
  out += commands;
  out += sentence;
}

}  // namespace qv
