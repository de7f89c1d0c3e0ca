// What a room shows until its owner is built: the room says that it is not
// open yet and leads back to the lobby. Each owner replaces its room's
// handlers with SetRoomHandlers, and the online login lets the player in until
// online play has a login of its own. Who plays is shown on the 3D start page.
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "anim3d/menu3d_ops.h"
#include "app/command_ids.h"
#include "gui/skin/skin_chooser.h"
#include "platform/qt/app_event.h"
#include "shell/install_shell.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_system.h"

namespace qv {
namespace {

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
  // The page's own button may have asked for the switch that frees the room:
  // the page goes once its handler has returned.
  if (QWidget* page = PageOf(room)) {
    page->hide();
    page->deleteLater();
  }
  delete static_cast<QPointer<QWidget>*>(room->roomData);
  room->roomData = nullptr;
}

// A page fills the room window.
void AddToRoomWindow(RoomWindow* window, QWidget* page) {
  auto* layout = window->layout() != nullptr ? static_cast<QVBoxLayout*>(window->layout())
                                             : new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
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
    AddToRoomWindow(window, page);
  }
  PageOf(room)->show();
}

int HidePage(RoomInfo* room, int /*target*/) {
  if (QWidget* page = PageOf(room)) page->hide();
  return 1;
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
  room->gradient[0] = 0x68542A;
  room->gradient[1] = 0x201808;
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
  // Who plays, on the 3D start page.
  ThePlayRoomServices().showStartPageName = [](const std::string& name) {
    SetMenu3DUserName(name.c_str());
  };
  // There is no online service to log in to yet: the online login lets the
  // player through to the room's page, which names the room and leads back.
  RoomServices& rooms = TheRoomServices();
  if (!rooms.onlineLogin) rooms.onlineLogin = [] { return true; };
  for (int room = 1; room < kRoomCount; ++room) {
    if (room == kRoomOnlinePlay || room == kRoomStart || room == kRoomLanPlay) continue;
    if (room == kRoomGame || room == kRoomSetupBoard) continue;  // the play rooms
    // The lesson rooms are the academy's own.
    if (room == kRoomKids || room == kRoomKidsAcademy || room == kRoomAcademy) continue;
    if (room == kRoomPuzzle) continue;        // the puzzles' own
    if (room == kRoomEncyclopedia) continue;  // the encyclopedia's own
    if (room == kRoomFamous) continue;        // the famous games' own
    if (room == kRoomMiniGames) continue;     // the mini-games' own
    if (room == kRoomLibrary) continue;       // the opening books' own
    SetRoomHandlers(room, RoomHandlers{HidePage, [room](RoomInfo* info) {
                                         SetUpPlaceholderRoom(info);
                                         ShowPage(info, [room](QWidget* parent) {
                                           return BuildPlaceholder(parent, room);
                                         });
                                       }});
  }
}

}  // namespace qv
