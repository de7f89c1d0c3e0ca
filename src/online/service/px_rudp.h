// Reliable, ordered byte streams over UDP for the NAT module. Each packet
// has a 12-byte little-endian header (checksum, the receiver's connection
// id, payload length, flags, sequence, acknowledged sequence); the checksum
// is the one's-complement sum of the packet with the receiver's check value
// in the checksum field, so a packet made for another connection does not
// pass. A handshake trades connection ids, window sizes, check values and
// payload sizes; then each side keeps a window of numbered packets that the
// other acknowledges one by one, resent after a time-out that follows the
// measured round trip (whole seconds, 2 to 24).
//
// Several connections share one UDP socket (PxRudpEndpoint) and are told
// apart by their id. Once its handshake is answered, a connection takes
// packets only from the address and port that answered it: a stranger who
// guesses the 16-bit id cannot speak for its peer.
//
// Time is read from PxNowSeconds (px_socket.h), which tests may replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_socket.h"

namespace qv {

inline constexpr int kPxRudpHeaderSize = 12;
inline constexpr int kPxRudpHandshakeSize = 8;
inline constexpr std::uint16_t kPxRudpFlagBase = 0x3040;
inline constexpr std::uint16_t kPxRudpFlagMask = 0x0FC0;
inline constexpr std::uint16_t kPxRudpFlagMark = 0x0040;
inline constexpr std::uint16_t kPxRudpCloseRequest = 1;
inline constexpr std::uint16_t kPxRudpHandshake = 2;
inline constexpr std::uint16_t kPxRudpAckValid = 4;
inline constexpr std::uint16_t kPxRudpImmediate = 8;
inline constexpr std::uint16_t kPxRudpNoSequence = 0xFFFF;

inline constexpr int kPxRudpWindow = 10;
inline constexpr int kPxRudpPacketSize = 548;
inline constexpr int kPxRudpPayload = kPxRudpPacketSize - kPxRudpHeaderSize;
inline constexpr int kPxRudpLargestPacket = 4096;
inline constexpr int kPxRudpSendStreamLimit = 500;
inline constexpr int kPxRudpMinTimeout = 2;
inline constexpr int kPxRudpMaxTimeout = 24;
inline constexpr int kPxRudpConnectSeconds = 15;
inline constexpr int kPxRudpLingerSeconds = 60;
inline constexpr int kPxRudpInactivitySeconds = 300;
inline constexpr int kPxRudpKeepAliveSeconds = 55;
inline constexpr int kPxRudpReceivePass = 1000;
// Packets a connection holds between two of its polls; more are dropped.
inline constexpr std::size_t kPxRudpPendingLimit = 256;

struct PxRudpHeader {
  std::uint16_t checksum = 0;
  std::uint16_t destination = 0;
  std::uint16_t length = 0;
  std::uint16_t flags = kPxRudpFlagBase;
  std::uint16_t sequence = kPxRudpNoSequence;
  std::uint16_t acknowledged = 0;
};

struct PxRudpHandshakeData {
  std::uint16_t window = kPxRudpWindow;
  std::uint16_t id = 0;
  std::uint16_t check = 0;
  std::uint16_t payload = kPxRudpPayload;
};

// The one's-complement sum of the packet with `check` in its checksum field
// (an odd packet's first byte counts alone, the words start after it).
std::uint16_t PxRudpChecksum(const std::uint8_t* packet, std::size_t size, std::uint16_t check);
// Header and payload, sealed with the receiver's check value.
std::vector<std::uint8_t> PxRudpMakePacket(const PxRudpHeader& header, const std::uint8_t* payload,
                                           std::size_t size, std::uint16_t check);
void PxRudpSeal(std::vector<std::uint8_t>& packet, std::uint16_t check);
// The header of a packet that passes every check for a receiver with this
// check value: at least 12 bytes, the length field equal to the payload's,
// the flag mark and the checksum.
bool PxRudpReadPacket(const std::uint8_t* packet, std::size_t size, std::uint16_t check,
                      PxRudpHeader& header);
std::vector<std::uint8_t> PxRudpEncodeHandshake(const PxRudpHandshakeData& data);
bool PxRudpDecodeHandshake(const std::uint8_t* payload, std::size_t size,
                           PxRudpHandshakeData& data);

class PxRudpConnection;

// One UDP socket shared by connections, found by local port.
class PxRudpEndpoint {
 public:
  // An endpoint for a new connection (an existing one unless none fits or
  // the port is fixed and unbound) and the connection's id; none when no
  // port could be bound.
  static PxRudpEndpoint* Acquire(PxRudpConnection* connection, std::uint16_t localPort,
                                 bool fixedPort, std::uint16_t& id);
  // Gives the id back; the endpoint goes with its last connection.
  static void Release(PxRudpEndpoint* endpoint, std::uint16_t id);
  static int Count();

  // Hands waiting datagrams to their connections.
  void Receive();
  bool Send(const std::vector<std::uint8_t>& packet, std::uint32_t address, std::uint16_t port);
  void RaiseReceiveSize(int size);
  std::uint16_t LocalPort() const { return port_; }
  int Connections() const { return static_cast<int>(connections_.size()); }

  PxRudpEndpoint() = default;
  ~PxRudpEndpoint() = default;
  PxRudpEndpoint(const PxRudpEndpoint&) = delete;
  PxRudpEndpoint& operator=(const PxRudpEndpoint&) = delete;

 private:
  bool Bind(std::uint16_t port, bool fixedPort);
  std::uint16_t Add(PxRudpConnection* connection);

  std::uint16_t port_ = 0;
  PxSocket socket_;
  std::vector<std::pair<std::uint16_t, PxRudpConnection*>> connections_;
  std::vector<std::uint16_t> freeIds_;
  std::uint16_t highestId_ = 0;
  int receiveSize_ = 32;
};

class PxRudpConnection {
 public:
  enum StateCode { kIdle = 0, kConnecting = 2, kConnected = 4, kClosing = 5 };

  PxRudpConnection();
  ~PxRudpConnection();
  PxRudpConnection(const PxRudpConnection&) = delete;
  PxRudpConnection& operator=(const PxRudpConnection&) = delete;

  // peerIp in host order.
  bool Connect(std::uint32_t peerIp, std::uint16_t peerPort, std::uint16_t localPort,
               bool fixedPort);
  // One service step; false once the connection has ended.
  bool Poll();
  // All the bytes, or 0 while more than 500 bytes wait to be sent.
  int Write(const void* data, int length);
  // Exactly `length` bytes, or false when fewer wait.
  bool Read(void* out, int length, bool peek);
  void Close();
  void Shutdown();
  int State() const { return state_; }

  void SetKeepAlive(int seconds) { keepAliveSeconds_ = seconds; }
  void SetInactivity(int seconds) { inactivitySeconds_ = seconds; }
  int Waiting() const { return receive_.Count(); }
  int Unsent() const { return send_.Count(); }
  double RoundTrip() const { return roundTrip_; }
  int Timeout() const { return timeout_; }
  int InFlight() const { return sendWindow_.inUse; }
  std::uint16_t Id() const { return id_; }
  std::uint16_t CheckValue() const { return check_; }
  std::uint16_t LocalPort() const;
  std::uint32_t PeerAddress() const { return peerIp_; }
  std::uint16_t PeerPort() const { return peerPort_; }

  // From the endpoint: one datagram addressed to this connection.
  void Take(std::vector<std::uint8_t> packet, std::uint32_t address, std::uint16_t port);

 private:
  struct Slot {
    std::vector<std::uint8_t> packet;
    bool used = false;
    long long sendTime = 0;
    long long resendDeadline = 0;
  };
  struct Window {
    std::vector<Slot> slots;
    int size = kPxRudpWindow;
    int oldest = 0;
    int next = 0;
    int inUse = 0;
    void Reset(int windowSize);
    int Ring() const { return static_cast<int>(slots.size()); }
    // How far `sequence` lies past the oldest slot, modulo the ring.
    int Offset(int sequence) const { return (sequence - oldest + Ring()) % Ring(); }
    // Slots from the oldest to the next, acknowledged ones among them.
    int Span() const { return Offset(next); }
    // A new packet must stay within `size` sequences of the oldest one, or
    // the receiver's window would not take it.
    bool HasRoom() const { return Span() < size; }
  };
  struct Arrival {
    std::vector<std::uint8_t> packet;
    std::uint32_t address;
    std::uint16_t port;
  };

  void ResetToIdle();
  void EnterConnected(long long now);
  void Process(const PxRudpHeader& header, const std::uint8_t* payload, std::size_t size,
               long long now);
  void Acknowledge(std::uint16_t sequence, long long now);
  void CloseRequested(const PxRudpHeader& header, long long now);
  void Store(std::uint16_t sequence, const std::uint8_t* payload, std::size_t size);
  void Deliver();
  bool Enqueue(std::uint16_t flags, const std::uint8_t* payload, std::size_t size);
  void SendDue(long long now);
  void SendOutside(std::uint16_t flags, std::uint16_t acknowledged);

  std::uint32_t peerIp_ = 0;
  std::uint16_t peerPort_ = 0;
  std::uint16_t peerId_ = 0;
  std::uint16_t id_ = 0;
  PxRudpEndpoint* endpoint_ = nullptr;
  std::deque<Arrival> arrivals_;
  int state_ = kIdle;
  bool closeAskedHere_ = false;
  int closeSlot_ = -1;
  int keepAliveSeconds_ = kPxRudpKeepAliveSeconds;
  int inactivitySeconds_ = kPxRudpInactivitySeconds;
  long long closingDeadline_ = 0;
  long long inactivityDeadline_ = 0;
  long long keepAliveDeadline_ = 0;
  long long connectDeadline_ = 0;
  PxByteQueue receive_;
  PxByteQueue send_;
  std::uint16_t peerPayload_ = kPxRudpPayload;
  std::uint16_t check_ = 0;
  std::uint16_t peerCheck_ = 0;
  double roundTrip_ = 5.0;
  int timeout_ = kPxRudpMaxTimeout;
  Window sendWindow_;
  Window receiveWindow_;
  std::deque<std::uint16_t> toAcknowledge_;
};

}  // namespace qv
