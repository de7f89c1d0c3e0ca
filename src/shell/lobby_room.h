// The lobby (room 0): the room the program starts in. It shows the start
// choices over its board view and takes no board input; each choice is a code
// that HandleLobbyChoice turns into a switch to another room and whatever that
// room needs once it is entered. The main loop, the start page, the database
// room and the lesson panels all choose through it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "app/menu_ids.h"
#include "platform/hook_slots.h"

class QWidget;

namespace qv {

struct RoomInfo;

// What the lobby needs of the board windows; every entry may be empty.
struct LobbyRoomHooks {
  // Installs (on) the lobby's board event handler, which stops every event,
  // on the room's board view, or takes it away again.
  std::function<void(RoomInfo* room, bool on)> setBoardEvents;
  // Takes every piece off the room's board view (the mini-games start on an
  // empty board).
  std::function<void(RoomInfo* room)> clearPieces;
};
LobbyRoomHooks& TheLobbyRoomHooks();
void VisitSlots(const LobbyRoomHooks& table, const SlotVisit& visit);

// The choices that lead to no room of the start page's: Exit, the login
// button's own (which asks nothing of the lobby) and the lobby itself.
inline constexpr int kLobbyChoiceExit = 8;
inline constexpr int kLobbyChoiceLogin = 7;
inline constexpr int kLobbyChoiceLobby = 100;

// The choice dispatcher: the room id SwitchRoom answered, or -1 for a
// negative or unknown choice, nobody logged in (for a choice that needs
// somebody; the built-in "no user" counts) or Exit. The room's follow-up runs
// only when the switch reached that room.
int HandleLobbyChoice(int choice);

// The room's callbacks, installed by InstallLobbyRoom.
void EnterLobbyRoom(RoomInfo* room);
int LeaveLobbyRoom(RoomInfo* room, int target);
int DestroyLobbyRoom(RoomInfo* room, bool isCurrent);
// Every command goes on to the main window and the shared handlers.
int LobbyRoomCommand(QWidget* window, int command, std::intptr_t argument);

void InstallLobbyRoom();

}  // namespace qv
