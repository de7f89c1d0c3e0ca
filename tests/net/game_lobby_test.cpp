// The LAN lobby and discovery between mux layers on loopback addresses of
// their own (127.0.0.2, .3, .4 on one /24) with a hand-turned clock: the
// lobbies seek each other's host instead of broadcasting, as the namespace
// lab's hosts do (game_lobby_lab_test.cpp). Sessions and players are found,
// pinged, changed and expired; lobby messages go both ways and count only
// from a listed member's own lobby port; publishers answer only exact seeks
// from their subnet, once a burst per second.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mux_test_peers.h"
#include "net/game_lobby.h"
#include "net/game_server.h"
#include "support/net_lab.h"

namespace qv {
namespace {

std::uint32_t Ip(const char* text) {
  return inet_addr(text);
}

LocalSubnetSource Subnet(const char* text) {
  return [ip = Ip(text)] { return LocalSubnet{ip, Ip("255.255.255.0")}; };
}

bool OpenAt(UdpMuxLayer& layer, const char* ip) {
  CInetAddr local;
  local.SetAddress(Ip(ip), 0);
  return layer.Open(local) == 0;
}

struct Events : IGameLobbyListener {
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  void OnLobbyJoined(int result, int, const char* name) override {
    Add("joined " + std::to_string(result) + " " + name);
  }
  void OnNewSession(const CLobbySession& s) override {
    Add("new session " + std::to_string(s.id) + " " + s.name + " " + s.host + " " +
        std::to_string(s.port) + " " + std::to_string(s.players));
  }
  void OnSessionGone(const CLobbySession& s) override {
    Add("session gone " + std::to_string(s.id));
  }
  void OnSessionChanged(const CLobbySession& s) override {
    Add("session changed " + std::to_string(s.id) + " " + s.info);
  }
  void OnSessionPing(int id, int) override { Add("session ping " + std::to_string(id)); }
  void OnNewPlayer(const CLobbyPlayer& p) override {
    Add("new player " + std::to_string(p.id) + " " + p.name + " " + p.address.GetText());
  }
  void OnPlayerGone(const CLobbyPlayer& p) override { Add("player gone " + std::to_string(p.id)); }
  void OnPlayerChanged(const CLobbyPlayer& p) override {
    Add("player changed " + std::to_string(p.id) + " " + std::to_string(p.data[0]));
  }
  void OnPlayerPing(int id, int) override { Add("player ping " + std::to_string(id)); }
  void OnLobbyMessage(const SGameMessage& m) override {
    messages.push_back(std::to_string(m.senderId) + " op " + std::to_string(m.op) + " kind " +
                       std::to_string(m.targetKind) + " " +
                       std::string(reinterpret_cast<const char*>(m.payload.data()),
                                   static_cast<std::size_t>(m.payloadLength)));
  }
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

// Lobby a on 127.0.0.2 seeks the host 127.0.0.3, where a game server
// publishes "Friday" and lobby b sits, which seeks 127.0.0.2 in turn.
struct LobbyNet {
  test::NetLabWatchdog watchdog{60};
  ManualNetClock clock;
  UdpMuxLayer a{clock};
  UdpMuxLayer b{clock};
  CGameLobbyLan lobbyA{&a, clock};
  CGameLobbyLan lobbyB{&b, clock};
  Events eventsA;
  Events eventsB;
  CGameServer server{&b, clock};
  CGameLobbyInitialization init;

  LobbyNet() {
    EXPECT_TRUE(OpenAt(a, "127.0.0.2"));
    EXPECT_TRUE(OpenAt(b, "127.0.0.3"));
    init.Set(kLobbyKindLocalNetwork, nullptr);
    Prepare(lobbyA, eventsA, "127.0.0.2", "127.0.0.3", b, "Ann");
    Prepare(lobbyB, eventsB, "127.0.0.3", "127.0.0.2", a, "Bob");
    server.SetLocalAddressSource([](char out[16]) { CopyBounded(out, "127.0.0.3", 16); });
    server.Publisher().SetLocalSubnetSource(Subnet("127.0.0.3"));
  }
  ~LobbyNet() {
    lobbyA.Stop();
    lobbyB.Stop();
    server.Stop();
  }
  void Prepare(CGameLobbyLan& lobby, Events& events, const char* own, const char* other,
               UdpMuxLayer& otherLayer, const char* name) {
    lobby.SetLocalSubnetSource(Subnet(own));
    lobby.SetBroadcastTarget(Ip(other), otherLayer.LocalPort());
    EXPECT_EQ(lobby.SetListener(&events), kLobbyOk);
    EXPECT_EQ(lobby.Initialize(&init), kLobbyOk);
    EXPECT_EQ(lobby.Start(), 1);
    EXPECT_EQ(lobby.Enter(), kLobbyOk);
    EXPECT_EQ(lobby.SetPlayerName(name), kLobbyOk);
  }
  void HostFriday() {
    ASSERT_TRUE(server.Start(false, true));
    ASSERT_TRUE(server.CreateSession("Friday", "", true, 4, 0, "", "1.0", "blitz", false));
  }
  // One exchange: seeks out, answers back, everything read.
  void Round() {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(lobbyA.Poll(), kLobbyOk);
      EXPECT_EQ(lobbyB.Poll(), kLobbyOk);
      if (server.IsRunning()) server.Poll();
      std::this_thread::sleep_for(std::chrono::microseconds(400));
      a.Poll();
      b.Poll();
    }
  }
  template <typename Done>
  bool RoundsUntil(Done done) {
    return test::RunRoundsUntil([this] { Round(); }, done);
  }
  int PlayerIdIn(CGameLobbyLan& lobby, const char* name) {
    for (int i = 0; i < lobby.Players().Count(); ++i)
      if (std::string(lobby.Players().Get(i)->name) == name) return lobby.Players().Get(i)->id;
    return -1;
  }
};

TEST(LanDiscovery, ASessionIsFoundAtOnceThenPingedChangedOnceAndGoneAfterThreeSeconds) {
  LobbyNet net;
  net.HostFriday();
  ASSERT_EQ(net.lobbyA.Activate(true), kLobbyOk);
  // Activation seeks in the very next poll, without waiting a second.
  ASSERT_TRUE(net.RoundsUntil([&] {
    return net.eventsA.Has("new session 1 Friday 127.0.0.3 18900 0");
  })) << ::testing::PrintToString(net.eventsA.lines);
  EXPECT_TRUE(net.eventsA.Has("joined 0 Ann"));
  net.clock.AdvanceMs(1000);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.eventsA.Has("session ping 1"); }))
      << ::testing::PrintToString(net.eventsA.lines);

  // The host changes its description: reported once as changed, then pings.
  CLobbySession changed;
  changed.Copy(net.server.Session());
  CopyBounded(changed.info, "rapid", sizeof changed.info);
  ASSERT_TRUE(net.server.Publisher().Refresh(changed));
  net.clock.AdvanceMs(1000);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.eventsA.Has("session changed 1 rapid"); }));
  net.clock.AdvanceMs(1000);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.eventsA.Count("session ping 1") >= 2; }));
  EXPECT_EQ(net.eventsA.Count("session changed 1 rapid"), 1);
  EXPECT_EQ(net.eventsA.Count("new session 1 Friday 127.0.0.3 18900 0"), 1);

  // The host stops: nothing for more than 3000 ms, then gone and unlisted.
  net.server.Stop();
  int waited = 0;
  while (!net.eventsA.Has("session gone 1") && waited < 6000) {
    net.clock.AdvanceMs(250);
    waited += 250;
    net.Round();
  }
  EXPECT_TRUE(net.eventsA.Has("session gone 1"));
  EXPECT_GT(waited, 2000);
  EXPECT_LE(waited, 3250);
  EXPECT_EQ(net.lobbyA.Sessions().Count(), 0);
}

TEST(LanDiscovery, PlayersFindEachOtherAndSeeTheirRecordsChange) {
  LobbyNet net;
  std::uint8_t data[kLobbyDataSize] = {7};
  EXPECT_EQ(net.lobbyA.PublishPlayer(data), 1);
  EXPECT_EQ(net.lobbyB.PublishPlayer(data), 1);
  ASSERT_EQ(net.lobbyA.Activate(true), kLobbyOk);
  ASSERT_EQ(net.lobbyB.Activate(true), kLobbyOk);
  ASSERT_TRUE(net.RoundsUntil([&] {
    return net.eventsA.Has("new player 1 Bob 127.0.0.3") &&
           net.eventsB.Has("new player 1 Ann 127.0.0.2");
  })) << ::testing::PrintToString(net.eventsA.lines);
  data[0] = 9;
  EXPECT_EQ(net.lobbyB.PublishPlayer(data), 1);
  net.clock.AdvanceMs(1000);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.eventsA.Has("player changed 1 9"); }));
  net.clock.AdvanceMs(1000);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.eventsA.Has("player ping 1"); }));
  EXPECT_EQ(net.eventsA.Count("player changed 1 9"), 1);
  // Deactivated, the lobby stops seeking and reporting, but still answers.
  ASSERT_EQ(net.lobbyB.Activate(false), kLobbyOk);
  const std::size_t heardByB = net.eventsB.lines.size();
  net.clock.AdvanceMs(1000);
  net.Round();
  net.clock.AdvanceMs(1000);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.eventsA.Count("player ping 1") >= 2; }));
  EXPECT_EQ(net.eventsB.lines.size(), heardByB);
}

TEST(LanLobby, MessagesGoToOneMemberConfirmedAndToEverybodyOnce) {
  LobbyNet net;
  std::uint8_t data[kLobbyDataSize] = {};
  net.lobbyA.PublishPlayer(data);
  net.lobbyB.PublishPlayer(data);
  net.lobbyA.Activate(true);
  net.lobbyB.Activate(true);
  ASSERT_TRUE(net.RoundsUntil([&] {
    return net.PlayerIdIn(net.lobbyA, "Bob") > 0 && net.PlayerIdIn(net.lobbyB, "Ann") > 0;
  }));
  const auto bob = static_cast<std::uint16_t>(net.PlayerIdIn(net.lobbyA, "Bob"));
  const int annInB = net.PlayerIdIn(net.lobbyB, "Ann");
  EXPECT_EQ(net.lobbyA.SendToPlayer(bob, 10, "challenge", 9), kLobbyOk);
  EXPECT_EQ(net.lobbyA.SendToOthers(7, "hello all", 9), kLobbyOk);
  EXPECT_EQ(net.lobbyA.SendToPlayer(77, 10, "nobody", 6), kLobbyNotReady);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.eventsB.messages.size() >= 2; }));
  net.clock.AdvanceMs(300);  // past any repeat
  net.Round();
  const std::vector<std::string> expected = {std::to_string(annInB) + " op 10 kind 3 challenge",
                                             std::to_string(annInB) + " op 7 kind 1 hello all"};
  EXPECT_EQ(net.eventsB.messages, expected);
  EXPECT_EQ(net.lobbyA.MessageSocket().PendingCount(), 0) << "the request was confirmed";

  // From Ann's host but another channel, or from a host nobody has heard
  // of, a well-formed lobby message is dropped.
  CInetUDPCSocket spoof(&net.a, net.clock);
  CInetMuxAddr aside(&net.a);
  aside.SetAddress(0, 18000);
  ASSERT_TRUE(spoof.Open(kConfirmedMode, &aside, false));
  UdpMuxLayer c(net.clock);
  ASSERT_TRUE(OpenAt(c, "127.0.0.4"));
  CInetUDPCSocket stranger(&c, net.clock);
  CInetMuxAddr strangerAt(&c);
  strangerAt.SetAddress(0, kLobbyMessagePort);
  ASSERT_TRUE(stranger.Open(kConfirmedMode, &strangerAt, false));
  CStaticMessage message;
  ASSERT_TRUE(message.Init(0, 7, kTargetOthers, 0, "forged", 6, false));
  CSimpleCrypt crypt;
  crypt.Reset();
  std::uint8_t frame[64];
  const int length = message.Write(frame, sizeof frame, false, crypt);
  ASSERT_GT(length, 0);
  EXPECT_EQ(spoof.Send(frame, length,
                       CInetMuxAddr(&net.a, Ip("127.0.0.3"), net.b.LocalPort(), kLobbyMessagePort)),
            length);
  EXPECT_EQ(stranger.Send(frame, length,
                          CInetMuxAddr(&c, Ip("127.0.0.3"), net.b.LocalPort(), kLobbyMessagePort)),
            length);
  for (int i = 0; i < 5; ++i) {
    net.Round();
    c.Poll();
  }
  EXPECT_EQ(net.eventsB.messages, expected);
  EXPECT_EQ(spoof.PendingCount(), 1) << "its request was not even confirmed";
}

// Ann may find Bob a second before Bob finds her. Her message to him is
// confirmed when it arrives, so Bob keeps it until he lists her, instead of
// dropping what Ann was told he received.
TEST(LanLobby, AMessageFromAMemberNotListedYetIsKeptUntilItsSenderIs) {
  LobbyNet net;
  std::uint8_t data[kLobbyDataSize] = {};
  net.lobbyA.PublishPlayer(data);
  net.lobbyB.PublishPlayer(data);
  net.lobbyA.Activate(true);  // Bob only answers: he lists nobody yet
  ASSERT_TRUE(net.RoundsUntil([&] { return net.PlayerIdIn(net.lobbyA, "Bob") > 0; }));
  const auto bob = static_cast<std::uint16_t>(net.PlayerIdIn(net.lobbyA, "Bob"));
  EXPECT_EQ(net.lobbyA.SendToPlayer(bob, 10, "early", 5), kLobbyOk);
  ASSERT_TRUE(net.RoundsUntil([&] { return net.lobbyA.MessageSocket().PendingCount() == 0; }));
  EXPECT_TRUE(net.eventsB.messages.empty());

  net.lobbyB.Activate(true);
  ASSERT_TRUE(net.RoundsUntil([&] { return !net.eventsB.messages.empty(); }));
  const std::vector<std::string> expected = {std::to_string(net.PlayerIdIn(net.lobbyB, "Ann")) +
                                             " op 10 kind 3 early"};
  EXPECT_EQ(net.eventsB.messages, expected);
}

TEST(LanLobby, OperationsRefuseOutOfOrderAndTheNameIsAnnouncedOnce) {
  ManualNetClock clock;
  UdpMuxLayer layer(clock);
  ASSERT_TRUE(OpenAt(layer, "127.0.0.2"));
  CGameLobbyLan lobby(&layer, clock);
  lobby.SetLocalSubnetSource(Subnet("127.0.0.2"));
  lobby.SetBroadcastTarget(Ip("127.0.0.5"), layer.LocalPort());
  Events events;
  CInitialization plain;
  CGameLobbyInitialization host;
  host.Set(kLobbyKindLobbyHost, "lobby.example");
  EXPECT_EQ(host.port, kLobbyHostPort);
  EXPECT_STREQ(host.host, "lobby.example");
  EXPECT_EQ(lobby.Initialize(nullptr), kLobbyBadArgument);
  EXPECT_EQ(lobby.Initialize(&plain), kLobbyBadArgument);
  EXPECT_EQ(lobby.Initialize(&host), kLobbyNotReady);
  EXPECT_EQ(lobby.SetListener(nullptr), kLobbyBadArgument);
  EXPECT_EQ(lobby.Start(), kLobbyWrongState) << "not initialised";
  EXPECT_EQ(lobby.Activate(true), kLobbyWrongState);
  EXPECT_EQ(lobby.Poll(), kLobbyWrongState);
  CGameLobbyInitialization local;
  local.Set(kLobbyKindLocalNetwork, "ignored");
  EXPECT_STREQ(local.host, "");
  ASSERT_EQ(lobby.Initialize(&local), kLobbyOk);
  ASSERT_EQ(lobby.SetListener(&events), kLobbyOk);
  ASSERT_EQ(lobby.Start(), 1);
  EXPECT_EQ(lobby.Start(), kLobbyWrongState);
  EXPECT_EQ(lobby.Initialize(&local), kLobbyWrongState);
  EXPECT_EQ(lobby.SetPlayerName("Cleo"), kLobbyOk);
  EXPECT_EQ(lobby.Poll(), kLobbyOk);
  EXPECT_EQ(lobby.Poll(), kLobbyOk);
  EXPECT_EQ(events.lines, std::vector<std::string>{"joined 0 Cleo"});
  EXPECT_EQ(lobby.Stop(), kLobbyOk);
  EXPECT_EQ(lobby.Stop(), kLobbyWrongState);
  layer.Poll();  // the closed channels go
  // A second lobby cannot take the same ports while the first holds them;
  // the failed start leaves nothing open, so a later one succeeds.
  CGameLobbyLan first(&layer, clock);
  first.SetLocalSubnetSource(Subnet("127.0.0.2"));
  ASSERT_EQ(first.Initialize(&local), kLobbyOk);
  ASSERT_EQ(first.Start(), 1);
  CGameLobbyLan second(&layer, clock);
  ASSERT_EQ(second.Initialize(&local), kLobbyOk);
  EXPECT_LT(second.Start(), 0);
  EXPECT_FALSE(second.IsStarted());
  EXPECT_EQ(first.Stop(), kLobbyOk);
  layer.Poll();
  EXPECT_EQ(second.Start(), 1);
  EXPECT_EQ(second.Stop(), kLobbyOk);

  IGameLobby* made = nullptr;
  EXPECT_EQ(CreateGameLobbyLan(nullptr), kLobbyBadArgument);
  EXPECT_EQ(CreateGameLobbyLan(&made), kLobbyOk);
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(DeleteGameLobby(made), kLobbyOk);
  EXPECT_EQ(DeleteGameLobby(nullptr), kLobbyBadArgument);
}

// A plain UDP socket on a loopback address of its own that speaks the mux
// header: it seeks the publishers and counts what comes back.
struct RawSeeker {
  CInetSocket socket;
  explicit RawSeeker(const char* ip) {
    CInetAddr local;
    local.SetAddress(Ip(ip), 0);
    socket.Open(kDatagramSocket, &local, false);
  }
  void Send(UdpMuxLayer& to, const char* toIp, std::uint16_t channel,
            const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> datagram(kMuxHeaderSize + payload.size());
    MuxHeader header;
    header.flags = kMuxDatagram;
    header.source = 4000;
    header.destination = channel;
    header.length = static_cast<std::uint16_t>(payload.size());
    header.sum = MuxPayloadSum(payload.data(), payload.size());
    WriteMuxHeader(datagram.data(), header);
    std::copy(payload.begin(), payload.end(), datagram.begin() + kMuxHeaderSize);
    CInetAddr target;
    target.SetAddress(Ip(toIp), to.LocalPort());
    socket.SendTo(datagram.data(), static_cast<int>(datagram.size()), target);
  }
  // The payload lengths of what arrives.
  std::vector<int> Drain(UdpMuxLayer& layer, CSessionPublisher& publisher) {
    std::vector<int> sizes;
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      layer.Poll();
      publisher.AnswerSeeks();
    }
    std::uint8_t buffer[kMuxMaxDatagram];
    for (;;) {
      pollfd entry{socket.Handle(), POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) break;
      const int length = socket.ReceiveFrom(buffer, sizeof buffer, nullptr);
      if (length >= kMuxHeaderSize) sizes.push_back(length - kMuxHeaderSize);
    }
    return sizes;
  }
};

std::vector<std::uint8_t> Seek(const char* tag, int size = kSeekSize) {
  std::vector<std::uint8_t> seek(static_cast<std::size_t>(std::max(size, kSeekSize)));
  WriteSeek(seek.data(), tag, 1, 2);
  seek.resize(static_cast<std::size_t>(size));
  return seek;
}

TEST(LanDiscovery, APublisherAnswersExactSeeksFromItsSubnetOnceABurstPerSecond) {
  test::NetLabWatchdog watchdog(60);
  ManualNetClock clock;
  UdpMuxLayer layer(clock);
  ASSERT_TRUE(OpenAt(layer, "127.0.0.3"));
  CSessionPublisher publisher(&layer, clock);
  publisher.SetLocalSubnetSource(Subnet("127.0.0.3"));
  ASSERT_TRUE(publisher.Open());
  EXPECT_FALSE(publisher.Open());
  for (const char* name : {"One", "Two", "Three"}) {
    CLobbySession session;
    CopyBounded(session.name, name, sizeof session.name);
    EXPECT_TRUE(publisher.Publish(session));
  }
  CLobbySession again;
  CopyBounded(again.name, "Two", sizeof again.name);
  EXPECT_FALSE(publisher.Publish(again));
  const std::vector<int> burst(3, kSessionReplySize);

  RawSeeker near("127.0.0.2");
  near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag));
  EXPECT_EQ(near.Drain(layer, publisher), burst);
  clock.AdvanceMs(1000);
  // A flood within one second draws one burst.
  for (int i = 0; i < 30; ++i)
    near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag));
  EXPECT_EQ(near.Drain(layer, publisher), burst);
  for (int i = 0; i < 30; ++i)
    near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag));
  EXPECT_TRUE(near.Drain(layer, publisher).empty());
  clock.AdvanceMs(1000);
  // Wrong lengths and tags draw nothing, and use up no burst.
  near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag, 33));
  near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag, 31));
  near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kPlayerSeekTag));
  EXPECT_TRUE(near.Drain(layer, publisher).empty());
  near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag));
  EXPECT_EQ(near.Drain(layer, publisher), burst);
  // Another subnet and 127.0.0.1 get nothing.
  clock.AdvanceMs(1000);
  for (const char* far : {"127.0.1.2", "127.0.0.1"}) {
    RawSeeker stranger(far);
    stranger.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag));
    EXPECT_TRUE(stranger.Drain(layer, publisher).empty()) << far;
  }
  // Withdrawn, a session is no longer in the burst.
  EXPECT_TRUE(publisher.Withdraw(again));
  EXPECT_TRUE(publisher.Withdraw(again));
  near.Send(layer, "127.0.0.3", kSessionPublisherPort, Seek(kSessionSeekTag));
  EXPECT_EQ(near.Drain(layer, publisher), std::vector<int>(2, kSessionReplySize));
  EXPECT_TRUE(publisher.Close());
  EXPECT_FALSE(publisher.Close());
  EXPECT_FALSE(publisher.AnswerSeeks());
}

TEST(LanDiscovery, TheSeekGateAnswersOnlyItsSubnetAndNeverLoopback) {
  struct Case {
    const char* own;
    const char* source;
    bool answered;
  };
  const Case cases[] = {
      {"10.1.2.3", "10.1.2.200", true}, {"10.1.2.3", "10.1.3.200", false},
      {"10.1.2.3", "127.0.0.1", false}, {"127.0.0.1", "127.0.0.1", false},
      {"0.0.0.0", "10.1.2.4", false},
  };
  for (const Case& c : cases) {
    SeekGate gate;
    gate.SetSubnet({Ip(c.own), Ip("255.255.255.0")});
    CInetAddr source;
    source.SetAddress(Ip(c.source), 17110);
    EXPECT_EQ(gate.Admit(source, 5000), c.answered) << c.own << " " << c.source;
  }
  // 64 seekers are remembered; a 65th waits until one of them is due.
  SeekGate gate;
  gate.SetSubnet({Ip("10.1.0.1"), Ip("255.255.0.0")});
  CInetAddr source;
  for (int i = 0; i < SeekGate::kSeekers; ++i) {
    source.SetAddress(htonl(ntohl(Ip("10.1.1.0")) + static_cast<std::uint32_t>(i)), 1);
    EXPECT_TRUE(gate.Admit(source, 1000 + i));
  }
  source.SetAddress(Ip("10.1.9.9"), 1);
  EXPECT_FALSE(gate.Admit(source, 1500));
  EXPECT_TRUE(gate.Admit(source, 1000 + SeekGate::kSpacingMs));
  EXPECT_FALSE(gate.Admit(source, 1000 + SeekGate::kSpacingMs + 10));
}

}  // namespace
}  // namespace qv
