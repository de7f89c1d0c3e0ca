#include "net/inet_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv {

CInetAddr::CInetAddr() {
  Reset();
}

void CInetAddr::Reset() {
  std::memset(&addr_, 0, sizeof addr_);
  addr_.sin_family = AF_INET;
  text_[0] = '\0';
  hostPort_ = 0;
}

void CInetAddr::Copy(const CInetAddr& other) {
  if (&other == this) return;
  addr_ = other.addr_;
  std::memcpy(text_, other.text_, sizeof text_);
  hostPort_ = other.hostPort_;
}

void CInetAddr::SetAddress(std::uint32_t ip, std::uint16_t port) {
  Reset();
  addr_.sin_addr.s_addr = ip;
  CInetAddr::SetPort(port);
  IpToText(ip, text_);
}

bool CInetAddr::SetAddressByName(const char* name, std::uint16_t port) {
  Reset();
  CInetAddr::SetPort(port);
  if (IsAnyAddressText(name)) {
    GetLocalIpText(text_);
    return true;
  }
  const std::uint32_t ip = ResolveHost(name);
  IpToText(ip, text_);
  if (ip == 0) return false;
  addr_.sin_addr.s_addr = ip;
  return true;
}

void CInetAddr::SetBroadcast(std::uint16_t port) {
  Reset();
  addr_.sin_addr.s_addr = INADDR_BROADCAST;
  IpToText(INADDR_BROADCAST, text_);
  CInetAddr::SetPort(port);
}

std::uint16_t CInetAddr::GetPort() const {
  return hostPort_;
}

void CInetAddr::SetPort(std::uint16_t port) {
  hostPort_ = port;
  addr_.sin_port = htons(port);
}

bool CInetAddr::IsBroadcast() const {
  return addr_.sin_addr.s_addr == INADDR_BROADCAST;
}

bool CInetAddr::Equals(const CInetAddr& other) const {
  return EqualsSockaddr(other.addr_);
}

bool CInetAddr::EqualsSockaddr(const sockaddr_in& raw) const {
  return raw.sin_addr.s_addr == addr_.sin_addr.s_addr && raw.sin_port == addr_.sin_port;
}

void CInetAddr::FromSockaddr(const sockaddr_in& raw) {
  Reset();
  addr_.sin_addr = raw.sin_addr;
  addr_.sin_port = raw.sin_port;
  hostPort_ = ntohs(raw.sin_port);
  IpToText(raw.sin_addr.s_addr, text_);
}

CInetSocket::~CInetSocket() {
  Close();
}

bool CInetSocket::Open(int kind, CInetAddr* address, bool retryPorts) {
  Close();
  if (kind != kStreamSocket && kind != kDatagramSocket) {
    errno = EINVAL;
    return false;
  }
  kind_ = kind;
  connected_ = false;
  fd_ = ::socket(AF_INET, (kind == kStreamSocket ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC,
                 kind == kStreamSocket ? IPPROTO_TCP : IPPROTO_UDP);
  if (fd_ < 0) return false;
  bool bound = true;
  if (address != nullptr) {
    bound = false;
    for (int tries = 0; tries <= 10000; ++tries) {
      const sockaddr_in& raw = address->Sockaddr();
      if (::bind(fd_, reinterpret_cast<const sockaddr*>(&raw), sizeof raw) == 0) {
        bound = true;
        break;
      }
      if (errno != EADDRINUSE || !retryPorts) break;
      std::uint16_t next = static_cast<std::uint16_t>(address->GetPort() + 2);
      if (next == 0) next = 1024;
      if (next == 1) next = 1025;
      address->SetPort(next);
    }
  } else if (kind == kDatagramSocket) {
    CInetAddr any;
    bound =
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&any.Sockaddr()), sizeof(sockaddr_in)) == 0;
  }
  if (!bound) {
    const int saved = errno;
    Close();
    errno = saved;
    return false;
  }
  return true;
}

bool CInetSocket::Accept(CInetSocket& newSocket) {
  if (fd_ < 0) return false;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
  if (fd < 0) return false;
  newSocket.Close();
  newSocket.fd_ = fd;
  newSocket.kind_ = kStreamSocket;
  newSocket.connected_ = true;
  newSocket.peer_.FromSockaddr(from);
  return true;
}

bool CInetSocket::Connect(const CInetAddr& address) {
  peer_.Copy(address);
  if (fd_ < 0) return false;
  if (kind_ == kDatagramSocket) {
    connected_ = true;
    return true;
  }
  const int result =
      ::connect(fd_, reinterpret_cast<const sockaddr*>(&address.Sockaddr()), sizeof(sockaddr_in));
  connected_ = result == 0 || errno == EINPROGRESS || errno == EWOULDBLOCK;
  if (connected_ && result != 0) errno = EWOULDBLOCK;
  return connected_;
}

bool CInetSocket::Listen(int backlog) {
  return fd_ >= 0 && ::listen(fd_, backlog) == 0;
}

int CInetSocket::Send(const void* data, int length) {
  if (fd_ < 0 || length < 0) return -1;
  if (kind_ == kStreamSocket)
    return static_cast<int>(::send(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL));
  if (!connected_) return -1;
  return SendTo(data, length, peer_);
}

int CInetSocket::SendTo(const void* data, int length, const CInetAddr& address) {
  if (fd_ < 0 || kind_ != kDatagramSocket || length < 0) return -1;
  return static_cast<int>(::sendto(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&address.Sockaddr()),
                                   sizeof(sockaddr_in)));
}

int CInetSocket::Receive(void* buffer, int size) {
  if (fd_ < 0 || size < 0) return -1;
  if (kind_ == kStreamSocket)
    return static_cast<int>(::recv(fd_, buffer, static_cast<size_t>(size), 0));
  CInetAddr sender;
  const int got = ReceiveFrom(buffer, size, &sender);
  if (got > 0 && connected_ && !sender.Equals(peer_)) return 0;
  return got;
}

int CInetSocket::ReceiveFrom(void* buffer, int size, CInetAddr* senderOut) {
  if (fd_ < 0 || kind_ != kDatagramSocket || size < 0) return -1;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t got = ::recvfrom(fd_, buffer, static_cast<size_t>(size), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &length);
  if (got < 0) return -1;
  if (senderOut != nullptr) senderOut->FromSockaddr(from);
  if (got > size) {
    errno = EMSGSIZE;
    return -1;
  }
  return static_cast<int>(got);
}

bool CInetSocket::Shutdown() {
  return fd_ >= 0 && ::shutdown(fd_, SHUT_WR) == 0;
}

void CInetSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connected_ = false;
  peer_.Reset();
}

bool CInetSocket::SetOption(int option, int value) {
  if (fd_ < 0) return false;
  switch (option) {
    case kOptionBlocking: {
      const int flags = ::fcntl(fd_, F_GETFL);
      if (flags < 0) return false;
      return ::fcntl(fd_, F_SETFL, value != 0 ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
    }
    case kOptionDelay: {
      const int noDelay = value == 0 ? 1 : 0;
      return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) == 0;
    }
    case kOptionBroadcast: {
      const int on = value != 0 ? 1 : 0;
      return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
    }
    default:
      return false;
  }
}

bool CInetSocket::SetBufferSizes(int send, int receive) {
  if (fd_ < 0) return false;
  if (send > 0 && ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &send, sizeof send) != 0) return false;
  if (receive > 0 && ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive) != 0)
    return false;
  return true;
}

bool CInetSocket::GetLocalAddress(CInetAddr& out) const {
  if (fd_ < 0) return false;
  sockaddr_in raw{};
  socklen_t length = sizeof raw;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&raw), &length) != 0) return false;
  out.FromSockaddr(raw);
  return true;
}

bool CInetSocket::LastErrorWouldBlock() {
  return errno == EWOULDBLOCK || errno == EAGAIN;
}

std::uint32_t ParseIp(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  return inet_addr(text);
}

bool IsIpText(const char* text) {
  return text != nullptr && inet_addr(text) != INADDR_NONE;
}

void IpToText(std::uint32_t ip, char out[16]) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ip);
  std::snprintf(out, 16, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool IsAnyAddressText(const char* text) {
  return text == nullptr || *text == '\0' || std::strcmp(text, "0.0.0.0") == 0;
}

std::uint32_t ResolveHost(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  in_addr parsed{};
  if (inet_aton(name, &parsed) != 0) return parsed.s_addr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
  const std::uint32_t ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return ip;
}

std::uint32_t GetLocalIp() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  std::uint32_t ip = 0;
  for (const ifaddrs* entry = list; entry != nullptr && ip == 0; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_LOOPBACK) != 0 || (entry->ifa_flags & IFF_UP) == 0) continue;
    ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
  }
  freeifaddrs(list);
  return ip;
}

void GetLocalIpText(char out[16]) {
  const std::uint32_t ip = GetLocalIp();
  if (ip == 0) {
    CopyBounded(out, "127.0.0.1", 16);
    return;
  }
  IpToText(ip, out);
}

void CopyBounded(char* dst, const char* src, std::size_t size) {
  if (size < 1 || dst == nullptr) return;
  std::size_t i = 0;
  for (; src != nullptr && i + 1 < size && src[i] != '\0'; ++i)
    dst[i] = src[i];
  dst[i] = '\0';
}

void CopyZeroFilled(char* dst, const char* src, std::size_t size) {
  if (size < 1 || dst == nullptr) return;
  std::memset(dst, 0, size);
  CopyBounded(dst, src, size);
}

const char* CopyAndAdvance(char* dst, const char* src) {
  const std::size_t length = std::strlen(src);
  std::memcpy(dst, src, length + 1);
  return src + length + 1;
}

}  // namespace qv
