// The player slot as saved games store it: the 4576-byte block of the current
// files, and the shorter player blocks of the older versions (4500 bytes in
// version 8, 276 bytes in version 7). The personality and engine-connection
// words mean nothing in a file: they are written as 0 and come back as none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/engine_slot.h"

namespace qv {

constexpr std::size_t kSlotBlockSize = 4576;
constexpr std::size_t kSlotBlockSizeV8 = 4500;
constexpr std::size_t kSlotBlockSizeV7 = 276;
constexpr std::size_t kSlotNameField = 260;

void WriteSlotBlockImage(const EngineSlot& slot, std::span<std::uint8_t, kSlotBlockSize> out);
std::array<std::uint8_t, kSlotBlockSize> SlotBlockImageBytes(const EngineSlot& slot);

// Each reader fills the fields its block holds and leaves the others as they
// are, except the personality and connection, which become none. False (slot
// untouched) when the block is shorter than its size.
bool ReadSlotBlockImage(std::span<const std::uint8_t> bytes, EngineSlot& slot);
// Name, kind, role, rating, and the word at 284, which goes to the blindfold flag.
bool ReadSlotBlockImageV8(std::span<const std::uint8_t> bytes, EngineSlot& slot);
// Kind, role, rating and name; the blindfold flag becomes 0.
bool ReadSlotBlockImageV7(std::span<const std::uint8_t> bytes, EngineSlot& slot);

}  // namespace qv
