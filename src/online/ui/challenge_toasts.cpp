/*
 * Keeps the open notifications in one process-wide table, where the window at index i stands in
 * slot i + 1 of the stack. Showing one appends a record and places its window. A time-out, an
 * accepted click or a deletion ends in `Forget`, which takes the record out and moves the later
 * windows down. The shared state also holds the visible and enabled settings, which are applied
 * again at every placement. An event filter on the main window and the application drives the
 * repositioning and the hiding.
 */
#include "online/ui/challenge_toasts.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "gui/dialogs/window_utils.h"

namespace qv {
namespace {

class ToastWindowImpl;

// The QPointer turns null once the window is destroyed, so loops over the table test it before
// use.
struct ToastRecord {
  QPointer<ToastWindowImpl> window;
  ToastCallback callback;
  ToastData data;
  std::uint32_t timerId = 0;
};

struct ToastState {
  std::vector<ToastRecord> table;  // oldest first, lowest on the screen
  std::uint32_t timerCounter = 0;
  // Decides both whether the windows take clicks and whether they stay on top when they are next
  // placed.
  bool enabled = true;
  // A notification added while this is false is placed but stays hidden until
  // `ShowAllToasts(true)`.
  bool visible = true;
  bool followingMainWindow = false;
};
ToastState& Toasts() {
  static ToastState state;
  return state;
}

// -1 means the window has already left the table, which lets `Forget` run twice for one window
// without effect.
int ToastIndexOf(const QWidget* window) {
  const std::vector<ToastRecord>& table = Toasts().table;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].window == window) return static_cast<int>(i);
  return -1;
}

// Uses the owner when there is no main window, and gives an empty rectangle when there is neither.
QRect ToastReferenceArea(QWidget* owner) {
  QWidget* main = MainWindow() != nullptr ? MainWindow() : owner;
  if (main == nullptr) return {};
  return QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
}

// setVisible comes last because changing a window flag hides the window.
void ApplyToastFlags(QWidget* window) {
  const ToastState& state = Toasts();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, state.enabled);
  window->setEnabled(state.enabled);
  window->setVisible(state.visible);
}

void PlaceToast(QWidget* window, int slot) {
  window->move(ToastPlacement(ToastReferenceArea(window->parentWidget()), window->size(), slot));
  ApplyToastFlags(window);
}

class ToastWindowImpl : public QDialog {
 public:
  ToastWindowImpl(QWidget* owner, const QString& text, int timeoutMs)
      : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont("Arial", 12));
    setStyleSheet("QDialog { border: 1px solid palette(dark); }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    label_ = new QLabel(text, this);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    // The size is measured in dialog units of the font, so the font has to be set before this.
    setFixedSize(DialogUnitsX(font(), 100), DialogUnitsY(font(), 26));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { close(); });
    timer_.start(timeoutMs);
  }
  // Covers windows deleted without being closed, as `DestroyAllToasts` does; after a normal close
  // the record is already gone.
  ~ToastWindowImpl() override { Forget(); }
  QString Text() const { return label_->text(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const int index = ToastIndexOf(this);
    if (index < 0) return;
    const ToastRecord& record = Toasts().table[static_cast<std::size_t>(index)];
    if (!record.callback) {
      close();
      return;
    }
    // The callback may destroy the notifications or open another, which would invalidate the
    // record reference and perhaps this window. It therefore works on copies, and `self` tells
    // afterwards whether there is still a window to close.
    const ToastData data = record.data;
    const ToastCallback callback = record.callback;
    QPointer<ToastWindowImpl> self(this);
    if (callback(this, data) && self) close();
  }
  // Deletion on close is deferred, so the record is dropped here already and its slot is free at
  // once.
  void closeEvent(QCloseEvent* event) override {
    Forget();
    QDialog::closeEvent(event);
  }

 private:
  // The notifications above this one slide down a slot.
  void Forget() {
    // With three open, closing the one at index 0 moves the others to indexes 0 and 1, and they
    // are placed again in slots 1 and 2.
    const int index = ToastIndexOf(this);
    if (index < 0) return;
    timer_.stop();
    std::vector<ToastRecord>& table = Toasts().table;
    table.erase(table.begin() + index);
    for (std::size_t i = static_cast<std::size_t>(index); i < table.size(); ++i)
      if (table[i].window) PlaceToast(table[i].window, static_cast<int>(i) + 1);
  }

  QLabel* label_;
  QTimer timer_;
};

// Moves with the main window and hides while the program is in the background.
class MainWindowFollower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) RepositionAllToasts();
    // The filter on the application sees the events of its other objects too, so the state change
    // is taken only when the application itself receives it.
    if (watched == qApp && event->type() == QEvent::ApplicationStateChange) {
      const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
      if (active) {
        ShowAllToasts(true);
        SetToastsTopmost();
      } else {
        SetToastsNotTopmost();
        ShowAllToasts(false);
      }
    }
    return false;
  }
};

void FollowMainWindow() {
  ToastState& state = Toasts();
  // Without a main window the flag stays false, so the next notification tries again.
  if (state.followingMainWindow || MainWindow() == nullptr) return;
  state.followingMainWindow = true;
  auto* follower = new MainWindowFollower(MainWindow());
  MainWindow()->installEventFilter(follower);
  qApp->installEventFilter(follower);
}

void SetToastsTopmostFlag(bool topmost) {
  for (ToastRecord& record : Toasts().table) {
    if (!record.window) continue;
    const bool shown = record.window->isVisible();
    record.window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    // Changing a window flag hides the window; put it back as it was.
    if (shown) record.window->show();
  }
}

}  // namespace

QPoint ToastPlacement(const QRect& referenceArea, const QSize& window, int slot) {
  // Adds the width itself because QRect::right() is one less. An area at (100, 50) of 800 x 600
  // gives right 900 and bottom 650; a 200 x 60 window then goes to (700, 574) in slot 1 and (700,
  // 510) in slot 2.
  const int right = referenceArea.x() + referenceArea.width();
  const int bottom = referenceArea.y() + referenceArea.height();
  return {right - window.width(), bottom - 12 - slot * (window.height() + 4)};
}

QWidget* ShowChallengeToast(QWidget* owner, const ToastData* data, ToastCallback callback) {
  ToastState& state = Toasts();
  if (data == nullptr || static_cast<int>(state.table.size()) >= kMaxToasts) return nullptr;
  FollowMainWindow();
  // The main window is restored first, since the notification is placed against its client area.
  if (QWidget* main = MainWindow()) {
    if (main->isMinimized())
      main->showNormal();
    else
      main->show();
  }
  ToastRecord record;
  record.data = *data;
  // fromUtf8 reads up to the first zero byte, so the last byte is forced to zero and at most 127
  // bytes are shown.
  record.data.text.back() = '\0';
  if (record.data.timeoutMs == 0) record.data.timeoutMs = kDefaultToastTimeoutMs;
  record.callback = std::move(callback);
  record.timerId = ++state.timerCounter;
  auto* window =
      new ToastWindowImpl(owner, QString::fromUtf8(record.data.text.data()), record.data.timeoutMs);
  record.window = window;
  state.table.push_back(std::move(record));
  // After the push the table's size is the new window's slot, counted from 1. Placing the window
  // also shows it.
  PlaceToast(window, static_cast<int>(state.table.size()));
  return window;
}

void DestroyAllToasts() {
  std::vector<ToastRecord>& table = Toasts().table;
  // Deleting a window removes its record through `Forget`; a record whose window is already gone
  // has to be popped by hand or the loop would not end. Working from the back leaves no later
  // window to move down.
  while (!table.empty()) {
    QPointer<ToastWindowImpl> window = table.back().window;
    if (window)
      delete window.data();
    else
      table.pop_back();
  }
}

void RepositionAllToasts() {
  std::vector<ToastRecord>& table = Toasts().table;
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].window) PlaceToast(table[i].window, static_cast<int>(i) + 1);
}

void ShowAllToasts(bool visible) {
  ToastState& state = Toasts();
  if (state.visible == visible) return;
  state.visible = visible;
  for (ToastRecord& record : state.table)
    if (record.window) record.window->setVisible(visible);
}

// Disabled notifications ignore clicks and no longer stay on top, but their time-outs keep
// running.
void EnableAllToasts(bool enable) {
  ToastState& state = Toasts();
  state.enabled = enable;
  for (ToastRecord& record : state.table)
    if (record.window) record.window->setEnabled(enable);
  SetToastsTopmostFlag(enable);
}

void SetToastsTopmost() {
  SetToastsTopmostFlag(true);
}

void SetToastsNotTopmost() {
  SetToastsTopmostFlag(false);
}

int ToastCount() {
  return static_cast<int>(Toasts().table.size());
}

QWidget* ToastWindow(int index) {
  const std::vector<ToastRecord>& table = Toasts().table;
  if (index < 0 || index >= static_cast<int>(table.size())) return nullptr;
  return table[static_cast<std::size_t>(index)].window;
}

}  // namespace qv
