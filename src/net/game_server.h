// The host of a network game session. One `CGameServer` runs in the program
// of the player who hosts; every participant, the host too, talks to it
// through a game client. It accepts stream connections (stream channels of
// the UDP mux layer, or plain TCP without it) on port 18900, takes datagrams
// on 18901, lets each connection register as a player or a spectator, keeps
// the session's player table, elects the master, relays user messages by
// target kind, answers time and ping requests, runs the game state and
// compares the players' game results. It owns no thread: its host calls
// `Poll` about every 10 ms and everything happens inside that call, under the
// server's lock. Events and three decisions go to an attached listener
// (game_server_listener.h) and to the server's own virtual hooks.
//
// A datagram is taken only from the address its player opened with
// UDPCONNECT, and UDPCONNECT only from the IP of that player's own stream
// connection, so nobody else can steer a player's datagram channel.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>

#include "net/game_message_codec.h"
#include "net/game_result_record.h"
#include "net/game_server_listener.h"
#include "net/io_buffer.h"
#include "net/lan_containers.h"
#include "net/lan_discovery.h"
#include "net/lobby_records.h"
#include "net/net_sync.h"
#include "net/net_timer.h"
#include "net/server_message.h"
#include "net/simple_crypt.h"
#include "net/socket_selector.h"
#include "net/udp_mux_layer.h"

namespace qv {

inline constexpr std::uint16_t kGameServerStreamPort = 18900;
inline constexpr int kMaxSessionMembers = 100;
inline constexpr int kServerReceiveBytes = 10000;
inline constexpr int kServerScratchBytes = 8192;
inline constexpr int kServerDatagramBytes = 1024;

enum GameState : int {
  GAMESTATE_AVAILABLE = 0,
  GAMESTATE_STARTED = 1,
  GAMESTATE_ENDED = 2,
};
const char* GameStateName(int state);

// Why the server closes a connection (the DISCONNECT payload).
enum DisconnectReason : std::uint8_t {
  kReasonLocked = 2,
  kReasonNotAllowed = 3,
  kReasonKicked = 4,
  kReasonServerClosed = 5,
  kReasonFull = 6,
  kReasonPassword = 7,
  kReasonVersion = 8,
  kReasonEndOfGame = 9,
  kReasonBadResult = 10,
};
const char* DisconnectReasonText(int reason);

enum ServerPlayerState : int {
  kPlayerGone = 0,
  kPlayerConnected = 1,
  kPlayerRegistered = 3,
  kPlayerDatagramReady = 4,
};

// One accepted connection.
struct CServerPlayer {
  CServerPlayer(UdpMuxLayer* layer, NetSocket* datagramSocket, std::uint32_t now);
  CServerPlayer(const CServerPlayer&) = delete;
  CServerPlayer& operator=(const CServerPlayer&) = delete;

  void SetState(int value);
  bool IsRegistered() const { return state >= kPlayerRegistered; }
  // Where its stream connection comes from, kept from the accept on.
  void NoteConnection();
  const char* ConnectionText() const { return connectionText; }

  std::uint16_t id = 1;
  char name[16] = {};
  int state = kPlayerGone;
  int lastState = kPlayerGone;
  NetSocket stream;
  std::uint32_t connectionIp = 0;  // network order
  char connectionText[16] = {};
  NetSocket* datagram = nullptr;
  CInetMuxAddr datagramAddress;  // where its datagrams come from
  CInetMuxAddr announcedAddress;
  bool announced = false;
  std::array<std::uint8_t, kServerReceiveBytes> receiveStore{};
  CIOBuffer received;
  std::uint32_t lastActivity = 0;
  std::uint32_t connectTime = 0;
  std::array<std::uint8_t, kPlayerExtraSize> extra{};
  std::array<std::uint8_t, kPlayerDataSize> data{};
  char externalText[16] = {};
  char internalText[16] = {};
  CSimpleCrypt streamSend;
  CSimpleCrypt streamReceive;
  CSimpleCrypt datagramSend;
  bool spectator = false;
  std::array<std::uint8_t, kRegisterUserDataSize> identity{};
};

// The accepted connections in order of acceptance; a removed entry's place is
// taken by the last one. Ids count up from 2 and are not reused until the
// list is cleared or the session empties.
class CServerPlayerList {
 public:
  // Takes the player and gives it the next id; false (the player left with
  // the caller) when full.
  bool Add(std::unique_ptr<CServerPlayer>& player);
  CServerPlayer* At(int index) { return entries_[static_cast<std::size_t>(index)].get(); }
  CServerPlayer* FindById(std::uint16_t id);
  CServerPlayer* FindByIdentity(const std::uint8_t* identity20);
  // Removes and deletes every entry in state 0; their number.
  int RemoveGone();
  void Clear();
  int Count() const { return count_; }
  void RestartIds() { nextId_ = 2; }

 private:
  int nextId_ = 2;
  int count_ = 0;
  std::array<std::unique_ptr<CServerPlayer>, kMaxSessionMembers> entries_{};
};

// One result slot of the running game.
class COneGamePlayer : public CStdObject {
 public:
  void Reset() {
    CStdObject::Reset();
    playerId = 0;
    result.Clear();
    expected = false;
    received = false;
  }
  int playerId = 0;
  GameResultRecord result;
  bool expected = false;
  bool received = false;
};

class CGameServer {
 public:
  // The sockets are channels of layer (plain sockets when none); the server
  // clock reads clock.
  explicit CGameServer(UdpMuxLayer* layer = RegisteredMuxLayer(),
                       NetClock& clock = SteadyNetClock());
  CGameServer(const CGameServer&) = delete;
  CGameServer& operator=(const CGameServer&) = delete;
  virtual ~CGameServer();

  // openFlags: let the stream socket take another port (channel) when 18900
  // is in use. publish: advertise the session through the layer's shared
  // session publisher; false when it cannot be opened.
  virtual bool Start(bool openFlags, bool publish);
  virtual bool Stop();
  // One cycle; false once the host has had no network address for 3 s.
  virtual bool Poll();

  // The hooks a subclass may override; the defaults consult the listener
  // where the listener decides, and do nothing else.
  virtual int ValidatePlayer(const char* name, bool spectator, const std::uint8_t* identity20,
                             std::uint32_t clientValue);
  virtual bool OnMasterLeft(const char* name);
  virtual void OnPlayerRegistered(std::uint16_t, const char*, bool) {}
  virtual void OnNewMaster(std::uint16_t) {}
  virtual void OnPlayerUdpReady(std::uint16_t) {}
  virtual void OnPlayerData(std::uint16_t, const std::uint8_t*, const std::uint8_t*) {}
  virtual void OnPlayerLeft(std::uint16_t, const std::uint8_t*) {}
  virtual void OnSessionLocked(bool) {}
  virtual void OnSessionInfo(const char*) {}
  virtual void OnGameStartEnd(bool) {}
  virtual void OnGameResults(std::uint32_t, std::uint32_t, const char*, const char*,
                             const GameResultRecord*) {}
  virtual bool FilterUserMessage(const SGameMessage&) { return true; }

  virtual bool Process();
  // An empty name: any player may be master; else only the player of that name.
  virtual void RequestNewMaster(const char* name);

  // After Start. False with more than 100 members.
  bool CreateSession(const char* sessionName, const char* masterName, bool masterOptions,
                     int maxPlayers, int maxSpectators, const char* password, const char* version,
                     const char* info, bool peerToPeer);
  // Opens a stream channel towards the peer, accepted like any connection.
  bool AttachStream(const CInetMuxAddr& peerAddress);

  void SetListener(IGameServerListener* listener);
  IGameServerListener* Listener() const { return listener_; }
  CTracer& Tracer() { return tracer_; }
  // Where the host's address text comes from (GetLocalIpText unless a test
  // hands in another).
  void SetLocalAddressSource(std::function<void(char out[16])> source);

  bool IsRunning() const { return running_; }
  bool IsSessionCreated() const { return sessionCreated_; }
  std::uint16_t MasterId() const { return masterId_; }
  bool IsLocked() const { return locked_; }
  int State() const { return gameState_; }
  int ConnectionCount() const { return connectionCount_; }
  int ConnectionLimit() const { return connectionLimit_; }
  std::uint32_t ClockMs() { return clock_.Elapsed(); }
  const CLobbySession& Session() const { return session_; }
  const CInetMuxAddr& StreamAddress() const { return streamAddress_; }
  const CInetMuxAddr& DatagramAddress() const { return datagramAddress_; }
  CSessionPublisher& Publisher() { return *publisher_; }

 private:
  // Lets the fuzz entry feed players' bytes in without sockets.
  friend struct GameServerProbe;
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReadLocalText(char out[16]);
  void Reset();
  void CloseAllConnections(int reason);
  void CloseSockets();
  void Drop(CServerPlayer& player);
  void Disconnect(CServerPlayer& player, int reason);

  // Sending an already composed message.
  void SendTo(CServerPlayer& player, const SGameMessage& message);
  void SendToId(std::uint16_t id, const SGameMessage& message);
  void SendToAllBut(std::uint16_t id, const SGameMessage& message);
  void SendToAll(const SGameMessage& message);
  void SendToAllPlayers(const SGameMessage& message);
  void SendToAllSpectators(const SGameMessage& message);
  void SendToOtherPlayers(std::uint16_t id, const SGameMessage& message);

  // The cycle's steps.
  void Accept();
  void ReadStreams();
  void SweepDead();
  void DecodeStreams();
  void ElectMaster();
  void ReadDatagrams();
  void CarryOutLockRequests();
  void CheckResults();

  // Bytes a player's stream delivered, kept for decoding (the player dropped
  // when they overflow its buffer); one datagram from an address.
  void TakeStreamBytes(CServerPlayer& player, const std::uint8_t* data, int length);
  void TakeDatagram(const std::uint8_t* data, int length, const CInetMuxAddr& from);
  void Dispatch(CServerPlayer& player, SGameMessage& message);
  void HandleUserMessage(CServerPlayer& player, const SGameMessage& message);
  void Relay(CServerPlayer& player, const SGameMessage& message);
  void HandleRegister(CServerPlayer& player, const SGameMessage& message);
  void RegisterPlayer(CServerPlayer& player);
  void HandleUdpConnect(CServerPlayer& player, const CInetMuxAddr& from);
  void HandleUdpAddress(CServerPlayer& player, const SGameMessage& message);
  void HandlePlayerData(CServerPlayer& player, const SGameMessage& message);
  void HandleServerTime(CServerPlayer& player, const SGameMessage& message);
  void HandleServerPing(CServerPlayer& player, const SGameMessage& message);
  void HandleLockSession(CServerPlayer& player, const SGameMessage& message);
  void HandleSessionInfo(CServerPlayer& player, const SGameMessage& message);
  void HandleKick(CServerPlayer& player, const SGameMessage& message);
  void HandleStartGame(CServerPlayer& player, const SGameMessage& message);
  void HandleGameResult(CServerPlayer& player, const SGameMessage& message);
  bool NotRegistered(CServerPlayer& player, const char* what);
  void Lock(bool locked);
  void SetMaster(const char* name, std::uint16_t id);
  const char* MasterName() const { return masterName_; }
  void RefreshPublished();

  UdpMuxLayer* layer_;
  CritSection lock_;
  bool running_ = false;
  bool publish_ = false;
  bool sessionCreated_ = false;
  CHiResTimer clock_;
  std::uint32_t now_ = 0;
  CInetMuxAddr streamAddress_;
  CInetMuxAddr datagramAddress_;
  NetSocket listen_;
  NetSocket datagram_;
  char localText_[16] = {};
  std::function<void(char out[16])> localSource_;
  CSocketSelector selector_;
  CServerPlayerList players_;
  int connectionCount_ = 0;
  int connectionLimit_ = 0;
  CLobbySession session_;         // what the LAN publisher advertises
  CSessionPublisher* publisher_;  // shared by the servers on the layer
  std::uint16_t masterId_ = 0;
  char masterName_[16] = {};
  bool automaticMaster_ = false;
  bool masterOptions_ = false;
  bool locked_ = false;
  bool lockRequest_ = false;
  bool unlockRequest_ = false;
  bool peerToPeer_ = false;
  int gameState_ = GAMESTATE_AVAILABLE;
  std::uint32_t endClock_ = 0;
  std::uint32_t startTime_ = 0;
  std::uint32_t endTime_ = 0;
  CStdVectorTT<COneGamePlayer> slots_;
  CStdVectorTT<CStdObject> nameTable_;
  GameResultRecord report_;  // a result report, held aside until checked
  CStaticMessage out_;
  CStaticMessage in_;
  CGameMessageCodec codec_;
  CSimpleCrypt datagramReceive_;
  std::array<std::uint8_t, kServerScratchBytes> scratch_{};
  CEventSet traceSwitches_;
  CTracer tracer_;
  IGameServerListener* listener_ = nullptr;
  bool loopbackWatch_ = true;
  std::uint32_t loopbackSince_ = 0;
};

}  // namespace qv
