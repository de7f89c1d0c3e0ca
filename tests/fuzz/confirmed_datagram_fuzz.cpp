// Datagrams from the network as a confirmed-datagram socket takes them
// through the mux layer: requests, confirmations, broadcasts and anything
// else, from two senders, while the socket has requests of its own waiting
// for them. The input is a run of records: one byte (bit 0: which sender;
// bit 1: send that sender a request first; the rest: tens of milliseconds to
// let pass), a little-endian u16 length, then that many payload bytes.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_entry.h"
#include "fuzz_records.h"
#include "net/confirmed_socket.h"

namespace {
constexpr std::uint16_t kConfirmedFuzzChannel = 18895;
}

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::ManualNetClock clock;
  qv::UdpMuxLayer layer(clock);
  qv::CInetAddr local;
  local.SetAddress(inet_addr("127.0.0.1"), 0);
  if (layer.Open(local) != 0) return 0;
  qv::CInetUDPCSocket socket(&layer, clock);
  qv::CInetMuxAddr own(&layer);
  own.SetAddress(0, kConfirmedFuzzChannel);
  if (!socket.Open(qv::kConfirmedMode, &own, false)) return 0;
  socket.SetOption(qv::kOptionBlocking, 0);
  // Senders on the discard port: what the socket answers goes nowhere.
  qv::CInetAddr senders[2];
  senders[0].SetAddress(inet_addr("127.0.0.1"), 9);
  senders[1].SetAddress(inet_addr("127.0.0.2"), 9);

  std::vector<std::uint8_t> datagram(qv::kMuxMaxDatagram);
  std::vector<std::uint8_t> received(qv::kConfirmedMaxPayload);
  std::size_t at = 0;
  qv::fuzz::FuzzRecord record;
  while (qv::fuzz::NextFuzzRecord(data, size, at, qv::kMuxMaxPayload, record)) {
    const std::uint8_t control = record.control;
    const qv::CInetAddr& sender = senders[control & 1];
    if ((control & 2) != 0) {
      const qv::CInetMuxAddr to(&layer, sender.Ip(), sender.GetPort(), 18895);
      socket.Send(record.bytes, static_cast<int>(std::min<std::size_t>(record.length, 64)), to);
    }
    std::memcpy(datagram.data() + qv::kMuxHeaderSize, record.bytes, record.length);
    layer.HandleDatagram(
        datagram.data(),
        qv::fuzz::SealMuxDatagram(datagram.data(), record.length, 18895, kConfirmedFuzzChannel),
        sender);
    clock.AdvanceMs(10u * (control >> 2));
    qv::CInetMuxAddr from(&layer);
    for (int i = 0; i < 40; ++i) {
      const int got = socket.Receive(received.data(), static_cast<int>(received.size()), &from);
      FuzzCheck(got <= static_cast<int>(received.size()));
      if (got < 1) break;
    }
    socket.Resend();
    FuzzCheck(socket.PendingCount() <= qv::kConfirmedMaxPending);
    FuzzCheck(socket.FilterCount() <= qv::kConfirmedFilterSize);
  }
  return 0;
}
