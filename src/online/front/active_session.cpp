/*
 * Runs one network game session as a small state machine. StartStep begins a numbered step,
 * pendingStep_ remembers it while the server or the peers answer, and StepCompleted settles it
 * according to whichever step is pending. inGameState_ is 0 without a session, 1 once connected
 * and 2 once the game is locked and started, and several helpers return early on it, so its order
 * against pendingStep_ matters. Player, readiness and synchronisation events feed TryStartGame and
 * CheckAllSynchronised, which let only the host move the game forward. Failures noted through
 * SetLeaveReason take effect later, in CheckLeave.
 */
#include "online/front/active_session.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "net/game_client.h"

namespace qv {
namespace {

// N is deduced from the array, so the text is cut to N - 1 characters and stays terminated. The
// "%s" format keeps percent signs in user-chosen names literal.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

template <std::size_t N>
void SetField(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text != nullptr ? text : "");
}

// The game is flagged to start this long after the last player synchronised.
std::uint32_t StartDelay(bool service) {
  return service ? 6000 : 1500;
}
// A spectator synchronised later gets the start time while this much is left.
std::uint32_t SpectatorMargin(bool service) {
  // Half the start delay in both modes. With a start set 6000 ahead on the service, a spectator
  // synchronising with 2500 left is sent nothing, since 2500 is not above 3000.
  return service ? 3000 : 750;
}

}  // namespace

std::uint32_t DrawRandomId() {
  std::random_device device;
  std::uint32_t value = 0;
  // Zero is drawn again because CreateSession reads a uid of 0 as "none given".
  while (value == 0)
    value = static_cast<std::uint32_t>(device());
  return value;
}

std::string MakeSessionSecret() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  // sizeof counts the terminating null: 62 characters give 63, and 63 - 2 = 61 is the index of the
  // last character, '9'. A larger bound could put a null into the secret.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string secret;
  for (int i = 0; i < kSessionSecretLength; ++i)
    secret.push_back(kAlphabet[pick(device)]);
  return secret;
}

// Fills only name, creator, address and perhaps the password; the rest keeps the defaults of
// SessionSetup. Null texts count as empty, and the name is cut to 32 characters.
SessionSetup NameGameSession(const char* ownName, const char* localAddress, int counter,
                             bool serviceMode, bool privateSession) {
  SessionSetup setup;
  const std::string nick = ownName != nullptr ? ownName : "";
  std::string address = localAddress != nullptr ? localAddress : "";
  char name[33];
  if (serviceMode) {
    std::snprintf(name, sizeof name, "%s %d", nick.c_str(), counter);
  } else {
    const auto dot = address.rfind('.');
    // An address without a dot is used whole. With nick "Rook", an address ending in ".25" and
    // counter 3, the name becomes "Rook25 3".
    const std::string tail = dot == std::string::npos ? address : address.substr(dot + 1);
    std::snprintf(name, sizeof name, "%s%s %d", nick.c_str(), tail.c_str(), counter);
  }
  setup.name = name;
  setup.creator = nick;
  setup.address = address;
  // An empty password is what marks an open session: CreateSession derives passwordFlag from it.
  if (privateSession) setup.password = MakeSessionSecret();
  return setup;
}

// The timers are only configured here, not started. The keep-alive is added by CommonReset, the
// other two when a step needs them.
CActiveSession::CActiveSession(IActiveSessionHost& host) : host_(host) {
  timeoutTimer_.Init(false, kStepTimeoutMs);
  keepAliveTimer_.Init(true, kKeepAliveMs);
  delayTimer_.Init(false, kServiceConnectDelayMs);
  SetSessionMessageSink(this);
}

// The timers and the client's listener refer back to this object, so they are taken out of the
// manager and the client is closed before the members go away.
CActiveSession::~CActiveSession() {
  CNetworkTimerManager& timers = host_.Timers();
  for (StepTimer* timer : {&timeoutTimer_, &keepAliveTimer_, &delayTimer_}) {
    if (timer->Registered()) timers.Remove(timer->Handle());
  }
  if (gameClient_ != nullptr) {
    gameClient_->Disconnect();
    gameClient_->Close();
    host_.FreeGameClient(gameClient_);
  }
  // Another session may have registered itself as the sink in the meantime; its registration must
  // stay.
  if (SessionMessageSink() == this) SetSessionMessageSink(nullptr);
}

std::int32_t CActiveSession::MakeSessionUid() {
  // 0 and -1 stand for no session where a session's id is asked for.
  std::int32_t uid = 0;
  while (uid == 0 || uid == -1)
    uid = static_cast<std::int32_t>(DrawRandomId());
  return uid;
}

void CActiveSession::CreateSession(const SessionSetup& setup) {
  params.Clear(!host_.ServiceMode());
  params.id = setup.id;
  SetField(params.name, setup.name);
  SetField(params.creator, setup.creator);
  SetField(params.address1, setup.address);
  params.port = setup.port;
  params.maxPlayers = setup.maxPlayers;
  params.maxSpectators = setup.maxSpectators;
  SetField(params.password, setup.password);
  params.passwordFlag = setup.password.empty() ? 0 : 1;
  // Replaces the whole description, so it has to come before the assignments to single info fields
  // below.
  info = CSessionInfo(setup.flags);
  info.hostColour = setup.hostColour;
  info.time1 = setup.time1;
  info.time2 = setup.time2;
  info.time3 = setup.time3;
  info.uid = setup.uid != 0 ? setup.uid : MakeSessionUid();
  info.maxSpectators = setup.maxSpectators;
  info.port = setup.port;
  info.eventId = setup.eventId;
  info.minRating = setup.minRating;
  info.maxRating = setup.maxRating;
  CommonReset();
}

// Makes this session a copy of a listed one, ready for ConnectToServer, which takes address and
// password from params. It ends in CommonReset, which clears the pending step, so it must run
// before a step is marked pending.
void CActiveSession::InitFromListedSession(const CSession& listed) {
  // On the service a spectator connects to the addresses and port in the listing's info, a player
  // to those in its params.
  const bool viaInfo = host_.ServiceMode() && spectator_ != 0;
  params.Clear(!host_.ServiceMode());
  params.id = listed.params.id;
  SetField(params.name, listed.params.name);
  SetField(params.creator, listed.params.creator);
  SetField(params.address1, viaInfo ? listed.info.address1 : listed.params.address1);
  SetField(params.address2, viaInfo ? listed.info.address2 : listed.params.address2);
  params.port = static_cast<std::uint16_t>(viaInfo ? listed.info.port : listed.params.port);
  params.maxPlayers = listed.params.maxPlayers;
  params.maxSpectators = listed.params.maxSpectators;
  params.passwordFlag = listed.params.passwordFlag;
  if (listed.params.passwordFlag != 0) SetField(params.password, joinPassword_);
  // Wiped whether or not the session wanted a password, so that it cannot reach a later join.
  std::memset(joinPassword_, 0, sizeof joinPassword_);
  params.timed = listed.params.timed;
  const CSessionInfo copy = listed.info;
  info = copy;
  std::strcpy(info.address1, "0.0.0.0");
  std::strcpy(info.address2, "0.0.0.0");
  info.spectatorCount = 0;
  CommonReset();
}

void CActiveSession::SetJoinPassword(const char* text) {
  SetField(joinPassword_, text);
}

// Returns the state to "no session, nothing pending" for both ways of setting one up. It leaves
// spectator_, hosting_ and gameClient_ as they are.
void CActiveSession::CommonReset() {
  players.Reset();
  spectators.Reset();
  ownId_ = 0xFFFF;
  masterId_ = 0xFFFF;
  RemoveTimeout();
  clockRunning_ = 0;
  masterEnabled_ = 0;
  exhibitionHostRegistered_ = 0;
  inGameState_ = 0;
  pendingStep_ = 0;
  stepStatus_ = kStepDone;
  leaveCode_ = kNoLeaveReason;
  // This class removes the keep-alive only in the destructor, so a second session may find it
  // still registered and must not add it twice.
  if (!keepAliveTimer_.Registered()) host_.Timers().Add(&keepAliveTimer_);
}

void CActiveSession::RegisterTimeout() {
  // A timer already running keeps its old deadline; it is not restarted.
  if (!timeoutTimer_.Registered()) host_.Timers().Add(&timeoutTimer_);
}

void CActiveSession::RemoveTimeout() {
  if (timeoutTimer_.Registered()) host_.Timers().Remove(timeoutTimer_.Handle());
}

// Fails a step before any connection exists. It reports nothing through CompleteCommand and leaves
// pendingStep_ alone; OnDelay turns such a failure into a reported one.
void CActiveSession::FailNow(int /*step*/) {
  stepStatus_ = kStepFailed;
  host_.SetLobbyState(0);
}

// Host, join, lock and synchronise can stay pending until StepCompleted; unlock and leave finish
// within the call, and resync leaves the step state untouched.
void CActiveSession::StartStep(int step) {
  switch (step) {
    case kStepHost:
    case kStepJoin:
      if (step == kStepJoin) {
        joinId_ = host_.SelectedSessionId();
        if (joinId_ < 0 || host_.ListedSession(joinId_) == nullptr) {
          host_.ClearSelectedSession();
          FailNow(step);
          return;
        }
        // On a LAN the listing is copied now. On the service params must already be filled when
        // the delay ends, because ContinueJoin does not fill them.
        if (!host_.ServiceMode()) InitFromListedSession(*host_.ListedSession(joinId_));
      }
      if (host_.ServiceMode()) {
        // The service needs a moment before the connection; wait on a timer.
        pendingStep_ = step;
        // Marked pending before the wait so that OnDelay can tell whether the step is still
        // wanted, and so that Poll holds back until delayedStep_ is cleared.
        stepStatus_ = kStepPending;
        delayedStep_ = step;
        if (!delayTimer_.Registered()) host_.Timers().Add(&delayTimer_);
        return;
      }
      if (step == kStepHost)
        ContinueHost();
      else
        ContinueJoin();
      return;
    case kStepLock:
      // A spectator has no say in locking; it enters the started state at once and nothing becomes
      // pending.
      if (spectator_ != 0) {
        inGameState_ = 2;
        return;
      }
      pendingStep_ = kStepLock;
      stepStatus_ = kStepPending;
      if (inGameState_ == 2) {
        StepCompleted(kStepDone, kNoLeaveReason, 0);
      } else {
        // The host's answer arrives as OnGameStarted(true). Without it the time-out ends the step
        // with code 25.
        if (gameClient_ != nullptr) gameClient_->LockSession(true);
        RegisterTimeout();
      }
      return;
    case kStepUnlock:
      // Only the host asks the server, but the local state falls back to 1 for everyone without
      // waiting for an answer.
      if (hosting_ != 0 && gameClient_ != nullptr) gameClient_->LockSession(false);
      stepStatus_ = kStepDone;
      pendingStep_ = 0;
      inGameState_ = 1;
      return;
    case kStepLeave:
      // Must come first: CloseGameClient returns early once inGameState_ is 0 and no host or join
      // step is pending.
      CloseGameClient();
      stepStatus_ = kStepDone;
      pendingStep_ = 0;
      inGameState_ = 0;
      host_.SetLobbyState(0);
      return;
    case kStepSynchronise:
      pendingStep_ = kStepSynchronise;
      stepStatus_ = kStepPending;
      if (gameClient_ != nullptr) gameClient_->StartTimeSync();
      // Forgets the previous game's start time, which OnSpectatorSynchronised could otherwise send
      // to a spectator.
      startTime_ = 0;
      return;
    case kStepResync:
      if ((inGameState_ == 1 || inGameState_ == 2) && gameClient_ != nullptr)
        gameClient_->StartTimeSync();
      return;
    default:
      return;
  }
}

void CActiveSession::OnDelay() {
  const int step = delayedStep_;
  // Cleared before anything else because Poll does nothing for a host or join step while it is
  // nonzero.
  delayedStep_ = 0;
  if (pendingStep_ != step) return;  // the step ended while it waited
  if (step == kStepHost)
    ContinueHost();
  else if (step == kStepJoin)
    ContinueJoin();
  // Failing after the command went pending completes it as a failure.
  if (stepStatus_ == kStepFailed) {
    // StepCompleted acts on pendingStep_, so the step must be set there for the failure to reach
    // CompleteCommand. Code 20 stands for a failed host step, 21 for a failed join.
    pendingStep_ = step;
    StepCompleted(kStepFailed, step == kStepHost ? 20 : 21, 6);
  }
}

void CActiveSession::ContinueHost() {
  if (!ConnectToServer(nullptr, false)) {
    FailNow(kStepHost);
    return;
  }
  pendingStep_ = kStepHost;
  stepStatus_ = kStepPending;
  RegisterTimeout();
}

void CActiveSession::ContinueJoin() {
  // Looked up again because the listing may have gone while the step waited on the timer.
  const CSession* listed = host_.ListedSession(joinId_);
  if (listed == nullptr) {
    host_.ClearSelectedSession();
    FailNow(kStepJoin);
    return;
  }
  host_.ClearSelectedSession();
  if (!ConnectToServer(listed, false)) {
    FailNow(kStepJoin);
    return;
  }
  connectResult_ = kConnecting;
  pendingStep_ = kStepJoin;
  stepStatus_ = kStepPending;
  RegisterTimeout();
}

// Creates a client and starts its connection; a null listing means this user hosts. True only says
// that the attempt began: the outcome arrives later through SetConnectResult. Until ConnectEx
// accepts, the client belongs to this function, which closes and frees it on refusal.
bool CActiveSession::ConnectToServer(const CSession* listed, bool useSecondAddress) {
  PlayerInfoRecord own;
  char address1[kAddressTextSize] = {};
  char address2[kAddressTextSize] = {};
  if (!host_.OwnLobbyRecord(own, address1, address2)) return false;
  IGameClient* client = host_.MakeGameClient();
  if (client == nullptr) return false;
  client->SetListener(&clientListener_);
  client->Open();
  connectResult_ = kConnecting;
  // Cleared for each attempt and set again only after a hosting attempt was accepted, so IsHost is
  // false after a refused one.
  hosting_ = 0;
  CInetMuxAddr server;
  if (listed == nullptr) {
    server.SetAddressByName(params.address1, kGameServerChannel);
  } else {
    server.SetAddressByName(useSecondAddress ? params.address2 : params.address1,
                            kGameServerChannel);
    const bool servicePort = host_.ServiceMode() && !useSecondAddress;
    // The listing's own port applies only to the first address on the service; otherwise the fixed
    // LAN port is used.
    server.SetRealPort(servicePort ? static_cast<std::uint16_t>(listed->info.port) : kLanUdpPort);
  }
  const std::uint8_t userData[20] = {};
  const std::int16_t result = client->ConnectEx(
      host_.OwnUserName(), server, params.password, spectator_ != 0, kSessionVersion, userData,
      static_cast<std::uint32_t>(info.uid), address1, address2);
  if (result < 0) {
    client->Close();
    host_.FreeGameClient(client);
    return false;
  }
  gameClient_ = client;
  if (listed == nullptr) hosting_ = 1;
  return true;
}

// Ends the pending step; with nothing pending the call does nothing, so a late answer has no
// effect. Code 25 means the time-out fired, which is handled apart because its timer is already
// unregistered.
void CActiveSession::StepCompleted(int result, int code, int priority) {
  switch (pendingStep_) {
    case kStepHost:
    case kStepJoin: {
      const int step = pendingStep_;
      stepStatus_ = result;
      if (result == kStepDone) {
        // Set before SendPlayerData, which sends nothing while the state is 0.
        inGameState_ = 1;
        RemoveTimeout();
        if (gameClient_ != nullptr) gameClient_->StartTimeSync();
        SendPlayerData();
        if (step == kStepHost && !host_.ServiceMode()) host_.SetLobbyState(5);
      } else {
        if (code != 25) RemoveTimeout();
        // pendingStep_ must still hold the step here. The state is 0 during a host or join step,
        // and CloseGameClient would otherwise return without freeing the client.
        CloseGameClient();
        host_.SetLobbyState(0);
      }
      pendingStep_ = 0;
      // pendingStep_ is cleared first, so a step started from inside this callback is not wiped
      // afterwards. A spectator's successful join is not reported here.
      if (!(result == kStepDone && spectator_ != 0)) host_.CompleteCommand(result, code, priority);
      return;
    }
    case kStepLock:
      stepStatus_ = result;
      pendingStep_ = 0;
      if (result == kStepDone) {
        inGameState_ = 2;
        RemoveTimeout();
        CLoadRaceMessage race;
        race.Init(kNoPlayer);
        if (race.Filled()) race.Send(false);
      } else if (code == 25) {
        // A lock that times out gives up the session. Other failures, such as code 42 when a
        // player withdraws readiness, only stop the timer and leave the state as it was, so
        // TryStartGame can lock again.
        StartStep(kStepUnlock);
        StartStep(kStepLeave);
        host_.ReportFailure(38, 7);
      } else {
        RemoveTimeout();
      }
      return;
    case kStepSynchronise:
      stepStatus_ = result;
      pendingStep_ = 0;
      if (result == kStepDone)
        clockRunning_ = 1;
      else if (gameClient_ != nullptr)
        gameClient_->StopTimeSync();
      // Spectators are marked whether the step succeeded or failed.
      spectators.Broadcast(kMarkSynchronised);
      return;
    default:
      return;
  }
}

void CActiveSession::OnStepTimeout() {
  // The timer has fired and is no longer registered.
  StepCompleted(kStepFailed, 25, 8);
}

void CActiveSession::OnKeepAlive() {
  // The timer may outlive a session, so nothing is sent while there is none.
  if (inGameState_ <= 0) return;
  CKeepAliveMessage alive;
  alive.Init(ownId_);
  alive.Send(false);
}

// Lets the client do its network work. A failed connection is only noted by SetConnectResult and
// is acted on at the next call, so the client is not freed from within its own Poll.
void CActiveSession::Poll() {
  if (pendingStep_ == kStepHost || pendingStep_ == kStepJoin) {
    if (delayedStep_ != 0) return;  // still waiting to connect
    if (connectResult_ == kConnecting || connectResult_ == kRegistered) {
      if (gameClient_ != nullptr) gameClient_->Poll();
    } else if (connectResult_ == kConnectFailed) {
      StepCompleted(kStepFailed, hosting_ != 0 ? 20 : 21, 6);
    }
    return;
  }
  if (inGameState_ != 0 && gameClient_ != nullptr) gameClient_->Poll();
}

void CActiveSession::CheckLeave() {
  if (leaveCode_ == kNoLeaveReason) return;
  // Reason 39 during connecting is reported as 28. A join then ends with CompleteCommand(0, 28,
  // 5), and as that brings the state to 0, the block for a running session below is skipped.
  if ((pendingStep_ == kStepHost || pendingStep_ == kStepJoin) && leaveCode_ == 39)
    SetLeaveReason(28, 5);
  const int code = leaveCode_;
  const int priority = leavePriority_;
  // Taken and cleared before acting on it, so one reason ends a session once and a reason stored
  // during the steps below is kept for the next update.
  leaveCode_ = kNoLeaveReason;
  if (pendingStep_ != 0) StepCompleted(kStepFailed, code, priority);
  if (inGameState_ != 0) {
    // Codes 23 and 17 end the session without a failure report.
    if (code != 23 && code != 17) host_.ReportFailure(code, priority);
    StartStep(kStepLeave);
    if (host_.ServiceMode()) host_.Command(18);
  }
}

// Winds the session down at once. From state 2 the loop needs two rounds: unlocking, or simply
// setting the state when the connection is not in state 7, gives 1, and leaving then gives 0.
void CActiveSession::LeaveSession() {
  if (pendingStep_ != 0) StepCompleted(kStepFailed, 45, 10);
  pendingStep_ = 0;
  while (inGameState_ != 0) {
    if (inGameState_ == 1)
      StartStep(kStepLeave);
    else if (host_.ConnectionState() == 7)
      StartStep(kStepUnlock);
    else
      inGameState_ = 1;
  }
}

void CActiveSession::AddPlayer(std::uint16_t id, const char* name, bool isSelf, const char* text1,
                               const char* text2) {
  players.AddPlayer(id, name, text1, text2);
  // Counted before the exhibition check below, which compares the total including this arrival.
  ++params.playerCount;
  // A spectator only keeps the list; it neither completes steps nor announces readiness here.
  if (spectator_ != 0) return;
  if (isSelf) {
    ownId_ = id;
    if ((info.flags & kSessionExhibition) != 0) exhibitionHostRegistered_ = 1;
    return;
  }
  if (host_.ServiceMode() || (info.flags & kSessionLanLobby) != 0) {
    if ((info.flags & kSessionExhibition) != 0) {
      // The exhibition starts once the lobby lists all its players. The
      // host made the session itself, so its params carry no lobby id: the
      // listing is found by the session's uid.
      const CSession* listed = host_.ListedSessionByUid(info.uid);
      // If the lobby lists four players, the third arrival gives 3 against 4 and changes nothing,
      // while the fourth completes the step and sends readiness.
      if (listed != nullptr && listed->params.playerCount == params.playerCount &&
          params.playerCount > 1) {
        StepCompleted(kStepDone, kNoLeaveReason, 0);
        SendPlayerReady(true);
        exhibitionHostRegistered_ = 0;
      }
    } else if (pendingStep_ != 0) {
      StepCompleted(kStepDone, kNoLeaveReason, 0);
    }
  }
  // Readiness is sent again at each arrival so that the newcomer learns it. The host of an
  // exhibition is left out, as it announces itself above once the players are complete.
  if (!(IsHost() && (info.flags & kSessionExhibition) != 0)) SendPlayerReady(true);
}

void CActiveSession::AddSpectator(std::uint16_t id, const char* name, bool isSelf,
                                  const char* text1, const char* text2) {
  spectators.AddPlayer(id, name, text1, text2);
  ++params.spectatorCount;
  if (spectator_ != 0) {
    if (isSelf) {
      ownId_ = id;
      SendPlayerReady(true);
    }
  } else if (IsHost()) {
    CPlayer* self = players.FindById(ownId_);
    // Repeats the host's current readiness, because the new spectator missed the earlier message.
    SendPlayerReady(self != nullptr && self->ready != 0);
    host_.SendStateToSpectator(inGameState_ == 2, id);
    ++info.spectatorCount;
    SendSessionInfo();
  }
  host_.OnPlayersChanged(1008, id, 0);
}

void CActiveSession::RemovePlayer(std::uint16_t id) {
  if (spectators.FindById(id) != nullptr) {
    spectators.RemoveByKey(id);
    --params.spectatorCount;
    if (info.spectatorCount > 0) --info.spectatorCount;
    host_.OnPlayersChanged(1010, id, 0);
    SendSessionInfo();
    return;
  }
  CPlayer* player = players.FindById(id);
  if (player == nullptr) return;
  const bool exhibition = (info.flags & kSessionExhibition) != 0;
  if (id != ownId_) {
    if (inGameState_ == 1 && !exhibition) {
      // Losing the opponent between games ends an ordinary session. The record stays for now;
      // CheckLeave closes the client and empties the lists.
      SetLeaveReason(38, 7);
      return;
    }
    if (inGameState_ != 1)
      host_.OnPlayersChanged(1007, player->isMaster == info.hostColour ? 1 : 0, id);
  }
  if (spectator_ != 0) return;
  // Read before RemoveByKey, after which the record must no longer be used.
  const bool wasReady = player->ready != 0;
  const bool wasSynchronised = player->synchronised != 0;
  players.RemoveByKey(id);
  --params.playerCount;
  // The player who left may have been the last one not ready, or the last not synchronised, so
  // both conditions are checked again.
  if (!wasReady) TryStartGame();
  if (!wasSynchronised) CheckAllSynchronised();
}

void CActiveSession::OnNewMaster(std::uint16_t id) {
  masterId_ = id;
  CPlayer* player = players.FindById(id);
  if (player != nullptr) player->isMaster = 1;
  if (id == ownId_ && spectator_ == 0) TryStartGame();
}

void CActiveSession::OnPlayerReady(std::uint16_t id, bool ready) {
  CPlayer* player = players.FindById(id);
  if (player == nullptr) return;  // a spectator's readiness is its own
  player->ready = ready ? 1 : 0;
  players.SetChanged(true);
  if (ready)
    TryStartGame();
  else if (pendingStep_ == kStepLock)
    StepCompleted(kStepFailed, 42, 1);
}

// For the host this is the answer to its own lock request, and outside a pending lock it is
// ignored. The others take their state straight from it, except a spectator that is not yet in the
// session.
void CActiveSession::OnGameStarted(bool started) {
  if (spectator_ != 0 && inGameState_ == 0) return;
  if (IsHost()) {
    if (started && pendingStep_ == kStepLock) StepCompleted(kStepDone, kNoLeaveReason, 0);
    return;
  }
  inGameState_ = started ? 2 : 1;
}

void CActiveSession::OnMasterEnabled(bool enabled) {
  const bool before = masterEnabled_ != 0;
  masterEnabled_ = enabled ? 1 : 0;
  // Repeated enabling does not try again; TryStartGame itself refuses while the flag is 0.
  if (!before) TryStartGame();
}

void CActiveSession::OnSynchronization(std::uint16_t senderId) {
  // The step must start before the sender is marked below, since OnPlayerSynchronised records
  // players only while it is pending. Otherwise the master's own mark would be lost.
  if (senderId == masterId_ && spectator_ == 0) StartStep(kStepSynchronise);
  if (spectators.FindById(senderId) != nullptr)
    OnSpectatorSynchronised(senderId);
  else
    OnPlayerSynchronised(senderId);
}

// Takes over the session description sent for the coming game and stops the old clock. The player
// count is judged before the parse result, so with both wrong the reason is 68, not 66.
void CActiveSession::OnLoadRace(std::uint16_t /*senderId*/, const std::uint8_t* text, int length) {
  const bool parsed = info.Parse(text, length);
  if (params.playerCount > 16) {
    SetLeaveReason(68, 6);
    return;
  }
  if (!parsed) {
    SetLeaveReason(66, 6);
    return;
  }
  clockRunning_ = 0;
  if (gameClient_ != nullptr) gameClient_->StopTimeSync();
  if (IsHost()) {
    host_.ToggleLadderColour();
    if (gameClient_ != nullptr) gameClient_->StartGame();
  }
  // The next start needs a fresh OnMasterEnabled, even if the players are still ready.
  masterEnabled_ = 0;
}

void CActiveSession::OnPlayerSynchronised(std::uint16_t id) {
  if (spectator_ == 0 && pendingStep_ == kStepSynchronise) {
    CPlayer* player = players.FindById(id);
    if (player != nullptr) player->synchronised = 1;
    CheckAllSynchronised();
  }
  // Outside the step, as after a resync, which leaves nothing pending, a synchronisation just
  // marks the clock as running.
  if (pendingStep_ != kStepSynchronise) clockRunning_ = 1;
}

void CActiveSession::OnSpectatorSynchronised(std::uint16_t id) {
  CPlayer* watcher = spectators.FindById(id);
  if (watcher == nullptr) return;
  watcher->synchronised = 1;
  if (clockRunning_ == 0 && startTime_ != 0 && IsHost()) {
    const std::uint32_t now = SessionClock();
    // The first test keeps the unsigned subtraction from wrapping: a start time already past would
    // otherwise look far ahead.
    if (startTime_ > now && startTime_ - now > SpectatorMargin(host_.ServiceMode())) {
      CSynchFinishedMessage start;
      start.SetStartTime(startTime_);
      start.Init(id);
      start.Send(false);
      watcher->ready = 1;
    }
  }
}

// Once the last player is synchronised, the host alone fixes a common start time. On the service a
// clock of 100000 gives 106000, sent to the players and then to the spectators. The step stays
// pending here.
void CActiveSession::CheckAllSynchronised() {
  if (pendingStep_ != kStepSynchronise) return;
  if (!players.AllSynchronised() || !IsHost()) return;
  startTime_ = SessionClock() + StartDelay(host_.ServiceMode());
  CSynchFinishedMessage start;
  start.SetStartTime(startTime_);
  start.Init(kNoPlayer);
  start.Send(false);
  spectators.Broadcast(kSendStartTime, static_cast<std::intptr_t>(startTime_));
}

void CActiveSession::SendPlayerReady(bool ready) {
  // A spectator only marks its own record and sends nothing.
  if (spectator_ != 0) {
    CPlayer* self = spectators.FindById(ownId_);
    if (self != nullptr) self->ready = ready ? 1 : 0;
    return;
  }
  CPlayerReadyMessage message;
  message.SetReady(ready);
  message.Init(kNoPlayer);
  message.Send(false);
}

// Called after each event that may fulfil the last missing condition, and starts the lock only
// when they all hold. A lone player can start only a single-player session, and a pending lock is
// not started twice.
bool CActiveSession::TryStartGame() {
  if (pendingStep_ == kStepLock) return false;
  if (players.Count() == 1 && (info.flags & kSessionSinglePlayer) == 0) return false;
  if (!players.AllReady() || !IsHost() || masterEnabled_ == 0) return false;
  StartStep(kStepLock);
  return true;
}

void CActiveSession::SendSessionInfo() {
  if (gameClient_ == nullptr) return;
  std::uint8_t text[kSessionTextSize];
  if (!info.Serialize(text)) return;
  gameClient_->SendSessionInfo(reinterpret_cast<const char*>(text));
}

void CActiveSession::SendPlayerData() {
  if (inGameState_ <= 0 || gameClient_ == nullptr) return;
  PlayerInfoRecord own;
  char address1[kAddressTextSize] = {};
  char address2[kAddressTextSize] = {};
  if (!host_.OwnLobbyRecord(own, address1, address2)) return;
  std::uint8_t block[kPlayerBlockSize];
  const auto mode = host_.ServiceMode() ? PlayerFormMode::kService : PlayerFormMode::kLan;
  // The record is encoded in the form of the current mode; if that fails, nothing is sent.
  if (!own.Encode(block, kPlayerBlockSize, mode)) return;
  const std::uint8_t extra[64] = {};
  gameClient_->SendPlayerData(block, extra);
}

void CActiveSession::CloseGameClient() {
  // Makes a second call do nothing, so event 1024 is not raised again. It also means that callers
  // must clear the state and the pending step only afterwards.
  if (inGameState_ < 1 && pendingStep_ != kStepHost && pendingStep_ != kStepJoin) return;
  if (gameClient_ != nullptr) {
    if (clockRunning_ != 0) gameClient_->StopTimeSync();
    gameClient_->Disconnect();
    gameClient_->Close();
    host_.FreeGameClient(gameClient_);
    gameClient_ = nullptr;
  }
  clockRunning_ = 0;
  inGameState_ = 0;
  players.Reset();
  spectators.Reset();
  host_.OnPlayersChanged(1024, 0, 0);
}

bool CActiveSession::HasSpectatorNamed(const char* name) const {
  for (int i = 0; i < spectators.Count(); ++i) {
    // Names match regardless of letter case; name must not be null.
    if (strcasecmp(spectators.At(i)->name, name) == 0) return true;
  }
  return false;
}

void CActiveSession::AnnounceSpectators() {
  for (int i = 0; i < spectators.Count(); ++i)
    host_.OnPlayersChanged(1008, spectators.At(i)->id, 0);
}

std::uint32_t CActiveSession::SessionClock() const {
  std::uint32_t now = 0;
  if (gameClient_ != nullptr) gameClient_->GetServerTime(&now);
  return now;
}

}  // namespace qv
