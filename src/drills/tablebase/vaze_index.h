// Where a position's value lies in the endgame tables: the probe position
// (pieces as letters, squares 8 x rank + file with a1 = 0), its material
// signature and table name, the canonical form that folds symmetric positions
// together and the offset of the canonical form in its table.
//
// The probe reads with these routines and the table generator writes with the
// very same ones, so a table always holds each value where the probe looks.
// Plain functions on plain data; no state, safe on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qv::tb {

// Up to 7 men. Upper-case letters (K Q R B N P) are the side named first in
// the table's name, lower-case letters the other side.
struct VazePosition {
  char pieces[8] = {};
  std::uint8_t squares[8] = {};
  std::int32_t upperToMove = 0;  // 1 when the upper-case side is to move
  std::int32_t enPassant = -1;   // 0..63, -1 for none
  std::int32_t signature = 0;    // filled by the probe
  std::uint64_t offset = 0;      // filled by the probe
};

inline constexpr int kMaxVazeMen = 7;
// Signature bit of "the upper-case side is to move".
inline constexpr std::int32_t kUpperToMoveBit = 1 << 30;
// Signature bits of the upper-case side's material besides its king.
inline constexpr std::int32_t kUpperMaterialMask = 0x71C71C7;
// Signature bits of the pawns of both sides.
inline constexpr std::int32_t kPawnMask = 0x3F;

int VazeMenCount(const VazePosition& position);

// 3-bit counts P N B R Q, the upper-case side in the low half of each 6-bit
// group, and kUpperToMoveBit. Kings are not counted.
std::int32_t VazeSignature(const VazePosition& position);

// "KQKR___W": K, the upper side's pieces Q R B N P, K, the lower side's (as
// upper-case letters), '_' up to 7 characters, then W (upper side to move) or
// B. Signatures whose counts make more than 7 letters give an empty name.
std::string TablebaseFileName(std::int32_t signature);

// The same position from the other side: letters change case, squares are
// mirrored top to bottom, the side to move and the en-passant square follow.
VazePosition VazeSwapColours(const VazePosition& position);

// The three steps of the canonical form, in the order the probe runs them.
// Order: the side to move's pieces first (K Q R B N P), then the other side's;
// equal letters keep their order.
void VazeOrderPieces(VazePosition& position);
// The pawn that may be taken en passant moves to its file on rank 1, a square
// no pawn stands on, so that the index tells it apart.
void VazeMarkEnPassant(VazePosition& position);
// Mirrors and transposes so that the first king lands in a1-d1-d4 (without
// pawns) or on files a-d (with pawns), and orders pieces with equal letters.
void VazeCanonical(VazePosition& position);

// The offset of a canonical position: the first king's slot (10 without
// pawns, 32 with), then 64 squares per further piece. A first king outside
// its slots (a position that was not made canonical) throws TablebaseFailure
// ("VazeSetOffset: s0 >= 10" or ">= 32").
void VazeSetOffset(VazePosition& position);

// Number of entries of the table of a signature with the given men.
std::uint64_t VazeTableSize(std::int32_t signature, int men);

// Signature, order, en passant, canonical form and offset in one call: where
// the probe looks for the position. The position is left in canonical form.
void VazeIndex(VazePosition& position);

}  // namespace qv::tb
