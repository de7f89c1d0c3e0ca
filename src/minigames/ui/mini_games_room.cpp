/*
 * Runs the mini-games room from entry to exit. EnterMiniGamesRoom sets the global rule mode and
 * game type, builds the room on the first visit and opens the dialog; StartMiniGame then replaces
 * the room's one game and copies its board to the view. MiniGameTutorialCommand moves the current
 * game through its tutorial stages. LeaveMiniGamesRoom stops it all and must put the rule mode and
 * the type back, since both are shared with code outside the room.
 */
#include "minigames/ui/mini_games_room.h"

#include <QWidget>

#include "app/command_ids.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "gui/dialogs/window_utils.h"
#include "minigames/minefield_chess.h"
#include "minigames/mini_game.h"
#include "minigames/tutorial_stages.h"
#include "minigames/ui/board_view_calls.h"
#include "minigames/ui/create_mini_game_dialog.h"
#include "minigames/ui/mini_game_results.h"
#include "minigames/ui/mini_game_windows.h"
#include "minigames/vezu_de_zavor.h"
#include "platform/app_messages.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kWallpaper = "Kings.bmp";
// The room's own game until a mini-game starts: engines waiting, no clocks.
constexpr std::uint32_t kRoomGameFlags = kClocksStopped | kEnginesWait | kPlainGame;
// A mini-game's game: made as a practice game, then shown without clocks.
constexpr std::uint32_t kMiniGameCreateFlags = kPracticeGame | kEnginesWait;
// StartMiniGame adds these with |= to a game made with the flags above, so kPracticeGame stays
// set.
constexpr std::uint32_t kMiniGameShownFlags = kClocksStopped | kEnginesWait;

RoomInfo* MiniGamesRoom() {
  return RoomByIndex(kRoomMiniGames);
}

// Null while the room or its board view does not exist; the callers test for it.
BoardView* RoomBoard() {
  RoomInfo* room = MiniGamesRoom();
  return room != nullptr ? room->boardView : nullptr;
}

void RoomPopup(QWidget*, int, std::intptr_t) {
  // The tables are static, so the pointers handed on to the menu code stay valid after this
  // function returns.
  static constexpr PopupMenuItem kGame[] = {
      {nullptr, kCommandCreateMiniGame, 0, "Create Mini Game"}};
  static constexpr PopupMenuItem kPreferences[] = {
      PopupCommand(kCommandChessSet),     PopupCommand(kCommandFlipBoard),
      PopupCommand(kCommandSoundOptions), PopupCommand(kCommandBoardSettings),
      PopupSubmenu(room_popup::kLayouts), PopupCommand(kCommandWallpaper),
      PopupCommand(kCommandSkin)};
  static constexpr PopupMenuItem kWindows[] = {
      {nullptr, kCommandMiniGameInfo, 0, "Mini Games Info Panel"},
      {nullptr, kCommandMiniGameTutorial, 0, "Mini Game Tutorial"},
      {nullptr, kCommandMiniGameDescription, 0, "Mini Game Description"},
      PopupCommand(kCommandHideWindows)};
  static constexpr PopupMenuDef kGameColumn = MakePopupMenuDef(kGame, 0, "Game");
  static constexpr PopupMenuDef kPreferencesColumn =
      MakePopupMenuDef(kPreferences, 2179, "Preferences");
  static constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
  RoomInfo* room = MiniGamesRoom();
  if (room == nullptr) return;
  UpdateRoomMenus();
  TrackRoomPopup(
      BuildPopupMenu(&kGameColumn, &kPreferencesColumn, &kWindowsColumn, nullptr, TheMainFrame()),
      room->menu);
}

namespace {

// The room's own commands: the chess set and the layouts redraw what the
// mini-game shows, and Create Mini Game opens its dialog.
void AddMiniGamesRoomCommands(RoomCommandTable& table) {
  // Starts from a fresh table, so setting the room up again leaves no entries from the time
  // before.
  table = RoomCommandTable();
  // The common handler goes first and the marked squares are shown again over its result; in the
  // other order its redraw could cover them.
  table.Add(kCommandChessSet, [](QWidget* window, int command, std::intptr_t lParam) {
    HandleRoomCommand(window, command, lParam);
    if (CurrentMiniGameType() == kMiniGameMinefieldChess) TheMinefieldChess().ShowMarkedSquares();
  });
  table.Add(kCommandLoadLayout, [](QWidget* window, int command, std::intptr_t lParam) {
    HandleRoomCommand(window, command, lParam);
    if (CreateMiniGameDialog* dialog = TheCreateMiniGameDialog())
      CenterWindow(dialog, TheMainFrame());
  });
  // The result windows close first, so that none stays open beside the dialog. The dialog may have
  // been left disabled, hence the setEnabled.
  table.Add(kCommandCreateMiniGame, [](QWidget*, int, std::intptr_t) {
    CloseResultDialogs();
    ShowWindowSlot(kCreateMiniGameSlot, kShowShow);
    ShowCreateMiniGameDialog();
    if (CreateMiniGameDialog* dialog = TheCreateMiniGameDialog()) dialog->setEnabled(true);
  });
}

}  // namespace

// The room owns its menu: the old one is deleted before a new one is loaded, which does nothing on
// the first call, when the pointer is null.
void SetUpMiniGamesRoom(RoomInfo* room) {
  delete room->menu;
  room->menu = LoadRoomMenu(kMiniGamesRoomMenu);
  room->accelerators = LoadRoomAccelerators(kMiniGamesRoomAccelerators);
  AddMiniGamesRoomCommands(room->commands);
  room->command = MiniGamesRoomCommand;
  room->popup = RoomPopup;
  room->menu3DCommand = [](int command) { return MiniGamesRoomCommand(nullptr, command, 0); };
  // With keepMenu the menu stays for the next set-up to delete. Otherwise the pointer is cleared
  // too, or that set-up would delete the menu twice.
  room->destroy = [](RoomInfo* info, bool keepMenu) {
    if (!keepMenu) {
      delete info->menu;
      info->menu = nullptr;
    }
    if (info->boardView != nullptr) info->boardView->SetEventHandler(nullptr, 0);
  };
  room->shortcutTile = 0;
  room->tileName.clear();
  room->gradient[0] = 0x3A4A22;
  room->gradient[1] = 0x0A1A12;
  SetUpRoomBoard(room, kWallpaper);
  // A game the room already has is kept; only a room without one gets the waiting game.
  if (GameOfRoom(kRoomMiniGames) == nullptr) {
    // No game is chosen yet: the level set-up leaves the start board empty.
    Board88 start;
    SetUpStartBoard(start, 0);
    GameRecord* game = CreateGame(kRoomGameFlags, nullptr, nullptr, nullptr, nullptr, &start,
                                  nullptr, kWhite, 1, 0);
    if (RegisterNewGame(game, kRoomMiniGames)) StartGameEngines(game);
  }
  PlayRoomServices& services = ThePlayRoomServices();
  // The flip is posted, not done here, so it is handled after this set-up has returned.
  if (services.blackAtBottom && services.blackAtBottom(room))
    PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 0, 0);
  // Set last: from now on EnterMiniGamesRoom skips the set-up and only resets the board of the
  // room's game.
  room->setUp = true;
}

void EnterMiniGamesRoom(RoomInfo* room) {
  // Both come before the set-up, whose start board stays empty only while no game is chosen.
  BoardRuleMode() = kMiniGameRules;
  CurrentMiniGameType() = kNoMiniGame;
  if (!room->setUp) {
    SetUpMiniGamesRoom(room);
  } else if (GameRecord* game = GameOfRoom(kRoomMiniGames)) {
    SetInitialPosition(game->board);
  }
  PlayRoomServices& services = ThePlayRoomServices();
  // The services are optional hooks; one that is not filled is skipped.
  if (services.netStartup) services.netStartup();
  if (services.requestOnlineNews) services.requestOnlineNews();
  if (services.loadBoardSettings) services.loadBoardSettings(room, kMiniGamesSection);
  if (room->boardView != nullptr) room->boardView->UpdateCamera(0xFFFFFF);
  if (GameRecord* game = GameOfRoom(kRoomMiniGames)) SetCurrentGame(game);
  SetMiniGameDescription("");
  // The dialog must exist before the command below, whose handler looks it up to show and enable
  // it.
  CreateCreateMiniGameDialog(TheMainFrame());
  MiniGamesRoomCommand(nullptr, kCommandCreateMiniGame, 0);
  HideMiniGameInfo();
}

int LeaveMiniGamesRoom(RoomInfo* room, int /*target*/) {
  // Without a board view it returns 0 before anything is saved, stopped or reset; 1 means that the
  // whole sequence has run.
  if (room->boardView == nullptr) return 0;
  CloseResultDialogs();
  // Comes while the dialog still exists; it is destroyed further down.
  SaveMiniGameChoices();
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.saveBoardSettings) services.saveBoardSettings(room);
  GameRecord* game = GameOfRoom(kRoomMiniGames);
  if (game != nullptr) StopGameEngines(game);
  ChangeActivityLevel(false);
  if (services.resetWebRequests) services.resetWebRequests();
  if (services.netShutdown) services.netShutdown();
  room->boardView->Hide();
  // The view is hidden by now, so the board is not seen being emptied.
  StopMiniGameActivity(room->boardView, game);
  // The game's line on the status bar (a tutorial's step, "Game over") is the
  // room's: it goes with it.
  if (Services().ShowStatusText) Services().ShowStatusText(0, " ");
  DestroyCreateMiniGameDialog();
  // Put back last, so the steps above still run under the mini-games' rules and with the game's
  // type.
  BoardRuleMode() = kChessRules;
  CurrentMiniGameType() = kNoMiniGame;
  return 1;
}

// The tutorial record of the game that steps by "Next".
MiniGameTutorial* NextButtonTutorial() {
  // Points into the game's own state, not to a copy, so a stage step changes the game itself. Null
  // for the other types, for which MiniGameTutorialCommand does nothing.
  if (CurrentMiniGameType() == kMiniGameVezuDeZavor) return &TheVezuDeZavor().tutorial;
  if (CurrentMiniGameType() == kMiniGameMinefieldChess) return &TheMinefieldChess().tutorial;
  return nullptr;
}

}  // namespace

int MiniGamesRoomCommand(QWidget* window, int command, std::intptr_t lParam) {
  RoomInfo* room = MiniGamesRoom();
  return room != nullptr ? room->commands.Dispatch(window, command, lParam) : 0;
}

int StartMiniGame(int type, bool tutorial) {
  RoomInfo* room = MiniGamesRoom();
  BoardView* view = RoomBoard();
  if (room == nullptr || view == nullptr) return 0;
  // Must come before the type changes and the old record is destroyed, because a worker of the old
  // game may still be using them.
  StopMiniGameActivity(view, GameOfRoom(kRoomMiniGames));
  CurrentMiniGameType() = type;
  if (GameRecord* old = GameOfRoom(kRoomMiniGames)) {
    // Engines first, then the registration, then the record: destroyed earlier, it would still be
    // reachable through GameOfRoom.
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  GameRecord* game = CreateGame(kMiniGameCreateFlags, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, kWhite, 1, 0);
  // The old game is gone by now, so a caller that gets 0 here or below cannot count on the room
  // having a game.
  if (game == nullptr) return 0;
  view->ClearPieces();
  view->ClearHighlights();
  game->flags |= kMiniGameShownFlags;
  if (!RegisterGame(game, kRoomMiniGames)) {
    // A game that was not registered still belongs to this function, which must free it.
    DestroyGame(game);
    return 0;
  }
  ActivateGame(game);
  // The level goes into the game's own board, and the view is then filled from it; reversed, the
  // view would show the board without the level.
  SetUpStartBoard(game->board, tutorial ? 1 : 0);
  room_view::SetPosition(*view, game->board, type == kMiniGameVezuDeZavor);
  // After SetPosition, so that the marks belong to the new position.
  if (type == kMiniGameMinefieldChess) TheMinefieldChess().ShowMarkedSquares();
  view->RebuildPieceObjects();
  view->Refresh();
  ClearBoard(game->startBoard);
  return 1;
}

void StopMiniGameActivity(BoardView* view, GameRecord* game) {
  room_view::ResetActivity(view, game);
}

void MiniGameTutorialCommand(int command) {
  MiniGameTutorial* tutorial = NextButtonTutorial();
  GameRecord* game = CurrentGame();
  BoardView* view = RoomBoard();
  if (tutorial == nullptr || game == nullptr) return;
  // "Next" counts only when the stage's task is done on the board. Stepping back and repeating the
  // stage are allowed at any time.
  if (command == kTutorialNextButton && !StageDone(*tutorial, &game->board)) return;
  // Clears the old stage's pieces before the new stage is set up. Without a view the stage still
  // changes on the game's board.
  if (view != nullptr) {
    view->ClearPieces();
    if (CurrentMiniGameType() == kMiniGameMinefieldChess) view->ClearHighlights();
  }
  if (command == kTutorialNextButton)
    NextStage(*tutorial, game->board);
  else if (command == kTutorialStepBack)
    PreviousStage(*tutorial, game->board);
  else if (command == kTutorialStageAgain)
    ApplyMiniGameStage(*tutorial, game->board);
}

void InstallMiniGamesRoomHandlers() {
  // The leaving function stands first in RoomHandlers and the entering one second.
  SetRoomHandlers(kRoomMiniGames, RoomHandlers{LeaveMiniGamesRoom, EnterMiniGamesRoom});
}

}  // namespace qv
