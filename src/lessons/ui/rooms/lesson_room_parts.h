// What the three lesson rooms share: their board and its filter, the popup
// menus, and the main menu held off while a drill is kept running.
#pragma once

#include <cstdint>
#include <string>

#include "shell/popup_menu.h"

namespace qv {

struct GameRecord;
struct RoomInfo;

// The room's board view and wallpaper, made once.
// A new live game of the room from the record; it becomes the current game
// when the room is shown. Null (the old game stays) when none can be made.
GameRecord* StartLessonRoomGame(int room, const GameRecord* record);
// The lesson rooms' board filter: the pointer may move over the board, the
// right button opens the popup and a new game shows, every other board event
// is taken, so that the board makes no move of its own while a lesson holds it.
void SetLessonBoardFilter(RoomInfo* room, bool on);
bool LessonBoardFilterOn(RoomInfo* room);
// The main menu and the accelerators off (while a kept drill runs) and on.
void HoldMainMenu();
void ReleaseMainMenu();
// Shows the popup at the pointer with the room menu's greys and checks;
// the chosen command goes to the main frame.
void RunRoomPopup(RoomInfo* room, const PopupMenuDef* c0, const PopupMenuDef* c1,
                  const PopupMenuDef* c2, const PopupMenuDef* c3);
// Each room's part of InstallLessonRooms.
void InstallAcademyRoom();
void InstallKidsRooms();

// The window is there and visible.
bool Shown(const QWidget* window);

}  // namespace qv
