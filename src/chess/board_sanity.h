// What makes a placement a chess position: the counts of kings, pawns and men
// a game can have, and no pawn on its first or last rank. Positions that fail
// come from no game, and the move generators' list sizes assume they never
// reach them.
#pragma once

#include <cstdint>

#include "chess/board.h"

namespace qv {

// One flag for each way a placement is no chess position; the order is that
// of the messages (text 336 + bit).
enum BoardSanityFlag : std::uint32_t {
  kSanityPawnOnRank8 = 0x1,
  kSanityPawnOnRank1 = 0x2,
  kSanityWhiteKings = 0x4,
  kSanityBlackKings = 0x8,
  kSanityWhitePawns = 0x10,
  kSanityBlackPawns = 0x20,
  kSanityWhitePieces = 0x40,
  kSanityBlackPieces = 0x80,
  kSanityWhitePromoted = 0x100,
  kSanityBlackPromoted = 0x200,
};

// The flags of the board's placement; 0 for a chess position. Besides the
// counts, a side may not have more queens, rooks, bishops and knights beyond
// the starting set than its missing pawns could have been promoted to.
std::uint32_t CheckBoardSanity(const Board88& board);

}  // namespace qv
