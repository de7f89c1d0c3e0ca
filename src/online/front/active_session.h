// The running network game session of this user: its parameters and
// description, its players and spectators, the game client connected to the
// session's game server, and the numbered steps that take a session from
// creation or joining to a started game and back out. A step is started by
// `StartStep`, stays pending while the server or the peers answer, and ends
// in `StepCompleted`, which hands the result to the network interface's
// command completion through `IActiveSessionHost`. A stored leave reason
// ends the session at the next update (`CheckLeave`).
//
// Waiting never blocks: where the online service needs a pause before
// connecting, a one-shot network timer continues the step. A session's uid
// and a private session's password are drawn from std::random_device; the
// password is a secret of its own, never the session's broadcast name.
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "online/front/network_message.h"
#include "online/front/network_timer.h"
#include "online/front/session.h"
#include "online/front/session_client_listener.h"

namespace qv {

class IGameClient;
class CActiveSession;

// What the active session needs of the network front and of the observer.
class IActiveSessionHost {
 public:
  virtual ~IActiveSessionHost() = default;
  virtual bool ServiceMode() = 0;
  virtual int ConnectionState() = 0;
  virtual const char* OwnUserName() = 0;
  // The own lobby record and its two address texts; false when the
  // connection has none.
  virtual bool OwnLobbyRecord(PlayerInfoRecord& record, char address1[kAddressTextSize],
                              char address2[kAddressTextSize]) = 0;
  virtual CSession* ListedSession(std::int32_t id) = 0;
  // The listed session of that uid (a host's own session is known to it by
  // its uid only: the lobby's id is the room's).
  virtual CSession* ListedSessionByUid(std::int32_t uid) = 0;
  virtual std::int32_t SelectedSessionId() = 0;
  virtual void ClearSelectedSession() = 0;
  virtual void CompleteCommand(int result, int code, int priority) = 0;
  virtual void ReportFailure(int code, int priority) = 0;
  virtual void Command(int code) = 0;
  virtual void SetLobbyState(std::uint8_t state) = 0;
  virtual IGameClient* MakeGameClient() = 0;
  virtual void FreeGameClient(IGameClient* client) = 0;
  virtual CNetworkTimerManager& Timers() = 0;
  // The observer's slots the session uses.
  virtual void OnPlayersChanged(int event, int data, int extra) = 0;
  virtual void SendStateToSpectator(bool started, std::uint16_t playerId) = 0;
  virtual void ToggleLadderColour() = 0;
  // What the game-client listener needs besides.
  virtual void SetOwnUserName(const char* name) = 0;
  virtual void SetStatus(int code, int priority) = 0;
  virtual void RequestRefresh(bool show) = 0;
  virtual const CMessageReceivers& Receivers() = 0;
  virtual void BeginGame() = 0;
  virtual void EnableSimulWindow() = 0;
  virtual void SetPlayerStatus(std::uint16_t status) = 0;
  virtual void RestartConnectionTimeout() = 0;
  // Service mode: hands the hosted session's start data to the service.
  virtual bool UpdateRoomInfo() { return true; }
};

// A uniformly drawn nonzero 32-bit value.
std::uint32_t DrawRandomId();
// A private session's password: letters and digits, as many as the game
// server's password field holds.
inline constexpr int kSessionSecretLength = 15;
std::string MakeSessionSecret();

// What a new session is made of.
struct SessionSetup {
  std::int32_t id = 0;
  std::string name;
  std::string creator;
  std::string address;
  std::uint16_t port = 0;
  std::int32_t maxPlayers = 2;
  std::int32_t maxSpectators = 0;
  std::string password;  // empty: open to everyone
  std::int32_t flags = 0;
  std::uint8_t hostColour = 1;
  std::int32_t time1 = 0;
  std::int32_t time2 = 0;
  std::int32_t time3 = 0;
  std::int32_t eventId = -1;
  std::int32_t minRating = 0;
  std::int32_t maxRating = 0;
  std::int32_t uid = 0;  // 0: drawn
};

// The name of a game session this user creates (the counter counts the
// sessions of the connection): "<nick> <n>" on the online service,
// "<nick><last part of the address> <n>" on a LAN; a private session gets
// a secret password.
SessionSetup NameGameSession(const char* ownName, const char* localAddress, int counter,
                             bool serviceMode, bool privateSession);

inline constexpr int kStepHost = 10;
inline constexpr int kStepJoin = 11;
inline constexpr int kStepLock = 13;
inline constexpr int kStepUnlock = 14;
inline constexpr int kStepLeave = 15;
inline constexpr int kStepSynchronise = 26;
inline constexpr int kStepResync = 27;

inline constexpr int kStepFailed = 0;
inline constexpr int kStepDone = 1;
inline constexpr int kStepPending = 2;
inline constexpr int kNoLeaveReason = 2;

inline constexpr std::uint32_t kStepTimeoutMs = 40000;
inline constexpr std::uint32_t kKeepAliveMs = 20000;
inline constexpr std::uint32_t kServiceConnectDelayMs = 2000;
inline constexpr std::uint16_t kGameServerChannel = 18900;
inline constexpr std::uint16_t kLanUdpPort = 17110;
inline constexpr const char* kSessionVersion = "QUORV_XI_1.01";

// Connect results.
inline constexpr int kConnecting = 0;
inline constexpr int kRegistered = 1;
inline constexpr int kConnectFailed = 2;

class CActiveSession final : public CSession, public ISessionMessageSink {
 public:
  explicit CActiveSession(IActiveSessionHost& host);
  ~CActiveSession() override;

  // Session set-up.
  void CreateSession(const SessionSetup& setup);
  void InitFromListedSession(const CSession& listed);
  // Nonzero, from std::random_device.
  static std::int32_t MakeSessionUid();

  void StartStep(int step);
  void StepCompleted(int result, int code, int priority);

  // Per-update work.
  void Poll();
  void CheckLeave();
  void LeaveSession();

  // The game-client listener's entry points.
  void AddPlayer(std::uint16_t id, const char* name, bool isSelf, const char* text1,
                 const char* text2);
  void AddSpectator(std::uint16_t id, const char* name, bool isSelf, const char* text1,
                    const char* text2);
  void RemovePlayer(std::uint16_t id);
  void OnNewMaster(std::uint16_t id);
  void OnGameStarted(bool started);
  void OnMasterEnabled(bool enabled);
  void SetConnectResult(int result) { connectResult_ = result; }
  int ConnectResult() const { return connectResult_; }

  // The session messages' actions (ISessionMessageSink).
  void OnPlayerReady(std::uint16_t id, bool ready) override;
  void OnSynchronization(std::uint16_t senderId) override;
  void OnLoadRace(std::uint16_t senderId, const std::uint8_t* text, int length) override;
  bool SessionText(std::uint8_t* text) override { return info.Serialize(text); }
  void OnPlayerSynchronised(std::uint16_t id);
  void OnSpectatorSynchronised(std::uint16_t id);

  void SendPlayerReady(bool ready);
  bool TryStartGame();
  void CheckAllSynchronised();
  void SendSessionInfo();
  void SendPlayerData();
  void CloseGameClient();

  bool IsHost() const { return hosting_ != 0; }
  bool IsSpectatorId(std::uint16_t id) const { return spectators.FindById(id) != nullptr; }
  bool HasSpectatorNamed(const char* name) const;
  void AnnounceSpectators();
  void SetLeaveReason(int code, int priority) {
    leaveCode_ = code;
    leavePriority_ = priority;
  }
  void SetSpectator(bool flag) { spectator_ = flag ? 1 : 0; }
  // What the next join of a listed private session sends as its password
  // (the secret its host was given); at most 16 characters. Used once.
  void SetJoinPassword(const char* text);
  // The single-game mark of the game parameters (1: one game only).
  void SetSingleGame(bool flag) { singleGame_ = flag ? 1 : 0; }
  bool SingleGame() const { return singleGame_ != 0; }
  IActiveSessionHost& Host() { return host_; }
  IGameClientListener& ClientListener() { return clientListener_; }
  // The step time-out's action (the connection's own operation time-outs
  // are the connection's).
  void OnStepTimeout();
  void ReinitTimeoutTimer() { timeoutTimer_.Init(false, kStepTimeoutMs); }

  CPlayerList players;
  CPlayerList spectators;

  int InGameState() const { return inGameState_; }
  int PendingStep() const { return pendingStep_; }
  int StepStatus() const { return stepStatus_; }
  int LeaveCode() const { return leaveCode_; }
  int LeavePriority() const { return leavePriority_; }
  std::uint16_t OwnId() const { return ownId_; }
  std::uint16_t MasterId() const { return masterId_; }
  bool ClockRunning() const { return clockRunning_ != 0; }
  bool MasterEnabled() const { return masterEnabled_ != 0; }
  bool Spectator() const { return spectator_ != 0; }
  std::uint32_t StartTime() const { return startTime_; }
  IGameClient* GameClient() const { return gameClient_; }
  std::uint8_t TimeoutHandle() const { return timeoutTimer_.Handle(); }
  std::uint8_t KeepAliveHandle() const { return keepAliveTimer_.Handle(); }
  // The session clock: the game client's server time, 0 without one.
  std::uint32_t SessionClock() const;

 private:
  class StepTimer final : public CNetworkTimer {
   public:
    using Action = void (CActiveSession::*)();
    StepTimer(CActiveSession& owner, Action action) : owner_(owner), action_(action) {}
    bool OnTimer() override {
      (owner_.*action_)();
      return false;
    }

   private:
    CActiveSession& owner_;
    Action action_;
  };

  void CommonReset();
  void ContinueHost();
  void ContinueJoin();
  void OnDelay();
  void OnKeepAlive();
  bool ConnectToServer(const CSession* listed, bool useSecondAddress);
  void RegisterTimeout();
  void RemoveTimeout();
  void FailNow(int step);

  IActiveSessionHost& host_;
  CSessionClientListener clientListener_{*this};
  IGameClient* gameClient_ = nullptr;
  std::uint16_t ownId_ = 0xFFFF;
  std::uint16_t masterId_ = 0xFFFF;
  std::uint8_t clockRunning_ = 0;
  std::uint8_t spectator_ = 0;
  char joinPassword_[17] = {};
  std::uint8_t hosting_ = 0;
  std::uint8_t masterEnabled_ = 0;
  std::uint8_t exhibitionHostRegistered_ = 0;
  std::uint8_t singleGame_ = 0;
  int inGameState_ = 0;
  int pendingStep_ = 0;
  int stepStatus_ = kStepDone;
  int leaveCode_ = kNoLeaveReason;
  int leavePriority_ = 0;
  int connectResult_ = kConnecting;
  std::uint32_t startTime_ = 0;
  int delayedStep_ = 0;
  std::int32_t joinId_ = -1;
  StepTimer timeoutTimer_{*this, &CActiveSession::OnStepTimeout};
  StepTimer keepAliveTimer_{*this, &CActiveSession::OnKeepAlive};
  StepTimer delayTimer_{*this, &CActiveSession::OnDelay};
};

}  // namespace qv
