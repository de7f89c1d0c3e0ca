#include "online/ui/online_rooms.h"

#include "online/ui/lesson_board.h"
#include "online/ui/online_account_dialogs.h"
#include "online/ui/online_bindings.h"
#include "online/ui/player_challenge.h"
#include "online/ui/variant_description_window.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/message_box_ids.h"
#include "app/room_ids.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "board/panels/game_status_window.h"
#include "chess/variants.h"
#include "competition/ui/cc_install.h"
#include "competition/ui/cc_pages.h"
#include "competition/ui/clan_pages.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "competition/ui/game_windows.h"
#include "competition/ui/ladder_install.h"
#include "competition/ui/simul_window.h"
#include "competition/ui/tournament_install.h"
#include "game/game_engines.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/util/desktop_utils.h"
#include "online/time_control.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kOnlineRoomMenu = 21;
constexpr int kOnlineAccelerators = 34;
constexpr int kLanRoomMenu = 44;
constexpr int kLanAccelerators = 45;
constexpr const char* kWallpaper = "Space.bmp";
constexpr int kLanMaxPlayers = 16;
// The table layouts and the lobby layouts of the two rooms.
constexpr int kOnlineTableLayout = 12;
constexpr int kLanTableLayout = 17;
// The in-game chat's and the Player List's window slots (the community
// windows fill them).
constexpr int kGameChatWindowSlot = kReservedSlot20;
constexpr int kPlayerListWindowSlot = kReservedSlot23;
// The leave question and the disconnect question of the status prompt.
constexpr int kStatusLeaveGame = 5;
constexpr int kStatusDisconnect = 6;
constexpr int kStatusChangeLobby = 7;
constexpr int kNoPendingRoom = -1;
constexpr int kTextDisconnectQuestion = 49317;

struct RoomState {
  int roomId = kRoomLan;
  int pendingRoom = kNoPendingRoom;
  bool lobbyMode = false;
  bool leaveConfirmed = false;    // the room may go without asking again
  bool lessonShowedChat = false;  // the lesson's table opened the in-game chat
};

// The GUI thread's alone (checked in the check build).
RoomState& State() {
  QV_ASSERT_GUI_THREAD();
  static RoomState state;
  return state;
}

// The network commands' answers as the room's calls give them.
constexpr int kCallFailed = 0;
constexpr int kCallDone = 1;
constexpr int kCallPending = 2;
// The tournament area is kept for scheduled tournament games: what would
// start or look for any other game, or found a ladder or a clan, is greyed
// there.
constexpr int kGreyedInArea[] = {kCommandCreateSimulGame, kCommandGetGame, kCommandCreateLadder,
                                 kCommandCreateClan};
constexpr const char* kJoinAreaText = "&Join Tournament Area";
constexpr const char* kLeaveAreaText = "&Leave Tournament Area";
constexpr const char* kCreateGameText = "Cr&eate Game";
constexpr const char* kJoinScheduledText = "Join scheduled game";
// The community windows' commands: there while their hooks are filled, and
// in the online room once the service is connected.
constexpr int kCommunityCommands[] = {kCommandToolWindow20, kCommandToolWindow21,
                                      kCommandToolWindow23, kCommandToolWindow29};

bool IsCommunityCommand(int command) {
  return std::find(std::begin(kCommunityCommands), std::end(kCommunityCommands), command) !=
         std::end(kCommunityCommands);
}

int ConnectionState();

// Logged in to the service and in a folder of the tournament area.
bool InArea() {
  return OnlineServiceMode() && ConnectionState() >= 4 && FrontInTournamentArea() != 0;
}

bool GreyedInArea(int command) {
  return std::find(std::begin(kGreyedInArea), std::end(kGreyedInArea), command) !=
             std::end(kGreyedInArea) &&
         InArea();
}

bool NotBuilt(int command) {
  // The offline messages are kept by the online service alone.
  if (command == kCommandToolWindow29 && !OnlineServiceMode()) return true;
  // The account and the web site are the online service's.
  if (command == kCommandModifyUserInfo) {
    const OnlineRoomCalls& calls = TheOnlineRoomCalls();
    return !OnlineServiceMode() || !calls.fetchAccount || !calls.runAccountDialog ||
           !calls.sendAccount || !calls.keepAccount;
  }
  if (command == kCommandChangeUser)
    return !OnlineServiceMode() || !TheOnlineRoomCalls().askChangeUser ||
           !TheOnlineRoomCalls().changeUser;
  if (command == kCommandWebBrowser) return !OnlineServiceMode();
  // Lobby folders are the online service's; their list is a community window.
  if (command == kCommandChangeLobby)
    return !OnlineServiceMode() || !TheOnlineRoomCalls().runLobbyList ||
           !TheOnlineRoomCalls().changeLobby || ConnectionState() < 4;
  // The area is a folder of the service's, entered like any other.
  if (command == kCommandTournamentArea)
    return !OnlineServiceMode() || !TheOnlineRoomCalls().tournamentOrLobbyId ||
           !TheOnlineRoomCalls().setLobbyToJoin || !TheOnlineRoomCalls().changeLobby ||
           ConnectionState() < 4;
  if (IsCommunityCommand(command))
    return !TheOnlineRoomCalls().toggleCommunityWindow ||
           (OnlineServiceMode() && ConnectionState() < 4);
  return false;
}

QMenu* RoomMenu() {
  RoomInfo* room = RoomByIndex(OnlineRoomId());
  return room != nullptr ? room->menu : nullptr;
}

void Enable(int command, bool enable) {
  if (QMenu* menu = RoomMenu())
    SetMenuCommandEnabledOfMenu(menu, command,
                                enable && !NotBuilt(command) && !GreyedInArea(command));
}

void EnableAll(std::initializer_list<int> commands, bool enable) {
  for (int command : commands)
    Enable(command, enable);
}

void Uncheck(int command) {
  if (QMenu* menu = RoomMenu()) UncheckMenuCommandOfMenu(menu, command);
}

int ConnectionState() {
  const auto& state = TheOnlineRoomCalls().connectionState;
  return state ? state() : 1;
}

int PendingCommand() {
  const auto& pending = TheOnlineRoomCalls().pendingCommand;
  return pending ? pending() : 0;
}

bool Call(const std::function<bool()>& call) {
  return call && call();
}

// True when the session's prompt took the question (it shows at the next
// tick and its answer carries on).
bool Prompt(int state) {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  const bool shown = calls.setStatus && calls.setStatus(state, 1);
  if (calls.requestRefresh) calls.requestRefresh(true);
  return shown;
}

// The disconnect question asked here when the session's prompt cannot take
// it (no controller, or a prompt of higher priority waiting): the user is
// never kept in the room without being asked.
bool AskDisconnect() {
  const auto& ask = Services().ShowMessageBox;
  if (!ask) return true;
  return ask(LoadText(kTextDisconnectQuestion), kMbYesNo | kMbIconQuestion) == kIdYes;
}

const char* SectionName() {
  return OnlineServiceMode() ? "onlineroom" : "lanroom";
}

QWidget* GameStatus() {
  return WindowBySlot(kGameStatusSlot);
}

// Shows or hides a tool window of the room and flips its command's check.
void ToggleWindow(int slot, int command) {
  if (WindowBySlot(slot) == nullptr) return;
  ShowWindowSlot(slot, kShowToggle);
  ToggleMenuCommandCheck(TheMainFrame(), command);
}

void ShowToolWindow(int slot) {
  ShowWindowSlot(slot, kShowShow);
  UpdateRoomMenus();
}

// Change Lobby: with a folder chosen (and the move agreed to) the move
// starts; otherwise the Lobby List asks which folder, and another than the
// current one waits for the user's yes to leaving this one.
void ChangeLobby() {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  const std::int32_t chosen = calls.lobbyToJoin ? calls.lobbyToJoin() : -1;
  if (chosen != -1) {
    // A lobby board knows no variant of the game left behind.
    SetCurrentVariantType(0);
    if (!Call(calls.changeLobby)) SetLoggedOutMenus();
    if (calls.requestRefresh) calls.requestRefresh(true);
    return;
  }
  if (!calls.runLobbyList) return;
  const std::int32_t lobby = calls.runLobbyList(TheMainFrame());
  const std::int32_t current = calls.currentLobby ? calls.currentLobby() : -1;
  if (lobby == -1 || lobby == current) return;
  if (calls.setLobbyToJoin) calls.setLobbyToJoin(lobby);
  Prompt(kStatusChangeLobby);
}

// Modify User Info: the account's details from the service, the dialog,
// and the changed details back to it. A fetch still under way runs this
// again when its answer comes; a change still under way is kept when the
// service confirms it. Every failure shows on the status prompt.
void ModifyUserInfo() {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  const auto refresh = [&calls] {
    if (calls.requestRefresh) calls.requestRefresh(true);
  };
  const int fetched = calls.fetchAccount();
  if (fetched == kCallPending) return;
  if (fetched != kCallDone) {
    refresh();
    return;
  }
  if (!calls.runAccountDialog()) return;
  const int sent = calls.sendAccount();
  if (sent == kCallDone)
    calls.keepAccount();
  else if (sent == kCallFailed)
    refresh();
}

// Join or Leave Tournament Area: the area's folder, or back to an ordinary
// one, asked first like any change of folder (the yes moves).
void ToggleTournamentArea() {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  const std::int32_t target = calls.tournamentOrLobbyId(!InArea());
  if (target == -1) return;  // the service lists no folder of that kind
  calls.setLobbyToJoin(target);
  Prompt(kStatusChangeLobby);
}

// The texts that follow the area: Join or Leave Tournament Area, and Create
// Game, which in the area joins the scheduled game.
void SetAreaTexts(QMenu* menu, bool area) {
  if (menu == nullptr) return;
  if (QAction* toggle = FindMenuCommand(menu, kCommandTournamentArea))
    toggle->setText(area ? kLeaveAreaText : kJoinAreaText);
  if (QAction* create = FindMenuCommand(menu, kCommandCreateOnlineGame))
    create->setText(area ? kJoinScheduledText : kCreateGameText);
}

void SetUpOnlineRoom(RoomInfo* room) {
  if (room->setUp) return;
  const bool online = room->id == static_cast<std::uint32_t>(kRoomOnline);
  room->command = OnlineRoomCommand;
  room->popup = OnlineRoomPopup;
  room->destroy = [](RoomInfo* info, bool keepMenu) { DestroyOnlineRoom(info, keepMenu); };
  delete room->menu;
  room->menu = LoadRoomMenu(online ? kOnlineRoomMenu : kLanRoomMenu);
  room->accelerators = LoadRoomAccelerators(online ? kOnlineAccelerators : kLanAccelerators);
  room->tileName = "SHORTCUT_TILE";
  room->shortcutTile = 0;
  room->gradient[0] = 0x402010;
  room->gradient[1] = 0x100804;
  if (room->menu != nullptr && GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0)
    SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);
  // A variant's rules are shown only at a table that plays one.
  if (room->menu != nullptr)
    SetMenuCommandEnabledOfMenu(room->menu, kCommandMiniGameWindow50, false);
  if (room->menu != nullptr)
    for (int command : kCommunityCommands)
      SetMenuCommandEnabledOfMenu(room->menu, command, !NotBuilt(command));
  SetUpRoomBoard(room, kWallpaper);
  room->setUp = true;
}

// The room's lobby board: the previous game goes, a new one with its clocks
// off takes its place.
void NewLobbyGame(int roomId) {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  if (GameRecord* old = GameOfRoom(roomId)) {
    StopGameEngines(old);
    UnregisterGame(old);
    if (calls.destroyRoomGame)
      calls.destroyRoomGame(old);
    else
      DestroyGame(old);
  }
  GameRecord* game = calls.createLobbyGame ? calls.createLobbyGame() : nullptr;
  if (game == nullptr)
    game = CreateGame(kEnginesWait | kNoClockNoResult | kClocksStopped, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr || !RegisterNewGame(game, roomId)) return;
  SetCurrentGame(game);
  StartGameEngines(game);
}

// The windows stand where the room's layout keeps them; the first time,
// down the frame's right side, shown.
void PlaceToolWindows() {
  QWidget* frame = TheMainFrame();
  const QRect area = frame != nullptr ? QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size())
                                      : QRect(0, 0, 1024, 768);
  const struct {
    int slot;
    QWidget* window;
    int fromRight;
    int fromTop;
  } places[] = {{kCreateGameSlot, TheCreateGameWindow(), 300, 70},
                {kGetGameSlot, TheGetGameWindow(), 540, 70},
                {kCompetitionListSlot, TheCompetitionList(), 490, 420}};
  for (const auto& place : places) {
    if (place.window == nullptr) continue;
    if (PlaceWindowFromLayout(place.window, place.slot)) continue;
    place.window->move(area.right() - place.fromRight, area.top() + place.fromTop);
    ShowWindowSlot(place.slot, kShowShow);
  }
}

void DestroyToolWindows() {
  if (const auto& destroy = TheOnlineRoomCalls().destroyCommunityWindows) destroy();
  DestroyCompetitionList();
  DestroyCreateGameWindow();
  DestroyGetGameWindow();
}

}  // namespace

// The GUI thread's alone (checked in the check build).
OnlineRoomCalls& TheOnlineRoomCalls() {
  QV_ASSERT_GUI_THREAD();
  static OnlineRoomCalls calls;
  return calls;
}

int OnlineRoomId() {
  return State().roomId;
}

bool OnlineServiceMode() {
  return State().roomId == kRoomOnline;
}

int PendingRoom() {
  return State().pendingRoom;
}

void ConfirmLeavingSession() {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  if (calls.disconnect) calls.disconnect();
  SetLoggedOutMenus();
  if (State().pendingRoom == kNoPendingRoom) return;
  State().leaveConfirmed = true;
  PostCommand(TheMainFrame(), kCommandPendingRoomSwitch);
}

bool InLobbyMode() {
  return State().lobbyMode;
}

void EnterOnlineRoom(RoomInfo* room) {
  const int roomId = static_cast<int>(room->id);
  State().roomId = roomId == kRoomOnline ? kRoomOnline : kRoomLan;
  SetUpOnlineRoom(room);
  State().lobbyMode = false;
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  const bool service = OnlineServiceMode();
  if (calls.setNetworkMode) calls.setNetworkMode(service ? 2 : 0);
  int maxPlayers = kLanMaxPlayers;
  if (service)
    maxPlayers = std::clamp(GetProfileInt(GlobalIniPath(), "qvonline", "MaxPlayerNb", 16), 16, 100);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.loadBoardSettings) services.loadBoardSettings(room, SectionName());
  if (room->boardView != nullptr) room->boardView->UpdateCamera(0xFFFFFF);
  QWidget* frame = TheMainFrame();
  CreateCompetitionList(frame, service);
  CreateCreateGameWindow(frame, service, maxPlayers);
  CreateGetGameWindow(frame, service);
  if (calls.createCommunityWindows) calls.createCommunityWindows(frame, service);
  PlaceToolWindows();
  NewLobbyGame(State().roomId);
  // The LAN lobby, or the log-in to the service the user just gave the
  // password for.
  if (calls.setUpOnlineSession) calls.setUpOnlineSession();
  if (services.requestOnlineNews) services.requestOnlineNews();
  ReturnToLobby(false);
  ConnectionState() >= 4 ? SetLoggedInMenus() : SetLoggedOutMenus();
  EnableMoveListMenu(GameStatus(), false);
}

int LeaveOnlineRoom(RoomInfo* room, int target) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.saveBoardSettings) services.saveBoardSettings(room);
  if (CreateGameWindow* create = TheCreateGameWindow()) create->SaveDefaults();
  if (GetGameWindow* get = TheGetGameWindow()) get->SaveDefaults();
  if (PendingCommand() != 0 && !State().leaveConfirmed) return 0;
  if (ConnectionState() >= 4 && !State().leaveConfirmed) {
    if (Prompt(kStatusDisconnect)) {
      State().pendingRoom = target;
      return 0;
    }
    if (!AskDisconnect()) return 0;
    if (const auto& reset = TheOnlineRoomCalls().resetStatus) reset();
    if (const auto& leave = TheOnlineRoomCalls().leaveOnlineGame) leave();
  }
  State().leaveConfirmed = false;
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  if (calls.endGameOnLeave) calls.endGameOnLeave();
  if (services.resetWebRequests) services.resetWebRequests();
  if (calls.disconnect) calls.disconnect();
  if (room->boardView != nullptr) room->boardView->Hide();
  DestroyToolWindows();
  EnableMoveListMenu(GameStatus(), true);
  ResetVariantState();
  SetCurrentVariantType(0);
  return 1;
}

int DestroyOnlineRoom(RoomInfo* room, bool keepMenu) {
  if (room == nullptr) return 0;
  DestroyToolWindows();
  if (const auto& end = TheOnlineRoomCalls().endGameOnLeave) end();
  if (!keepMenu) {
    delete room->menu;
    room->menu = nullptr;
  }
  return 1;
}

int OnlineRoomCommand(QWidget* window, int command, std::intptr_t /*argument*/) {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  const bool enabled = IsMenuCommandEnabled(window, command) != 0;
  switch (command) {
    case kCommandTakeBackMove:
      if (enabled) Call(calls.requestTakeback);
      return 1;
    case kCommandReplayMove:
      return 1;
    case kCommandOfferDraw:
      if (CCGameOnBoard())
        OfferCCDraw();
      else if (enabled)
        Call(calls.offerDraw);
      return 1;
    case kCommandResign:
      if (CCGameOnBoard())
        ResignCCGame();
      else if (enabled)
        Call(calls.askResign);
      return 1;
    case kCommandRematch:
      if (enabled) Call(calls.requestRematch);
      return 1;
    case kCommandAdvice:
      // No advice for a spectator, nor out of turn.
      return Call(calls.isSpectating) || !Call(calls.canLocalPlayerMove) ? 1 : 0;
    case kCommandShortcutsBar:
      return 0;
    case kCommandChessCoach:
    case kCommandCapturedPieces:
    case kCommandGameStatus:
    case kCommandCoachOnline:
    case kCommandPocket:
      return State().lobbyMode ? 1 : 0;
    case kCommandCreateOnlineGame:
      if (enabled && InArea()) {
        JoinTournamentGame();
      } else if (enabled && ConnectionState() >= 4) {
        ShowToolWindow(kCreateGameSlot);
        EnableCreateGameWindow(true);
        UpdateCreateGameButton();
      }
      return 1;
    case kCommandGetGame:
      if (enabled && ConnectionState() >= 4 && !InArea()) ShowToolWindow(kGetGameSlot);
      return 1;
    case kCommandCreateSimulGame:
      if (enabled && ConnectionState() >= 4) OpenSimulGameWindow(OnlineServiceMode(), false);
      return 1;
    case kCommandCreateCcGame:
      if (ConnectionState() >= 4) ShowCreateCCGameWindow();
      return 1;
    case kCommandSubmitCcMove:
      SubmitCCMove();  // says why when there is nothing to send
      return 1;
    case kCommandResetCcBoard:
      ResetCCBoard();
      return 1;
    case kCommandOnlineQuiz:
      if (calls.openQuiz) calls.openQuiz();
      return 1;
    case kCommandCreateLadder:
      if (ConnectionState() >= 4 && !InArea()) RunCreateLadderWizard();
      return 1;
    case kCommandCreateClan:
      if (ConnectionState() >= 4 && FrontInTournamentArea() == 0)
        RunCreateClanDialog(TheMainFrame());
      return 1;
    case kCommandCreateTournament:
      if (ConnectionState() >= 4) RunCreateTournamentWizard();
      return 1;
    case kCommandToolWindow22:
      if (enabled) ToggleWindow(kCompetitionListSlot, kCommandToolWindow22);
      return 1;
    case kCommandToolWindow20:
    case kCommandToolWindow21:
    case kCommandToolWindow23:
    case kCommandToolWindow29:
      if (enabled && calls.toggleCommunityWindow) calls.toggleCommunityWindow(command);
      return 1;
    case kCommandLeaveBoard:
      if (CCGameOnBoard()) {
        if (LeaveCCBoard()) ReturnToLobby(true);
        return 1;
      }
      if (!Call(calls.gameRunning)) return 0;
      if (Call(calls.hasActiveOnlineGame))
        Prompt(kStatusLeaveGame);
      else if (calls.leaveOnlineGame)
        calls.leaveOnlineGame();
      return 1;
    case kCommandConnect:
      if (!enabled || PendingCommand() != 0) return 1;
      if (ConnectionState() >= 4) {
        State().pendingRoom = kNoPendingRoom;
        if (!Prompt(kStatusDisconnect) && AskDisconnect()) {
          if (calls.resetStatus) calls.resetStatus();
          if (calls.leaveOnlineGame) calls.leaveOnlineGame();
          ConfirmLeavingSession();
        }
      } else if (calls.setUpOnlineSession) {
        calls.setUpOnlineSession();
      }
      return 1;
    case kCommandModifyUserInfo:
      // Only in the lobby (state 4): at a table the account stays as it is.
      if (enabled && !NotBuilt(command) && ConnectionState() == 4 && PendingCommand() == 0)
        ModifyUserInfo();
      return 1;
    case kCommandChangeUser:
      if (!enabled || NotBuilt(command)) return 0;
      if (ConnectionState() >= 4)
        calls.askChangeUser();
      else
        calls.changeUser();
      return 0;
    case kCommandWebBrowser:
      if (!NotBuilt(command)) OpenUrl(WebSiteSetting().c_str());
      return 1;
    case kCommandChangeLobby:
      if (!enabled || PendingCommand() != 0) return 1;
      ChangeLobby();
      return 1;
    case kCommandTournamentArea:
      if (enabled && PendingCommand() == 0 && !NotBuilt(command)) ToggleTournamentArea();
      return 1;
    case kCommandPendingRoomSwitch: {
      const int target = State().pendingRoom;
      State().pendingRoom = kNoPendingRoom;
      if (target >= 0) SwitchRoom(target);
      return 0;
    }
    default:
      return 0;
  }
}

void OnlineRoomPopup(QWidget* /*window*/, int /*flags*/, std::intptr_t /*argument*/) {
  static constexpr PopupMenuItem kWindows[] = {
      PopupCommand(kCommandShortcutsBar),     PopupCommand(kCommandGameStatus),
      PopupCommand(kCommandCapturedPieces),   PopupCommand(kCommandPocket),
      PopupCommand(kCommandNavigationBar),    PopupCommand(kCommandCoachOnline),
      PopupCommand(kCommandMiniGameWindow50), PopupCommand(kCommandToolWindow21),
      PopupCommand(kCommandToolWindow20),     PopupCommand(kCommandToolWindow22),
      PopupCommand(kCommandToolWindow23),     PopupCommand(kCommandSimulGamesList),
      PopupCommand(kCommandHideWindows)};
  static constexpr PopupMenuItem kActions[] = {
      PopupCommand(kCommandTournamentArea), PopupCommand(kCommandRematch),
      PopupCommand(kCommandResign),         PopupCommand(kCommandOfferDraw),
      PopupCommand(kCommandReplayMove),     PopupSubmenu(room_popup::kAnalysis)};
  static constexpr PopupMenuItem kGame[] = {
      PopupCommand(kCommandCreateSimulGame), PopupCommand(kCommandCreateOnlineGame),
      PopupCommand(kCommandLeaveBoard), PopupCommand(kCommandGetGame)};
  static constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
  static constexpr PopupMenuDef kActionsColumn = MakePopupMenuDef(kActions, 48456, "Actions");
  static constexpr PopupMenuDef kGameColumn = MakePopupMenuDef(kGame, 59609, "Game");
  RoomInfo* room = RoomByIndex(OnlineRoomId());
  if (room == nullptr) return;
  UpdateRoomMenus();
  PopupMenu* popup = BuildPopupMenu(&kWindowsColumn, &room_popup::kPlayPreferences, &kActionsColumn,
                                    &kGameColumn, TheMainFrame());
  const bool area = InArea();
  if (QAction* toggle = popup->action(kCommandTournamentArea))
    toggle->setText(area ? "Leave Tournament Area" : "Join Tournament Area");
  if (QAction* create = popup->action(kCommandCreateOnlineGame))
    create->setText(area ? kJoinScheduledText : "Create Game");
  TrackRoomPopup(popup, room->menu);
}

// --- menu and window states ---

namespace {

BoardView* RoomBoard() {
  RoomInfo* room = RoomByIndex(OnlineRoomId());
  return room != nullptr ? room->boardView : nullptr;
}

std::uint32_t SessionFlags() {
  const auto& flags = TheOnlineRoomCalls().sessionFlags;
  return flags ? flags() : 0U;
}

// Hides a tool window of the table and unchecks its command.
void HideToolWindow(int slot, int command) {
  ShowWindowSlot(slot, kShowHide);
  Uncheck(command);
}

// The in-game chat a lesson opened goes with the lesson, so that the table
// of an ordinary game keeps the place the user gave it.
void PutAwayLessonChat() {
  if (!State().lessonShowedChat) return;
  State().lessonShowedChat = false;
  ShowWindowSlot(kGameChatWindowSlot, kShowHide);
}

// The table's windows: the room's table layout without the lobby's game
// windows; a lesson's teaching board takes the place of the game status,
// captured pieces and coach windows and of the shortcut bar.
void ApplyTableWindows(std::uint32_t flags) {
  const bool lesson = (flags & kSessionLesson) != 0;
  ApplyRoomLayout(OnlineServiceMode() ? kOnlineTableLayout : kLanTableLayout);
  for (int slot : {kGetGameSlot, kCreateGameSlot, kCreateCCGameSlot})
    ShowWindowSlot(slot, kShowHide);
  if ((flags & kSessionSimul) == 0) ShowWindowSlot(kSimulGamesSlot, kShowHide);
  if (lesson) {
    HideToolWindow(kGameStatusSlot, kCommandGameStatus);
    HideToolWindow(kCapturedPiecesSlot, kCommandCapturedPieces);
    HideToolWindow(kCoachSlot, kCommandCoachOnline);
    ShowWindowSlot(kShortcutsSlot, kShowHideWhileModal);
    // The lesson's chat is where the teacher speaks and its members are
    // headed "Students:": shown at once, it tells a student that the
    // lesson is on.
    const QWidget* chat = WindowBySlot(kGameChatWindowSlot);
    if (chat != nullptr && !chat->isVisible()) {
      ShowWindowSlot(kGameChatWindowSlot, kShowShow);
      State().lessonShowedChat = true;
    }
  } else {
    ShowWindowSlot(kShortcutsSlot, kShowAgain);
    PutAwayLessonChat();
  }
}

// A layout applied while a game runs at the table keeps the table's windows.
bool ShowOnlineWindows(int room) {
  if (State().lobbyMode || room != OnlineRoomId() || !Call(TheOnlineRoomCalls().gameRunning))
    return false;
  ApplyTableWindows(SessionFlags());
  UpdateRoomMenus();
  return true;
}

}  // namespace

void UpdateOnlineMenus(bool gameOver) {
  State().lobbyMode = false;
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  const bool spectator = Call(calls.isSpectating);
  const std::uint32_t flags = SessionFlags();
  const bool lesson = (flags & kSessionLesson) != 0;
  const bool rated = (flags & kSessionRated) != 0;
  const bool simul = (flags & kSessionSimul) != 0;
  const bool ordinary = CurrentVariantType() == 0;
  ApplyTableWindows(flags);
  // At a table of the service the lobby's lists go until the user is back
  // in the lobby: left open, they would lie under the table's windows
  // (and the result box), and nothing there is for the game at the table.
  if (OnlineServiceMode()) {
    HideToolWindow(kCompetitionListSlot, kCommandToolWindow22);
    HideToolWindow(kPlayerListWindowSlot, kCommandToolWindow23);
    EnableAll({kCommandToolWindow22, kCommandToolWindow23}, false);
  }
  // A lesson's moves may be stepped through while it runs.
  EnableMoveNavigation(GameStatus(), gameOver || lesson);
  EnableAll({kCommandChessCoach, kCommandCoachOnline}, !lesson && !rated);
  if (rated) HideToolWindow(kCoachSlot, kCommandCoachOnline);
  // A watcher's board marks no square under the pointer: nothing there is his
  // to move.
  if (BoardView* view = RoomBoard()) view->SetHoverHighlight(!spectator);
  EnableAll({kCommandLeaveBoard, kCommandPrintBoard}, true);
  Enable(kCommandPrintMoveList, !lesson);
  EnableAll({kCommandModifyUserInfo, kCommandChangeUser}, false);
  EnableAll({kCommandGetGame, kCommandCreateOnlineGame, kCommandCreateSimulGame}, true);
  // The list of an exhibition's boards, where its host picks the board to play.
  Enable(kCommandSimulGamesList, simul);
  if (spectator) {
    // A watcher or a student looks on: nothing of the game is his to do.
    EnableAll({kCommandOfferDraw, kCommandResign, kCommandRematch, kCommandSandboxAnalyze,
               kCommandTakeBackMove, kCommandReplayMove},
              false);
  } else {
    EnableAll({kCommandOfferDraw, kCommandResign}, !gameOver && !lesson);
    Enable(kCommandRematch, gameOver && !lesson && !simul && !Call(calls.computerPlayedSide));
    EnableAll({kCommandSandboxClearMoves, kCommandSandboxQuit}, false);
    Enable(kCommandSandboxAnalyze, ordinary);
    EnableAll({kCommandTakeBackMove, kCommandReplayMove},
              !rated && !gameOver && !lesson && ordinary);
  }
  if (!gameOver) {
    // The teaching board takes the place of the game's own windows.
    EnableAll({kCommandGameStatus, kCommandCapturedPieces, kCommandShortcutsBar}, !lesson);
    if (lesson) Uncheck(kCommandShortcutsBar);
    // A variant's rules come up with its game.
    if (!lesson && !ordinary) {
      Enable(kCommandMiniGameWindow50, true);
      ShowVariantDescription(CurrentVariantType());
    }
  }
  UpdateRoomMenus();
  // The teacher's board opens with the lesson's game.
  if (lesson && !spectator && !gameOver && Call(calls.isSessionHost)) OpenTeacherBoard();
}

void ReturnToLobby(bool disableGameCommands) {
  if (State().lobbyMode) return;
  State().lobbyMode = true;
  PutAwayLessonChat();
  ShowWindowSlot(kShortcutsSlot, kShowAgain);
  ApplyRoomLayout(OnlineRoomId());
  EnableAll({kCommandToolWindow22, kCommandToolWindow23}, true);
  UpdateRoomMenus();
  EnableAll({kCommandGetGame, kCommandCreateOnlineGame, kCommandCreateSimulGame,
             kCommandCreateTournament, kCommandCreateLadder, kCommandCreateClan},
            true);
  if (disableGameCommands) {
    EnableAll({kCommandTakeBackMove, kCommandOfferDraw, kCommandReplayMove, kCommandResign,
               kCommandRematch, kCommandLeaveBoard, kCommandPrintBoard, kCommandPrintMoveList,
               kCommandChessCoach, kCommandCoachOnline, kCommandGameStatus, kCommandCapturedPieces,
               kCommandPocket, kCommandSandboxClearMoves, kCommandSandboxAnalyze,
               kCommandSandboxQuit, kCommandMiniGameWindow50},
              false);
    Uncheck(kCommandPocket);
    ShowWindowSlot(kPocketSlot, kShowHide);
    EnableAll({kCommandShortcutsBar, kCommandModifyUserInfo, kCommandChangeUser}, true);
  }
  EnableMoveNavigation(GameStatus(), true);
  if (BoardView* view = RoomBoard()) view->SetHoverHighlight(false);
  // The lesson's boards end with the table.
  CloseLessonBoards();
  UpdateRoomMenus();
}

namespace {

// The community windows' commands follow the connection: in the online room
// they wait for the log-in (the offline messages among them), in the LAN room
// they work without one.
void EnableCommunityCommands() {
  for (int command : kCommunityCommands)
    Enable(command, true);
}

}  // namespace

void SetLoggedInMenus() {
  const bool area = InArea();
  if (area) {
    // Only the scheduled game is played here: the windows that make or
    // find other games go.
    for (int slot : {kGetGameSlot, kCreateGameSlot, kCreateCCGameSlot})
      ShowWindowSlot(slot, kShowHide);
    for (int command : {kCommandCreateOnlineGame, kCommandGetGame, kCommandCreateCcGame})
      Uncheck(command);
  }
  EnableAll(
      {kCommandCreateOnlineGame, kCommandGetGame, kCommandChangeLobby, kCommandCreateSimulGame,
       kCommandCreateLadder, kCommandCreateClan, kCommandCreateTournament, kCommandTournamentArea,
       kCommandModifyUserInfo, kCommandChangeUser},
      true);
  SetAreaTexts(RoomMenu(), area);
  EnableCommunityCommands();
  // In the area or out of it: the Competition List shows the folder's pages.
  if (OnlineServiceMode())
    if (CompetitionListWindow* list = TheCompetitionList())
      list->OnlineEvent(kEventLobbySwitch, nullptr);
  if (QMenu* menu = RoomMenu()) {
    if (QAction* connect = FindMenuCommand(menu, kCommandConnect))
      connect->setText(OnlineServiceMode() ? "Dis&connect" : "&Disconnect");
  }
}

void SetLoggedOutMenus() {
  ForgetChallengeTarget(true);
  // No account to change any more.
  CloseAccountDialog();
  for (int slot : {kGetGameSlot, kCreateGameSlot})
    ShowWindowSlot(slot, kShowHide);
  Uncheck(kCommandGetGame);
  Uncheck(kCommandCreateOnlineGame);
  EnableAll(
      {kCommandGetGame, kCommandCreateOnlineGame, kCommandChangeLobby, kCommandCreateSimulGame,
       kCommandCreateLadder, kCommandCreateClan, kCommandCreateTournament, kCommandTournamentArea,
       kCommandModifyUserInfo, kCommandChangeUser},
      false);
  SetAreaTexts(RoomMenu(), false);
  EnableCommunityCommands();
  if (QMenu* menu = RoomMenu()) {
    if (QAction* connect = FindMenuCommand(menu, kCommandConnect)) connect->setText("&Connect");
  }
}

void InstallOnlineRooms() {
  for (int room : {kRoomOnline, kRoomLan})
    SetRoomHandlers(room, RoomHandlers{LeaveOnlineRoom, EnterOnlineRoom});
  BindOnlineTables();
  TheRoomServices().setNetworkMode = SetFrontMode;
  ThePlayRoomServices().showOnlineWindows = ShowOnlineWindows;
}

}  // namespace qv
