// The per-room window layouts as plain data, and the one store of them: the
// layout files are read into it and written from it, and the window table
// (the shell's window slots) places and shows its windows from it.
#pragma once

#include <array>
#include <string>

#include "app/app_state.h"

namespace qv {

inline constexpr int kWindowSlotCount = 52;
// Window coordinates lie within +-kMaxLayoutCoordinate (the 16-bit coordinates
// of the desktops the layouts are made on); a layout file's reader clamps
// others, so that a slot's width and height are always ints.
inline constexpr int kMaxLayoutCoordinate = 32767;

struct SlotLayout {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int visible = 0;
  int hiddenWhileModal = 0;
  int value = 0;
  bool operator==(const SlotLayout&) const = default;
};

struct RoomLayout {
  int allHidden = 0;
  std::array<SlotLayout, kWindowSlotCount> slots{};
  bool operator==(const RoomLayout&) const = default;
};

// The key of a slot in layout files ("Quorvane", "Room", ...: text 10 + slot);
// "" for none.
std::string WindowSlotKey(int slot);

// The live layout of a room (nullptr outside 0..18) and its replacement.
RoomLayout* RoomLayoutRecord(int room);
void SetRoomLayoutRecord(int room, const RoomLayout& layout);
// The room whose layout is in force.
int CurrentLayoutIndex();
void SetCurrentLayoutIndex(int room);
// Back to the state after reset: only the lobby's main frame visible.
void ResetRoomLayouts();

}  // namespace qv
