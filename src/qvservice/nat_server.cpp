/*
 * Carries many small reliable connections over one UDP socket and matches token datagrams from a
 * second socket to them. Serve hands datagrams to TakePacket or TakeToken; accepted payload passes
 * through Store into the session's frame reader, and ReadFrames gives the requests to
 * HandleRequest. Answers are queued by SendMessage as unsent bytes and leave when Pump cuts them
 * into packets. sessions_ and tokens_ refer to each other by number, so Drop clears both. Open
 * comes first, and Tick must keep running, since resends and the idle limit depend on it.
 */
#include "qvservice/nat_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "online/service/px_nat.h"

namespace qv {
namespace {

constexpr int kOwnWindow = kPxRudpWindow;
// Datagrams taken from one socket in one Serve call, so a steady flood cannot keep Tick or the
// caller's loop from running.
constexpr int kReadPass = 1000;

std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The port in sa stays 0, so the system picks a free one and getsockname reads it back into port
// in host order. Returns -1 with error set on failure.
int OpenUdp(const std::string& address, std::uint16_t& port, std::string& error) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    error = "not an IPv4 address: " + address;
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  socklen_t length = sizeof sa;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
    // The text is built before close, which may change errno.
    error = std::string("cannot open the NAT ports: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(sa.sin_port);
  return fd;
}

// A drawn 0 is thrown away, so 0 comes back only when RAND_bytes fails.
std::uint32_t RandomWord() {
  std::uint32_t value = 0;
  while (value == 0)
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) return 0;
  return value;
}

// Steps from oldest forward to next on a ring; both must lie in 0 to ring - 1. With ring 8, oldest
// 6 and next 1 it gives (1 - 6 + 8) % 8 = 3.
int Span(int oldest, int next, int ring) {
  return (next - oldest + ring) % ring;
}

}  // namespace

HostNatServer::~HostNatServer() {
  if (packetSocket_ >= 0) close(packetSocket_);
  if (tokenSocket_ >= 0) close(tokenSocket_);
}

bool HostNatServer::Open(const std::string& address, std::string& error) {
  packetSocket_ = OpenUdp(address, packetPort_, error);
  if (packetSocket_ < 0) return false;
  tokenSocket_ = OpenUdp(address, tokenPort_, error);
  return tokenSocket_ >= 0;
}

// Takes address and port in host order. A failed send is ignored: data packets stay in their slots
// for Pump to resend, and a repeated handshake or packet is answered again.
void HostNatServer::Emit(const std::vector<std::uint8_t>& packet, std::uint32_t address,
                         std::uint16_t port) {
  if (sender_) {
    sender_(senderUser_, packet, address, port);
    return;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  sendto(packetSocket_, packet.data(), packet.size(), MSG_DONTWAIT,
         reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

void HostNatServer::Serve(long long nowMs) {
  std::uint8_t buffer[kPxRudpLargestPacket];
  for (int socket : {packetSocket_, tokenSocket_}) {
    if (socket < 0) continue;
    for (int n = 0; n < kReadPass; ++n) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      // MSG_TRUNC makes recvfrom return the datagram's full length even when the buffer cut it,
      // which the size test below relies on.
      const ssize_t got = recvfrom(socket, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) break;
      if (static_cast<std::size_t>(got) > sizeof buffer) continue;  // cut: not ours
      const std::uint32_t address = ntohl(from.sin_addr.s_addr);
      const std::uint16_t port = ntohs(from.sin_port);
      if (socket == packetSocket_)
        TakePacket(buffer, static_cast<std::size_t>(got), address, port, nowMs);
      else
        TakeToken(buffer, static_cast<std::size_t>(got), address, port);
    }
  }
  Tick(nowMs);
}

void HostNatServer::Tick(long long nowMs) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (nowMs - it->second.lastHeard > kHostNatIdleSeconds * 1000LL) {
      const std::uint16_t id = it->first;
      // Step on before Drop erases the element, as that would invalidate an iterator still
      // standing on it.
      ++it;
      Drop(id);
      continue;
    }
    Pump(it->second, nowMs);
    ++it;
  }
}

// Takes the session's tokens out first, so a later token datagram finds no owner. References to
// the session are dead after this call.
void HostNatServer::Drop(std::uint16_t id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  for (const auto& request : it->second.requests)
    tokens_.erase(request.second);
  sessions_.erase(it);
}

// Sends a bare control packet that takes no outgoing slot, so it is not resent.
void HostNatServer::Outside(Session& s, std::uint16_t flags, std::uint16_t acknowledged) {
  PxRudpHeader header;
  header.destination = s.peerId;
  header.flags = flags;
  header.acknowledged = acknowledged;
  Emit(PxRudpMakePacket(header, nullptr, 0, s.peerCheck), s.peerIp, s.peerPort);
}

// Opens a session, or answers again for one already open. The packet is checked with value 0
// because no session check value has been agreed yet.
void HostNatServer::Handshake(const std::uint8_t* data, std::size_t size, std::uint32_t address,
                              std::uint16_t port, long long nowMs) {
  PxRudpHeader header;
  PxRudpHandshakeData peer;
  if (!PxRudpReadPacket(data, size, 0, header) || !(header.flags & kPxRudpHandshake) ||
      !PxRudpDecodeHandshake(data + kPxRudpHeaderSize, header.length, peer))
    return;
  Session* session = nullptr;
  for (auto& entry : sessions_) {
    Session& s = entry.second;
    // Address, port and the peer's own id together name a session, so a handshake repeated after a
    // lost answer gets the same id and check value instead of a second session.
    if (s.peerIp == address && s.peerPort == port && s.peerId == peer.id) session = &s;
  }
  if (!session) {
    if (sessions_.size() >= kHostNatSessionLimit) return;
    std::uint16_t id = lastId_;
    // Ids go round and skip 0, which as a destination means a handshake: after 65535 comes 1. The
    // session limit leaves free ids, so the search ends.
    do {
      id = static_cast<std::uint16_t>(id + 1);
    } while (id == 0 || sessions_.count(id));
    lastId_ = id;
    Session& s = sessions_[id];
    s.peerIp = address;
    s.peerPort = port;
    s.peerId = peer.id;
    s.peerCheck = peer.check;
    s.peerPayload = peer.payload;
    s.peerWindow = peer.window;
    s.id = id;
    s.check = static_cast<std::uint16_t>(RandomWord());
    s.incoming.assign(static_cast<std::size_t>(2 * peer.window), Slot());
    s.outgoing.assign(2 * kOwnWindow, Slot());
    s.crypto = std::make_unique<PxBodyCrypto>(1);
    session = &s;
  }
  session->lastHeard = nowMs;
  PxRudpHandshakeData mine;
  mine.id = session->id;
  mine.check = session->check;
  const auto payload = PxRudpEncodeHandshake(mine);
  PxRudpHeader answer;
  answer.destination = session->peerId;
  answer.flags = kPxRudpFlagBase | kPxRudpHandshake;
  Emit(PxRudpMakePacket(answer, payload.data(), payload.size(), session->peerCheck), address, port);
}

// Frees one slot, then moves the oldest mark over the freed run. With 3, 4 and 5 outstanding,
// acknowledging 4 leaves the mark at 3; acknowledging 3 then moves it to 5. Numbers outside the
// outstanding span are ignored.
void HostNatServer::Acknowledge(Session& s, std::uint16_t sequence) {
  const int ring = static_cast<int>(s.outgoing.size());
  if (sequence >= ring) return;
  if (Span(s.outgoingOldest, sequence, ring) >= Span(s.outgoingOldest, s.outgoingNext, ring))
    return;
  Slot& slot = s.outgoing[sequence];
  slot.used = false;
  slot.packet.clear();
  while (s.outgoingOldest != s.outgoingNext &&
         !s.outgoing[static_cast<std::size_t>(s.outgoingOldest)].used)
    s.outgoingOldest = (s.outgoingOldest + 1) % ring;
}

// Keeps packets that arrive early and passes them to the reader in order; a number is acknowledged
// when delivered, not when stored. With a window of 4, a ring of 8 and oldest 6, sequence 1 is at
// offset 3 and kept, while 5 is at offset 7 and only acknowledged again.
void HostNatServer::Store(Session& s, std::uint16_t sequence, const std::uint8_t* payload,
                          std::size_t size, std::vector<std::uint16_t>& acks) {
  const int ring = static_cast<int>(s.incoming.size());
  if (sequence >= ring) return;
  const int offset = Span(s.incomingOldest, sequence, ring);
  if (offset >= s.peerWindow) {
    if (offset >= ring - s.peerWindow) acks.push_back(sequence);  // delivered before
    return;
  }
  Slot& slot = s.incoming[sequence];
  slot.packet.assign(payload, payload + size);
  slot.used = true;
  while (s.incoming[static_cast<std::size_t>(s.incomingOldest)].used) {
    Slot& head = s.incoming[static_cast<std::size_t>(s.incomingOldest)];
    if (!head.packet.empty() && !s.reader.Append(head.packet.data(), head.packet.size())) {
      s.lastHeard = -1;  // more than a frame's worth unread: dropped at the next tick
      return;
    }
    acks.push_back(static_cast<std::uint16_t>(s.incomingOldest));
    head.used = false;
    head.packet.clear();
    s.incomingOldest = (s.incomingOldest + 1) % ring;
  }
}

void HostNatServer::TakePacket(const std::uint8_t* data, std::size_t size, std::uint32_t address,
                               std::uint16_t port, long long nowMs) {
  if (size < kPxRudpHeaderSize) return;
  // Read before the checksum is tested, because the destination tells which session's check value
  // to test it with.
  const std::uint16_t destination = GetU16(data + 2);
  if (destination == 0) {
    Handshake(data, size, address, port, nowMs);
    return;
  }
  auto it = sessions_.find(destination);
  if (it == sessions_.end()) return;
  Session& s = it->second;
  PxRudpHeader header;
  if (s.peerIp != address || s.peerPort != port || !PxRudpReadPacket(data, size, s.check, header) ||
      (header.flags & kPxRudpHandshake))
    return;
  // A negative lastHeard marks a session to be dropped and must not be overwritten.
  if (s.lastHeard >= 0) s.lastHeard = nowMs;
  if (header.flags & kPxRudpAckValid) Acknowledge(s, header.acknowledged);
  if (header.flags & kPxRudpCloseRequest) {
    // The session is gone after this, so nothing could resend the reply: it goes out three times.
    // An immediate close gets no reply, which keeps two ends from answering each other's closes.
    if (!(header.flags & kPxRudpImmediate))
      for (int i = 0; i < 3; ++i)
        Outside(s, kPxRudpFlagBase | kPxRudpImmediate | kPxRudpCloseRequest, 0);
    Drop(destination);
    return;
  }
  if (header.sequence == kPxRudpNoSequence) return;
  std::vector<std::uint16_t> acks;
  Store(s, header.sequence, data + kPxRudpHeaderSize, header.length, acks);
  for (std::uint16_t sequence : acks)
    Outside(s, kPxRudpFlagBase | kPxRudpAckValid, sequence);
  if (s.lastHeard < 0 || !ReadFrames(s)) {
    Drop(destination);
    return;
  }
  // Sends answers queued by ReadFrames now instead of at the next Tick.
  Pump(s, nowMs);
}

// Handles every complete frame; true means more bytes are needed, false a broken stream that the
// caller must drop.
bool HostNatServer::ReadFrames(Session& s) {
  for (;;) {
    std::unique_ptr<PxWireMessage> message;
    const auto result = s.reader.Next(*s.crypto, false, message);
    if (result == HostFrameReader::Result::kWaiting) return true;
    if (result == HostFrameReader::Result::kBroken) return false;
    if (message->Kind() != kPxListKind || message->Id() != kPxNatMessage) continue;
    const PxList& body = static_cast<PxListMessage&>(*message).Body();
    std::int32_t kind = 0;
    if (body.GetInt(0, kind) && kind == kPxNatRequestKind) HandleRequest(s, body);
  }
}

void HostNatServer::HandleRequest(Session& s, const PxList& body) {
  const PxList* inner = body.GetList(1);
  std::int32_t clientId = 0;
  std::string nickname;
  if (!inner || !inner->GetInt(0, clientId) || clientId < 0 || clientId > 255 ||
      !ReadText(*inner, 1, kHostNameLimit, nickname))
    return;
  const auto id = static_cast<std::uint8_t>(clientId);
  auto known = s.requests.find(id);
  // A repeated client id gives up its old token before the limit is tested, so a session already
  // at the limit can still renew one.
  if (known != s.requests.end()) {
    tokens_.erase(known->second);
    s.requests.erase(known);
  }
  if (s.requests.size() >= kHostNatRequestsPerSession) return;
  std::uint32_t token = 0;
  do {
    token = RandomWord();
  } while (token == 0 || tokens_.count(token));
  s.requests[id] = token;
  // Address 0 and port 0 mean that no token datagram has been heard yet.
  tokens_[token] = TokenOwner{s.id, id, 0, 0};
  PxList answer;
  answer.AddInt(id);
  answer.AddInt(static_cast<std::int32_t>(token));
  answer.AddInt(tokenPort_);
  PxList message;
  message.AddInt(kPxNatTokenKind);
  message.AddList(answer);
  SendMessage(s, message);
}

void HostNatServer::TakeToken(const std::uint8_t* data, std::size_t size, std::uint32_t address,
                              std::uint16_t port) {
  if (size != 4) return;
  // The token arrives high byte first: 00 00 01 02 is 258.
  const std::uint32_t token = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                              (std::uint32_t{data[2]} << 8) | data[3];
  auto it = tokens_.find(token);
  if (it == tokens_.end()) return;
  TokenOwner& owner = it->second;
  // Repeats keep the client's mapping open; only a new source is news.
  if (owner.address == address && owner.port == port) return;
  auto session = sessions_.find(owner.session);
  if (session == sessions_.end()) return;
  owner.address = address;
  owner.port = port;
  PxList answer;
  answer.AddInt(owner.clientId);
  answer.AddInt(static_cast<std::int32_t>(address));
  answer.AddInt(port);
  PxList message;
  message.AddInt(kPxNatResultKind);
  message.AddList(answer);
  // Only queued here; the Tick that ends Serve sends it.
  SendMessage(session->second, message);
}

void HostNatServer::SendMessage(Session& s, const PxList& body) {
  PxListMessage message(s.crypto.get(), kPxNatMessage, 0, 2, 8, &body);
  std::vector<std::uint8_t> frame;
  // A frame that does not fit is left out whole, so the byte stream never holds part of one.
  if (!message.Serialize(frame) || s.unsent.size() + frame.size() > kHostInputLimit) return;
  s.unsent.insert(s.unsent.end(), frame.begin(), frame.end());
}

// Cuts unsent bytes into packets while the window has room, then sends whatever is due. With a
// peer payload of 1000, 2500 bytes become packets of 1000, 1000 and 500.
void HostNatServer::Pump(Session& s, long long nowMs) {
  const int ring = static_cast<int>(s.outgoing.size());
  while (!s.unsent.empty() && Span(s.outgoingOldest, s.outgoingNext, ring) < kOwnWindow) {
    const std::size_t n = std::min<std::size_t>(s.peerPayload, s.unsent.size());
    PxRudpHeader header;
    header.destination = s.peerId;
    header.flags = kPxRudpFlagBase;
    header.sequence = static_cast<std::uint16_t>(s.outgoingNext);
    Slot& slot = s.outgoing[static_cast<std::size_t>(s.outgoingNext)];
    slot.packet = PxRudpMakePacket(header, s.unsent.data(), n, s.peerCheck);
    slot.used = true;
    // Deadline 0 is already past, so the loop below sends the new packet in this same call.
    slot.deadline = 0;
    s.unsent.erase(s.unsent.begin(), s.unsent.begin() + static_cast<std::ptrdiff_t>(n));
    s.outgoingNext = (s.outgoingNext + 1) % ring;
  }
  for (Slot& slot : s.outgoing) {
    if (!slot.used || slot.deadline > nowMs) continue;
    Emit(slot.packet, s.peerIp, s.peerPort);
    // There is no limit on tries: resending ends with an acknowledgement or when Tick drops the
    // session.
    slot.deadline = nowMs + kHostNatResendMs;
  }
}

}  // namespace qv
