// What players send a game server: a session with four connected players
// (two on one host, one on each of two others), fed frames on their streams
// and as datagrams, with the server's clock turning between them and one
// processing cycle after each. The first byte picks the session mode (bit 0:
// peer to peer) and the master (bit 1: a fixed one, "Ann"). Then a run of
// records: a control byte (bits 0-1: the player, bit 2: a datagram, bit 3:
// seal the frames first as the player's client would, bits 4-7: half seconds
// to let pass), a little-endian u16 length, that many bytes. Sealing gives
// each frame its check word and scrambles it, so that the campaign reaches
// the requests behind the frame reader.
#include <arpa/inet.h>

#include <cstring>
#include <memory>

#include "fuzz_entry.h"
#include "fuzz_records.h"
#include "game_server_probe.h"
#include "net/frame_tables.h"
#include "net/game_server.h"
#include "sealed_frames.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  qv::ManualNetClock clock;
  auto server = std::make_unique<qv::CGameServer>(nullptr, clock);
  qv::GameServerProbe::Prepare(*server, (data[0] & 1) != 0, (data[0] & 2) != 0);
  const char* hosts[4] = {"10.0.0.2", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
  qv::CServerPlayer* players[4];
  qv::CSimpleCrypt senders[4];
  for (int i = 0; i < 4; ++i)
    players[i] = qv::GameServerProbe::Admit(*server, hosts[i]);
  qv::CSimpleCrypt datagramSender;
  static std::uint8_t sealed[65536];

  std::size_t at = 1;
  qv::fuzz::FuzzRecord record;
  while (qv::fuzz::NextFuzzRecord(data, size, at, sizeof sealed, record)) {
    const std::uint8_t control = record.control;
    const std::size_t length = record.length;
    const int index = control & 3;
    const bool datagram = (control & 4) != 0;
    const std::uint8_t* bytes = record.bytes;
    if ((control & 8) != 0) {
      qv::fuzz::SealFrames(bytes, static_cast<int>(length), sealed, !datagram,
                           datagram ? datagramSender : senders[index]);
      bytes = sealed;
    }
    if (datagram) {
      // From the player's host, on a port and channel of its own.
      qv::CInetMuxAddr from(nullptr);
      from.SetAddress(inet_addr(hosts[index]), static_cast<std::uint16_t>(17110 + index));
      qv::GameServerProbe::Datagram(*server, bytes, static_cast<int>(length), from);
    } else if (players[index] != nullptr && qv::GameServerProbe::Listed(*server, players[index])) {
      qv::GameServerProbe::Stream(*server, *players[index], bytes, static_cast<int>(length));
    }
    clock.AdvanceMs(500u * (control >> 4));
    server->Process();
    qv::GameServerProbe::Check(*server);
  }
  return 0;
}
