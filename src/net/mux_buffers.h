// The wire header of the UDP mux layer and its two stores. Every datagram of
// the layer begins with a 20-byte little-endian header (flags, the tag "XMC",
// source and destination channel, sequence, acknowledgement, payload length
// and payload sum); `ReadMuxDatagram` is the one place that decides whether
// bytes from the wire are a datagram of ours. `MuxRecordBuffer` is a byte ring
// of whole records, each with the address it came from or goes to;
// `MuxSegmentQueue` is a stream channel's window: a ring of slots that keeps
// each segment until it is acknowledged (or delivered) and measures the round
// trips the retransmission time-out comes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "net/inet_socket.h"
#include "net/net_timer.h"

namespace qv {

class UdpMuxLayer;

inline constexpr int kMuxHeaderSize = 20;
inline constexpr int kMuxMaxPayload = 8192;
inline constexpr int kMuxMaxDatagram = kMuxHeaderSize + kMuxMaxPayload;
inline constexpr std::uint32_t kMuxTag = 0x434D5800;

enum MuxFlags : std::uint8_t {
  kMuxDatagram = 0,
  kMuxOpen = 1,
  kMuxAck = 2,
  kMuxOpenReply = 3,
  kMuxClose = 4,
};

struct MuxHeader {
  std::uint8_t flags = 0;
  std::uint16_t source = 0;
  std::uint16_t destination = 0;
  std::uint32_t sequence = 0;
  std::uint32_t acknowledgement = 0;
  std::uint16_t length = 0;
  std::uint16_t sum = 0;
};

// The 16-bit sum of the bytes taken as signed 8-bit values.
std::uint16_t MuxPayloadSum(const std::uint8_t* payload, std::size_t length);
void WriteMuxHeader(std::uint8_t* out, const MuxHeader& header);
MuxHeader ReadMuxHeader(const std::uint8_t* data);
// A datagram of ours: at least a header, the tag, exactly header + length
// bytes with length at most 8192, and the payload sum right.
bool ReadMuxDatagram(const std::uint8_t* data, std::size_t size, MuxHeader& out);

// An address on the mux layer: the peer's IP and UDP port and a channel
// number. While a layer is attached, the port seen through the `CInetAddr`
// operations is the channel and the UDP port is the real port; without one it
// is a plain address.
class CInetMuxAddr : public CInetAddr {
 public:
  // Attached to the registered layer, if one runs.
  CInetMuxAddr();
  explicit CInetMuxAddr(UdpMuxLayer* layer);
  CInetMuxAddr(UdpMuxLayer* layer, std::uint32_t ip, std::uint16_t udpPort, std::uint16_t channel);

  void Reset() override;
  // A plain address: channel 0.
  void Copy(const CInetAddr& plain) override { CopyAddress(plain); }
  void CopyAddress(const CInetAddr& plain);
  void SetAddress(std::uint32_t ip, std::uint16_t port) override;
  bool SetAddressByName(const char* name, std::uint16_t port) override;
  void SetBroadcast(std::uint16_t port) override;
  std::uint16_t GetPort() const override;
  void SetPort(std::uint16_t port) override;
  void Copy(const CInetMuxAddr& other);
  bool Equals(const CInetMuxAddr& other) const;

  std::uint16_t GetRealPort() const;
  void SetRealPort(std::uint16_t port);
  std::uint16_t Channel() const { return static_cast<std::uint16_t>(channel_); }
  void SetChannel(std::uint16_t channel) { channel_ = channel; }
  UdpMuxLayer* Layer() const { return layer_; }

 private:
  void KeepRealPort(std::uint16_t realPort);
  int channel_ = 0;
  UdpMuxLayer* layer_ = nullptr;
};

class MuxRecordBuffer {
 public:
  void Init(int capacity);
  // length when stored; -1 for a length of 0 or less; the free room (nothing
  // stored) when the record does not fit.
  int Put(const void* data, int length, const CInetMuxAddr* address);
  // The first record's length; copied out and removed when size is enough,
  // left in place when not; 0 when empty.
  int Get(void* destination, int size, CInetMuxAddr* addressOut);
  int FirstLength() const { return records_.empty() ? -1 : records_.front().length; }
  void Clear();
  // The capacity in force; the used count (and no change) below it.
  int Resize(int capacity);
  void Free();
  int Capacity() const { return capacity_; }
  int Used() const { return used_; }
  int FreeBytes() const { return capacity_ - used_; }
  bool Empty() const { return records_.empty(); }

 private:
  struct Record {
    int offset = 0;
    int length = 0;
    CInetMuxAddr address{nullptr};
  };
  std::vector<std::uint8_t> storage_;
  int capacity_ = 0;
  int used_ = 0;
  std::deque<Record> records_;
};

class MuxSegmentQueue {
 public:
  static constexpr int kSlotBytes = kMuxMaxDatagram + 12;

  void Init(int slots, NetClock& clock = SteadyNetClock());
  // The segment's position in the window, -1 when full or the payload is too long.
  int Push(const std::uint8_t* segment, int payloadLength);
  std::uint8_t* At(int index);
  int TotalLength(int index) const;
  // Puts a segment into an existing slot (a placeholder being filled).
  void Store(int index, const std::uint8_t* segment, int payloadLength);
  std::uint8_t& Flag(int index);
  std::uint32_t& Time(int index);
  // Slots remaining, -1 when empty; records the round trip of the slot.
  int Pop();
  void Reset();
  std::uint32_t RetransmitTimeout() const;
  void Free();
  int Used() const { return used_; }
  int Slots() const { return n_; }
  int FreeSlots() const { return n_ - used_; }

 private:
  int SlotOf(int index) const { return (head_ + index) % n_; }
  NetClock* clock_ = &SteadyNetClock();
  std::vector<std::uint8_t> storage_;
  std::vector<int> lengths_;
  std::vector<std::uint8_t> flags_;
  std::vector<std::uint32_t> times_;
  std::vector<std::uint32_t> samples_;
  int n_ = 0;
  int head_ = 0;
  int used_ = 0;
};

}  // namespace qv
