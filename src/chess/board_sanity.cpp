#include "chess/board_sanity.h"

#include <initializer_list>

namespace qv {

std::uint32_t CheckBoardSanity(const Board88& board) {
  int count[2][6] = {};
  int total[2] = {};
  std::uint32_t flags = 0;
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      const int piece = board.sq[SquareOf(row, file)];
      if (piece == 0) continue;
      const int kind = KindOf(piece);
      const int colour = ColourOf(piece);
      if (kind > kPawn || (colour != kWhite && colour != kBlack)) continue;
      const int side = colour == kWhite ? 0 : 1;
      ++count[side][kind];
      ++total[side];
      if (kind == kPawn && row == 0) flags |= kSanityPawnOnRank8;
      if (kind == kPawn && row == 7) flags |= kSanityPawnOnRank1;
    }
  }
  if (count[0][kKing] != 1) flags |= kSanityWhiteKings;
  if (count[1][kKing] != 1) flags |= kSanityBlackKings;
  if (count[0][kPawn] > 8) flags |= kSanityWhitePawns;
  if (count[1][kPawn] > 8) flags |= kSanityBlackPawns;
  if (total[0] > 16) flags |= kSanityWhitePieces;
  if (total[1] > 16) flags |= kSanityBlackPieces;
  for (int side = 0; side < 2; ++side) {
    const int* c = count[side];
    int spare = 8 - c[kPawn];
    if (c[kQueen] > 1) spare -= c[kQueen] - 1;
    for (int kind : {kRook, kBishop, kKnight}) {
      if (c[kind] > 2) spare -= c[kind] - 2;
    }
    if (spare < 0) flags |= side == 0 ? kSanityWhitePromoted : kSanityBlackPromoted;
  }
  return flags;
}

}  // namespace qv
