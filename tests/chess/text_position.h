// Test positions written as placement, side, castling and en-passant fields.
#pragma once

#include <sstream>
#include <string>

#include "chess/board.h"

namespace qv::testing {

struct TextPosition {
  Board88 board;
  int side = kWhite;
};

// "placement side castling ep"; the en-passant field names the passed square.
inline TextPosition PositionFromText(const std::string& text) {
  TextPosition position;
  ClearBoard(position.board);
  std::istringstream in(text);
  std::string placement, side = "w", castling = "-", passed = "-";
  in >> placement >> side >> castling >> passed;
  int row = 0, file = 0;
  for (char c : placement) {
    if (c == '/') {
      ++row;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else {
      const std::string kinds = "KQRBNP";
      const char upper = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
      const int kind = static_cast<int>(kinds.find(upper));
      position.board[SquareOf(row, file)] =
          static_cast<std::uint8_t>((c == upper ? kWhite : kBlack) | kind);
      ++file;
    }
  }
  UpdateKingSquares(position.board);
  std::uint8_t rights = 0;
  for (char c : castling) {
    if (c == 'K') rights |= kWhiteKingSide;
    if (c == 'Q') rights |= kWhiteQueenSide;
    if (c == 'k') rights |= kBlackKingSide;
    if (c == 'q') rights |= kBlackQueenSide;
  }
  position.board[kCastlingIndex] = rights;
  position.board[kDoubleStepIndex] = kNoSquare;
  if (passed.size() == 2) {
    const int passedSquare = SquareOf('8' - passed[1], passed[0] - 'a');
    position.board[kDoubleStepIndex] =
        static_cast<std::uint8_t>(passed[1] == '3' ? passedSquare - 16 : passedSquare + 16);
  }
  position.side = side == "b" ? kBlack : kWhite;
  return position;
}

// Square index from its name, "a1".."h8".
inline int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

}  // namespace qv::testing
