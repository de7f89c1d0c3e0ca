// Room 14, the encyclopedia room: its only content is the encyclopedia
// window, made on the room's first entry and shown while the room is current.
// The room has a board view with a game that never starts and takes no
// moves, menu 45 and accelerators 46, and a popup with the navigation bar and
// the preferences. The lessons' quiz results and curriculum window, which its
// menu may ask for, are reached through EncyclopediaRoomHooks. Main thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/command_ids.h"
#include "app/menu_ids.h"
#include "platform/hook_slots.h"

namespace qv {

struct GameRecord;
struct RoomInfo;

// What the room calls in the lessons; an empty entry does nothing.
struct EncyclopediaRoomHooks {
  std::function<void(QWidget* owner)> showQuizResults;
  std::function<void()> showCurriculum;
};
EncyclopediaRoomHooks& TheEncyclopediaRoomHooks();
void VisitSlots(const EncyclopediaRoomHooks& table, const SlotVisit& visit);

void EnterEncyclopediaRoom(RoomInfo* room);
int LeaveEncyclopediaRoom(RoomInfo* room, int target);
void SetUpEncyclopediaRoom(RoomInfo* room);
int HandleEncyclopediaRoomCommand(QWidget* window, int command, std::intptr_t argument);
int EncyclopediaRoomPopup(QWidget* window, int flags, std::intptr_t position);
int DestroyEncyclopediaRoom(RoomInfo* room, bool isCurrent);

// Gives the room's handlers to the room system.
void InstallEncyclopediaRoom();

}  // namespace qv
