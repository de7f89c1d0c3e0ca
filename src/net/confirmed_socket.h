// A datagram socket that can ask for confirmation of what it sends, for the
// LAN lobby's messages to one member: a request is repeated every 100 ms or
// more until the receiver confirms it, at most 10 times, then given up; a
// message to everybody is broadcast once without confirmation; a receiver
// drops repeats with a small per-sender filter. In any mode but the
// confirmed one it is a plain datagram `NetSocket`.
//
// Every datagram of the confirmed mode begins with a 14-byte header: tag
// "[MSG__REQ]" (request), "[MSG_NREQ]" (unconfirmed broadcast) or
// "[MSG_CONF]" (a confirmation, the header alone), then the sequence number,
// u32 little-endian (0 with "[MSG_NREQ]").
//
// Senders are told apart by their whole address (IP, port and, on the mux,
// channel), never by the IP text alone: another program on the same host
// can neither confirm nor be filtered as somebody else.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "net/net_timer.h"
#include "net/udp_mux_layer.h"

namespace qv {

inline constexpr int kConfirmedMode = 3;
inline constexpr int kConfirmedHeaderSize = 14;
inline constexpr int kConfirmedMaxPayload = 2048;
inline constexpr int kConfirmedMaxPending = 128;
inline constexpr int kConfirmedFilterSize = 128;
inline constexpr int kConfirmedScratchSize = 8192;
inline constexpr int kConfirmedTries = 10;
inline constexpr std::uint32_t kConfirmedResendMs = 100;

inline constexpr char kRequestTag[] = "[MSG__REQ]";
inline constexpr char kBroadcastTag[] = "[MSG_NREQ]";
inline constexpr char kConfirmTag[] = "[MSG_CONF]";

class CInetUDPCSocket {
 public:
  explicit CInetUDPCSocket(UdpMuxLayer* layer = RegisteredMuxLayer(),
                           NetClock& clock = SteadyNetClock());
  CInetUDPCSocket(const CInetUDPCSocket&) = delete;
  CInetUDPCSocket& operator=(const CInetUDPCSocket&) = delete;
  virtual ~CInetUDPCSocket() = default;

  // Mode 1 (a stream) is refused; 3 is the confirmed mode, anything else plain.
  bool Open(int mode, CInetMuxAddr* address, bool anyNumber);
  void Close() { socket_.Close(); }
  int LastError() { return socket_.LastError(); }
  bool SetOption(int option, int value) { return socket_.SetOption(option, value); }
  bool SetBufferSizes(int send, int receive) { return socket_.SetBufferSizes(send, receive); }

  // Payload bytes sent, or -1 (or what the socket answered below 1). To the
  // broadcast address the message goes once, unconfirmed.
  int Send(const void* data, int length, const CInetMuxAddr& address);
  // Once, unconfirmed ("[MSG_NREQ]"), to any address.
  int SendUnconfirmed(const void* data, int length, const CInetMuxAddr& address);
  // The payload length of the next message to deliver, or what the socket
  // answers when nothing is left (0 or -1).
  int Receive(void* buffer, int size, CInetMuxAddr* from);
  // 0, or -1 when a request was given up or a repeat failed, or (confirmed
  // mode) when nothing is pending.
  int Resend();
  // Drops the pending requests to address and what the filter holds of it.
  void Forget(const CInetMuxAddr& address);

  int Mode() const { return mode_; }
  int PendingCount() const { return static_cast<int>(pending_.size()); }
  int FilterCount() const { return static_cast<int>(filter_.size()); }
  const std::vector<int>& ResendResults() const { return results_; }
  NetSocket& Socket() { return socket_; }

  // True when the sender's number was seen (and so to be dropped); else it is
  // recorded. A full filter forgets its oldest entry first.
  bool IsDuplicate(std::uint32_t number, const CInetMuxAddr& sender);

 private:
  // The whole address a sender is known by.
  struct SenderKey {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::uint16_t channel = 0;
    bool operator==(const SenderKey&) const = default;
    bool operator<(const SenderKey& other) const;
  };
  static SenderKey KeyOf(const CInetMuxAddr& address);

  struct Pending {
    int tries = 0;
    std::uint32_t sequence = 0;
    CInetMuxAddr address{nullptr};
    std::uint32_t lastSend = 0;
    int length = 0;
    std::array<std::uint8_t, kConfirmedMaxPayload> payload{};
  };
  struct Seen {
    SenderKey sender;
    std::uint32_t number = 0;
    std::uint64_t stamp = 0;  // when it was recorded, for eviction
  };

  int SendTagged(const char* tag, std::uint32_t sequence, const void* data, int length,
                 const CInetMuxAddr& address);
  void EvictOldest();

  CTimer timer_;
  std::vector<Pending> pending_;
  std::uint32_t nextSequence_ = 0;
  std::array<std::uint8_t, kConfirmedScratchSize> scratch_{};
  std::vector<int> results_;
  std::vector<Seen> filter_;
  std::uint64_t stamps_ = 0;
  int mode_ = 0;
  NetSocket socket_;
};

}  // namespace qv
