// Two mux layers on loopback sharing a hand-turned clock, and a raw peer that
// speaks the mux header from a plain UDP socket, for tests that drive the
// layers' polls themselves.
#pragma once

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "net/mux_buffers.h"
#include "net/udp_mux_layer.h"

namespace qv::test {

// Turns the test's hand-driven round until done() holds, for at most five
// seconds of real time; answers done() at the end.
template <typename RoundFn, typename Done>
bool RunRoundsUntil(RoundFn round, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    round();
    if (done()) return true;
  }
  return done();
}

inline std::uint32_t LoopbackIp() {
  return inet_addr("127.0.0.1");
}

inline bool OpenOnLoopback(UdpMuxLayer& layer) {
  CInetAddr local;
  local.SetAddress(LoopbackIp(), 0);
  return layer.Open(local) == 0;
}

inline CInetMuxAddr ChannelOn(UdpMuxLayer& layer, std::uint16_t channel) {
  return CInetMuxAddr(&layer, LoopbackIp(), layer.LocalPort(), channel);
}

struct LoopbackLayers {
  ManualNetClock clock;
  UdpMuxLayer a{clock};
  UdpMuxLayer b{clock};
  LoopbackLayers() {
    OpenOnLoopback(a);
    OpenOnLoopback(b);
  }
  // Polls both layers, turning the clock by stepMs each round, until done()
  // or two seconds of real time have passed.
  bool PumpUntil(const std::function<bool()>& done, std::uint32_t stepMs = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      a.Poll();
      b.Poll();
      if (done()) return true;
      clock.AdvanceMs(stepMs);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  void Pump(int rounds, std::uint32_t stepMs = 10) {
    for (int i = 0; i < rounds; ++i) {
      a.Poll();
      b.Poll();
      clock.AdvanceMs(stepMs);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
};

// A peer with its own UDP socket that writes and reads mux datagrams itself.
struct RawMuxPeer {
  CInetSocket socket;
  std::uint16_t channel;
  explicit RawMuxPeer(std::uint16_t ownChannel) : channel(ownChannel) {
    CInetAddr local;
    local.SetAddress(LoopbackIp(), 0);
    socket.Open(kDatagramSocket, &local, false);
  }
  std::uint16_t Port() const {
    CInetAddr local;
    socket.GetLocalAddress(local);
    return local.GetPort();
  }
  CInetMuxAddr Address(UdpMuxLayer& layer) const {
    return CInetMuxAddr(&layer, LoopbackIp(), Port(), channel);
  }
  void SendSegment(UdpMuxLayer& to, std::uint16_t destination, std::uint8_t flags,
                   std::uint32_t sequence, std::uint32_t acknowledgement,
                   const std::vector<std::uint8_t>& payload = {}, bool spoilSum = false) {
    std::vector<std::uint8_t> datagram(kMuxHeaderSize + payload.size());
    MuxHeader header;
    header.flags = flags;
    header.source = channel;
    header.destination = destination;
    header.sequence = sequence;
    header.acknowledgement = acknowledgement;
    header.length = static_cast<std::uint16_t>(payload.size());
    header.sum = static_cast<std::uint16_t>(MuxPayloadSum(payload.data(), payload.size()) +
                                            (spoilSum ? 1 : 0));
    WriteMuxHeader(datagram.data(), header);
    if (!payload.empty())
      std::memcpy(datagram.data() + kMuxHeaderSize, payload.data(), payload.size());
    CInetAddr target;
    target.SetAddress(LoopbackIp(), to.LocalPort());
    socket.SendTo(datagram.data(), static_cast<int>(datagram.size()), target);
  }
  // Every datagram that arrives within waitMs.
  std::vector<MuxHeader> Drain(int waitMs = 20) {
    std::vector<MuxHeader> got;
    std::uint8_t buffer[kMuxMaxDatagram];
    for (;;) {
      pollfd entry{socket.Handle(), POLLIN, 0};
      if (::poll(&entry, 1, waitMs) <= 0) break;
      const int length = socket.ReceiveFrom(buffer, sizeof buffer, nullptr);
      MuxHeader header;
      if (length > 0 && ReadMuxDatagram(buffer, static_cast<std::size_t>(length), header))
        got.push_back(header);
      waitMs = 5;
    }
    return got;
  }
};

}  // namespace qv::test
