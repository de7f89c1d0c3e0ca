// The program's window table: 52 numbered slots, one per top-level, room and
// tool window, and for each of the 19 rooms a layout saying where each
// window stands and whether it is shown. Main thread only: a worker thread
// that broadcasts is handed to the main thread.
#pragma once

#include <QRect>
#include <cstdint>
#include <functional>
#include <variant>

#include "app/room_layouts.h"
#include "app/window_layout_ops.h"
#include "app/window_slot_ids.h"
#include "app/window_table.h"
#include "game/game_events.h"
#include "platform/hook_slots.h"

class QWidget;

namespace qv {

// The show kinds of kLayoutShow.
inline constexpr int kShowHide = 0;
inline constexpr int kShowShow = 5;
inline constexpr int kShowToggle = 9;
inline constexpr int kShowHideWhileModal = 12;
inline constexpr int kShowAgain = 13;

// The rectangle of kLayoutStoreRect and of a position record (x, y, width, height).
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

QWidget* WindowBySlot(int slot);
bool IsWindowSlotShown(int slot);

// What a layout operation takes (see WindowLayoutOp): a number (a show kind, a
// flag or a value; 0 for none), the window for the slot, the rectangle or the
// number to fill in, or the place to store. Data of another type than the
// operation takes counts as none.
using WindowLayoutData = std::variant<int, QWidget*, MessageRect*, const WindowPlace*, int*>;

// A layout operation (WindowLayoutOp, with the data it takes) on the current
// room's layout; answers 1, or 0 for an op outside the operations.
int WindowLayoutCommand(int op, int slot, WindowLayoutData data);
int RegisterWindow(int slot, QWidget* window);  // kLayoutRegisterWindow
int ShowWindowSlot(int slot, int kind);         // kLayoutShow
// Places a window at its slot's rectangle in the current room's layout (the
// frame's rectangle for a top-level window, as the layout keeps it); false,
// the window left as it is, when the layout holds no rectangle there.
bool PlaceWindowFromLayout(QWidget* window, int slot);

// Makes the room's layout current and places every window; answers the
// previous layout index. roomSwitch: applied by a room switch (room 15 then
// hides every tool window).
int ApplyRoomLayout(int room, bool roomSwitch = false);
// The main frame moved or was sized (sizeChanged) to its new screen rectangle.
void OnMainWindowMoved(const QRect& frame, bool sizeChanged);

int RoomLayoutHeader(int room);
void SetRoomLayoutHeader(int room, int value);
void HideToolWindows(bool hide);
int ToggleToolWindows();
void EnableToolWindows(bool enable);

void ResetWindowTable();
void UpdateScreenSize();
int ScreenWidth();
int ScreenHeight();
int SetLayoutReset(int value);
int LayoutReset();

// The screen rectangle of a window (frame included for top-level windows).
QRect WindowScreenRect(const QWidget* window);

// What the table asks of the layers above.
struct WindowTableHooks {
  std::function<bool()> pocketCommandEnabled;  // menu command kCommandPocket; empty: greyed
  std::function<int()> currentRoom;            // for HideToolWindows and the room rules
  std::function<bool()> inOnlineGame;          // rooms 11 and 16 use their game variant
  std::function<void(int room)> updateOnlineWindows;
  std::function<void(bool maximised)> setLobbyMaximised;       // room 0's frame larger than 512
  std::function<void(const MessageRect& client)> setRoomRect;  // to the room window
};
void SetWindowTableHooks(WindowTableHooks hooks);
const WindowTableHooks& TheWindowTableHooks();
void VisitSlots(const WindowTableHooks& table, const SlotVisit& visit);

// Connects the broadcast of the layers below to this table.
void InstallWindowTableBackend();

// A window's game events: the handler hears them while the window is the one
// the table holds in the slot (another room's board, or a second panel made
// beside the registered one, hears nothing), and alone those published to
// the slot.
[[nodiscard]] GameEventSubscription SubscribeSlotWindow(int slot, QWidget* window,
                                                        GameEventHandler handler);

}  // namespace qv
