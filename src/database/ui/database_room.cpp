#include "database/ui/database_room.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/users.h"
#include "database/ui/database_commands.h"
#include "database/ui/database_messages.h"
#include "database/ui/database_tab_pane.h"
#include "database/ui/database_window.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/navigation_bar.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kUnfinishedRatedText = 223;
constexpr int kAdjournedResult = 15;
constexpr int kNavigationBarHeight = 130;

// Room 8's own record: the game the room was set up with.
struct DatabaseRoomData {
  GameRecord* setUpGame = nullptr;
};

QPointer<DatabaseWindow> gWindow;
std::string gSettingsUser;  // whose settings the window holds

// The room window tells the database window of its new size while room 8
// is shown.
class RoomResizeWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && CurrentRoomId() == kRoomDatabase) PlaceDatabaseWindow();
    return QObject::eventFilter(watched, event);
  }
};

constexpr struct {
  int command;
  int room;
} kCopySources[] = {
    {kCommandCopyFromTrainingRoom, kRoomGame},     {kCommandCopyFromPlayRoom, kRoomKids},
    {kCommandCopyFromOpeningsRoom, kRoomLibrary},  {kCommandCopyFromOnlineRoom, kRoomOnline},
    {kCommandCopyFromRankedPlay, kRoomTournament}, {kCommandCopyFromTournaments, kRoomTournament2}};

GameRecord* NewRoomGame() {
  return CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
}

void DestroyDatabaseRoom(RoomInfo* room, bool keepMenu) {
  if (room == nullptr) return;
  auto* data = static_cast<DatabaseRoomData*>(room->roomData);
  if (data != nullptr && data->setUpGame != nullptr) DestroyGame(data->setUpGame);
  delete data;
  room->roomData = nullptr;
  if (!keepMenu) {
    delete room->menu;
    room->menu = nullptr;
  }
}

// The room's popup: the windows, preferences and query commands, greyed and
// ticked as the room's menu has them.
constexpr PopupMenuItem kWindowItems[] = {PopupCommand(kCommandNavigationBar)};
constexpr PopupMenuItem kPreferenceItems[] = {
    {nullptr, kCommandColumnSetup, 0, "Column Setup..."},
    {nullptr, kCommandShowDeletedGames, 0, "Show &Deleted Games in Query Result"},
    {nullptr, kCommandKeyMode, 0, "Key Mode"},
    PopupSubmenu(room_popup::kLayouts),
    PopupCommand(kCommandSkin),
    PopupCommand(kCommandWallpaper)};
constexpr PopupMenuItem kQueryItems[] = {{nullptr, kCommandCancelQuery, 0, "Cancel Query"},
                                         {nullptr, kCommandSaveQuery, 0, "Save Query"},
                                         {nullptr, kCommandLoadQuery, 0, "Load Query"},
                                         {nullptr, kCommandNewQuery, 0, "New Query"}};
constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindowItems, 0, "Windows");
constexpr PopupMenuDef kPreferencesColumn = MakePopupMenuDef(kPreferenceItems, 0, "Preferences");
constexpr PopupMenuDef kQueryColumn = MakePopupMenuDef(kQueryItems, 0, "Query");

void DatabaseRoomPopupMenu(QWidget*, int, std::intptr_t) {
  RoomInfo* room = RoomByIndex(kRoomDatabase);
  if (room == nullptr) return;
  UpdateDatabaseMenu();
  TrackRoomPopup(
      BuildPopupMenu(&kWindowsColumn, &kPreferencesColumn, &kQueryColumn, nullptr, TheMainFrame()),
      room->menu);
}

// The frame may not be made so small that the window, which fills the room,
// falls under its minimum; the next room switch gives the frame its own
// limits again.
void HoldFrameForWindow(DatabaseWindow* window) {
  MainFrame* frame = TheMainFrame();
  if (frame == nullptr || window->window() != frame) return;
  QSize available = frame->size();
  if (QScreen* screen = frame->screen())
    available =
        screen->availableGeometry().size() - (frame->frameGeometry().size() - frame->size());
  const QSize minimum = DatabaseFrameMinimum(DatabaseWindowMinimumSize(ScreenClass()),
                                             frame->size() - window->size(), available);
  frame->setMinimumSize(minimum.expandedTo(frame->minimumSize()));
}

void CopyRoomGameToDatabaseView(int room) {
  GameRecord* game = GameOfRoom(room);
  if (game == nullptr || MoveCount(game) < 1) return;
  ShowGameInDatabaseView(game, CurrentPly(game));
}

}  // namespace

bool StartDatabase() {
  if (!gWindow.isNull()) return true;
  QWidget* parent = TheRoomWindow();
  if (parent == nullptr) parent = TheMainFrame();
  auto* window = new DatabaseWindow(parent);
  window->hide();
  RegisterWindow(kDatabaseWindowSlot, window);
  gSettingsUser.clear();
  if (RoomWindow* room = TheRoomWindow()) room->installEventFilter(new RoomResizeWatch(window));
  gWindow = window;
  // A user logged in before the window was there gets the settings now.
  LoadDatabaseSettings();
  return true;
}

void StopDatabase() {
  delete gWindow.data();
  gWindow = nullptr;
}

void SetUpDatabaseRoom(RoomInfo* room) {
  if (room == nullptr) return;
  room->command = [](QWidget* window, int command, std::intptr_t data) {
    if (DatabaseCommand(window, command, data) != 0) return 1;
    return DatabaseRoomCommand(command);
  };
  room->popup = DatabaseRoomPopupMenu;
  room->destroy = DestroyDatabaseRoom;
  delete room->menu;
  room->menu = LoadRoomMenu(kDatabaseRoomMenu);
  // A menu shows the state of the moment; closing it gives the status line's
  // counts back (the menu's hints wrote over them).
  if (room->menu != nullptr) {
    for (QAction* action : room->menu->actions()) {
      QMenu* popup = action->menu();
      if (popup == nullptr) continue;
      QObject::connect(popup, &QMenu::aboutToShow, popup, [] { UpdateDatabaseMenu(); });
      QObject::connect(popup, &QMenu::aboutToHide, popup, [] {
        if (DatabaseWindow* window = gWindow.data())
          PostAppMessage(window, WM_QV_DBREFRESHCOUNTS, 0, 0);
      });
    }
  }
  room->accelerators = LoadRoomAccelerators(kDatabaseRoomAccelerators);
  room->shortcutTile = 0;
  room->tileName = "SHORTCUT_TILE";
  room->gradient[0] = 0x4C4024;
  room->gradient[1] = 0x18140A;
  auto* data = new DatabaseRoomData;
  data->setUpGame = NewRoomGame();
  delete static_cast<DatabaseRoomData*>(room->roomData);
  room->roomData = data;
  // The room shows the database window where other rooms show their board:
  // it has no board view of its own, only the wallpaper around the window.
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.loadRoomWallpaper) services.loadRoomWallpaper(room, "MarbleLightBrown.bmp");
  room->setUp = true;
}

void EnterDatabaseRoom(RoomInfo* room) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.netStartup) services.netStartup();
  if (services.requestOnlineNews) services.requestOnlineNews();
  DatabaseWindow* window = gWindow.data();
  if (window == nullptr || room == nullptr) return;
  if (!room->setUp) SetUpDatabaseRoom(room);
  window->ResetDatabaseView();
  for (const auto& source : kCopySources) {
    GameRecord* game = GameOfRoom(source.room);
    SetMenuCommandEnabledOfMenu(room->menu, source.command, game != nullptr && MoveCount(game) > 0);
  }
  RoomWindow* roomWindow = TheRoomWindow();
  const QSize size = roomWindow != nullptr ? roomWindow->size() : QSize(1024, 768);
  window->setGeometry(DatabaseWindowPlacement(size, ScreenClass()));
  window->show();
  window->raise();
  HoldFrameForWindow(window);
  SendAppMessage(window, WM_QV_DBFITCOLUMNS, 1, 0);
  UpdateDatabaseMenu();
  if (GameRecord* game = GameOfRoom(kRoomDatabase)) {
    SetCurrentGame(game);
    StartGameEngines(game);
  }
}

int LeaveDatabaseRoom(RoomInfo* /*room*/, int /*target*/) {
  if (DatabaseWindow* window = gWindow.data()) {
    window->hide();
    window->CloseDatabaseView();
    // The counts and the name belong to the room.
    ShowStatusText(0, "");
    ShowStatusText(2, "");
  }
  if (MainFrame* frame = TheMainFrame()) frame->activateWindow();
  if (GameRecord* game = GameOfRoom(kRoomDatabase)) StopGameEngines(game);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.resetWebRequests) services.resetWebRequests();
  if (services.netShutdown) services.netShutdown();
  return 1;
}

QRect DatabaseWindowPlacement(QSize room, int /*screenClass*/) {
  // The window is a child of the room window: any larger, and its right-hand
  // columns and the game view would be cut off at the room's edge.
  return QRect(10, 2, std::max(room.width() - 20, 0),
               std::max(room.height() - kNavigationBarHeight - 4, 0));
}

QRect DatabaseWindowResizePlacement(QRect room, bool navigationBarShown) {
  const int bar = navigationBarShown ? kNavigationBarHeight : 0;
  return QRect(room.x() + 10, room.y() + 2, std::max(room.width() - 20, 0),
               std::max(room.height() - bar - 4, 0));
}

bool PlaceDatabaseWindow() {
  DatabaseWindow* window = gWindow.data();
  RoomWindow* room = TheRoomWindow();
  if (window == nullptr || room == nullptr) return false;
  window->setGeometry(
      DatabaseWindowResizePlacement(QRect(QPoint(0, 0), room->size()), NavigationBarShown()));
  window->show();
  SendAppMessage(window, WM_QV_DBFITCOLUMNS, 1, 0);
  return true;
}

int CopySourceRoom(int command) {
  for (const auto& source : kCopySources)
    if (source.command == command) return source.room;
  return -1;
}

int DatabaseRoomCommand(int command) {
  const int room = CopySourceRoom(command);
  if (room < 0) return 0;
  if (room == kRoomTournament || room == kRoomTournament2) {
    // A ranked game is copied once it is over.
    const GameRecord* game = GameOfRoom(room);
    if (game != nullptr && (game->flags & kRatedGame) != 0 &&
        (game->result == 0 || game->result == kAdjournedResult)) {
      ShowDbMessage(kUnfinishedRatedText, kMbOk);
      return 1;
    }
  }
  CopyRoomGameToDatabaseView(room);
  return 1;
}

int MakeDatabaseRoomGame(std::uint32_t number) {
  DatabaseWindow* window = gWindow.data();
  if (window == nullptr || window->Source() == nullptr) return 1;
  GameRecord* game = NewRoomGame();
  if (game == nullptr) return 1;
  if (!window->Source()->LoadGame(number, game)) {
    DestroyGame(game);
    return 1;
  }
  GameRecord* old = GameOfRoom(kRoomDatabase);
  if (old != nullptr) {
    if (window->LoadedGame() == old) window->SetLoadedGame(nullptr);
    UnregisterGame(old);
  }
  if (!RegisterGame(game, kRoomDatabase)) {
    DestroyGame(game);
    if (old != nullptr && !RegisterGame(old, kRoomDatabase)) DestroyGame(old);
    return 1;
  }
  // The room's game is the current one while the room is shown: the new one
  // takes its place before the old one goes.
  if (old != nullptr && CurrentGame() == old) SetCurrentGame(game);
  if (old != nullptr) DestroyGame(old);
  return 0;
}

void LoadDatabaseSettings() {
  DatabaseWindow* window = gWindow.data();
  const std::string user = CurrentUserName();
  // Entering the lobby logs its user in again: the same user keeps the
  // database that was open last.
  if (window == nullptr || user.empty() || user == gSettingsUser) return;
  gSettingsUser = user;
  ReadDatabaseSettings(window->Settings(), UserIniPath());
  window->SettingsRead();
}

void SaveDatabaseSettings() {
  DatabaseWindow* window = gWindow.data();
  const std::string ini = UserIniPath();
  if (window == nullptr || ini.empty()) return;
  if (window->isVisible()) window->SavePaneState();
  if (DatabaseSettingsChanged(window->Settings(), ini))
    WriteDatabaseSettings(window->Settings(), ini);
}

void DatabaseWindowLayout(const std::string& file, bool save) {
  DatabaseWindow* window = gWindow.data();
  if (window == nullptr) return;
  if (save) {
    if (window->isVisible()) window->SavePaneState();
    WriteDatabaseLayout(window->Settings(), file);
    return;
  }
  ReadDatabaseLayout(window->Settings(), file);
  window->ApplyColumns();
}

}  // namespace qv
