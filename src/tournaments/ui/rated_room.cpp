// The ranked-play room: single rated games against a personality on the
// room's board, its menu and keys, its shortcut tile ("Rated Game",
// "Tournament") and the board's popup. Between games the board takes no move.
#include "app/command_ids.h"
#include "app/menu_ids.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "game/submit_move.h"
#include "game/ui/game_commands.h"
#include "gui/dialogs/message_box.h"
#include "mentor/postgame/postgame_services.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "tournaments/ui/play_room_popup.h"
#include "tournaments/ui/rated_play.h"
#include "tournaments/ui/tournament_session.h"

namespace qv {

namespace {

constexpr int kRatedRoomTile = 118;
constexpr const char* kRatedRoomTileName = "SHORTCUT_TILE";
constexpr int kTileRatedGame = 21680;
constexpr int kTileTournament = 21685;
constexpr int kTextConfirmAdjourn = 175;

// The room's game between rated games: no clocks, the engines waiting, a
// rated tournament-room record.
constexpr std::uint32_t kIdleGameFlags =
    kClocksStopped | kEnginesWait | kTournamentGame | kBindingClock;

// A rated game that has to be adjourned first leaves the command undone.
bool Guarded() {
  // Not a mere query: the call can put the question to the user and adjourn the game on the spot.
  // Ask once, directly before the action it guards, and drop the action on false.
  return ConfirmAdjournRatedGame() == 0;
}

// The room's board takes no move while no rated game runs on it.
void BlockIdleBoard() {
  // This can set the block but not lift it. A live rated game leaves the board's state untouched,
  // while a missing, finished or unrated game, such as the idle one EnterRoom makes, leads to the
  // block.
  GameRecord* game = GameOfRoom(kRoomTournament);
  if (game == nullptr || IsGameOver(game) || (game->flags & kRatedGame) == 0)
    SetRatedBoardBlocked(true);
}

void Adjourn() {
  // The command may arrive with no rated game running, and then nothing is asked. AdjournGame's
  // result can be dropped here, since on failure it has told the user itself and the game simply
  // goes on.
  GameRecord* game = CurrentGame();
  if (game == nullptr || IsGameOver(game) || (game->flags & kRatedGame) == 0) return;
  if (ShowMessageBox(LoadText(kTextConfirmAdjourn), kMbYesNo | kMbIconQuestion) != kIdYes) return;
  AdjournGame();
}

// Called from SetUpRoom, which runs its body once per room, so each command is entered a single
// time. HandleCommand later dispatches from this table. The two handlers that bring another game
// into the room go through Guarded first.
void AddRatedRoomCommands(RoomCommandTable& table) {
  table.Add(kCommandLoadAdjourned, [](QWidget*, int, std::intptr_t) {
    if (Guarded()) LoadAdjournedRatedGame();
  });
  table.Add(kCommandAdjourn, [](QWidget*, int, std::intptr_t) { Adjourn(); });
  table.Add(kCommandRatedGame, [](QWidget*, int, std::intptr_t) {
    if (Guarded()) PlayRatedGame(TheMainFrame(), nullptr);
  });
  table.Add(kCommandPlayerStatistics, [](QWidget*, int, std::intptr_t) {
    // The statistics view is an optional service; while nobody has set it, the command does
    // nothing.
    if (const auto& show = TheGameCommandServices().showPlayerStatistics) show();
  });
}

int HandleCommand(QWidget* window, int command, std::intptr_t parameter) {
  RoomInfo* room = RoomByIndex(kRoomTournament);
  return room != nullptr ? room->commands.Dispatch(window, command, parameter) : 0;
}

// Returns 1 for both of its buttons even when the user chose to keep playing, because the click
// has been dealt with; 0 leaves an unknown button to the caller.
int HandleTile(int button) {
  switch (button) {
    case kTileRatedGame:
      if (Guarded()) PlayRatedGame(TheMainFrame(), nullptr);
      return 1;
    // Creating a tournament is a command of the other room, so it is sent only once SwitchRoom
    // reports that this room was reached. A refused switch leaves the user here with no command
    // sent.
    case kTileTournament:
      // The tournaments are played in their own room.
      if (Guarded() && SwitchRoom(kRoomTournament2) == kRoomTournament2)
        DispatchMenuCommand(TheMainFrame(), kCommandCreateTournament, 0);
      return 1;
    default:
      return 0;
  }
}

void ShowPopup(QWidget*, int, std::intptr_t) {
  using namespace play_room_popup;
  // Static storage keeps the addresses of the column and its items valid after this function
  // returns, whatever the popup built from them still refers to.
  static constexpr PopupMenuItem kActions[] = {PopupCommand(kCommandPrintMoveList),
                                               PopupCommand(kCommandPrintBoard),
                                               PopupCommand(kCommandPlaybackMove),
                                               PopupSubmenu(room_popup::kAnalysis),
                                               PopupCommand(kCommandResign),
                                               PopupCommand(kCommandOfferDraw),
                                               PopupCommand(kCommandAdjourn),
                                               PopupCommand(kCommandPause),
                                               {nullptr, kCommandRatedGame, 0, "New Game"}};
  static constexpr PopupMenuDef kActionsColumn = MakePopupMenuDef(kActions, 48357, "Actions");
  RoomInfo* room = RoomByIndex(kRoomTournament);
  if (room == nullptr || CurrentGame() == nullptr) return;
  // Done before the popup is built and tracked, so that the room's menu handed over below shows
  // the present state of the game.
  UpdateRoomMenus();
  TrackRoomPopup(BuildPopupMenu(&kWindowsColumn, &room_popup::kPlayPreferences, &kActionsColumn,
                                &kMentorColumn, TheMainFrame()),
                 room->menu);
}

void SetUpRoom(RoomInfo* room) {
  // The room is entered many times but built once. Without this return, a later entry would reload
  // the menu and add the commands again.
  if (room->setUp) return;
  room->setUp = true;
  room->gradient[0] = 0x2A3A18;
  room->gradient[1] = 0x0A1204;
  delete room->menu;
  room->menu = LoadRoomMenu(kRatedRoomMenu);
  if (room->menu != nullptr) {
    room->accelerators = LoadRoomAccelerators(kRatedRoomAccelerators);
    if (!static_cast<bool>(TheRoomServices().startBoardView))
      SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);
  }
  // Outside the menu's branch on purpose of order: the command table, popup and tile are set even
  // when no menu could be loaded.
  AddRatedRoomCommands(room->commands);
  room->command = HandleCommand;
  room->popup = ShowPopup;
  room->shortcutTile = kRatedRoomTile;
  room->tileName = kRatedRoomTileName;
  room->menu3DCommand = HandleTile;
  SetUpRoomBoard(room, "Burl.bmp");
}

void EnterRoom(RoomInfo* room) {
  SetUpRoom(room);
  // LeaveRoom stops the room's game but does not remove it, so a later visit normally finds it
  // here. The idle game is made only when the room has none.
  if (GameOfRoom(kRoomTournament) == nullptr) {
    GameRecord record;
    NewTournamentRoomGameRecord(&record);
    RegisterNewGame(
        CreateGame(kIdleGameFlags, nullptr, &record.white, &record.black, nullptr,
                   &record.startBoard, nullptr, record.startSide, record.startMoveNumber, 0),
        kRoomTournament);
  }
  // Looked up again instead of using the pointer made above, so one path serves both the kept and
  // the new game, and a room still without a game just skips the start.
  if (GameRecord* game = GameOfRoom(kRoomTournament)) {
    SetCurrentGame(game);
    // Set before the engines start, so that they come up waiting instead of thinking about the
    // idle position. A game kept from an earlier visit may lack the flag.
    game->flags |= kEnginesWait;
    StartGameEngines(game);
  }
  // Needs the room's game in place, as it judges by that game, and comes before the script, whose
  // game must not be blocked afterwards by this call.
  BlockIdleBoard();
  // A game script in the user's folder plays its test games now.
  StartScriptSeriesIfAny();
}

int LeaveRoom(RoomInfo*, int) {
  // Asked before anything is changed: when the user keeps playing, 0 is returned with engines,
  // analysis and navigation untouched. 1 means the room has been left in order.
  if (ConfirmAdjournRatedGame() != 0) return 0;
  if (GameRecord* game = GameOfRoom(kRoomTournament)) StopGameEngines(game);
  if (const auto& close = TheGameCommandServices().closePostGameAnalysis) close();
  if (const auto& navigation = GameEndHooks().EnableMoveNavigation) navigation(true);
  return 1;
}

}  // namespace

void InstallRatedRoom() {
  SetRoomHandlers(kRoomTournament, RoomHandlers{LeaveRoom, EnterRoom});
  GameEndHooks().SetBoardInputBlocked = SetRatedBoardBlocked;
  ThePostGameServices().playRatedGame = [](const std::string& opponent) {
    return PlayRatedGame(TheMainFrame(), opponent.c_str());
  };
  // The kids room offers rated games too; its own handler passes the command on.
  SetRoomCommandNeed(kCommandRatedGame, [] { return true; });
  // The closure copies the handler installed so far before the assignment replaces it, so the
  // earlier one stays reachable as the fallback. Calling this twice would stack a second layer.
  // Commands other than the kids room's rated game go on to the earlier handler, or yield 0 when
  // there was none.
  MainFrameServices& frame = TheMainFrameServices();
  frame.handleRoomCommand = [shared = frame.handleRoomCommand](QWidget* window, int command,
                                                               std::intptr_t parameter) {
    if (command == kCommandRatedGame && CurrentRoomId() == kRoomKids) {
      PlayRatedGame(TheMainFrame(), nullptr);
      return 1;
    }
    return shared ? shared(window, command, parameter) : 0;
  };
}

}  // namespace qv
