// What a room shows until its owner is built: the lobby's page shows the start
// choices and who plays (where the 3D start menu will), every other room says
// that it is not open yet and leads back to the lobby. Each owner replaces its
// room's handlers with SetRoomHandlers, and the online login lets the player
// in until online play has a login of its own.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "anim3d/menu3d_ops.h"
#include "app/command_ids.h"
#include "app/users.h"
#include "gui/skin/skin_chooser.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/app_event.h"
#include "shell/install_shell.h"
#include "shell/lobby_page.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The room commands the start choices give the rooms they open.

// The start choices the page offers by group: the code, the room it leads to
// and the command the room is given. The encyclopedia has no start button of
// its own; the page keeps it under Learn so that the room stays reachable.
struct ChoiceRow {
  int choice;
  int room;
  int command;
  int group;
};
constexpr ChoiceRow kChoiceRows[] = {
    {0, kRoomGame, 0, kStartPlay},
    {5, kRoomTournament, kCommandRatedGame, kStartPlay},
    {9, kRoomSetupBoard, kCommandSetUpPosition, kStartPlay},
    {10, kRoomTournament2, kCommandTournaments, kStartPlay},
    {6, kRoomOnline, 0, kStartPlay},
    {14, kRoomLan, 0, kStartPlay},
    {13, kRoomAcademy, 0, kStartLearn},
    {15, kRoomFamous, kCommandFamousGames, kStartLearn},
    {12, kRoomDatabase, 0, kStartLearn},
    {3, kRoomLibrary, 0, kStartLearn},
    {11, kRoomEncyclopedia, 0, kStartLearn},
    {1, kRoomKids, 0, kStartKids},
    {16, kRoomPuzzle, 0, kStartKids},
    {18, kRoomMiniGames, 0, kStartKids},
    {17, kRoomKidsAcademy, 0, kStartKids},
};

// The GUI thread's alone (checked in the check build).
QPointer<QWidget>& ShownLobbyPage() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<QWidget> lobbyPage;
  return lobbyPage;
}

// The built-in player that stands for nobody is shown as nobody.
QString PlayerText(const std::string& name) {
  if (name.empty() || EqualsNoCase(name, kNoUserName)) return QStringLiteral("Nobody is logged in");
  return QString::fromStdString(name);
}

std::string CurrentDisplayName() {
  const UserRecord* record = CurrentUserRecord();
  return record != nullptr ? UserDisplayName(*record) : std::string();
}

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

QLabel* GroupHeading(const QString& text, QWidget* parent) {
  QLabel* label = Heading(text, 11, parent);
  label->setStyleSheet("color: #d8c890; background: transparent;");
  return label;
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

const std::vector<StartChoice>& StartChoices() {
  static const std::vector<StartChoice> choices = [] {
    std::vector<StartChoice> list;
    for (const ChoiceRow& row : kChoiceRows)
      list.push_back(StartChoice{row.group, row.choice, row.room, row.command});
    return list;
  }();
  return choices;
}

QWidget* BuildLobbyPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(20, 12, 20, 12);
  layout->setSpacing(6);
  layout->addStretch(1);
  layout->addWidget(Heading("Quorvane", 22, page));
  layout->addWidget(Heading("Tidewater Edition", 12, page));
  layout->addSpacing(8);

  // Who plays, and the way to another player, a new one or none.
  auto* who = new QHBoxLayout;
  who->addStretch(1);
  QLabel* caption = Heading("Player:", 10, page);
  who->addWidget(caption);
  QPushButton* name = RoomButton(PlayerText(CurrentDisplayName()), page);
  name->setObjectName("player");
  name->setFlat(true);
  name->setToolTip("The player who is logged in");
  name->setStyleSheet(
      "QPushButton { color: #f4e8c0; background: transparent; border: none; font-weight: bold;"
      " padding: 4px 6px; } QPushButton:hover { text-decoration: underline; }");
  who->addWidget(name);
  QPushButton* login = RoomButton("Player Login...", page);
  login->setObjectName("login");
  login->setToolTip("Log in as another player, create a new player or delete one");
  who->addWidget(login);
  who->addStretch(1);
  layout->addLayout(who);
  auto runLogin = [] {
    RunLoginDialog(TheMainFrame());
    ShowLobbyPlayerName(CurrentDisplayName());
  };
  QObject::connect(name, &QPushButton::clicked, page, runLogin);
  QObject::connect(login, &QPushButton::clicked, page, runLogin);
  layout->addSpacing(8);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  const char* const groups[] = {"Play", "Learn", "Kids"};
  for (int group = 0; group < 3; ++group)
    grid->addWidget(GroupHeading(groups[group], page), 0, group);
  int rows[3] = {1, 1, 1};
  for (const StartChoice& choice : StartChoices()) {
    QPushButton* button = RoomButton(QString::fromStdString(RoomTitle(choice.room)), page);
    button->setObjectName(QStringLiteral("choice%1").arg(choice.choice));
    // Later, from the main loop, as the start page's requests are: the page
    // goes away with the switch.
    const int code = choice.choice;
    QObject::connect(button, &QPushButton::clicked, page, [code] {
      QMetaObject::invokeMethod(
          qApp, [code] { HandleLobbyChoice(code); }, Qt::QueuedConnection);
    });
    grid->addWidget(button, rows[choice.group]++, choice.group);
  }
  layout->addLayout(grid);
  layout->addSpacing(10);
  QPushButton* exit = RoomButton("Exit", page);
  exit->setObjectName(QStringLiteral("choice%1").arg(kLobbyChoiceExit));
  QObject::connect(exit, &QPushButton::clicked, page, [] { HandleLobbyChoice(kLobbyChoiceExit); });
  layout->addWidget(exit);
  layout->addStretch(1);
  ShownLobbyPage() = page;
  return page;
}

void ShowLobbyPlayerName(const std::string& text) {
  if (ShownLobbyPage().isNull()) return;
  if (auto* name = ShownLobbyPage()->findChild<QPushButton*>("player"))
    name->setText(PlayerText(text));
}

void ShowLobbyPage(bool show) {
  RoomWindow* window = TheRoomWindow();
  if (!show || window == nullptr) {
    if (!ShownLobbyPage().isNull()) ShownLobbyPage()->hide();
    return;
  }
  if (ShownLobbyPage().isNull() || ShownLobbyPage()->parentWidget() != window) {
    QWidget* page = BuildLobbyPage(window);
    AddToRoomWindow(window, page);
  }
  ShownLobbyPage()->show();
  ShownLobbyPage()->raise();
}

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
