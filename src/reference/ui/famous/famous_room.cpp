/*
 * Runs the room where a stored game is picked from a list and replayed on the board. Menu, popup
 * and tile commands meet in one dispatch table; loading a game takes the list down, sets mode 1
 * and registers the game as the room's, and the step commands then work on it. The mode, the list
 * flag and the board's saved handler share one FamousRoomData, which hangs on the RoomInfo, so
 * functions that need it cope with its absence. Showing the list and locking the input go together
 * in ShowClassicGamesList. Set-up has to create the data before it sets the mode, because
 * SetFamousRoomMode does nothing without it.
 */
#include "reference/ui/famous/famous_room.h"

#include <QAction>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/panels/game_status_window.h"
#include "chess/move_tree.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/game_information.h"
#include "mentor/ui/windows/annotation_window.h"
#include "platform/app_messages.h"
#include "platform/profile_ini.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "reference/classic_games.h"
#include "reference/ui/famous/classic_games_window.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/navigation_bar.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kFamousSection = "famousroom";
constexpr const char* kFamousWallpaper = "Wood.bmp";
constexpr int kFamousTileId = 140;
// The game status window clears its move list for a new listing.
constexpr int kStatusCommandClearList = 20035;
// Commands that only make sense with a famous game loaded.
constexpr int kGameCommands[] = {kCommandSave, kCommandGameInformation, kCommandPreviousMove,
                                 kCommandNextMove};

struct FamousRoomData {
  // Neither 0 nor 1, so the first SetFamousRoomMode(0) of the set-up counts as a change and really
  // disables the game commands.
  int mode = -1;
  // Becomes 1 when a game is loaded and 0 again when kCommandLoadFamousGame calls the list back;
  // SetFamousRoomMode leaves it alone.
  int listHidden = 0;
  // The board's handler while the list is up, put back when it goes.
  BoardEventHandler savedHandler = nullptr;
  std::intptr_t savedData = 0;
};

RoomInfo* FamousRoom() {
  return RoomByIndex(kRoomFamous);
}

// Null before SetUpFamousRoom has run and after DestroyFamousRoom, so callers test the result.
FamousRoomData* Data() {
  RoomInfo* room = FamousRoom();
  return room != nullptr ? static_cast<FamousRoomData*>(room->roomData) : nullptr;
}

BoardView* FamousBoard() {
  RoomInfo* room = FamousRoom();
  return room != nullptr ? room->boardView : nullptr;
}

// Highlights go first, so that marks made for the previous position do not stay on the new one.
void ShowOnBoard(GameRecord* game) {
  if (BoardView* view = FamousBoard()) {
    view->ClearHighlights();
    view->SetPosition(&game->board);
    view->Refresh();
  }
}

// Replaces the room's game by game: the old one is closed for good.
void SetFamousRoomGame(GameRecord* game) {
  // The function owns game from here on. Null keeps the old game, so a failed creation does not
  // cost the room the one it has.
  if (game == nullptr) return;
  // The engines stop before the record is unregistered and destroyed, as they work on it.
  if (GameRecord* old = GameOfRoom(kRoomFamous)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  // The old game is already gone here, so a failed registration leaves the room without a game.
  if (!RegisterGame(game, kRoomFamous)) {
    DestroyGame(game);
    return;
  }
  // While another room shows, its current game stays; EnterFamousRoom makes this one current
  // later.
  if (CurrentRoomId() == kRoomFamous) SetCurrentGame(game);
  ShowOnBoard(game);
  StartGameEngines(game);
  // Published last, so that listeners find the game registered, on the board and with its engines
  // started.
  PublishGameEvent(game, kEventGameReplaced);
}

int ResetFamousRoomGame() {
  SetFamousRoomGame(NewFamousRoomGame());
  return 1;
}

// Null when the program's current game belongs to another room, so that a command of this room
// cannot act on that game.
GameRecord* RoomGameIfCurrent() {
  GameRecord* game = CurrentGame();
  return game != nullptr && game == GameOfRoom(kRoomFamous) ? game : nullptr;
}

// The menu is built anew on each call, so its check marks show the state at the moment it opens.
void FamousRoomPopup(QWidget*, int, std::intptr_t) {
  static constexpr PopupMenuItem kWindows[] = {
      PopupCommand(kCommandNavigationBar),  PopupCommand(kCommandShortcutsBar),
      PopupCommand(kCommandGameStatus),     PopupCommand(kCommandAnnotation),
      PopupCommand(kCommandCapturedPieces), PopupCommand(kCommandHideWindows)};
  static constexpr PopupMenuItem kGame[] = {
      {nullptr, kCommandLoadFamousGame, 59913, "Load Famous Game"}};
  static constexpr PopupMenuItem kActions[] = {
      {nullptr, kCommandLastMove, 59917, "Last Move"},
      {nullptr, kCommandFirstMove, 59916, "First Move"},
      {nullptr, kCommandTakeBackMove, 59914, "Previous Move"},
      {nullptr, kCommandReplayMove, 59915, "Next Move"}};
  static constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
  static constexpr PopupMenuDef kGameColumn = MakePopupMenuDef(kGame, 59912, "Game");
  static constexpr PopupMenuDef kActionsColumn = MakePopupMenuDef(kActions, 48357, "Actions");
  RoomInfo* room = FamousRoom();
  if (room == nullptr) return;
  UpdateRoomMenus();
  PopupMenu* popup = BuildPopupMenu(&kWindowsColumn, &room_popup::kReplayPreferences, &kGameColumn,
                                    &kActionsColumn, TheMainFrame());
  // A command that the popup does not hold is passed over.
  auto check = [popup](int command, bool on) {
    if (QAction* action = popup->action(command)) {
      action->setCheckable(true);
      action->setChecked(on);
    }
  };
  check(kCommandNavigationBar, NavigationBarShown());
  check(kCommandShortcutsBar, IsWindowSlotShown(kShortcutsSlot));
  check(kCommandGameStatus, IsWindowSlotShown(kGameStatusSlot));
  check(kCommandCapturedPieces, IsWindowSlotShown(kCapturedPiecesSlot));
  check(kCommandAnnotation, IsWindowSlotShown(kAnnotationSlot));
  // The notation commands are numbered in the order of the styles: style 2 checks
  // kCommandNotationAlgebraic + 2.
  check(kCommandNotationAlgebraic + NotationStyle(), true);
  TrackRoomPopup(popup, room->menu);
}

void DestroyFamousRoom(RoomInfo* room, bool keepMenu) {
  if (room->boardView != nullptr) {
    // Only the room's own two handlers are taken off the board view; one installed by somebody
    // else stays.
    const BoardEventHandler handler = room->boardView->EventHandler();
    if (handler == FamousRoomBoardEvents || handler == FamousListBoardEvents)
      room->boardView->SetEventHandler(nullptr, 0);
  }
  // With keepMenu the menu outlives the room's data, and the next SetUpFamousRoom frees it before
  // loading a new one.
  if (!keepMenu) {
    delete room->menu;
    room->menu = nullptr;
  }
  delete static_cast<FamousRoomData*>(room->roomData);
  room->roomData = nullptr;
}

// Runs from EnterFamousRoom as long as setUp is false. When no game can be registered it returns
// before setting the flag, so the next entry tries again; that is why the old menu and data are
// deleted before new ones are made.
void SetUpFamousRoom(RoomInfo* room) {
  delete room->menu;
  room->menu = LoadRoomMenu(kFamousRoomMenu);
  room->accelerators = LoadRoomAccelerators(kFamousRoomAccelerators);
  room->command = HandleFamousRoomCommand;
  room->popup = FamousRoomPopup;
  room->destroy = DestroyFamousRoom;
  room->menu3DCommand = [](int command) { return HandleFamousRoomCommand(nullptr, command, 0); };
  room->shortcutTile = kFamousTileId;
  room->tileName = "SHORTCUT_TILE";
  room->gradient[0] = 0x3A2E1C;
  room->gradient[1] = 0x120C06;
  // A nonzero Only2DBoards in the global settings disables the switch between the 2D and 3D
  // boards.
  if (room->menu != nullptr && GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0)
    SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);
  SetUpRoomBoard(room, kFamousWallpaper);
  // A game the room already has is kept; a new one is made only when there is none.
  if (GameOfRoom(kRoomFamous) == nullptr && !RegisterNewGame(NewFamousRoomGame(), kRoomFamous))
    return;
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.blackAtBottom && services.blackAtBottom(room))
    PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 0, 0);
  delete static_cast<FamousRoomData*>(room->roomData);
  room->roomData = new FamousRoomData;
  room->setUp = true;
  if (room->boardView != nullptr) room->boardView->SetEventHandler(FamousRoomBoardEvents, 0);
  // Going from -1 to 0 does not reset the game, as only leaving mode 1 does, so the game
  // registered above stays.
  SetFamousRoomMode(0);
}

// Sets the shared windows up for watching: the annotations become read-only and the move list
// loses its menu. LeaveFamousRoom has to undo each of these, since other rooms use the same
// windows.
void EnterFamousRoom(RoomInfo* room) {
  PlayRoomServices& services = ThePlayRoomServices();
  // The services are optional hooks, so each is tested before it is called.
  if (services.netStartup) services.netStartup();
  if (services.requestOnlineNews) services.requestOnlineNews();
  if (!room->setUp) SetUpFamousRoom(room);
  if (services.loadBoardSettings) services.loadBoardSettings(room, kFamousSection);
  if (room->boardView != nullptr) room->boardView->UpdateCamera(0xFFFFFF);
  EnableMoveListMenu(WindowBySlot(kGameStatusSlot), false);
  SetAnnotationReadOnly(true);
  SetAnnotationLayout(false);
  ShowAnnotationButtons(true);
  // After a failed set-up there is no game, and the program's current game is left as it was.
  if (GameRecord* game = GameOfRoom(kRoomFamous)) {
    SetCurrentGame(game);
    ShowOnBoard(game);
    StartGameEngines(game);
  }
}

int LeaveFamousRoom(RoomInfo* room, int /*target*/) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.resetWebRequests) services.resetWebRequests();
  if (services.netShutdown) services.netShutdown();
  EnableMoveListMenu(WindowBySlot(kGameStatusSlot), true);
  if (room->boardView != nullptr) room->boardView->Hide();
  SetAnnotationReadOnly(false);
  ShowAnnotationButtons(false);
  SetAnnotationLayout(true);
  // The annotation window has no tabs that a room disables, so none are
  // enabled again here.
  EnableMoveNavigation(WindowBySlot(kGameStatusSlot), true);
  // The game is stopped but stays registered, so coming back to the room resumes it with
  // StartGameEngines.
  if (GameRecord* game = GameOfRoom(kRoomFamous)) StopGameEngines(game);
  const FamousRoomData* data = Data();
  // With the flag at 1 the list is already down. Otherwise it may be up, and hiding it also gives
  // back the input that it had locked.
  if (data == nullptr || data->listHidden == 0) ShowClassicGamesList(false);
  return 1;
}

}  // namespace

int FamousRoomMode() {
  const FamousRoomData* data = Data();
  return data != nullptr ? data->mode : 0;
}

int FamousListHidden() {
  const FamousRoomData* data = Data();
  return data != nullptr ? data->listHidden : 0;
}

// Answers the mode in force afterwards, which is 0 when there is no room data.
int SetFamousRoomMode(int mode) {
  FamousRoomData* data = Data();
  if (data == nullptr) return 0;
  // Watching a second game while one is loaded ends here; the exchange of the games is left to
  // SetFamousRoomGame.
  if (data->mode == mode) return mode;
  // Leaving mode 1 puts a fresh game in place of the watched one. On the way from 0 to 1 the
  // caller brings the game itself.
  if (data->mode == 1) ResetFamousRoomGame();
  RoomInfo* room = FamousRoom();
  const bool current = CurrentRoomId() == kRoomFamous;
  // The room's own menu is brought up to date at any time, the main frame's only while this room
  // shows, because otherwise it would change the commands of another room.
  for (int command : kGameCommands) {
    if (room != nullptr && room->menu != nullptr)
      SetMenuCommandEnabledOfMenu(room->menu, command, mode != 0);
    if (current) SetMenuCommandEnabled(TheMainFrame(), command, mode != 0);
  }
  data->mode = mode;
  ShowStatusText(0, {});
  return data->mode;
}

namespace {

// The room's commands; they work before the room is set up (no data: mode 0,
// the list not hidden).
RoomCommandTable MakeFamousRoomCommands() {
  RoomCommandTable table;
  table.Add({kCommandLoadGame, kCommandWatchClassicGame},
            [](QWidget*, int, std::intptr_t argument) {
              // The argument is the game's number in the collection. If the game cannot be loaded,
              // the list stays up and the room keeps its state.
              GameRecord* game = LoadClassicGame(ClassicGamesFile(), static_cast<int>(argument));
              if (game == nullptr) return;
              ShowClassicGamesList(false);
              SetFamousRoomMode(1);
              if (FamousRoomData* now = Data()) now->listHidden = 1;
              // Comes after the mode and the flag, because it publishes kEventGameReplaced and
              // listeners should then already find mode 1.
              SetFamousRoomGame(game);
            });
  table.AddFilter({kCommandPreviousMove, kCommandNextMove},
                  [](QWidget* window, int command, std::intptr_t argument) {
                    // Single steps are done by the shared HandleRoomCommand, and only with a
                    // famous game loaded.
                    return FamousRoomMode() == 1 ? HandleRoomCommand(window, command, argument) : 0;
                  });
  table.AddFilter({kCommandFirstMove, kCommandLastMove}, [](QWidget*, int command, std::intptr_t) {
    if (FamousRoomMode() != 1) return 1;
    GameRecord* game = RoomGameIfCurrent();
    if (game == nullptr) return 0;
    // The first move means ply 0, the position before any move; the last means the length of the
    // main line, so a line of 62 goes to 62.
    GoToMove(game, command == kCommandFirstMove ? 0 : TreeMainLineLength(game->tree), true);
    if (BoardView* view = FamousBoard()) {
      view->SetPosition(&game->board);
      view->Refresh();
    }
    return 1;
  });
  // Does not bring back a list that went away for a loaded game; that is left to
  // kCommandLoadFamousGame.
  table.Add(kCommandFamousGames, [](QWidget*, int, std::intptr_t) {
    const FamousRoomData* data = Data();
    if (data == nullptr || data->listHidden == 0) ShowClassicGamesList(true);
  });
  // Works only after a game was loaded. The mode is not touched, so that game stays in the room
  // behind the list until another is picked.
  table.Add(kCommandLoadFamousGame, [](QWidget*, int, std::intptr_t) {
    FamousRoomData* data = Data();
    if (data != nullptr && data->listHidden == 1) {
      data->listHidden = 0;
      ShowClassicGamesList(true);
    }
  });
  table.Add(kCommandGameInformation, [](QWidget*, int, std::intptr_t) {
    if (FamousRoomMode() == 1)
      if (GameRecord* game = RoomGameIfCurrent()) ShowGameInformation(game, false);
  });
  // In mode 0 this does nothing; the list does not come back by itself.
  table.Add(kCommandCloseFamousGame, [](QWidget*, int, std::intptr_t) { SetFamousRoomMode(0); });
  table.Add(kCommandSaveFamousGame, [](QWidget*, int, std::intptr_t) {
    if (FamousRoomMode() == 1)
      if (GameRecord* game = RoomGameIfCurrent()) SaveGameAs(nullptr, game);
  });
  return table;
}

}  // namespace

// The table is built at the first call and holds no room state: its entries look up the data and
// the game each time they run.
int HandleFamousRoomCommand(QWidget* window, int command, std::intptr_t argument) {
  static const RoomCommandTable table = MakeFamousRoomCommands();
  // Only the low 16 bits name the command, so 0x10123 is dispatched as 0x0123.
  return table.Dispatch(window, command & 0xFFFF, argument);
}

int FamousRoomTileCommand(int button) {
  if (button != kClassicGamesTile) return 0;
  return HandleFamousRoomCommand(TheMainFrame(), kCommandFamousGames, 0);
}

// Mouse moves, right presses and game changes get 0 in either mode; the answer to the rest depends
// on whether a famous game is loaded.
int FamousRoomBoardEvents(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                          std::intptr_t) {
  if (event == kBoardMouseMove || event == kBoardRButtonDown || event == WM_QV_GAMECHANGED)
    return 0;
  return FamousRoomMode() == 1 ? 2 : 0;
}

// The answer 1 keeps input from the board while the list is up; a change of game still gets 0, as
// in the room's own handler.
int FamousListBoardEvents(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                          std::intptr_t) {
  return event == WM_QV_GAMECHANGED ? 0 : 1;
}

void SetFamousRoomInputEnabled(bool enable) {
  HideToolWindows(!enable);
  SetRoomLayoutHeader(CurrentRoomId(), enable ? 0 : 1);
  UpdateRoomMenus();
  if (QMainWindow* frame = TheMainFrame()) frame->menuBar()->setEnabled(enable);
  SetAcceleratorsActive(enable, false);
  FamousRoomData* data = Data();
  // Without room data there is nowhere to keep the old handler, so the board keeps the one it has.
  if (BoardView* view = FamousBoard(); view != nullptr && data != nullptr) {
    // Looking at the installed handler makes repeated calls harmless: a second lock would
    // otherwise save FamousListBoardEvents as the handler to restore, and the board would stay
    // locked.
    const bool listHandler = view->EventHandler() == FamousListBoardEvents;
    if (!enable && !listHandler) {
      data->savedHandler = view->EventHandler();
      data->savedData = view->EventHandlerData();
      view->SetEventHandler(FamousListBoardEvents, 0);
    } else if (enable && listHandler) {
      view->SetEventHandler(data->savedHandler, data->savedData);
    }
  }
  RenderCurrentBoard();
  if (enable) {
    // The list had the keyboard focus, so the board takes it back.
    if (QWidget* board = WindowBySlot(kBoardSlot))
      if (!board->hasFocus()) board->setFocus();
  }
}

void ShowClassicGamesList(bool show) {
  ShowStatusText(0, {});
  if (QWidget* status = WindowBySlot(kGameStatusSlot)) SendCommand(status, kStatusCommandClearList);
  // The input is taken only while there is a list to give it back, and
  // given back only when it was taken.
  ClassicGamesWindow* window = TheClassicGamesWindow();
  if (window == nullptr) return;
  // Has to come before setVisible, after which both sides would be equal and the input would never
  // change.
  if (window->isVisible() != show) SetFamousRoomInputEnabled(!show);
  window->setVisible(show);
  if (!show) return;
  // Reached for a list that is already up too, so asking for it again brings it to the front.
  window->raise();
  window->list()->setFocus();
  if (!NavigationBarShown()) {
    ShowNavigationBar();
    UpdateRoomMenus();
  }
}

// Registers only entering and leaving; the room's other callbacks are filled in by SetUpFamousRoom
// at the first entry.
void InstallFamousRoomHandlers() {
  SetRoomHandlers(kRoomFamous, RoomHandlers{LeaveFamousRoom, EnterFamousRoom});
}

}  // namespace qv
