// The controller's observer slots, its status prompt and its poll step. The
// game's start, end and resume are in net_menu_game.cpp, its moves and
// commands in net_menu_commands.cpp.
#include "online/net_menu_interface.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/command_ids.h"
#include "game/chess_clock.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "online/chess_messages.h"
#include "online/front/network_interface.h"
#include "online/front/service_lists.h"
#include "online/lobby_messages.h"
#include "online/time_control.h"

namespace qv {

namespace {

CNetMenuInterface* gController = nullptr;

constexpr int kResumeAskAgainSeconds = 5;
// How long the new rating from the service stays up.
constexpr int kRatingNoticeSeconds = 120;

// The states of the session prompt this controller raises or hears from the
// front, with their buttons and texts; a state without a row has no text.
struct PromptStateRow {
  int state;
  int buttons;
  const char* text;
};
constexpr PromptStateRow kPromptStates[] = {
    {9, kButtonsOk, "No game matched your query"},
    {11, kButtonsForceWin,
     "Waiting for your opponent. You will win this game if he or she doesn't appear in %d "
     "seconds."},
    {12, kButtonsJoinOrResign,
     "You have an unfinished game against %s, who's waiting for you at the table. "},
    {13, kButtonsNone, "Connecting, please wait..."},
    {14, kButtonsOk, "Your opponent decided to stop waiting for you and you lost the game."},
    {15, kButtonsOk, "Could not connect to lobby"},
    {16, kButtonsOk, "Invalid username or password "},
    {17, kButtonsOk, "Lobby disconnection!"},
    {18, kButtonsOk, "Could not initialize network support"},
    {19, kButtonsOk, "Could not initialize network support"},
    {20, kButtonsOk, "Could not connect to session"},
    {21, kButtonsOk, "Could not connect to session"},
    {22, kButtonsOk, "Could not create session"},
    {24, kButtonsNone, "Connecting, please wait..."},
    {25, kButtonsOk, "Time limit expired. Please retry!"},
    {26, kButtonsOk, "Could not connect to session"},
    {27, kButtonsOk, "Session is locked"},
    {28, kButtonsOk, "Server was closed"},
    {30, kButtonsOk, "Incorrect password"},
    {31, kButtonsOk, "Server was closed"},
    {32, kButtonsOk, "Incompatible version"},
    {33, kButtonsOk, "Time limit expired. Please retry!"},
    {37, kButtonsOk, "All your opponents have disconnected."},
    {40, kButtonsOk, "You have been kicked out by the master"},
    // The online service's log-in, rooms and results.
    {46, kButtonsOk, "Could not connect to router!"},
    {47, kButtonsOk, "Could not read configuration file."},
    {48, kButtonsOk, "Could not log to the lobby server!"},
    {49, kButtonsNone, "Logging in, please wait!"},
    {50, kButtonsOk, "Connection with lobby server lost!"},
    {51, kButtonsNone, "Joining wait module, please wait!"},
    {52, kButtonsOk, "Could not join wait module!"},
    {53, kButtonsNone, "Logging to the wmodule, please wait!"},
    {54, kButtonsOk, "Could not login to wmodule!"},
    {55, kButtonsNone, "Getting lobby info, please wait!"},
    {56, kButtonsOk, "Could not get lobby info!"},
    {57, kButtonsOk, "There are no available lobbies!"},
    {58, kButtonsOk, "Could not join the lobby!"},
    {59, kButtonsNone, "Joining lobby, please wait!"},
    {60, kButtonsNone, "Creating room, please wait!"},
    {61, kButtonsOk, "Could not create room!"},
    {62, kButtonsNone, "Joining room, please wait!"},
    {63, kButtonsOk, "Could not join room!"},
    {64, kButtonsOk, "Could not send game start!"},
    {65, kButtonsNone, "Starting game, please wait!"},
    {67, kButtonsNone, "Waiting for game information"},
    {70, kButtonsOk, "Invalid game results received"},
    {71, kButtonsNone, "Getting user info, please wait!"},
    {72, kButtonsOk, "Could not retrieve user info!"},
    {73, kButtonsNone, "Modifying user info, please wait!"},
    {74, kButtonsOk, "Could not modify user info!"},
    {75, kButtonsOk, "User info modified successfully!"},
    {76, kButtonsNone, "Creating new user, please wait!"},
    {77, kButtonsOk, "Could not create user!"},
    {78, kButtonsOk,
     "Creating user successful!\nClicking OK will connect you to plexnet chess servers.\n"},
    {89, kButtonsOk, "Failed querying the ladder system!"},
    {90, kButtonsOk, "Failed initializing the ladder system match!"},
    {91, kButtonsOk, "Failed uploading the ladder system data - Ratings will not be updated!"},
    {92, kButtonsOk, "Time Out while leaving the game!"},
    {93, kButtonsNone, "Ending the match - please wait!"},
    {kStatusNoMoreTournamentGames, kButtonsYesNo,
     "There are no more matches in the tournament. Do you wish to Leave the Tournament Area?"},
    {kStatusTournamentOpponentWaiting, kButtonsYesNo,
     "Your Opponent is waiting for you to play the next tournament match. Do you wish to join "
     "the game?"},
};
constexpr const char* kDisconnectQuestion =
    "This operation will disconnect you from the game servers. Are you sure you want to "
    "continue?";
constexpr const char* kChangeLobbyQuestion =
    "Joining another game lobby will disconnect you temporarily from the Plexnet servers. All "
    "games you're currently playing/watching will be lost. Are you sure you want to join another "
    "lobby? ";
constexpr const char* kWaitForOpponentLan =
    "The connection between you and your opponent has been lost. Do you want to wait until the "
    "connection can be reestablished?";
constexpr const char* kHostLinkLost =
    "Network connection lost - Your network cable may be unplugged";
constexpr const char* kClientLinkLost =
    "Connection with server lost - Your network cable may be unplugged";

const PromptStateRow* FindPromptState(int state) {
  for (const PromptStateRow& row : kPromptStates)
    if (row.state == state) return &row;
  return nullptr;
}

// The connection notices of the chat windows.
const char* ConnectionNoticeFormat(int code) {
  switch (code) {
    case 0:
      return "Establishing connection, please wait!";
    case 1:
      return "Connection established.";
    case 2:
      return "Connection lost.";
    case 3:
      return "Game MOTD: %s";
    case 4:
      return "Plexnet MOTD: %s";
    default:
      return "";
  }
}

}  // namespace

CNetMenuInterface* TheNetMenu() {
  return gController;
}

void SetTheNetMenu(CNetMenuInterface* controller) {
  gController = controller;
}

void VisitSlots(const NetMenuServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, openStatusBox);
  QV_VISIT_SLOT(visit, table, updateStatusBox);
  QV_VISIT_SLOT(visit, table, closeStatusBox);
  QV_VISIT_SLOT(visit, table, openQuestion);
  QV_VISIT_SLOT(visit, table, closeQuestion);
  QV_VISIT_SLOT(visit, table, openResultBox);
  QV_VISIT_SLOT(visit, table, closeResultBox);
  QV_VISIT_SLOT(visit, table, disableResultBoxActions);
  QV_VISIT_SLOT(visit, table, showTimedNotice);
  QV_VISIT_SLOT(visit, table, showChatLine);
  QV_VISIT_SLOT(visit, table, showConnectionNotice);
  QV_VISIT_SLOT(visit, table, showGameChatLine);
  QV_VISIT_SLOT(visit, table, showLobbyChatLine);
  QV_VISIT_SLOT(visit, table, clearGameLines);
  QV_VISIT_SLOT(visit, table, setSpectatorLabel);
  QV_VISIT_SLOT(visit, table, showChallengeToast);
  QV_VISIT_SLOT(visit, table, postCommand);
  QV_VISIT_SLOT(visit, table, listChanged);
  QV_VISIT_SLOT(visit, table, lobbyChanged);
  QV_VISIT_SLOT(visit, table, accountConfirmed);
  QV_VISIT_SLOT(visit, table, logInAgain);
  QV_VISIT_SLOT(visit, table, updateMenus);
  QV_VISIT_SLOT(visit, table, flipBoard);
  QV_VISIT_SLOT(visit, table, whiteOnBottom);
  QV_VISIT_SLOT(visit, table, setCoachOverlay);
  QV_VISIT_SLOT(visit, table, userName);
  QV_VISIT_SLOT(visit, table, accountName);
  QV_VISIT_SLOT(visit, table, userFolder);
  QV_VISIT_SLOT(visit, table, localAddress);
  QV_VISIT_SLOT(visit, table, userStatistics);
  QV_VISIT_SLOT(visit, table, saveUserStatistics);
  QV_VISIT_SLOT(visit, table, saveServiceProfile);
  QV_VISIT_SLOT(visit, table, tickCount);
  QV_VISIT_SLOT(visit, table, watchScheduledMatch);
  QV_VISIT_SLOT(visit, table, reportTournamentGame);
  QV_VISIT_SLOT(visit, table, reportLadderGame);
  QV_VISIT_SLOT(visit, table, runPendingAction);
  QV_VISIT_SLOT(visit, table, enterSimulSession);
  QV_VISIT_SLOT(visit, table, closeSimulWindow);
  QV_VISIT_SLOT(visit, table, joinHostedGame);
  QV_VISIT_SLOT(visit, table, challengeAnyway);
  QV_VISIT_SLOT(visit, table, simulOver);
  QV_VISIT_SLOT(visit, table, simulBoardsChanged);
  QV_VISIT_SLOT(visit, table, storeSimulPoints);
  QV_VISIT_SLOT(visit, table, liveGameStarted);
  QV_VISIT_SLOT(visit, table, liveMovePlayed);
  QV_VISIT_SLOT(visit, table, liveGameEnded);
  QV_VISIT_SLOT(visit, table, sendPlayerUpdate);
}

CNetMenuInterface::CNetMenuInterface(CNetworkInterface& front, NetMenuServices services, int room)
    : front_(front), services_(std::move(services)), room_(room) {
  moveWhite_ = std::make_unique<CMoveMessage>(this);
  moveBlack_ = std::make_unique<CMoveMessage>(this);
  gameCommand_ = std::make_unique<CChessGameMessage>(this);
  inGameChat_ = std::make_unique<CInGameChatMessage>(this);
  lobbyChat_ = std::make_unique<CLobbyChatMessage>(this);
  resumeGame_ = std::make_unique<CResumeGameMessage>(this);
  resumeInfo_ = std::make_unique<CResumeGameInfoMessage>(this);
  lobbyHooks_ = std::make_unique<LobbyMessageHooks>(LobbyHooks());
  challenge_ = std::make_unique<CChallengeMessage>(lobbyHooks_.get());
  clanInvite_ = std::make_unique<CClanInviteMessage>(lobbyHooks_.get());
  SetUpLessonReceivers();
  ResetStatus();
}

LobbyMessageHooks CNetMenuInterface::LobbyHooks() {
  LobbyMessageHooks hooks;
  hooks.senderContext = [this](std::uint16_t id) { return SenderContext(id); };
  hooks.findPlayer = [this](std::uint16_t id, std::string& name, std::string& second) {
    const CLPlayer* player = front_.GetPlayer(id);
    if (player == nullptr) return false;
    name = player->name;
    second = player->externalAddress;
    return true;
  };
  // The service keeps its own ignore list; the LAN's lives with the windows.
  hooks.isIgnored = [this](const std::string& name, const std::string&) {
    return front_.IsServiceMode() && IsServiceIgnored(front_, name);
  };
  hooks.frontBusy = [this] {
    const int command = front_.PendingCommand();
    return command == 7 || command == 10 || command == 11;
  };
  hooks.runningGameSession = [this] {
    return front_.GetInGameState() == 2 ? front_.GetActiveSessionInfo().uid : -1;
  };
  hooks.handleChallenge = [this](const ChallengeText& text, std::uint16_t sender) {
    CSessionInfo info(text.flags);
    info.uid = text.session;
    info.eventId = text.ladder;
    info.time1 = text.minutes;
    info.time2 = text.bonus;
    front_.DisplayChallenge(info, sender);
  };
  // Which clans are listed and who manages them is the clan list's to say
  // (ClanInvitationHooks); until it does, no invitation is offered.
  hooks.offerClan = [this](std::int32_t) { return ShowOnlineMessage(kMessageClanInvitation, 2); };
  hooks.addTimer = [this](CNetworkTimer* timer) { return front_.AddTimer(timer); };
  hooks.removeTimer = [this](std::uint8_t handle) { front_.RemoveTimer(handle); };
  return hooks;
}

CNetMenuInterface::~CNetMenuInterface() {
  // The front keeps pointers to the receivers: it is given back those that
  // are this controller's.
  if (front_.Observer() == this) front_.SetObserver(nullptr);
  // The room keeps the exhibition's shown game; the other boards go.
  EndSimulBoards();
  DropLessonReceivers();
  const CMessageReceivers& session = front_.Receivers();
  if (session.SessionReceiver(kMsgChessGame) == gameCommand_.get())
    front_.RegisterReceiver(kMsgChessGame, nullptr);
  if (session.SessionReceiver(kMsgChat) == inGameChat_.get())
    front_.RegisterReceiver(kMsgChat, nullptr);
  if (session.SessionReceiver(kMsgResumeGameInfo) == resumeInfo_.get())
    front_.RegisterReceiver(kMsgResumeGameInfo, nullptr);
  if (CNetworkConnection* connection = front_.Connection()) {
    if (connection->receivers.LobbyReceiver(kMsgResumeGame) == resumeGame_.get())
      front_.RegisterLobbyReceiver(kMsgResumeGame, nullptr);
    if (connection->receivers.LobbyReceiver(kMsgChat) == lobbyChat_.get())
      front_.RegisterLobbyReceiver(kMsgChat, nullptr);
    if (connection->receivers.LobbyReceiver(kMsgChallenge) == challenge_.get())
      front_.RegisterLobbyReceiver(kMsgChallenge, nullptr);
    if (connection->receivers.LobbyReceiver(kMsgClanInvite) == clanInvite_.get())
      front_.RegisterLobbyReceiver(kMsgClanInvite, nullptr);
  }
  CActiveSession& active = front_.ActiveSession();
  for (int i = 0; CPlayer* player = active.players.At(i); ++i)
    if (player->moveReceiver == moveWhite_.get() || player->moveReceiver == moveBlack_.get())
      player->moveReceiver = nullptr;
  if (gController == this) gController = nullptr;
}

std::uint32_t CNetMenuInterface::Now() const {
  return services_.tickCount ? services_.tickCount() : SystemTickCount();
}

// --- the status prompt ---

int CNetMenuInterface::Status() const {
  return queue_.Status();
}

bool CNetMenuInterface::SetStatus(int code, int priority) {
  const PromptOutcome outcome = queue_.SetStatus(code, priority);
  if (outcome == PromptOutcome::kSwitchedOff) {
    messageText_.clear();
    return false;
  }
  if (outcome == PromptOutcome::kKept) return Status() == kStatusResumeWait;
  if (code == 23 || code == 38) {
    ApplyConnectionLost(code);
    return !messageText_.empty();
  }
  if (!SetStatusText(code)) return false;
  if (lastServiceError_ != -1000)
    messageText_ = FormatPromptText("%s\n%s (ERR: %d)", messageText_.c_str(), serviceError_.c_str(),
                                    lastServiceError_);
  serviceError_.clear();
  redraw_ = 3;
  return !messageText_.empty();
}

// The text and buttons of a state; false for a state without a text.
bool CNetMenuInterface::SetStatusText(int state) {
  messageText_.clear();
  buttonSet_ = kButtonsOk;
  switch (state) {
    case kStatusIdle:
      buttonSet_ = kButtonsNone;
      return false;
    case 3:
    case 4:
    case 5:
      // The leave questions.
      buttonSet_ = kButtonsYesNo;
      messageText_ = SessionSummaryText();
      return true;
    case 6:
      buttonSet_ = kButtonsYesNo;
      messageText_ = HasActiveOnlineGame() ? SessionSummaryText() : kDisconnectQuestion;
      return true;
    case kStatusChangeLobby:
      buttonSet_ = kButtonsYesNo;
      messageText_ = kChangeLobbyQuestion;
      return true;
    case kStatusResumeWait:
      buttonSet_ = kButtonsYesNo;
      countdownStamp_ = Now();
      countdown_ = resumeWaitSeconds_;
      messageText_ = kWaitForOpponentLan;
      return true;
    case 11:
      buttonSet_ = kButtonsForceWin;
      messageText_ = FormatPromptText(FindPromptState(11)->text, countdown_);
      return true;
    case 12:
      buttonSet_ = kButtonsJoinOrResign;
      messageText_ =
          FormatPromptText(FindPromptState(12)->text, stored_ ? stored_->opponentName.c_str() : "");
      return true;
    case 13:
      countdownStamp_ = Now();
      countdown_ = 10;
      break;
    case 29:
      messageText_ = IsSpectating() ? "Max spectators limit reached" : "Max players limit reached";
      return true;
    case 39:
    case 69:
      CloseQuestion(GameQuestion::kRematch);
      OnlineGameOver(kWhiteDisconnected, false, nullptr);
      DisableResultBoxActions();
      ReturnToLobby();
      if (resultBoxOpen_ || IsSessionHost()) {
        ResetStatus();
        return false;
      }
      messageText_ = "Server was closed";
      return true;
    case 97:
      buttonSet_ = kButtonsNone;
      countdownStamp_ = Now();
      countdown_ = 15;
      messageText_ =
          FormatPromptText("The game will automatically start in %d seconds", countdown_);
      return true;
    default:
      break;
  }
  const PromptStateRow* row = FindPromptState(state);
  if (row == nullptr) return false;
  buttonSet_ = row->buttons;
  messageText_ = FormatPromptText("%s", row->text);
  return true;
}

std::string CNetMenuInterface::SessionSummaryText() {
  CActiveSession& session = front_.ActiveSession();
  const CSessionInfo& info = session.info;
  const SessionParams& params = session.params;
  // A session without parameters has no kind of time control at all.
  if (!front_.IsReadyForOnlinePlay() || params.id == -1 || info.flags == 0) return " ";
  const auto flags = static_cast<std::uint32_t>(info.flags);
  const bool watching = IsSpectating();
  const CPlayer* master = front_.GetSessionMaster();
  const char* masterName = master != nullptr ? master->name : " ";
  if (flags & kSessionLesson)
    return watching ? "You are currently taking part in a lesson. Your current action will "
                      "disconnect you from the lesson. Do you want to continue?"
                    : "You are currently teaching a lesson. Your current action will destroy "
                      "this lesson. Do you want to continue?";
  if (flags & kSessionSimul) {
    if (watching)
      return FormatPromptText(
          "You are currently watching the simul hosted by %s; Do you still want to disconnect?",
          masterName);
    if (IsSessionHost())
      return FormatPromptText(
          "You have created a simul (%d/%d players) Are you sure you want to resign? ",
          params.playerCount - 1, std::max(params.maxPlayers, 1) - 1);
    return FormatPromptText(
        "You are playing in a simultaneous game against %s. Are you sure you want to resign?",
        masterName);
  }
  const std::string timeText = TimeControlText(flags, info.time1, info.time2);
  const std::string rated = RatedText(flags, true);
  if (watching) {
    const char* other = " ";
    for (int i = 0; const CPlayer* player = front_.GetSessionPlayerAt(i); ++i)
      if (player != master) {
        other = player->name;
        break;
      }
    return FormatPromptText(
        "You are currently watching the %s vs %s game (%s, %d/%d spectators, %s). Do you still "
        "want to disconnect?",
        masterName, other, rated.c_str(), params.spectatorCount, params.maxSpectators,
        timeText.c_str());
  }
  if (InGameState() == 2) {
    const CPlayer* opponent = front_.FindSessionPlayer(OpponentId());
    return FormatPromptText(
        "You are currently playing vs %s (%s, %d/%d spectators, %s). Do you want to resign this "
        "game?",
        opponent != nullptr ? opponent->name : " ", rated.c_str(), params.spectatorCount,
        params.maxSpectators, timeText.c_str());
  }
  return FormatPromptText(
      "You already created a game: %s, %d/%d spectators, %s. Do you want to destroy this game?",
      rated.c_str(), params.spectatorCount, params.maxSpectators, timeText.c_str());
}

// States 23 and 38: the link to the opponent or the session broke.
void CNetMenuInterface::ApplyConnectionLost(int state) {
  const bool resumable = IsResumePending() || PrepareResume(IsSessionHost());
  CloseDialogs(false);
  if (resultBoxOpen_) {
    DisableResultBoxActions();
    ResetStatus();
    ReturnToLobby();
    return;
  }
  if (resumable) {
    OnlineGameOver(kGameAdjourned, true, nullptr);
    ReturnToLobby();
    queue_.SetResumeWait();
    SetStatusText(kStatusResumeWait);
    redraw_ = 3;
    return;
  }
  (void)state;
  buttonSet_ = kButtonsOk;
  messageText_ = IsSessionHost() ? kHostLinkLost : kClientLinkLost;
  redraw_ = 3;
}

bool CNetMenuInterface::ShowOnlineMessage(int code, int priority) {
  const PromptOutcome outcome = queue_.ShowOnlineMessage(code, priority);
  if (outcome != PromptOutcome::kPending) return false;
  messageText_.clear();
  buttonSet_ = kButtonsOk;
  // The web features' messages belong to the online service's rooms; a LAN
  // session raises none of them.
  redraw_ = 2;
  return false;
}

void CNetMenuInterface::AskJoinOrChallenge(std::uint16_t playerId, const std::string& hostName,
                                           std::uint32_t flags, int minutes, int bonus) {
  hostingPlayer_ = playerId;
  hostingText_ = PlayerHostsGameText(hostName, flags, minutes, bonus);
  const PromptOutcome outcome = queue_.ShowOnlineMessage(kMessagePlayerHostsGame, 4);
  if (outcome != PromptOutcome::kPending) return;
  if (boxShown_) {
    // The box shows another prompt: it takes this one's text and buttons.
    SetMessageText(kMessagePlayerHostsGame);
    redraw_ = 3;
    return;
  }
  if (SetMessageText(kMessagePlayerHostsGame)) RequestRefresh(true);
}

bool CNetMenuInterface::AskTournamentQuestion(int code, const std::string& text, int priority) {
  return RaiseTournamentPrompt(code, text, priority, kButtonsYesNo);
}

bool CNetMenuInterface::ShowTournamentNotice(int code, const std::string& text, int priority) {
  return RaiseTournamentPrompt(code, text, priority, kButtonsOk);
}

int CNetMenuInterface::PendingMessageCode() const {
  const auto& pending = queue_.Pending();
  return pending && pending->isMessage ? pending->code : 0;
}

bool CNetMenuInterface::RaiseTournamentPrompt(int code, const std::string& text, int priority,
                                              int buttons) {
  tournamentPrompts_[code] = TournamentPrompt{FormatPromptText("%s", text.c_str()), buttons};
  const PromptOutcome outcome = queue_.ShowOnlineMessage(code, priority);
  if (outcome == PromptOutcome::kSwitchedOff) {
    tournamentPrompts_.erase(code);
    return false;
  }
  if (outcome != PromptOutcome::kPending) return true;  // it waits its turn
  if (boxShown_) {
    // The box shows another prompt (or this one's earlier text): it takes
    // this one's text and buttons.
    SetMessageText(code);
    redraw_ = 3;
    return true;
  }
  if (SetMessageText(code)) RequestRefresh(true);
  return true;
}

void CNetMenuInterface::AskChangeUser() {
  RaiseTournamentPrompt(kMessageChangeUser,
                        "Are you sure you want to change your online user? This operation will "
                        "disconnect you from the game servers.",
                        1, kButtonsYesNo);
}

bool CNetMenuInterface::SetMessageText(int code) {
  messageText_.clear();
  buttonSet_ = kButtonsOk;
  if (const auto prompt = tournamentPrompts_.find(code); prompt != tournamentPrompts_.end()) {
    buttonSet_ = prompt->second.buttons;
    messageText_ = prompt->second.text;
    return true;
  }
  if (code != kMessagePlayerHostsGame || hostingPlayer_ == kNoPlayer) return false;
  buttonSet_ = kButtonsJoinOrChallenge;
  messageText_ = hostingText_;
  return true;
}

// The question is over whatever the answer: its player is forgotten before
// the join or the challenge runs.
void CNetMenuInterface::AnswerJoinOrChallenge(std::uint16_t playerId, int button) {
  hostingPlayer_ = kNoPlayer;
  hostingText_.clear();
  if (playerId == kNoPlayer) return;
  if (button == kAnswerOk) {
    if (services_.joinHostedGame) services_.joinHostedGame();
  } else if (services_.challengeAnyway) {
    services_.challengeAnyway(playerId);
  }
}

void CNetMenuInterface::ServiceErrorText(int code, const char* text, int /*flag*/) {
  // Only the online service's library reports errors; on a LAN there is
  // never one to show beside a prompt.
  if (!front_.IsServiceMode()) {
    serviceError_.clear();
    lastServiceError_ = -1000;
    return;
  }
  lastServiceError_ = code;
  serviceError_ = text != nullptr ? FormatPromptText("%s", text) : std::string();
  if (code == -1000) serviceError_.clear();
}

void CNetMenuInterface::ResetStatus() {
  queue_.Reset();
  lastServiceError_ = -1000;
  buttonSet_ = kButtonsNone;
  messageText_.clear();
  serviceError_.clear();
}

void CNetMenuInterface::RequestRefresh(bool show) {
  if (Status() == kStatusSwitchedOff) return;
  if (!boxShown_ && show) redraw_ = 1;
  if (boxShown_ && !show) redraw_ = 2;
  if (!show && redraw_ == 1) redraw_ = 0;
}

bool CNetMenuInterface::IsRefreshPending() {
  return !exiting_ && (boxShown_ || redraw_ == 1 || redraw_ == 3);
}

bool CNetMenuInterface::StatusWindowOpen() {
  return !exiting_ && boxShown_;
}

void CNetMenuInterface::AnswerLeaveQuestion(bool yes) {
  const int action = pendingAction_;
  pendingAction_ = -1;
  if (!yes) return;
  LeaveOnlineGame();
  if (action >= 0 && services_.runPendingAction) services_.runPendingAction(action);
}

void CNetMenuInterface::OnStatusBoxResult(int button) {
  const int status = Status();
  boxShown_ = false;
  // The join-or-challenge answer runs once the box is closed: the join and
  // the challenge raise prompts of their own.
  const auto& pending = queue_.Pending();
  const std::uint16_t hostingAnswered =
      pending && pending->isMessage && pending->code == kMessagePlayerHostsGame ? hostingPlayer_
                                                                                : kNoPlayer;
  const bool yes = button == kAnswerYes;
  const int messageCode = pending && pending->isMessage ? pending->code : 0;
  switch (status) {
    case kStatusMessage:
      if (messageCode == kMessageChangeUser) {
        tournamentPrompts_.erase(messageCode);
        if (yes) {
          LeaveOnlineGame();
          front_.StartTask(kTaskChangeUser);
        }
        break;
      }
      if (const auto prompt = tournamentPrompts_.find(messageCode);
          prompt != tournamentPrompts_.end()) {
        const bool question = prompt->second.buttons == kButtonsYesNo;
        tournamentPrompts_.erase(prompt);
        if (!question || !yes || !services_.postCommand) break;
        // The scheduled game is played in the tournament area: a yes goes
        // there, or, at the start and inside it already, to the board.
        const bool toBoard =
            messageCode == kMessageTournamentGameStarts && front_.InTournamentArea() != 0;
        services_.postCommand(toBoard ? kCommandCreateOnlineGame : kCommandTournamentArea);
      }
      break;
    case kStatusNoMoreTournamentGames:
      if (yes && services_.postCommand) services_.postCommand(kCommandTournamentArea);
      break;
    case kStatusTournamentOpponentWaiting:
      // Asked in the tournament area only: a yes joins the scheduled game
      // there, as its menu command does.
      if (yes && services_.postCommand) services_.postCommand(kCommandCreateOnlineGame);
      break;
    case 3:
      AnswerLeaveQuestion(yes);
      break;
    case 4:
    case 5:
    case 14:
    case 90:
      if (yes || status >= 14) LeaveOnlineGame();
      break;
    case 6:
      // Disconnecting from the lobby itself is the room's, which hears the
      // same answer.
      if (yes) LeaveOnlineGame();
      break;
    case kStatusChangeLobby:
      // Yes: the game goes and Change Lobby runs again, now with the chosen
      // folder, and moves there; No forgets the choice.
      if (yes) {
        LeaveOnlineGame();
        if (services_.postCommand) services_.postCommand(kCommandChangeLobby);
      } else {
        front_.SetLobbyToJoin(-1);
      }
      break;
    case kStatusResumeWait:
      if (yes) {
        waitAccepted_ = true;
        front_.StartTask(kTaskResumeGame);
      } else {
        // Declining to wait is not a claim: the game stays stored, to be
        // resumed when the opponent comes back or scored by the one who waited.
        ClearResumeState();
      }
      break;
    case 11:
      // "Force win" before the wait ran out claims nothing: only a wait that
      // ran out in vain scores the stored game.
      break;
    case 12: {
      const std::uint16_t id = stored_ ? front_.FindPlayerId(stored_->opponentName.c_str(),
                                                             stored_->opponentName2.c_str())
                                       : kNoPlayer;
      SendResumeGame(id, button == kAnswerOk ? 4 : 8);
      if (button == kAnswerOk) resumeRequested_ = true;
      break;
    }
    case 23:
    case 38:
    case 39:
    case 40:
    case 69:
      OnlineGameOver(kWhiteDisconnected, true, nullptr);
      ReturnToLobby();
      break;
    default:
      break;
  }
  // The answered prompt goes; one that waited behind it comes up.
  queue_.Close();
  messageText_.clear();
  buttonSet_ = kButtonsNone;
  if (const auto& next = queue_.Pending(); next) {
    if (next->isMessage ? SetMessageText(next->code) : SetStatusText(next->code)) redraw_ = 1;
  }
  if (hostingAnswered != kNoPlayer) AnswerJoinOrChallenge(hostingAnswered, button);
}

// --- the poll step ---

void CNetMenuInterface::OnlineTick() {
  if (exiting_) return;
  if (skipTicks_ > 0) {
    --skipTicks_;
    return;
  }
  if (simul_ != nullptr) simul_->PollTimer(Now());
  // Only the request acted on is cleared: one raised meanwhile stays.
  const int request = redraw_;
  redraw_ = 0;
  switch (request) {
    case 1:
      if (!boxShown_ && !messageText_.empty()) {
        boxShown_ = true;
        shownSerial_ = queue_.Serial();
        if (services_.openStatusBox) services_.openStatusBox(messageText_, buttonSet_);
      }
      break;
    case 2:
      if (boxShown_) {
        boxShown_ = false;
        // The box goes without an answer of its own. A prompt taken down
        // while it is still the pending one ends here as cancelled (the
        // resume wait's question that ran out declines the wait; a prompt
        // kept behind it comes up); one reset or replaced meanwhile has
        // nothing left to answer.
        if (services_.closeStatusBox) services_.closeStatusBox();
        if (queue_.Serial() == shownSerial_) OnStatusBoxResult(kAnswerCancel);
      }
      break;
    case 3:
      if (boxShown_) {
        shownSerial_ = queue_.Serial();
        if (services_.updateStatusBox) services_.updateStatusBox(messageText_, buttonSet_);
      }
      break;
    default:
      break;
  }

  const std::uint32_t now = Now();
  const int status = Status();
  const bool secondPassed = now - countdownStamp_ > 1000;
  if (status == kStatusResumeWait && secondPassed) {
    countdownStamp_ = now;
    if (--countdown_ <= 0) RequestRefresh(false);
  } else if (status == 97 && now - countdownStamp_ >= 1000) {
    countdownStamp_ = now;
    --countdown_;
    if (boxShown_ && services_.updateStatusBox) {
      messageText_ =
          FormatPromptText("The game will automatically start in %d seconds", countdown_);
      services_.updateStatusBox(messageText_, buttonSet_);
    }
    if (countdown_ <= 0) {
      RequestRefresh(false);
      ResetStatus();
      if (IsSessionHost()) SendToAll(kCmdStartWhiteClock, 0);
    }
  }

  if (waitAccepted_) {
    waitAccepted_ = false;
    SetStatus(11, 5);
    RequestRefresh(true);
  } else if (resumeRequested_) {
    resumeRequested_ = false;
    ResumeStoredGame();
  } else if (Status() == 11 && secondPassed) {
    countdownStamp_ = now;
    if (--countdown_ <= 0) {
      // The opponent did not come back in time: this side waited in vain
      // and may claim the stored game.
      const std::uint16_t id = stored_ ? front_.FindPlayerId(stored_->opponentName.c_str(),
                                                             stored_->opponentName2.c_str())
                                       : kNoPlayer;
      SendResumeGame(id, 16);
      if (MayClaimStoredGame(ResumeEnd::kLocalWaitExpired)) FinishOnlineGame();
      ClearResumeState();
      ForgetStoredGame();
      RequestRefresh(false);
      ResetStatus();
    } else {
      // A request lost with the link is asked again every few seconds.
      if (countdown_ % kResumeAskAgainSeconds == 0 && stored_) {
        const std::uint16_t id =
            front_.FindPlayerId(stored_->opponentName.c_str(), stored_->opponentName2.c_str());
        if (id != kNoPlayer) SendResumeGame(id, 255);
      }
      if (boxShown_) {
        messageText_ = FormatPromptText(FindPromptState(11)->text, countdown_);
        if (services_.updateStatusBox) services_.updateStatusBox(messageText_, buttonSet_);
      }
    }
  }
  if (Status() == 13 && secondPassed) {
    countdownStamp_ = now;
    if (countdown_ > 0) --countdown_;
  }
  CheckOpponentClock();
  if (services_.watchScheduledMatch) services_.watchScheduledMatch();
}

// --- the observer's other slots ---

void CNetMenuInterface::OnTaskCompleted() {
  // A LAN log-in reports after its lobby step, with no command pending.
  int code = front_.PendingCommand();
  if (code == 0 || code == 8) code = 2;
  const bool done = front_.LastCommandStatus() == kCommandDone;
  switch (code) {
    case 2:
    case 19:
      if (done) {
        ResetStatus();
        RequestRefresh(false);
        // A stored game outlives a new log-in: it is resumed or scored, not
        // dropped.
        front_.RegisterLobbyReceiver(kMsgResumeGame, resumeGame_.get());
        front_.RegisterLobbyReceiver(kMsgChat, lobbyChat_.get());
        front_.RegisterLobbyReceiver(kMsgChallenge, challenge_.get());
        front_.RegisterLobbyReceiver(kMsgClanInvite, clanInvite_.get());
        if (code == 19) {
          CloseDialogs(true);
          if (services_.lobbyChanged) services_.lobbyChanged();
        }
        if (front_.IsServiceMode() && services_.accountConfirmed) services_.accountConfirmed(2);
        if (services_.updateMenus) services_.updateMenus(false);
      } else {
        RequestRefresh(true);
      }
      return;
    case 30:
      // The account's details came: Modify User Info goes on to its dialog.
      if (done) {
        ResetStatus();
        RequestRefresh(false);
        if (services_.postCommand) services_.postCommand(kCommandModifyUserInfo);
      } else {
        RequestRefresh(true);
      }
      return;
    case 31:
      if (done && services_.accountConfirmed) services_.accountConfirmed(31);
      return;
    case 10:
    case 11:
      if (done) {
        ResetStatus();
        RequestRefresh(false);
        // A LAN player who entered a table is ready to play: the game starts
        // when both are.
        if (!IsSimulSession() && !IsSpectating()) front_.Command(24);
        front_.RegisterReceiver(kMsgChat, inGameChat_.get());
        // Through the service an exhibition is waited for in its room
        // (command 7); its session is hosted and joined here only after the
        // host's Start, when the wait is over.
        if (!front_.IsServiceMode()) EnterSimulSession();
      } else {
        // The resumed game's room did not come: the stored game stays.
        if (IsResumePending()) ClearResumeState();
        RequestRefresh(true);
      }
      return;
    case 7:
      // In the service's game room.
      if (done) EnterSimulSession();
      return;
    default:
      return;
  }
}

void CNetMenuInterface::CloseDialogs(bool alsoResultBox) {
  rematchRequested_ = false;
  CloseQuestion(GameQuestion::kRematch);
  takebackRequested_ = false;
  CloseQuestion(GameQuestion::kTakeback);
  CloseQuestion(GameQuestion::kResign);
  CloseQuestion(GameQuestion::kDraw);
  if (alsoResultBox && resultBoxOpen_) {
    resultBoxOpen_ = false;
    if (services_.closeResultBox) services_.closeResultBox();
  }
  if (boxShown_) {
    boxShown_ = false;
    if (services_.closeStatusBox) services_.closeStatusBox();
  }
  if (services_.closeTournamentInfo) services_.closeTournamentInfo();
}

int CNetMenuInterface::TimeControlCategory(int timeFlags, int minutes, int bonusOrMoves) {
  return qv::TimeControlCategory(static_cast<std::uint32_t>(timeFlags), minutes,
                                 static_cast<std::uint32_t>(bonusOrMoves));
}

void CNetMenuInterface::OnPlayersChanged(int event, std::intptr_t data, std::intptr_t extra,
                                         const LobbyListChange& change) {
  if (event == 1007) {
    // A player of the running game left or lost the link.
    const bool leaverWhite = data != 0;
    if (resultBoxOpen_) CloseQuestion(GameQuestion::kRematch);
    DisableResultBoxActions();
    const bool resumable = PrepareResume(IsSessionHost());
    leftTheGame_ = true;
    OnlineGameOver(resumable     ? kGameAdjourned
                   : leaverWhite ? kWhiteResigned
                                 : kBlackResigned,
                   true, nullptr);
    if (InGameState() == 2 && IsSessionHost()) front_.Command(29);
    ReturnToLobby();
    if (resumable) {
      SetStatus(kStatusResumeWait, 4);
      RequestRefresh(true);
    }
    return;
  }
  if (event == 1014 && IsResumePending() && stored_) {
    const std::uint16_t id =
        front_.FindPlayerId(stored_->opponentName.c_str(), stored_->opponentName2.c_str());
    if (id != kNoPlayer) front_.ChallengePlayer(id);
    return;
  }
  if (services_.listChanged) services_.listChanged(event, data, extra, change);
}

void CNetMenuInterface::ToggleLadderColour() {
  // Ladders belong to the online service.
}

// A notice goes to the one chat window it is about, never to the game's:
// the chat service reports its link to the lobby, to the user and to each
// reachable player, and all of them in one window said the same thing
// several times over.
void CNetMenuInterface::OnConnectionEvent(int code, std::uint16_t playerId, const char* text) {
  if (!services_.showConnectionNotice) return;
  const char* format = ConnectionNoticeFormat(code);
  const std::string line = std::strstr(format, "%s") != nullptr
                               ? FormatPromptText(format, text != nullptr ? text : "")
                               : std::string(format);
  const ConnectionNoticeWindow window = playerId == kNoPlayer ? ConnectionNoticeWindow::kLobby
                                        : playerId == front_.GetOwnPlayerId()
                                            ? ConnectionNoticeWindow::kClan
                                            : ConnectionNoticeWindow::kPrivate;
  services_.showConnectionNotice(window, playerId, line);
}

void CNetMenuInterface::CopyProfileToUser() {
  // The service's record goes to the service's blocks; the LAN blocks keep
  // the LAN ratings.
  PlayerInfoRecord own;
  if (front_.GetOwnPlayerRecord(own) && services_.saveServiceProfile)
    services_.saveServiceProfile(own);
}

void CNetMenuInterface::PostStartOnlineGame() {
  StartOnlineGame();
}

void CNetMenuInterface::SendChallenge(std::uint16_t playerId) {
  CChallengeMessage message;
  if (!message.SetText(CNetworkInterface::ChallengeText(&front_.GetActiveSessionInfo()))) return;
  message.Init(playerId);
  message.Send(true);
  challengeTarget_ = kNoPlayer;
}

void CNetMenuInterface::ShowInvitation(const CSessionInfo& info, std::uint16_t playerId) {
  const CLPlayer* sender = front_.GetPlayer(playerId);
  if (sender == nullptr) return;
  if ((info.flags & static_cast<std::int32_t>(kSessionPrivate)) == 0) {
    if (services_.showChallengeToast)
      services_.showChallengeToast(
          info.uid, InvitationText(sender->name, static_cast<std::uint32_t>(info.flags), info.time1,
                                   info.time2));
    return;
  }
  // A private session's invitation is the one back to a resumed game: it
  // joins by itself, but only when it comes from the stored opponent for the
  // stored session.
  if (IsResumePending() && stored_) {
    if (strcasecmp(sender->name, stored_->opponentName.c_str()) == 0 &&
        info.uid == StoredSessionInfo()) {
      // The join task reads the description while it waits: a copy of
      // its own, not the lobby's entry, which may go meanwhile.
      resumeSession_ = info;
      front_.SetJoinSessionId(info.uid);
      front_.StartJoinRoom(&resumeSession_, false, false);
    }
  }
}

bool CNetMenuInterface::OnChallengeToastResult(std::int32_t session) {
  const CSessionInfo* info = front_.GetSessionInfoByUid(session);
  if (info != nullptr && front_.IsSessionReachable(session) && front_.GetInGameState() == 0 &&
      front_.PendingCommand() == 0 && SelectSessionRow(*info, false))
    return true;
  if (SetStatus(kStatusCannotJoinChallenge, 7)) RequestRefresh(true);
  return false;
}

int CNetMenuInterface::QueuedClanInvitations() const {
  return static_cast<int>(clanInvite_->Queue().size());
}

void CNetMenuInterface::EnableSimulWindow() {}

void CNetMenuInterface::EnterSimulSession() {
  if (IsSimulSession() && !IsSpectating() && services_.enterSimulSession)
    services_.enterSimulSession();
}

// The front's join task found the session listed: join it.
bool CNetMenuInterface::SelectSessionRow(const CSessionInfo& info, bool spectator) {
  const SessionParams* params = front_.GetSessionParamsByUid(info.uid);
  if (params == nullptr) return false;
  // A lesson's students join as its watchers: the teacher's steps come to
  // them as a watcher's state does.
  const bool watching = spectator || (info.flags & static_cast<std::int32_t>(kSessionLesson)) != 0;
  front_.SetSpectator(watching);
  if (watching) RegisterSpectatorReceivers();
  front_.SetJoinSessionId(params->id);
  // A service room is joined through the lobby, a LAN session directly.
  front_.Command(front_.IsServiceMode() ? 7 : 11);
  return true;
}

void CNetMenuInterface::SetUpSession() {
  SetUpOnlineSession();
}

void CNetMenuInterface::UploadPlayerStats() {
  // A LAN keeps its statistics at home.
  CNetworkConnection* connection = front_.Connection();
  if (!front_.IsServiceMode() || connection == nullptr) return;
  // The web host keeps its own copy of the record's statistics: every
  // record the service sends goes to it.
  if (PlayerInfoRecord own; services_.sendPlayerUpdate && front_.GetOwnPlayerRecord(own))
    services_.sendPlayerUpdate(own);
  // The service has scored the own game: the user hears the rating the
  // host gave in its results, in the row of the game it reported. A record
  // read for any other reason (a folder entered, a bye, another player's
  // game), or a result without the own entry, tells nothing: the session at
  // hand may be another one by now, and the record's row may be one the
  // host never filled.
  const std::optional<CNetworkConnection::GivenRating> given = connection->TakeGivenRating();
  if (!given || given->rating <= 0 || !services_.showTimedNotice) return;
  ratingNotice_ = FormatPromptText("Your new rating is: %d", given->rating);
  // One box at a time: the result box is read first. A program that is
  // going shows none.
  if (!resultBoxOpen_ && !exiting_) OnResultBoxClosed();
}

void CNetMenuInterface::DisableResultBoxActions() {
  if (resultBoxOpen_ && services_.disableResultBoxActions) services_.disableResultBoxActions();
}

void CNetMenuInterface::OnResultBoxClosed() {
  resultBoxOpen_ = false;
  if (ratingNotice_.empty() || !services_.showTimedNotice) return;
  services_.showTimedNotice(ratingNotice_, kRatingNoticeSeconds);
  ratingNotice_.clear();
}

std::uint8_t CNetMenuInterface::OnlineFlag() {
  return waitAccepted_ && !exiting_ ? 1 : 0;
}

bool CNetMenuInterface::FinishExit() {
  exiting_ = true;
  if (boxShown_) {
    boxShown_ = false;
    if (services_.closeStatusBox) services_.closeStatusBox();
  }
  return front_.FinishExitGame();
}

void CNetMenuInterface::OnGameFinished() {
  // The room of a resumed game did not come: nobody waited in vain here,
  // so nothing is scored; the stored game stays for a later resume.
  ClearResumeState();
  LeaveOnlineGame();
  SetStatus(21, 6);
  RequestRefresh(true);
}

void CNetMenuInterface::StoredNames(char* name, int size, char* second, int secondSize) {
  if (name == nullptr || second == nullptr || size <= 0 || secondSize <= 0) return;
  name[0] = second[0] = '\0';
  if (!stored_) return;
  std::snprintf(name, static_cast<std::size_t>(size), "%s", stored_->opponentName.c_str());
  std::snprintf(second, static_cast<std::size_t>(secondSize), "%s", stored_->opponentName2.c_str());
}

void CNetMenuInterface::LoginAndSetUp() {
  if (services_.logInAgain)
    services_.logInAgain();
  else
    SetUpOnlineSession();
}

void CNetMenuInterface::SearchUser(const char* /*name*/) {}

const char* CNetMenuInterface::LanguageCode() {
  return "en-US";
}

}  // namespace qv
