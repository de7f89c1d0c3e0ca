// What the 3D menus ask of the layers above them: the main window's shape
// and place, the window table and its per-room layout, the main window's
// commands and menu checks, the login, the user and the board the start page
// stands the board in. The frame fills the table when it installs the menus;
// an empty slot answers its neutral value (no window, nothing shown, room 0)
// and does nothing. GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace qv {

struct MenuRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Menu3DServices {
  // The main window's frame on the screen (its window rectangle); false
  // without a main window.
  std::function<bool(MenuRect& frame)> mainWindowFrame;
  // The desktop work area and the whole screen.
  std::function<MenuRect()> workArea;
  std::function<MenuRect()> screen;
  // Moves the main window's frame (width or height 0: keeps the size) and
  // shows it.
  std::function<void(const MenuRect& frame)> placeMainWindow;
  std::function<void()> minimiseMainWindow;
  // A menu command posted to the main window, and the frame's own command
  // (the close sound is 2) sent to it.
  std::function<void(int command)> postCommand;
  std::function<void(int code)> sendMainCommand;
  std::function<void(int command, bool checked)> checkMenuCommand;
  std::function<void()> runLoginDialog;
  // The room system and the window table.
  std::function<int()> currentRoom;
  std::function<bool(int slot)> windowSlotShown;
  std::function<void(int op, int slot, int value)> windowLayoutCommand;
  std::function<std::string()> currentUserName;
  // The folder of the current skin's MainPage.ini.
  std::function<std::string()> menuDataFolder;
  // The physical left button is down (whichever button the system calls
  // left); the board window holds the mouse (on) or lets it go.
  std::function<bool()> physicalLeftButtonDown;
  std::function<void(bool on)> captureMouse;
  std::function<bool()> mouseCaptured;
  // The current room has a board view, and a 3D display on it.
  std::function<bool()> hasBoardView;
  std::function<bool()> hasDisplay;
  // The board's place (its centre, in view pixels) and size on the display;
  // without a display they are written into the lobby's layout file.
  std::function<void(int x, int y, int size)> placeBoard;
  // Logged in to the online service with its lobby at hand.
  std::function<bool()> onlineLobbyReady;
};

Menu3DServices& TheMenu3DServices();

}  // namespace qv
