#include "app/room_layouts.h"

namespace qv {

namespace {

constexpr const char* kSlotKeys[kWindowSlotCount] = {
    "Quorvane",
    "Room",
    "Navigation",
    "Database",
    "Board",
    "KidsCoach",
    "KidsGameStatus",
    "Advice",
    "Game Status",
    "Captured",
    "Thinking",
    "ThinkLines",
    "Shortcuts",
    "MultimediaGameClassroom",
    "MultimediaGameKidsRoom",
    "fteach",
    "Legal Moves",
    "Statistics",
    "Coach",
    "Coach_OLD",
    "Chat",
    "LobbyChat",
    "Users",
    "Players",
    "WebSite",
    "GetGame",
    "Challenge",
    "MemoBoard",
    "SimList",
    "OfflineMessages",
    "Openings",
    "Tutorial",
    "EditTutorial",
    "OfflineNews",
    "PuzzleInfo",
    "Curriculum",
    "Customize Board",
    "Black Monitor",
    "White Monitor",
    "Mentor Monitor",
    "Mentor Lines",
    "SubtitlesClassroom",
    "SubtitlesKidsroom",
    "Pocket",
    "CCChallenge",
    "ProposedTutorial",
    "MiniGameCreate",
    "MGInfoPanel",
    "MiniGameTutorial",
    "MiniGameInfo",
    "VariantDesc",
    "RecChallenge",
};

struct Store {
  std::array<RoomLayout, kRoomCount> rooms{};
  int current = 0;
  Store() { rooms[0].slots[0].visible = 1; }
};

Store& TheStore() {
  static Store store;
  return store;
}

}  // namespace

const char* WindowSlotKey(int slot) {
  if (slot < 0 || slot >= kWindowSlotCount) return "";
  return kSlotKeys[slot];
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
