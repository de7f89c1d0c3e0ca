// Test positions from the leading FEN fields.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chess/board.h"
#include "chess/fen.h"

namespace qv::testing {

// The start position: all six fields, and the four leading ones alone.
inline const std::string kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

struct TextPosition {
  Board88 board;
  int side = kWhite;
};

inline TextPosition PositionFromText(const std::string& fen) {
  TextPosition position;
  int moveNumber = 1;
  EXPECT_EQ(ParseFen(fen, position.board, position.side, moveNumber), kFenOk) << fen;
  return position;
}

// Square index from its name, "a1".."h8".
inline int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

}  // namespace qv::testing
