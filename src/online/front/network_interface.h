// The program's single network front. Through it the online session
// control and the online windows reach everything network-related: the
// mode (LAN or online service), the current connection, the active session,
// the network tasks and timers, and the receivers of game messages. It runs
// numbered commands: a command completes at once or stays pending until the
// connection or the active session completes it (`CompleteCommand`); the
// caller reads `LastCommandStatus`, and the user interface hears of it
// through the observer (`INetMenuInterface`). `Update`, called from the
// program's online loop every 100 ms, pumps the tasks, the connection, the
// active session and the timers; it is not re-entrant.
//
// Connections and game clients come from factories, so tests run the front
// against fakes. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/net_timer.h"
#include "online/front/active_session.h"
#include "online/front/net_menu_interface.h"
#include "online/front/network_connection.h"
#include "online/front/network_message.h"
#include "online/front/network_tasks.h"
#include "online/front/network_timer.h"
#include "online/front/session_ping.h"

namespace qv {

inline constexpr int kModeLan = 0;
inline constexpr int kModeService = 2;

inline constexpr int kCommandFailed = 0;
inline constexpr int kCommandDone = 1;
inline constexpr int kCommandPending = 2;

class CNetworkInterface final : public IMessageRoute, public IActiveSessionHost {
 public:
  // Makes the connection of a mode; null when it cannot.
  using ConnectionFactory = std::function<std::unique_ptr<CNetworkConnection>(int mode)>;
  struct GameClientFactory {
    std::function<IGameClient*()> make;
    std::function<void(IGameClient*)> free;
  };
  // The LAN library's game clients.
  static GameClientFactory LibraryGameClients();

  CNetworkInterface(ConnectionFactory connections, GameClientFactory clients,
                    NetClock& clock = SteadyNetClock());
  CNetworkInterface(const CNetworkInterface&) = delete;
  CNetworkInterface& operator=(const CNetworkInterface&) = delete;
  ~CNetworkInterface() override;

  // Mode and observer.
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }
  bool IsServiceMode() const { return mode_ == kModeService; }
  void SetObserver(INetMenuInterface* observer) { observer_ = observer; }
  INetMenuInterface* Observer() const { return observer_; }

  // Commands.
  void Command(int code) override;
  void CompleteCommand(int result, int code, int priority) override;
  void ReportFailure(int code, int priority) override;
  void Update();
  // The program is going and its windows with it, so nothing steps the front
  // any more: the exit-game task that closing the program started runs to its
  // end here. The front is stepped every kExitStepMs of its clock until no
  // exit-game task is left. A result upload it waits for ends by its
  // own time-out when the service never answers; whatever else held it, the
  // wait ends after kExitGameLimitMs on the front's clock. False when it
  // gave up.
  static constexpr std::uint32_t kExitStepMs = 20;
  static constexpr std::uint32_t kExitGameLimitMs = kLeaveGameMs + 2000;
  bool FinishExitGame();
  // What the network layer received outside the timer's steps: the handle
  // turns readable as soon as a message arrives (the room waits on it), and
  // ReceiveArrivals then runs the session's client once for each message
  // that came in, so that an arriving move is shown at once instead of on
  // the next 100 ms step. The handle stays the same for the process's life.
  static int ArrivalHandle();
  void ReceiveArrivals();
  void ResetSession();
  int PendingCommand() const { return pendingCommand_; }
  int LastCommandStatus() const { return status_; }
  int ResultCode() const { return resultCode_; }
  bool GetRoomFlag() const { return roomFlag_; }
  void SetRoomFlag(bool flag) { roomFlag_ = flag; }
  void SetJoinSessionId(std::int32_t id) { joinSessionId_ = id; }
  std::int32_t JoinSessionId() const { return joinSessionId_; }

  // Tasks and timers.
  cNetworkTask* GetTask(int id) const { return tasks_.Find(id); }
  cNetworkTask* StartTask(int id) { return tasks_.Create(id); }
  CNetworkTaskList& Tasks() { return tasks_; }
  // The player's entry, or null (the task is then done at once).
  CLPlayer* ChallengePlayer(std::uint16_t playerId);
  // Drops the challenges to that player that still wait to go out.
  void WithdrawChallenge(std::uint16_t playerId);
  void DisplayChallenge(const CSessionInfo& info, std::uint16_t playerId);
  void StartJoinRoom(const CSessionInfo* info, bool asSpectator, bool waitForCreation);
  void StartLeaveService() { StartTask(kTaskUninitializeService); }
  void ArmRelog();
  void StartUploadMatch(int resultType, int colourFlag);
  std::uint8_t AddTimer(CNetworkTimer* timer) { return timers_.Add(timer); }
  int RemoveTimer(std::uint8_t handle) { return timers_.Remove(handle); }
  // Whether the listed session of that uid answers the pings (service mode;
  // on a LAN every session).
  bool IsSessionReachable(std::int32_t uid) const;
  // Whether listed online sessions answer; polled by Update in service mode.
  CSessionPingManager& SessionPinger() { return pinger_; }

  // Connection queries.
  int GetConnectionState() const { return connection_ != nullptr ? connection_->State() : 1; }
  bool IsConnected() const { return connection_ != nullptr && connection_->State() != 0; }
  bool IsHosting() const { return GetConnectionState() == kConnectionHosting; }
  bool IsServiceLoggedIn() const { return IsServiceMode() && GetConnectionState() > 4; }
  // In service mode and logged in (state above 3): whether the current lobby
  // group's data is at hand. The connection keeps it from the service's
  // answers; nothing is asked of the service here, so it may be read often.
  bool RefreshLobbyInfo() const {
    return IsServiceMode() && GetConnectionState() > 3 && connection_->LobbyInfoReady();
  }
  bool IsReadyForOnlinePlay() const;
  // The uid of the session the user is in: a service room entered or
  // hosted (a game, lesson or exhibition waiting for its start counts), or a
  // LAN session made or joined; -1 elsewhere.
  std::int32_t ActiveSessionUid() const;
  // LAN mode, or the service's chat server connected.
  bool IsChatReady() const {
    return !IsServiceMode() || (connection_ != nullptr && connection_->ChatConnected());
  }
  int GetInGameState() const { return session_.InGameState(); }
  CNetworkConnection* Connection() const { return connection_.get(); }
  // Closes the connection at once (the program's shutdown).
  void DropConnection() { connection_.reset(); }

  // Own identity.
  const char* GetOwnUserName() const;
  void SetOwnUserName(const char* name) override;
  void SetPassword(const char* text);
  void SetGameIdentifiers(const char* gameId, const char* tournamentGameId);
  const char* GetGameIdentifier(bool tournament) const;
  int GetOwnPlayerId() const;
  bool GetOwnPlayerRecord(PlayerInfoRecord& out) const;

  // Listed sessions and lobby players.
  CSessionInfo* GetSessionInfo(std::int32_t sessionId) const;
  SessionParams* GetSessionParams(std::int32_t sessionId) const;
  CSessionInfo* GetSessionInfoByUid(std::int32_t uid) const;
  SessionParams* GetSessionParamsByUid(std::int32_t uid) const;
  std::int32_t FindSessionOfPlayer(const char* name) const;
  const SessionPlayerEntry* FindSessionCreator(std::int32_t sessionId) const;
  const SessionPlayerEntry* FindSessionOpponent(std::int32_t sessionId) const;
  std::uint16_t FindPlayerId(const char* name, const char* address) const;
  CLPlayer* GetPlayer(std::uint16_t playerId) const;
  cNetworkTask* CancelResumeRequests();

  // What the session control asks besides. On a LAN every session may be
  // joined and there is no tournament area, service room or lobby.
  bool CanJoinSession(std::int32_t sessionId) const;
  CSessionInfo* FindSessionById(std::int32_t sessionId) const { return GetSessionInfo(sessionId); }
  SessionParams* GetSessionParamsOf(std::int32_t uid) const { return GetSessionParamsByUid(uid); }
  // In service mode from state 4: 1 when the current lobby folder is one of
  // the tournament area; else 0.
  std::uint8_t InTournamentArea() const;
  // The folder to join to enter the tournament area (toArea) or to go back
  // to an ordinary folder: of that kind, chosen as a log-in chooses one;
  // -1 when the service lists none of that kind.
  std::int32_t TournamentOrLobbyId(bool toArea) const;
  // The current folder's index among the folders of its kind (those of the
  // tournament area when it is one of them); 0 when it is not listed.
  int CurrentLobbyIndex() const;
  // The service's lobby folders (none on a LAN), the current one's id (-1
  // none), a fresh listing of their counts, and the folder the next change
  // of lobby (command 19) joins (-1 none chosen).
  std::vector<ServiceFolder> Lobbies() const;
  std::int32_t GetCurrentLobbyGroup() const;
  void RefreshLobbyFolders();
  void SetLobbyToJoin(std::int32_t id);
  std::int32_t LobbyToJoin() const;
  bool InServiceGameSession() const { return inServiceGameSession_; }
  bool IsInServiceRoom() const { return GetConnectionState() == kConnectionHosting; }
  bool IsInServiceLobby() const { return IsServiceMode() && GetConnectionState() >= 5; }
  void LeaveServiceRoom();
  CPlayer* GetFirstListPlayer(int index) const { return session_.players.At(index); }

  // The active session.
  CActiveSession& ActiveSession() { return session_; }
  CSessionInfo& GetActiveSessionInfo() { return session_.info; }
  SessionParams& GetActiveSessionParams() { return session_.params; }
  std::uint16_t GetOwnSessionPlayerId() const { return session_.OwnId(); }
  CPlayer* FindSessionPlayer(std::uint16_t id) const;
  CPlayer* GetSessionPlayerAt(int index) const { return session_.players.At(index); }
  CPlayer* GetSpectatorAt(int index) const { return session_.spectators.At(index); }
  CPlayer* GetSessionMaster() const;
  CPlayer* NextSessionPlayer() const;
  bool IsSessionHost() const;
  void SetSpectator(bool flag) { session_.SetSpectator(flag); }
  // The password the next join of a private listed session sends.
  void SetJoinPassword(const char* text) { session_.SetJoinPassword(text); }
  bool IsSpectator() const { return IsConnected() && session_.Spectator(); }
  void SetSessionLeaveReason(int code, int priority) { session_.SetLeaveReason(code, priority); }
  void SetSessionPassword(const char* text);
  // Builds the session's name (and a private session's secret) and creates
  // it as the active session.
  void CreateGameSession(std::int32_t maxPlayers, std::int32_t maxSpectators, bool privateSession,
                         std::int32_t flags, std::uint8_t hostColour, std::int32_t time1,
                         std::int32_t time2, std::int32_t time3, std::int32_t eventId,
                         std::int32_t minRating, std::int32_t maxRating, std::int32_t uid,
                         std::uint16_t port);
  // "%d %d %d %d %d": flags, uid, event id, time1, time2; empty for none.
  static std::string ChallengeText(const CSessionInfo* info);

  // The own player record and its publication.
  void SetLobbyState(std::uint8_t state) override;
  void SetPlayerStatus(std::uint16_t status) override;
  void SetPlayerStats(std::uint16_t stat1, std::uint16_t stat2, std::uint8_t stat3,
                      std::int32_t value);
  void PublishPlayerInfo();

  // Message receivers.
  bool RegisterReceiver(int type, CNetworkMessage* receiver);
  bool RegisterLobbyReceiver(int type, CNetworkMessage* receiver);
  // Attaches a move receiver to the session members of a colour.
  void SetMoveReceiver(CNetworkMessage* moveMessage, std::uint8_t colour);

  // IMessageRoute.
  bool SessionRunning() override { return session_.InGameState() != 0; }
  bool ConnectionOpen() override { return IsConnected(); }
  bool ServiceMode() override { return IsServiceMode(); }
  std::uint32_t SessionClock() override { return session_.SessionClock(); }
  IGameClient* SessionClient() override { return session_.GameClient(); }
  std::uint16_t SessionMasterId() override { return session_.MasterId(); }
  void SendToLobby(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                   int length) override;
  bool SendThroughChat(CNetworkMessage& message) override;

  // IActiveSessionHost.
  int ConnectionState() override { return GetConnectionState(); }
  const char* OwnUserName() override { return GetOwnUserName(); }
  bool OwnLobbyRecord(PlayerInfoRecord& record, char address1[kAddressTextSize],
                      char address2[kAddressTextSize]) override;
  CSession* ListedSession(std::int32_t id) override;
  CSession* ListedSessionByUid(std::int32_t uid) override;
  std::int32_t SelectedSessionId() override { return joinSessionId_; }
  void ClearSelectedSession() override { joinSessionId_ = -1; }
  IGameClient* MakeGameClient() override { return clients_.make ? clients_.make() : nullptr; }
  void FreeGameClient(IGameClient* client) override {
    if (clients_.free) clients_.free(client);
  }
  CNetworkTimerManager& Timers() override { return timers_; }
  void OnPlayersChanged(int event, int data, int extra) override;
  void SendStateToSpectator(bool started, std::uint16_t playerId) override;
  void ToggleLadderColour() override;
  void SetStatus(int code, int priority) override;
  void RequestRefresh(bool show) override;
  const CMessageReceivers& Receivers() override { return receivers_; }
  void BeginGame() override;
  void EnableSimulWindow() override;
  void RestartConnectionTimeout() override {}
  bool UpdateRoomInfo() override { return connection_ == nullptr || connection_->UpdateRoomInfo(); }

 private:
  // Forwards code to the connection; its last result.
  int Forward(int code);
  void Fail(int code, int priority);
  void Done();
  bool ObserverStatus(int code, int priority);
  void ObserverRefresh(bool show);
  void ObserverTaskCompleted();

  ConnectionFactory connections_;
  GameClientFactory clients_;
  NetClock& clock_;
  CNetworkTimerManager timers_;
  CActiveSession session_;
  CNetworkTaskList tasks_;
  CSessionPingManager pinger_;
  CMessageReceivers receivers_;
  std::unique_ptr<CNetworkConnection> connection_;
  INetMenuInterface* observer_ = nullptr;
  int mode_ = kModeLan;
  int pendingCommand_ = 0;
  int status_ = kCommandDone;
  int resultCode_ = 2;
  std::int32_t joinSessionId_ = -1;
  std::int32_t serviceRoomId_ = -1;
  bool taskFlag_ = false;
  bool roomFlag_ = false;
  bool inServiceGameSession_ = false;
  bool updating_ = false;
};

}  // namespace qv
