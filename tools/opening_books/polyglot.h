// Reading a polyglot opening book (".bin"): its 16-byte entries, the 64-bit
// position key its entries are sorted by, and its move coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace qv::books {

inline constexpr int kPolyglotRandomCount = 781;
extern const std::uint64_t kPolyglotRandom[kPolyglotRandomCount];

// One entry: every number big-endian in the file.
struct PolyglotEntry {
  std::uint64_t key = 0;
  std::uint16_t move = 0;
  std::uint16_t weight = 0;
  std::uint32_t learn = 0;
};

// The whole entries of a file's bytes, in file order. A cut-off entry at the
// end is left out; trailingBytes gets its length (0 for a sound file).
std::vector<PolyglotEntry> ParsePolyglotEntries(std::string_view bytes, std::size_t& trailingBytes);

// The key of a position with side (kWhite or kBlack) to move. The en-passant
// file counts only when a pawn of the side to move stands beside the pawn that
// has just stepped two squares.
std::uint64_t PolyglotKey(const Board88& board, int side);

enum class PolyglotMoveResult { kFound, kNotLegal, kUnderPromotion };

// Finds, in the legal moves of side in board, the move that an entry's move
// stands for. The entry writes castling as the king taking its own rook;
// promotions name their piece. Under-promotions are reported apart: an opening
// book word cannot hold them.
PolyglotMoveResult PolyglotMoveToRecord(const Board88& board, const MoveList& legal, int side,
                                        std::uint16_t move, MoveRecord& out);

}  // namespace qv::books
