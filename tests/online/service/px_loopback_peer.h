// A peer on loopback for the socket and connection tests, driven step by
// step from the test's own thread: a listening stream socket that accepts
// one connection, reads whole frames and writes frames back.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "online/service/px_body_crypto.h"
#include "online/service/px_frame.h"
#include "online/service/px_socket.h"

namespace qv::testing_peer {

class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~LoopbackListener() { ::close(fd_); }
  std::uint16_t Port() const { return port_; }
  // The next connection, waiting at most 5 seconds; -1 when none came.
  int Accept() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < end) {
      const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) return fd;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// One accepted connection speaking frames.
class FramePeer {
 public:
  explicit FramePeer(int fd) : crypto_(0) { stream_.Adopt(fd); }
  PxStream& Stream() { return stream_; }
  // The next whole frame as a message, if one is in; between tries the
  // other side is given a turn (at most 5 seconds in all).
  template <typename Turn>
  std::unique_ptr<PxWireMessage> Next(Turn turn) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      stream_.ReceivePump();
      PxByteQueue& in = stream_.ReceiveQueue();
      std::uint8_t header[6];
      if (in.Count() >= 6 && in.Peek(6, header) && in.Count() >= ReadFrameLength(header)) {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(ReadFrameLength(header)));
        in.Read(static_cast<int>(frame.size()), frame.data());
        return PxReadFrame(&crypto_, frame.data(), static_cast<int>(frame.size()));
      }
      turn();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return nullptr;
  }
  std::unique_ptr<PxWireMessage> Next() {
    return Next([] {});
  }
  void Write(const PxWireMessage& message) {
    std::vector<std::uint8_t> frame;
    message.Serialize(frame);
    stream_.Send(frame.data(), static_cast<int>(frame.size()));
    stream_.SendPump();
  }
  void WriteList(std::uint8_t id, const PxList& body) {
    Write(PxListMessage(&crypto_, id, 0, 8, 11, &body));
  }
  // A PXSUCCESS or PXFAIL answer: [1-byte answered id, answer].
  void Answer(std::uint8_t result, std::uint8_t answeredId, const PxList& answer) {
    PxList body;
    body.AddBinary(&answeredId, 1);
    body.AddList(answer);
    WriteList(result, body);
  }

 private:
  PxBodyCrypto crypto_;
  PxStream stream_;
};

}  // namespace qv::testing_peer
