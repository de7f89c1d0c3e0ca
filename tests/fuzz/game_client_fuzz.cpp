// What a game server and the other players send a game client: the server's
// stream and datagrams, and datagrams from two peers, with the client's clock
// turning and one Poll after each. A client that loses its connection is
// connected again (its scramblers start over, as on a new connection). The
// input is a run of records: a control byte (bit 0: a datagram; bit 1: from a
// peer rather than the server; bit 2: which peer; bit 3: seal the frames
// first as their sender would; bits 4-7: tenths of a second to let pass), a
// little-endian u16 length, that many bytes. Sealing gives each frame its
// check word and scrambles it, so that the campaign reaches the handlers.
#include <arpa/inet.h>

#include <cstring>
#include <memory>

#include "fuzz_entry.h"
#include "fuzz_records.h"
#include "game_client_probe.h"
#include "net/frame_tables.h"
#include "net/game_client.h"
#include "sealed_frames.h"

namespace {

void SilentHost(char out[16]) {
  qv::CopyBounded(out, "10.0.0.9", 16);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::ManualNetClock clock;
  auto client = std::make_unique<qv::CGameClient>(nullptr, clock);
  client->SetLocalAddressSource(SilentHost);
  if (client->Open() != 0) return 0;
  client->StartTimeSync();
  qv::CInetMuxAddr server(nullptr);
  server.SetAddress(inet_addr("10.0.0.1"), 18901);
  qv::CInetMuxAddr peers[2] = {qv::CInetMuxAddr(nullptr), qv::CInetMuxAddr(nullptr)};
  peers[0].SetAddress(inet_addr("10.0.0.3"), 4000);
  peers[1].SetAddress(inet_addr("10.0.0.4"), 4000);
  qv::CSimpleCrypt serverStream;
  qv::CSimpleCrypt datagrams;
  static std::uint8_t sealed[65536];
  qv::GameClientProbe::Connect(*client, server);

  std::size_t at = 0;
  qv::fuzz::FuzzRecord record;
  while (qv::fuzz::NextFuzzRecord(data, size, at, qv::kMuxMaxPayload, record)) {
    const std::uint8_t control = record.control;
    const std::size_t length = record.length;
    const bool datagram = (control & 1) != 0;
    const std::uint8_t* bytes = record.bytes;
    if ((control & 8) != 0) {
      qv::fuzz::SealFrames(bytes, static_cast<int>(length), sealed, !datagram,
                           datagram ? datagrams : serverStream);
      bytes = sealed;
    }
    if (!qv::GameClientProbe::Connected(*client)) {
      qv::GameClientProbe::Connect(*client, server);
      client->StartTimeSync();
      serverStream.Reset();
    }
    if (!datagram)
      qv::GameClientProbe::Stream(*client, bytes, static_cast<int>(length));
    else
      qv::GameClientProbe::Datagram(*client, bytes, static_cast<int>(length),
                                    (control & 2) != 0 ? peers[(control >> 2) & 1] : server);
    clock.AdvanceMs(100u * (control >> 4));
    client->Poll();
    qv::GameClientProbe::Check(*client);
  }
  return 0;
}
