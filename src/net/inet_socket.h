// The bottom of the LAN game library: an IPv4 address (`CInetAddr`), a thin
// POSIX socket (`CInetSocket`), the address, byte-order and bounded-string
// helpers the wire code shares. Failures are reported by return values and
// leave the reason in errno (EWOULDBLOCK, EADDRINUSE, ...), as the sockets
// themselves do. The local address is the host's first non-loopback IPv4
// interface address: host names on this platform often resolve to loopback.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace qv {

class CInetAddr {
 public:
  CInetAddr();
  CInetAddr(const CInetAddr&) = default;
  CInetAddr& operator=(const CInetAddr&) = default;
  virtual ~CInetAddr() = default;

  virtual void Reset();
  virtual void Copy(const CInetAddr& other);
  // ip in network byte order, port in host order.
  virtual void SetAddress(std::uint32_t ip, std::uint16_t port);
  // Absent, empty or "0.0.0.0": the any address with the local address as
  // text, true. Else dotted text or a host name; false when it does not resolve.
  virtual bool SetAddressByName(const char* name, std::uint16_t port);
  virtual void SetBroadcast(std::uint16_t port);
  virtual std::uint16_t GetPort() const;
  virtual void SetPort(std::uint16_t port);

  const char* GetText() const { return text_; }
  bool IsBroadcast() const;
  bool Equals(const CInetAddr& other) const;
  bool EqualsSockaddr(const sockaddr_in& raw) const;
  void FromSockaddr(const sockaddr_in& raw);
  const sockaddr_in& Sockaddr() const { return addr_; }
  std::uint32_t Ip() const { return addr_.sin_addr.s_addr; }  // network order

 protected:
  sockaddr_in addr_{};
  char text_[16] = {};
  std::uint16_t hostPort_ = 0;
};

enum CInetSocketKind : int { kStreamSocket = 1, kDatagramSocket = 2 };
enum CInetSocketOption : int {
  kOptionBlocking = 1,
  kOptionDelay = 2,
  kOptionBroadcast = 3,
  kOptionLinger = 4,
  kOptionTimeout = 5,
};

class CInetSocket {
 public:
  CInetSocket() = default;
  CInetSocket(const CInetSocket&) = delete;
  CInetSocket& operator=(const CInetSocket&) = delete;
  virtual ~CInetSocket();

  // Binds to address when given; with retryPorts a port in use moves on by 2
  // (up to 10000 tries, 0 and 1 becoming 1024 and 1025), the address following.
  bool Open(int kind, CInetAddr* address, bool retryPorts);
  bool Accept(CInetSocket& newSocket);
  bool Connect(const CInetAddr& address);
  bool Listen(int backlog);
  int Send(const void* data, int length);
  int SendTo(const void* data, int length, const CInetAddr& address);
  int Receive(void* buffer, int size);
  // A datagram larger than size is cut and reported as -1 with EMSGSIZE.
  int ReceiveFrom(void* buffer, int size, CInetAddr* senderOut);
  bool Shutdown();
  void Close();
  bool SetOption(int option, int value);
  bool SetBufferSizes(int send, int receive);
  bool GetLocalAddress(CInetAddr& out) const;
  static bool LastErrorWouldBlock();

  int Kind() const { return kind_; }
  int Handle() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  bool IsConnected() const { return connected_; }
  const CInetAddr& PeerAddress() const { return peer_; }

 private:
  int kind_ = 0;
  int fd_ = -1;
  bool connected_ = false;
  CInetAddr peer_;
};

// Address helpers; ip values are in network byte order.
std::uint32_t ParseIp(const char* text);
bool IsIpText(const char* text);
void IpToText(std::uint32_t ip, char out[16]);
bool IsAnyAddressText(const char* text);
std::uint32_t ResolveHost(const char* name);
// The first non-loopback IPv4 interface address, 0 when there is none.
std::uint32_t GetLocalIp();
void GetLocalIpText(char out[16]);

// Most significant byte first.
inline void WriteU16BE(std::uint8_t* buffer, std::uint16_t value) {
  buffer[0] = static_cast<std::uint8_t>(value >> 8);
  buffer[1] = static_cast<std::uint8_t>(value);
}
inline void WriteU32BE(std::uint8_t* buffer, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    buffer[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}
inline std::uint16_t ReadU16BE(const std::uint8_t* buffer) {
  return static_cast<std::uint16_t>(buffer[0] << 8 | buffer[1]);
}
inline std::uint32_t ReadU32BE(const std::uint8_t* buffer) {
  return std::uint32_t{buffer[0]} << 24 | std::uint32_t{buffer[1]} << 16 |
         std::uint32_t{buffer[2]} << 8 | buffer[3];
}
// At most size - 1 characters, always terminated; nothing when size < 1.
void CopyBounded(char* dst, const char* src, std::size_t size);
// dst is zero-filled over size bytes first.
void CopyZeroFilled(char* dst, const char* src, std::size_t size);
// Copies src with its terminating zero; returns the position after it in src.
const char* CopyAndAdvance(char* dst, const char* src);

}  // namespace qv
