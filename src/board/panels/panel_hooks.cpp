/*
 * Holds what the tool windows of the game panels share: the table of hooks through which they
 * question their surroundings, and the helpers their event handlers call for closing, moving,
 * layout messages, typed keys and the context menu. Apart from that table nothing is stored here.
 * The helpers reach the window layout by slot number and look the main window up by kMainFrameSlot
 * at each use.
 */
#include "board/panels/panel_hooks.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include "app/command_ids.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {

// One table lives for the whole program and is handed out by reference, so a hook set by one
// caller is seen by the next.
PanelHooks& GamePanelHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static PanelHooks hooks;
  return hooks;
}

void HideClosedToolWindow(QWidget* window, int slot, int menuCommand) {
  ShowWindowSlot(slot, kShowHide);
  UncheckMenuCommand(WindowBySlot(kMainFrameSlot), menuCommand);
  window->hide();
}

bool AnswerToolLayoutMessage(QEvent* e, int slot) {
  // The event type is tested first because the cast below is valid only for an AppMessageEvent.
  if (e->type() != AppMessageEvent::EventType()) return false;
  auto* m = static_cast<AppMessageEvent*>(e);
  if (m->id() != WM_QV_LAYOUT) return false;
  if (m->lParam() == 0) WindowLayoutCommand(kLayoutWriteValue, slot, static_cast<int>(m->wParam()));
  // The message counts as answered with 0 even when lParam was set and nothing was stored.
  m->setResult(0);
  return true;
}

void StoreToolWindowPlace(int slot, const QWidget* window, bool resized) {
  if (window == nullptr || !window->isVisible()) return;
  const QRect r = WindowScreenRect(window);
  WindowPlace place{r.x(), r.y(), r.width(), r.height()};
  if (!resized) {
    MessageRect stored;
    WindowLayoutCommand(kLayoutReadFrameRect, slot, &stored);
    const int w = stored.right - stored.left, h = stored.bottom - stored.top;
    // A compact window of 300 x 80 whose layout holds 300 x 200 is stored after a move at its new
    // position, still with 300 x 200.
    if (w > 0 && h > 0) {
      place.width = w;
      place.height = h;
    }
  }
  WindowLayoutCommand(resized ? kLayoutStoreRect : kLayoutStorePlace, slot, &place);
}

// Lists the hooks one by one in the order of the struct; a hook added to PanelHooks is not visited
// until it has a line here.
void VisitSlots(const PanelHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, whiteOnBottom);
  QV_VISIT_SLOT(visit, table, playLowTimeWarning);
  QV_VISIT_SLOT(visit, table, showStatusText);
  QV_VISIT_SLOT(visit, table, stopVoice);
  QV_VISIT_SLOT(visit, table, localAccountName);
  QV_VISIT_SLOT(visit, table, currentRoom);
  QV_VISIT_SLOT(visit, table, slotShown);
  QV_VISIT_SLOT(visit, table, correspondenceState);
  QV_VISIT_SLOT(visit, table, sandboxActive);
  QV_VISIT_SLOT(visit, table, sandboxStartingMover);
  QV_VISIT_SLOT(visit, table, sandboxElapsedSeconds);
  QV_VISIT_SLOT(visit, table, sandboxSetTimeLeft);
  QV_VISIT_SLOT(visit, table, sandboxTick);
  QV_VISIT_SLOT(visit, table, sandboxQuit);
}

bool ForwardTypedKey(const QKeyEvent* e) {
  QWidget* main = WindowBySlot(kMainFrameSlot);
  if (main == nullptr || e->text().isEmpty()) return false;
  // A copy is posted because the event queue takes ownership of what it is given and deletes it
  // after delivery, while the original belongs to the caller.
  QCoreApplication::postEvent(main, new QKeyEvent(e->type(), e->key(), e->modifiers(), e->text()));
  return true;
}

void ShowHelpMenu(QWidget* window, const QPoint& globalPos) {
  QMenu menu(window);
  QAction* help = menu.addAction("Help");
  QObject::connect(help, &QAction::triggered, window, [] {
    if (QWidget* main = WindowBySlot(kMainFrameSlot)) PostCommand(main, kCommandHelpContents);
  });
  menu.exec(globalPos);
}

}  // namespace qv
