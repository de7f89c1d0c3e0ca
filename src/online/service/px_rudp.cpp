/*
 * Builds a reliable, ordered byte stream on UDP, with several connections sharing one socket per
 * local port. Written bytes wait in send_ until Poll cuts them into packets, which sit in the send
 * window and are resent until acknowledged. Incoming packets are read by the endpoint, handed to
 * the connection they name, and checked, ordered and turned back into bytes by that connection's
 * own Poll. Nothing moves without Poll, which also runs every deadline. The endpoint table is
 * shared by the whole process and has no lock, so all calls belong on one thread.
 */
#include "online/service/px_rudp.h"

#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace qv {
namespace {

// Numbers travel low byte first: 0x1234 becomes 34 12.
void PutU16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The process's endpoints by local port.
std::map<std::uint16_t, std::unique_ptr<PxRudpEndpoint>>& Endpoints() {
  static std::map<std::uint16_t, std::unique_ptr<PxRudpEndpoint>> endpoints;
  return endpoints;
}

constexpr int kConnectionsPerEndpoint = 32766;
constexpr int kFirstFreePort = 1024;

}  // namespace

// The first two bytes, where the checksum itself is stored, are replaced by the check value in the
// sum. Sender and receiver must therefore use the same check value, or the packet is refused.
std::uint16_t PxRudpChecksum(const std::uint8_t* packet, std::size_t size, std::uint16_t check) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  auto byteAt = [&](std::size_t k) -> std::uint32_t {
    if (k == 0) return check & 0xFF;
    if (k == 1) return check >> 8;
    return packet[k];
  };
  // An odd packet has its first byte added alone: with 13 bytes the pairs are then 1-2, 3-4 and so
  // on up to 11-12.
  if (size % 2 == 1) {
    sum += byteAt(0);
    i = 1;
  }
  for (; i + 1 < size; i += 2)
    sum += byteAt(i) | (byteAt(i + 1) << 8);
  // The first fold can itself carry, hence the second: 0x1FFFF becomes 0x10000, then 1, and the
  // result is 0xFFFE.
  sum = (sum & 0xFFFF) + (sum >> 16);
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// Must be the last step after any change to a packet, because the sum covers all other header
// fields and the payload.
void PxRudpSeal(std::vector<std::uint8_t>& packet, std::uint16_t check) {
  if (packet.size() < kPxRudpHeaderSize) return;
  PutU16(packet.data(), PxRudpChecksum(packet.data(), packet.size(), check));
}

// The length field has 16 bits, so the payload must not exceed 65535 bytes. With size 0 the
// payload pointer may be null.
std::vector<std::uint8_t> PxRudpMakePacket(const PxRudpHeader& header, const std::uint8_t* payload,
                                           std::size_t size, std::uint16_t check) {
  std::vector<std::uint8_t> packet(kPxRudpHeaderSize + size);
  PutU16(&packet[2], header.destination);
  PutU16(&packet[4], static_cast<std::uint16_t>(size));
  PutU16(&packet[6], header.flags);
  PutU16(&packet[8], header.sequence);
  PutU16(&packet[10], header.acknowledged);
  if (size > 0) std::memcpy(&packet[kPxRudpHeaderSize], payload, size);
  PxRudpSeal(packet, check);
  return packet;
}

// The check value is the receiver's own. The header is filled in even when the packet is then
// refused, so it counts only when the result is true.
bool PxRudpReadPacket(const std::uint8_t* packet, std::size_t size, std::uint16_t check,
                      PxRudpHeader& header) {
  if (size < kPxRudpHeaderSize) return false;
  header.checksum = GetU16(packet);
  header.destination = GetU16(packet + 2);
  header.length = GetU16(packet + 4);
  header.flags = GetU16(packet + 6);
  header.sequence = GetU16(packet + 8);
  header.acknowledged = GetU16(packet + 10);
  return (header.flags & kPxRudpFlagMask) == kPxRudpFlagMark &&
         header.length == size - kPxRudpHeaderSize &&
         header.checksum == PxRudpChecksum(packet, size, check);
}

std::vector<std::uint8_t> PxRudpEncodeHandshake(const PxRudpHandshakeData& data) {
  std::vector<std::uint8_t> bytes(kPxRudpHandshakeSize);
  PutU16(&bytes[0], data.window);
  PutU16(&bytes[2], data.id);
  PutU16(&bytes[4], data.check);
  PutU16(&bytes[6], data.payload);
  return bytes;
}

bool PxRudpDecodeHandshake(const std::uint8_t* payload, std::size_t size,
                           PxRudpHandshakeData& data) {
  // Extra bytes after the four fields are ignored.
  if (size < kPxRudpHandshakeSize) return false;
  data.window = GetU16(payload);
  data.id = GetU16(payload + 2);
  data.check = GetU16(payload + 4);
  data.payload = GetU16(payload + 6);
  // A window must fit a ring of 16-bit sequences below the "none" mark, and
  // a payload must leave room for a header in the largest packet.
  return data.window >= 1 && data.window <= 1024 && data.payload >= 1 &&
         data.payload <= kPxRudpLargestPacket - kPxRudpHeaderSize;
}

// ---------------------------------------------------------------- endpoint

PxRudpEndpoint* PxRudpEndpoint::Acquire(PxRudpConnection* connection, std::uint16_t localPort,
                                        bool fixedPort, std::uint16_t& id) {
  auto& endpoints = Endpoints();
  PxRudpEndpoint* found = nullptr;
  if (fixedPort) {
    auto it = endpoints.find(localPort);
    if (it != endpoints.end() && it->second->Connections() < kConnectionsPerEndpoint)
      found = it->second.get();
  } else {
    for (auto& entry : endpoints)
      if (entry.second->Connections() < kConnectionsPerEndpoint) {
        found = entry.second.get();
        break;
      }
  }
  if (!found) {
    auto fresh = std::make_unique<PxRudpEndpoint>();
    if (!fresh->Bind(localPort, fixedPort)) return nullptr;
    // Taken before the table becomes the owner, since the move leaves fresh null.
    found = fresh.get();
    endpoints[fresh->port_] = std::move(fresh);
  }
  id = found->Add(connection);
  return found;
}

// Gives the id back for reuse. When the last connection leaves, the endpoint is destroyed and its
// socket object with it, so the caller must drop its pointer afterwards.
void PxRudpEndpoint::Release(PxRudpEndpoint* endpoint, std::uint16_t id) {
  if (!endpoint) return;
  auto& list = endpoint->connections_;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [id](const auto& entry) { return entry.first == id; }),
             list.end());
  endpoint->freeIds_.push_back(id);
  if (list.empty()) Endpoints().erase(endpoint->port_);
}

int PxRudpEndpoint::Count() {
  return static_cast<int>(Endpoints().size());
}

// A fixed port gets one attempt. Otherwise the search starts at the wanted port, or at 1024 if
// that is lower, wraps from 65535 to 1024 and tries each of the 64512 ports once.
bool PxRudpEndpoint::Bind(std::uint16_t port, bool fixedPort) {
  if (!socket_.OpenDatagram()) return false;
  if (fixedPort) {
    if (!socket_.Bind(0, port)) return false;
    port_ = port;
    return true;
  }
  int candidate = port < kFirstFreePort ? kFirstFreePort : port;
  for (int tried = 0; tried <= 65535 - kFirstFreePort; ++tried) {
    if (socket_.Bind(0, static_cast<std::uint16_t>(candidate))) {
      port_ = static_cast<std::uint16_t>(candidate);
      return true;
    }
    candidate = candidate == 65535 ? kFirstFreePort : candidate + 1;
  }
  return false;
}

std::uint16_t PxRudpEndpoint::Add(PxRudpConnection* connection) {
  std::uint16_t id = 0;
  // The id freed last is handed out first; the highest id grows only when no freed one is left.
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    id = ++highestId_;
  }
  connections_.emplace_back(id, connection);
  return id;
}

// Reads for all connections on this socket, not just the one being polled, and takes a limited
// number of packets per call so that a busy socket cannot hold up the caller.
void PxRudpEndpoint::Receive() {
  const int socket = socket_.Handle();
  const int size = receiveSize_;
  for (int taken = 0; taken < kPxRudpReceivePass; ++taken) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes recvfrom report the datagram's real length: 700 bytes sent into a 500-byte
    // buffer give n = 700 and are dropped, where 500 would look like a whole packet.
    const ssize_t n = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) return;
    if (n < 8 || n > size) continue;  // too short to name a connection, or cut
    buffer.resize(static_cast<std::size_t>(n));
    const std::uint16_t id = GetU16(&buffer[2]);
    for (auto& entry : connections_)
      if (entry.first == id) {
        // The buffer is moved away here, so the search must end. A packet whose id matches no
        // connection is dropped.
        entry.second->Take(std::move(buffer), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
        break;
      }
  }
}

// The callers here ignore the result: a windowed packet that did not leave is sent again when its
// resend deadline passes.
bool PxRudpEndpoint::Send(const std::vector<std::uint8_t>& packet, std::uint32_t address,
                          std::uint16_t port) {
  return socket_.SendTo(packet.data(), static_cast<int>(packet.size()), address, port) ==
         static_cast<int>(packet.size());
}

// Never shrinks, because the connections sharing the socket may need different sizes and the
// largest must fit.
void PxRudpEndpoint::RaiseReceiveSize(int size) {
  receiveSize_ = std::min(kPxRudpLargestPacket, std::max(receiveSize_, size));
}

// -------------------------------------------------------------- connection

void PxRudpConnection::Window::Reset(int windowSize) {
  size = windowSize;
  // The ring has twice as many slots as the window, so that a repeated old packet can be told from
  // a new one. With a window of 32, positions 0 to 31 from the oldest are new and 32 to 63 are
  // behind it.
  slots.assign(static_cast<std::size_t>(2 * windowSize), Slot());
  oldest = next = inUse = 0;
}

PxRudpConnection::PxRudpConnection() {
  // Draws again on zero, since zero is the value the opening handshake is sealed with, before the
  // peer knows ours.
  while (check_ == 0)
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&check_), sizeof check_) != 1) check_ = 1;
  sendWindow_.Reset(kPxRudpWindow);
  receiveWindow_.Reset(kPxRudpWindow);
}

// The reset takes this object out of its endpoint, which would otherwise keep a pointer to a dead
// connection.
PxRudpConnection::~PxRudpConnection() {
  if (state_ == kConnected || state_ == kClosing) Close();
  ResetToIdle();
}

std::uint16_t PxRudpConnection::LocalPort() const {
  return endpoint_ ? endpoint_->LocalPort() : 0;
}

// Returns to the state before Connect; received bytes that were not yet read are lost too. The
// connection's own check value is kept.
void PxRudpConnection::ResetToIdle() {
  state_ = kIdle;
  receive_.Clear();
  send_.Clear();
  sendWindow_.Reset(kPxRudpWindow);
  receiveWindow_.Reset(kPxRudpWindow);
  toAcknowledge_.clear();
  arrivals_.clear();
  peerId_ = 0;
  peerCheck_ = 0;
  timeout_ = kPxRudpMaxTimeout;
  closeAskedHere_ = false;
  closeSlot_ = -1;
  if (endpoint_) PxRudpEndpoint::Release(endpoint_, id_);
  // Release may have destroyed the endpoint, so the pointer is cleared at once.
  endpoint_ = nullptr;
  id_ = 0;
}

// True means that the handshake was sent, not that the peer answered; Poll finds that out or gives
// up at the deadline. Any earlier connection of this object is dropped without a close request.
bool PxRudpConnection::Connect(std::uint32_t peerIp, std::uint16_t peerPort,
                               std::uint16_t localPort, bool fixedPort) {
  ResetToIdle();
  endpoint_ = PxRudpEndpoint::Acquire(this, localPort, fixedPort, id_);
  if (!endpoint_) return false;
  endpoint_->RaiseReceiveSize(kPxRudpPacketSize);
  peerIp_ = peerIp;
  peerPort_ = peerPort;
  state_ = kConnecting;
  connectDeadline_ = PxNowSeconds() + kPxRudpConnectSeconds;
  PxRudpHandshakeData mine;
  mine.id = id_;
  mine.check = check_;
  const auto payload = PxRudpEncodeHandshake(mine);
  PxRudpHeader header;
  // The peer's id and check value are not known yet, so both are 0; the payload tells the peer
  // which ones to use in its answer.
  header.destination = 0;
  header.flags = kPxRudpFlagBase | kPxRudpHandshake;
  header.sequence = 0;
  endpoint_->Send(PxRudpMakePacket(header, payload.data(), payload.size(), 0), peerIp_, peerPort_);
  return true;
}

// Only queues, because it can run inside the Poll of another connection on the same socket.
// Packets over the limit are dropped, and the peer resends those it gets no acknowledgement for.
void PxRudpConnection::Take(std::vector<std::uint8_t> packet, std::uint32_t address,
                            std::uint16_t port) {
  if (arrivals_.size() >= kPxRudpPendingLimit) return;
  arrivals_.push_back({std::move(packet), address, port});
}

// Takes all bytes or none. While connecting they wait for the handshake. The limit is tested
// before appending, so one write may carry the buffer past it.
int PxRudpConnection::Write(const void* data, int length) {
  if (length <= 0 || send_.Count() > kPxRudpSendStreamLimit) return 0;
  if (state_ != kConnecting && state_ != kConnected) return 0;
  return send_.Append(data, length) ? length : 0;
}

// All or nothing: with 3 bytes waiting, a read of 4 fails and leaves them in place.
bool PxRudpConnection::Read(void* out, int length, bool peek) {
  if (length < 0 || receive_.Count() < length) return false;
  return peek ? receive_.Peek(length, out) : receive_.Read(length, out);
}

// Sends a packet without a place in the window: it is neither acknowledged nor resent. Used for
// bare acknowledgements and immediate closes.
void PxRudpConnection::SendOutside(std::uint16_t flags, std::uint16_t acknowledged) {
  if (!endpoint_) return;
  PxRudpHeader header;
  header.destination = peerId_;
  header.flags = flags;
  header.sequence = kPxRudpNoSequence;
  header.acknowledged = acknowledged;
  endpoint_->Send(PxRudpMakePacket(header, nullptr, 0, peerCheck_), peerIp_, peerPort_);
}

void PxRudpConnection::Close() {
  if (state_ == kIdle) return;
  // Sent three times because nobody resends it: one copy arriving is enough. While connecting
  // there is no known peer id to address, so nothing is sent.
  if (state_ == kConnected || state_ == kClosing)
    for (int i = 0; i < 3; ++i)
      SendOutside(kPxRudpFlagBase | kPxRudpImmediate | kPxRudpCloseRequest, 0);
  state_ = kClosing;
  // Zero is always in the past, so the next Poll resets the connection; until then it keeps its
  // endpoint and id.
  closingDeadline_ = 0;
}

// The orderly close: the request takes a place in the window, so it is resent until acknowledged,
// and the connection lingers for the exchange. Write refuses further bytes from here on.
void PxRudpConnection::Shutdown() {
  if (state_ != kConnected) return;
  state_ = kClosing;
  closingDeadline_ = PxNowSeconds() + kPxRudpLingerSeconds;
  closeAskedHere_ = true;
  // Noted before Enqueue moves next on, so that Acknowledge can recognize this packet; -1 means
  // that the window was full.
  closeSlot_ = sendWindow_.next;
  if (!Enqueue(kPxRudpFlagBase | kPxRudpCloseRequest, nullptr, 0)) closeSlot_ = -1;
}

void PxRudpConnection::EnterConnected(long long now) {
  state_ = kConnected;
  keepAliveDeadline_ = now + keepAliveSeconds_;
  inactivityDeadline_ = now + inactivitySeconds_;
}

// Only fills a slot; SendDue does the sending. False when the window is full, with nothing
// changed.
bool PxRudpConnection::Enqueue(std::uint16_t flags, const std::uint8_t* payload, std::size_t size) {
  Window& w = sendWindow_;
  if (!w.HasRoom()) return false;
  Slot& slot = w.slots[static_cast<std::size_t>(w.next)];
  PxRudpHeader header;
  header.destination = peerId_;
  header.flags = flags;
  header.sequence = static_cast<std::uint16_t>(w.next);
  slot.packet = PxRudpMakePacket(header, payload, size, peerCheck_);
  slot.used = true;
  slot.sendTime = 0;
  // A deadline of 0 makes the packet due in the next SendDue.
  slot.resendDeadline = 0;
  w.next = (w.next + 1) % w.Ring();
  ++w.inUse;
  return true;
}

// Acknowledges this one packet, not those before it.
void PxRudpConnection::Acknowledge(std::uint16_t sequence, long long now) {
  Window& w = sendWindow_;
  if (sequence >= w.Ring()) return;
  Slot& slot = w.slots[sequence];
  // Repeated or stray acknowledgements end here; otherwise inUse would be lowered twice for one
  // packet.
  if (w.Offset(sequence) >= w.Span() || !slot.used) return;
  slot.used = false;
  slot.packet.clear();
  --w.inUse;
  const double sample = static_cast<double>(now - slot.sendTime);
  // Times are whole seconds. An average of 1 and a sample of 3 give 0.3 + 0.9 = 1.2, so the
  // timeout is 2 before clamping.
  roundTrip_ = 0.1 * sample + 0.9 * roundTrip_;
  timeout_ = std::clamp(static_cast<int>(2 * roundTrip_), kPxRudpMinTimeout, kPxRudpMaxTimeout);
  // The window moves over packets acknowledged without a gap. With 5, 6 and 7 open, an answer for
  // 6 moves nothing; the one for 5 then moves oldest to 7.
  if (sequence == w.oldest)
    while (w.oldest != w.next && !w.slots[static_cast<std::size_t>(w.oldest)].used)
      w.oldest = (w.oldest + 1) % w.Ring();
  if (sequence == closeSlot_) {
    closeSlot_ = -1;
    // The peer asked first and has seen our answer: done.
    if (state_ == kClosing && !closeAskedHere_) Close();
  }
}

// A first request while connected is answered with a close request of our own, unless it is
// immediate, which sets the deadline to 0 so that Poll ends the connection in the same pass. While
// closing, the peer's answer to our request shortens or extends the wait to twice the largest
// timeout; a further request ends it.
void PxRudpConnection::CloseRequested(const PxRudpHeader& header, long long now) {
  if (state_ == kConnected) {
    state_ = kClosing;
    closingDeadline_ = now + kPxRudpLingerSeconds;
    if (header.flags & kPxRudpImmediate) {
      closingDeadline_ = 0;
    } else {
      closeSlot_ = sendWindow_.next;
      if (!Enqueue(kPxRudpFlagBase | kPxRudpCloseRequest, nullptr, 0)) closeSlot_ = -1;
    }
    return;
  }
  if (state_ != kClosing) return;
  if (closeAskedHere_ && !(header.flags & kPxRudpImmediate)) {
    closingDeadline_ = now + 2 * kPxRudpMaxTimeout;
    closeAskedHere_ = false;
  } else {
    closingDeadline_ = 0;
  }
}

void PxRudpConnection::Store(std::uint16_t sequence, const std::uint8_t* payload,
                             std::size_t size) {
  Window& w = receiveWindow_;
  if (sequence >= w.Ring()) return;
  // Counted forward from the oldest expected sequence around the ring. With a window of 32 and
  // oldest at 10, sequence 12 is at 2 and is stored, while 9 is at 63 and was delivered before.
  const int offset = w.Offset(sequence);
  if (offset >= w.size) {
    // A packet delivered before whose acknowledgement was lost: the sender
    // resends it until it hears of it, so it is acknowledged again.
    if (offset >= w.Ring() - w.size) toAcknowledge_.push_back(sequence);
    return;
  }
  Slot& slot = w.slots[sequence];
  slot.packet.assign(payload, payload + size);
  // Marked used even without payload, because an empty packet also takes a sequence number.
  slot.used = true;
}

// Hands over packets in order and stops at the first gap. Acknowledgements are queued here and not
// on arrival, so a packet waiting behind a gap is acknowledged only once the gap is filled.
void PxRudpConnection::Deliver() {
  Window& w = receiveWindow_;
  for (;;) {
    Slot& slot = w.slots[static_cast<std::size_t>(w.oldest)];
    if (!slot.used) return;
    if (!slot.packet.empty())
      receive_.Append(slot.packet.data(), static_cast<int>(slot.packet.size()));
    toAcknowledge_.push_back(static_cast<std::uint16_t>(w.oldest));
    slot.used = false;
    slot.packet.clear();
    w.oldest = (w.oldest + 1) % w.Ring();
  }
}

void PxRudpConnection::Process(const PxRudpHeader& header, const std::uint8_t* payload,
                               std::size_t size, long long now) {
  // Comes first because one packet can acknowledge our close request and carry the peer's. In the
  // other order closeAskedHere_ would already be false, and Acknowledge would close at once.
  if (header.flags & kPxRudpAckValid) Acknowledge(header.acknowledged, now);
  if (header.sequence == kPxRudpNoSequence) {
    // Outside the window: only an immediate close means more than its
    // acknowledgement.
    if ((header.flags & kPxRudpImmediate) && (header.flags & kPxRudpCloseRequest))
      CloseRequested(header, now);
    return;
  }
  if (header.flags & kPxRudpCloseRequest) CloseRequested(header, now);
  // A close request with a sequence is stored as well, or it would leave a gap and never be
  // acknowledged.
  Store(header.sequence, payload, size);
  Deliver();
}

// Sends new packets and those whose deadline has passed, oldest first, each carrying one waiting
// acknowledgement; the remaining ones go out as bare packets.
void PxRudpConnection::SendDue(long long now) {
  Window& w = sendWindow_;
  for (int k = 0; k < w.Ring(); ++k) {
    const int index = (w.oldest + k) % w.Ring();
    Slot& slot = w.slots[static_cast<std::size_t>(index)];
    if (!slot.used || slot.resendDeadline > now) continue;
    std::uint16_t flags = GetU16(&slot.packet[6]);
    // A resent packet still has the acknowledgement of its last sending, so the flag is cleared
    // before a new one is put in.
    flags = static_cast<std::uint16_t>(flags & ~kPxRudpAckValid);
    std::uint16_t acknowledged = 0;
    if (!toAcknowledge_.empty()) {
      acknowledged = toAcknowledge_.front();
      toAcknowledge_.pop_front();
      flags |= kPxRudpAckValid;
    }
    PutU16(&slot.packet[2], peerId_);
    PutU16(&slot.packet[6], flags);
    PutU16(&slot.packet[10], acknowledged);
    PxRudpSeal(slot.packet, peerCheck_);
    endpoint_->Send(slot.packet, peerIp_, peerPort_);
    // Overwritten on each resend, so the round trip is measured from the latest sending.
    slot.sendTime = now;
    slot.resendDeadline = now + timeout_;
  }
  while (!toAcknowledge_.empty()) {
    SendOutside(kPxRudpFlagBase | kPxRudpAckValid, toAcknowledge_.front());
    toAcknowledge_.pop_front();
  }
}

// One pass: deadlines, arrivals, keep-alive, new packets, sending. False means that the connection
// is idle and its buffers are empty, so received bytes should be read between passes.
bool PxRudpConnection::Poll() {
  if (state_ == kIdle) return false;
  const long long now = PxNowSeconds();
  if (state_ == kConnecting && now >= connectDeadline_) {
    Close();
    ResetToIdle();
    return false;
  }
  if (state_ == kClosing && now >= closingDeadline_) {
    ResetToIdle();
    return false;
  }
  if (endpoint_) endpoint_->Receive();
  bool arrived = false;
  while (!arrivals_.empty() && state_ != kIdle) {
    Arrival arrival = std::move(arrivals_.front());
    arrivals_.pop_front();
    PxRudpHeader header;
    if (!PxRudpReadPacket(arrival.packet.data(), arrival.packet.size(), check_, header)) continue;
    const std::uint8_t* payload = arrival.packet.data() + kPxRudpHeaderSize;
    std::size_t size = header.length;
    if (state_ == kConnecting) {
      PxRudpHandshakeData peer;
      if (!(header.flags & kPxRudpHandshake) || arrival.address != peerIp_ ||
          !PxRudpDecodeHandshake(payload, size, peer))
        continue;
      // The port may differ from the one the handshake was sent to; only the address had to match.
      // From here on both are compared.
      peerPort_ = arrival.port;
      peerId_ = peer.id;
      peerCheck_ = peer.check;
      peerPayload_ = peer.payload;
      sendWindow_.Reset(kPxRudpWindow);
      // The receive window takes the size the peer announced, since its sequences must wrap at the
      // same point as ours do here.
      receiveWindow_.Reset(peer.window);
      // Without this, larger packets from the peer would be cut and dropped by Receive.
      endpoint_->RaiseReceiveSize(peer.payload + kPxRudpHeaderSize);
      EnterConnected(now);
      // The handshake's payload is not stream data and must not reach the reader; its sequence
      // still counts in Process.
      size = 0;
    } else if (arrival.address != peerIp_ || arrival.port != peerPort_ ||
               (header.flags & kPxRudpHandshake)) {
      continue;  // not our peer, or a handshake repeated after the fact
    }
    arrived = true;
    Process(header, payload, size, now);
  }
  if (state_ == kConnecting) return true;
  if (state_ == kConnected) {
    if (arrived) {
      keepAliveDeadline_ = now + keepAliveSeconds_;
      inactivityDeadline_ = now + inactivitySeconds_;
    } else if (now >= keepAliveDeadline_) {
      // Inactivity is tested only when a keep-alive falls due. With 10 and 25 seconds and nothing
      // arriving, the tests come at 10, 20 and 30, so the connection ends at 30.
      if (now >= inactivityDeadline_) {
        Close();
        ResetToIdle();
        return false;
      }
      keepAliveDeadline_ = now + keepAliveSeconds_;
      // Packets still open are resent anyway and draw an answer, so an empty one is needed only
      // when there are none.
      if (sendWindow_.inUse == 0) Enqueue(kPxRudpFlagBase, nullptr, 0);
    }
  }
  // An immediate close that arrived in this pass ends the connection before anything more is sent.
  if (state_ == kClosing && closingDeadline_ == 0) {
    ResetToIdle();
    return false;
  }
  {
    // Room is tested first because Read takes the bytes out of send_, and a failed Enqueue would
    // lose them. With a peer payload of 1000, 2500 bytes become packets of 1000, 1000 and 500.
    while (send_.Count() > 0 && sendWindow_.HasRoom()) {
      const int n = std::min<int>(peerPayload_, send_.Count());
      std::vector<std::uint8_t> chunk(static_cast<std::size_t>(n));
      send_.Read(n, chunk.data());
      Enqueue(kPxRudpFlagBase, chunk.data(), chunk.size());
    }
  }
  // Last, so that the new packets and the acknowledgements gathered above leave in this same pass.
  SendDue(now);
  return true;
}

}  // namespace qv
