// The rooms' menus and accelerator tables, read from a text file of the Data
// tree at start-up ("Menus/menus.txt"), and the small helpers that check,
// grey and rename a menu's commands. UpdateRoomMenus sets every check mark of
// the window and option commands from the program's state. Main thread only.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "app/menu_ids.h"
#include "platform/qt/accelerators.h"

class QAction;
class QMenu;
class QWidget;

namespace qv {

class PopupMenu;

// Menu state bits as the room commands read them.
inline constexpr unsigned kMenuChecked = 8;
inline constexpr unsigned kMenuGreyed = 3;

// Reads the menus and accelerator tables of a text (replacing those read
// before). False with a message naming the line for a malformed text; then
// nothing is kept.
bool ParseMenuResources(std::string_view text, std::string* error = nullptr);
// The same for a file; false when it cannot be read.
bool LoadMenuResources(const std::string& path);
// The file of the Data tree ("" before the application state exists).
std::string MenuResourceFile();
void FreeMenuResources();

// A new menu built from menu <id> (its popups are its actions' menus; each
// command sends itself to the main frame); null for an unknown id. The
// resources are read from MenuResourceFile() on first use.
QMenu* LoadRoomMenu(int id);
// Accelerator table <id>; empty for an unknown id.
AcceleratorTable LoadRoomAccelerators(int id);

// The menu a window shows: the main frame's the current room's menu.
QMenu* MenuOfWindow(QWidget* window);
// The action of a command anywhere in a menu and its popups (null: none).
QAction* FindMenuCommand(QMenu* menu, int command);
// The state bits of a command (checked 8, greyed 3); 0 for none.
unsigned MenuCommandState(QMenu* menu, int command);

// Shows a room's popup at the cursor with its commands as the room's menu has
// them (greyed, checked; a command the menu lacks is greyed while it cannot
// work yet), the navigation bar's check, and posts the chosen command to the
// main frame. Takes the popup.
void TrackRoomPopup(PopupMenu* popup, QMenu* roomMenu);

void CheckMenuCommand(QWidget* window, int command);
void UncheckMenuCommand(QWidget* window, int command);
void CheckMenuCommandOfMenu(QMenu* menu, int command);
void UncheckMenuCommandOfMenu(QMenu* menu, int command);
// 1 when the command is checked afterwards.
int ToggleMenuCommandCheck(QWidget* window, int command);
// Disabling greys the command and clears its check.
void SetMenuCommandEnabled(QWidget* window, int command, bool enable);
void SetMenuCommandEnabledOfMenu(QMenu* menu, int command, bool enable);
// 1 when the command exists and is not greyed.
int IsMenuCommandEnabled(QWidget* window, int command);
void SetMenuCommandText(QWidget* window, int command, const QString& text);

// Sets every check mark of the window and option commands on the main
// frame's menu from the window table and the settings, and greys the commands
// that cannot do anything yet (RoomCommandReady).
void UpdateRoomMenus();

}  // namespace qv
