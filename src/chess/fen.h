// Positions as FEN text: reading (English piece letters) and writing (the
// notation letters in force, or English on request).
#pragma once

#include <string>
#include <string_view>

#include "chess/board.h"

namespace qv {

// ParseFen result codes.
enum FenResult : int {
  kFenOk = 0,
  kFenBadPlacement = 11,  // text over 1023 characters, or a piece beyond the eighth rank or file
  kFenBadPieceLetter = 12,
  kFenBadSide = 13,
  kFenCastlingWithoutPieces = 14,  // a castling letter whose king and rook do not stand for it
  kFenBadCastlingChar = 15,
  kFenBadEnPassant = 16
};

constexpr std::size_t kMaxFenLength = 1023;

// Reads the text into board (cleared first), side (16/32) and moveNumber.
// Missing trailing fields are allowed; moveNumber is left alone when the text
// ends before the halfmove field. On an error the board stays as far as it
// was filled.
int ParseFen(std::string_view text, Board88& board, int& side, int& moveNumber);

// The position as FEN: the placement in the current notation letters unless
// english is set; the halfmove clock is always written as 0.
std::string WriteFen(const Board88& board, int side, int moveNumber, bool english = false);

}  // namespace qv
