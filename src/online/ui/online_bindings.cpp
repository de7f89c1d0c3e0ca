#include "online/ui/online_bindings.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "anim3d/menu_services.h"
#include "anim3d/page_services.h"
#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/room_ids.h"
#include "app/users.h"
#include "board/board_window.h"
#include "chess/variant_state.h"
#include "chess/variants.h"
#include "competition/cc_play.h"
#include "competition/ui/cc_install.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "competition/ui/game_windows.h"
#include "competition/ui/ladder_pages.h"
#include "competition/ui/simul_window.h"
#include "competition/ui/tournament_install.h"
#include "competition/ui/tournament_pages.h"
#include "competition/web_reply_fields.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "net/net_startup.h"
#include "net/network_state.h"
#include "online/front/lan_connection.h"
#include "online/front/network_connection.h"
#include "online/front/network_interface.h"
#include "online/front/network_tasks.h"
#include "online/front/web_client.h"
#include "online/net_menu_interface.h"
#include "online/online_game.h"
#include "online/session_variant.h"
#include "online/status_prompt.h"
#include "online/ui/challenge_toasts.h"
#include "online/ui/lan_play.h"
#include "online/ui/online_boxes.h"
#include "online/ui/online_login.h"
#include "online/ui/online_rooms.h"
#include "online/ui/player_challenge.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"
#include "tournaments/ui/simul_games.h"

namespace qv {
namespace {

constexpr int kLanMode = 0;
constexpr int kCommandLeaveLanSession = 16;
constexpr int kCommandLeaveLanLobby = 20;
constexpr int kEventFirstSession = 1004;
constexpr int kEventLastSession = 1006;
constexpr int kStatusDisconnectQuestion = 6;
constexpr int kStatusAccountCreated = 78;
constexpr int kCommandCreateServiceRoom = 6;
constexpr int kCommandCloseConnection = 21;
// The front's move to another lobby folder of the service.
constexpr int kCommandChangeLobbyFolder = 19;
// The account's details fetched from the service, and changed ones sent.
constexpr int kCommandFetchAccount = 30;
constexpr int kCommandSendAccount = 31;
constexpr std::uint8_t kNotSearching = 2;

struct OnlineStack {
  bool loggedIn = false;  // the LAN lobby's state the menus last followed
  // The variant rules' record of the running session (its uid), kept while
  // that session runs.
  std::int32_t variantSessionUid = 0;
  bool variantSessionHeld = false;
  VariantSessionRecord variantSession;
};

// The GUI thread's alone (checked in the check build).
OnlineStack& Stack() {
  QV_ASSERT_GUI_THREAD();
  static OnlineStack stack;
  return stack;
}

// One front and one controller serve both rooms: the room entered last sets
// their mode (LAN or the online service).
CNetworkInterface* Front() {
  return TheNetworkFront();
}

CNetMenuInterface* Controller() {
  return TheNetMenu();
}

bool InOnlineRoom() {
  return CurrentRoomId() == kRoomLan || CurrentRoomId() == kRoomOnline;
}

PlayerInfoRecord DecodedBlock(const SessionPlayerEntry* entry) {
  PlayerInfoRecord record;
  if (entry != nullptr) record.Decode(entry->data, kPlayerBlockSize, PlayerFormMode::kLan);
  return record;
}

// A listed session as the Games page shows it: its description, its lobby
// parameters, its creator and its second player.
std::optional<ListedSession> SessionFromFront(std::int32_t sessionId) {
  CNetworkInterface* front = Front();
  if (front == nullptr) return std::nullopt;
  const CSessionInfo* info = front->GetSessionInfo(sessionId);
  const SessionParams* params = front->GetSessionParams(sessionId);
  if (info == nullptr || params == nullptr) return std::nullopt;
  ListedSession listed;
  SessionRow& row = listed.row;
  CopyStringBounded(row.hostAddress, sizeof row.hostAddress, params->address1);
  CopyStringBounded(row.sessionName, sizeof row.sessionName, params->name);
  row.flags = static_cast<std::uint32_t>(info->flags);
  row.minutes = info->time1;
  row.bonus = info->time2;
  const int category =
      TimeControlCategory(row.flags, row.minutes, static_cast<std::uint32_t>(row.bonus));
  const int entry = std::clamp(category, 0, kRatingEntries - 1);
  const SessionPlayerEntry* creator = front->FindSessionCreator(sessionId);
  const SessionPlayerEntry* opponent = front->FindSessionOpponent(sessionId);
  std::strcpy(row.hostName, " ");
  std::strcpy(row.opponentName, " ");
  if (creator != nullptr) {
    CopyStringBounded(row.hostName, kSessionRowNameSize, creator->name);
    // Never 0, which would mean that the session has no creator.
    row.hostRating = ListedRating(DecodedBlock(creator), entry);
  }
  if (opponent != nullptr) {
    CopyStringBounded(row.opponentName, kSessionRowNameSize, opponent->name);
    row.opponentRating = ListedRating(DecodedBlock(opponent), entry);
  }
  row.minRating = info->minRating;
  row.maxRating = info->maxRating;
  row.hostPlaysWhite = info->hostColour;
  row.maxSpectators = params->maxSpectators;
  row.spectators = params->spectatorCount;
  row.maxPlayers = params->maxPlayers;
  row.players = params->playerCount;
  row.sessionId = sessionId;
  // Private: joining needs the password (the lobby's flag), or the session says so.
  row.isPrivate = (row.flags & kSessionPrivate) != 0 || params->passwordFlag != 0 ? 1 : 0;
  row.competitionId = info->eventId;
  row.session = info->uid;
  listed.inProgress = opponent != nullptr;
  listed.isOpen = params->reachable != 0;
  return listed;
}

// What the Simultaneous Game window asks of the session it waits in: the
// host, and the players the lobby lists for it (service mode) or the
// session counts itself (LAN); and the web host's simul news, which name
// the active session.
void FillSimulSessionCalls(CompetitionFront& table) {
  SimulNewsRequests& news = TheSimulNewsRequests();
  news.created = [](int opponents) {
    TheWebClient().CreateSimulNews(WebAccountName(), opponents, nullptr);
  };
  news.started = [](int players) {
    TheWebClient().StartSimulNews(WebAccountName(), players, nullptr);
  };
  news.cancelled = [] { TheWebClient().CancelSimulNews(WebAccountName(), nullptr); };
  table.isSessionHost = [] { return Front() != nullptr && Front()->IsSessionHost(); };
  table.activeSessionCounts = [](int& players, int& maxPlayers) {
    if (Front() == nullptr) return false;
    const SessionParams* params =
        Front()->IsServiceMode() ? Front()->GetSessionParamsOf(Front()->GetActiveSessionInfo().uid)
                                 : &Front()->GetActiveSessionParams();
    if (params == nullptr) return false;
    players = params->playerCount;
    maxPlayers = params->maxPlayers;
    return true;
  };
  table.ownSessionCounts = [](int& players, int& maxPlayers) {
    if (Front() == nullptr) return false;
    const SessionParams& params = Front()->GetActiveSessionParams();
    players = params.playerCount;
    maxPlayers = params.maxPlayers;
    return true;
  };
}

// The front as the session controller sees it. The lower layers' questions
// go through the controller, so that they follow whichever controller the
// program runs (one in the program; a test hands it its own).
CNetworkInterface* ControllerFront() {
  CNetMenuInterface* controller = Controller();
  return controller != nullptr ? &controller->Front() : nullptr;
}

bool NetworkConnected() {
  const CNetworkInterface* front = ControllerFront();
  return front != nullptr && front->IsConnected();
}

// A game session runs (at the table, on a LAN or on the online service).
bool SessionRunning() {
  const CNetworkInterface* front = ControllerFront();
  return front != nullptr && front->GetInGameState() != 0;
}

// A game session of the online service runs: the service, not this copy,
// holds the session's description and decides its result and ratings. A
// LAN game is not one.
bool OnlineServiceGame() {
  const CNetworkInterface* front = ControllerFront();
  return front != nullptr && front->IsConnected() && front->IsServiceMode() &&
         front->GetInGameState() != 0;
}

std::uint32_t RunningSessionFlags() {
  return SessionRunning()
             ? static_cast<std::uint32_t>(ControllerFront()->GetActiveSessionInfo().flags)
             : 0U;
}

// Without a session nobody else hosts.
bool HostsOrNoSession() {
  return !SessionRunning() || ControllerFront()->IsSessionHost();
}

// The variant rules read the running session's colour flag and keep their
// turn counters there; a new session starts them afresh. Null off a session.
VariantSessionRecord* RunningVariantSession() {
  if (!SessionRunning()) return nullptr;
  const CSessionInfo& info = ControllerFront()->GetActiveSessionInfo();
  OnlineStack& stack = Stack();
  if (!stack.variantSessionHeld || stack.variantSessionUid != info.uid) {
    stack.variantSession = VariantSessionRecord{};
    stack.variantSessionUid = info.uid;
    stack.variantSessionHeld = true;
  }
  stack.variantSession.hostPlaysWhite = info.hostColour;
  return &stack.variantSession;
}

}  // namespace

// What the lower layers ask of online play: whether a connection and a game
// session stand and what kind, the running session's flags and host, the
// main frame's exit (the game left, the exit-game task started), the play
// rooms' share of the socket layer, the notification windows' activation
// and the correspondence game's submitted moves.
void BindLowerLayerSlots() {
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.onlineConnected = NetworkConnected;
  commands.onlineGameInProgress = SessionRunning;
  commands.onlineSessionFlags = RunningSessionFlags;

  NetworkStateHooks& state = TheNetworkStateHooks();
  state.isOnlineGame = OnlineServiceGame;

  VariantServices variants = CurrentVariantServices();
  variants.isOnlineGame = OnlineServiceGame;
  variants.isSessionHost = HostsOrNoSession;
  variants.activeSession = RunningVariantSession;
  // A variant's own end (three checks given) ends the session's game; off a
  // session the game keeps its result alone.
  variants.onlineGameOver = [](int resultCode) {
    if (CNetMenuInterface* controller = Controller(); controller != nullptr && SessionRunning())
      controller->OnlineGameOver(resultCode, true, nullptr);
  };
  SetVariantServices(std::move(variants));
  // Every session description this copy writes (the listing, the one sent
  // again for a rematch) carries the variant and its turn counters.
  UseChessModelSessionRules();

  // The service rates its own games; a correspondence game is rated here.
  SetOnlineServiceConnected([] {
    const CNetworkInterface* front = ControllerFront();
    return front != nullptr && front->IsConnected() && front->IsServiceMode();
  });

  // The table's coach stays hidden for a rated game unless that game is
  // played on the online service now.
  LayoutHooks layout = TheLayoutHooks();
  layout.coachHiddenInOnlinePlay = [] {
    const GameRecord* game = CurrentGame();
    const bool rated = game != nullptr && (game->flags & (kBindingClock | kRatedGame)) != 0;
    return rated && !OnlineServiceGame();
  };
  SetLayoutHooks(std::move(layout));

  // Hide/Unhide Windows at the table works on the table's layout, and the
  // windows of the session's kind follow it.
  WindowTableHooks windows = TheWindowTableHooks();
  windows.inOnlineGame = SessionRunning;
  windows.updateOnlineWindows = [](int) {
    if (const auto& show = ThePlayRoomServices().showOnlineWindows) show(CurrentRoomId());
  };
  SetWindowTableHooks(std::move(windows));

  MainFrameServices& frame = TheMainFrameServices();
  frame.leaveOnlineGame = [] {
    if (CNetMenuInterface* controller = Controller()) controller->LeaveOnlineGame();
  };
  frame.netExitGameTask = [] {
    if (CNetworkInterface* front = ControllerFront()) front->StartTask(kTaskExitGame);
  };
  // With the main window gone nothing steps the front any more: the task
  // started above runs to its end here, before the program is torn down.
  TheStartupServices().finishExitGame = [] {
    if (CNetMenuInterface* controller = Controller()) controller->FinishExit();
  };
  // The notifications hide while the program is in the background; another
  // of its own windows taking the focus from the main window leaves them up.
  frame.onlinePopupsActivated = [](bool active) {
    const bool foreground = active || QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (foreground) {
      ShowAllToasts(true);
      SetToastsTopmost();
    } else {
      SetToastsNotTopmost();
      ShowAllToasts(false);
    }
  };

  // A play room holds the socket layer while it is the current room.
  PlayRoomServices& rooms = ThePlayRoomServices();
  rooms.netStartup = [] { NetStartup(false); };
  rooms.netShutdown = [] { NetShutdown(); };

  // The moves of the correspondence game on the board the host already
  // has, the one on its way included; -1 without one.
  TheBoardWindowHooks().correspondenceMoveCount = [] {
    if (!CCGameOnBoard()) return -1;
    const CCPlay& play = TheCCPlay();
    return CCResetKeepPlies(play.state, play.loadedPlies);
  };
}

namespace {

void FillCompetitionFront() {
  CompetitionFront& table = TheCompetitionFront();
  table.listedSession = SessionFromFront;
  table.connectionState = [] { return Front() != nullptr ? Front()->GetConnectionState() : 1; };
  table.pendingCommand = [] { return Front() != nullptr ? Front()->PendingCommand() : 0; };
  table.readyForOnlinePlay = [] { return Front() != nullptr && Front()->IsReadyForOnlinePlay(); };
  table.activeSession = [] { return Front() != nullptr ? Front()->ActiveSessionUid() : -1; };
  table.resumePending = [] { return Controller() != nullptr && Controller()->IsResumePending(); };
  table.storedResumeSession = []() -> std::optional<std::int32_t> {
    const std::int32_t uid = Controller() != nullptr ? Controller()->StoredSessionInfo() : 0;
    return uid != 0 ? std::optional<std::int32_t>(uid) : std::nullopt;
  };
  table.ownPlayerRecord = [](PlayerInfoRecord& record) {
    return Front() != nullptr && Front()->GetOwnPlayerRecord(record);
  };
  table.ownPlayer = [](std::string& name, std::string& address) {
    if (Front() == nullptr) return false;
    const CLPlayer* own = Front()->GetPlayer(static_cast<std::uint16_t>(Front()->GetOwnPlayerId()));
    if (own == nullptr) return false;
    name = own->name;
    address = own->externalAddress;
    return true;
  };
  table.searchingPlayers = [] {
    std::vector<SearchingPlayer> players;
    CNetworkConnection* connection = Front() != nullptr ? Front()->Connection() : nullptr;
    if (connection == nullptr) return players;
    const int own = Front()->GetOwnPlayerId();
    for (int i = 0; i < connection->players.Count(); ++i) {
      const CLPlayer* player = connection->players.At(i);
      if (player == nullptr) continue;
      SearchingPlayer searching;
      searching.name.assign(player->name, strnlen(player->name, sizeof player->name));
      searching.gameType = player->record.stat1;
      searching.mode = player->record.stat2;
      searching.colour = player->record.stat3;
      searching.own = player->id == own;
      players.push_back(std::move(searching));
    }
    return players;
  };
  table.hasActiveOnlineGame = [] {
    return Controller() != nullptr && Controller()->HasActiveOnlineGame();
  };
  table.leaveOnlineGame = [] {
    if (Controller() != nullptr) Controller()->LeaveOnlineGame();
  };
  table.closeDialogs = [](bool all) {
    if (Controller() != nullptr) Controller()->CloseDialogs(all);
  };
  table.setStatus = [](int state, int priority) {
    if (Controller() != nullptr) Controller()->SetStatus(state, priority);
  };
  table.requestRefresh = [](bool show) {
    if (Controller() != nullptr) Controller()->RequestRefresh(show);
  };
  // The competition windows' rules for the tournament area ask the front.
  table.inTournamentArea = [] { return Front() != nullptr ? int{Front()->InTournamentArea()} : 0; };
  table.currentLobbyIndex = [] { return Front() != nullptr ? Front()->CurrentLobbyIndex() : 0; };
  table.askTournamentQuestion = [](int message, const std::string& text, int priority) {
    return Controller() != nullptr && Controller()->AskTournamentQuestion(message, text, priority);
  };
  table.showTournamentNotice = [](int message, const std::string& text, int priority) {
    return Controller() != nullptr && Controller()->ShowTournamentNotice(message, text, priority);
  };
  table.promptMessage = [] {
    return Controller() != nullptr ? Controller()->PendingMessageCode() : 0;
  };
  table.hasChallengeTarget = HasChallengeTarget;
  table.clearChallengeTarget = [] { ForgetChallengeTarget(false); };
  table.withdrawChallenge = [] { ForgetChallengeTarget(true); };
  table.isSpectating = [] { return Controller() != nullptr && Controller()->IsSpectating(); };
  table.setPendingAction = [](int action) {
    if (Controller() != nullptr) Controller()->SetPendingAction(action);
  };
  table.challengePlayer = [](const std::string& name) {
    if (Front() == nullptr) return false;
    const std::uint16_t id = Front()->FindPlayerId(name.c_str(), "");
    return id != 0xFFFF && Front()->ChallengePlayer(id) != nullptr;
  };
  table.playerLobbyState = [](const std::string& name) {
    if (Front() == nullptr) return -1;
    const CLPlayer* player = Front()->GetPlayer(Front()->FindPlayerId(name.c_str(), ""));
    return player != nullptr ? static_cast<int>(player->record.state) : -1;
  };
  table.startJoinRoom = [](std::int32_t session, bool spectator, const std::string& password) {
    if (Front() == nullptr || Controller() == nullptr) return;
    Front()->SetJoinPassword(password.c_str());
    if (const CSessionInfo* info = Front()->GetSessionInfoByUid(session))
      Controller()->SelectSessionRow(*info, spectator);
  };
  table.setSpectating = [](bool spectator) {
    if (Front() != nullptr) Front()->SetSpectator(spectator);
  };
  table.createGameSession = [](const CreateSessionArgs& a) {
    if (Front() == nullptr) return;
    Front()->CreateGameSession(
        a.maxPlayers, a.spectatorLimit, a.isPrivate, static_cast<std::int32_t>(a.flags),
        static_cast<std::uint8_t>(a.hostPlaysWhite), a.minutes, a.bonus, a.chatMode,
        a.competitionId, a.lowestRating, a.highestRating, 0, static_cast<std::uint16_t>(a.port));
  };
  table.activeSessionPassword = [] {
    return Front() != nullptr ? std::string(Front()->GetActiveSessionParams().password)
                              : std::string();
  };
  table.command = [](int code) {
    if (Front() != nullptr) Front()->Command(code);
  };
  table.startCreateRoomTask = [] {
    if (Front() != nullptr) Front()->Command(kCommandCreateServiceRoom);
  };
  table.lastCommandStatus = [] { return Front() != nullptr ? Front()->LastCommandStatus() : 0; };
  table.enterTournamentArea = [] {
    if (Front() == nullptr) return false;
    const std::int32_t area = Front()->TournamentOrLobbyId(true);
    if (area == -1) return false;
    if (Controller() != nullptr) Controller()->LeaveOnlineGame();
    Front()->SetLobbyToJoin(area);
    Front()->Command(kCommandChangeLobbyFolder);
    if (Front()->LastCommandStatus() != kCommandFailed) return true;
    SetLoggedOutMenus();
    return false;
  };
  table.setPlayerStats = [](int gameType, int mode, int colour, int variant) {
    if (Front() != nullptr)
      Front()->SetPlayerStats(static_cast<std::uint16_t>(gameType),
                              static_cast<std::uint16_t>(mode), static_cast<std::uint8_t>(colour),
                              variant);
  };
  table.showMessage = [](const std::string& text) {
    if (const auto& show = Services().ShowModelessMessageBoxTimed) show(text, 0, 120);
  };
  FillSimulSessionCalls(table);
}

void FillRoomCalls() {
  OnlineRoomCalls& calls = TheOnlineRoomCalls();
  calls.setNetworkMode = [](int mode) {
    if (Front() != nullptr) Front()->SetMode(mode);
    if (Controller() != nullptr)
      Controller()->SetRoom(mode == kModeService ? kRoomOnline : kRoomLan);
  };
  calls.connectionState = [] { return Front() != nullptr ? Front()->GetConnectionState() : 1; };
  calls.pendingCommand = [] { return Front() != nullptr ? Front()->PendingCommand() : 0; };
  calls.setUpOnlineSession = [] {
    if (Controller() == nullptr) return;
    if (Front()->IsServiceMode() && !HoldOnlinePassword()) return;
    Controller()->SetUpOnlineSession();
    // A new lobby record reads colour 0, which would say "searching for
    // Black": the user searches only once Get game says so.
    if (Front() != nullptr) Front()->SetPlayerStats(0, 0, kNotSearching, 0);
  };
  calls.disconnect = [] {
    if (Front() == nullptr || Front()->GetConnectionState() <= 1) return;
    // The session, then the lobby; the service's connection goes too.
    Front()->Command(kCommandLeaveLanSession);
    Front()->Command(kCommandLeaveLanLobby);
    if (Front()->IsServiceMode()) Front()->Command(kCommandCloseConnection);
  };
  calls.gameRunning = [] { return Controller() != nullptr && Controller()->InGameState() != 0; };
  calls.hasActiveOnlineGame = [] {
    return Controller() != nullptr && Controller()->HasActiveOnlineGame();
  };
  calls.leaveOnlineGame = [] {
    if (Controller() != nullptr) Controller()->LeaveOnlineGame();
  };
  calls.endGameOnLeave = [] {
    if (Controller() != nullptr && Controller()->HasActiveOnlineGame())
      Controller()->LeaveOnlineGame();
  };
  calls.setStatus = [](int state, int priority) {
    return Controller() != nullptr && Controller()->SetStatus(state, priority);
  };
  calls.requestRefresh = [](bool show) {
    if (Controller() != nullptr) Controller()->RequestRefresh(show);
  };
  calls.resetStatus = [] {
    if (Controller() != nullptr) Controller()->ResetStatus();
  };
  calls.isSpectating = [] { return Controller() != nullptr && Controller()->IsSpectating(); };
  calls.sessionFlags = [] {
    return Front() != nullptr && Front()->GetInGameState() != 0
               ? static_cast<std::uint32_t>(Front()->GetActiveSessionInfo().flags)
               : 0U;
  };
  calls.isSessionHost = [] { return Controller() != nullptr && Controller()->IsSessionHost(); };
  calls.computerPlayedSide = [] {
    return Controller() != nullptr && (!Controller()->ComputerSideName(0).empty() ||
                                       !Controller()->ComputerSideName(1).empty());
  };
  calls.canLocalPlayerMove = [] {
    return Controller() != nullptr && Controller()->CanLocalPlayerMove(CurrentGame());
  };
  calls.requestTakeback = [] { return Controller() != nullptr && Controller()->RequestTakeback(); };
  calls.askResign = [] { return Controller() != nullptr && Controller()->AskResign(); };
  calls.offerDraw = [] { return Controller() != nullptr && Controller()->OfferDraw(); };
  calls.requestRematch = [] { return Controller() != nullptr && Controller()->RequestRematch(); };
  calls.createLobbyGame = []() -> GameRecord* {
    return Controller() != nullptr ? Controller()->CreateOnlineGame(true) : nullptr;
  };
  // The controller knows which games a simultaneous exhibition's boards own.
  calls.destroyRoomGame = [](GameRecord* game) {
    if (Controller() != nullptr)
      Controller()->DestroyRoomGame(game);
    else
      DestroyGame(game);
  };
  calls.lobbyToJoin = [] { return Front() != nullptr ? Front()->LobbyToJoin() : -1; };
  calls.setLobbyToJoin = [](std::int32_t id) {
    if (Front() != nullptr) Front()->SetLobbyToJoin(id);
  };
  calls.currentLobby = [] { return Front() != nullptr ? Front()->GetCurrentLobbyGroup() : -1; };
  calls.tournamentOrLobbyId = [](bool toArea) {
    return Front() != nullptr ? Front()->TournamentOrLobbyId(toArea) : -1;
  };
  calls.changeLobby = [] {
    if (Front() == nullptr) return false;
    Front()->Command(kCommandChangeLobbyFolder);
    return Front()->LastCommandStatus() != kCommandFailed;
  };
  const auto accountCommand = [](int command) {
    if (Front() == nullptr) return static_cast<int>(kCommandFailed);
    Front()->Command(command);
    return Front()->LastCommandStatus();
  };
  calls.fetchAccount = [accountCommand] { return accountCommand(kCommandFetchAccount); };
  calls.runAccountDialog = [] {
    const auto& dialog = TheOnlineLoginDialogs().accountInfo;
    return dialog && dialog();
  };
  calls.sendAccount = [accountCommand] {
    const int status = accountCommand(kCommandSendAccount);
    if (status == kCommandFailed) SetChangedOnlinePassword("");
    return status;
  };
  calls.keepAccount = KeepChangedOnlineAccount;
  calls.askChangeUser = [] {
    if (Controller() != nullptr) Controller()->AskChangeUser();
  };
  calls.changeUser = [] {
    if (Controller() != nullptr) Controller()->LoginAndSetUp();
  };
}

// What the windows that asked the leave question do again once the game
// is left: press Create game's Create, the Ladder info window's challenges,
// send the Simultaneous Game window's invitation (opening it if need be).
void RunPendingLeaveAction(int action) {
  switch (action) {
    case kPendingCreateGame:
      if (CreateGameWindow* create = TheCreateGameWindow()) create->Create();
      return;
    case kPendingChallengeAll:
      if (LadderInfoWindow* ladder = OpenLadderInfoWindow()) ladder->ChallengeAllPlayers();
      return;
    case kPendingChallengePlayer:
      if (LadderInfoWindow* ladder = OpenLadderInfoWindow()) ladder->ChallengeSelectedPlayer();
      return;
    case kPendingSimulInvitation:
      OpenSimulGameWindow(OnlineServiceMode(), false)->SendInvitation();
      return;
    default:
      return;
  }
}

// The rooms' part of what the controller asks of the windows: the status
// prompt's box (opened without blocking; Yes to the disconnect question ends
// the session in the room), the end-of-game box with Rematch and Leave
// board, the lobby's session events for the Competition List and the menus
// at the table or in the lobby. The other boxes stay LAN play's.
void HookController(CNetMenuInterface& controller) {
  NetMenuServices& services = controller.Hooks();
  services.openStatusBox = [](const std::string& text, int buttons) {
    OpenStatusBox(text, buttons, [](int answer) {
      CNetMenuInterface* controller = TheNetMenu();
      if (controller == nullptr) return;
      const int status = controller->Status();
      const int message = controller->PendingMessageCode();
      controller->OnStatusBoxResult(answer);
      if (status == kStatusDisconnectQuestion && answer == kAnswerYes) ConfirmLeavingSession();
      // Change User: the connection goes; the controller logs in again.
      if (status == kStatusMessage && message == kMessageChangeUser && answer == kAnswerYes)
        ConfirmLeavingSession();
      // "Creating user successful!": OK logs in with the new account.
      if (status == kStatusAccountCreated && answer == kAnswerOk && OnlineServiceMode()) {
        KeepNewOnlineAccount();
        if (const auto& setUp = TheOnlineRoomCalls().setUpOnlineSession) setUp();
      }
    });
  };
  services.updateStatusBox = UpdateStatusBox;
  services.accountConfirmed = [](int code) {
    if (code == kCommandSendAccount) {
      KeepChangedOnlineAccount();
      return;
    }
    // A log-in: the user has an account of the service from now on.
    UserRecord* user = CurrentUserRecord();
    if (user == nullptr || user->onlineAccountSet != 0) return;
    user->onlineAccountSet = 1;
    SaveUserRecord(*user);
  };
  services.logInAgain = [] {
    const auto& setUp = TheOnlineRoomCalls().setUpOnlineSession;
    if (OnlineLogin(true) && setUp) setUp();
  };
  services.closeStatusBox = CloseStatusBox;
  services.openResultBox = [](const std::string& text, bool rematchOffered) {
    OpenResultBox(
        text, rematchOffered,
        [] {
          if (CNetMenuInterface* c = TheNetMenu()) c->RequestRematch();
        },
        [] {
          if (CNetMenuInterface* c = TheNetMenu()) c->LeaveOnlineGame();
        },
        [] {
          if (CNetMenuInterface* c = TheNetMenu()) c->OnResultBoxClosed();
        });
  };
  services.closeResultBox = CloseResultBox;
  services.disableResultBoxActions = DisableResultBoxActions;
  services.closeTournamentInfo = CloseTournamentInfoWindow;
  services.enterSimulSession = [] { OpenSimulGameWindow(OnlineServiceMode(), true); };
  services.closeSimulWindow = [] { CloseSimulGameWindow(); };
  FillHostedGameAnswers(services);
  // The exhibition's boards in the Simultaneous Games list; a row picked
  // there is the board the host plays next.
  services.simulBoardsChanged = [] {
    CNetMenuInterface* c = TheNetMenu();
    SimulBoardList* boards = c != nullptr && c->Simul() != nullptr ? c->Simul()->Boards() : nullptr;
    if (boards == nullptr) return;
    FillSimulListView(CreateSimulGamesWindow(TheMainFrame()), boards);
  };
  TheSimulUiHooks().sessionBoards = []() -> SimulBoardList* {
    CNetMenuInterface* c = TheNetMenu();
    return c != nullptr && c->Simul() != nullptr && c->IsSimulSession() ? c->Simul()->Boards()
                                                                        : nullptr;
  };
  TheSimulUiHooks().switchSessionBoard = [](std::uint16_t boardId) {
    if (CNetMenuInterface* c = TheNetMenu()) c->SwitchSimulBoard(boardId);
  };
  services.storeSimulPoints = [](const std::string& white, int whiteRating,
                                 const std::string& black, int blackRating, int result, bool rated,
                                 bool simul) {
    if (OnlineServiceMode())
      TheWebClient().StoreGamePoints(WebAccountName(), white, whiteRating, black, blackRating,
                                     result, rated ? 1 : 0, simul ? 1 : 0, nullptr);
  };
  // The web host's live-game record; no answer is awaited.
  services.liveGameStarted = [](const std::string& white, const std::string& black,
                                std::uint32_t liveId, const std::string& sessionText) {
    if (OnlineServiceMode())
      TheWebClient().SendLiveGameStart(WebAccountName(), white, black, liveId, sessionText,
                                       nullptr);
  };
  services.liveMovePlayed = [](std::uint32_t liveId, std::uint8_t fromSq, std::uint8_t toSq,
                               std::uint32_t timeMs, std::uint16_t flags, const std::string& fen,
                               int ply) {
    if (OnlineServiceMode())
      TheWebClient().SendLiveMove(WebAccountName(), liveId, fromSq, toSq, timeMs, flags, fen, ply,
                                  nullptr);
  };
  services.liveGameEnded = [](std::uint32_t liveId, int result) {
    if (OnlineServiceMode())
      TheWebClient().SendLiveGameEnd(WebAccountName(), liveId, static_cast<std::uint32_t>(result),
                                     nullptr);
  };
  services.sendPlayerUpdate = [](const PlayerInfoRecord& own) {
    if (OnlineServiceMode()) TheWebClient().SendPlayerUpdate(WebAccountName(), own, nullptr);
  };
  services.simulOver = [](int wins, int draws, int losses) {
    if (OnlineServiceMode())
      TheWebClient().EndSimulNews(WebAccountName(), wins, draws, losses, nullptr);
  };
  // After the answer, as the window's own press would come.
  services.runPendingAction = [](int action) {
    QTimer::singleShot(0, TheMainFrame(), [action] { RunPendingLeaveAction(action); });
  };
  auto listed = services.listChanged;
  services.listChanged = [listed](int event, std::intptr_t data, std::intptr_t extra,
                                  const LobbyListChange& change) {
    if (listed) listed(event, data, extra, change);
    if (event < kEventFirstSession || event > kEventLastSession) return;
    if (CompetitionListWindow* list = TheCompetitionList())
      list->RefreshLists(event - 1000, static_cast<std::int32_t>(data));
  };
  auto moved = services.lobbyChanged;
  services.lobbyChanged = [moved] {
    if (moved) moved();
    if (CompetitionListWindow* list = TheCompetitionList()) list->AskFolderListsAgain();
    // "Join game" outside the area went there first: it goes on to the game.
    ContinueTournamentGameJoin();
    // In the tournament area or out of it: the menus' texts and states follow.
    const auto& state = TheOnlineRoomCalls().connectionState;
    if (InOnlineRoom() && state && state() >= 4) SetLoggedInMenus();
  };
  services.updateMenus = [](bool atTable) {
    if (!InOnlineRoom()) return;
    if (atTable)
      UpdateOnlineMenus(false);
    else
      ReturnToLobby(true);
  };
  if (!services.flipBoard)
    services.flipBoard = [] { PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 0, 0); };
}

// The room's menus follow the lobby's connection (LAN or the service):
// logged in from state 4.
void FollowLobbyConnection() {
  CNetworkInterface* front = TheNetworkFront();
  if (front == nullptr) return;
  const bool loggedIn = front->GetConnectionState() >= 4;
  OnlineStack& stack = Stack();
  if (loggedIn == stack.loggedIn) return;
  stack.loggedIn = loggedIn;
  if (InOnlineRoom()) loggedIn ? SetLoggedInMenus() : SetLoggedOutMenus();
}

// The 3D menu's lobby shortcut bar and the start page's "Create Game"
// follow the front's connection and the lobby data it keeps.
void FillMenuPages() {
  PageServices().connectionState = [] {
    return Front() != nullptr ? Front()->GetConnectionState() : 1;
  };
  PageServices().lobbyInfoReady = [] { return Front() != nullptr && Front()->RefreshLobbyInfo(); };
  TheMenu3DServices().onlineLobbyReady = [] {
    return Front() != nullptr && Front()->GetConnectionState() >= 4 && Front()->RefreshLobbyInfo();
  };
}

}  // namespace

void SetFrontMode(int mode) {
  if (Front() != nullptr) Front()->SetMode(mode);
}

void BindOnlineTables() {
  FillCompetitionFront();
  FillRoomCalls();
  FillMenuPages();
  BindLowerLayerSlots();
  if (CNetMenuInterface* controller = TheNetMenu()) HookController(*controller);
  RoomServices& rooms = TheRoomServices();
  auto poll = rooms.pollOnlineServices;
  rooms.pollOnlineServices = [poll] {
    if (poll) poll();
    FollowLobbyConnection();
  };
}

}  // namespace qv
