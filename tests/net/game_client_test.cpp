// The game client against the library's game server, several clients on
// loopback (each on a mux layer of its own), and against a server written
// here that answers only what a test wants, so that lost pings, late clock
// answers and broken frames can be staged. Everything runs on one
// hand-turned clock polled from the test.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mux_test_peers.h"
#include "net/game_client.h"
#include "net/game_server.h"
#include "net/udp_address_check.h"
#include "support/net_lab.h"

namespace qv {
namespace {

// Every listener event as a line.
struct ClientEvents : IGameClientListener {
  std::vector<std::string> lines;
  int lastPing = -1;
  int lastLoss = -1;
  void Add(const std::string& line) { lines.push_back(line); }
  bool Has(const std::string& line) const {
    for (const std::string& seen : lines)
      if (seen == line) return true;
    return false;
  }
  void OnRegistered(std::uint16_t id, const char* session, std::uint32_t, std::uint32_t,
                    const char* name, bool, bool direct, const char*, const char*) override {
    Add("registered " + std::to_string(id) + " " + name + " " + session +
        (direct ? " direct" : ""));
  }
  void OnPlayerJoined(std::uint16_t id, const char* name, bool, const char*, const char*) override {
    Add("joined " + std::to_string(id) + " " + name);
  }
  void OnPlayerLeft(std::uint16_t id) override { Add("left " + std::to_string(id)); }
  void OnNewMaster(std::uint16_t id) override { Add("master " + std::to_string(id)); }
  void OnConnected() override { Add("connected"); }
  void OnConnectionLost() override { Add("lost"); }
  void OnData(std::uint16_t sender, std::uint8_t op, const std::uint8_t* payload,
              int length) override {
    Add("data " + std::to_string(sender) + " " + std::to_string(op) + " " +
        std::string(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(length)));
  }
  void OnKicked(std::uint16_t id) override { Add("kicked " + std::to_string(id)); }
  void OnSessionInfo(std::uint16_t event, std::uint32_t, const char* text, int) override {
    Add("info " + std::to_string(event) + " " + text);
  }
  void OnSessionLocked(bool locked) override { Add(locked ? "locked" : "unlocked"); }
  void OnRefused(std::uint8_t reason) override { Add("refused " + std::to_string(reason)); }
  void OnPlayerData(std::uint16_t, const std::uint8_t*, const std::uint8_t*) override {}
  void OnMasterEnabled(bool, bool) override {}
  void OnServerText(const char*) override {}
  void OnPing(std::uint16_t id, int ms, int loss) override {
    lastPing = ms;
    lastLoss = loss;
    Add("ping " + std::to_string(id));
  }
  void OnGameStarted() override { Add("game started"); }
  void OnGameStopped() override { Add("game stopped"); }
  void OnServerFlag(bool) override {}
};

void Loopback(char out[16]) {
  CopyBounded(out, "10.9.8.7", 16);
}

// Clients of the library's game server.
struct Session {
  test::NetLabWatchdog watchdog{120};
  ManualNetClock clock;
  UdpMuxLayer serverLayer{clock};
  std::unique_ptr<CGameServer> server;
  std::vector<std::unique_ptr<UdpMuxLayer>> layers;
  std::vector<std::unique_ptr<CGameClient>> clients;
  std::vector<std::unique_ptr<ClientEvents>> events;

  explicit Session(bool peerToPeer = false) {
    EXPECT_TRUE(test::OpenOnLoopback(serverLayer));
    server = std::make_unique<CGameServer>(&serverLayer, clock);
    server->SetLocalAddressSource(Loopback);
    EXPECT_TRUE(server->Start(false, false));
    EXPECT_TRUE(server->CreateSession("Friday", "", true, 4, 2, "", "1.0", "", peerToPeer));
  }
  ~Session() {
    for (auto& client : clients)
      client->Close();
    server->Stop();
  }
  CGameClient& Join(const char* name, bool spectator = false) {
    layers.push_back(std::make_unique<UdpMuxLayer>(clock));
    EXPECT_TRUE(test::OpenOnLoopback(*layers.back()));
    clients.push_back(std::make_unique<CGameClient>(layers.back().get(), clock));
    events.push_back(std::make_unique<ClientEvents>());
    CGameClient& client = *clients.back();
    client.SetLocalAddressSource(Loopback);
    client.SetListener(events.back().get());
    EXPECT_EQ(client.Open(), 0);
    const CInetMuxAddr at(layers.back().get(), test::LoopbackIp(), serverLayer.LocalPort(),
                          kGameServerStreamPort);
    EXPECT_EQ(client.ConnectEx(name, at, "", spectator, "1.0", nullptr, 0, "", ""), 0);
    EXPECT_NE(client.IsRegistered(), 0);
    EXPECT_TRUE(PumpUntil([&] { return client.IsRegistered() == 0; })) << name;
    return client;
  }
  void Round(std::uint32_t stepMs) {
    serverLayer.Poll();
    for (auto& layer : layers)
      layer->Poll();
    server->Poll();
    serverLayer.Poll();
    for (auto& layer : layers)
      layer->Poll();
    for (auto& client : clients)
      client->Poll();
    clock.AdvanceMs(stepMs);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  template <typename Done>
  bool PumpUntil(Done done, std::uint32_t stepMs = 10) {
    return test::RunRoundsUntil([&] { Round(stepMs); }, done);
  }
};

TEST(GameClientSession, RegistersGetsItsDatagramPathAndHearsTheOthersThroughTheServer) {
  Session s;
  CGameClient& ann = s.Join("Ann");
  ClientEvents& annEvents = *s.events[0];
  EXPECT_EQ(annEvents.lines[0], "connected");
  EXPECT_EQ(annEvents.lines[1], "registered 2 Ann Friday");
  CGameClient& bob = s.Join("Bob");
  CGameClient& cleo = s.Join("Cleo", true);
  ASSERT_TRUE(s.PumpUntil([&] { return ann.Players().Count() == 3; }));
  EXPECT_TRUE(annEvents.Has("joined 3 Bob"));
  EXPECT_TRUE(s.events[2]->Has("joined 2 Ann"));
  EXPECT_TRUE(s.events[2]->Has("master 2"));
  // Without direct mode every known player counts as reachable.
  EXPECT_EQ(ann.IsPlayerConnected(3), 0);
  EXPECT_EQ(ann.IsPlayerConnected(77), kClientNoPlayer);

  EXPECT_EQ(ann.SendToOthers(60, "hi", 2, false, false), 0);
  EXPECT_EQ(bob.SendToPlayer(4, 61, "psst", 4, true, true), 0);  // no direct mode: relayed
  EXPECT_EQ(cleo.SendToAllPlayers(62, "all", 3, false, false), 0);
  ASSERT_TRUE(s.PumpUntil([&] { return s.events[2]->Has("data 3 61 psst"); }));
  ASSERT_TRUE(s.PumpUntil([&] { return annEvents.Has("data 4 62 all"); }));
  EXPECT_TRUE(s.events[1]->Has("data 2 60 hi"));
  EXPECT_TRUE(s.events[2]->Has("data 2 60 hi"));
  EXPECT_FALSE(annEvents.Has("data 2 60 hi"));
  EXPECT_FALSE(s.events[2]->Has("data 4 62 all"));

  std::vector<std::uint8_t> big(kFrameMaxPayload + 1);
  EXPECT_EQ(ann.SendToServer(60, big.data(), kFrameMaxPayload + 1, false), kClientBadMessage);

  // Session control from the master reaches everyone.
  EXPECT_EQ(ann.LockSession(true), 0);
  ASSERT_TRUE(s.PumpUntil([&] { return s.events[2]->Has("locked"); }));
  EXPECT_EQ(ann.Kick(3), 0);
  ASSERT_TRUE(s.PumpUntil([&] { return s.events[1]->Has("lost"); }));
  EXPECT_TRUE(s.events[1]->Has("refused 4"));
  ASSERT_TRUE(s.PumpUntil([&] { return annEvents.Has("left 3"); }));
  EXPECT_TRUE(annEvents.Has("kicked 3"));
  EXPECT_EQ(ann.Players().FindById(3), nullptr);
}

TEST(GameClientSession, FollowsTheServerClockAndMeasuresItsPing) {
  Session s;
  CGameClient& ann = s.Join("Ann");
  std::uint32_t estimate = 0;
  EXPECT_EQ(ann.GetServerTime(&estimate), kClientNotReady);
  EXPECT_EQ(ann.GetServerTime(nullptr), kClientNoArgument);
  ann.StartTimeSync();
  ASSERT_TRUE(s.PumpUntil([&] { return ann.IsTimeSynced() == 0; }));
  ASSERT_EQ(ann.GetServerTime(&estimate), 0);
  const std::uint32_t server = s.server->ClockMs();
  EXPECT_LE(estimate > server ? estimate - server : server - estimate, 30u);
  ASSERT_TRUE(s.PumpUntil([&] { return s.events[0]->Has("ping 2"); }, 50));
  EXPECT_GE(s.events[0]->lastPing, 0);
  EXPECT_EQ(s.events[0]->lastLoss, 0);
}

// A server written here: a listening stream and a datagram channel, frames
// made and read with its own scramblers.
struct HandServer {
  test::NetLabWatchdog watchdog{60};
  ManualNetClock clock;
  UdpMuxLayer layer{clock};
  UdpMuxLayer clientLayer{clock};
  NetSocket listener{&layer};
  NetSocket child{&layer};
  NetSocket datagram{&layer};
  CSimpleCrypt send, receive, datagramCrypt;
  CGameMessageCodec codec;
  CStaticMessage out, in;
  std::vector<std::uint8_t> pending;
  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> got;
  CInetMuxAddr clientDatagram{&layer};
  bool accepted = false;
  CGameClient client{&clientLayer, clock};
  ClientEvents events;

  HandServer() {
    EXPECT_TRUE(test::OpenOnLoopback(layer));
    EXPECT_TRUE(test::OpenOnLoopback(clientLayer));
    CInetMuxAddr at = test::ChannelOn(layer, kGameServerStreamPort);
    EXPECT_TRUE(listener.Open(kStreamSocket, &at, false));
    listener.Listen(4);
    listener.SetOption(kOptionBlocking, 0);
    at.SetChannel(kGameServerStreamPort + 1);
    EXPECT_TRUE(datagram.Open(kDatagramSocket, &at, false));
    datagram.SetOption(kOptionBlocking, 0);
    client.SetLocalAddressSource(Loopback);
    client.SetListener(&events);
    EXPECT_EQ(client.Open(), 0);
    const CInetMuxAddr server(&clientLayer, test::LoopbackIp(), layer.LocalPort(),
                              kGameServerStreamPort);
    EXPECT_EQ(client.ConnectEx("Ann", server, "", false, "1.0", nullptr, 0, "", ""), 0);
  }
  void Send(const SGameMessage& message) {
    std::uint8_t frame[kFrameMaxSize];
    const bool onStream = message.stream != 0;
    const int length =
        message.Write(frame, sizeof frame, onStream, onStream ? send : datagramCrypt);
    if (onStream)
      child.Send(frame, length);
    else
      datagram.SendTo(frame, length, clientDatagram);
  }
  void Round(std::uint32_t stepMs = 10) {
    layer.Poll();
    clientLayer.Poll();
    if (!accepted && listener.IsReadable() && listener.Accept(child)) {
      accepted = true;
      child.SetOption(kOptionBlocking, 0);
    }
    std::uint8_t buffer[kMuxMaxPayload];
    for (int length; accepted && (length = child.Receive(buffer, sizeof buffer)) > 0;)
      pending.insert(pending.end(), buffer, buffer + length);
    for (int used;
         (used = in.Read(pending.data(), static_cast<int>(pending.size()), true, receive)) > 0;) {
      got.emplace_back(in.op, std::vector<std::uint8_t>(in.payload.begin(),
                                                        in.payload.begin() + in.payloadLength));
      pending.erase(pending.begin(), pending.begin() + used);
    }
    for (int length; (length = datagram.ReceiveFrom(buffer, sizeof buffer, &clientDatagram)) > 0;)
      if (in.Read(buffer, length, false, datagramCrypt) == length)
        got.emplace_back(in.op, std::vector<std::uint8_t>(in.payload.begin(),
                                                          in.payload.begin() + in.payloadLength));
    layer.Poll();
    clientLayer.Poll();
    client.Poll();
    clock.AdvanceMs(stepMs);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  template <typename Done>
  bool PumpUntil(Done done, std::uint32_t stepMs = 10) {
    return test::RunRoundsUntil([&] { Round(stepMs); }, done);
  }
  int Count(std::uint8_t op) const {
    int n = 0;
    for (const auto& [seen, payload] : got)
      n += seen == op ? 1 : 0;
    return n;
  }
  const std::vector<std::uint8_t>* Last(std::uint8_t op) const {
    for (auto it = got.rbegin(); it != got.rend(); ++it)
      if (it->first == op) return &it->second;
    return nullptr;
  }
  // Registers the client as player 2 and opens its datagram path.
  void Admit() {
    ASSERT_TRUE(PumpUntil([&] { return Count(kOpRegister) == 1; }));
    codec.MakeRegisterReply(out, 2, "Ann", "Hand", 4, 0, false, false, "", "");
    Send(out);
    ASSERT_TRUE(PumpUntil([&] { return Count(kOpUdpConnect) >= 1; }));
    codec.MakeUdpConnect(out);
    Send(out);
    ASSERT_TRUE(PumpUntil([&] { return client.IsRegistered() == 0; }));
  }
};

TEST(GameClientStaged, TenPingsWithSevenAnsweredIsThirtyPercentLoss) {
  HandServer h;
  h.Admit();
  for (int ping = 1; ping <= 10; ++ping) {
    ASSERT_TRUE(h.PumpUntil([&] { return h.Count(kOpServerPing) == ping; }, 50)) << ping;
    if (ping == 2 || ping == 5 || ping == 8) continue;
    const std::vector<std::uint8_t>& payload = *h.Last(kOpServerPing);
    CStaticMessage echo;
    echo.Init(0, kOpServerPing, kTargetGameSys, 0, payload.data(), static_cast<int>(payload.size()),
              true);
    h.clock.AdvanceMs(30);
    h.Send(echo);
    ASSERT_TRUE(h.PumpUntil([&] { return h.events.lastPing >= 0; }, 0));
    EXPECT_GE(h.events.lastPing, 30) << ping;
    if (ping < 10) h.events.lastPing = -1;
  }
  EXPECT_EQ(h.events.lastLoss, 30);
}

TEST(GameClientStaged, TheFirstClockAnswerSetsTheEstimateHalfTheRoundTripAhead) {
  HandServer h;
  h.Admit();
  h.client.StartTimeSync();
  // The request leaves in one round and is read here in the next: 20 ms of
  // the clock have passed since it left when the wait ends.
  ASSERT_TRUE(h.PumpUntil([&] { return h.Count(kOpServerTime) == 1; }, 10));
  const std::vector<std::uint8_t> request = *h.Last(kOpServerTime);
  const std::uint16_t number = ReadU16BE(request.data());
  const std::uint32_t stamp = ReadU32BE(request.data() + 2);
  // An answer with another stamp is not used.
  h.codec.MakeServerTimeReply(h.out, 99999, stamp + 1, number);
  h.Send(h.out);
  h.clock.AdvanceMs(20);
  h.codec.MakeServerTimeReply(h.out, 5000, stamp, number);
  h.Send(h.out);
  ASSERT_TRUE(h.PumpUntil([&] { return h.client.IsTimeSynced() == 0; }, 0));
  std::uint32_t estimate = 0;
  ASSERT_EQ(h.client.GetServerTime(&estimate), 0);
  EXPECT_EQ(estimate, 5020u);
  h.clock.AdvanceMs(100);
  h.client.GetServerTime(&estimate);
  EXPECT_EQ(estimate, 5120u);

  // The next request's answer, 2 s late, is not used either.
  ASSERT_TRUE(h.PumpUntil([&] { return h.Count(kOpServerTime) == 2; }, 100));
  h.clock.AdvanceMs(2000);
  h.codec.MakeServerTimeReply(h.out, 1, stamp, static_cast<std::uint16_t>(number + 1));
  h.Send(h.out);
  h.client.GetServerTime(&estimate);
  for (int i = 0; i < 20; ++i)
    h.Round(0);
  std::uint32_t after = 0;
  h.client.GetServerTime(&after);
  EXPECT_EQ(after, estimate) << "the late answer moved the estimate";
}

TEST(GameClientStaged, AFrameThatDoesNotReadOrASilentServerEndsTheConnection) {
  for (bool silent : {false, true}) {
    HandServer h;
    h.Admit();
    if (silent) {
      h.client.SetTimeout(5000);
      ASSERT_TRUE(h.PumpUntil([&] { return h.events.Has("lost"); }, 500));
      EXPECT_GE(h.clock.NowMs(), 5000u);
    } else {
      // A datagram from the server that does not read is dropped; a stream
      // frame that does not read ends the connection.
      const std::uint8_t junk[20] = {0, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
      h.datagram.SendTo(junk, sizeof junk, h.clientDatagram);
      for (int i = 0; i < 20; ++i)
        h.Round(0);
      EXPECT_FALSE(h.events.Has("lost"));
      h.child.Send(junk, sizeof junk);
      ASSERT_TRUE(h.PumpUntil([&] { return h.events.Has("lost"); }));
    }
    EXPECT_EQ(h.client.IsRegistered(), kClientNotReady);
  }
}

TEST(GameClientStaged, MessagesLargerThanTheFreeBufferGoInAsFramesAreUsed) {
  HandServer h;
  h.Admit();
  // Three frames of 4096 bytes, cut as a peer may cut a stream: 2048 bytes,
  // then 8192 (more than the buffer has free behind the first half), then the
  // rest; then a short frame.
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> payload(kFrameMaxPayload, 'x');
  std::uint8_t frame[kFrameMaxSize];
  for (int i = 0; i < 3; ++i) {
    payload[0] = static_cast<std::uint8_t>('a' + i);
    h.out.Init(0, 90, kTargetOne, 0, payload.data(), kFrameMaxPayload, true);
    const int length = h.out.Write(frame, sizeof frame, true, h.send);
    bytes.insert(bytes.end(), frame, frame + length);
  }
  h.out.Init(0, 91, kTargetOne, 0, "p", 1, true);
  const int last = h.out.Write(frame, sizeof frame, true, h.send);
  bytes.insert(bytes.end(), frame, frame + last);
  h.child.Send(bytes.data(), 2048);
  h.child.Send(bytes.data() + 2048, 8192);
  h.child.Send(bytes.data() + 10240, static_cast<int>(bytes.size()) - 10240);
  ASSERT_TRUE(h.PumpUntil([&] { return h.events.Has("data 0 91 p"); }));
  std::string firsts;
  for (const std::string& line : h.events.lines)
    if (line.rfind("data 0 90 ", 0) == 0) firsts += line[10];
  EXPECT_EQ(firsts, "abc");
  EXPECT_FALSE(h.events.Has("lost"));
}

TEST(GameClientPeers, AddressesProbesAndDirectDatagramsFollowTheirRules) {
  HandServer h;
  ASSERT_TRUE(h.PumpUntil([&] { return h.Count(kOpRegister) == 1; }));
  h.codec.MakeRegisterReply(h.out, 2, "Ann", "Hand", 4, 0, false, true, "", "");
  h.Send(h.out);
  h.codec.MakeNewPlayer(h.out, 3, "Bob", false, "", "");
  h.Send(h.out);
  ASSERT_TRUE(h.PumpUntil([&] { return h.client.Players().Count() == 2; }));
  EXPECT_TRUE(h.client.DirectMode());
  EXPECT_EQ(h.client.IsPlayerConnected(3), kClientNotReady);

  // Bob's internal pair equals its external one: only the external is known.
  const std::uint32_t ip = ntohl(test::LoopbackIp());
  h.codec.MakeUdpAddress(h.out, 3, ip, 4000, ip, 4000);
  h.Send(h.out);
  ASSERT_TRUE(h.PumpUntil([&] { return h.client.Players().FindById(3)->externalKnown; }));
  CClientPlayer& bob = *h.client.Players().FindById(3);
  EXPECT_FALSE(bob.internalKnown);
  EXPECT_EQ(bob.directPath, 0);

  CInetMuxAddr bobAt(&h.clientLayer);
  bobAt.SetAddress(test::LoopbackIp(), 4000);
  CStaticMessage m;
  // An application datagram before any path is refused; one from elsewhere too.
  m.Init(3, 70, kTargetOne, 0, "x", 1, false);
  EXPECT_EQ(h.client.PeerDispatch(m, bobAt), kClientNoPath);
  CInetMuxAddr elsewhere(&h.clientLayer);
  elsewhere.SetAddress(test::LoopbackIp(), 4001);
  EXPECT_EQ(h.client.PeerDispatch(m, elsewhere), kClientNoPath);
  m.Init(9, 70, kTargetOne, 0, "x", 1, false);
  EXPECT_EQ(h.client.PeerDispatch(m, bobAt), kClientBadMessage);
  // Bob answers an external check: the path is external from now on.
  CGameMessageCodec bobCodec;
  bobCodec.SetOwnId(3);
  bobCodec.MakeUdpReply(m, 3, 0, true);
  EXPECT_EQ(h.client.PeerDispatch(m, bobAt), 0);
  EXPECT_EQ(bob.directPath, 1);
  bobCodec.MakeUdpReply(m, 3, 0, false);
  EXPECT_EQ(h.client.PeerDispatch(m, bobAt), 0);
  EXPECT_EQ(bob.directPath, 1) << "the first answer decides";
  m.Init(3, 70, kTargetOne, 0, "x", 1, false);
  EXPECT_EQ(h.client.PeerDispatch(m, bobAt), 0);
  EXPECT_TRUE(h.events.Has("data 3 70 x"));
  // Ops only the server sends are ignored from a peer.
  bobCodec.MakeKick(m, 2);
  EXPECT_EQ(h.client.PeerDispatch(m, bobAt), 0);
  EXPECT_FALSE(h.events.Has("kicked 2"));
  EXPECT_EQ(h.client.IsPlayerConnected(3), 0);
}

TEST(GameClientLife, TheProcessHoldsElevenClientsAtMost) {
  std::vector<IGameClient*> made;
  EXPECT_EQ(CreateGameClient(nullptr), kClientNoArgument);
  const int before = LiveGameClients();
  for (int i = before; i <= kMaxGameClients; ++i) {
    IGameClient* client = nullptr;
    ASSERT_EQ(CreateGameClient(&client), 0);
    made.push_back(client);
  }
  IGameClient* extra = nullptr;
  EXPECT_EQ(CreateGameClient(&extra), kClientTooMany);
  for (IGameClient* client : made)
    EXPECT_EQ(DestroyGameClient(client), 0);
  EXPECT_EQ(LiveGameClients(), before);
  EXPECT_EQ(DestroyGameClient(nullptr), kClientNoArgument);
}

TEST(GameClientLife, AddressChecksAreReportedNewestFirstOnlyWhileEnabled) {
  test::NetLabWatchdog watchdog(60);
  ManualNetClock clock;
  UdpMuxLayer layer(clock);
  ASSERT_TRUE(test::OpenOnLoopback(layer));
  UdpAddressCheck checks(&layer);
  std::vector<std::uint32_t> reported;
  checks.SetCallback(
      [&](int result, const CInetMuxAddr&, const CInetMuxAddr&, std::uint32_t value) {
        EXPECT_EQ(result, 0);
        reported.push_back(value);
      });
  const CInetMuxAddr any(&layer);
  EXPECT_FALSE(checks.Add(any, any, 1));
  EXPECT_FALSE(checks.Process());
  ASSERT_TRUE(checks.Open(17200));
  UdpAddressCheck second(&layer);
  EXPECT_FALSE(second.Open(17200)) << "no other number is tried";
  EXPECT_TRUE(checks.SetValue(9));
  for (std::uint32_t value : {1u, 2u, 3u})
    EXPECT_TRUE(checks.Add(any, any, value));
  EXPECT_TRUE(checks.Process());
  EXPECT_EQ(reported, std::vector<std::uint32_t>({3, 2, 1}));
  EXPECT_EQ(checks.Pending(), 0);
  checks.Add(any, any, 4);
  checks.Clear();
  EXPECT_TRUE(checks.Process());
  EXPECT_EQ(reported.size(), 3u);
  checks.Close();
  EXPECT_FALSE(checks.SetValue(1));
}

}  // namespace
}  // namespace qv
