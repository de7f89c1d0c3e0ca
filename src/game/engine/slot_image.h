// The 4576-byte block a saved game stores for each player slot, and the
// 64-byte move image inside it. Written and read field by field,
// little-endian; the personality and connection references mean nothing in
// a file (written as 0, never read back).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/engine_slot.h"

namespace qv {

constexpr std::size_t kSlotImageSize = 4576;
constexpr std::size_t kMoveImageSize = 64;

using SlotImage = std::array<std::uint8_t, kSlotImageSize>;
using MoveImage = std::array<std::uint8_t, kMoveImageSize>;

// The move's comment references are written as 0 and its text is kept only
// in memory: a read image has no comments and an empty text.
void WriteMoveImage(const MoveRecord& move, std::span<std::uint8_t, kMoveImageSize> out);
bool ReadMoveImage(std::span<const std::uint8_t> bytes, MoveRecord& out);

SlotImage EncodeSlotImage(const EngineSlot& slot);
// False (slot untouched) when fewer than 4576 bytes are given. The slot gets
// the player description and the engine state of the block; it keeps its
// own personality, connection and link.
bool DecodeSlotImage(std::span<const std::uint8_t> bytes, EngineSlot& slot);

}  // namespace qv
