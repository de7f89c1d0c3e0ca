// Datagrams from the network as a LAN lobby takes them: discovery replies on
// its two seek sockets, seeks on its player publisher and lobby messages on
// its confirmed-datagram socket, all through the mux layer's own entry. The
// input is a run of records: one byte (bits 0-1: which socket; bit 2: which
// of two senders, the first a listed member; the rest: tens of milliseconds
// to let pass), a little-endian u16 length, then that many payload bytes. A
// payload for a seek socket gets the lobby's latest seek counter and time at
// offsets 10-17, so that replies reach the body readers.
#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "fuzz_entry.h"
#include "fuzz_records.h"
#include "game_lobby_probe.h"
#include "net/game_lobby.h"

namespace {

struct LobbyFuzzListener : qv::IGameLobbyListener {
  void OnLobbyJoined(int, int, const char*) override {}
  void OnNewSession(const qv::CLobbySession& s) override { Check(s); }
  void OnSessionGone(const qv::CLobbySession&) override {}
  void OnSessionChanged(const qv::CLobbySession& s) override { Check(s); }
  void OnSessionPing(int, int) override {}
  void OnNewPlayer(const qv::CLobbyPlayer& p) override {
    FuzzCheck(std::memchr(p.name, 0, sizeof p.name) != nullptr);
  }
  void OnPlayerGone(const qv::CLobbyPlayer&) override {}
  void OnPlayerChanged(const qv::CLobbyPlayer&) override {}
  void OnPlayerPing(int, int) override {}
  void OnLobbyMessage(const qv::SGameMessage& m) override {
    FuzzCheck(m.payloadLength >= 0 && m.payloadLength <= qv::kFrameMaxPayload);
    // From a listed member only: the first, or one that a reply listed.
    bool listed = false;
    for (int i = 0; i < lobby->Players().Count(); ++i)
      listed = listed || lobby->Players().Get(i)->id == m.senderId;
    FuzzCheck(listed);
  }
  qv::CGameLobbyLan* lobby = nullptr;
  static void Check(const qv::CLobbySession& s) {
    FuzzCheck(s.players >= 0 && s.spectators >= 0);
    FuzzCheck(s.Members() <= qv::kSessionBodyEntries);
    FuzzCheck(std::memchr(s.name, 0, sizeof s.name) != nullptr);
    FuzzCheck(std::memchr(s.info, 0, sizeof s.info) != nullptr);
  }
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::ManualNetClock clock;
  qv::UdpMuxLayer layer(clock);
  qv::CInetAddr local;
  local.SetAddress(inet_addr("127.0.0.1"), 0);
  if (layer.Open(local) != 0) return 0;
  qv::CGameLobbyLan lobby(&layer, clock);
  // Seeks and broadcasts go to the discard port; the host is 10.0.0.1.
  lobby.SetLocalSubnetSource([] {
    return qv::LocalSubnet{inet_addr("10.0.0.1"), inet_addr("255.255.255.0")};
  });
  lobby.SetBroadcastTarget(inet_addr("127.0.0.1"), 9);
  LobbyFuzzListener events;
  events.lobby = &lobby;
  qv::CGameLobbyInitialization init;
  init.Set(qv::kLobbyKindLocalNetwork, nullptr);
  lobby.SetListener(&events);
  lobby.Initialize(&init);
  if (lobby.Start() != 1) return 0;
  lobby.SetPlayerName("Fuzz");
  lobby.Activate(true);
  lobby.Poll();
  // A member whose lobby port is the first sender.
  qv::CLobbyPlayer member;
  qv::CopyBounded(member.name, "Ann", sizeof member.name);
  member.address = qv::CInetMuxAddr(&layer, inet_addr("10.0.0.2"), 9, qv::kPlayerPublisherPort);
  member.id = 1;
  member.lastSeen = 0;
  lobby.Players().Add(&member);
  qv::CInetAddr senders[2];
  senders[0].SetAddress(inet_addr("10.0.0.2"), 9);
  senders[1].SetAddress(inet_addr("10.0.0.3"), 9);

  std::vector<std::uint8_t> datagram(qv::kMuxMaxDatagram);
  std::size_t at = 0;
  qv::fuzz::FuzzRecord record;
  while (qv::fuzz::NextFuzzRecord(data, size, at, qv::kMuxMaxPayload, record)) {
    const std::uint8_t control = record.control;
    const int which = control & 3;
    std::uint8_t* payload = datagram.data() + qv::kMuxHeaderSize;
    std::memcpy(payload, record.bytes, record.length);
    if (which < 2 && record.length >= 18) qv::GameLobbyProbe::StampSeek(lobby, payload);
    const std::size_t sealed =
        qv::fuzz::SealMuxDatagram(datagram.data(), record.length,
                                  which == 2 ? qv::kLobbyMessagePort : qv::kPlayerPublisherPort,
                                  qv::GameLobbyProbe::Target(layer, lobby, which));
    layer.HandleDatagram(datagram.data(), sealed, senders[(control >> 2) & 1]);
    clock.AdvanceMs(10u * (control >> 3));
    FuzzCheck(lobby.Poll() == qv::kLobbyOk);
    FuzzCheck(lobby.Sessions().Count() <= qv::kLobbySessionCapacity);
    FuzzCheck(lobby.Players().Count() <= qv::kLobbyPlayerCapacity);
    FuzzCheck(lobby.MessageSocket().FilterCount() <= qv::kConfirmedFilterSize);
  }
  lobby.Stop();
  return 0;
}
