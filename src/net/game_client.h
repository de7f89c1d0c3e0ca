// The client end of a network game session: one stream connection to the
// session's game server (a stream channel of the UDP mux layer, or TCP
// without it) and one datagram socket. It registers the local player, keeps
// the session's player list, hands every server event and every application
// message to its listener, sends application messages by target kind (through
// the server, or by datagram straight to the players when the server allows
// it), measures round trips to the server and the players, and estimates the
// server's clock. Its owner drives it by calling Poll on its own thread.
//
// Results are 16-bit codes: 0 for success, the negative values below for
// failures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "net/game_message_codec.h"
#include "net/io_buffer.h"
#include "net/lan_containers.h"
#include "net/net_timer.h"
#include "net/server_message.h"
#include "net/simple_crypt.h"
#include "net/socket_selector.h"
#include "net/udp_mux_layer.h"

namespace qv {

inline constexpr std::int16_t kClientNoArgument = -1001;
inline constexpr std::int16_t kClientTooMany = -1002;
inline constexpr std::int16_t kClientNoMemory = -1004;  // also: the receive buffer overflowed
inline constexpr std::int16_t kClientNoPlayer = -1005;
inline constexpr std::int16_t kClientBadMessage = -1010;
// Also: the local address has been loopback for 3 s.
inline constexpr std::int16_t kClientSocketOptions = -1100;
inline constexpr std::int16_t kClientConnectFailed = -1101;
inline constexpr std::int16_t kClientNotReady = -1102;
inline constexpr std::int16_t kClientShortSend = -1103;
inline constexpr std::int16_t kClientNoPath = -1105;
inline constexpr std::int16_t kClientNoSockets = -1106;

inline constexpr std::uint16_t kGameClientStreamPort = 18920;
inline constexpr int kClientReceiveBytes = 10000;
inline constexpr int kMaxGameClients = 10;
inline constexpr int kClientPlayerCapacity = 100;

// What the client tells its owner; called on the thread that polls it.
class IGameClientListener {
 public:
  virtual void OnRegistered(std::uint16_t ownId, const char* sessionName, std::uint32_t maxPlayers,
                            std::uint32_t maxSpectators, const char* name, bool masterExists,
                            bool directMode, const char* firstAddress,
                            const char* secondAddress) = 0;
  virtual void OnPlayerJoined(std::uint16_t id, const char* name, bool spectator,
                              const char* firstAddress, const char* secondAddress) = 0;
  virtual void OnPlayerLeft(std::uint16_t id) = 0;
  virtual void OnNewMaster(std::uint16_t id) = 0;
  virtual void OnConnected() = 0;
  virtual void OnConnectionLost() = 0;
  virtual void OnData(std::uint16_t senderId, std::uint8_t op, const std::uint8_t* payload,
                      int length) = 0;
  virtual void OnKicked(std::uint16_t id) = 0;
  virtual void OnSessionInfo(std::uint16_t event, std::uint32_t value, const char* text,
                             int size) = 0;
  virtual void OnSessionLocked(bool locked) = 0;
  virtual void OnRefused(std::uint8_t reason) = 0;
  virtual void OnPlayerData(std::uint16_t id, const std::uint8_t* data256,
                            const std::uint8_t* data64) = 0;
  virtual void OnMasterEnabled(bool first, bool second) = 0;
  virtual void OnServerText(const char* text) = 0;
  virtual void OnPing(std::uint16_t id, int milliseconds, int lossPercent) = 0;
  virtual void OnGameStarted() = 0;
  virtual void OnGameStopped() = 0;
  virtual void OnServerFlag(bool value) = 0;
  virtual ~IGameClientListener() = default;
};

class IGameClient {
 public:
  virtual std::int16_t Open() = 0;
  virtual void Close() = 0;
  virtual std::int16_t Poll() = 0;
  virtual void SetPublicAddress(const char* text) = 0;
  virtual std::int16_t Connect(const char* name, const CInetMuxAddr& server, const char* password,
                               bool spectator, const char* version, const std::uint8_t* userData20,
                               std::uint32_t userValue, const char* firstAddress,
                               const char* secondAddress) = 0;
  virtual std::int16_t ConnectEx(const char* name, const CInetMuxAddr& server, const char* password,
                                 bool spectator, const char* version,
                                 const std::uint8_t* userData20, std::uint32_t userValue,
                                 const char* firstAddress, const char* secondAddress) = 0;
  virtual void Disconnect() = 0;
  virtual std::int16_t IsRegistered() = 0;
  virtual std::int16_t IsPlayerConnected(std::uint16_t id) = 0;
  virtual void SetTimeout(int ms) = 0;
  virtual void SetListener(IGameClientListener* listener) = 0;
  virtual std::int16_t SendToServer(std::uint8_t op, const void* data, int length,
                                    bool datagram) = 0;
  virtual std::int16_t SendToPlayer(std::uint16_t targetId, std::uint8_t op, const void* data,
                                    int length, bool datagram, bool direct) = 0;
  virtual std::int16_t SendToOthers(std::uint8_t op, const void* data, int length, bool datagram,
                                    bool direct) = 0;
  virtual std::int16_t SendToAll(std::uint8_t op, const void* data, int length, bool datagram,
                                 bool direct) = 0;
  virtual std::int16_t SendToOtherPlayers(std::uint8_t op, const void* data, int length,
                                          bool datagram, bool direct) = 0;
  virtual std::int16_t SendToAllPlayers(std::uint8_t op, const void* data, int length,
                                        bool datagram, bool direct) = 0;
  virtual std::int16_t SendToAllSpectators(std::uint8_t op, const void* data, int length,
                                           bool datagram, bool direct) = 0;
  virtual void StartTimeSync() = 0;
  virtual void StopTimeSync() = 0;
  virtual std::int16_t IsTimeSynced() = 0;
  virtual std::int16_t GetServerTime(std::uint32_t* out) = 0;
  virtual std::int16_t LockSession(bool locked) = 0;
  virtual std::int16_t SendSessionInfo(const char* text) = 0;
  virtual std::int16_t Kick(std::uint16_t playerId) = 0;
  virtual std::int16_t SendPlayerData(const std::uint8_t* data256, const std::uint8_t* data64) = 0;
  virtual std::int16_t StartGame() = 0;
  virtual std::int16_t StopGame() = 0;
  virtual std::int16_t SendGameResult(const GameResultRecord& result) = 0;
  virtual ~IGameClient() = default;
};

// One player of the session as the client knows it.
class CClientPlayer : public CStdObject {
 public:
  CClientPlayer() { Reset(); }
  void Reset();
  void Clear() override { Reset(); }
  void Copy(const CClientPlayer& other);
  std::uint16_t Id() const { return static_cast<std::uint16_t>(key); }

  int playerValue = 0;  // the spectator flag
  CInetMuxAddr external{nullptr};
  CInetMuxAddr internal{nullptr};
  bool externalKnown = false;
  bool internalKnown = false;
  int directPath = 0;  // 0 none, 1 through the external address, 2 the internal one
  int pingTime = -1;   // ms; -1 until measured
  int pingReplies = 0;
  int pingsSent = 0;
};

class CClientPlayerList final : public CStdVectorEx {
 public:
  ~CClientPlayerList() override { Destroy(); }
  bool Allocate(int capacity) { return Create(capacity); }
  void Free() { Destroy(); }
  // The next free entry, reset and keyed by id; none when full or id is 0.
  CClientPlayer* AddNew(std::uint16_t id);
  CClientPlayer* At(int index) { return static_cast<CClientPlayer*>(GetAt(index)); }
  CClientPlayer* FindById(std::uint16_t id);
  bool RemoveById(std::uint16_t id) { return RemoveByKey(id); }

 protected:
  bool AllocateStorage(int newCapacity) override;
  void FreeStorage() override { entries_.clear(); }
  CStdObject* ConstructAt(int index, int elementKey) override;
  bool DestructAt(int index) override;
  CStdObject* ElementAt(int index) override;
  CStdObject* KeyedElementAt(int index) override { return ElementAt(index); }
  void MoveElement(int to, int from) override;

 private:
  std::vector<CClientPlayer> entries_;
};

class CGameClient final : public IGameClient {
 public:
  // The sockets are channels of layer (plain sockets when none); the timers
  // read clock.
  explicit CGameClient(UdpMuxLayer* layer = RegisteredMuxLayer(),
                       NetClock& clock = SteadyNetClock());
  CGameClient(const CGameClient&) = delete;
  CGameClient& operator=(const CGameClient&) = delete;
  ~CGameClient() override;

  std::int16_t Open() override;
  void Close() override;
  std::int16_t Poll() override;
  void SetPublicAddress(const char* text) override;
  std::int16_t Connect(const char* name, const CInetMuxAddr& server, const char* password,
                       bool spectator, const char* version, const std::uint8_t* userData20,
                       std::uint32_t userValue, const char* firstAddress,
                       const char* secondAddress) override;
  std::int16_t ConnectEx(const char* name, const CInetMuxAddr& server, const char* password,
                         bool spectator, const char* version, const std::uint8_t* userData20,
                         std::uint32_t userValue, const char* firstAddress,
                         const char* secondAddress) override;
  void Disconnect() override;
  std::int16_t IsRegistered() override;
  std::int16_t IsPlayerConnected(std::uint16_t id) override;
  void SetTimeout(int ms) override { timeout_ = ms; }
  void SetListener(IGameClientListener* listener) override { listener_ = listener; }
  std::int16_t SendToServer(std::uint8_t op, const void* data, int length, bool datagram) override;
  std::int16_t SendToPlayer(std::uint16_t targetId, std::uint8_t op, const void* data, int length,
                            bool datagram, bool direct) override;
  std::int16_t SendToOthers(std::uint8_t op, const void* data, int length, bool datagram,
                            bool direct) override;
  std::int16_t SendToAll(std::uint8_t op, const void* data, int length, bool datagram,
                         bool direct) override;
  std::int16_t SendToOtherPlayers(std::uint8_t op, const void* data, int length, bool datagram,
                                  bool direct) override;
  std::int16_t SendToAllPlayers(std::uint8_t op, const void* data, int length, bool datagram,
                                bool direct) override;
  std::int16_t SendToAllSpectators(std::uint8_t op, const void* data, int length, bool datagram,
                                   bool direct) override;
  void StartTimeSync() override;
  void StopTimeSync() override;
  std::int16_t IsTimeSynced() override;
  std::int16_t GetServerTime(std::uint32_t* out) override;
  std::int16_t LockSession(bool locked) override;
  std::int16_t SendSessionInfo(const char* text) override;
  std::int16_t Kick(std::uint16_t playerId) override;
  std::int16_t SendPlayerData(const std::uint8_t* data256, const std::uint8_t* data64) override;
  std::int16_t StartGame() override;
  std::int16_t StopGame() override;
  std::int16_t SendGameResult(const GameResultRecord& result) override;

  // Where the host's address text comes from (GetLocalIpText unless a test
  // hands in another).
  void SetLocalAddressSource(std::function<void(char out[16])> source);
  std::uint16_t OwnId() const { return ownId_; }
  bool IsConnected() const { return connected_; }
  bool DirectMode() const { return directMode_; }
  CClientPlayerList& Players() { return players_; }
  // Handles a datagram that did not come from the server (direct mode only).
  std::int16_t PeerDispatch(SGameMessage& message, const CInetMuxAddr& sender);

 private:
  // Lets the fuzz entry feed server and peer bytes in without sockets.
  friend struct GameClientProbe;
  void Reset();
  std::int16_t OpenSockets();
  void CloseSockets();
  std::int16_t Begin(const char* name, const CInetMuxAddr& server, const char* password,
                     bool spectator, const char* version, const std::uint8_t* userData20,
                     std::uint32_t userValue, const char* firstAddress, const char* secondAddress,
                     bool blocking);
  void LoseConnection();
  std::int16_t SendMessage(const SGameMessage& message);
  std::int16_t SendDirect(const SGameMessage& message, const CInetMuxAddr& address);
  std::int16_t SendToPlayerDirect(const SGameMessage& message, CClientPlayer& player);
  std::int16_t SendByKind(std::uint8_t kind, std::uint16_t target, std::uint8_t op,
                          const void* data, int length, bool datagram, bool direct);
  std::int16_t SendSystem(bool built);

  std::int16_t WatchLoopback();
  std::int16_t CompleteConnection();
  std::int16_t ReceiveStream();
  // Moves what fits of the carried bytes into the buffer and reads the whole
  // frames there; false when the connection ended.
  bool DecodeReceived(std::int16_t& first);
  std::int16_t ReceiveDatagrams();
  // One message of the stream, or one datagram with its sender.
  std::int16_t TakeStreamBytes(const std::uint8_t* data, int length);
  std::int16_t TakeDatagram(const std::uint8_t* data, int length, const CInetMuxAddr& from);
  std::int16_t RequestServerTime();
  std::int16_t SendUdpConnect();
  std::int16_t AnnounceAndProbe();
  std::int16_t SendPings();
  std::int16_t DispatchServer(SGameMessage& message);
  std::int16_t OnUdpAddress(const SGameMessage& message);
  std::int16_t OnUdpCheck(const SGameMessage& message, const CInetMuxAddr& sender);
  std::int16_t OnUdpReply(const SGameMessage& message);
  std::int16_t OnServerTime(const SGameMessage& message);
  std::int16_t OnServerPing(const SGameMessage& message);
  std::int16_t OnPlayerPing(const SGameMessage& message);
  std::int16_t OnPlayerPingReply(const SGameMessage& message);
  int Now() { return static_cast<int>(timer_.Elapsed()); }

  UdpMuxLayer* layer_;
  NetClock& clock_;
  IGameClientListener* listener_ = nullptr;
  bool connected_ = false;
  NetSocket stream_;
  NetSocket datagram_;
  std::uint32_t publicAddress_ = 0;
  CInetMuxAddr serverDatagram_;
  CInetMuxAddr sender_;
  std::array<std::uint8_t, kClientReceiveBytes> receiveStore_{};
  CIOBuffer received_;
  CStaticMessage registration_;
  CStaticMessage out_;
  CStaticMessage in_;
  CGameMessageCodec codec_;
  std::uint16_t ownId_ = 0;
  int lastServerPing_ = 0;
  int lastHeard_ = 0;
  std::uint32_t serverPingNumber_ = 0;
  int lastUdpConnect_ = 0;
  int lastTimeRequest_ = 0;
  int timeout_ = 60000;
  std::uint32_t connectionStamp_ = 0;
  std::uint16_t timeRequestNumber_ = 0;
  bool synchronised_ = false;
  int baseValue_ = 0;
  int baseTime_ = 0;
  std::array<int, 16> samples_{};
  bool datagramConfirmed_ = false;
  bool timeSyncOn_ = false;
  CHiResTimer timer_;
  int now_ = 0;
  bool loopbackWatch_ = false;
  int loopbackSince_ = 0;
  bool spectator_ = false;
  bool directMode_ = false;
  bool announced_ = false;
  int lastProbe_ = 0;
  CClientPlayerList players_;
  CSimpleCrypt streamSend_;
  CSimpleCrypt streamReceive_;
  CSimpleCrypt datagramCrypt_;
  std::array<std::uint8_t, 8192> scratch_{};
  // A stream message taken from the connection whose bytes did not all fit
  // the receive buffer yet: they go in, in order, as frames are used.
  std::array<std::uint8_t, kMuxMaxPayload> carry_{};
  int carryLength_ = 0;
  int carryUsed_ = 0;
  CSocketSelector selector_;
  std::function<void(char out[16])> localSource_;
  bool hadSockets_ = false;
};

// -1001 without out, -1002 with 10 clients live, -1004 out of memory.
std::int16_t CreateGameClient(IGameClient** out);
// -1001 without a client, -1002 when none is live.
std::int16_t DestroyGameClient(IGameClient* client);
int LiveGameClients();

}  // namespace qv
