/*
 * Sets up, enters and leaves the rooms for ordinary play and for setting up a position, which
 * share one set of handlers, and picks the user the program starts with. InstallPlayRooms hands
 * these functions to the room system, the main frame and the layout code, which then call in here.
 * Work that belongs to other layers goes through PlayRoomServices, whose entries may be empty and
 * are looked up when needed. Entering sets a room up on first use, and leaving undoes what must
 * not go on in the background while keeping the room's data and game.
 */
#include "shell/play_rooms.h"

#include <QMenuBar>
#include <QWidget>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/submit_move.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/accelerators.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kShortcutPage = 117;
constexpr int kAbortedResult = 16;
constexpr int kLayoutFileType = 13;

struct PlayRoomState {
  bool startRoomReady = false;
  // The room last entered. SetUpPlayRoom chooses the menu by it, so EnterPlayRoom sets it first.
  int lastPlayRoom = kRoomGame;
  PlayRoomServices services;
};

PlayRoomState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static PlayRoomState state;
  return state;
}

PlayRoomServices& PlayServices() {
  return State().services;
}

// Calls a service if it is filled and drops its answer. A service whose answer matters is tested
// and called by hand.
template <typename F, typename... A>
void Call(const F& function, A&&... arguments) {
  if (function) function(std::forward<A>(arguments)...);
}

// Answers null until SetUpPlayRoom has finished, so callers treat a room not set up like one
// without data.
PlayRoomData* DataOf(RoomInfo* room) {
  if (room == nullptr || !room->setUp) return nullptr;
  return static_cast<PlayRoomData*>(room->roomData);
}

bool Only2DBoards() {
  return GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0;
}

void DestroyPlayRoom(RoomInfo* room, bool /*keepMenu*/) {
  delete static_cast<PlayRoomData*>(room->roomData);
  // Cleared because SetUpPlayRoom deletes whatever roomData holds; a stale pointer would be freed
  // twice.
  room->roomData = nullptr;
}

GameRecord* CreateRoomGame(int room) {
  if (PlayServices().createRoomGame) return PlayServices().createRoomGame(room);
  return CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
}

// "Copy Game From": each command and the room whose game it copies.
constexpr struct {
  int command;
  int room;
} kCopyFrom[] = {{kCommandCopyFromAcademy, kRoomAcademy},
                 {kCommandCopyFromDatabaseRoom, kRoomDatabase},
                 {kCommandCopyFromPlayRoom, kRoomKids},
                 {kCommandCopyFromOpeningsRoom, kRoomLibrary},
                 {kCommandCopyFromOnlineRoom, kRoomOnline},
                 {kCommandCopyFromLanRoom, kRoomLan},
                 {kCommandCopyFromFamousGames, kRoomFamous},
                 {kCommandCopyFromRankedPlay, kRoomTournament},
                 {kCommandCopyFromTournaments, kRoomTournament2},
                 {kCommandCopyFromSetUpPosition, kRoomSetupBoard}};

// The menu bar and the accelerators go together, or a command barred in the menu could still be
// given by its key.
void SetPlayControls(bool enable) {
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(enable);
  SetAcceleratorsActive(enable, false);
}

}  // namespace

void SetPlayRoomServices(PlayRoomServices services) {
  State().services = std::move(services);
}

PlayRoomServices& ThePlayRoomServices() {
  return State().services;
}

// Does nothing when the room already has a board, so its present wallpaper stays too.
void SetUpRoomBoard(RoomInfo* room, const std::string& wallpaper) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (room == nullptr || room->boardView != nullptr || !services.createRoomBoardView) return;
  services.createRoomBoardView(room);
  if (services.loadRoomWallpaper) services.loadRoomWallpaper(room, wallpaper);
}

// True while the current room is one of the two play rooms and holds a simultaneous game. A
// simultaneous game left behind in another room does not count.
bool GameRoomBusy() {
  const int current = CurrentRoomId();
  if (current != kRoomGame && current != kRoomSetupBoard) return false;
  const PlayRoomData* data = DataOf(RoomByIndex(current));
  return data != nullptr && data->simultaneous;
}

bool IsStartRoomReady() {
  return State().startRoomReady;
}

void SetStartRoomReady(bool ready) {
  State().startRoomReady = ready;
}

int LastPlayRoomId() {
  return State().lastPlayRoom;
}

// Tries the current user, then the last one from the settings, then the first in the user list,
// and falls back on "no user". The "no user" record is made before the list is asked, so it comes
// into being even when a listed user is then chosen.
std::string ChooseStartUser() {
  const std::string current = CurrentUserName();
  if (!current.empty()) return current;
  const std::string last = GetProfileString(GlobalIniPath(), "settings", "LastUser", "", 31);
  // The name comes from an ini file and leads to a user's file, so it must be a plain name without
  // a folder part, and the user must still exist.
  if (!last.empty() && IsPlainPathComponent(last) && UserExists(last) != 0) return last;
  // "no user" is made once; an existing one keeps its record (the user list
  // never names it, so it is looked for by its file).
  if (IsUserFile(UserRecordPath(kNoUserName)) == 0) {
    std::string name = kNoUserName;
    CreateUser(name, nullptr, 1500, false, false, 1);
  }
  std::string other;
  if (FirstUserName(other) != 0) return other;
  return kNoUserName;
}

void PrepareStartRoom() {
  const std::string user = ChooseStartUser();
  // The switch comes first, as the page name at the end is taken from the current user's record.
  SwitchUser(user);
  SetStartRoomReady(true);
  RoomInfo* room = RoomByIndex(CurrentRoomId());
  if (room == nullptr) room = RoomByIndex(kRoomLobby);
  PlayRoomServices& services = PlayServices();
  if (room != nullptr && services.createRoomBoardView) {
    // The lobby's board is set up as the start room's for the moment.
    const std::uint32_t id = room->id;
    // The services get the room itself and can read its id, so the id stays changed until the
    // board is made, its settings are loaded and the position is shown. Leaving before it is put
    // back would leave the lobby under a false id.
    room->id = kRoomStart;
    if (room->boardView != nullptr && TheRoomServices().freeBoardView)
      TheRoomServices().freeBoardView(room);
    services.createRoomBoardView(room);
    Call(services.loadBoardSettings, room, std::string(RoomSectionName(kRoomStart)));
    Call(services.showInitialPosition, room);
    room->id = id;
  }
  if (const UserRecord* record = CurrentUserRecord())
    Call(services.showStartPageName, UserDisplayName(*record));
}

// Builds the room's menu, handlers, board and game. Answers null when no game can be made or
// registered; setUp is then not set, though the menu and handlers are already in place. The new
// data is attached last, so a failure frees it and leaves any older data alone.
PlayRoomData* SetUpPlayRoom(RoomInfo* room) {
  if (room == nullptr) return nullptr;
  PlayRoomServices& services = PlayServices();
  auto* data = new PlayRoomData;
  // The service is looked up at each command, so services set after the room was set up still take
  // effect. Without one the command answers 0, and the pop-up below does nothing.
  room->command = [](QWidget* window, int command, std::intptr_t parameter) {
    const auto& handle = PlayServices().handleGameCommand;
    return handle ? handle(window, command, parameter) : 0;
  };
  room->popup = [](QWidget* window, int flags, std::intptr_t argument) {
    Call(PlayServices().showPopup, window, flags, argument);
  };
  room->destroy = DestroyPlayRoom;
  // The old menu is retired before its pointer is overwritten, since the room may be set up more
  // than once.
  RetireRoomMenu(room->menu);
  room->menu = LoadRoomMenu(LastPlayRoomId() == kRoomGame ? kGameRoomMenu : kSetUpRoomMenu);
  room->accelerators = LoadRoomAccelerators(kPlayRoomAccelerators);
  room->shortcutTile = kShortcutPage;
  room->tileName = "SHORTCUT_TILE";
  if (Only2DBoards()) SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);

  room->gradient[0] = 0x4C4024;
  room->gradient[1] = 0x18140A;
  if (room->boardView == nullptr) Call(services.createRoomBoardView, room);
  Call(services.loadRoomWallpaper, room, std::string("Pawns.bmp"));

  const int id = static_cast<int>(room->id);
  // A game the room already has is kept. A new one must be registered as well; until that succeeds
  // it belongs to this function, which destroys it on failure.
  GameRecord* game = GameOfRoom(id);
  if (game == nullptr) {
    game = CreateRoomGame(id);
    if (game == nullptr) {
      delete data;
      return nullptr;
    }
    if (!RegisterGame(game, id)) {
      DestroyGame(game);
      delete data;
      return nullptr;
    }
  }
  // The panels are told to turn when the board already shows Black at the bottom, so that both
  // agree.
  if (services.blackAtBottom && services.blackAtBottom(room))
    BroadcastToPanels(WM_QV_FLIPBOARD, 0, 0, true);
  delete static_cast<PlayRoomData*>(room->roomData);
  room->roomData = data;
  room->setUp = true;
  return data;
}

// Raises the activity level by one, which LeavePlayRoom takes back, so the two must be called in
// pairs. If the setting up fails, the room is still entered, without data.
void EnterPlayRoom(RoomInfo* room) {
  if (room == nullptr) return;
  PlayRoomServices& services = PlayServices();
  Call(services.netStartup);
  Call(services.requestOnlineNews);
  const int id = static_cast<int>(room->id);
  State().lastPlayRoom = id;
  if (!room->setUp) SetUpPlayRoom(room);
  Call(services.loadBoardSettings, room, std::string(RoomSectionName(id)));

  // A copy command is enabled when its room has a game with at least one move. This is checked on
  // entering, so moves made later elsewhere show at the next entry.
  for (const auto& entry : kCopyFrom) {
    GameRecord* source = GameOfRoom(entry.room);
    SetMenuCommandEnabledOfMenu(room->menu, entry.command,
                                source != nullptr && MoveCount(source) > 0);
  }
  ChangeActivityLevel(true);

  PlayRoomData* data = DataOf(room);
  // A position dialog left open comes back with the room. While it is up, the tool windows are
  // hidden and the menu bar and keys are off.
  if (data != nullptr && data->setUpDialog != nullptr) {
    data->setUpDialog->show();
    HideToolWindows(true);
    SetPlayControls(false);
  }
  const bool simul = data != nullptr && data->simultaneous;
  ShowWindowSlot(kSimulGamesSlot, simul ? kShowShow : kShowHide);
  SetMenuCommandEnabledOfMenu(room->menu, kCommandSimulGamesList, simul);
  if (simul) CheckMenuCommandOfMenu(room->menu, kCommandSimulGamesList);

  GameRecord* game = GameOfRoom(id);
  if (game != nullptr) {
    // The game becomes current before its engines start. If they fail, whatever did start is
    // stopped and the game is ended as aborted, but it stays the room's current game.
    SetCurrentGame(game);
    if (StartGameEngines(game) == 0) {
      StopGameEngines(game);
      FinishGame(game, kAbortedResult);
      ShowMessageBox(LoadText(10159).empty() ? "Failed to attach personality!" : LoadText(10159),
                     kMbOk);
    }
  }
  // The layout may call for the advice window before it exists. The service is a toggle, so it is
  // called just when there is no window yet.
  if (IsWindowSlotShown(kAdviceSlot) && WindowBySlot(kAdviceSlot) == nullptr)
    Call(services.toggleAdviceWindow, game);
  Call(services.fillSimulList, false);
  Call(services.requestOnlineNews);
  // The mode is cleared once the tutorial panel is up, so the next entry does not bring it up
  // again.
  if (services.beginnerMode && services.beginnerMode()) {
    ShowWindowSlot(kTutorialPanelSlot, kShowShow);
    Call(services.setTutorialPanel, kRoomGame, true);
    Call(services.clearBeginnerMode);
  }
}

// Answers 1 in every case. The engines are stopped but the game is kept, and the position dialog
// is hidden rather than closed, so EnterPlayRoom can take both up again.
int LeavePlayRoom(RoomInfo* room) {
  if (room == nullptr) return 1;
  PlayRoomServices& services = PlayServices();
  Call(services.resetWebRequests);
  Call(services.netShutdown);
  Call(services.fillSimulList, true);
  // Saved while the board is still up; it is hidden further down.
  Call(services.saveBoardSettings, room);
  GameRecord* game = GameOfRoom(static_cast<int>(room->id));
  if (game != nullptr) {
    StopGameEngines(game);
    Call(services.closePostGameAnalysis, game);
  }
  Call(services.hideBoardView, room);
  ChangeActivityLevel(false);
  PlayRoomData* data = DataOf(room);
  if (data != nullptr && data->setUpDialog != nullptr) {
    data->setUpDialog->hide();
    HideToolWindows(true);
    SetPlayControls(true);
  }
  return 1;
}

// The current room takes the new layout at once. Other rooms that are set up are just marked
// through layoutChanged, and rooms not set up are passed over.
void AfterLayoutApplied(const std::string& file) {
  const int current = CurrentRoomId();
  for (int id = 1; id < kRoomCount; ++id) {
    RoomInfo* room = RoomByIndex(id);
    if (room == nullptr || !room->setUp) continue;
    if (id == current) {
      Call(PlayServices().applyLayoutBoardSettings, room, file);
      UpdateRoomBackground(room, false);
      if (RoomWindow* window = TheRoomWindow()) window->update();
    } else {
      room->layoutChanged = true;
    }
  }
  if (current >= 0 && current < kRoomCount) {
    // In the online and LAN rooms the service may place the windows itself. If it is empty or
    // answers false, the ordinary room layout is applied.
    const bool online = (current == kRoomOnline || current == kRoomLan) &&
                        PlayServices().showOnlineWindows &&
                        PlayServices().showOnlineWindows(current);
    if (!online) ApplyRoomLayout(current);
  }
  UpdateRoomMenus();
}

void InstallPlayRooms() {
  for (int room : {kRoomGame, kRoomSetupBoard})
    SetRoomHandlers(room, RoomHandlers{[](RoomInfo* info, int) { return LeavePlayRoom(info); },
                                       [](RoomInfo* info) { EnterPlayRoom(info); }});
  TheRoomServices().updateRoomMenus = UpdateRoomMenus;
  TheMainFrameServices().handleRoomCommand = HandleRoomCommand;

  LayoutHooks layout;
  layout.afterApply = AfterLayoutApplied;
  // Answers false and leaves out untouched for a room not set up. The boardLayout service runs
  // after the wallpaper and gradient are filled in, so it can add to them or change them.
  layout.roomBoardLayout = [](int id, RoomBoardLayout& out) {
    RoomInfo* room = RoomByIndex(id);
    if (room == nullptr || !room->setUp) return false;
    out.wallpaperBitmap = room->wallpaperKind == 1;
    out.wallpaperFile = room->wallpaperPath;
    out.gradient[0] = room->gradient[0];
    out.gradient[1] = room->gradient[1];
    if (PlayServices().boardLayout) PlayServices().boardLayout(room, out);
    return true;
  };
  SetLayoutHooks(std::move(layout));

  RoomCommandServices& commands = TheRoomCommandServices();
  commands.layoutFileDialog = [](int mode, std::string& path) {
    std::string name;
    std::string folder = LayoutsFolder();
    // The dialog folder is shared by the program's file dialogs, so it is put back afterwards,
    // also when the user cancels.
    const std::string previous = FileDialogFolder();
    SetFileDialogFolder(folder);
    const int chosen =
        ShowFileDialog(TheMainFrame(), name, &folder, mode == kFileSaveMode ? kFileSave : kFileOpen,
                       kLayoutFileType, mode != kFileSaveMode, nullptr, nullptr, nullptr);
    SetFileDialogFolder(previous);
    if (chosen == 0 || name.empty()) return 0;
    // The folder was passed by pointer and may have been changed in the dialog, so the name is
    // resolved against it and not against LayoutsFolder. The caller's path is written on success
    // alone.
    path = ResolveDataPath(folder, name);
    return 1;
  };
}

// A new service needs its line here as well, or it is left out of the visit.
void VisitSlots(const PlayRoomServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, handleGameCommand);
  QV_VISIT_SLOT(visit, table, showPopup);
  QV_VISIT_SLOT(visit, table, createRoomBoardView);
  QV_VISIT_SLOT(visit, table, offerToSaveGame);
  QV_VISIT_SLOT(visit, table, loadBoardSettings);
  QV_VISIT_SLOT(visit, table, saveBoardSettings);
  QV_VISIT_SLOT(visit, table, hideBoardView);
  QV_VISIT_SLOT(visit, table, showInitialPosition);
  QV_VISIT_SLOT(visit, table, blackAtBottom);
  QV_VISIT_SLOT(visit, table, loadRoomWallpaper);
  QV_VISIT_SLOT(visit, table, boardLayout);
  QV_VISIT_SLOT(visit, table, applyLayoutBoardSettings);
  QV_VISIT_SLOT(visit, table, createRoomGame);
  QV_VISIT_SLOT(visit, table, showStartPageName);
  QV_VISIT_SLOT(visit, table, netStartup);
  QV_VISIT_SLOT(visit, table, netShutdown);
  QV_VISIT_SLOT(visit, table, resetWebRequests);
  QV_VISIT_SLOT(visit, table, requestOnlineNews);
  QV_VISIT_SLOT(visit, table, closePostGameAnalysis);
  QV_VISIT_SLOT(visit, table, toggleAdviceWindow);
  QV_VISIT_SLOT(visit, table, setTutorialPanel);
  QV_VISIT_SLOT(visit, table, fillSimulList);
  QV_VISIT_SLOT(visit, table, beginnerMode);
  QV_VISIT_SLOT(visit, table, clearBeginnerMode);
  QV_VISIT_SLOT(visit, table, showOnlineWindows);
}

}  // namespace qv
