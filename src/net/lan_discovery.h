// How sessions and lobby players find each other on a LAN without a server.
// A lobby broadcasts a 32-byte seek once a second; every host answers with
// one reply per published session (`CSessionPublisher`, shared by all game
// servers of the process) and every lobby member with its published player
// record (`CPlayerPublisher`). The seeking half lives in the lobby
// (game_lobby.h). While the mux layer runs, the ports are its channels.
//
// Seek (32 bytes): tag "[SES_SEEK]" or "[PLY_SEEK]", seek counter u32 and
// seek time u32 (big-endian), 14 zeros. Reply: tag "[SES_RPLY]" or
// "[PLY_RPLY]", the seek's counter and time, zeros up to 32, then a session
// body (5169 bytes in all) or a player body (318), lobby_records.h.
//
// A seek is cheap and a session reply large, so a publisher answers only
// seekers on its own subnet, never "127.0.0.1" nor while its own address is
// "127.0.0.1", and at most one burst per seeker and second (`SeekGate`).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "net/lobby_records.h"
#include "net/net_timer.h"
#include "net/udp_mux_layer.h"

namespace qv {

inline constexpr std::uint16_t kSessionPublisherPort = 18899;
inline constexpr std::uint16_t kSessionSeekSparePort = 18898;
inline constexpr std::uint16_t kPlayerPublisherPort = 18897;
inline constexpr std::uint16_t kPlayerSeekSparePort = 18896;
inline constexpr std::uint16_t kLobbyMessagePort = 18895;

inline constexpr int kSeekSize = 32;
inline constexpr int kSeekTagSize = 10;
inline constexpr int kSessionReplySize = kSeekSize + kSessionBodySize;
inline constexpr int kPlayerReplySize = kSeekSize + kPlayerBodySize;
inline constexpr int kDiscoveryBufferSize = 8192;
inline constexpr int kPublishedSessionCapacity = 64;

inline constexpr char kSessionSeekTag[] = "[SES_SEEK]";
inline constexpr char kPlayerSeekTag[] = "[PLY_SEEK]";
inline constexpr char kSessionReplyTag[] = "[SES_RPLY]";
inline constexpr char kPlayerReplyTag[] = "[PLY_RPLY]";

// The host's address and its interface's netmask, both in network order;
// ip 0 when the host has no network address.
struct LocalSubnet {
  std::uint32_t ip = 0;
  std::uint32_t mask = 0;
};
// The first non-loopback IPv4 interface, as GetLocalIp picks it.
LocalSubnet GetLocalSubnet();
using LocalSubnetSource = std::function<LocalSubnet()>;

// Seek and reply headers; tag is one of the four 10-character tags.
void WriteSeek(std::uint8_t* out32, const char* tag, std::uint32_t counter, std::uint32_t time);
// True when data is exactly size bytes long and begins with tag.
bool IsTagged(const std::uint8_t* data, int length, int size, const char* tag);
// The reply header of a seek: the reply tag, its counter and time, zeros.
void WriteReplyHeader(std::uint8_t* out32, const char* replyTag, const std::uint8_t* seek);
// True when the reply header carries this counter and time.
bool ReplyAnswers(const std::uint8_t* reply, std::uint32_t counter, std::uint32_t time);

// Which seeks a publisher answers: from its own subnet, not from
// "127.0.0.1", not while the host's address is "127.0.0.1", and per seeker
// one burst in any 900 ms (a lobby seeks every 1000 ms; the margin lets
// network jitter through while a flood still draws one burst a second).
// It remembers 64 seekers; when all of them were answered within the spacing,
// a new one waits.
class SeekGate {
 public:
  static constexpr std::uint32_t kSpacingMs = 900;
  static constexpr int kSeekers = 64;

  void SetSubnet(const LocalSubnet& subnet);
  bool Admit(const CInetAddr& source, std::uint32_t nowMs);
  void Clear() { count_ = 0; }

 private:
  struct Seeker {
    std::uint32_t ip = 0;
    std::uint32_t answered = 0;
  };
  LocalSubnet subnet_;
  std::array<Seeker, kSeekers> seekers_{};
  int count_ = 0;
};

class CSessionPublisher {
 public:
  explicit CSessionPublisher(UdpMuxLayer* layer = RegisteredMuxLayer(),
                             NetClock& clock = SteadyNetClock());
  CSessionPublisher(const CSessionPublisher&) = delete;
  CSessionPublisher& operator=(const CSessionPublisher&) = delete;
  virtual ~CSessionPublisher();

  int AddUser();
  int RemoveUser();
  int Users() const { return users_; }

  // False when open or the socket cannot be opened on 18899.
  bool Open();
  bool Close();
  // False when not open, when 64 sessions are published or the name is.
  bool Publish(const CLobbySession& session);
  // False when not open; true also when the name is not published.
  bool Withdraw(const CLobbySession& session);
  // False when not open (or the name is not published); keeps the copy's
  // change counter and moves it on.
  bool Refresh(const CLobbySession& session);
  // Answers what seeks arrived; false when not open or a receive failed.
  bool AnswerSeeks();

  bool IsOpen() const { return open_; }
  int Published() const { return count_; }
  // Where the host's address and netmask come from (the interfaces unless a
  // test hands in another); read at Open.
  void SetLocalSubnetSource(LocalSubnetSource source) { subnetSource_ = std::move(source); }

 private:
  int FindByName(const char* name) const;

  std::mutex lock_;
  int users_ = 0;
  bool open_ = false;
  CInetMuxAddr address_;
  NetSocket socket_;
  int count_ = 0;
  std::array<CLobbySession, kPublishedSessionCapacity> sessions_{};
  CTimer timer_;
  SeekGate gate_;
  LocalSubnetSource subnetSource_;
  std::array<std::uint8_t, kDiscoveryBufferSize> buffer_{};
};

// The session publisher of the game servers on layer: made by the first
// server (on its clock) and deleted with the last (each holds one reference).
CSessionPublisher* AcquireSessionPublisher(UdpMuxLayer* layer, NetClock& clock);
void ReleaseSessionPublisher(UdpMuxLayer* layer);

class CPlayerPublisher {
 public:
  explicit CPlayerPublisher(UdpMuxLayer* layer = RegisteredMuxLayer(),
                            NetClock& clock = SteadyNetClock());
  CPlayerPublisher(const CPlayerPublisher&) = delete;
  CPlayerPublisher& operator=(const CPlayerPublisher&) = delete;
  virtual ~CPlayerPublisher();

  // False when open or the socket cannot be opened on 18897.
  bool Open();
  bool Close();
  // False when not open; keeps the published change counter and moves it on.
  bool SetPlayer(const CLobbyPlayer& player);
  bool AnswerSeeks();

  bool IsOpen() const { return open_; }
  const CLobbyPlayer& Player() const { return player_; }
  void SetLocalSubnetSource(LocalSubnetSource source) { subnetSource_ = std::move(source); }

 private:
  bool open_ = false;
  CInetMuxAddr address_;
  NetSocket socket_;
  CLobbyPlayer player_;
  CTimer timer_;
  SeekGate gate_;
  LocalSubnetSource subnetSource_;
  std::array<std::uint8_t, kDiscoveryBufferSize> buffer_{};
};

}  // namespace qv
