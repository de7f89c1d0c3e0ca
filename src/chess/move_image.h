// The byte image of a move record as saved games store it: 64 bytes in the
// current files (also inside the player slot blocks), 60 bytes in the nodes
// of the oldest tree files. The comment words and the cached text mean
// nothing in a file: comments are written as 0 and come back as none, the
// text comes back empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "chess/board.h"

namespace qv {

constexpr std::size_t kMoveImageSize = 64;
constexpr std::size_t kOldMoveImageSize = 60;

void WriteMoveImage(const MoveRecord& move, std::span<std::uint8_t, kMoveImageSize> out);
std::array<std::uint8_t, kMoveImageSize> MoveImageBytes(const MoveRecord& move);
// False (move untouched) when fewer than 64 bytes are given.
bool ReadMoveImage(std::span<const std::uint8_t> bytes, MoveRecord& move);
// The 60-byte image: squares, thinking time, position key, flags and the four
// undo bytes; the rest of the record keeps its defaults.
bool ReadOldMoveImage(std::span<const std::uint8_t> bytes, MoveRecord& move);

}  // namespace qv
