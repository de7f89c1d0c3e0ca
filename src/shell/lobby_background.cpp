#include "shell/lobby_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <iterator>

#include "app/app_state.h"
#include "app/users.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_system.h"
#include "shell/startup.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
QPointer<LobbyBackground>& ShownLobbyBackground() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<LobbyBackground> window;
  return window;
}

// Room buttons first (with their room), then Online, Register and Exit.
constexpr LobbyButton kButtons[] = {
    {"Game", {21810, 21510, 21475}},     {"Classroom", {21815, 21515, 21470}},
    {"Kids", {21820, 21520, 21485}},     {"Tournament", {21825, 21525, 21480}},
    {"Database", {21830, 21530, 21495}}, {"Library", {21835, 21535, 21490}},
    {"Online", {21845, 21545, 21500}},   {"Register", {21840, 21640, 21630}},
    {"Exit", {21850, 21645, 21635}},
};
constexpr int kButtonRooms[] = {kRoomGame,       kRoomAcademy,  kRoomKids,
                                kRoomTournament, kRoomDatabase, kRoomLibrary};
constexpr int kOnlineButton = 6;
constexpr int kRegisterButton = 7;
constexpr int kExitButton = 8;

int ClassIndex(int dialog) {
  return dialog == kLobbyBackgroundTiny ? 0 : dialog == kLobbyBackgroundSmall ? 1 : 2;
}

// The picture of each size class: ours, painted here, as no file carries one.
QImage PaintPicture(int dialog) {
  static constexpr QSize kSizes[] = {{640, 480}, {780, 600}, {1000, 760}};
  const QSize size = kSizes[ClassIndex(dialog)];
  QImage picture(size, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, size.height());
  gradient.setColorAt(0, QColor(0x56, 0x42, 0x1E));
  gradient.setColorAt(1, QColor(0x12, 0x0C, 0x05));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(QPen(QColor(0xA0, 0x88, 0x50), 3));
  painter.drawRect(picture.rect().adjusted(6, 6, -7, -7));
  // A band of board squares along the top.
  const int square = size.width() / 40;
  for (int i = 0; i < 40; ++i)
    painter.fillRect(i * square, 20, square, square,
                     (i % 2) != 0 ? QColor(0xEC, 0xE2, 0xC8) : QColor(0x68, 0x54, 0x2A));
  return picture;
}

bool HasCurrentUser() {
  const UserRecord* record = CurrentUserRecord();
  return record != nullptr && record->name[0] != 0;
}

void CenterOnRoomWindow(QWidget* window) {
  QWidget* room = TheRoomWindow();
  if (room == nullptr) return;
  const QPoint centre = room->mapToGlobal(room->rect().center());
  window->move(centre - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace

int LobbyBackgroundDialogFor(int width, int height) {
  if (width <= 780 || height <= 630) return kLobbyBackgroundTiny;
  if (width <= 1000 || height <= 800) return kLobbyBackgroundSmall;
  return kLobbyBackgroundLarge;
}

const LobbyButton* LobbyButtons(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kButtons));
  return kButtons;
}

LobbyBackground::LobbyBackground(int dialog, QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint), dialog_(dialog), picture_(PaintPicture(dialog)) {
  setObjectName("lobbyBackground");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(picture_.size());
  const int place = ClassIndex(dialog);
  const int columns = 3;
  const int width = 160;
  const int height = 34;
  const int left = (picture_.width() - columns * width - (columns - 1) * 16) / 2;
  int index = 0;
  for (const LobbyButton& b : kButtons) {
    auto* button = new QPushButton(b.text, this);
    button->setObjectName(QString::number(b.ids[place]));
    button->setProperty("AnimButton", true);
    button->setStyleSheet(
        "QPushButton { color: #ece2c8; background: rgba(20, 40, 52, 200); border: 1px solid "
        "#a08850; } QPushButton:hover { background: rgba(60, 90, 104, 220); }");
    button->setGeometry(left + (index % columns) * (width + 16),
                        picture_.height() / 3 + (index / columns) * (height + 14), width, height);
    const int id = b.ids[place];
    connect(button, &QPushButton::clicked, this, [this, id] { Click(id); });
    ++index;
  }
  move(0, 0);
  CenterOnRoomWindow(this);
}

LobbyBackground::~LobbyBackground() {
  if (ModelessDialog() == this) TakeModelessDialog();
  if (ShownLobbyBackground() == this) ShownLobbyBackground() = nullptr;
}

void LobbyBackground::Click(int id) {
  const int place = ClassIndex(dialog_);
  int button = -1;
  for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i)
    if (kButtons[i].ids[place] == id) button = i;
  if (button < 0) return;
  if (button == kRegisterButton) {
    Login();
    return;
  }
  if (button == kExitButton) {
    if (MainFrame* frame = TheMainFrame()) PostCommand(frame, kCommandExit);
    return;
  }
  if (!HasCurrentUser()) return;
  DestroyLobbyBackground();
  if (button == kOnlineButton) {
    SwitchRoom(kRoomOnline);
    return;
  }
  SwitchRoom(kButtonRooms[button]);
  if (const auto& init = TheStartupServices().initRoomBoard3D) init();
}

void LobbyBackground::Login() {
  if (RunLoginDialog(TheMainFrame()) != kLoginQuitButton) return;
  if (MainFrame* frame = TheMainFrame()) DispatchMenuCommand(frame, kCommandExit, 0);
  // Still here and still nobody: the login comes again.
  if (ShownLobbyBackground() == this && !HasCurrentUser()) {
    QPointer<LobbyBackground> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->Login();
    });
  }
}

void LobbyBackground::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

LobbyBackground* CreateLobbyBackground(int width, int height) {
  RoomWindow* room = TheRoomWindow();
  if (room == nullptr) return nullptr;
  DestroyLobbyBackground();
  auto* window = new LobbyBackground(LobbyBackgroundDialogFor(width, height), room);
  ShownLobbyBackground() = window;
  SetModelessDialog(window);
  window->show();
  return window;
}

LobbyBackground* LobbyBackgroundWindow() {
  return ShownLobbyBackground().data();
}

void DestroyLobbyBackground() {
  if (ShownLobbyBackground().isNull()) return;
  LobbyBackground* window = ShownLobbyBackground().data();
  ShownLobbyBackground() = nullptr;
  if (ModelessDialog() == window) TakeModelessDialog();
  window->hide();
  window->deleteLater();
}

int FitLobbyBackground(const QRect& roomWindow) {
  LobbyBackground* window = ShownLobbyBackground().data();
  if (window == nullptr || !HasCurrentUser()) return 0;
  if (LobbyBackgroundDialogFor(roomWindow.width(), roomWindow.height()) == window->dialog()) {
    CenterOnRoomWindow(window);
    return 0;
  }
  RoomWindow* room = TheRoomWindow();
  if (room != nullptr) room->setUpdatesEnabled(false);
  CreateLobbyBackground(roomWindow.width(), roomWindow.height());
  if (room != nullptr) room->setUpdatesEnabled(true);
  return 1;
}

}  // namespace qv
