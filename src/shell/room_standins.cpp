// What a room shows until its owner is built: the lobby lists the rooms, every
// other room says that it is not open yet and leads back to the lobby. Each
// owner replaces its room's handlers with SetRoomHandlers.
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/skin/skin_chooser.h"
#include "platform/qt/app_event.h"
#include "shell/install_shell.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kLobbyChoices[] = {kRoomGame,         kRoomAcademy,   kRoomLibrary,    kRoomFamous,
                                 kRoomPuzzle,       kRoomDatabase,  kRoomTournament, kRoomKids,
                                 kRoomEncyclopedia, kRoomMiniGames, kRoomOnline,     kRoomLan};

// The room data holds a guarded pointer: the page is a child of the room
// window and may go with it before the room record does.
QWidget* PageOf(RoomInfo* room) {
  auto* page = static_cast<QPointer<QWidget>*>(room->roomData);
  return page != nullptr ? page->data() : nullptr;
}

QLabel* Heading(const QString& text, int points, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSize(points);
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet("color: #ece2c8; background: transparent;");
  return label;
}

QPushButton* RoomButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setMinimumHeight(30);
  button->setStyleSheet(
      "QPushButton { color: #ece2c8; background: rgba(20, 40, 52, 200); border: 1px solid #a08850;"
      " padding: 4px 14px; } QPushButton:hover { background: rgba(60, 90, 104, 220); }");
  return button;
}

void Release(RoomInfo* room, bool /*keepMenu*/) {
  delete PageOf(room);
  delete static_cast<QPointer<QWidget>*>(room->roomData);
  room->roomData = nullptr;
}

// Shows the room's page over the room window, building it on the first entry.
void ShowPage(RoomInfo* room, const std::function<QWidget*(QWidget*)>& build) {
  RoomWindow* window = TheRoomWindow();
  if (window == nullptr) return;
  if (PageOf(room) == nullptr) {
    QWidget* page = build(window);
    delete static_cast<QPointer<QWidget>*>(room->roomData);
    room->roomData = new QPointer<QWidget>(page);
    room->destroy = Release;
    auto* layout = window->layout() != nullptr ? static_cast<QVBoxLayout*>(window->layout())
                                               : new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
  }
  PageOf(room)->show();
}

int HidePage(RoomInfo* room, int /*target*/) {
  if (QWidget* page = PageOf(room)) page->hide();
  return 1;
}

QWidget* BuildLobby(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addStretch(1);
  layout->addWidget(Heading("Quorvane", 24, page));
  layout->addWidget(Heading("Tidewater Edition", 12, page));
  layout->addSpacing(16);
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  int index = 0;
  for (int room : kLobbyChoices) {
    QPushButton* button = RoomButton(QString::fromStdString(RoomTitle(room)), page);
    QObject::connect(button, &QPushButton::clicked, page, [room] { SwitchRoom(room); });
    grid->addWidget(button, index / 2, index % 2);
    ++index;
  }
  layout->addLayout(grid);
  layout->addSpacing(12);
  QPushButton* exit = RoomButton("Exit", page);
  QObject::connect(exit, &QPushButton::clicked, page,
                   [] { PostCommand(TheMainFrame(), kCommandExit); });
  layout->addWidget(exit);
  layout->addStretch(1);
  return page;
}

QWidget* BuildPlaceholder(QWidget* parent, int room) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch(1);
  layout->addWidget(Heading(QString::fromStdString(RoomTitle(room)), 20, page));
  QLabel* note = Heading("This room opens in a later version.", 10, page);
  note->setStyleSheet("color: #b0c4cc; background: transparent;");
  layout->addWidget(note);
  layout->addSpacing(12);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  QPushButton* back = RoomButton("Back to the Lobby", page);
  QObject::connect(back, &QPushButton::clicked, page, [] { SwitchRoom(kRoomLobby); });
  row->addWidget(back);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(2);
  return page;
}

void SetUpPlaceholderRoom(RoomInfo* room) {
  if (room->setUp) return;
  room->setUp = true;
  room->gradient[0] = 0x2A5468;
  room->gradient[1] = 0x081820;
  room->menu = new QMenu;
  QMenu* file = room->menu->addMenu("&File");
  QAction* lobby = file->addAction("&Lobby");
  QObject::connect(lobby, &QAction::triggered, [] { SwitchRoom(kRoomLobby); });
  QAction* skin = file->addAction("S&kin...");
  QObject::connect(skin, &QAction::triggered, [] { ChooseSkin(TheMainFrame()); });
  file->addSeparator();
  QAction* exit = file->addAction("E&xit");
  QObject::connect(exit, &QAction::triggered, [] { PostCommand(TheMainFrame(), kCommandExit); });
  room->command = [](QWidget*, int, std::intptr_t) { return 0; };
}

}  // namespace

void InstallRoomStandIns() {
  SetRoomHandlers(kRoomLobby, RoomHandlers{[](RoomInfo* room, int target) {
                                             SetStartRoomReady(false);
                                             return HidePage(room, target);
                                           },
                                           [](RoomInfo* room) {
                                             PrepareStartRoom();
                                             if (!room->setUp) {
                                               room->setUp = true;
                                               room->gradient[0] = 0x1E4256;
                                               room->gradient[1] = 0x050C12;
                                             }
                                             ShowPage(room, BuildLobby);
                                           }});
  for (int room = 1; room < kRoomCount; ++room) {
    if (room == kRoomOnlinePlay || room == kRoomStart || room == kRoomLanPlay) continue;
    if (room == kRoomGame || room == kRoomSetupBoard) continue;  // the play rooms
    SetRoomHandlers(room, RoomHandlers{HidePage, [room](RoomInfo* info) {
                                         SetUpPlaceholderRoom(info);
                                         ShowPage(info, [room](QWidget* parent) {
                                           return BuildPlaceholder(parent, room);
                                         });
                                       }});
  }
}

}  // namespace qv
