#include "net/lan_discovery.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>
#include <map>
#include <memory>

namespace qv {
namespace {

// Seeks come in threes or fours a second from each lobby: a few receives a
// poll are enough, and a flood cannot hold the poll.
constexpr int kSeeksPerPoll = 11;

void PutU32(std::uint8_t* out, std::uint32_t value) {
  WriteU32BE(out, value);
}

// Receives one datagram; its length, 0 for one to skip (cut or empty), -1
// when nothing is left, -2 on a receive failure.
int ReceiveOne(NetSocket& socket, std::uint8_t* buffer, int size, CInetMuxAddr& from) {
  const int got = socket.ReceiveFrom(buffer, size, &from);
  if (got > 0) return got;
  if (got == 0) return 0;
  const int error = socket.LastError();
  if (error == EWOULDBLOCK || error == EAGAIN) return -1;
  if (error == EMSGSIZE) return 0;
  return -2;
}

bool OpenDatagram(NetSocket& socket, CInetMuxAddr& address) {
  if (!socket.Open(kDatagramSocket, &address, false)) return false;
  if (!socket.SetOption(kOptionBlocking, 0)) {
    socket.Close();
    return false;
  }
  return true;
}

}  // namespace

LocalSubnet GetLocalSubnet() {
  LocalSubnet subnet;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return subnet;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_UP) == 0) continue;
    subnet.ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    subnet.mask = entry->ifa_netmask != nullptr
                      ? reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr
                      : 0xFFFFFFFFu;
    break;
  }
  freeifaddrs(list);
  return subnet;
}

void WriteSeek(std::uint8_t* out32, const char* tag, std::uint32_t counter, std::uint32_t time) {
  std::memset(out32, 0, kSeekSize);
  std::memcpy(out32, tag, kSeekTagSize);
  PutU32(out32 + 10, counter);
  PutU32(out32 + 14, time);
}

bool IsTagged(const std::uint8_t* data, int length, int size, const char* tag) {
  return data != nullptr && length == size && std::memcmp(data, tag, kSeekTagSize) == 0;
}

// Reads up to kSeeksPerPoll datagrams waiting on a publisher's socket and
// hands each seek of its tag that the gate admits to answer(seek, from); the
// seek is a copy, so the answer may write its reply into buffer. A publisher
// with nothing to publish (answering false) reads the seeks without letting
// them use the gate. False when the socket failed.
template <typename Answer>
bool AnswerAdmittedSeeks(NetSocket& socket, std::uint8_t* buffer, const char* tag, SeekGate& gate,
                         CTimer& timer, bool answering, Answer answer) {
  CInetMuxAddr from(socket.Layer());
  std::uint8_t seek[kSeekSize];
  for (int i = 0; i < kSeeksPerPoll; ++i) {
    const int got = ReceiveOne(socket, buffer, kDiscoveryBufferSize, from);
    if (got == -1) return true;
    if (got == -2) return false;
    if (!IsTagged(buffer, got, kSeekSize, tag)) continue;
    if (!answering || !gate.Admit(from, timer.Elapsed())) continue;
    std::memcpy(seek, buffer, kSeekSize);
    answer(static_cast<const std::uint8_t*>(seek), from);
  }
  return true;
}

void WriteReplyHeader(std::uint8_t* out32, const char* replyTag, const std::uint8_t* seek) {
  std::memset(out32, 0, kSeekSize);
  std::memcpy(out32, replyTag, kSeekTagSize);
  std::memcpy(out32 + 10, seek + 10, 8);
}

bool ReplyAnswers(const std::uint8_t* reply, std::uint32_t counter, std::uint32_t time) {
  return ReadU32BE(reply + 10) == counter && ReadU32BE(reply + 14) == time;
}

void SeekGate::SetSubnet(const LocalSubnet& subnet) {
  subnet_ = subnet;
  count_ = 0;
}

bool SeekGate::Admit(const CInetAddr& source, std::uint32_t nowMs) {
  if (subnet_.ip == 0) return false;
  char own[16];
  IpToText(subnet_.ip, own);
  if (std::strcmp(own, "127.0.0.1") == 0) return false;
  if (std::strcmp(source.GetText(), "127.0.0.1") == 0) return false;
  if ((source.Ip() & subnet_.mask) != (subnet_.ip & subnet_.mask)) return false;
  int oldest = -1;
  for (int i = 0; i < count_; ++i) {
    Seeker& seeker = seekers_[static_cast<std::size_t>(i)];
    if (seeker.ip == source.Ip()) {
      if (nowMs - seeker.answered < kSpacingMs) return false;
      seeker.answered = nowMs;
      return true;
    }
    if (oldest < 0 || nowMs - seeker.answered > nowMs - seekers_[std::size_t(oldest)].answered)
      oldest = i;
  }
  int slot = count_;
  if (count_ == kSeekers) {
    // Every place taken: the one answered longest ago goes, unless even it is
    // still within the spacing.
    if (nowMs - seekers_[static_cast<std::size_t>(oldest)].answered < kSpacingMs) return false;
    slot = oldest;
  } else {
    ++count_;
  }
  seekers_[static_cast<std::size_t>(slot)] = {source.Ip(), nowMs};
  return true;
}

CSessionPublisher::CSessionPublisher(UdpMuxLayer* layer, NetClock& clock)
    : address_(layer), socket_(layer), timer_(clock), subnetSource_(GetLocalSubnet) {
  address_.SetAddress(0, kSessionPublisherPort);
}

CSessionPublisher::~CSessionPublisher() {
  Close();
}

int CSessionPublisher::AddUser() {
  std::lock_guard<std::mutex> hold(lock_);
  return ++users_;
}

int CSessionPublisher::RemoveUser() {
  std::lock_guard<std::mutex> hold(lock_);
  if (users_ > 0) --users_;
  return users_;
}

bool CSessionPublisher::Open() {
  std::lock_guard<std::mutex> hold(lock_);
  if (open_) return false;
  timer_.Reset();
  gate_.SetSubnet(subnetSource_ ? subnetSource_() : LocalSubnet{});
  address_.SetAddress(0, kSessionPublisherPort);
  if (!OpenDatagram(socket_, address_)) return false;
  open_ = true;
  count_ = 0;
  return true;
}

bool CSessionPublisher::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!open_) return false;
  socket_.Close();
  open_ = false;
  count_ = 0;
  return true;
}

int CSessionPublisher::FindByName(const char* name) const {
  for (int i = 0; i < count_; ++i)
    if (std::strncmp(sessions_[static_cast<std::size_t>(i)].name, name, 32) == 0) return i;
  return -1;
}

bool CSessionPublisher::Publish(const CLobbySession& session) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!open_ || count_ >= kPublishedSessionCapacity || FindByName(session.name) >= 0) return false;
  CLobbySession& copy = sessions_[static_cast<std::size_t>(count_++)];
  copy.Copy(session);
  ++copy.changes;
  return true;
}

bool CSessionPublisher::Withdraw(const CLobbySession& session) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!open_) return false;
  const int at = FindByName(session.name);
  if (at < 0) return true;
  --count_;
  if (at != count_)
    sessions_[static_cast<std::size_t>(at)].Copy(sessions_[static_cast<std::size_t>(count_)]);
  sessions_[static_cast<std::size_t>(count_)].Reset();
  return true;
}

bool CSessionPublisher::Refresh(const CLobbySession& session) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!open_) return false;
  const int at = FindByName(session.name);
  if (at < 0) return false;
  CLobbySession& copy = sessions_[static_cast<std::size_t>(at)];
  const std::uint32_t changes = copy.changes;
  copy.Copy(session);
  copy.changes = changes + 1;
  return true;
}

bool CSessionPublisher::AnswerSeeks() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!open_) return false;
  return AnswerAdmittedSeeks(socket_, buffer_.data(), kSessionSeekTag, gate_, timer_, count_ > 0,
                             [this](const std::uint8_t* seek, const CInetMuxAddr& from) {
                               const std::uint32_t now = CurrentTimeSeconds();
                               for (int s = 0; s < count_; ++s) {
                                 WriteReplyHeader(buffer_.data(), kSessionReplyTag, seek);
                                 if (sessions_[static_cast<std::size_t>(s)].WriteBody(
                                         buffer_.data() + kSeekSize, kSessionBodySize, now) < 0)
                                   continue;
                                 socket_.SendTo(buffer_.data(), kSessionReplySize, from);
                               }
                             });
}

namespace {

struct SharedPublisher {
  int servers = 0;
  std::unique_ptr<CSessionPublisher> publisher;
};
std::mutex sharedLock;
std::map<UdpMuxLayer*, SharedPublisher>& SharedPublishers() {
  static std::map<UdpMuxLayer*, SharedPublisher> publishers;
  return publishers;
}

}  // namespace

CSessionPublisher* AcquireSessionPublisher(UdpMuxLayer* layer, NetClock& clock) {
  std::lock_guard<std::mutex> hold(sharedLock);
  SharedPublisher& shared = SharedPublishers()[layer];
  if (!shared.publisher) shared.publisher = std::make_unique<CSessionPublisher>(layer, clock);
  ++shared.servers;
  return shared.publisher.get();
}

void ReleaseSessionPublisher(UdpMuxLayer* layer) {
  std::lock_guard<std::mutex> hold(sharedLock);
  auto found = SharedPublishers().find(layer);
  if (found == SharedPublishers().end()) return;
  if (--found->second.servers <= 0) SharedPublishers().erase(found);
}

CPlayerPublisher::CPlayerPublisher(UdpMuxLayer* layer, NetClock& clock)
    : address_(layer), socket_(layer), timer_(clock), subnetSource_(GetLocalSubnet) {
  address_.SetAddress(0, kPlayerPublisherPort);
}

CPlayerPublisher::~CPlayerPublisher() {
  Close();
}

bool CPlayerPublisher::Open() {
  if (open_) return false;
  timer_.Reset();
  gate_.SetSubnet(subnetSource_ ? subnetSource_() : LocalSubnet{});
  address_.SetAddress(0, kPlayerPublisherPort);
  if (!OpenDatagram(socket_, address_)) return false;
  open_ = true;
  return true;
}

bool CPlayerPublisher::Close() {
  if (!open_) return false;
  socket_.Close();
  open_ = false;
  return true;
}

bool CPlayerPublisher::SetPlayer(const CLobbyPlayer& player) {
  if (!open_) return false;
  const std::uint32_t changes = player_.changes;
  player_.Copy(player);
  player_.changes = changes + 1;
  return true;
}

bool CPlayerPublisher::AnswerSeeks() {
  if (!open_) return false;
  return AnswerAdmittedSeeks(socket_, buffer_.data(), kPlayerSeekTag, gate_, timer_, true,
                             [this](const std::uint8_t* seek, const CInetMuxAddr& from) {
                               WriteReplyHeader(buffer_.data(), kPlayerReplyTag, seek);
                               player_.WriteBody(buffer_.data() + kSeekSize, kPlayerBodySize);
                               socket_.SendTo(buffer_.data(), kPlayerReplySize, from);
                             });
}

}  // namespace qv
