// Room 6, the famous-games room: famous games of the classic games collection
// replayed move by move. The modeless "Load Famous Game" window lists the
// collection with a filter and shows a game's note and final position;
// "Watch Game" loads the game into the room, where the move commands step
// through it. While the list is up the rest of the program waits for it: the
// main menu, the accelerators, the tool windows and the board take no input.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/command_ids.h"
#include "app/menu_ids.h"

class QWidget;

namespace qv {

class BoardWindow;

inline constexpr int kClassicGamesTile = 21670;

// The room's mode: 0 no famous game loaded, 1 one is (0 without room data).
int FamousRoomMode();
int SetFamousRoomMode(int mode);
// 1 while a loaded game is shown with the list hidden.
int FamousListHidden();

int HandleFamousRoomCommand(QWidget* window, int command, std::intptr_t argument);
int FamousRoomTileCommand(int button);

// Shows or hides the list window; while it is shown the room takes no input.
void ShowClassicGamesList(bool show);
void SetFamousRoomInputEnabled(bool enable);

// The board handlers of the room and of the time the list is up.
int FamousRoomBoardEvents(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                          std::intptr_t lParam, std::intptr_t data);
int FamousListBoardEvents(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                          std::intptr_t lParam, std::intptr_t data);

void InstallFamousRoomHandlers();

}  // namespace qv
