// Positions and squares by name for the commentary tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chess/board.h"
#include "chess/fen.h"

namespace qv::test {

// The 0x88 square of "e4".
constexpr int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

// The position a game starts from.
inline constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Position {
  Board88 board;
  int side = kWhite;
};

inline Position FromFen(const std::string& fen) {
  Position p;
  int moveNumber = 1;
  const int code = ParseFen(fen, p.board, p.side, moveNumber);
  EXPECT_EQ(code, kFenOk) << fen;
  return p;
}

// The legal move from -> to of the side to move (promotions: the first one
// generated, a queen).
inline MoveRecord LegalMove(const Position& p, const char* from, const char* to) {
  Board88 work = p.board;
  MoveList moves;
  GenerateLegalMoves(work, moves, p.side);
  for (const MoveRecord& move : moves) {
    if (move.from == Sq(from) && move.to == Sq(to)) return move;
  }
  ADD_FAILURE() << from << to << " is not legal";
  return {};
}

}  // namespace qv::test
