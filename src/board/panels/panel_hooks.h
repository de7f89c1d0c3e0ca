// What the game panels ask of the windows around them (board orientation,
// sounds, status line). Empty hooks give the defaults named beside them.
#pragma once

#include <functional>
#include <string>

#include "platform/hook_slots.h"

class QEvent;
class QWidget;

class QKeyEvent;
class QPoint;

namespace qv {

struct PanelHooks {
  std::function<bool()> whiteOnBottom;       // empty: White at the bottom
  std::function<void()> playLowTimeWarning;  // empty: silent
  std::function<void(int line, const std::string& text)> showStatusText;  // empty: Services()
  std::function<void()> stopVoice;                                        // empty: Services()
  std::function<std::string()> localAccountName;  // empty: no online account
  std::function<int()> currentRoom;               // empty: room 0
  std::function<bool(int slot)> slotShown;        // empty: the window table's layout
  std::function<int()> correspondenceState;       // empty: 0 (25: the local player's move)
  // The analysis sandbox as the clocks see it (empty: never active): the
  // clock of the side that was to move when analysis began counts the
  // stopwatch, tells the sandbox what it shows, ticks in its last ten
  // seconds and ends the analysis when it runs out.
  std::function<bool()> sandboxActive;
  std::function<int()> sandboxStartingMover;
  std::function<int()> sandboxElapsedSeconds;
  std::function<void(int seconds)> sandboxSetTimeLeft;
  std::function<void()> sandboxTick;
  std::function<void()> sandboxQuit;
};
void VisitSlots(const PanelHooks& table, const SlotVisit& visit);

PanelHooks& GamePanelHooks();

// Keeps a shown tool window's place in its slot of the room layout: after a
// resize the whole screen rectangle; after a move the new position with the
// size the layout holds (the layout's size stays that of the normal form
// while the window is compact), or the whole rectangle when it holds none.
void StoreToolWindowPlace(int slot, const QWidget* window, bool resized);

// A tool window's close box: the window hides, its slot is marked hidden and
// the Windows menu takes the check off its command.
void HideClosedToolWindow(QWidget* window, int slot, int menuCommand);

// The layout message every tool window answers: without lParam it stores
// wParam as its slot's value. False for any other event.
bool AnswerToolLayoutMessage(QEvent* e, int slot);

// Typed move entry goes on while a tool window has the focus: a key with text
// is passed on to the main window. False when there is nothing to pass on.
bool ForwardTypedKey(const QKeyEvent* e);
// A tool window's context menu: its one item, Help, opens the program's help.
void ShowHelpMenu(QWidget* window, const QPoint& globalPos);

}  // namespace qv
