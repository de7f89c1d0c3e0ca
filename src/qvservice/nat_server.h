// qvservice's NAT server: the passive side of the reliable UDP connections
// (px_rudp.h) on one UDP port, carrying router frames of id 221, and a
// second UDP port that takes the clients' 4-byte tokens. A request
// ["1", [client id, nickname, game, key]] gets a fresh random token and the
// token port ["2", [client id, token, port]]; a token datagram is answered
// on its connection with the address and port it came from
// ["3", [client id, address, port]].
//
// Every packet is checked (length, flag mark, checksum with the session's
// check value) and, once a session exists, taken only from the address and
// port that opened it. Sessions, requests per session and buffered bytes
// are capped; a silent session is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_body_crypto.h"
#include "online/service/px_rudp.h"
#include "qvservice/service_requests.h"

namespace qv {

inline constexpr std::size_t kHostNatSessionLimit = 1000;
inline constexpr std::size_t kHostNatRequestsPerSession = 16;
inline constexpr int kHostNatIdleSeconds = 300;
inline constexpr long long kHostNatResendMs = 2000;

class HostNatServer {
 public:
  HostNatServer() = default;
  ~HostNatServer();
  HostNatServer(const HostNatServer&) = delete;
  HostNatServer& operator=(const HostNatServer&) = delete;

  bool Open(const std::string& address, std::string& error);
  int PacketSocket() const { return packetSocket_; }
  int TokenSocket() const { return tokenSocket_; }
  std::uint16_t PacketPort() const { return packetPort_; }
  std::uint16_t TokenPort() const { return tokenPort_; }

  // Reads what waits on either socket, then resends what is due.
  void Serve(long long nowMs);
  // Resends unacknowledged packets and drops silent sessions.
  void Tick(long long nowMs);
  // One datagram of either kind, from address:port (host order).
  void TakePacket(const std::uint8_t* data, std::size_t size, std::uint32_t address,
                  std::uint16_t port, long long nowMs);
  void TakeToken(const std::uint8_t* data, std::size_t size, std::uint32_t address,
                 std::uint16_t port);
  std::size_t Sessions() const { return sessions_.size(); }
  // The check value packets to this session must be sealed with; 0 when
  // there is no such session.
  std::uint16_t CheckValueOf(std::uint16_t id) const {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? 0 : it->second.check;
  }
  // Where packets and answers go; a socket send unless replaced (tests).
  using Sender = void (*)(void* user, const std::vector<std::uint8_t>& packet,
                          std::uint32_t address, std::uint16_t port);
  void SetSender(Sender sender, void* user) {
    sender_ = sender;
    senderUser_ = user;
  }

 private:
  struct Slot {
    std::vector<std::uint8_t> packet;
    bool used = false;
    long long deadline = 0;
  };
  struct Session {
    std::uint32_t peerIp = 0;
    std::uint16_t peerPort = 0;
    std::uint16_t peerId = 0;
    std::uint16_t peerCheck = 0;
    std::uint16_t peerPayload = kPxRudpPayload;
    std::uint16_t id = 0;
    std::uint16_t check = 0;
    std::vector<Slot> incoming;  // ring of twice the peer's window
    int peerWindow = kPxRudpWindow;
    int incomingOldest = 0;
    std::vector<Slot> outgoing;  // ring of twice our window
    int outgoingOldest = 0;
    int outgoingNext = 0;
    std::vector<std::uint8_t> unsent;
    HostFrameReader reader;
    std::unique_ptr<PxBodyCrypto> crypto;
    long long lastHeard = 0;
    std::map<std::uint8_t, std::uint32_t> requests;  // client id -> token
  };
  struct TokenOwner {
    std::uint16_t session = 0;
    std::uint8_t clientId = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
  };

  void Handshake(const std::uint8_t* data, std::size_t size, std::uint32_t address,
                 std::uint16_t port, long long nowMs);
  void Drop(std::uint16_t id);
  void Acknowledge(Session& s, std::uint16_t sequence);
  void Store(Session& s, std::uint16_t sequence, const std::uint8_t* payload, std::size_t size,
             std::vector<std::uint16_t>& acks);
  bool ReadFrames(Session& s);
  void HandleRequest(Session& s, const PxList& body);
  void SendMessage(Session& s, const PxList& body);
  void Pump(Session& s, long long nowMs);
  void Emit(const std::vector<std::uint8_t>& packet, std::uint32_t address, std::uint16_t port);
  void Outside(Session& s, std::uint16_t flags, std::uint16_t acknowledged);

  int packetSocket_ = -1;
  int tokenSocket_ = -1;
  std::uint16_t packetPort_ = 0;
  std::uint16_t tokenPort_ = 0;
  std::map<std::uint16_t, Session> sessions_;
  std::map<std::uint32_t, TokenOwner> tokens_;
  std::uint16_t lastId_ = 0;
  Sender sender_ = nullptr;
  void* senderUser_ = nullptr;
};

}  // namespace qv
