// The program's window table: 52 numbered slots, one per top-level, room and
// tool window, and for each of the 19 rooms a layout saying where each
// window stands and whether it is shown. Main thread only: a worker thread
// that broadcasts is handed to the main thread.
#pragma once

#include <QRect>
#include <cstdint>
#include <functional>

#include "app/room_layouts.h"
#include "app/window_table.h"
#include "game/game_events.h"
#include "platform/hook_slots.h"

class QWidget;

namespace qv {

inline constexpr int kMainFrameSlot = 0;
inline constexpr int kRoomSlot = 1;
inline constexpr int kNavigationSlot = 2;
inline constexpr int kBoardSlot = 4;
inline constexpr int kFirstToolSlot = 7;
inline constexpr int kLastToolSlot = 50;
inline constexpr int kShortcutsSlot = 12;
inline constexpr int kPocketSlot = 43;

// Op 6 kinds.
inline constexpr int kShowHide = 0;
inline constexpr int kShowShow = 5;
inline constexpr int kShowToggle = 9;
inline constexpr int kShowHideWhileModal = 12;
inline constexpr int kShowAgain = 13;

// The rectangle of op 4 and of a position record (x, y, width, height).
struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

QWidget* WindowBySlot(int slot);
bool IsWindowSlotShown(int slot);

// The layout operations 0 to 13 on the current room's layout; answers 1, or 0
// for an op outside 0..13. data: 0 and 9 a QWidget*; 2, 3 a MessageRect*;
// 4 a WindowPlace*; 5 a WindowPlace* or null; 6 the show kind; 10 and 13 an
// int*; 11 and 12 the value.
int WindowLayoutCommand(int op, int slot, std::intptr_t data);
int RegisterWindow(int slot, QWidget* window);  // op 0
int ShowWindowSlot(int slot, int kind);         // op 6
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
  std::function<bool()> pocketCommandEnabled;  // menu command 40328; empty: greyed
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
