// The rules core of the endgame tablebases: a 10 x 12 mailbox position with
// piece lists, its legal moves in the core's own order (the chess model,
// chess/board.h, decides which moves are legal), making a move, the check test
// and the text and FEN forms of a position. The probe indexes positions in this
// form and the endgame search generates, makes and names its moves with it;
// the rest of the program hands positions over as FEN text only.
//
// Squares are numbered 10 * rank + file + 1 with rank and file counted from 0
// (a1 = 1, h1 = 8, e1 = 5, a8 = 71, h8 = 78); a number whose last digit is 0
// or 9 is off the board, and 0 is no square. Square s lives in board cell
// s + 20: two rows of margin above and below and one column at each side, all
// holding 0, so that no step of a piece leaves the 120 cells.
//
// The order of the piece lists is part of the position: lists are built in
// square order with the king first, a move replaces the mover's square in
// place and a capture closes the gap. The generator walks the lists, so the
// order of the moves it gives follows from them.
//
// A position that does not hang together, a move that does not fit its
// position or a text that cannot be read raises TablebaseFailure, its text
// beginning with the routine's name and ending in " (from CCC)". A position
// is only ever made by CccSetPosition, CccImportFen or CccMakeMove.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::tb {

// Piece codes: a colour bit plus twice the kind.
inline constexpr std::uint8_t kCccWhite = 0x10;
inline constexpr std::uint8_t kCccBlack = 0x01;
inline constexpr std::uint8_t kCccEmpty = 0x20;
inline constexpr std::uint8_t kCccOffBoard = 0;
enum CccKind : int { kCccPawn, kCccKnight, kCccBishop, kCccRook, kCccQueen, kCccKing };

constexpr std::uint8_t CccPiece(std::uint8_t colour, int kind) {
  return static_cast<std::uint8_t>(colour + 2 * kind);
}
constexpr int CccKindOf(std::uint8_t code) {
  return (code >> 1) & 7;
}
constexpr bool CccHoldsPiece(std::uint8_t code) {
  return (code & 0x11) != 0;
}
constexpr bool CccIsSquare(int square) {
  return square >= 1 && square <= 78 && square % 10 != 0 && square % 10 != 9;
}
constexpr int CccSquare(int rank, int file) {
  return 10 * rank + file + 1;
}
constexpr int CccRankOf(int square) {
  return square / 10;
}
constexpr int CccFileOf(int square) {
  return square % 10 - 1;
}
constexpr int CccCell(int square) {
  return square + 20;
}

inline constexpr int kCccCells = 120;
// A piece list: the king's square, up to 15 more squares, then 0.
inline constexpr int kCccListBytes = 17;
inline constexpr int kCccMaxOtherPieces = 15;

// Castling rights, in the order they are kept.
enum CccCastle : int {
  kCccWhiteQueenSide,
  kCccWhiteKingSide,
  kCccBlackQueenSide,
  kCccBlackKingSide
};

struct CccPosition {
  std::array<std::uint8_t, kCccCells> board{};
  std::array<std::uint8_t, kCccListBytes> white{};
  std::array<std::uint8_t, kCccListBytes> black{};
  std::uint8_t whiteToMove = 1;  // 1 White, 0 Black
  // The square a pawn has just passed over, kept only while an enemy pawn
  // can take on it; else 0.
  std::uint8_t epSquare = 0;
  std::array<std::uint8_t, 4> castling{};  // indexed by CccCastle, 1 allowed
};

// A move word: from-square in bits 24..31, to-square in bits 0..7, the
// promotion kind (1 knight .. 4 queen) in bits 8..10, en passant 0x800,
// castling 0x1000. A move list ends with the word 0.
using CccMove = std::uint32_t;
inline constexpr CccMove kCccNullMove = 79;
inline constexpr CccMove kCccPromotionBits = 0x700;
inline constexpr CccMove kCccEnPassant = 0x800;
inline constexpr CccMove kCccCastling = 0x1000;

constexpr int CccFrom(CccMove move) {
  return static_cast<int>(move >> 24);
}
constexpr int CccTo(CccMove move) {
  return static_cast<int>(move & 0xFF);
}
constexpr int CccPromotionKind(CccMove move) {
  return static_cast<int>((move >> 8) & 7);
}
constexpr CccMove CccMoveWord(int from, int to, CccMove flags = 0) {
  return (static_cast<CccMove>(from) << 24) | static_cast<CccMove>(to) | flags;
}

// Room for every legal move of any position the lists can hold, and the
// closing 0. A position with more moves is refused rather than overrun.
inline constexpr int kCccMaxMoves = 256;
using CccMoveList = std::array<CccMove, kCccMaxMoves + 1>;

// The longest FEN text CccImportFen takes.
inline constexpr std::size_t kCccMaxFenLength = 259;

// The text fields of a FEN or EPD line, separated by blanks. EpdSpos takes
// the four position fields and leaves the rest for the EPD reader.
class CccFields {
 public:
  explicit CccFields(std::string_view text) : rest_(text) {}
  // The next field, or false at the end of the text.
  bool Next(std::string_view& field);

 private:
  std::string_view rest_;
};

// The text position form: 64 characters a8..h8, a7..h7 .. a1..h1 (KQRBNP
// White, kqrbnp Black, E, e or % the en-passant square, anything else empty),
// then flags: W or w White to move, L S l s the castling rights.
void CccSetPosition(std::string_view text, CccPosition& position);
void CccInitialPosition(CccPosition& position);
// A FEN of at most kCccMaxFenLength characters; its move counters are not read.
void CccImportFen(std::string_view fen, CccPosition& position);
// Reads placement, side, castling and en passant from the fields, all four
// required. The placement is the chess model's reading (ParseFen); the side,
// the rights and the en-passant square follow the text form's rules: rights
// and a square that cannot be used are dropped, not refused.
void EpdSpos(CccFields& fields, CccPosition& position);
// Rebuilds both piece lists from the board.
void CccFillSqrx(CccPosition& position);

// The legal moves into the list, ended by 0; the number of moves.
int CccGenerateMoves(const CccPosition& position, CccMoveList& moves);
// 0 when the side to move is not in check (or has no king), 2 for two or
// more checking pieces, else the step from the king towards the one
// checking piece.
int CccInCheck(const CccPosition& position);
// Makes the move in place, or into result (which may be the position itself).
void CccMakeMove(CccPosition& position, CccMove move);
void CccMakeMove(const CccPosition& position, CccMove move, CccPosition& result);
// The sanity test CccMakeMove runs before it changes anything.
void CheckMove(const CccPosition& position, CccMove move);
// Piece-list edits: the mover's entry in place, a captured entry removed.
void SqrMov(std::array<std::uint8_t, kCccListBytes>& list, int oldSquare, int newSquare);
void SqrSub(std::array<std::uint8_t, kCccListBytes>& list, int square);

// "a1" .. "h8"; ".." for 0; "xy" for a number off the board.
std::string CccSquareName(int square);
// From and to square and a promotion's lower-case letter: "e2e4", "e7e8q".
std::string CccMoveText(CccMove move);

// Formats a rules-core error, cut to fit the tablebases' 256-byte message
// with " (from CCC)" appended, and throws it as TablebaseFailure.
[[noreturn]] void CccError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qv::tb
