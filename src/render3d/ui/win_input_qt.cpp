// The window system's side of the input channels: the cursor read against
// the main window, and the mouse capture (grabbed, hidden by a blank cursor
// shape, held in the middle of the part of the main window on the screen).
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QWidget>

#include "anim3d/win_input.h"
#include "app/window_slot_ids.h"
#include "render3d/ui/display_board_3d.h"
#include "shell/main_frame.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

QWidget* InputWindow() {
  return TheMainFrame();
}

bool ReadCursor(int& screenX, int& screenY, int& clientX, int& clientY) {
  const QPoint screen = QCursor::pos();
  screenX = screen.x();
  screenY = screen.y();
  // The menus are drawn on the board's window: the pointer is read there.
  QWidget* window = WindowBySlot(kBoardSlot);
  if (window == nullptr) window = InputWindow();
  const QPoint client = window != nullptr ? window->mapFromGlobal(screen) : screen;
  clientX = client.x();
  clientY = client.y();
  return true;
}

void Capture(bool on) {
  QWidget* window = InputWindow();
  if (window == nullptr) return;
  if (!on) {
    window->releaseMouse();
    window->unsetCursor();
    return;
  }
  // The pointer's shape hides it; no display count to balance.
  window->setCursor(Qt::BlankCursor);
  window->grabMouse();
  QRect client(window->mapToGlobal(QPoint(0, 0)), window->size());
  if (const QScreen* screen = window->screen()) client &= screen->geometry();
  if (!client.isEmpty())
    QCursor::setPos((client.left() + client.right() + 1) / 2,
                    (client.top() + client.bottom() + 1) / 2);
}

}  // namespace

void InstallWinInputPlatform() {
  WinInput().SetPlatform({ReadCursor, Capture});
  // The pointer is never left hidden and held when the program ends.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { WinInput().SetMouseCapture(false); });
}

}  // namespace qv
