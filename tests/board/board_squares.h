// Squares and pieces by name for the board tests: Board88 squares (row * 16 +
// file, row 0 is rank 8), piece bytes, a square from its name and the
// placement part of a position's FEN.
#pragma once

#include <string>

#include "chess/board.h"
#include "chess/fen.h"

namespace qv {

inline constexpr int kA8 = 0, kB8 = 1, kC8 = 2, kD8 = 3, kE8 = 4, kF8 = 5, kG8 = 6, kH8 = 7;
inline constexpr int kA7 = 16, kB7 = 17, kC7 = 18, kD7 = 19, kE7 = 20, kF7 = 21, kG7 = 22, kH7 = 23;
inline constexpr int kA6 = 32, kB6 = 33, kC6 = 34, kD6 = 35, kE6 = 36, kF6 = 37, kG6 = 38, kH6 = 39;
inline constexpr int kA5 = 48, kB5 = 49, kC5 = 50, kD5 = 51, kE5 = 52, kF5 = 53, kG5 = 54, kH5 = 55;
inline constexpr int kA4 = 64, kB4 = 65, kC4 = 66, kD4 = 67, kE4 = 68, kF4 = 69, kG4 = 70, kH4 = 71;
inline constexpr int kA3 = 80, kB3 = 81, kC3 = 82, kD3 = 83, kE3 = 84, kF3 = 85, kG3 = 86, kH3 = 87;
inline constexpr int kA2 = 96, kB2 = 97, kC2 = 98, kD2 = 99, kE2 = 100, kF2 = 101, kG2 = 102,
                     kH2 = 103;
inline constexpr int kA1 = 112, kB1 = 113, kC1 = 114, kD1 = 115, kE1 = 116, kF1 = 117, kG1 = 118,
                     kH1 = 119;

inline constexpr int kWP = kWhite | kPawn, kWN = kWhite | kKnight, kWB = kWhite | kBishop,
                     kWR = kWhite | kRook, kWQ = kWhite | kQueen, kWK = kWhite | kKing;
inline constexpr int kBP = kBlack | kPawn, kBN = kBlack | kKnight, kBB = kBlack | kBishop,
                     kBR = kBlack | kRook, kBQ = kBlack | kQueen, kBK = kBlack | kKing;

// The square of a name such as "e4".
inline int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

// The placement part of the position's FEN.
inline std::string Placement(const Board88& board) {
  const std::string fen = WriteFen(board, kWhite, 1, true);
  return fen.substr(0, fen.find(' '));
}

}  // namespace qv
