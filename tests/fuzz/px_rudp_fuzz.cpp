// Reliable-UDP packets from the network, on both sides: a client connection
// and the host's NAT server each take a run of datagrams. The input is a
// list of records {mode byte, u16 length little-endian, bytes}; a mode with
// bit 0 set seals the record for its receiver (its id in the destination
// field, the checksum made with its check value) so that the fuzzer reaches
// what lies past the checksum; bit 1 sends the record to the host instead
// of the client; bit 2 lets the clock run a few seconds. Whatever comes,
// the client holds at most a window of packets in flight and what it
// delivers arrives as whole frames or not at all; the host keeps its caps.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_entry.h"
#include "online/service/px_nat.h"
#include "online/service/px_rudp.h"
#include "qvservice/nat_server.h"

namespace {

long long fuzzSeconds = 1000;
long long FuzzSeconds() {
  return fuzzSeconds;
}

void Discard(void*, const std::vector<std::uint8_t>&, std::uint32_t, std::uint16_t) {}

constexpr std::uint32_t kPeer = 0x7F000001;
constexpr std::uint16_t kPeerPort = 9;

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size > 70000) return 0;
  static qv::PxBodyCrypto* keeper = new qv::PxBodyCrypto(1);
  (void)keeper;
  fuzzSeconds = 1000;
  qv::PxSetSecondsClock(FuzzSeconds);
  {
    qv::PxNatConnection client(120, 120);
    qv::PxRudpConnection& transport = client.Transport();
    transport.Connect(kPeer, kPeerPort, 0, false);
    qv::HostNatServer host;
    host.SetSender(Discard, nullptr);
    long long hostMs = 0;
    std::size_t at = 0;
    while (at + 3 <= size) {
      const std::uint8_t mode = data[at];
      std::size_t length = data[at + 1] | (data[at + 2] << 8);
      at += 3;
      if (length > size - at) length = size - at;
      std::vector<std::uint8_t> packet(data + at, data + at + length);
      at += length;
      if (mode & 4) {
        fuzzSeconds += mode >> 4;
        hostMs += (mode >> 4) * 1000;
      }
      if (mode & 2) {
        if ((mode & 1) && packet.size() >= qv::kPxRudpHeaderSize) {
          const std::uint16_t id = packet[2] | (packet[3] << 8);
          qv::PxRudpSeal(packet, host.CheckValueOf(id));
        }
        host.TakePacket(packet.data(), packet.size(), kPeer, kPeerPort, hostMs);
        host.TakeToken(packet.data(), packet.size(), kPeer, kPeerPort);
        host.Tick(hostMs);
        FuzzCheck(host.Sessions() <= qv::kHostNatSessionLimit);
        continue;
      }
      if ((mode & 1) && packet.size() >= qv::kPxRudpHeaderSize) {
        packet[2] = static_cast<std::uint8_t>(transport.Id());
        packet[3] = static_cast<std::uint8_t>(transport.Id() >> 8);
        qv::PxRudpSeal(packet, transport.CheckValue());
      }
      transport.Take(std::move(packet), kPeer, kPeerPort);
      client.Poll();
      while (auto message = client.GetMessage())
        FuzzCheck(message->Kind() == qv::kPxListKind || message->Kind() == qv::kPxRelayKind);
      FuzzCheck(transport.InFlight() <= qv::kPxRudpWindow);
    }
  }
  qv::PxSetSecondsClock(nullptr);
  return 0;
}
