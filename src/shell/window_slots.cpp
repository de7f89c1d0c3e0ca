#include "shell/window_slots.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <array>

#include "app/tool_window_place.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"

namespace qv {
namespace {

struct SlotTable {
  bool initialised = false;
  int screenWidth = 0;
  int screenHeight = 0;
  int layoutReset = 0;
  std::array<QPointer<QWidget>, kWindowSlotCount> windows;
  WindowTableHooks hooks;
  bool placing = false;
  // The room window's screen rectangle as the tool windows were last placed
  // in it: what they follow from when the frame is sized.
  QRect client;
};

SlotTable& Table() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static SlotTable table;
  return table;
}

bool Valid(int slot) {
  return slot >= 0 && slot < kWindowSlotCount;
}

SlotLayout& Current(int slot) {
  return RoomLayoutRecord(CurrentLayoutIndex())->slots[static_cast<std::size_t>(slot)];
}

bool IsEmpty(const SlotLayout& s) {
  return s.right <= s.left || s.bottom <= s.top;
}

QRect ToQRect(const SlotLayout& s) {
  return QRect(QPoint(s.left, s.top), QSize(s.right - s.left, s.bottom - s.top));
}

void StoreRect(SlotLayout& s, const QRect& r) {
  s.left = r.left();
  s.top = r.top();
  s.right = r.left() + r.width();
  s.bottom = r.top() + r.height();
}

int CurrentRoomForRules() {
  return Table().hooks.currentRoom ? Table().hooks.currentRoom() : CurrentLayoutIndex();
}

bool PocketEnabled() {
  return Table().hooks.pocketCommandEnabled && Table().hooks.pocketCommandEnabled();
}

void PlaceWindow(QWidget* window, const QRect& rect, bool keepSize, int slot = -1);
void FitIntoClient(int slot, QWidget* window);

// A top-level window has no frame until the window system shows it, so the
// first placing gives its client area the whole place and the frame reaches
// past it. This places the window once more as soon as its frame is known (or
// lets go when the window is hidden or placed anew). A window shown again
// after it was hidden may be framed around its client area where it stands,
// with no move or resize to tell of it: once shown, the frame is looked for
// on a timer as well, for a while.
class FramePlacer : public QObject {
 public:
  FramePlacer(QWidget* window, const QRect& rect, bool keepSize, int slot)
      : QObject(window), window_(window), rect_(rect), keepSize_(keepSize), slot_(slot) {
    setObjectName(kName);
    window->installEventFilter(this);
    look_.setInterval(kLookMs);
    connect(&look_, &QTimer::timeout, this, [this] {
      if (!PlaceIfFramed() && ++looks_ >= kLooks) Done();
    });
    if (window->isVisible()) look_.start();
  }
  static constexpr const char* kName = "framePlacer";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide) {
      Done();
    } else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) {
      if (!PlaceIfFramed() && type == QEvent::Show && !look_.isActive()) {
        looks_ = 0;
        look_.start();
      }
    }
    return false;
  }

 private:
  static constexpr int kLookMs = 50;
  static constexpr int kLooks = 60;

  // Places the window again when the window system has framed it.
  bool PlaceIfFramed() {
    if (window_->frameGeometry().size() == window_->size()) return false;
    QWidget* window = window_;
    const QRect rect = rect_;
    const bool keepSize = keepSize_;
    const int slot = slot_;
    Done();
    PlaceWindow(window, rect, keepSize);
    // A tool window that will not shrink to its place now has the frame
    // it reaches down or right with: in again.
    if (slot >= 0) FitIntoClient(slot, window);
    return true;
  }
  // Gone as soon as the events under way are through; nothing finds it meanwhile.
  void Done() {
    look_.stop();
    window_->removeEventFilter(this);
    setObjectName(QString());
    deleteLater();
  }
  QWidget* window_;
  QRect rect_;
  bool keepSize_;
  int slot_;
  QTimer look_;
  int looks_ = 0;
};

// Places a window at a screen rectangle (its frame's rectangle for a top-level
// window); keepSize moves it only. A tool window's slot, when given, keeps it
// inside the client area once its frame is known.
void PlaceWindow(QWidget* window, const QRect& rect, bool keepSize, int slot) {
  if (window->isWindow()) {
    // A newer place replaces one still waiting for the frame.
    if (auto* waiting =
            window->findChild<QObject*>(FramePlacer::kName, Qt::FindDirectChildrenOnly)) {
      window->removeEventFilter(waiting);
      delete waiting;
    }
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    window->move(rect.topLeft());
    if (!keepSize) window->resize(rect.size() - frameExtra);
    if (frameExtra.isNull() && !window->windowFlags().testFlag(Qt::FramelessWindowHint))
      new FramePlacer(window, rect, keepSize, slot);
  } else {
    QWidget* parent = window->parentWidget();
    const QPoint local = parent != nullptr ? parent->mapFromGlobal(rect.topLeft()) : rect.topLeft();
    if (keepSize)
      window->move(local);
    else
      window->setGeometry(QRect(local, rect.size()));
  }
}

bool Broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, bool post) {
  if (!IsMainThread()) {
    // The table and the windows belong to the main thread: hand the broadcast
    // over instead of reading the table here.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    QMetaObject::invokeMethod(
        app, [=] { Broadcast(message, wParam, lParam, post); }, Qt::QueuedConnection);
    return true;
  }
  bool any = false;
  for (int slot = kFirstPanelSlot; slot < kWindowSlotCount; ++slot) {
    if (QWidget* window = Table().windows[static_cast<std::size_t>(slot)]) {
      const std::intptr_t answer = post ? (PostAppMessage(window, message, wParam, lParam) ? 1 : 0)
                                        : SendAppMessage(window, message, wParam, lParam);
      if (answer != 0) any = true;
    } else if (PanelReceiver receiver = WindowSlotReceiver(slot)) {
      if (receiver(message, wParam, lParam) != 0) any = true;
    }
  }
  return any;
}

std::intptr_t SendToSlot(int slot, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
  if (!Valid(slot)) return 0;
  if (!IsMainThread()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr)
      QMetaObject::invokeMethod(
          app, [=] { SendToSlot(slot, message, wParam, lParam); }, Qt::QueuedConnection);
    return 0;
  }
  if (QWidget* window = Table().windows[static_cast<std::size_t>(slot)])
    return SendAppMessage(window, message, wParam, lParam);
  PanelReceiver receiver = WindowSlotReceiver(slot);
  return receiver ? receiver(message, wParam, lParam) : 0;
}

bool IsToolSlot(int slot) {
  return slot >= kFirstToolSlot && slot <= kLastToolSlot;
}

MessageRect ToMessageRect(const QRect& r) {
  return MessageRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect FromMessageRect(const MessageRect& r) {
  return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}

// The main window's client area on the screen: the room window's rectangle;
// empty while there is none.
QRect ClientRect() {
  QWidget* room = Table().windows[kRoomSlot];
  if (room == nullptr || room->width() <= 0 || room->height() <= 0) return {};
  return WindowScreenRect(room);
}

// A place no smaller than the window can be made (its frame included): what
// KeepInside then moves in is the window's real extent, not a place the
// window will not shrink to.
QRect AtLeastMinimum(const QWidget* window, const QRect& place) {
  const QSize frame = window->frameGeometry().size() - window->size();
  return QRect(place.topLeft(), place.size().expandedTo(window->minimumSize() + frame));
}

// A tool window that is shown stands inside the client area: its place in
// the layout (or where it is, without one) is moved in, and cut where larger.
void FitIntoClient(int slot, QWidget* window) {
  if (window == nullptr || !IsToolSlot(slot) || !window->isWindow()) return;
  const QRect client = ClientRect();
  if (client.isEmpty()) return;
  SlotLayout& s = Current(slot);
  const QRect place = IsEmpty(s) ? WindowScreenRect(window) : ToQRect(s);
  const QRect fitted = FromMessageRect(
      KeepInside(ToMessageRect(AtLeastMinimum(window, place)), ToMessageRect(client)));
  if (!IsEmpty(s) || fitted != place) StoreRect(s, fitted);
  if (fitted != WindowScreenRect(window)) PlaceWindow(window, fitted, false, slot);
}

void ShowOrHide(QWidget* window, bool show) {
  if (window != nullptr) window->setVisible(show);
}

// The pointer a layout operation takes, null when the data is another type.
template <class T>
T LayoutDataAs(const WindowLayoutData& data) {
  const T* held = std::get_if<T>(&data);
  return held != nullptr ? *held : nullptr;
}

// The number a layout operation takes, 0 when the data is not a number.
int LayoutNumber(const WindowLayoutData& data) {
  const int* held = std::get_if<int>(&data);
  return held != nullptr ? *held : 0;
}

void ShowSlotWindow(int slot, QWidget* window) {
  FitIntoClient(slot, window);
  ShowOrHide(window, true);
}

}  // namespace

QWidget* WindowBySlot(int slot) {
  return Valid(slot) ? Table().windows[static_cast<std::size_t>(slot)].data() : nullptr;
}

bool IsWindowSlotShown(int slot) {
  if (!Valid(slot)) return false;
  const SlotLayout& s = Current(slot);
  return s.visible != 0 && s.hiddenWhileModal == 0;
}

int WindowLayoutCommand(int op, int slot, WindowLayoutData data) {
  if (op < 0 || op >= kLayoutOpCount) return 0;
  if (!Valid(slot)) return 1;
  QPointer<QWidget>& window = Table().windows[static_cast<std::size_t>(slot)];
  SlotLayout& s = Current(slot);
  switch (op) {
    case kLayoutRegisterWindow:
      window = LayoutDataAs<QWidget*>(data);
      break;
    case kLayoutForgetWindow:
      window = nullptr;
      break;
    case kLayoutReadRect:
    case kLayoutReadFrameRect:
      if (auto* rect = LayoutDataAs<MessageRect*>(data))
        *rect = MessageRect{s.left, s.top, s.right, s.bottom};
      break;
    case kLayoutStoreRect:
      if (auto* place = LayoutDataAs<const WindowPlace*>(data))
        StoreRect(s, QRect(place->x, place->y, place->width, place->height));
      break;
    case kLayoutStorePlace:
      if (auto* place = LayoutDataAs<const WindowPlace*>(data))
        StoreRect(s, QRect(place->x, place->y, place->width, place->height));
      else if (window)
        StoreRect(s, WindowScreenRect(window));
      break;
    case kLayoutShow:
      switch (LayoutNumber(data)) {
        case kShowHide:
          s.visible = 0;
          ShowOrHide(window, false);
          break;
        case kShowShow:
          s.visible = 1;
          s.hiddenWhileModal = 0;
          RoomLayoutRecord(CurrentLayoutIndex())->allHidden = 0;
          ShowSlotWindow(slot, window);
          break;
        case kShowToggle:
          if (s.visible != 0 && s.hiddenWhileModal == 0) {
            s.visible = 0;
            ShowOrHide(window, false);
          } else {
            s.visible = 1;
            s.hiddenWhileModal = 0;
            ShowSlotWindow(slot, window);
          }
          break;
        case kShowHideWhileModal:
          if (s.visible != 0) {
            s.hiddenWhileModal = 1;
            ShowOrHide(window, false);
          }
          break;
        case kShowAgain:
          if (s.hiddenWhileModal != 0) {
            s.hiddenWhileModal = 0;
            ShowSlotWindow(slot, window);
          }
          break;
        default:
          break;
      }
      break;
    case kLayoutDisableWindow:
    case kLayoutEnableWindow:
      if (window) window->setEnabled(op == kLayoutEnableWindow);
      break;
    case kLayoutReplaceWindow:
      if (QWidget* replacement = LayoutDataAs<QWidget*>(data)) {
        if (window) window->hide();
        window = replacement;
      }
      break;
    case kLayoutReadShown:
      if (auto* out = LayoutDataAs<int*>(data)) *out = s.visible;
      break;
    case kLayoutWriteShown:
      s.visible = LayoutNumber(data);
      break;
    case kLayoutWriteValue:
      s.value = LayoutNumber(data);
      break;
    case kLayoutReadValue:
      if (auto* out = LayoutDataAs<int*>(data)) *out = s.value;
      break;
  }
  return 1;
}

int RegisterWindow(int slot, QWidget* window) {
  return WindowLayoutCommand(kLayoutRegisterWindow, slot, window);
}

int ShowWindowSlot(int slot, int kind) {
  return WindowLayoutCommand(kLayoutShow, slot, kind);
}

bool PlaceWindowFromLayout(QWidget* window, int slot) {
  if (window == nullptr || !Valid(slot)) return false;
  const SlotLayout& s = Current(slot);
  if (IsEmpty(s)) return false;
  PlaceWindow(window, ToQRect(s), false);
  FitIntoClient(slot, window);
  return true;
}

int ApplyRoomLayout(int room, bool roomSwitch) {
  if (room < 0 || room >= kRoomCount) return room;
  SlotTable& table = Table();
  const int oldIndex = CurrentLayoutIndex();
  RoomLayout& oldLayout = *RoomLayoutRecord(oldIndex);
  RoomLayout& layout = *RoomLayoutRecord(room);
  SetCurrentLayoutIndex(room);

  // The main frame.
  QWidget* frame = WindowBySlot(kMainFrameSlot);
  SlotLayout& main = layout.slots[kMainFrameSlot];
  if (IsEmpty(main)) {
    SlotLayout& oldMain = oldLayout.slots[kMainFrameSlot];
    if (IsEmpty(oldMain) && frame != nullptr) StoreRect(oldMain, WindowScreenRect(frame));
    main.left = oldMain.left;
    main.top = oldMain.top;
    main.right = oldMain.right;
    main.bottom = oldMain.bottom;
  }
  if (table.screenWidth > 0 && main.right - main.left > table.screenWidth)
    main.right = main.left + table.screenWidth;
  if (table.screenHeight > 0 && main.bottom - main.top > table.screenHeight)
    main.bottom = main.top + table.screenHeight;
  table.placing = true;
  if (frame != nullptr && room != 12 && room != 17 && !IsEmpty(main)) {
    frame->setUpdatesEnabled(false);
    PlaceWindow(frame, ToQRect(main), false);
    frame->setUpdatesEnabled(true);
  }

  // The tool windows, inside the client area as the frame now has it.
  const QRect client = ClientRect();
  for (int slot = kFirstToolSlot; slot <= kLastToolSlot; ++slot) {
    QWidget* window = WindowBySlot(slot);
    if (window == nullptr) continue;
    SendAppMessage(window, WM_QV_LAYOUT, 3, 0);
    SlotLayout& s = layout.slots[static_cast<std::size_t>(slot)];
    const SlotLayout& old = oldLayout.slots[static_cast<std::size_t>(slot)];
    QRect rect;
    if (!IsEmpty(s))
      rect = ToQRect(s);
    else if (!IsEmpty(old))
      rect = ToQRect(old);
    else
      continue;
    bool hide = s.visible == 0 || layout.allHidden != 0 || (room == 15 && roomSwitch);
    if (room == 3 && slot != 42) hide = true;
    if (room == 4 && slot != 41 && slot != 33) hide = true;
    if (slot == kPocketSlot && !PocketEnabled()) hide = true;
    const bool keepSize = slot == 12 || slot == 17 || slot == 35 || slot == 36;
    if (!client.isEmpty() && window->isWindow()) {
      // The room's own place is kept as fitted; one borrowed from the room
      // left stays the other room's.
      const QRect fitted = FromMessageRect(
          KeepInside(ToMessageRect(AtLeastMinimum(window, rect)), ToMessageRect(client)));
      if (fitted != rect && !IsEmpty(s)) StoreRect(s, fitted);
      rect = fitted;
    }
    PlaceWindow(window, rect, keepSize, client.isEmpty() || IsEmpty(s) ? -1 : slot);
    window->setVisible(!hide);
  }
  for (int slot = kFirstToolSlot; slot <= kLastToolSlot; ++slot)
    if (QWidget* window = WindowBySlot(slot))
      if (layout.slots[static_cast<std::size_t>(slot)].value == 1)
        SendAppMessage(window, WM_QV_LAYOUT, 0, 0);

  // The frame's own windows inherit their places.
  for (int slot = 1; slot <= 6; ++slot) {
    SlotLayout& s = layout.slots[static_cast<std::size_t>(slot)];
    const SlotLayout& old = oldLayout.slots[static_cast<std::size_t>(slot)];
    if (IsEmpty(s)) {
      s.left = old.left;
      s.top = old.top;
      s.right = old.right;
      s.bottom = old.bottom;
    }
  }
  table.placing = false;
  table.client = client;

  if (room == 0 && (main.right - main.left > 512 || main.bottom - main.top > 512) &&
      table.hooks.setLobbyMaximised)
    table.hooks.setLobbyMaximised(true);
  if (frame != nullptr) {
    OnMainWindowMoved(WindowScreenRect(frame), true);
    if (room != 0) frame->update();
  }
  return oldIndex;
}

void OnMainWindowMoved(const QRect& frameRect, bool sizeChanged) {
  SlotTable& table = Table();
  if (table.placing) return;
  QWidget* frame = WindowBySlot(kMainFrameSlot);
  const SlotLayout oldMain = Current(kMainFrameSlot);
  // A frame dragged by its left or top edge moves and changes size at once;
  // the move is told first, but it is no pure move.
  if (!IsEmpty(oldMain) && frameRect.size() != ToQRect(oldMain).size()) sizeChanged = true;
  if (sizeChanged) {
    if (frame != nullptr && table.hooks.setRoomRect) {
      const QRect client = frame->rect();
      table.hooks.setRoomRect(MessageRect{0, 0, client.width(), client.height()});
    }
    // The tool windows in the client area follow it to its new size.
    const QRect client = ClientRect();
    if (!table.client.isEmpty() && !client.isEmpty() && client != table.client) {
      for (int slot = kFirstToolSlot; slot <= kLastToolSlot; ++slot) {
        QWidget* window = WindowBySlot(slot);
        if (window == nullptr || !window->isWindow()) continue;
        SlotLayout& s = Current(slot);
        if (IsEmpty(s) || !table.client.intersects(ToQRect(s))) continue;
        const QRect moved = FromMessageRect(FollowClient(
            ToMessageRect(ToQRect(s)), ToMessageRect(table.client), ToMessageRect(client)));
        StoreRect(s, moved);
        PlaceWindow(window, moved, false);
      }
    }
    if (!client.isEmpty()) table.client = client;
  } else if (!IsEmpty(oldMain)) {
    const QRect oldRect = ToQRect(oldMain);
    const QPoint offset = frameRect.topLeft() - oldRect.topLeft();
    for (int slot = kFirstToolSlot; slot <= kLastToolSlot; ++slot) {
      QWidget* window = WindowBySlot(slot);
      if (window == nullptr) continue;
      SlotLayout& s = Current(slot);
      if (IsEmpty(s) || !oldRect.contains(ToQRect(s))) continue;
      const QRect moved = ToQRect(s).translated(offset);
      StoreRect(s, moved);
      PlaceWindow(window, moved, true);
    }
    // The frame's own windows (room, navigation bar, board) move with it; their
    // places are kept in screen coordinates too.
    for (int slot = kRoomSlot; slot < kFirstToolSlot; ++slot) {
      SlotLayout& s = Current(slot);
      if (!IsEmpty(s)) StoreRect(s, ToQRect(s).translated(offset));
    }
    if (!table.client.isEmpty()) table.client = ClientRect();
  }
  StoreRect(Current(kMainFrameSlot), frameRect);
}

int RoomLayoutHeader(int room) {
  const RoomLayout* layout = RoomLayoutRecord(room);
  return layout != nullptr ? layout->allHidden : 0;
}

void SetRoomLayoutHeader(int room, int value) {
  if (RoomLayout* layout = RoomLayoutRecord(room)) layout->allHidden = value;
}

void HideToolWindows(bool hide) {
  const int room = CurrentRoomForRules();
  const int kind = hide ? kShowHideWhileModal : kShowAgain;
  for (int slot = 5; slot <= kLastToolSlot; ++slot) {
    if (WindowBySlot(slot) == nullptr) continue;
    if (slot < kFirstToolSlot && room != 2 && room != 3) continue;
    if (slot == kPocketSlot && !PocketEnabled())
      ShowWindowSlot(slot, kShowHide);
    else
      ShowWindowSlot(slot, kind);
  }
}

int ToggleToolWindows() {
  int room = CurrentRoomForRules();
  const bool inGame = Table().hooks.inOnlineGame && Table().hooks.inOnlineGame();
  if ((room == 11 || room == 16) && inGame) {
    room = room == 11 ? 12 : 17;
    if (Table().hooks.updateOnlineWindows) Table().hooks.updateOnlineWindows(room);
  }
  const int hidden = RoomLayoutHeader(room);
  HideToolWindows(hidden == 0);
  const int flag = hidden == 0 ? 1 : 0;
  SetRoomLayoutHeader(room, flag);
  if ((room == 12 || room == 17) && Table().hooks.updateOnlineWindows)
    Table().hooks.updateOnlineWindows(room);
  return flag;
}

void EnableToolWindows(bool enable) {
  for (int slot = kFirstToolSlot; slot <= kLastToolSlot; ++slot)
    if (WindowBySlot(slot) != nullptr)
      WindowLayoutCommand(enable ? kLayoutEnableWindow : kLayoutDisableWindow, slot, 0);
}

void ResetWindowTable() {
  SlotTable& table = Table();
  for (QPointer<QWidget>& window : table.windows)
    window = nullptr;
  table.initialised = true;
  table.layoutReset = 0;
  ResetRoomLayouts();
  UpdateScreenSize();
}

void UpdateScreenSize() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  Table().screenWidth = screen->geometry().width();
  Table().screenHeight = screen->geometry().height();
}

int ScreenWidth() {
  return Table().screenWidth;
}

int ScreenHeight() {
  return Table().screenHeight;
}

int SetLayoutReset(int value) {
  const int old = Table().layoutReset;
  Table().layoutReset = value;
  return old;
}

int LayoutReset() {
  return Table().layoutReset;
}

QRect WindowScreenRect(const QWidget* window) {
  if (window == nullptr) return {};
  if (window->isWindow()) return window->frameGeometry();
  return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

void SetWindowTableHooks(WindowTableHooks hooks) {
  Table().hooks = std::move(hooks);
}

void InstallWindowTableBackend() {
  SetWindowTableBackend(WindowTableBackend{Broadcast, SendToSlot});
  // A game's changes reach the windows on the main thread too.
  SetGameEventHandOver([](std::function<void()> delivery) {
    if (IsMainThread()) return false;
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(delivery), Qt::QueuedConnection);
    return true;
  });
}

GameEventSubscription SubscribeSlotWindow(int slot, QWidget* window, GameEventHandler handler) {
  return SubscribeToGameEvents(
      [slot, window, handler = std::move(handler)](GameRecord* game, GameEvent event) {
        if (WindowBySlot(slot) == window) handler(game, event);
      },
      slot);
}

const WindowTableHooks& TheWindowTableHooks() {
  return Table().hooks;
}

void VisitSlots(const WindowTableHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, pocketCommandEnabled);
  QV_VISIT_SLOT(visit, table, currentRoom);
  QV_VISIT_SLOT(visit, table, inOnlineGame);
  QV_VISIT_SLOT(visit, table, updateOnlineWindows);
  QV_VISIT_SLOT(visit, table, setLobbyMaximised);
  QV_VISIT_SLOT(visit, table, setRoomRect);
}

}  // namespace qv
