#include "gui/dialogs/window_utils.h"

#include "gui/util/desktop_utils.h"
#include "platform/gui_thread.h"

#include <QFontMetrics>
#include <QPointer>

#include <algorithm>

namespace qv {

namespace {
// The GUI thread's alone (checked in the check build).
QPointer<QWidget>& KeptMainWindow() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<QWidget> mainWindow;
  return mainWindow;
}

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

int TitleFitWidth(const QWidget* window) {
  if (window == nullptr) return 0;
  // Caption fonts run a little larger than a dialog's own; the icon and the
  // three buttons take about a caption's height each, with some margin.
  QFont font = window->font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  const int text = metrics.horizontalAdvance(window->windowTitle());
  const int button = std::max(20, metrics.height() + 8);
  return text + text / 5 + 4 * button + 24;
}

void SetMainWindow(QWidget* window) {
  KeptMainWindow() = window;
}
QWidget* MainWindow() {
  return KeptMainWindow().data();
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

namespace {
void Spread(QWidget* parent, const std::vector<QWidget*>& controls) {
  std::vector<int> widths;
  for (QWidget* control : controls)
    widths.push_back(control->width());
  const std::vector<int> lefts = SpreadControlLefts(parent->width(), widths);
  for (size_t i = 0; i < lefts.size() && i < controls.size(); ++i)
    MoveLeft(controls[i], lefts[i]);
}
}  // namespace

void SpreadThreeControls(QWidget* parent, QWidget* first, QWidget* second, QWidget* third) {
  Spread(parent, {first, second, third});
}

void SpreadTwoControls(QWidget* parent, QWidget* first, QWidget* second) {
  Spread(parent, {first, second});
}

void CenterOneControl(QWidget* parent, QWidget* control) {
  Spread(parent, {control});
}

}  // namespace qv
