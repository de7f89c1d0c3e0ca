// Opening-book slots: six books, one selected at a time. Until the book module
// is built a slot keeps the checked file image only (no lookups).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

inline constexpr int kBookSlotCount = 6;

// False for a slot outside 0..5.
bool SelectBookSlot(int slot);
int CurrentBookSlot();
// Reads a whole ".OBK" file ("BOO!" or "UGWS" form) into the current slot;
// nonzero when the header, the move words and the text area fit the file.
int LoadOpeningBook(const std::string& path);
void CloseOpeningBook();
// The number of move words of the current slot's book (0 without one).
std::uint32_t BookMoveCount();
bool BookLoaded();

}  // namespace qv
