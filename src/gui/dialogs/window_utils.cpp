#include "gui/dialogs/window_utils.h"

#include <QFontMetrics>
#include <QPointer>

#include <algorithm>

namespace qv {

namespace {
QPointer<QWidget> g_mainWindow;

void MoveLeft(QWidget* control, int left) {
  control->move(left, control->y());
}
}  // namespace

int DialogUnitsX(const QFont& font, int units) {
  const QFontMetrics metrics(font);
  const int base = metrics.horizontalAdvance(
                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                   52;
  return (units * base + 2) / 4;
}

int DialogUnitsY(const QFont& font, int units) {
  const QFontMetrics metrics(font);
  return (units * metrics.height() + 4) / 8;
}

QRect DialogUnitsRect(const QFont& font, int x, int y, int width, int height) {
  return QRect(DialogUnitsX(font, x), DialogUnitsY(font, y), DialogUnitsX(font, width),
               DialogUnitsY(font, height));
}

void SetMainWindow(QWidget* window) {
  g_mainWindow = window;
}
QWidget* MainWindow() {
  return g_mainWindow.data();
}

void CenterWindow(QWidget* window, QWidget* reference) {
  if (window == nullptr) return;
  if (reference == nullptr) reference = window->parentWidget();
  QRect area;
  if (reference == nullptr) {
    return;
  } else if (window->isWindow()) {
    area = reference->frameGeometry();
    if (!reference->isWindow()) area.moveTopLeft(reference->mapToGlobal(QPoint(0, 0)));
  } else {
    area = reference->rect();  // a child window: the parent's client area
  }
  const QSize size = window->frameGeometry().size();
  const int left = std::max(1, area.left() + (area.width() - size.width()) / 2);
  const int top = std::max(1, area.top() + (area.height() - size.height()) / 2);
  window->move(left, top);
}

void SpreadThreeControls(QWidget* parent, QWidget* first, QWidget* second, QWidget* third) {
  const int w1 = first->width();
  const int w2 = second->width();
  const int free = parent->width() - w1 - w2 - third->width();
  MoveLeft(first, free / 4);
  MoveLeft(second, free / 2 + w1);
  MoveLeft(third, 3 * free / 4 + w1 + w2);
}

void SpreadTwoControls(QWidget* parent, QWidget* first, QWidget* second) {
  const int w1 = first->width();
  const int free = parent->width() - w1 - second->width();
  MoveLeft(first, free / 3);
  MoveLeft(second, 2 * free / 3 + w1);
}

void CenterOneControl(QWidget* parent, QWidget* control) {
  MoveLeft(control, (parent->width() - control->width()) / 2);
}

}  // namespace qv
