/*
 * Carries the service's IPv4 traffic over POSIX sockets, either as a buffered stream or as single
 * datagrams. Addresses stay in host order and are swapped to network order only around the system
 * calls. PxSocket keeps the outcome of its latest operation in lastError_; PxStream copies what
 * ends a connection into errorCode_, which stays set until a later connection succeeds. Outgoing
 * bytes go straight to the socket while send_ is empty and otherwise wait there for SendPump,
 * while ReceivePump fills receive_ for the owner to drain. A stream must be connected or adopted
 * before it is pumped.
 */
#include "online/service/px_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qv {
namespace {

long long SteadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A function-local static is set up on first use, so the clock works even when called from another
// file's static initialisation.
PxSecondsClock& ClockSlot() {
  static PxSecondsClock clock = SteadySeconds;
  return clock;
}

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

// POSIX lets the two codes differ, so both are tested.
bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

long long PxNowSeconds() {
  return ClockSlot()();
}
// Null puts the steady clock back.
void PxSetSecondsClock(PxSecondsClock clock) {
  ClockSlot() = clock ? clock : SteadySeconds;
}

bool PxResolveAddress(const std::string& text, std::uint32_t& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &found) == 0 && found) {
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
  }
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = ntohl(a.s_addr);
  return true;
}

// ---------------------------------------------------------------- PxSocket

PxSocket::~PxSocket() {
  Close();
}

// Reads errno, so it must run straight after the system call it reports on, before anything else
// can overwrite the value.
bool PxSocket::Store(bool ok) {
  lastError_ = ok ? 0 : errno;
  return ok;
}

// The old descriptor is closed first so that it does not leak, and kind_ is set only once the new
// one exists. SOCK_CLOEXEC keeps the descriptor from passing to a program started with exec.
bool PxSocket::Open(int type, int kind) {
  Close();
  fd_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (!Store(fd_ >= 0)) return false;
  kind_ = kind;
  return true;
}

bool PxSocket::OpenStream() {
  return Open(SOCK_STREAM, kPxStreamSocket);
}
bool PxSocket::OpenDatagram() {
  return Open(SOCK_DGRAM, kPxDatagramSocket);
}

// Takes ownership: the descriptor is closed by Close or the destructor, so the caller must not
// close it as well.
void PxSocket::Adopt(int fd, int kind) {
  Close();
  fd_ = fd;
  kind_ = kind;
  lastError_ = 0;
}

// Address 0 means every local interface, and port 0 lets the system pick a free port.
bool PxSocket::Bind(std::uint32_t address, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  return Store(::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0);
}

bool PxSocket::ConnectByName(const std::string& host, std::uint16_t port) {
  std::uint32_t address = 0;
  if (!PxResolveAddress(host, address)) {
    // A failed lookup does not report through errno, so a fixed code is stored instead.
    lastError_ = EHOSTUNREACH;
    return false;
  }
  return ConnectByAddress(address, port);
}

// The time limit relies on the socket being non-blocking: connect then returns at once with
// EINPROGRESS and poll waits at most 5 * 1000 ms. On a blocking socket connect itself does the
// waiting.
bool PxSocket::ConnectByAddress(std::uint32_t address, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return Store(true);
  if (errno != EINPROGRESS && !WouldBlock(errno)) return Store(false);
  pollfd p{fd_, POLLOUT, 0};
  const int ready = ::poll(&p, 1, kPxConnectSeconds * 1000);
  if (ready <= 0) {
    lastError_ = ready == 0 ? ETIMEDOUT : errno;
    return false;
  }
  // A socket turns writable when the attempt ends, whether it worked or failed. SO_ERROR tells
  // which, with 0 meaning connected.
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Store(false);
  lastError_ = error;
  return error == 0;
}

int PxSocket::Send(const void* data, int length) {
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
  // that would end the process. The count returned may be less than length.
  const ssize_t n = ::send(fd_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  if (n < 0) {
    lastError_ = errno;
    return -1;
  }
  lastError_ = 0;
  return static_cast<int>(n);
}

int PxSocket::SendTo(const void* data, int length, std::uint32_t address, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  const ssize_t n = ::sendto(fd_, data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&a), sizeof a);
  if (n < 0) {
    lastError_ = errno;
    return -1;
  }
  lastError_ = 0;
  return static_cast<int>(n);
}

int PxSocket::SendToName(const void* data, int length, const std::string& host,
                         std::uint16_t port) {
  std::uint32_t address = 0;
  if (!PxResolveAddress(host, address)) return -1;
  return SendTo(data, length, address, port);
}

int PxSocket::Receive(void* buffer, int size) {
  const ssize_t n = ::recv(fd_, buffer, static_cast<std::size_t>(size), 0);
  if (n > 0) {
    lastError_ = 0;
    return static_cast<int>(n);
  }
  // On a stream, recv returns 0 once the peer has shut down its side. It is reported as -1 with
  // its own code, since 0 here means that nothing waits yet.
  if (n == 0) {
    lastError_ = kPxPeerClosed;
    return -1;
  }
  if (WouldBlock(errno)) {
    lastError_ = 0;
    return 0;
  }
  lastError_ = errno;
  return -1;
}

// Peeks until the buffer is large enough, then takes the datagram out, because a plain read into a
// short buffer would lose the tail. A 3000-byte datagram with a 1024-byte buffer doubles it to
// 2048 and then 4096. The buffer stays at its grown size, so the return value, not buffer.size(),
// is the datagram's length.
int PxSocket::ReceiveFrom(std::vector<std::uint8_t>& buffer, std::uint32_t& address,
                          std::uint16_t& port) {
  if (buffer.empty()) buffer.resize(1024);
  for (int doublings = 0;; ++doublings) {
    // The truncating peek tells the datagram's real size.
    const ssize_t size =
        ::recv(fd_, buffer.data(), buffer.size(), MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (size < 0) {
      if (WouldBlock(errno)) {
        lastError_ = 0;
        return 0;
      }
      lastError_ = errno;
      return -1;
    }
    if (static_cast<std::size_t>(size) <= buffer.size()) break;
    if (doublings == 25) {
      lastError_ = EMSGSIZE;
      return -1;
    }
    buffer.assign(buffer.size() * 2, 0);
  }
  return ReceiveFromPeek(buffer.data(), static_cast<int>(buffer.size()), address, port, false);
}

int PxSocket::ReceiveFromText(std::vector<std::uint8_t>& buffer, std::string& address,
                              std::uint16_t& port) {
  std::uint32_t number = 0;
  const int n = ReceiveFrom(buffer, number, port);
  // An empty datagram also returns 0, but it has a sender and clears the last error. When nothing
  // waits, number keeps its starting 0 and the address text is not touched.
  if (n > 0 || (n == 0 && lastError_ == 0 && number != 0)) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{htonl(number)};
    inet_ntop(AF_INET, &a, text, sizeof text);
    address = text;
  }
  return n;
}

int PxSocket::ReceiveFromPeek(void* buffer, int size, std::uint32_t& address, std::uint16_t& port,
                              bool peek) {
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n =
      ::recvfrom(fd_, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT | (peek ? MSG_PEEK : 0),
                 reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) {
    // Unlike Receive, this keeps the would-block code while returning 0, which sets "nothing
    // waits" apart from an empty datagram, where the last error is 0. Address and port are written
    // only on success.
    lastError_ = errno;
    return WouldBlock(errno) ? 0 : -1;
  }
  lastError_ = 0;
  address = ntohl(from.sin_addr.s_addr);
  port = ntohs(from.sin_port);
  return static_cast<int>(n);
}

bool PxSocket::PeerAddress(std::uint32_t& address, std::uint16_t& port) const {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return false;
  address = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
  return true;
}

bool PxSocket::LocalAddress(std::uint32_t& address, std::uint16_t& port) const {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return false;
  address = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
  return true;
}

// The descriptor is forgotten even when close reports an error, so a second call cannot close a
// number the system has since given to something else. Closing an unopened socket succeeds.
bool PxSocket::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  kind_ = kPxNoSocket;
  return Store(ok);
}

bool PxSocket::SetNonBlocking(bool on) {
  // The current flags are read first so that only O_NONBLOCK changes.
  const int flags = ::fcntl(fd_, F_GETFL, 0);
  if (flags < 0) return Store(false);
  return Store(::fcntl(fd_, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0);
}

bool PxSocket::SetOption(int level, int name, int value) {
  return Store(::setsockopt(fd_, level, name, &value, sizeof value) == 0);
}

bool PxSocket::SetNoDelay(bool on) {
  return SetOption(IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}
bool PxSocket::SetReuseAddress(bool on) {
  return SetOption(SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}
bool PxSocket::SetBroadcast(bool on) {
  return SetOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}
bool PxSocket::SetSendBuffer(int bytes) {
  return SetOption(SOL_SOCKET, SO_SNDBUF, bytes);
}
bool PxSocket::SetReceiveBuffer(int bytes) {
  return SetOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

// ---------------------------------------------------------------- PxByteQueue

bool PxByteQueue::Append(const void* bytes, int n) {
  // All or nothing: a block of bytes that does not fit leaves the queue as it was. Comparing with
  // limit_ - n avoids overflowing count_ + n. With a limit of 266240 and 266000 bytes held, 240
  // more fit and 241 are refused.
  if (n < 0 || count_ > limit_ - n) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (n > 0) {
    // Only the last block takes new bytes. Appending 3000 bytes to an empty queue fills one block
    // with 2048 and puts 952 in a second.
    if (blocks_.empty() || blocks_.back()->write == kBlockSize)
      blocks_.push_back(std::make_unique<Block>());
    Block& b = *blocks_.back();
    const int take = std::min(n, kBlockSize - b.write);
    std::memcpy(b.data + b.write, p, static_cast<std::size_t>(take));
    b.write += take;
    p += take;
    n -= take;
    count_ += take;
  }
  return true;
}

// Copies from the front without consuming. Asking for more than is held fails and copies nothing.
bool PxByteQueue::Peek(int n, void* dst) const {
  if (n < 0 || n > count_) return false;
  auto* out = static_cast<std::uint8_t*>(dst);
  for (const auto& block : blocks_) {
    if (n == 0) break;
    const int take = std::min(n, block->write - block->read);
    std::memcpy(out, block->data + block->read, static_cast<std::size_t>(take));
    out += take;
    n -= take;
  }
  return true;
}

bool PxByteQueue::Read(int n, void* dst) {
  // Peek has already checked that n bytes are held, so the loop below cannot run out of blocks.
  if (!Peek(n, dst)) return false;
  count_ -= n;
  while (n > 0) {
    Block& b = *blocks_.front();
    const int take = std::min(n, b.write - b.read);
    b.read += take;
    n -= take;
    // A drained block is dropped even if it had room left, so each block in the queue holds unread
    // bytes.
    if (b.read == b.write) blocks_.pop_front();
  }
  return true;
}

void PxByteQueue::Clear() {
  blocks_.clear();
  count_ = 0;
}

// ---------------------------------------------------------------- PxStream

PxStream::PxStream() {
  receive_.SetLimit(kPxStreamBufferLimit);
  send_.SetLimit(kPxStreamBufferLimit);
}

PxStream::~PxStream() {
  Close();
}

// Common end of every connection attempt. Success clears the previous error and starts both
// activity times now, so the idle limit counts from the connection and not from an older one.
bool PxStream::Connected(bool ok) {
  if (ok) {
    socket_.SetNoDelay(true);
    errorCode_ = 0;
    lastSend_ = lastReceive_ = PxNowSeconds();
    connected_ = true;
    return true;
  }
  // Copied before closing, because Close overwrites the socket's last error with its own result.
  errorCode_ = socket_.LastError();
  socket_.Close();
  connected_ = false;
  send_.Clear();
  return false;
}

bool PxStream::ConnectByName(const std::string& host, std::uint16_t port) {
  std::uint32_t address = 0;
  if (!PxResolveAddress(host, address)) {
    errorCode_ = EHOSTUNREACH;
    connected_ = false;
    send_.Clear();
    return false;
  }
  return ConnectByAddress(address, port);
}

bool PxStream::ConnectByAddress(std::uint32_t address, std::uint16_t port) {
  receive_.Clear();
  send_.Clear();
  // The order matters: each step needs the open descriptor, and non-blocking mode must be on
  // before connecting for the wait to be bounded. The chain stops at the first failure, so that
  // step's error is the one reported.
  const bool ok = socket_.OpenStream() && socket_.Bind(0, 0) && socket_.SetNonBlocking(true) &&
                  socket_.ConnectByAddress(address, port);
  return Connected(ok);
}

void PxStream::Adopt(int fd) {
  receive_.Clear();
  send_.Clear();
  socket_.Adopt(fd, kPxStreamSocket);
  socket_.SetNonBlocking(true);
  Connected(true);
}

// Reads until a short chunk shows the socket is drained for now, or until ten full chunks (40960
// bytes) are in, so a fast peer cannot hold the caller here. Bytes that arrived before an error or
// a close stay in receive_.
bool PxStream::ReceivePump() {
  std::uint8_t chunk[kPxReceiveChunk];
  int total = 0;
  for (;;) {
    const int n = socket_.Receive(chunk, kPxReceiveChunk);
    if (n > 0) {
      if (!receive_.Append(chunk, n)) {
        errorCode_ = kPxStreamOverflow;
        return false;
      }
      lastReceive_ = PxNowSeconds();
      total += n;
    }
    if (n < kPxReceiveChunk || total >= kPxReceivePumpLimit) break;
  }
  // The limit must be exceeded, not just reached: with 30, a silence of 30 seconds passes and 31
  // does not. Zero turns the check off.
  if (idleLimit_ != 0 && PxNowSeconds() - lastReceive_ > static_cast<long long>(idleLimit_))
    errorCode_ = kPxStreamIdle;
  // Placed after the idle check so that a real socket error, or the peer's close, replaces the
  // idle code.
  if (socket_.LastError() != 0) errorCode_ = socket_.LastError();
  return errorCode_ == 0;
}

// Bytes leave the queue only after the socket has taken them. If 4096 are peeked and 1000 are
// sent, 1000 are removed and the next round starts at the byte after them. A full socket ends the
// loop without an error.
bool PxStream::SendPump() {
  std::uint8_t block[kPxSendBlock];
  while (send_.Count() > 0) {
    const int n = std::min(send_.Count(), kPxSendBlock);
    send_.Peek(n, block);
    const int sent = socket_.Send(block, n);
    if (sent < 1) {
      if (sent < 0 && !WouldBlock(socket_.LastError())) errorCode_ = socket_.LastError();
      break;
    }
    // The block is just scratch space here; the call serves to drop the sent bytes.
    send_.Read(sent, block);
    lastSend_ = PxNowSeconds();
  }
  return errorCode_ == 0;
}

bool PxStream::Send(const void* bytes, int n) {
  // Older bytes are still waiting, so new ones must queue behind them or the stream would arrive
  // out of order.
  if (send_.Count() > 0) {
    if (!send_.Append(bytes, n)) {
      errorCode_ = kPxStreamOverflow;
      return false;
    }
    return true;
  }
  if (n <= 0) return false;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  int sent = 0;
  while (sent < n) {
    const int piece = std::min(n - sent, kPxSendBlock);
    const int done = socket_.Send(p + sent, piece);
    if (done <= 0) break;
    sent += done;
    lastSend_ = PxNowSeconds();
  }
  // Nothing was taken and nothing is queued, so the caller still holds the whole message.
  if (sent == 0) return false;
  // Part of the message is already on its way, so the rest has to follow. Of 10000 bytes with 5096
  // taken, the last 4904 are queued for SendPump.
  if (sent < n && !send_.Append(p + sent, n - sent)) {
    errorCode_ = kPxStreamOverflow;
    return false;
  }
  return true;
}

// Bypasses send_, so these bytes go ahead of any still queued, and a short count leaves the rest
// with the caller.
int PxStream::SendRaw(const void* bytes, int n) {
  const int sent = socket_.Send(bytes, n);
  if (socket_.LastError() != 0 && !WouldBlock(socket_.LastError()))
    errorCode_ = socket_.LastError();
  return sent;
}

// Unsent bytes are dropped, but receive_ is kept, so what has already arrived can still be read
// until the next connection clears it.
bool PxStream::Close() {
  connected_ = false;
  send_.Clear();
  if (!socket_.Close()) {
    errorCode_ = socket_.LastError();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- PxDatagram

bool PxDatagram::Open(std::uint32_t address, std::uint16_t port, bool broadcast, bool reuse) {
  if (!socket_.OpenDatagram()) return false;
  // Buffer sizes are a wish: a refusal is ignored, and a size of 0 or less keeps the system's
  // default.
  if (sendBufferSize_ > 0) socket_.SetSendBuffer(sendBufferSize_);
  if (receiveBufferSize_ > 0) socket_.SetReceiveBuffer(receiveBufferSize_);
  // Address reuse has to be set before binding, since bind is where it takes effect. A requested
  // option that fails closes the socket again.
  if ((broadcast && !socket_.SetBroadcast(true)) || (reuse && !socket_.SetReuseAddress(true)) ||
      !socket_.SetNonBlocking(true) || !socket_.Bind(address, port)) {
    socket_.Close();
    return false;
  }
  return true;
}

bool PxDatagram::SendTo(const void* data, int length, std::uint32_t address, std::uint16_t port) {
  // A datagram counts as sent only when its full length was accepted.
  return socket_.SendTo(data, length, address, port) == length;
}

bool PxDatagram::SendToName(const void* data, int length, const std::string& host,
                            std::uint16_t port) {
  return socket_.SendToName(data, length, host, port) == length;
}

bool PxDatagram::ReceiveFrom(std::vector<std::uint8_t>& datagram, std::uint32_t& address,
                             std::uint16_t& port) {
  // buffer_ is kept between calls so its growth is paid for once; the caller gets a copy cut to
  // the n bytes received. On false the caller's datagram is unchanged.
  const int n = socket_.ReceiveFrom(buffer_, address, port);
  if (n <= 0) return false;
  datagram.assign(buffer_.begin(), buffer_.begin() + n);
  return true;
}

bool PxDatagram::ReceiveFromText(std::vector<std::uint8_t>& datagram, std::string& address,
                                 std::uint16_t& port) {
  const int n = socket_.ReceiveFromText(buffer_, address, port);
  if (n <= 0) return false;
  datagram.assign(buffer_.begin(), buffer_.begin() + n);
  return true;
}

}  // namespace qv
