#include "app/room_layouts.h"

#include "app/text_table.h"
#include "platform/gui_thread.h"

namespace qv {

namespace {

constexpr int kFirstSlotKeyText = 10;

struct Store {
  std::array<RoomLayout, kRoomCount> rooms{};
  int current = 0;
  Store() { rooms[0].slots[0].visible = 1; }
};

Store& TheStore() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static Store store;
  return store;
}

}  // namespace

std::string WindowSlotKey(int slot) {
  if (slot < 0 || slot >= kWindowSlotCount) return {};
  return LoadText(kFirstSlotKeyText + slot);
}

RoomLayout* RoomLayoutRecord(int room) {
  if (room < 0 || room >= kRoomCount) return nullptr;
  return &TheStore().rooms[static_cast<std::size_t>(room)];
}

void SetRoomLayoutRecord(int room, const RoomLayout& layout) {
  if (RoomLayout* record = RoomLayoutRecord(room)) *record = layout;
}

int CurrentLayoutIndex() {
  return TheStore().current;
}

void SetCurrentLayoutIndex(int room) {
  if (room >= 0 && room < kRoomCount) TheStore().current = room;
}

void ResetRoomLayouts() {
  TheStore() = Store{};
}

}  // namespace qv
