// The LAN lobby, where players on a local network meet before a game: it
// lists the sessions hosted nearby and the other lobby members (discovery,
// lan_discovery.h), publishes the local member's own record and carries
// short lobby messages between members as confirmed datagrams
// (confirmed_socket.h) holding datagram-mode frames (server_message.h).
//
// The owner drives it by polling from one thread: make it
// (`CreateGameLobbyLan`), set the listener, `Initialize` (kind 1), `Start`,
// `Enter`, then `SetPlayerName`, `Activate(1)` and `PublishPlayer` in any
// order, `Poll` repeatedly, `Leave`, `Stop`, `DeleteGameLobby`. While active
// it seeks right after activation and then every 1000 ms, and reports what it
// hears through `IGameLobbyListener`; an entry not heard for more than
// 3000 ms is reported gone. Operations answer 0 or a negative code (-1001 bad
// argument, -1004 out of memory, -1006 wrong state, -1010 not ready, unknown
// member or unreadable data, -1100 a socket option failed, -1103 not sent
// whole, -1104 a receive failed, -1106 a socket could not be opened).
//
// A lobby message counts only from the lobby port of a listed member's own
// address (IP and port), so nobody else on that host can speak for it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "net/confirmed_socket.h"
#include "net/lan_discovery.h"
#include "net/lobby_records.h"
#include "net/net_timer.h"
#include "net/server_message.h"
#include "net/simple_crypt.h"

namespace qv {

enum LobbyResult : std::int16_t {
  kLobbyOk = 0,
  kLobbyBadArgument = -1001,
  kLobbyNoMemory = -1004,
  kLobbyWrongState = -1006,
  kLobbyNotReady = -1010,
  kLobbySocketOption = -1100,
  kLobbyNotSentWhole = -1103,
  kLobbyReceiveFailed = -1104,
  kLobbySocketOpen = -1106,
};

inline constexpr int kInitializationClassId = 50100;
inline constexpr int kGameLobbyInitializationClassId = 50105;
inline constexpr int kLobbyKindLocalNetwork = 1;
inline constexpr int kLobbyKindLobbyHost = 2;
inline constexpr int kLobbyHostPort = 18797;
inline constexpr std::uint32_t kLobbySeekIntervalMs = 1000;
inline constexpr std::uint32_t kLobbyExpiryMs = 3000;

class CInitialization {
 public:
  virtual int GetClassId() const { return kInitializationClassId; }
  virtual ~CInitialization() = default;
};

class CGameLobbyInitialization : public CInitialization {
 public:
  int GetClassId() const override { return kGameLobbyInitializationClassId; }
  // Kind 1 clears the host and port; kind 2 takes the host text and the lobby
  // host port; any other kind is only stored.
  void Set(int kind, const char* text);

  int kind = 0;
  char host[128] = {};
  int port = 0;
};

class IGameLobbyListener {
 public:
  virtual ~IGameLobbyListener() = default;
  virtual void OnLobbyJoined(int result, int reserved, const char* name) = 0;
  virtual void OnNewSession(const CLobbySession& session) = 0;
  virtual void OnSessionGone(const CLobbySession& session) = 0;
  virtual void OnSessionChanged(const CLobbySession& session) = 0;
  virtual void OnSessionPing(int id, int roundTripMs) = 0;
  virtual void OnNewPlayer(const CLobbyPlayer& player) = 0;
  virtual void OnPlayerGone(const CLobbyPlayer& player) = 0;
  virtual void OnPlayerChanged(const CLobbyPlayer& player) = 0;
  virtual void OnPlayerPing(int id, int roundTripMs) = 0;
  virtual void OnLobbyMessage(const SGameMessage& message) = 0;
};

class IPollingProcess {
 public:
  virtual ~IPollingProcess() = default;
  virtual std::int16_t Initialize(const CInitialization* init) = 0;
  virtual std::int16_t Start() = 0;
  virtual std::int16_t Poll() = 0;
  virtual std::int16_t Stop() = 0;
};

class IGameLobby : public virtual IPollingProcess {
 public:
  virtual std::int16_t SetListener(IGameLobbyListener* listener) = 0;
  virtual std::int16_t Enter() = 0;
  virtual std::int16_t Leave() = 0;
  virtual std::int16_t SetPlayerName(const char* name) = 0;
  virtual std::int16_t Activate(bool active) = 0;
  virtual std::int16_t PublishPlayer(const std::uint8_t* data256) = 0;
  virtual std::int16_t SendToPlayer(std::uint16_t id, std::uint8_t op, const void* data,
                                    int length) = 0;
  virtual std::int16_t SendToOthers(std::uint8_t op, const void* data, int length) = 0;
};

// What every lobby shares: the state flags, the lists, the local name and
// the clock; a kind adds its checks, sockets and network poll.
class CGameLobby : public IGameLobby {
 public:
  explicit CGameLobby(NetClock& clock);

  std::int16_t Initialize(const CInitialization* init) override;
  std::int16_t Start() override;
  std::int16_t Poll() override;
  std::int16_t Stop() override;

  std::int16_t SetListener(IGameLobbyListener* listener) override;
  std::int16_t Enter() override { return kLobbyOk; }
  std::int16_t Leave() override { return kLobbyOk; }
  std::int16_t SetPlayerName(const char* name) override;
  std::int16_t Activate(bool active) override;
  std::int16_t PublishPlayer(const std::uint8_t*) override { return kLobbyOk; }
  std::int16_t SendToPlayer(std::uint16_t, std::uint8_t, const void*, int) override {
    return kLobbyOk;
  }
  std::int16_t SendToOthers(std::uint8_t, const void*, int) override { return kLobbyOk; }

  virtual std::int16_t CheckInitialization(const CGameLobbyInitialization& init) = 0;
  virtual std::int16_t OpenSockets() = 0;
  virtual std::int16_t PollNetwork() = 0;
  virtual std::int16_t CloseSockets() = 0;

  bool IsStarted() const { return started_; }
  bool IsActive() const { return active_; }
  const char* PlayerName() const { return name_; }
  CLobbySessionList& Sessions() { return sessions_; }
  CLobbyPlayerList& Players() { return players_; }

 protected:
  // A listener to report to: set, and (reports but two) the lobby active.
  IGameLobbyListener* Reporting() const { return active_ ? listener_ : nullptr; }

  IGameLobbyListener* listener_ = nullptr;
  CGameLobbyInitialization init_;
  bool initialised_ = false;
  bool started_ = false;
  bool active_ = false;
  CLobbySessionList sessions_;
  CLobbyPlayerList players_;
  char name_[16] = {};
  CTimer clock_;
};

class CGameLobbyLan final : public CGameLobby {
 public:
  explicit CGameLobbyLan(UdpMuxLayer* layer = RegisteredMuxLayer(),
                         NetClock& clock = SteadyNetClock());

  std::int16_t SetPlayerName(const char* name) override;
  std::int16_t Activate(bool active) override;
  std::int16_t PublishPlayer(const std::uint8_t* data256) override;
  std::int16_t SendToPlayer(std::uint16_t id, std::uint8_t op, const void* data,
                            int length) override;
  std::int16_t SendToOthers(std::uint8_t op, const void* data, int length) override;

  std::int16_t CheckInitialization(const CGameLobbyInitialization& init) override;
  std::int16_t OpenSockets() override;
  std::int16_t PollNetwork() override;
  std::int16_t CloseSockets() override;

  // Where the host's address and netmask come from (the interfaces unless a
  // test hands in another); read at Start.
  void SetLocalSubnetSource(LocalSubnetSource source);
  // Where seeks and messages to everybody go: 255.255.255.255 (on the mux
  // port) unless a test aims them at one host of its own; ip in network order.
  void SetBroadcastTarget(std::uint32_t ip, std::uint16_t realPort);
  // The address a member's lobby messages come from and go to.
  CInetMuxAddr MessageAddressOf(const CLobbyPlayer& player) const;
  CInetUDPCSocket& MessageSocket() { return messages_; }

 private:
  // Lets the fuzz entry aim datagrams at the lobby's own sockets.
  friend struct GameLobbyProbe;
  std::int16_t Seek();
  std::int16_t ReadSessionReplies();
  std::int16_t ReadPlayerReplies();
  void Expire();
  void ReadMessages();
  bool DeliverMessage(const CInetMuxAddr& source, const std::uint8_t* frame, int length);
  void FillTimes(CLobbySession& session) const;
  bool SkipsReplies() const;
  void SetTargets();

  UdpMuxLayer* layer_;
  NetSocket sessionSeek_;
  NetSocket playerSeek_;
  CInetUDPCSocket messages_;
  CInetMuxAddr sessionTarget_;
  CInetMuxAddr sessionSpareTarget_;
  CInetMuxAddr playerTarget_;
  CInetMuxAddr playerSpareTarget_;
  CInetMuxAddr messageTarget_;
  CInetMuxAddr from_;
  CStaticMessage out_;
  CStaticMessage in_;
  CSimpleCrypt crypt_;
  bool seekRequest_ = false;
  bool nameChanged_ = false;
  std::uint32_t seekTime_ = 0;
  std::uint32_t seekCounter_ = 0;
  std::array<std::uint8_t, kDiscoveryBufferSize> buffer_{};
  CTimer seekTimer_;
  CPlayerPublisher publisher_;
  CLobbySession scratchSession_;
  CLobbyPlayer scratchPlayer_;
  LocalSubnetSource subnetSource_;
  LocalSubnet subnet_;
  std::uint32_t broadcastIp_ = 0xFFFFFFFFu;
  std::uint16_t broadcastPort_ = 0;  // 0: the mux port (or the channel's own port)
  // Messages whose sender is not listed yet. Its datagram was confirmed on
  // arrival, so it is kept until the sender's reply lists it (it sends
  // before this lobby has heard from it when it found us first), for as long
  // as a listed member lives unheard; a stranger's is dropped then.
  struct HeldMessage {
    CInetMuxAddr source;
    std::uint32_t since = 0;
    std::vector<std::uint8_t> frame;
  };
  std::deque<HeldMessage> held_;
};

// 0 and a new LAN lobby in out; -1001 without out; -1004 when none can be made.
std::int16_t CreateGameLobbyLan(IGameLobby** out);
// 0, or -1001 for none: destroys a lobby made by CreateGameLobbyLan.
std::int16_t DeleteGameLobby(IGameLobby* lobby);

}  // namespace qv
