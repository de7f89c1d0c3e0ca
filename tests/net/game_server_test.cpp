// The game server with several clients on loopback: each client a mux layer
// of its own (so its own UDP port), all polled here on one hand-turned clock,
// so that the 30 s and 60 s waits of the server run in no time. The clients
// are written here from the frame and payload codecs, not from the library's
// game client, and can send what a well-behaved client never would.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mux_test_peers.h"
#include "net/game_server.h"
#include "support/net_lab.h"

namespace qv {
namespace {

// The op under which the tests send their own text. UserTexts() and the relay checks pick messages
// out by it, so it must differ from the ops the server itself sends.
constexpr std::uint8_t kUserOp = 50;

// A message copied out of the client's one receive buffer, which the next read overwrites. The
// stream flag records the channel it came by, so a test can tell a datagram from a stream frame.
struct Received {
  std::uint16_t sender = 0;
  std::uint8_t op = 0;
  std::uint8_t kind = 0;
  std::uint16_t target = 0;
  bool stream = true;
  std::vector<std::uint8_t> payload;
};

// Port 0 leaves the choice of a free UDP port to the system, so clients can share an address. The
// address is a parameter so that a test can also put a client on another host, such as 127.0.0.2.
bool OpenLayerOn(UdpMuxLayer& layer, const char* ip) {
  CInetAddr local;
  local.SetAddress(inet_addr(ip), 0);
  return layer.Open(local) == 0;
}

// A client that speaks frames over a stream and a datagram channel of its
// own layer.
struct TestClient {
  // Both layers are borrowed and must outlive the client. They also stand before the sockets
  // because the sockets' initialisers take the address of layer.
  UdpMuxLayer& layer;
  UdpMuxLayer& serverLayer;
  NetSocket stream{&layer};
  NetSocket datagram{&layer};
  // The stream has one crypt object for each direction, while datagrams share one for both. Send()
  // chooses by the message's stream flag, Drain() by the channel it reads.
  CSimpleCrypt streamSend, streamReceive, datagramCrypt;
  CGameMessageCodec codec;
  CStaticMessage out;
  CStaticMessage in;
  // Stream bytes not yet used up as frames. A frame can arrive in pieces or together with others,
  // so the remainder has to survive from one Drain() to the next.
  std::vector<std::uint8_t> pending;
  std::vector<Received> got;
  bool closed = false;

  // Both sockets are non-blocking because client and server run on one thread: a call that waited
  // would wait for polls that nobody makes. The connection is therefore not up when the
  // constructor returns, and rounds must be run until stream.IsConnected().
  TestClient(UdpMuxLayer& own, UdpMuxLayer& server) : layer(own), serverLayer(server) {
    stream.Open(kStreamSocket, nullptr, false);
    stream.SetOption(kOptionBlocking, 0);
    datagram.Open(kDatagramSocket, nullptr, false);
    datagram.SetOption(kOptionBlocking, 0);
    stream.Connect(CInetMuxAddr(&layer, test::LoopbackIp(), server.LocalPort(), 18900));
  }
  // Zero until the reply to REGISTER has been read, which is how the tests tell that a client has
  // been admitted.
  std::uint16_t Id() const { return codec.OwnId(); }
  // Port 18901 is a channel inside the mux layer, as 18900 is for the stream. The UDP port beneath
  // both is whichever one the server layer got.
  CInetMuxAddr ServerDatagram() const {
    return CInetMuxAddr(&layer, test::LoopbackIp(), serverLayer.LocalPort(), 18901);
  }
  // The message's own stream flag decides the frame form, the crypt object and the channel
  // together, so callers choose the channel when they build the message.
  void Send(const SGameMessage& message) {
    std::uint8_t frame[kFrameMaxSize];
    const bool onStream = message.stream != 0;
    const int length =
        message.Write(frame, sizeof frame, onStream, onStream ? streamSend : datagramCrypt);
    // A failed ASSERT returns from this function only. The calling test is marked as failed but
    // goes on.
    ASSERT_GT(length, 0);
    if (onStream)
      EXPECT_EQ(stream.Send(frame, length), length);
    else
      EXPECT_EQ(datagram.SendTo(frame, length, ServerDatagram()), length);
  }
  // Goes past Write() and the crypt object, so a test can put bytes on the stream that no codec
  // would produce.
  void SendRaw(const std::vector<std::uint8_t>& bytes) {
    stream.Send(bytes.data(), static_cast<int>(bytes.size()));
  }
  // The default version and empty password match the session ServerNet creates by default. The
  // call only sends; the id arrives later, through Drain() and Keep().
  void Register(const char* name, bool spectator = false, const char* password = "",
                const char* version = "1.0", const char* internal = "") {
    codec.MakeRegister(out, name, password, spectator, version, "", internal, nullptr, 7);
    Send(out);
  }
  // The sender is the client's current id, hence 0 before registration. A test that wants another
  // sender has to fill out by itself.
  void User(std::uint8_t kind, std::uint16_t target, const std::string& text,
            bool onStream = true) {
    out.Init(Id(), kUserOp, kind, target, text.data(), static_cast<int>(text.size()), onStream);
    Send(out);
  }
  // Empties both channels without waiting: first the stream's bytes, then the frames they
  // complete, then the datagrams one by one.
  void Drain() {
    std::uint8_t buffer[kMuxMaxPayload];
    for (;;) {
      const int length = stream.Receive(buffer, sizeof buffer);
      // Zero marks the end of the stream, a negative length only that nothing is there now. The
      // frames below are still read after a close, so a DISCONNECT that arrives just before it is
      // not lost.
      if (length == 0) closed = true;
      if (length <= 0) break;
      pending.insert(pending.end(), buffer, buffer + length);
    }
    for (;;) {
      // Read() returns the number of bytes it used. With 50 bytes pending and a frame of 40, the
      // message is kept, 10 bytes stay, and the loop ends there until more arrive.
      const int used =
          in.Read(pending.data(), static_cast<int>(pending.size()), true, streamReceive);
      if (used <= 0) break;
      // The message must be kept before the next Read(), which decodes into the same object.
      Keep(true);
      pending.erase(pending.begin(), pending.begin() + used);
    }
    for (;;) {
      CInetMuxAddr from(&layer);
      const int length = datagram.ReceiveFrom(buffer, sizeof buffer, &from);
      if (length <= 0) break;
      // A datagram has to be exactly one frame. Anything shorter or longer than its contents is
      // dropped, and nothing is carried over to the next datagram as it is on the stream.
      if (in.Read(buffer, length, false, datagramCrypt) == length) Keep(false);
    }
  }
  void Keep(bool onStream) {
    Received r{in.senderId, in.op, in.targetKind, in.targetId, onStream, {}};
    r.payload.assign(in.payload.begin(), in.payload.begin() + in.payloadLength);
    got.push_back(r);
    // Only the first REGISTER reply sets the id; later ones are recorded but change nothing. An id
    // set by hand through the codec is likewise left alone.
    if (in.op == kOpRegister && codec.OwnId() == 0) {
      RegisterReply reply;
      if (codec.ParseRegisterReply(in, reply)) codec.SetOwnId(reply.playerId);
    }
  }
  int Count(std::uint8_t op) const {
    int n = 0;
    for (const Received& r : got)
      n += r.op == op ? 1 : 0;
    return n;
  }
  // The pointer leads into got, so it is valid only until the next message is kept or got is
  // cleared. Use it before pumping again.
  const Received* Last(std::uint8_t op) const {
    for (auto it = got.rbegin(); it != got.rend(); ++it)
      if (it->op == op) return &*it;
    return nullptr;
  }
  // The reason of the DISCONNECT received, -1 when none came.
  int Refusal() const {
    const Received* r = Last(kOpDisconnect);
    // The reason is the first payload byte. A DISCONNECT without a payload also gives -1, like
    // none at all.
    return r != nullptr && !r->payload.empty() ? r->payload[0] : -1;
  }
  std::vector<std::string> UserTexts() const {
    std::vector<std::string> texts;
    for (const Received& r : got)
      if (r.op == kUserOp) texts.emplace_back(r.payload.begin(), r.payload.end());
    return texts;
  }
};

// What the server told its listener, and its answers.
struct Recorder : CGameServerController {
  // One line of text per call, in the order of the calls, so tests can check the sequence as well
  // as the contents.
  std::vector<std::string> events;
  // The answer ValidatePlayer() gives for the name Mallory; other names get 0. Zero admits, and
  // the registration test sets 1 to have the player refused.
  int refuseName = 0;
  // The answer to OnMasterLeft(): true lets the server elect another master, false leaves the
  // departed one's id in place.
  bool replaceMaster = true;
  bool relay = true;
  // Counts the calls, including those that come without a record. Since official keeps its old
  // contents when the record is null, read it only while hadRecord is true.
  int results = 0;
  bool hadRecord = false;
  GameResultRecord official;

  int ValidatePlayer(const char* name, bool, const std::uint8_t*, std::uint32_t) override {
    return std::strcmp(name, "Mallory") == 0 ? refuseName : 0;
  }
  bool OnMasterLeft(const char* name) override {
    events.push_back(std::string("master-left ") + name);
    return replaceMaster;
  }
  void OnPlayerRegistered(std::uint16_t id, const char* name, bool) override {
    events.push_back("registered " + std::to_string(id) + " " + name);
  }
  void OnNewMaster(std::uint16_t id) override { events.push_back("master " + std::to_string(id)); }
  void OnPlayerLeft(std::uint16_t id, const std::uint8_t*) override {
    events.push_back("left " + std::to_string(id));
  }
  void OnSessionLocked(bool locked) override {
    events.push_back(std::string("locked ") + (locked ? "1" : "0"));
  }
  void OnGameResults(std::uint32_t, std::uint32_t, const char*, const char*,
                     const GameResultRecord* result) override {
    ++results;
    hadRecord = result != nullptr;
    if (result != nullptr) official.Copy(*result);
  }
  // True lets a user message through to its receivers, false stops it.
  bool FilterUserMessage(const SGameMessage&) override { return relay; }
};

// One server and its clients, driven by Round(). The member order matters for destruction: clients
// go before the layers they refer to, and the layers before the clock they were built on.
struct ServerNet {
  test::NetLabWatchdog watchdog{120};
  ManualNetClock clock;
  UdpMuxLayer serverLayer{clock};
  std::vector<std::unique_ptr<UdpMuxLayer>> layers;
  std::vector<std::unique_ptr<TestClient>> clients;
  std::unique_ptr<CGameServer> server;
  Recorder listener;
  std::string localText = "10.9.8.7";

  // By default there is room for four players and two spectators, no fixed master, master options
  // on, no password, and peer-to-peer mode.
  explicit ServerNet(int maxPlayers = 4, int maxSpectators = 2, const char* master = "",
                     bool masterOptions = true, const char* password = "", bool peerToPeer = true) {
    EXPECT_TRUE(test::OpenOnLoopback(serverLayer));
    server = std::make_unique<CGameServer>(&serverLayer, clock);
    // The lambda reads localText anew at each call, so a test can change the host's address while
    // the server runs.
    server->SetLocalAddressSource(
        [this](char out[16]) { CopyBounded(out, localText.c_str(), 16); });
    listener.AttachServer(server.get());
    EXPECT_TRUE(server->Start(false, false));
    EXPECT_TRUE(server->CreateSession("Friday", master, masterOptions, maxPlayers, maxSpectators,
                                      password, "1.0", "Blitz", peerToPeer));
  }
  // The listener is declared after the server and so is destroyed first. It has to be detached
  // here, once the server has stopped and while both still exist.
  ~ServerNet() {
    server->Stop();
    listener.DetachServer();
  }
  // Only begins a connection; the caller runs rounds before it sends anything. The reference stays
  // good as more clients join, because the vector holds pointers and not the clients themselves.
  TestClient& Join(const char* ip = "127.0.0.1") {
    layers.push_back(std::make_unique<UdpMuxLayer>(clock));
    EXPECT_TRUE(OpenLayerOn(*layers.back(), ip));
    clients.push_back(std::make_unique<TestClient>(*layers.back(), serverLayer));
    return *clients.back();
  }
  // A client registered under name, its id known.
  TestClient& Player(const char* name, bool spectator = false) {
    // The results of the two waits are not checked on their own: if either runs out, the id is
    // still 0 and the check below reports it. A client that is expected to be refused must
    // therefore use Join().
    TestClient& client = Join();
    PumpUntil([&] { return client.stream.IsConnected(); });
    client.Register(name, spectator);
    PumpUntil([&] { return client.Id() != 0; });
    EXPECT_NE(client.Id(), 0);
    return client;
  }
  // One step of the whole net. The layers are polled before the server so that it sees what has
  // arrived, and again after it so that its answers go out and can reach the clients in the same
  // round.
  void Round(std::uint32_t stepMs) {
    serverLayer.Poll();
    for (auto& layer : layers)
      layer->Poll();
    last = server->Poll();
    serverLayer.Poll();
    for (auto& layer : layers)
      layer->Poll();
    for (auto& client : clients)
      client->Drain();
    // The clock moves last, so the server polled at the time before this step. The effect of a
    // round's own step shows only in the next round.
    clock.AdvanceMs(stepMs);
    // This is real time, to let packets cross the loopback; the hand-turned clock stands still
    // meanwhile.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  template <typename Done>
  bool PumpUntil(Done done, std::uint32_t stepMs = 10) {
    return test::RunRoundsUntil([&] { Round(stepMs); }, done);
  }
  // The time that passes for the server is rounds times stepMs: Pump(200) is 2 s, Pump(28, 1000)
  // is 28 s. Use it where nothing should happen, since an absence gives PumpUntil() no condition
  // to wait for.
  void Pump(int rounds, std::uint32_t stepMs = 10) {
    for (int i = 0; i < rounds; ++i)
      Round(stepMs);
  }
  // What the server's latest Poll() returned. False means that it has given up.
  bool last = true;
};

TEST(GameServerText, DisconnectReasonsAndGameStatesHaveTheirNames) {
  // The last two entries lie just outside the known range of 2 to 10, one on either side, and must
  // fall back to the default text.
  const std::vector<std::pair<int, std::string>> reasons = {{2, "Session locked"},
                                                            {3, "Not allowed"},
                                                            {4, "Kicked"},
                                                            {5, "Server closed"},
                                                            {6, "No more players allowed"},
                                                            {7, "Incorrect password"},
                                                            {8, "Incorrect version"},
                                                            {9, "End of game"},
                                                            {10, "Invalid game result"},
                                                            {1, "Unknown"},
                                                            {11, "Unknown"}};
  for (const auto& [reason, text] : reasons)
    EXPECT_EQ(DisconnectReasonText(reason), text) << reason;
  EXPECT_STREQ(GameStateName(GAMESTATE_ENDED), "GAMESTATE_ENDED");
  EXPECT_STREQ(GameStateName(7), "INCORRECT");
}

// Takes one server through a failed start, a publishing start and a plain one. This also shows
// that it can be started again after Stop().
TEST(GameServerLife, StartsOnceAndLimitsTheSessionToAHundredMembers) {
  test::NetLabWatchdog watchdog(60);
  ManualNetClock clock;
  UdpMuxLayer layer(clock);
  ASSERT_TRUE(test::OpenOnLoopback(layer));
  auto server = std::make_unique<CGameServer>(&layer, clock);
  server->SetLocalAddressSource([](char out[16]) { CopyBounded(out, "10.0.0.1", 16); });
  // Stop() reports whether there was anything to stop, so it is false before the first start.
  EXPECT_FALSE(server->Stop());
  // With the publisher's channel taken, a publishing start fails and leaves
  // nothing open behind it.
  CInetMuxAddr taken(&layer);
  taken.SetAddress(0, kSessionPublisherPort);
  const int squatter = layer.OpenChannel(kDatagramSocket, &taken, false);
  ASSERT_GE(squatter, 0);
  EXPECT_FALSE(server->Start(false, true));
  EXPECT_FALSE(server->Publisher().IsOpen());
  layer.CloseChannel(squatter);
  layer.Poll();  // the released channels go
  ASSERT_TRUE(server->Start(false, true));
  EXPECT_TRUE(server->CreateSession("p", "", true, 2, 0, "", "1", "", false));
  EXPECT_EQ(server->Publisher().Published(), 1);
  EXPECT_TRUE(server->Stop());
  EXPECT_FALSE(server->Publisher().IsOpen()) << "closed with its last user";
  EXPECT_EQ(server->Publisher().Users(), 0);
  layer.Poll();
  ASSERT_TRUE(server->Start(false, false));
  EXPECT_FALSE(server->Start(false, false));
  EXPECT_EQ(server->StreamAddress().GetPort(), 18900);
  EXPECT_EQ(server->DatagramAddress().GetPort(), 18901);
  // The limit is on players and spectators together: 60 + 41 = 101 is refused, 60 + 40 = 100 is
  // accepted and becomes the connection limit. The refusal leaves the server able to create the
  // next session.
  EXPECT_FALSE(server->CreateSession("s", "", true, 60, 41, "", "1", "", false));
  EXPECT_TRUE(server->CreateSession("s", "", true, 60, 40, "", "1", "", false));
  EXPECT_EQ(server->ConnectionLimit(), 100);
  EXPECT_STREQ(server->Session().host, "10.0.0.1");
  EXPECT_TRUE(server->Stop());
  EXPECT_FALSE(server->IsSessionCreated());
}

// The 3 s must be unbroken. The first loopback spell is 1.5 s long and the second is checked after
// 1.99 s; counted from the first sighting that would be 3.51 s, so the server would already have
// given up if the good address had not restarted the watch.
TEST(GameServerLife, GivesUpThreeSecondsAfterTheAddressTurnsToLoopback) {
  ServerNet net;
  net.localText = "127.0.0.1";
  net.Pump(1);
  EXPECT_TRUE(net.last);
  net.Pump(150, 10);  // 1.5 s
  EXPECT_TRUE(net.last);
  net.localText = "10.9.8.7";  // back in time: the watch starts again
  net.Pump(1);
  net.localText = "127.0.0.1";
  net.Pump(200, 10);
  EXPECT_TRUE(net.last);
  // These rounds bring the second spell to 3.19 s, past the limit.
  net.Pump(120, 10);
  EXPECT_FALSE(net.last);
}

// The cases share one session and run in order, as later ones depend on the places taken before.
// Ann and Cleo fill both player places, so Dan is refused as full although his password is wrong
// too, while Eve still fits as a spectator.
TEST(GameServerRegistration, RefusesWithEachReasonAndAdmitsTheRest) {
  struct Case {
    const char* name;
    bool spectator;
    const char* password;
    const char* version;
    int reason;  // -1: admitted
  };
  // Two players and one spectator fit; the session has a password.
  const std::vector<Case> cases = {
      {"Ann", false, "pw", "2.0", kReasonVersion},
      {"A", false, "pw", "1.0", kReasonNotAllowed},
      {"Bob", false, "wrong", "1.0", kReasonPassword},
      {"Mallory", false, "pw", "1.0", kReasonNotAllowed},
      {"Ann", false, "pw", "1.0", -1},
      {"Cleo", false, "pw", "1.0", -1},
      {"Dan", false, "wrong", "1.0", kReasonFull},  // limits come before the password
      {"Eve", true, "pw", "1.0", -1},
      {"Fay", true, "pw", "1.0", kReasonFull},
  };
  ServerNet net(2, 1, "", true, "pw");
  // Makes the listener refuse Mallory. The name A is refused without it, as the listener answers 0
  // for that name.
  net.listener.refuseName = 1;
  for (const Case& c : cases) {
    TestClient& client = net.Join();
    ASSERT_TRUE(net.PumpUntil(
        [&] { return net.server->ConnectionCount() >= 1 && client.stream.IsConnected(); }));
    net.Pump(2);
    client.codec.MakeRegister(client.out, c.name, c.password, c.spectator, c.version, "", "",
                              nullptr, 0);
    client.Send(client.out);
    // Either outcome ends the wait. An admitted client has no refusal, which reads as -1, so the
    // one comparison below covers both kinds of case.
    ASSERT_TRUE(net.PumpUntil([&] { return client.Id() != 0 || client.Refusal() != -1; }))
        << c.name;
    EXPECT_EQ(client.Refusal(), c.reason) << c.name;
    if (c.reason != -1) {
      EXPECT_TRUE(net.PumpUntil([&] { return client.closed; })) << c.name;
    }
  }
  EXPECT_EQ(net.server->Session().players, 2);
  EXPECT_EQ(net.server->Session().spectators, 1);
  // A second REGISTER from a registered player changes nothing.
  TestClient& ann = *net.clients[4];
  // There is one client per case, so index 4 is the Ann who was admitted and not the one refused
  // for her version. The right password rules out a refusal on that ground.
  ann.Register("Ann2", false, "pw");
  net.Pump(5);
  EXPECT_EQ(ann.Count(kOpRegister), 1);
  EXPECT_FALSE(ann.closed);
  // Ann's entry is the first event although four attempts came before hers, so refused players are
  // not reported as registered.
  EXPECT_EQ(net.listener.events[0], "registered " + std::to_string(ann.Id()) + " Ann");
}

TEST(GameServerRegistration, ANewcomerLearnsTheOthersAndTheOthersLearnOfIt) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  EXPECT_EQ(ann.Id(), 2);
  EXPECT_EQ(bob.Id(), 3);
  net.Pump(3);
  NewPlayerNotice notice;
  ASSERT_NE(ann.Last(kOpNewPlayer), nullptr);
  CStaticMessage m;
  const Received* seen = ann.Last(kOpNewPlayer);
  // The parser takes a message, so one is rebuilt from the recorded op, kind and payload.
  m.Init(0, seen->op, seen->kind, 0, seen->payload.data(), static_cast<int>(seen->payload.size()),
         true);
  ASSERT_TRUE(ann.codec.ParseNewPlayer(m, notice));
  EXPECT_EQ(notice.playerId, 3);
  EXPECT_STREQ(notice.name, "Bob");
  EXPECT_EQ(bob.Count(kOpNewPlayer), 1);    // Ann, listed before it
  EXPECT_EQ(bob.Count(kOpNewMaster), 1);    // Ann is master
  EXPECT_EQ(bob.Count(kOpSessionInfo), 1);  // event 0, the text
  EXPECT_EQ(bob.Count(kOpPlayerData), 2);   // every listed player's, its own too
  EXPECT_EQ(ann.Count(kOpPlayerData), 2);   // its own, then Bob's
  EXPECT_EQ(net.server->MasterId(), ann.Id());
}

// Sam joins before the players to show that arriving first does not make a spectator master. The
// lead then goes to Ann and, once she has left, to Bob.
TEST(GameServerMaster, TheFirstPlayerLeadsAndTheNextTakesOverWhenItLeaves) {
  ServerNet net;
  TestClient& spectator = net.Player("Sam", true);
  net.Pump(3);
  EXPECT_EQ(net.server->MasterId(), 0) << "a spectator is never master";
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  ASSERT_TRUE(net.PumpUntil([&] { return net.server->MasterId() == ann.Id(); }));
  EXPECT_EQ(ann.Count(kOpEnableMaster), 1);
  EXPECT_GE(spectator.Count(kOpNewMaster), 1);
  ann.stream.Close();
  ASSERT_TRUE(net.PumpUntil([&] { return net.server->MasterId() == bob.Id(); }));
  EXPECT_EQ(bob.Count(kOpEnableMaster), 1);
  EXPECT_NE(std::find(net.listener.events.begin(), net.listener.events.end(), "master-left Ann"),
            net.listener.events.end());
  EXPECT_EQ(bob.Count(kOpPlayerLeft), 1);
}

// Ann is alone for a while and still does not become master, because the session names Bob.
TEST(GameServerMaster, AFixedMasterIsOnlyThePlayerOfThatName) {
  ServerNet net(4, 2, "Bob");
  TestClient& ann = net.Player("Ann");
  net.Pump(3);
  EXPECT_EQ(net.server->MasterId(), 0);
  TestClient& bob = net.Player("Bob");
  ASSERT_TRUE(net.PumpUntil([&] { return net.server->MasterId() == bob.Id(); }));
  EXPECT_EQ(ann.Count(kOpEnableMaster), 0);
}

TEST(GameServerMaster, AListenerThatKeepsTheDepartedMasterStopsTheElection) {
  ServerNet net;
  net.listener.replaceMaster = false;
  TestClient& ann = net.Player("Ann");
  net.Player("Bob");
  ASSERT_TRUE(net.PumpUntil([&] { return net.server->MasterId() == ann.Id(); }));
  const std::uint16_t annId = ann.Id();
  ann.stream.Close();
  // Thirty rounds give the server time for an election that must not come. The master's id stays
  // that of a player who has gone.
  net.Pump(30);
  EXPECT_EQ(net.server->MasterId(), annId);
}

TEST(GameServerSession, TheMastersLockTakesEffectNextCycleAndKeepsPlayersButNotSpectatorsOut) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  ASSERT_TRUE(net.PumpUntil([&] { return net.server->MasterId() == ann.Id(); }));
  // Bob's request is the counterexample. It differs from Ann's only in its sender, so the master
  // check alone accounts for the different outcomes.
  bob.codec.MakeLockSession(bob.out, true);
  bob.Send(bob.out);
  net.Pump(5);
  EXPECT_FALSE(net.server->IsLocked()) << "only the master locks";
  ann.codec.MakeLockSession(ann.out, true);
  ann.Send(ann.out);
  ASSERT_TRUE(net.PumpUntil([&] { return bob.Count(kOpLockSession) == 1; }));
  EXPECT_TRUE(net.server->IsLocked());
  EXPECT_EQ(ann.Count(kOpLockSession), 1);

  // Join() and not Player(), because this registration is refused and Player() would report the
  // missing id as a failure.
  TestClient& late = net.Join();
  net.Pump(5);
  late.Register("Late");
  ASSERT_TRUE(net.PumpUntil([&] { return late.Refusal() != -1; }));
  EXPECT_EQ(late.Refusal(), kReasonLocked);
  TestClient& watcher = net.Player("Watcher", true);
  EXPECT_NE(watcher.Id(), 0);

  // The last player leaving unlocks the session.
  ann.stream.Close();
  bob.stream.Close();
  // The watcher is still connected, so it is the number of players, not of connections, that
  // undoes the lock.
  ASSERT_TRUE(net.PumpUntil([&] { return !net.server->IsLocked(); }));
  EXPECT_GE(watcher.Count(kOpLockSession), 1);
  EXPECT_EQ(net.listener.events.back(), "locked 0");
}

TEST(GameServerSession, TheMasterKicksOnlyWithItsOptionsOn) {
  for (bool options : {true, false}) {
    ServerNet net(4, 2, "", options);
    TestClient& ann = net.Player("Ann");
    TestClient& bob = net.Player("Bob");
    TestClient& cleo = net.Player("Cleo");
    ASSERT_TRUE(net.PumpUntil([&] { return net.server->MasterId() == ann.Id(); }));
    // Both Ann and Bob try to change the text, but only Ann is master. With the options off her
    // change is ignored as well, and the session keeps the text it was created with.
    ann.codec.MakeSessionInfo(ann.out, 0, 0, "New rules");
    ann.Send(ann.out);
    bob.codec.MakeSessionInfo(bob.out, 0, 0, "Not the master");
    bob.Send(bob.out);
    net.Pump(10);
    const Received* info = cleo.Last(kOpSessionInfo);
    ASSERT_NE(info, nullptr);
    // Byte 1 is the event. With the options off, the last info Cleo has is still the one from her
    // registration.
    EXPECT_EQ(info->payload[1], options ? 2 : 0) << "event 2 for a change, 0 at registration";
    EXPECT_STREQ(net.server->Session().info, options ? "New rules" : "Blitz");
    ann.codec.MakeKick(ann.out, bob.Id());
    ann.Send(ann.out);
    if (options) {
      ASSERT_TRUE(net.PumpUntil([&] { return bob.closed; }));
      // The kicked player gets a DISCONNECT with the reason, and the KICK notice goes to the
      // others, the master included.
      EXPECT_EQ(bob.Refusal(), kReasonKicked);
      EXPECT_EQ(bob.Count(kOpKick), 0);
      EXPECT_EQ(cleo.Count(kOpKick), 1);
      EXPECT_EQ(ann.Count(kOpKick), 1);
    } else {
      net.Pump(20);
      EXPECT_FALSE(bob.closed);
      EXPECT_EQ(cleo.Count(kOpKick), 0);
    }
  }
}

TEST(GameServerLife, AConnectionBeyondTheLimitIsToldTheSessionIsFull) {
  // One player and no spectators make a connection limit of 1. The second client is turned away
  // for connecting alone, since it does not send a REGISTER.
  ServerNet net(1, 0);
  TestClient& ann = net.Player("Ann");
  TestClient& late = net.Join();
  ASSERT_TRUE(net.PumpUntil([&] { return late.closed; }));
  EXPECT_EQ(late.Refusal(), kReasonFull);
  EXPECT_EQ(net.server->ConnectionCount(), 1);
  EXPECT_FALSE(ann.closed);
}

TEST(GameServerSession, DatagramAddressesAreAnnouncedOnlyAsTheModeAllows) {
  for (bool peerToPeer : {true, false}) {
    ServerNet net(4, 2, "", true, "", peerToPeer);
    TestClient& ann = net.Player("Ann");
    TestClient& bob = net.Player("Bob");
    // Ann opens her datagram channel first, which gives the server an address of hers that it has
    // seen for itself.
    ann.codec.MakeUdpConnect(ann.out);
    ann.Send(ann.out);
    ASSERT_TRUE(net.PumpUntil([&] { return ann.Count(kOpUdpConnect) == 1; }));
    struct Case {
      std::uint16_t id;
      std::uint32_t externalIp, internalIp;
    };
    // Only the last one is taken, and only in peer-to-peer mode.
    for (const Case& c : {Case{bob.Id(), 0, 0x0A000002}, Case{ann.Id(), 0x0A000001, 0},
                          Case{ann.Id(), 0, 0x0A000002}}) {
      ann.codec.MakeUdpAddress(ann.out, c.id, c.externalIp, c.externalIp != 0 ? 5 : 0, c.internalIp,
                               c.internalIp != 0 ? 6 : 0);
      ann.Send(ann.out);
    }
    net.Pump(15);
    // Three announcements were sent and at most one is passed on. The first names Bob's id instead
    // of the sender's, the second claims an external address.
    ASSERT_EQ(bob.Count(kOpUdpAddress), peerToPeer ? 1 : 0);
    if (!peerToPeer) continue;
    // The id is at byte 0, the external address at 2 and the internal one at 8, in network byte
    // order. Ann sent 0 as external, so the value found there was filled in by the server.
    const std::vector<std::uint8_t>& p = bob.Last(kOpUdpAddress)->payload;
    EXPECT_EQ(ReadU16BE(p.data()), ann.Id());
    EXPECT_EQ(ReadU32BE(p.data() + 2), ntohl(test::LoopbackIp())) << "the observed address";
    EXPECT_EQ(ReadU32BE(p.data() + 8), 0x0A000002u);
    // A newcomer learns the announcement too.
    TestClient& cleo = net.Player("Cleo");
    ASSERT_TRUE(net.PumpUntil([&] { return cleo.Count(kOpUdpAddress) == 1; }));
  }
}

TEST(GameServerRelay, EachTargetKindReachesItsReceiversAsOneWithTheOriginalSender) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  TestClient& cleo = net.Player("Cleo");
  TestClient& sam = net.Player("Sam", true);
  net.Pump(5);
  const std::vector<TestClient*> all = {&ann, &bob, &cleo, &sam};
  struct Case {
    std::uint8_t kind;
    std::uint16_t target;
    std::set<TestClient*> receivers;
  };
  // Ann is the sender throughout. The kinds with "Others" leave her out, those with "All" bring
  // her message back to her if she belongs to the group, and the last three reach no client.
  const std::vector<Case> cases = {
      {kTargetOthers, 0, {&bob, &cleo, &sam}},
      {kTargetOne, cleo.Id(), {&cleo}},
      {kTargetAll, 0, {&ann, &bob, &cleo, &sam}},
      {kTargetAllPlayers, 0, {&ann, &bob, &cleo}},
      {kTargetAllSpectators, 0, {&sam}},
      {kTargetOtherPlayers, 0, {&bob, &cleo}},
      {kTargetGroup, 0, {}},
      {kTargetServer, 0, {}},
      {kTargetGameSys, 0, {}},
  };
  for (const Case& c : cases) {
    // Clearing leaves only this case's messages to look at. The ids are held in the codecs and are
    // not affected.
    for (TestClient* client : all)
      client->got.clear();
    ann.User(c.kind, c.target, "kind" + std::to_string(c.kind));
    net.Pump(15);
    for (TestClient* client : all) {
      const Received* r = client->Last(kUserOp);
      EXPECT_EQ(r != nullptr, c.receivers.count(client) == 1)
          << "kind " << int(c.kind) << " to id " << client->Id();
      if (r == nullptr) continue;
      EXPECT_EQ(r->sender, ann.Id());
      // Whatever kind Ann used, a receiver sees kTargetOne with target 0, and the sender's id is
      // kept.
      EXPECT_EQ(r->kind, kTargetOne);
      EXPECT_EQ(r->target, 0);
      EXPECT_EQ(client->UserTexts().size(), 1u);
    }
  }
  // A listener that filters the message out stops the relay.
  net.listener.relay = false;
  bob.got.clear();
  ann.User(kTargetAll, 0, "stopped");
  net.Pump(15);
  EXPECT_EQ(bob.Count(kUserOp), 0);
}

TEST(GameServerRelay, AMessageUnderAnotherSendersIdIsDroppedAndTheConnectionKept) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  net.Pump(5);
  // The forged message goes first on the same ordered stream. Once the honest one has arrived, the
  // forged one must have been dealt with and is not merely late.
  ann.out.Init(bob.Id(), kUserOp, kTargetAll, 0, "forged", 6, true);
  ann.Send(ann.out);
  ann.User(kTargetAll, 0, "honest");
  net.Pump(15);
  EXPECT_EQ(bob.UserTexts(), std::vector<std::string>({"honest"}));
  EXPECT_FALSE(ann.closed);
}

TEST(GameServerRelay, AFrameThatDoesNotReadDropsItsSender) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  net.Pump(5);
  // The first two bytes hold 40, the size of the buffer; the rest is filler that no codec wrote.
  std::vector<std::uint8_t> junk(40, 0x5A);
  junk[0] = 0;
  junk[1] = 40;
  ann.SendRaw(junk);
  ASSERT_TRUE(net.PumpUntil([&] { return ann.closed; }));
  ASSERT_TRUE(net.PumpUntil([&] { return bob.Count(kOpPlayerLeft) == 1; }));
  EXPECT_EQ(net.server->ConnectionCount(), 1);
}

TEST(GameServerDatagrams, AnswersTimeAndUserDatagramsOnlyOnceTheChannelIsOpen) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  // Both datagrams go out before UDP_CONNECT and must be ignored. The request carries number 1, so
  // an answer to it could not pass for the answer to number 2 below.
  ann.codec.MakeServerTimeRequest(ann.out, 1234, 1);
  ann.Send(ann.out);
  ann.User(kTargetAll, 0, "early", false);
  net.Pump(10);
  EXPECT_EQ(ann.Count(kOpServerTime), 0);
  EXPECT_EQ(bob.Count(kUserOp), 0);

  // Bob needs an open channel too, as he is to receive a user message by datagram.
  for (TestClient* client : {&ann, &bob}) {
    client->codec.MakeUdpConnect(client->out);
    client->Send(client->out);
  }
  ASSERT_TRUE(net.PumpUntil([&] { return ann.Count(kOpUdpConnect) == 1; }));
  ASSERT_TRUE(net.PumpUntil([&] { return bob.Count(kOpUdpConnect) == 1; }));
  net.clock.AdvanceMs(500);
  // The server's time is read before the request and again after the answer. The reported time
  // must lie between the two, as the exact round of the answer is not fixed.
  const std::uint32_t before = net.server->ClockMs();
  ann.codec.MakeServerTimeRequest(ann.out, 1234, 2);
  ann.Send(ann.out);
  ASSERT_TRUE(net.PumpUntil([&] { return ann.Count(kOpServerTime) == 1; }));
  ServerTimeReply reply;
  CStaticMessage m;
  const Received* r = ann.Last(kOpServerTime);
  EXPECT_FALSE(r->stream);
  m.Init(0, r->op, r->kind, 0, r->payload.data(), static_cast<int>(r->payload.size()), false);
  ASSERT_TRUE(ann.codec.ParseServerTimeReply(m, reply));
  EXPECT_EQ(reply.number, 2);
  EXPECT_EQ(reply.stamp, 1234u);
  EXPECT_GE(reply.serverTime, before);
  EXPECT_LE(reply.serverTime, net.server->ClockMs());

  ann.User(kTargetOthers, 0, "by datagram", false);
  ASSERT_TRUE(net.PumpUntil([&] { return bob.Count(kUserOp) == 1; }));
  EXPECT_FALSE(bob.Last(kUserOp)->stream);

  // The stream ping is echoed.
  ann.codec.MakeServerPing(ann.out, 7, 99);
  ann.Send(ann.out);
  ASSERT_TRUE(net.PumpUntil([&] { return ann.Count(kOpServerPing) == 1; }));
  // The two numbers, 7 and 99, come back unchanged as four bytes each, highest first.
  EXPECT_EQ(ann.Last(kOpServerPing)->payload, std::vector<std::uint8_t>({0, 0, 0, 7, 0, 0, 0, 99}));
}

TEST(GameServerDatagrams, UdpConnectCountsOnlyFromThePlayersOwnHost) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  // Another host claims Ann's id from its own datagram channel.
  TestClient& intruder = net.Join("127.0.0.2");
  net.Pump(5);
  intruder.codec.SetOwnId(ann.Id());
  intruder.codec.MakeUdpConnect(intruder.out);
  intruder.Send(intruder.out);
  net.Pump(20);
  EXPECT_EQ(intruder.Count(kOpUdpConnect), 0);
  // Ann gets no answer either, so the false request does not open the channel in her name. Her own
  // request afterwards still succeeds.
  EXPECT_EQ(ann.Count(kOpUdpConnect), 0);
  ann.codec.MakeUdpConnect(ann.out);
  ann.Send(ann.out);
  ASSERT_TRUE(net.PumpUntil([&] { return ann.Count(kOpUdpConnect) == 1; }));
  // Datagrams under Ann's id from elsewhere are ignored from now on too.
  intruder.out.Init(ann.Id(), kOpServerTime, kTargetGameSys, 0, "\0\1\0\0\0\1", 6, false);
  intruder.Send(intruder.out);
  net.Pump(20);
  EXPECT_EQ(intruder.Count(kOpServerTime), 0);
  EXPECT_EQ(ann.Count(kOpServerTime), 0);
}

// Builds a report in which only the second value of each entry varies, so two reports with the
// same names differ just where a test wants them to.
GameResultRecord Result(const std::vector<std::pair<const char*, std::uint32_t>>& entries,
                        std::uint32_t global = 1) {
  GameResultRecord record;
  record.globals = {global, 2, 3, 4};
  for (const auto& [name, value] : entries) {
    GameResultEntry entry;
    entry.SetName(name);
    entry.values = {1, value, 10, 5};
    record.Add(entry);
  }
  return record;
}

// Three registered players with Ann as master, ready to start a game. The pointers stay valid
// because ServerNet keeps its clients on the heap.
struct GameFixture {
  ServerNet net;
  TestClient* ann;
  TestClient* bob;
  TestClient* cleo;
  GameFixture() {
    ann = &net.Player("Ann");
    bob = &net.Player("Bob");
    cleo = &net.Player("Cleo");
    net.PumpUntil([&] { return net.server->MasterId() == ann->Id(); });
  }
  // accepted: the server announces the change to everyone.
  void StartGame(bool started, bool accepted = true) {
    // Counting from the present number lets the helper be used several times in a test. Cleo is
    // the observer, so she must still be connected when it is called.
    const int before = cleo->Count(kOpStartGame);
    ann->codec.MakeStartGame(ann->out, started);
    ann->Send(ann->out);
    if (accepted)
      EXPECT_TRUE(net.PumpUntil([&] { return cleo->Count(kOpStartGame) == before + 1; }));
    else
      net.Pump(10);
    EXPECT_EQ(cleo->Count(kOpStartGame), before + (accepted ? 1 : 0));
  }
  // Ten rounds pass 100 ms, enough for the report to be handled and little against the 30 s the
  // server waits for missing ones.
  void Report(TestClient& client, const GameResultRecord& record) {
    client.codec.MakeGameResult(client.out, record);
    client.Send(client.out);
    net.Pump(10);
  }
};

TEST(GameServerResults, ReportsWithinTwoMatchAndMakeTheOfficialResult) {
  GameFixture game;
  game.StartGame(false, false);
  EXPECT_EQ(game.net.server->State(), GAMESTATE_AVAILABLE) << "no game runs yet";
  game.StartGame(true);
  game.StartGame(true, false);
  EXPECT_EQ(game.net.server->State(), GAMESTATE_STARTED);
  const auto honest = Result({{"Ann", 100}, {"Bob", 50}, {"Cleo", 20}});
  game.Report(*game.bob, honest);  // still running: refused
  game.StartGame(false);
  EXPECT_EQ(game.net.server->State(), GAMESTATE_ENDED);
  game.Report(*game.ann, honest);
  // Bob is off by exactly 2 for Ann (102 to 100) and for himself (48 to 50), which still counts as
  // agreement.
  game.Report(*game.bob, Result({{"Ann", 102}, {"Bob", 48}, {"Cleo", 20}}));
  EXPECT_EQ(game.net.listener.results, 0);
  // Cleo lists the names in another order, so entries are matched by name and not by position.
  // Hers is the last report awaited, and the result follows at once.
  game.Report(*game.cleo, Result({{"Cleo", 21}, {"Ann", 101}, {"Bob", 50}}));
  ASSERT_EQ(game.net.listener.results, 1);
  EXPECT_TRUE(game.net.listener.hadRecord);
  EXPECT_EQ(game.net.listener.official.count, 3);
  EXPECT_EQ(game.net.server->State(), GAMESTATE_AVAILABLE);
  // Once when Ann became master and once more when the result was settled, as a new game may then
  // be started.
  EXPECT_EQ(game.ann->Count(kOpEnableMaster), 2);
}

TEST(GameServerResults, ReportsThatDifferByThreeOrBreakTheRulesLeaveNoResult) {
  GameFixture game;
  game.StartGame(true);
  game.StartGame(false);
  game.Report(*game.ann, Result({{"Ann", 100}, {"Bob", 50}, {"Cleo", 20}}));
  // Refused reports leave Bob's slot empty but no longer awaited.
  game.Report(*game.bob, Result({{"Ann", 100}, {"Bob", 50}}));  // one short
  EXPECT_EQ(game.net.listener.results, 0);
  game.Report(*game.cleo, Result({{"Ann", 100}, {"Ann", 50}, {"Cleo", 20}}));  // twice
  ASSERT_EQ(game.net.listener.results, 1);
  EXPECT_TRUE(game.net.listener.hadRecord) << "only Ann's report stood";

  game.StartGame(true);
  game.StartGame(false);
  game.Report(*game.ann, Result({{"Ann", 100}, {"Bob", 50}, {"Cleo", 20}}));
  // Bob's 53 against 50 is a difference of 3, one more than is tolerated. The listener is still
  // called, but without a record.
  game.Report(*game.bob, Result({{"Ann", 100}, {"Bob", 53}, {"Cleo", 20}}));
  game.Report(*game.cleo, Result({{"Ann", 100}, {"Bob", 50}, {"Cleo", 20}}));
  ASSERT_EQ(game.net.listener.results, 2);
  EXPECT_FALSE(game.net.listener.hadRecord);
}

TEST(GameServerResults, ASilentPlayerIsWaitedForThirtySecondsAndALeaverNotAtAll) {
  GameFixture game;
  TestClient& sam = game.net.Player("Sam", true);
  game.StartGame(true);
  game.StartGame(false);
  game.Report(sam, Result({{"Ann", 1}, {"Bob", 1}, {"Cleo", 1}}));  // a spectator: refused
  game.Report(*game.ann, Result({{"Ann", 100}, {"Bob", 50}, {"Cleo", 20}}));
  game.Report(*game.bob, Result({{"Ann", 101}, {"Bob", 50}, {"Cleo", 20}}));
  // The three reports took 0.3 s, so these rounds bring the clock to about 28.3 s after the end of
  // the game, still within the wait.
  game.net.Pump(28, 1000);
  EXPECT_EQ(game.net.listener.results, 0);
  // The last of these four polls comes at about 31.3 s, when the wait for Cleo is over. The two
  // reports that agree are enough for a record.
  game.net.Pump(4, 1000);
  ASSERT_EQ(game.net.listener.results, 1);
  EXPECT_TRUE(game.net.listener.hadRecord);

  game.StartGame(true);
  game.StartGame(false);
  game.Report(*game.ann, Result({{"Ann", 100}, {"Bob", 50}, {"Cleo", 20}}));
  game.Report(*game.bob, Result({{"Ann", 100}, {"Bob", 50}, {"Cleo", 20}}));
  // Only Cleo's report is missing in this second game, and her leaving takes her off the list of
  // those awaited.
  game.cleo->stream.Close();
  ASSERT_TRUE(game.net.PumpUntil([&] { return game.net.listener.results == 2; }));
  EXPECT_TRUE(game.net.listener.hadRecord);
}

TEST(GameServerResults, ALateJoinerSeesTheGameRunningButMayNotReport) {
  GameFixture game;
  game.StartGame(true);
  TestClient& dan = game.net.Player("Dan");
  ASSERT_TRUE(game.net.PumpUntil([&] { return dan.Count(kOpStartGame) == 1; }));
  game.StartGame(false);
  // The record names the three who were there at the start. Dan joined during the game and is not
  // part of it.
  const auto record = Result({{"Ann", 1}, {"Bob", 1}, {"Cleo", 1}});
  game.Report(dan, record);
  game.Report(*game.ann, record);
  game.Report(*game.bob, record);
  EXPECT_EQ(game.net.listener.results, 0) << "Cleo is still awaited, Dan never was";
  game.Report(*game.cleo, record);
  EXPECT_EQ(game.net.listener.results, 1);
}

TEST(GameServerLife, AnEmptySessionStartsAgainFromIdTwo) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  EXPECT_EQ(bob.Id(), 3);
  // A hundred rounds take the server's clock to at least 1000 ms, so the reading below 100 further
  // down can only come from a restarted clock.
  net.Pump(100);
  ann.stream.Close();
  bob.stream.Close();
  ASSERT_TRUE(net.PumpUntil([&] { return net.server->ConnectionCount() == 0; }));
  EXPECT_LT(net.server->ClockMs(), 100u);
  TestClient& cleo = net.Player("Cleo");
  // Without the restart the next id would be 4, after Ann's 2 and Bob's 3.
  EXPECT_EQ(cleo.Id(), 2);
}

TEST(GameServerLife, ASilentConnectionIsDroppedAfterAMinute) {
  ServerNet net;
  TestClient& ann = net.Player("Ann");
  TestClient& bob = net.Player("Bob");
  for (int i = 0; i < 62; ++i) {
    // Sixty-two rounds of a second each pass the limit for Ann, who sends nothing. Bob sends
    // before each round, and a message for the server alone is enough to keep him connected.
    bob.User(kTargetServer, 0, "alive");
    net.Pump(1, 1000);
  }
  EXPECT_TRUE(net.PumpUntil([&] { return ann.closed; }));
  EXPECT_FALSE(bob.closed);
}

}  // namespace
}  // namespace qv
