// The online-service library's own thin layer over POSIX sockets: the
// socket wrapper PxSocket, the block queue PxByteQueue, the buffered,
// non-blocking stream connection PxStream and the datagram endpoint
// PxDatagram. Nothing here blocks except the bounded connect wait.
//
// Addresses are IPv4 in host order. A PxStream caps the bytes it holds in
// either direction (kPxStreamBufferLimit): a peer that sends faster than the
// library reads, or a socket that stops taking bytes, ends the connection
// with an error code instead of growing memory without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kPxConnectSeconds = 5;
inline constexpr int kPxSendBlock = 4096;
inline constexpr int kPxReceiveChunk = 4096;
inline constexpr int kPxReceivePumpLimit = 40960;
inline constexpr int kPxStreamBufferLimit = 4 * 64 * 1024 + 4096;

// PxStream error codes besides the socket's own.
inline constexpr int kPxStreamIdle = 151;      // nothing received for longer than the idle limit
inline constexpr int kPxStreamOverflow = 152;  // a buffer passed kPxStreamBufferLimit
inline constexpr int kPxPeerClosed = -1;

enum PxSocketKind { kPxNoSocket = 0, kPxStreamSocket = 1, kPxDatagramSocket = 2 };

// The seconds clock of the streams' idle and keep-alive times (monotonic).
// Tests may replace it.
using PxSecondsClock = long long (*)();
long long PxNowSeconds();
void PxSetSecondsClock(PxSecondsClock clock);

bool PxResolveAddress(const std::string& text, std::uint32_t& address);

class PxSocket {
 public:
  PxSocket() = default;
  ~PxSocket();
  PxSocket(const PxSocket&) = delete;
  PxSocket& operator=(const PxSocket&) = delete;

  bool OpenStream();
  bool OpenDatagram();
  // Takes an open stream socket (an accepted connection, for instance).
  void Adopt(int fd, int kind);
  bool Bind(std::uint32_t address, std::uint16_t port);
  bool ConnectByName(const std::string& host, std::uint16_t port);
  bool ConnectByAddress(std::uint32_t address, std::uint16_t port);
  int Send(const void* data, int length);
  int SendTo(const void* data, int length, std::uint32_t address, std::uint16_t port);
  int SendToName(const void* data, int length, const std::string& host, std::uint16_t port);
  // Bytes read, 0 when nothing waits, -1 on error or a closed peer (last error -1).
  int Receive(void* buffer, int size);
  // The next datagram into a buffer grown as needed (doubling, at most 25 times).
  int ReceiveFrom(std::vector<std::uint8_t>& buffer, std::uint32_t& address, std::uint16_t& port);
  int ReceiveFromText(std::vector<std::uint8_t>& buffer, std::string& address, std::uint16_t& port);
  int ReceiveFromPeek(void* buffer, int size, std::uint32_t& address, std::uint16_t& port,
                      bool peek);
  bool PeerAddress(std::uint32_t& address, std::uint16_t& port) const;
  bool LocalAddress(std::uint32_t& address, std::uint16_t& port) const;
  bool Close();
  bool SetNonBlocking(bool on);
  bool SetNoDelay(bool on);
  bool SetReuseAddress(bool on);
  bool SetBroadcast(bool on);
  bool SetSendBuffer(int bytes);
  bool SetReceiveBuffer(int bytes);

  int Handle() const { return fd_; }
  int LastError() const { return lastError_; }
  int Kind() const { return kind_; }

 private:
  bool Open(int type, int kind);
  bool SetOption(int level, int name, int value);
  bool Store(bool ok);

  int fd_ = -1;
  int lastError_ = 0;
  int kind_ = kPxNoSocket;
};

class PxByteQueue {
 public:
  static constexpr int kBlockSize = 2048;

  bool Append(const void* bytes, int n);
  bool Peek(int n, void* dst) const;
  bool Read(int n, void* dst);
  void Clear();
  int Count() const { return count_; }
  void SetLimit(int limit) { limit_ = limit; }

 private:
  struct Block {
    std::uint8_t data[kBlockSize];
    int read = 0;
    int write = 0;
  };
  std::deque<std::unique_ptr<Block>> blocks_;
  int count_ = 0;
  int limit_ = 0x7FFFFFFF;
};

class PxStream {
 public:
  PxStream();
  ~PxStream();

  void SetIdleLimit(unsigned seconds) { idleLimit_ = seconds; }
  bool ConnectByName(const std::string& host, std::uint16_t port);
  bool ConnectByAddress(std::uint32_t address, std::uint16_t port);
  // Takes an accepted, connected socket.
  void Adopt(int fd);
  bool ReceivePump();
  bool SendPump();
  bool Send(const void* bytes, int n);
  int SendRaw(const void* bytes, int n);
  bool Close();
  bool PeerAddress(std::uint32_t& address, std::uint16_t& port) const {
    return socket_.PeerAddress(address, port);
  }
  bool IsConnected() const { return connected_; }
  int ErrorCode() const { return errorCode_; }
  long long LastActivity() const { return lastSend_ > lastReceive_ ? lastSend_ : lastReceive_; }
  PxByteQueue& ReceiveQueue() { return receive_; }
  const PxByteQueue& SendQueue() const { return send_; }
  PxSocket& Socket() { return socket_; }

 private:
  bool Connected(bool ok);

  PxByteQueue receive_;
  PxByteQueue send_;
  PxSocket socket_;
  int errorCode_ = 0;
  bool connected_ = false;
  long long lastSend_ = 0;
  long long lastReceive_ = 0;
  unsigned idleLimit_ = 0;
};

class PxDatagram {
 public:
  PxDatagram(int sendBufferSize, int receiveBufferSize)
      : sendBufferSize_(sendBufferSize), receiveBufferSize_(receiveBufferSize) {}

  bool Open(std::uint32_t address, std::uint16_t port, bool broadcast, bool reuse);
  void Close() { socket_.Close(); }
  bool SendTo(const void* data, int length, std::uint32_t address, std::uint16_t port);
  bool SendToName(const void* data, int length, const std::string& host, std::uint16_t port);
  // The next datagram, exactly its size; false when none waits or on error.
  bool ReceiveFrom(std::vector<std::uint8_t>& datagram, std::uint32_t& address,
                   std::uint16_t& port);
  bool ReceiveFromText(std::vector<std::uint8_t>& datagram, std::string& address,
                       std::uint16_t& port);
  PxSocket& Socket() { return socket_; }

 private:
  int sendBufferSize_;
  int receiveBufferSize_;
  PxSocket socket_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(1024);
};

}  // namespace qv
