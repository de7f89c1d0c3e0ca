// The network front's connection for play on the local network. It owns the
// LAN lobby, which finds the sessions hosted nearby and the other players by
// broadcast, the two lists the windows show (listed sessions and lobby
// players), the own player record published in the lobby, and, while this
// copy hosts a game, the game server with its thread (`CLanGameHost`).
//
// The front drives it by numbered operations: 1 open the network layer, 2
// start the lobby (pending until the lobby answers, at most 40 s), 8 and 17
// start and stop listing (the lobby's active mode), 9 host the active
// session's game, 16 stop hosting, 20 leave the lobby, 21 close. `Poll`
// turns the lobby once per tick and reports a lost lobby (17) or the end of
// the hosted server (23).
//
// What the lobby reports goes to the observer as events: 1001 new player,
// 1002 player gone, 1003 player changed (data: the player's id, extra: the
// lobby's record of the player, valid during the call); 1004 new session,
// 1005 session gone, 1006 session changed (data: the session's lobby id,
// extra: the lobby's record of the session). Only sessions of this program's
// version are listed; lobby messages go to the lobby-level receivers.
//
// Everything runs on the user-interface thread but the server's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "net/game_lobby.h"
#include "online/front/lan_game_host.h"
#include "online/front/net_menu_interface.h"
#include "online/front/network_connection.h"
#include "online/front/network_timer.h"

namespace qv {

class CNetworkInterface;

inline constexpr std::uint32_t kLobbyStartTimeoutMs = 40000;

class CLANConnection : public CNetworkConnection {
 public:
  // Makes the lobby; null when none can be made.
  using LobbyFactory = std::function<std::unique_ptr<IGameLobby>()>;
  // The LAN library's lobby and game server unless told.
  explicit CLANConnection(CNetworkInterface& front, LobbyFactory lobbies = nullptr,
                          CLanGameHost::ServerFactory servers = nullptr);
  ~CLANConnection() override;

  // The front's connection factory for LAN mode (null in any other mode).
  static std::function<std::unique_ptr<CNetworkConnection>(int)> Factory(CNetworkInterface& front);

  int Poll() override;
  void Shutdown() override;
  void StartOperation(int code) override;
  void SendLobbyFrame(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                      int length) override;
  void PublishOwnRecord() override;

  // Ends the pending lobby start: state 4 on success, else the lobby is left
  // and the network layer closed; the front hears of it either way.
  void CompleteOperation(bool ok, int statusCode, int priority);
  bool Open();
  void Close();

  bool StartLanLobby();
  void LeaveLanLobby();
  bool StartHostMode();
  void StopHostMode();
  bool HostGame();
  void StopHosting();
  bool IsServerRunning() const { return host_.Hosting(); }
  int PendingOperation() const { return pendingOperation_; }
  IGameLobby* Lobby() const { return lobby_.get(); }
  CLanGameHost& GameHost() { return host_; }

 protected:
  // The network layer with its poll thread (a test's connection runs
  // without one).
  virtual bool StartNetwork();
  virtual void StopNetwork();

 private:
  class LobbyListener final : public IGameLobbyListener {
   public:
    explicit LobbyListener(CLANConnection& owner) : owner_(owner) {}
    void OnLobbyJoined(int result, int reserved, const char* name) override;
    void OnNewSession(const CLobbySession& session) override;
    void OnSessionGone(const CLobbySession& session) override;
    void OnSessionChanged(const CLobbySession& session) override;
    void OnSessionPing(int id, int roundTripMs) override;
    void OnNewPlayer(const CLobbyPlayer& player) override;
    void OnPlayerGone(const CLobbyPlayer& player) override;
    void OnPlayerChanged(const CLobbyPlayer& player) override;
    void OnPlayerPing(int id, int roundTripMs) override;
    void OnLobbyMessage(const SGameMessage& message) override;

   private:
    CLANConnection& owner_;
  };

  class TimeOutTimer final : public CNetworkTimer {
   public:
    explicit TimeOutTimer(CLANConnection& owner) : owner_(owner) {}
    bool OnTimer() override;

   private:
    CLANConnection& owner_;
  };

  enum class StartResult { kNone, kStarted, kFailed };

  void Report(int event, std::intptr_t data, const LobbyListChange& change = {});
  // Empties both lists, announcing each player's and session's departure.
  void EmptyLists(bool announce);
  void RemoveTimeOut();
  // Polls the lobby; false when it failed.
  bool PollLobby();

  CNetworkInterface& front_;
  LobbyFactory lobbies_;
  std::unique_ptr<IGameLobby> lobby_;
  LobbyListener listener_{*this};
  CLanGameHost host_;
  TimeOutTimer timeOut_{*this};
  StartResult startResult_ = StartResult::kNone;
  int pendingOperation_ = 0;
  bool lobbyLostWhileHosting_ = false;
  bool lost_ = false;
  bool netStarted_ = false;
};

}  // namespace qv
