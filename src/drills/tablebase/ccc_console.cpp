/*
 * Builds the text for showing a chess position, move entries, evaluation marks and cursor control
 * on a console. One shared flag chooses between escape sequences with glyphs and plain letters,
 * and the text builders consult it on each call, so a switch affects later output only. A dump
 * goes from the top rank down: ModeOf classifies a square, CellText turns that into a cell, and
 * the piece lists, castling rights and check state are appended to the right of the board.
 */
#include "drills/tablebase/ccc_console.h"

#include <atomic>
#include <cstdio>

#include "drills/tablebase/ccc_move_text.h"

namespace qv::tb {

namespace {

// Atomic: a search thread may write a dump while the setting changes.
std::atomic<bool> g_colours{true};

// The console code page's signs, as UTF-8.
constexpr const char* kPieceGlyphs[6] = {"\u25B2", "\u00B6", "\u03A9", "\u03C0", "\u00D6", "K"};
constexpr char kPlainLetters[] = "PNBRQK";

std::string Escape(const char* text) {
  return g_colours ? text : "";
}

// What a cell shows beside its piece.
enum CellMode { kPlainCell, kCastlingRook, kEpWhiteToMove, kEpBlackToMove, kKingToMove };

// The order decides when several cases apply: the king of the side to move comes first, then the
// en passant square, then castling rooks. A king entry of 0 stands for no king and matches no
// square.
CellMode ModeOf(const CccPosition& p, int square) {
  const int king = p.whiteToMove ? p.white[0] : p.black[0];
  if (square == king && king != 0) return kKingToMove;
  if (square == p.epSquare) return p.whiteToMove ? kEpWhiteToMove : kEpBlackToMove;
  const bool rook =
      CccKindOf(p.board[CccCell(square)]) == kCccRook && CccHoldsPiece(p.board[CccCell(square)]);
  // Squares 1, 8, 71 and 78 are the corners a1, h1, a8 and h8. A rook is marked only while the
  // right belonging to its own corner still stands.
  if (rook && ((square == 1 && p.castling[kCccWhiteQueenSide]) ||
               (square == 8 && p.castling[kCccWhiteKingSide]) ||
               (square == 71 && p.castling[kCccBlackQueenSide]) ||
               (square == 78 && p.castling[kCccBlackKingSide])))
    return kCastlingRook;
  return kPlainCell;
}

// A cell is a lead sign, a middle and a tail. Plain mode puts the side (W or Z) in the middle and
// the piece letter in the tail, so a white king to move reads "(WK)"; colour mode shows the glyph
// alone and leaves the side to the text colour.
std::string CellText(const CccPosition& p, int square) {
  const std::uint8_t code = p.board[CccCell(square)];
  const bool piece = CccHoldsPiece(code);
  const bool white = piece && (code & kCccWhite);
  const CellMode mode = ModeOf(p, square);
  std::string first = " ";
  std::string middle;
  std::string last;
  if (g_colours) {
    // The remainder keeps the lookup inside the six-entry table even for a kind above 5.
    middle = piece ? kPieceGlyphs[CccKindOf(code) % 6] : " ";
    last = " ";
  } else {
    middle = piece ? (white ? "W" : "Z") : "-";
    last = piece ? std::string(1, kPlainLetters[CccKindOf(code) % 6]) : " ";
  }
  if (mode == kCastlingRook) first = ".";
  if (mode == kEpWhiteToMove || mode == kEpBlackToMove) middle = "%";
  std::string text;
  if (mode == kKingToMove)
    text = g_colours ? "(" + middle + ")" : "(" + middle + last + ")";
  else
    text = first + middle + last;
  if (!g_colours) return text;
  // The en passant sign takes the colour of the side that just moved: bright white when Black is
  // to move, black otherwise.
  return (white || mode == kEpBlackToMove ? "\033[37;1m" : "\033[30m") + text;
}

// Reads eight entries starting at from, so from + 8 must not pass the end of the list; the dump
// asks for 0 and 8.
std::string ListEntries(const std::array<std::uint8_t, kCccListBytes>& list, int from) {
  std::string text = "  [";
  for (int i = from; i < from + 8; ++i)
    text += " " + CccSquareName(list[static_cast<std::size_t>(i)]);
  return text + " ]";
}

// The check state for the dump, which shows a position without a king too.
int CheckForDump(const CccPosition& p) {
  const int king = p.whiteToMove ? p.white[0] : p.black[0];
  // The square is validated before it indexes the board, and CccInCheck is reached only when a
  // king really stands there.
  if (!CccIsSquare(king) || CccKindOf(p.board[CccCell(king)]) != kCccKing) return 0;
  return CccInCheck(p);
}

}  // namespace

void SetCccConsoleColours(bool on) {
  g_colours = on;
}
bool CccConsoleColours() {
  return g_colours;
}

void CccDumpPosition(const CccPosition& p, const std::function<void(std::string_view)>& print) {
  const bool white = p.whiteToMove != 0;
  for (int rank = 7; rank >= 0; --rank) {
    std::string line = "\n";
    for (int file = 0; file < 8; ++file) {
      const bool light = (rank + file) % 2 == 1;
      line += Escape(light ? "\033[47m" : "\033[46m") + CellText(p, CccSquare(rank, file)) +
              Escape("\033[0m");
    }
    // A right that stands shows the king's target square, a lost one shows dots.
    auto right = [&](int index, const char* name) {
      return p.castling[static_cast<std::size_t>(index)] ? std::string("  ") + name
                                                         : std::string("  ..");
    };
    // The star sits beside the side to move: on the top line for Black, on the bottom line for
    // White.
    switch (rank) {
      case 7:
        line += std::string(white ? "  . " : "  * ") + ListEntries(p.black, 0);
        break;
      case 6:
        line += "    " + ListEntries(p.black, 8);
        break;
      case 5:
        line += right(kCccBlackKingSide, "g8");
        break;
      case 4:
        line += right(kCccBlackQueenSide, "c8") + "  eps  " + CccSquareName(p.epSquare);
        break;
      case 3: {
        char check[16];
        std::snprintf(check, sizeof check, "  chk %+3d", CheckForDump(p));
        line += right(kCccWhiteQueenSide, "c1") + check;
        break;
      }
      case 2:
        line += right(kCccWhiteKingSide, "g1");
        break;
      case 1:
        line += "    " + ListEntries(p.white, 8);
        break;
      default:
        line += std::string(white ? "  * " : "  . ") + ListEntries(p.white, 0);
        break;
    }
    print(line);
  }
}

// Higher bits win, so 0x00090000 (bits 0x08 and 0x01) gives "~". Bit 0x20 has no sign and alone
// yields an empty text. In plain mode low values 3 to 7 all give "+", while colour mode gives 0x04
// a sign of its own.
std::string CccEvalMark(std::uint32_t word) {
  const std::uint32_t bits = (word >> 16) & 0x7F;
  if (!g_colours) {
    if (bits & 0x40) return "\"";
    if (bits & 0x10) return ":";
    if (bits & 0x08) return "~";
    switch (bits & 7) {
      case 0:
        return "";
      case 1:
        return "-";
      case 2:
        return "=";
      default:
        return "+";
    }
  }
  if (bits & 0x40) return "\u2248";
  if (bits & 0x10) return "\u00AB";
  if (bits & 0x08) return "~";
  if (bits & 0x04) return "\u207F";
  switch (bits & 3) {
    case 0:
      return "";
    case 1:
      return "\u00B0";
    case 2:
      return "\u00BA";
    default:
      return "\u00AA";
  }
}

// move may be null; the placeholder is used then and position is not consulted.
std::string CccMoveListEntry(const CccMove* move, const CccPosition& position, bool marked) {
  const std::string text = move ? CccMoveLongText(*move, position) : " .....  ";
  if (!marked) return text;
  return g_colours ? "\033[34m" + text + "\033[0m" : "(" + text + ")";
}

std::string CccColourText(int colour) {
  static const char* const kColours[7] = {"\033[37;1m", "\033[33m", "\033[35m",     "\033[0m",
                                          "\033[31m",   "\033[32m", "\033[41;37;1m"};
  // Tested before the lookup because colours count from 1 and the table from 0.
  if (colour < 1 || colour > 7) return "";
  return Escape(kColours[colour - 1]);
}

std::string CccClearScreenText() {
  return Escape("\033[2J");
}
std::string CccCursorHomeText() {
  return Escape("\033[H");
}

std::string CccCursorToText(int row, int column) {
  if (!g_colours) return "";
  char text[32];
  std::snprintf(text, sizeof text, "\033[%d;%dH", row, column);
  return text;
}

// Saves the cursor, then clears to the end of the line, steps down and returns to column 1 fifty
// times before restoring it. The cursor's own line is the first of the fifty and is cleared only
// from the cursor onwards.
std::string CccClearLinesText() {
  if (!g_colours) return "";
  std::string text = "\033[s";
  for (int i = 0; i < 50; ++i)
    text += "\033[K\033[B\r";
  return text + "\033[u";
}

}  // namespace qv::tb
