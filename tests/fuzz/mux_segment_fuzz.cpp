// Datagrams from the network as the UDP mux layer's poll takes them: a
// listener, a datagram channel and whatever streams the bytes open, with the
// clock turning between datagrams. The input is a run of records: one byte
// (bit 0: which of two senders, the rest: tens of milliseconds to let pass),
// a little-endian u16 length, then that many bytes of datagram.
#include "fuzz_entry.h"
#include "fuzz_records.h"
#include "net/udp_mux_layer.h"

#include <arpa/inet.h>

#include <vector>

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::ManualNetClock clock;
  qv::UdpMuxLayer layer(clock);
  qv::CInetAddr local;
  local.SetAddress(inet_addr("127.0.0.1"), 0);
  if (layer.Open(local) != 0) return 0;
  qv::CInetMuxAddr at(&layer, inet_addr("127.0.0.1"), layer.LocalPort(), 18900);
  qv::CTCPOverUDPMuxLayerSocket* listener =
      layer.FindStream(layer.OpenChannel(qv::kStreamSocket, &at, false));
  listener->Listen(4);
  listener->SetBlocking(false);
  at.SetChannel(18901);
  qv::COverUDPMuxLayerSocket* datagrams =
      layer.FindChannel(layer.OpenChannel(qv::kDatagramSocket, &at, false));
  datagrams->SetBlocking(false);
  // Senders on the discard port: what the layer answers goes nowhere.
  qv::CInetAddr senders[2];
  senders[0].SetAddress(inet_addr("127.0.0.1"), 9);
  senders[1].SetAddress(inet_addr("127.0.0.2"), 9);

  std::vector<qv::CTCPOverUDPMuxLayerSocket*> streams;
  std::vector<std::uint8_t> buffer(qv::kMuxMaxPayload);
  std::size_t at_byte = 0;
  qv::fuzz::FuzzRecord record;
  while (qv::fuzz::NextFuzzRecord(data, size, at_byte, 0xFFFF, record)) {
    const std::uint8_t control = record.control;
    layer.HandleDatagram(record.bytes, record.length, senders[control & 1]);
    clock.AdvanceMs(10u * (control >> 1));
    layer.Poll();
    for (int handle = listener->Accept(); handle >= 0; handle = listener->Accept()) {
      qv::CTCPOverUDPMuxLayerSocket* stream = layer.FindStream(handle);
      FuzzCheck(stream != nullptr && stream->State() == qv::kMuxEstablished);
      stream->SetBlocking(false);
      streams.push_back(stream);
    }
    for (qv::CTCPOverUDPMuxLayerSocket* stream : streams) {
      for (;;) {
        const int got = stream->Receive(buffer.data(), qv::kMuxMaxPayload);
        FuzzCheck(got <= qv::kMuxMaxPayload);
        if (got <= 0) break;
      }
    }
    for (;;) {
      const int got = datagrams->ReceiveFrom(buffer.data(), qv::kMuxMaxPayload, nullptr);
      FuzzCheck(got <= qv::kMuxMaxPayload);
      if (got <= 0) break;
    }
  }
  FuzzCheck(listener->PendingCount() <= 4);
  return 0;
}
