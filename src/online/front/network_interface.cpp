/*
 * Drives the online part of the program by numbered commands, which become operations of the
 * current connection or steps of the game session. Each command leaves its outcome in `status_`; a
 * pending one is remembered in `pendingCommand_` until `CompleteCommand` ends it, possibly by
 * starting the next command of a chain. `Update` is the regular tick: tasks, pinger, connection,
 * session and timers in that order, with a lost lobby or service torn down on the way. The
 * remaining methods look up or change data of the connection and the session, and they allow for
 * there being no connection or no observer.
 */
#include "online/front/network_interface.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/game_client.h"
#include "net/inet_socket.h"
#include "net/net_startup.h"
#include "online/front/px_connection.h"

namespace qv {
namespace {

// Copies at most N - 1 characters and always terminates; null counts as empty text. A 40-character
// name copied into the 30-byte nickname keeps its first 29 characters.
template <std::size_t N>
void CopyInto(char (&field)[N], const char* text) {
  const char* source = text != nullptr ? text : "";
  const std::size_t length = strnlen(source, N - 1);
  std::memcpy(field, source, length);
  field[length] = '\0';
}

}  // namespace

CNetworkInterface::GameClientFactory CNetworkInterface::LibraryGameClients() {
  GameClientFactory factory;
  factory.make = [] {
    IGameClient* client = nullptr;
    // A negative result means that no client was made, and the caller gets null.
    return CreateGameClient(&client) < 0 ? nullptr : client;
  };
  factory.free = [](IGameClient* client) { DestroyGameClient(client); };
  return factory;
}

CNetworkInterface::CNetworkInterface(ConnectionFactory connections, GameClientFactory clients,
                                     NetClock& clock)
    : connections_(std::move(connections)),
      clients_(std::move(clients)),
      clock_(clock),
      timers_(clock),
      session_(*this),
      tasks_(*this) {
  // The front registers itself as the route that messages take. The destructor withdraws it only
  // while it is still the registered one, so a front made later keeps its own registration.
  SetMessageRoute(this);
  // A session the pinger announces reaches the observer as session event 1006, with the id in
  // data.
  pinger_.SetAnnounce([this](std::int32_t id) { OnPlayersChanged(1006, id, 0); });
}

CNetworkInterface::~CNetworkInterface() {
  // The tasks hold a reference to this front, so they go first, while the connection and the
  // session still exist.
  tasks_.DeleteAll();
  if (MessageRoute() == this) SetMessageRoute(nullptr);
}

// True only when an observer is set and took the prompt. `ReportFailure` chooses its refresh by
// this answer.
bool CNetworkInterface::ObserverStatus(int code, int priority) {
  return observer_ != nullptr && observer_->SetStatus(code, priority);
}

void CNetworkInterface::ObserverRefresh(bool show) {
  if (observer_ != nullptr) observer_->RequestRefresh(show);
}

void CNetworkInterface::ObserverTaskCompleted() {
  if (observer_ != nullptr) observer_->OnTaskCompleted();
}

// `pendingCommand_` is left alone here: a command that sets it before trying its operation has to
// clear it itself before failing, as 6 and 7 do.
void CNetworkInterface::Fail(int code, int priority) {
  status_ = kCommandFailed;
  resultCode_ = code;
  ObserverStatus(code, priority);
}

void CNetworkInterface::Done() {
  status_ = kCommandDone;
  resultCode_ = 2;
}

// Runs the operation and reads its result straight from the connection. Without a connection the
// answer is done, so closing commands such as 16, 20 and 21 can be given again after everything is
// closed.
int CNetworkInterface::Forward(int code) {
  if (connection_ == nullptr) return kCommandDone;
  connection_->StartOperation(code);
  return connection_->LastResult();
}

// Starts the command and returns without waiting. A pending outcome stores the code that
// `CompleteCommand` will switch on, which need not be the code given here: 8 waits as 9. Unknown
// codes change nothing.
void CNetworkInterface::Command(int code) {
  switch (code) {
    case 1:
      roomFlag_ = false;
      // The old connection is destroyed before the factory runs, so the two never exist side by
      // side. Every pointer into its lists, records or texts is invalid from here on.
      connection_.reset();
      connection_ = connections_ ? connections_(mode_) : nullptr;
      if (connection_ == nullptr) {
        Fail(18, 10);
        return;
      }
      // The new connection still has to be started: the shared code below gives it operation 1.
      [[fallthrough]];
    case 2:
    case 19:
    case 32: {
      const int operation = code == 1 ? 1 : code;
      const int result = Forward(operation);
      if (result == kCommandFailed) {
        serviceRoomId_ = -1;
        Fail(connection_ != nullptr ? connection_->LastStatus() : 18, 10);
      } else if (result == kCommandPending) {
        status_ = kCommandPending;
        pendingCommand_ = code;
        ObserverStatus(code == 19 ? 59 : 24, code == 19 ? 7 : 3);
      }
      // Done for command 19 whatever the operation's result, so a failed change of folder arms the
      // relog task as well.
      if (code == 19) ArmRelog();
      return;
    }
    case 6:
    case 7: {
      if (IsServiceMode()) inServiceGameSession_ = true;
      // A room made here is described with its drawn start board.
      if (code == 6) session_.info.DrawStartBoard();
      // Set before the operation starts, so that a completion arriving from within it already
      // finds its command. Both immediate outcomes below clear it again.
      pendingCommand_ = code;
      const int result = Forward(code);
      if (result == kCommandFailed) {
        pendingCommand_ = 0;
        Fail(connection_->LastStatus(), 9);
        return;
      }
      if (code == 7) roomFlag_ = true;
      if (result == kCommandPending) {
        status_ = kCommandPending;
        ObserverStatus(code == 6 ? 60 : 62, code == 6 ? 3 : 4);
      } else {
        pendingCommand_ = 0;
        Done();
      }
      return;
    }
    case 8:
    case 9: {
      if (code == 9) roomFlag_ = true;
      // Command 8 marks the game session only in service mode; 20 and 21 take the mark away.
      if (code == 8 && IsServiceMode()) inServiceGameSession_ = true;
      // A LAN session is described with its drawn start board; through the
      // service the room's description (command 6) already drew it, and the
      // game server's must carry the same board.
      if (code == 9 && !IsServiceMode()) session_.info.DrawStartBoard();
      const int result = Forward(code);
      if (result == kCommandFailed) {
        Fail(connection_ != nullptr ? connection_->LastStatus() : 18, code == 8 ? 10 : 7);
      } else if (result == kCommandPending) {
        status_ = kCommandPending;
        // Both commands wait as 9, so the completion of either one goes on to command 10, the
        // session's host step.
        pendingCommand_ = 9;
        ObserverStatus(65, 5);
      } else {
        Done();
      }
      return;
    }
    case 10:
    case 11:
      // 10 hosts and 11 joins by a step of the session, not by an operation of the connection. Any
      // step that has not failed at once is treated as pending and is ended through
      // `CompleteCommand`.
      session_.StartStep(code == 10 ? kStepHost : kStepJoin);
      if (session_.StepStatus() == kStepFailed) {
        // Hosting was already set up by the command before, so a host step that fails at once has
        // to end it again with operation 16.
        if (code == 10) Forward(16);
        Fail(code == 10 ? 20 : 21, 6);
        // A failed join through the service also gives operation 18. `CompleteCommand` does the
        // same when the join fails later.
        if (code == 11 && IsServiceMode()) Forward(18);
        return;
      }
      status_ = kCommandPending;
      pendingCommand_ = code;
      if (IsServiceMode())
        ObserverStatus(65, 5);
      else
        ObserverStatus(24, 3);
      return;
    case 13:
      session_.StartStep(kStepLock);
      Done();
      return;
    case 15:
      session_.StartStep(kStepLeave);
      Done();
      return;
    case 16:
      // The game is left before the connection gets operation 16, so the leave step runs while the
      // hosting is still in place. Outside a game only the operation is run.
      if (session_.InGameState() != 0) session_.StartStep(kStepLeave);
      Forward(16);
      Done();
      return;
    case 17:
    case 18:
      Forward(code);
      Done();
      return;
    // 20 keeps the connection object and 21 destroys it. A full close gives 20 and then 21, as
    // `CompleteCommand` does when a LAN lobby cannot go on to hosting.
    case 20:
      roomFlag_ = false;
      inServiceGameSession_ = false;
      Forward(20);
      Done();
      return;
    case 21:
      roomFlag_ = false;
      inServiceGameSession_ = false;
      if (connection_ != nullptr) {
        // The connection runs its own closing operation before it is destroyed.
        Forward(21);
        connection_.reset();
      }
      Done();
      return;
    case 22:
      // Session info goes out from the host alone; for anyone else the command is done without
      // effect.
      if (IsSessionHost()) session_.SendSessionInfo();
      Done();
      return;
    case 23:
      // Kicking is not offered: the kick's target is never chosen.
      Done();
      return;
    case 24:
    case 25:
      session_.SendPlayerReady(code == 24);
      Done();
      return;
    case 26:
      // The synchronise step is for the host and for spectators. Another player's command ends as
      // done without starting it.
      if (IsSessionHost() || session_.Spectator()) session_.StartStep(kStepSynchronise);
      Done();
      return;
    case 27:
      session_.StartStep(kStepResync);
      return;
    case 28:
      ResetSession();
      Done();
      return;
    case 29:
      // The client can be null when no game session is up, and only the host may stop the game.
      if (IsSessionHost() && session_.GameClient() != nullptr) session_.GameClient()->StopGame();
      Done();
      return;
    case 30: {
      const int result = Forward(30);
      // Only a pending result is told apart: a failed operation 30 ends as done, without a prompt.
      if (result == kCommandPending) {
        status_ = kCommandPending;
        pendingCommand_ = 30;
        ObserverStatus(71, 3);
      } else {
        Done();
      }
      return;
    }
    case 31: {
      const int result = Forward(31);
      if (result == kCommandDone) {
        status_ = kCommandDone;
      } else if (result == kCommandPending) {
        status_ = kCommandPending;
        pendingCommand_ = 31;
        ObserverStatus(73, 3);
      } else {
        Fail(74, 4);
      }
      return;
    }
    default:
      return;
  }
}

// Ends the command in `pendingCommand_` and starts its successor if it has one. On the service a
// single-player room runs through 6, 9 and 10 this way. Code and priority are the observer's
// prompt; except for 31 and 32 they are used only when the result is not done.
void CNetworkInterface::CompleteCommand(int result, int code, int priority) {
  status_ = result;
  switch (pendingCommand_) {
    case 2:
    case 19:
      // Entering a lobby or changing the folder, successful or not, leaves any service room.
      serviceRoomId_ = -1;
      if (result != kCommandDone) {
        ObserverStatus(code, priority);
        ObserverTaskCompleted();
        pendingCommand_ = 0;
      } else if (IsServiceMode()) {
        ObserverTaskCompleted();
        pendingCommand_ = 0;
      } else {
        // On a LAN the lobby is followed at once by command 8. The pending code is cleared first
        // because that command may store its own.
        pendingCommand_ = 0;
        Command(8);
        if (status_ == kCommandDone) {
          ObserverTaskCompleted();
          pendingCommand_ = 0;
        } else {
          // Only a command 8 that is done at once keeps the LAN connection. Otherwise it is closed
          // and destroyed, and the observer is asked for a visible refresh.
          Command(20);
          Command(21);
          ObserverRefresh(true);
        }
      }
      return;
    case 6:
      if (result != kCommandDone) ObserverStatus(code, priority);
      ObserverTaskCompleted();
      // A single-player room goes straight on to command 9. Any other room stays as it is, and the
      // chain ends here.
      if (result == kCommandDone && (session_.info.flags & kSessionSinglePlayer) != 0) {
        Command(9);
        ObserverRefresh(true);
      } else {
        pendingCommand_ = 0;
      }
      return;
    case 7:
    case 30:
      if (result != kCommandDone) ObserverStatus(code, priority);
      ObserverTaskCompleted();
      pendingCommand_ = 0;
      return;
    case 9:
      // Cleared before command 10, not after it: that command stores its own code while pending,
      // and clearing later would lose its completion.
      pendingCommand_ = 0;
      if (result == kCommandDone) {
        Command(10);
      } else {
        ObserverStatus(code, priority);
      }
      ObserverRefresh(true);
      return;
    case 10:
      if (result == kCommandDone) {
        ObserverTaskCompleted();
      } else {
        ObserverStatus(code, priority);
        ObserverTaskCompleted();
        // Code 23 is the reason `Update` gives when the hosted server has ended by itself. Command
        // 16, which ends the hosting, is left out then; other failures need it.
        if (code != 23) {
          Command(16);
          ObserverRefresh(true);
        }
      }
      pendingCommand_ = 0;
      // Done after success and failure alike.
      session_.ReinitTimeoutTimer();
      return;
    case 11:
      if (result != kCommandDone) {
        ObserverStatus(code, priority);
        // The failed join is undone on the service here, as in `Command`; on a LAN there is
        // nothing to give back.
        if (IsServiceMode()) Forward(18);
      } else {
        if (session_.Spectator()) session_.StepCompleted(kStepDone, kNoLeaveReason, 0);
        roomFlag_ = true;
      }
      ObserverTaskCompleted();
      // Comes after the observer has heard of the completed task. A spectator announces the
      // spectators even when the join failed.
      if (session_.Spectator()) session_.AnnounceSpectators();
      pendingCommand_ = 0;
      return;
    case 31:
    case 32:
      // These two report their code even when they succeeded, so the caller has to pass a code
      // that fits the result.
      ObserverStatus(code, priority);
      ObserverTaskCompleted();
      ObserverRefresh(true);
      pendingCommand_ = 0;
      return;
    default:
      return;
  }
}

// Shows the refresh when the observer takes the prompt. When it does not, a hidden refresh is
// asked for, but not while a match upload task exists. A connection that is hosting stops doing so
// in either case.
void CNetworkInterface::ReportFailure(int code, int priority) {
  if (ObserverStatus(code, priority))
    ObserverRefresh(true);
  else if (GetTask(kTaskUploadMatchData) == nullptr)
    ObserverRefresh(false);
  if (GetConnectionState() == kConnectionHosting) Command(16);
}

// One tick of the front. `updating_` keeps it from being entered again, for example by an observer
// callback or a task, and it also shuts out `ReceiveArrivals` meanwhile. A leave reason set by the
// session's own poll is acted on in the same tick by the last `CheckLeave`.
void CNetworkInterface::Update() {
  if (updating_) return;
  updating_ = true;
  tasks_.Run();
  if (IsServiceMode()) pinger_.Poll();
  if (connection_ != nullptr) {
    const int event = connection_->Poll();
    switch (event) {
      case kEventLobbyLost: {
        // Read before the session is left and before any operation, since these can change the
        // state. Operation 16 then depends on what held when the lobby was lost.
        const bool hosting = connection_->State() == kConnectionHosting;
        session_.SetLeaveReason(17, 10);
        session_.CheckLeave();
        ObserverStatus(17, 10);
        ObserverRefresh(true);
        if (hosting) Forward(16);
        // The operations go straight to the connection and not through `Command`: command 21 would
        // destroy the connection, and the commands would overwrite `status_`. The closed object
        // stays until command 1 or 21.
        Forward(17);
        Forward(20);
        Forward(21);
        break;
      }
      // Only the game is left here; the lobby connection stays open, because the server's end does
      // not concern it.
      case kEventServerFinished:
        session_.SetLeaveReason(23, 9);
        session_.CheckLeave();
        ObserverStatus(23, 9);
        ObserverRefresh(true);
        break;
      case kEventServiceLost: {
        const bool hosting = connection_->State() == kConnectionHosting;
        // Losing the service ends the room too, so the flag goes before the session is left.
        roomFlag_ = false;
        session_.SetLeaveReason(50, 10);
        session_.CheckLeave();
        ObserverStatus(50, 10);
        ObserverRefresh(true);
        if (hosting) Forward(16);
        Forward(20);
        Forward(21);
        break;
      }
      default:
        break;
    }
  }
  session_.Poll();
  session_.CheckLeave();
  timers_.Poll();
  updating_ = false;
}

// Runs ticks on the calling thread until the exit task is gone; false when the limit passes first.
// It must not be called from within `Update`: the inner ticks would return at once and the wait
// would last to the limit.
bool CNetworkInterface::FinishExitGame() {
  const std::uint32_t start = timers_.Now();
  while (GetTask(kTaskExitGame) != nullptr) {
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it is 32
    // ms.
    if (timers_.Now() - start >= kExitGameLimitMs) return false;
    Update();
    // Asked again after the tick, so the wait ends without a last sleep once the task is gone.
    if (GetTask(kTaskExitGame) != nullptr) clock_.SleepMs(kExitStepMs);
  }
  return true;
}

int CNetworkInterface::ArrivalHandle() {
  return TheUdpMuxLayer().ArrivalHandle();
}

// Serves the session between ticks, one poll for each arrival. Tasks, connection and timers are
// left to `Update`. With 100 arrivals counted, 64 polls are made and the count is already taken.
void CNetworkInterface::ReceiveArrivals() {
  // The count is taken even when nothing runs, or the handle would stay
  // readable. The client reads one stream message a poll; a burst larger
  // than the cap waits for the next arrival or step.
  constexpr std::uint64_t kMostPolls = 64;
  const std::uint64_t arrivals = std::min(TheUdpMuxLayer().TakeArrivals(), kMostPolls);
  if (updating_ || arrivals == 0) return;
  updating_ = true;
  for (std::uint64_t i = 0; i < arrivals; ++i)
    session_.Poll();
  session_.CheckLeave();
  updating_ = false;
}

// A step still pending is failed with code 44 before the marks are cleared. Only session receivers
// are dropped; the lobby-level ones belong to the connection and stay.
void CNetworkInterface::ResetSession() {
  if (session_.StepStatus() == kStepPending) session_.StepCompleted(kStepFailed, 44, 1);
  session_.players.Broadcast(kClearSyncAlso);
  session_.spectators.Broadcast(kClearAll);
  if (session_.GameClient() != nullptr) session_.GameClient()->StopTimeSync();
  receivers_.ClearSession();
}

// Returns the player even when no task could be started, and null when the id is not in the lobby.
CLPlayer* CNetworkInterface::ChallengePlayer(std::uint16_t playerId) {
  auto* task = static_cast<cNTChallengePlayer*>(StartTask(kTaskChallengePlayer));
  CLPlayer* player = GetPlayer(playerId);
  if (task != nullptr) {
    if (player != nullptr)
      task->Start(playerId);
    else
      task->SetDone();
  }
  return player;
}

// Several challenges can run at once, so every task of the kind is looked at. Counting up the
// index relies on `SetDone` leaving the task in the list; if it were removed there, the next one
// would be skipped.
void CNetworkInterface::WithdrawChallenge(std::uint16_t playerId) {
  for (int i = 0; cNetworkTask* task = tasks_.Find(kTaskChallengePlayer, i); ++i) {
    auto* challenge = static_cast<cNTChallengePlayer*>(task);
    if (challenge->PlayerId() == playerId) challenge->SetDone();
  }
}

void CNetworkInterface::DisplayChallenge(const CSessionInfo& info, std::uint16_t playerId) {
  auto* task = static_cast<cNTDisplayChallenge*>(StartTask(kTaskDisplayChallenge));
  if (task != nullptr) task->Start(info, playerId);
}

void CNetworkInterface::StartJoinRoom(const CSessionInfo* info, bool asSpectator,
                                      bool waitForCreation) {
  auto* task = static_cast<cNTJoinRoom*>(StartTask(kTaskJoinRoom));
  if (task != nullptr) task->Start(info, asSpectator, waitForCreation);
}

// 1 only when the current folder is listed with kind 1. A folder missing from the list gives 0,
// like a LAN. The connection is used unchecked after the state test, so the state has to be below
// 4 whenever there is none.
std::uint8_t CNetworkInterface::InTournamentArea() const {
  if (!IsServiceMode() || GetConnectionState() < 4) return 0;
  const std::int32_t current = connection_->CurrentLobbyGroup();
  for (const ServiceFolder& folder : connection_->LobbyFolders())
    if (folder.groupId == current) return folder.kind == 1 ? 1 : 0;
  return 0;
}

// Asks for a folder of kind 1 for the tournament area and of kind 0 otherwise; -1 on a LAN or
// without a connection.
std::int32_t CNetworkInterface::TournamentOrLobbyId(bool toArea) const {
  if (connection_ == nullptr || !IsServiceMode()) return -1;
  return ChooseFolder(connection_->LobbyFolders(), toArea ? 1 : 0);
}

// The position is counted among folders of the same kind. 0 also stands for no service connection,
// so it does not prove that a folder is current.
int CNetworkInterface::CurrentLobbyIndex() const {
  if (connection_ == nullptr || !IsServiceMode()) return 0;
  return FolderIndexInKind(connection_->LobbyFolders(), connection_->CurrentLobbyGroup());
}

std::vector<ServiceFolder> CNetworkInterface::Lobbies() const {
  if (connection_ == nullptr || !IsServiceMode()) return {};
  return connection_->LobbyFolders();
}

std::int32_t CNetworkInterface::GetCurrentLobbyGroup() const {
  return connection_ != nullptr ? connection_->CurrentLobbyGroup() : -1;
}

void CNetworkInterface::RefreshLobbyFolders() {
  if (connection_ != nullptr && IsServiceMode()) connection_->RefreshLobbyFolders();
}

void CNetworkInterface::SetLobbyToJoin(std::int32_t id) {
  if (connection_ != nullptr) connection_->SetLobbyToJoin(id);
}

std::int32_t CNetworkInterface::LobbyToJoin() const {
  return connection_ != nullptr ? connection_->LobbyToJoin() : -1;
}

// Arms the relog task only if it already exists; none is started here. `taskFlag_` is cleared
// either way.
void CNetworkInterface::ArmRelog() {
  if (cNetworkTask* task = GetTask(kTaskRelog)) task->Arm();
  taskFlag_ = false;
}

// Match data goes to the service only, so a LAN game starts no task.
void CNetworkInterface::StartUploadMatch(int resultType, int colourFlag) {
  if (!IsServiceMode()) return;
  auto* task = static_cast<cNTUploadMatchData*>(StartTask(kTaskUploadMatchData));
  if (task != nullptr) task->StartUpload(resultType, colourFlag);
}

bool CNetworkInterface::IsSessionReachable(std::int32_t uid) const {
  // On a LAN every listed session counts as reachable.
  if (!IsServiceMode()) return true;
  // The pinger knows a session by its lobby id, the callers by its uid.
  const SessionParams* params = GetSessionParamsByUid(uid);
  // A uid that is no longer listed counts as unreachable.
  return params != nullptr && pinger_.IsReachable(params->id);
}

bool CNetworkInterface::CanJoinSession(std::int32_t sessionId) const {
  if (!IsServiceMode()) return true;
  // Without a connection the service answer is no, while a LAN always allows the join.
  return connection_ != nullptr && connection_->CanJoinSession(sessionId);
}

void CNetworkInterface::LeaveServiceRoom() {
  if (IsServiceMode() && connection_ != nullptr) connection_->LeaveGameRoom();
}

// On the service the state has to be past the lobby (4); a running game is enough in either mode.
bool CNetworkInterface::IsReadyForOnlinePlay() const {
  return (IsServiceMode() && GetConnectionState() > 4) || session_.InGameState() != 0;
}

std::int32_t CNetworkInterface::ActiveSessionUid() const {
  // State 5 is a service room; a LAN connection goes from its lobby (4)
  // straight to host mode (6).
  return GetConnectionState() >= 5 ? session_.info.uid : -1;
}

// The text lies inside the connection and is valid only until that is replaced or destroyed by
// command 1 or 21.
const char* CNetworkInterface::GetOwnUserName() const {
  return connection_ != nullptr ? connection_->nickname : "";
}

// Null or empty text leaves the present name as it is, and the name is cut to the nickname field.
void CNetworkInterface::SetOwnUserName(const char* name) {
  if (connection_ != nullptr && name != nullptr && name[0] != '\0')
    CopyInto(connection_->nickname, name);
}

void CNetworkInterface::SetPassword(const char* text) {
  if (connection_ != nullptr && text != nullptr && text[0] != '\0')
    CopyInto(connection_->password, text);
}

// Unlike name and password, null or empty text clears an identifier here, so old ones do not carry
// over.
void CNetworkInterface::SetGameIdentifiers(const char* gameId, const char* tournamentGameId) {
  if (connection_ == nullptr) return;
  CopyInto(connection_->gameId, gameId);
  CopyInto(connection_->tournamentGameId, tournamentGameId);
}

const char* CNetworkInterface::GetGameIdentifier(bool tournament) const {
  if (connection_ == nullptr) return "";
  return tournament ? connection_->tournamentGameId : connection_->gameId;
}

// -1 means not connected. A connection that has no id yet gives 0xFFFF, which arrives here as
// 65535 and not as -1.
int CNetworkInterface::GetOwnPlayerId() const {
  return IsConnected() ? connection_->OwnPlayerId() : -1;
}

bool CNetworkInterface::GetOwnPlayerRecord(PlayerInfoRecord& out) const {
  if (connection_ == nullptr) return false;
  out = connection_->ownRecord;
  return true;
}

// Looks the session up by its lobby id; the ByUid variants take the uid. The pointer leads into
// the listed session, so it should not be kept beyond the list entry.
CSessionInfo* CNetworkInterface::GetSessionInfo(std::int32_t sessionId) const {
  CSession* s = connection_ != nullptr ? connection_->sessions.FindSession(sessionId) : nullptr;
  return s != nullptr ? &s->info : nullptr;
}

SessionParams* CNetworkInterface::GetSessionParams(std::int32_t sessionId) const {
  CSession* s = connection_ != nullptr ? connection_->sessions.FindSession(sessionId) : nullptr;
  return s != nullptr ? &s->params : nullptr;
}

CSessionInfo* CNetworkInterface::GetSessionInfoByUid(std::int32_t uid) const {
  CSession* s = connection_ != nullptr ? connection_->sessions.FindByUid(uid) : nullptr;
  return s != nullptr ? &s->info : nullptr;
}

SessionParams* CNetworkInterface::GetSessionParamsByUid(std::int32_t uid) const {
  CSession* s = connection_ != nullptr ? connection_->sessions.FindByUid(uid) : nullptr;
  return s != nullptr ? &s->params : nullptr;
}

std::int32_t CNetworkInterface::FindSessionOfPlayer(const char* name) const {
  return connection_ != nullptr ? connection_->sessions.FindSessionOfPlayer(name) : -1;
}

// On the service the creator is known by name, without case. On a LAN the address decides,
// compared exactly, and an entry that only watches is passed over even if it has the host's
// address.
const SessionPlayerEntry* CNetworkInterface::FindSessionCreator(std::int32_t sessionId) const {
  CSession* s = connection_ != nullptr ? connection_->sessions.FindSession(sessionId) : nullptr;
  if (s == nullptr) return nullptr;
  for (int i = 0; i < s->players.Count(); ++i) {
    const auto* entry = static_cast<const SessionPlayerEntry*>(s->players.GetAt(i));
    if (IsServiceMode()
            ? strcasecmp(entry->name, s->params.creator) == 0
            : entry->spectator == 0 && std::strcmp(entry->address1, s->params.address1) == 0)
      return entry;
  }
  return nullptr;
}

// The first player who is neither spectator nor creator. Sessions with a bit of 0x3000 set give
// null even when such a player is listed.
const SessionPlayerEntry* CNetworkInterface::FindSessionOpponent(std::int32_t sessionId) const {
  CSession* s = connection_ != nullptr ? connection_->sessions.FindSession(sessionId) : nullptr;
  if (s == nullptr || (s->info.flags & 0x3000) != 0) return nullptr;
  for (int i = 0; i < s->players.Count(); ++i) {
    const auto* entry = static_cast<const SessionPlayerEntry*>(s->players.GetAt(i));
    if (entry->spectator == 0 && strcasecmp(entry->name, s->params.creator) != 0) return entry;
  }
  return nullptr;
}

// On a LAN two players may use the same name, so the address has to match too, and a null address
// finds nobody. On the service the name alone decides.
std::uint16_t CNetworkInterface::FindPlayerId(const char* name, const char* address) const {
  if (connection_ == nullptr || name == nullptr) return 0xFFFF;
  for (int i = 0; i < connection_->players.Count(); ++i) {
    const CLPlayer* p = connection_->players.At(i);
    if (strcasecmp(p->name, name) != 0) continue;
    if (!IsServiceMode() && (address == nullptr || std::strcmp(p->externalAddress, address) != 0))
      continue;
    return p->id;
  }
  return 0xFFFF;
}

CLPlayer* CNetworkInterface::GetPlayer(std::uint16_t playerId) const {
  return connection_ != nullptr ? connection_->players.FindById(playerId) : nullptr;
}

// Sets every lobby player's mark back to -1, its starting value, and ends the request task. The
// returned task tells the caller that a request was running; null means none.
cNetworkTask* CNetworkInterface::CancelResumeRequests() {
  if (connection_ != nullptr) {
    for (int i = 0; i < connection_->players.Count(); ++i)
      connection_->players.At(i)->resumeMark = -1;
  }
  cNetworkTask* task = GetTask(kTaskResumeGame);
  if (task != nullptr) task->SetDone();
  return task;
}

// Players are searched before spectators.
CPlayer* CNetworkInterface::FindSessionPlayer(std::uint16_t id) const {
  CPlayer* player = session_.players.FindById(id);
  return player != nullptr ? player : session_.spectators.FindById(id);
}

CPlayer* CNetworkInterface::GetSessionMaster() const {
  return session_.InGameState() != 0 ? session_.players.FindById(session_.MasterId()) : nullptr;
}

// The player who is not the master, in a game of exactly two: with the master at index 0 the
// result is (0 + 1) % 2 = 1, at index 1 it is 0.
CPlayer* CNetworkInterface::NextSessionPlayer() const {
  if (session_.InGameState() == 0 || session_.players.Count() != 2) return nullptr;
  const int master = session_.players.Find(session_.MasterId());
  return master < 0 ? nullptr : session_.players.At((master + 1) % 2);
}

// In a game the session knows who hosts. Before that, the own name is compared without case with
// the creator in the session's parameters.
bool CNetworkInterface::IsSessionHost() const {
  if (session_.InGameState() != 0) return session_.IsHost();
  return strcasecmp(GetOwnUserName(), session_.params.creator) == 0;
}

// Null or empty text removes the password. The flag is taken from the stored copy, so the two
// cannot disagree.
void CNetworkInterface::SetSessionPassword(const char* text) {
  CopyInto(session_.params.password, text);
  // The flag says that a password is needed.
  session_.params.passwordFlag = session_.params.password[0] != '\0' ? 1 : 0;
}

void CNetworkInterface::CreateGameSession(std::int32_t maxPlayers, std::int32_t maxSpectators,
                                          bool privateSession, std::int32_t flags,
                                          std::uint8_t hostColour, std::int32_t time1,
                                          std::int32_t time2, std::int32_t time3,
                                          std::int32_t eventId, std::int32_t minRating,
                                          std::int32_t maxRating, std::int32_t uid,
                                          std::uint16_t port) {
  // Holds the longest dotted IPv4 text, 15 characters, and its terminator. The connection's own
  // address is preferred; the machine's local one is used when that is still empty.
  char local[16] = {};
  if (connection_ != nullptr && connection_->ownAddress1[0] != '\0')
    CopyInto(local, connection_->ownAddress1);
  else
    GetLocalIpText(local);
  // Each session made on one connection gets the next number, starting at 1, which goes into its
  // naming. Without a connection it is 1 every time.
  const int counter = connection_ != nullptr ? connection_->NextSessionNumber() : 1;
  SessionSetup setup =
      NameGameSession(GetOwnUserName(), local, counter, IsServiceMode(), privateSession);
  setup.port = port;
  setup.maxPlayers = maxPlayers;
  setup.maxSpectators = maxSpectators;
  setup.flags = flags;
  setup.hostColour = hostColour;
  setup.time1 = time1;
  setup.time2 = time2;
  setup.time3 = time3;
  setup.eventId = eventId;
  setup.minRating = minRating;
  setup.maxRating = maxRating;
  setup.uid = uid;
  session_.CreateSession(setup);
}

std::string CNetworkInterface::ChallengeText(const CSessionInfo* info) {
  if (info == nullptr) return {};
  // Five 32-bit numbers of at most 11 characters with four spaces make 59 characters, so the text
  // is never cut.
  char text[80];
  std::snprintf(text, sizeof text, "%d %d %d %d %d", info->flags, info->uid, info->eventId,
                info->time1, info->time2);
  return text;
}

// Goes to the lobby only, and on every call, even with an unchanged state.
void CNetworkInterface::SetLobbyState(std::uint8_t state) {
  if (connection_ == nullptr) return;
  connection_->ownRecord.state = state;
  PublishPlayerInfo();
}

void CNetworkInterface::SetPlayerStatus(std::uint16_t status) {
  // An unchanged status sends nothing, so callers may set it repeatedly at no cost. A change goes
  // to the lobby and to the players of the session.
  if (connection_ == nullptr || connection_->ownRecord.status == status) return;
  connection_->ownRecord.status = status;
  PublishPlayerInfo();
  session_.SendPlayerData();
}

void CNetworkInterface::SetPlayerStats(std::uint16_t stat1, std::uint16_t stat2, std::uint8_t stat3,
                                       std::int32_t value) {
  if (connection_ == nullptr) return;
  connection_->ownRecord.stat1 = stat1;
  connection_->ownRecord.stat2 = stat2;
  connection_->ownRecord.stat3 = stat3;
  connection_->ownRecord.value = value;
  // Published once, after all four values are set, so the others never see a half-changed record.
  PublishPlayerInfo();
  session_.SendPlayerData();
}

void CNetworkInterface::PublishPlayerInfo() {
  if (connection_ != nullptr) connection_->PublishOwnRecord();
}

bool CNetworkInterface::RegisterReceiver(int type, CNetworkMessage* receiver) {
  return receivers_.RegisterSession(type, receiver);
}

// Lobby receivers are kept by the connection and vanish with it: after command 1 or 21 they have
// to be registered again. False without a connection.
bool CNetworkInterface::RegisterLobbyReceiver(int type, CNetworkMessage* receiver) {
  return connection_ != nullptr && connection_->receivers.RegisterLobby(type, receiver);
}

// Gives the moves of one colour to the players who have it. The host's colour belongs to the
// master alone. In an exhibition the other colour belongs to everybody else, otherwise to the
// second of two players; with no such player nothing is set.
void CNetworkInterface::SetMoveReceiver(CNetworkMessage* moveMessage, std::uint8_t colour) {
  if (colour == session_.info.hostColour) {
    if (CPlayer* master = session_.players.FindById(session_.MasterId()))
      master->moveReceiver = moveMessage;
    return;
  }
  if ((session_.info.flags & kSessionExhibition) != 0) {
    for (int i = 0; i < session_.players.Count(); ++i) {
      CPlayer* p = session_.players.At(i);
      if (p->id != session_.MasterId()) p->moveReceiver = moveMessage;
    }
    return;
  }
  if (CPlayer* other = NextSessionPlayer()) other->moveReceiver = moveMessage;
}

void CNetworkInterface::SendToLobby(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                                    int length) {
  if (connection_ != nullptr) connection_->SendLobbyFrame(toOne, target, frame, length);
}

// False tells the caller that the message did not go as chat lines.
bool CNetworkInterface::SendThroughChat(CNetworkMessage& message) {
  return IsServiceMode() && connection_ != nullptr && connection_->SendThroughChat(message);
}

// A closed connection (state 0) gives false and leaves the outputs untouched. Both buffers must
// hold `kAddressTextSize` characters.
bool CNetworkInterface::OwnLobbyRecord(PlayerInfoRecord& record, char address1[kAddressTextSize],
                                       char address2[kAddressTextSize]) {
  if (connection_ == nullptr || connection_->State() == 0) return false;
  record = connection_->ownRecord;
  std::snprintf(address1, kAddressTextSize, "%s", connection_->ownAddress1);
  std::snprintf(address2, kAddressTextSize, "%s", connection_->ownAddress2);
  return true;
}

CSession* CNetworkInterface::ListedSession(std::int32_t id) {
  return connection_ != nullptr ? connection_->sessions.FindSession(id) : nullptr;
}

CSession* CNetworkInterface::ListedSessionByUid(std::int32_t uid) {
  return connection_ != nullptr ? connection_->sessions.FindByUid(uid) : nullptr;
}

// The change record is always empty here, even for session events such as the pinger's 1006; the
// observer gets only the numbers.
void CNetworkInterface::OnPlayersChanged(int event, int data, int extra) {
  if (observer_ != nullptr) observer_->OnPlayersChanged(event, data, extra, {});
}

void CNetworkInterface::SendStateToSpectator(bool started, std::uint16_t playerId) {
  if (observer_ != nullptr) observer_->SendStateToSpectator(started, playerId);
}

void CNetworkInterface::ToggleLadderColour() {
  if (observer_ != nullptr) observer_->ToggleLadderColour();
}

// Whether the observer took the prompt is not passed on here; `ReportFailure` is the way for
// callers who need a refresh to follow from it.
void CNetworkInterface::SetStatus(int code, int priority) {
  ObserverStatus(code, priority);
}

void CNetworkInterface::RequestRefresh(bool show) {
  ObserverRefresh(show);
}

void CNetworkInterface::BeginGame() {
  if (observer_ != nullptr) observer_->BeginGame(0, 1);
}

void CNetworkInterface::EnableSimulWindow() {
  if (observer_ != nullptr) observer_->EnableSimulWindow();
}

}  // namespace qv
