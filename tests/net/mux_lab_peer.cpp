// A peer of the mux layer for the namespace lab, built from the library:
//   mux_lab_peer serve <channel> <count> <seed>      accept one stream, check
//       count messages arrive once and in order, echo each, wait for the close
//   mux_lab_peer connect <ip> <channel> <count> <seed>   the other end
//   mux_lab_peer relay <ipA> <ipB> <loss%> <dup%> <reorder%> <seed>
//       forwards UDP 17110 between two hosts, losing, doubling and swapping
//       datagrams at the given rates, from a seeded generator
//   mux_lab_peer relay ... <seed> <after> <ms>   the same, and once it has
//       forwarded `after` datagrams it drops everything for ms milliseconds
//       (a link outage); it says when the link came back, in nanoseconds of
//       the monotonic clock, which every namespace shares
// Exits 0 when all went as it should, and says why not otherwise.
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/net_startup.h"

namespace {

using namespace qv;

volatile sig_atomic_t relayStop = 0;
void StopRelay(int) {
  relayStop = 1;
}

std::vector<std::uint8_t> LabMessage(int index, std::uint32_t seed) {
  const int length =
      4 + static_cast<int>((static_cast<std::uint32_t>(index) * 977u + seed) % 8000u);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  WriteU32BE(bytes.data(), static_cast<std::uint32_t>(index));
  for (int j = 4; j < length; ++j)
    bytes[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(index * 131 + j + seed);
  return bytes;
}

int Fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  std::fflush(stdout);
  NetShutdown();
  return 1;
}

// Receives one message, waiting at most 60 s; the length, 0 at the end, -1 on failure.
int ReceiveOne(NetSocket& socket, std::vector<std::uint8_t>& buffer) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    const int got = socket.Receive(buffer.data(), static_cast<int>(buffer.size()));
    if (got >= 0) return got;
    if (socket.LastError() != EWOULDBLOCK) return -1;
    ::poll(nullptr, 0, 2);
  }
  return -1;
}

bool CheckMessage(const std::vector<std::uint8_t>& buffer, int got, int index, std::uint32_t seed) {
  const auto expected = LabMessage(index, seed);
  return got == static_cast<int>(expected.size()) &&
         std::memcmp(buffer.data(), expected.data(), expected.size()) == 0;
}

int Serve(std::uint16_t channel, int count, std::uint32_t seed) {
  if (NetStartup(true) != 0) return Fail("NetStartup");
  NetSocket listener;
  CInetMuxAddr at;
  at.SetAddress(0, channel);
  if (!listener.Open(kStreamSocket, &at, false) || !listener.Listen(4)) return Fail("listen");
  listener.SetOption(kOptionBlocking, 0);
  NetSocket stream;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!listener.Accept(stream)) {
    if (std::chrono::steady_clock::now() > end) return Fail("no connection");
    ::poll(nullptr, 0, 5);
  }
  stream.SetOption(kOptionBlocking, 0);
  std::vector<std::uint8_t> buffer(kMuxMaxPayload);
  for (int i = 0; i < count; ++i) {
    const int got = ReceiveOne(stream, buffer);
    if (got <= 0) return Fail("stream ended at message " + std::to_string(i));
    if (!CheckMessage(buffer, got, i, seed))
      return Fail("message " + std::to_string(i) + " is not the one expected (index " +
                  std::to_string(ReadU32BE(buffer.data())) + ")");
    while (stream.Send(buffer.data(), got) != got) {
      if (!stream.IsOpen()) return Fail("echo refused");
      ::poll(nullptr, 0, 2);
    }
  }
  const int last = ReceiveOne(stream, buffer);
  if (last != 0) return Fail("expected the end of the stream, got " + std::to_string(last));
  std::printf("served %d messages in order\n", count);
  stream.Close();
  listener.Close();
  NetShutdown();
  return 0;
}

int Connect(const char* ip, std::uint16_t channel, int count, std::uint32_t seed) {
  if (NetStartup(true) != 0) return Fail("NetStartup");
  NetSocket stream;
  if (!stream.Open(kStreamSocket, nullptr, false)) return Fail("open");
  CInetMuxAddr peer;
  if (!peer.SetAddressByName(ip, channel)) return Fail("address");
  if (!stream.Connect(peer) || !stream.IsConnected()) return Fail("connect");
  stream.SetOption(kOptionBlocking, 0);
  std::vector<std::uint8_t> buffer(kMuxMaxPayload);
  int sent = 0;
  int echoed = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (echoed < count) {
    if (std::chrono::steady_clock::now() > end)
      return Fail("timed out at echo " + std::to_string(echoed));
    if (sent < count && stream.IsWritable()) {
      const auto message = LabMessage(sent, seed);
      if (stream.Send(message.data(), static_cast<int>(message.size())) ==
          static_cast<int>(message.size()))
        ++sent;
      continue;
    }
    const int got = stream.Receive(buffer.data(), kMuxMaxPayload);
    if (got > 0) {
      if (!CheckMessage(buffer, got, echoed, seed))
        return Fail("echo " + std::to_string(echoed) + " is wrong");
      ++echoed;
    } else if (got == 0) {
      return Fail("stream ended early");
    } else {
      ::poll(nullptr, 0, 2);
    }
  }
  stream.Close();  // lingers until everything is acknowledged
  // Give the lingering close time to finish before the layer goes.
  for (int i = 0; i < 300 && TheUdpMuxLayer().ChannelCount() > 0; ++i)
    ::poll(nullptr, 0, 10);
  std::printf("echoed %d messages in order\n", count);
  NetShutdown();
  return 0;
}

int Relay(const char* ipA, const char* ipB, int loss, int duplicate, int reorder,
          std::uint32_t seed, long outageAfter, int outageMs) {
  CInetSocket socket;
  CInetAddr local;
  local.SetAddress(0, 17110);
  if (!socket.Open(kDatagramSocket, &local, false)) return Fail("relay bind");
  CInetAddr a;
  CInetAddr b;
  a.SetAddress(inet_addr(ipA), 17110);
  b.SetAddress(inet_addr(ipB), 17110);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<std::uint8_t> held;
  CInetAddr heldTo;
  std::vector<std::uint8_t> buffer(65536);
  long forwarded = 0;
  long dropped = 0;
  long doubled = 0;
  long swapped = 0;
  long cut = 0;
  using Clock = std::chrono::steady_clock;
  Clock::time_point linkBack{};
  bool outageDone = outageAfter <= 0 || outageMs <= 0;
  ::signal(SIGTERM, StopRelay);
  while (relayStop == 0) {
    pollfd entry{socket.Handle(), POLLIN, 0};
    if (::poll(&entry, 1, 20) <= 0) {
      // Nothing came after a held datagram: it goes now.
      if (!held.empty()) socket.SendTo(held.data(), static_cast<int>(held.size()), heldTo);
      held.clear();
      continue;
    }
    CInetAddr from;
    const int got = socket.ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()), &from);
    if (got <= 0) continue;
    const CInetAddr& to = from.Ip() == a.Ip() ? b : a;
    if (from.Ip() != a.Ip() && from.Ip() != b.Ip()) continue;
    if (!outageDone && forwarded >= outageAfter) {
      if (linkBack == Clock::time_point{}) {
        linkBack = Clock::now() + std::chrono::milliseconds(outageMs);
        held.clear();  // the outage takes it too
      }
      if (Clock::now() < linkBack) {
        ++cut;
        continue;
      }
      outageDone = true;
    }
    if (percent(random) < loss) {
      ++dropped;
      continue;
    }
    const int copies = percent(random) < duplicate ? 2 : 1;
    doubled += copies - 1;
    if (held.empty() && percent(random) < reorder) {
      held.assign(buffer.begin(), buffer.begin() + got);
      heldTo.Copy(to);
      ++swapped;
      continue;
    }
    for (int c = 0; c < copies; ++c)
      socket.SendTo(buffer.data(), got, to);
    ++forwarded;
    if (!held.empty()) {
      socket.SendTo(held.data(), static_cast<int>(held.size()), heldTo);
      held.clear();
    }
  }
  std::printf("relay: %ld forwarded, %ld dropped, %ld doubled, %ld held back\n", forwarded, dropped,
              doubled, swapped);
  if (linkBack != Clock::time_point{})
    std::printf("relay: %ld cut by the outage, link back at %lld\n", cut,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           linkBack.time_since_epoch())
                                           .count()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 5)
    return Serve(static_cast<std::uint16_t>(std::atoi(argv[2])), std::atoi(argv[3]),
                 static_cast<std::uint32_t>(std::atoi(argv[4])));
  if (mode == "connect" && argc == 6)
    return Connect(argv[2], static_cast<std::uint16_t>(std::atoi(argv[3])), std::atoi(argv[4]),
                   static_cast<std::uint32_t>(std::atoi(argv[5])));
  if (mode == "relay" && (argc == 8 || argc == 10))
    return Relay(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                 static_cast<std::uint32_t>(std::atoi(argv[7])),
                 argc == 10 ? std::atol(argv[8]) : 0, argc == 10 ? std::atoi(argv[9]) : 0);
  std::fprintf(stderr, "usage: mux_lab_peer serve|connect|relay ...\n");
  return 2;
}
