/*
 * Turns squares, pieces and moves into brace commands appended to a caller's string, where a
 * letter before the colon names the action. Single-mark writers feed the script writers, which
 * express a whole move or its take-back as several commands in playing order. Highlights, ghosts
 * and arrows written with their flag set are also remembered per thread, so a later cleanup on
 * that same thread emits just the clearing commands needed. Most writers append nothing when given
 * a square off the board.
 */
#include "mentor/commentary/display_commands.h"

#include <vector>

#include "chess/notation.h"

namespace qv {
namespace {

struct PendingMarks {
  bool highlights = false;
  bool ghosts = false;
  bool arrows = false;
};

// Each thread has its own marks, so a cleanup must run on the thread that wrote them.
PendingMarks& Pending() {
  thread_local PendingMarks marks;
  return marks;
}

void Group(std::string& out, std::string_view head, std::string_view body) {
  out += '{';
  out += head;
  out += body;
  out += '}';
}

}  // namespace

std::string PieceCode(int piece) {
  std::string code;
  code += ColourOf(piece) == kBlack ? 'B' : 'W';
  const int kind = KindOf(piece);
  // The letters are indexed by kind, so their order must match the kind numbering; a kind above
  // the pawn gives '?'.
  code += kind <= kPawn ? "KQRBNP"[kind] : '?';
  return code;
}

void WriteHighlight(int square, bool flag, std::string& out) {
  if (!OnBoard(square)) return;
  Group(out, "H:", SquareName(square));
  if (flag) Pending().highlights = true;
}

void WriteHighlightText(std::string_view squares, bool flag, std::string& out) {
  Group(out, "H:", squares);
  if (flag) Pending().highlights = true;
}

void WriteHighlightFileRun(int file, int fromRow, int toRow, bool flag, std::string& out) {
  if (file < 0 || file > 7 || fromRow < 0 || fromRow > 7 || toRow < 0 || toRow > 7) return;
  std::string squares;
  const int step = toRow >= fromRow ? 1 : -1;
  // The end test follows the append, so both ends are included and equal rows give one square:
  // rows 6 to 4 yield 6, 5, 4.
  for (int row = fromRow;; row += step) {
    squares += SquareName(SquareOf(row, file));
    if (row == toRow) break;
  }
  WriteHighlightText(squares, flag, out);
}

void WriteGhost(int piece, int square, bool flag, std::string& out) {
  if (!OnBoard(square) || piece == 0) return;
  Group(out, "G:", PieceCode(piece) + SquareName(square));
  if (flag) Pending().ghosts = true;
}

void WriteRemovePiece(int square, std::string& out) {
  if (OnBoard(square)) Group(out, "X:", SquareName(square));
}

void WriteArrow(int from, int to, char colourCode, bool flag, std::string& out) {
  if (!OnBoard(from) || !OnBoard(to)) return;
  Group(out, "A:", std::string(1, colourCode) + SquareName(from) + SquareName(to));
  if (flag) Pending().arrows = true;
}

void WriteMove(int from, int to, std::string& out) {
  if (OnBoard(from) && OnBoard(to)) Group(out, "S:", SquareName(from) + SquareName(to));
}

void WriteMoveNoAnimation(int from, int to, std::string& out) {
  if (OnBoard(from) && OnBoard(to)) Group(out, "Sx:", SquareName(from) + SquareName(to));
}

void WritePutPiece(int piece, int square, std::string& out) {
  if (OnBoard(square) && piece != 0) Group(out, "P:", PieceCode(piece) + SquareName(square));
}

void WriteVoice(std::string_view clip, std::string& out) {
  Group(out, "W:", clip);
}

void WriteDelay(int ms, std::string& out) {
  Group(out, "D:", std::to_string(ms));
}

void WriteVoiceDelay(int ms, std::string& out) {
  Group(out, "W:Delay", std::to_string(ms));
}

// Without reset the marks stay pending, and the next cleanup writes the same clearing commands
// again.
void WriteCleanup(bool reset, std::string& out) {
  PendingMarks& marks = Pending();
  if (marks.highlights) out += "{C}";
  if (marks.ghosts) out += "{O}";
  if (marks.arrows) out += "{R}";
  if (reset) marks = {};
}

void ResetDisplayFlags() {
  Pending() = {};
}

void WriteMoveScript(const MoveRecord& move, int side, std::string& out) {
  if (!OnBoard(move.from) || !OnBoard(move.to)) return;
  WriteMove(move.from, move.to, out);
  if ((move.flags & kMovePromotion) != 0) {
    // Written after the move, so the new piece replaces the pawn already on the destination; the
    // kind comes from the flag bits, the colour from side.
    WritePutPiece(side | (move.flags & kPromotionKindMask), move.to, out);
  } else if ((move.flags & kMoveEnPassant) != 0) {
    // The pawn taken stands beside the mover, behind the destination.
    WriteRemovePiece(side == kWhite ? move.to + 16 : move.to - 16, out);
  } else if ((move.flags & kMoveKingCastle) != 0) {
    // The king's move is already written; this brings the rook from the corner beside its
    // destination to the square it crossed.
    WriteMove(move.to + 1, move.from + 1, out);
  } else if ((move.flags & kMoveQueenCastle) != 0) {
    // On this wing the corner lies two files beyond the king's destination.
    WriteMove(move.to - 2, move.from - 1, out);
  }
}

void WriteTakeBackScript(const MoveRecord& move, int side, std::string& out) {
  if (!OnBoard(move.from) || !OnBoard(move.to)) return;
  WriteMoveNoAnimation(move.to, move.from, out);
  if ((move.flags & kMovePromotion) != 0) WritePutPiece(side | kPawn, move.from, out);
  // The captured piece returns after the mover has left, since both may share the destination
  // square; en passant uses its own captured square.
  if ((move.flags & (kMoveCapture | kMoveEnPassant)) != 0 && move.capturedPiece != 0)
    WritePutPiece(move.capturedPiece, move.capturedSquare, out);
  if ((move.flags & kMoveKingCastle) != 0)
    WriteMoveNoAnimation(move.from + 1, move.to + 1, out);
  else if ((move.flags & kMoveQueenCastle) != 0)
    WriteMoveNoAnimation(move.from - 1, move.to - 2, out);
}

// Undoes the moves from the last back to fromIndex, leaving earlier ones played: count 5 and
// fromIndex 2 take back moves 4, 3 and 2. Playing happens on copies, so the caller's board and
// line stay unchanged.
void WriteLineTakeBack(const Board88& board, int side, std::span<const MoveRecord> line, int count,
                       int fromIndex, std::string& out) {
  if (count > static_cast<int>(line.size())) count = static_cast<int>(line.size());
  if (count <= 0) return;
  Board88 work = board;
  std::vector<MoveRecord> played(line.begin(), line.begin() + count);
  std::vector<int> sides;
  int mover = side;
  for (MoveRecord& move : played) {
    sides.push_back(mover);
    MakeMove(move, work);
    mover = OtherSide(mover);
  }
  for (int i = count - 1; i >= fromIndex && i >= 0; --i)
    WriteTakeBackScript(played[static_cast<std::size_t>(i)], sides[static_cast<std::size_t>(i)],
                        out);
}

void AppendListItem(std::string& list, std::string_view item, bool withComma) {
  if (item.empty() || item == "?") return;
  const std::size_t comma = withComma && !list.empty() ? 2 : 0;
  // An item that would bring the list to 79 characters is dropped whole: at 70 characters, a comma
  // and six more fit, seven do not. A shorter item may still fit later.
  if (list.size() + comma + item.size() >= 79) return;
  if (comma != 0) list += ", ";
  list += item;
}

}  // namespace qv
