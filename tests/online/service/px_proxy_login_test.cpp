// The proxy log-in against a loopback peer playing proxy and wait module,
// the connection's datagram path, and the connection log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "online/service/px_proxy_login.h"
#include "px_loopback_peer.h"

namespace qv {
namespace {

using testing_peer::FramePeer;
using testing_peer::LoopbackListener;

// Turns each callback into one line of text in a shared vector, so a single comparison checks the
// order, the user and the result across all four callbacks.
struct Recorded : PxProxyListener {
  std::vector<std::string> calls;
  void OnLoginAnswer(std::uint16_t user, int id, const PxList&) override {
    Note("login", user, id);
  }
  void OnJoinWaitModuleAnswer(std::uint16_t user, int id, const PxList&) override {
    Note("join", user, id);
  }
  void OnLoginWaitModuleAnswer(std::uint16_t user, int id, const PxList&) override {
    Note("wait", user, id);
  }
  void OnModuleMessage(std::uint16_t user, std::int16_t sub, std::int32_t value,
                       std::unique_ptr<PxList> list) override {
    // Sub, value and list count go into the text, followed by the user. The closing 0 is a filler,
    // as a module message has no answer id.
    Note("module " + std::to_string(sub) + " " + std::to_string(value) + " " +
             std::to_string(list->Count()),
         user, 0);
  }
  void Note(const std::string& what, std::uint16_t user, int id) {
    calls.push_back(what + " " + std::to_string(user) + " " + std::to_string(id));
  }
};

// Pumps the log-in until the predicate holds, for at most 5 seconds.
template <typename Done>
bool PumpUntil(PxProxyLogin& login, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    // Pump's result is ignored on purpose: it turns false once a log-in has failed, and the
    // predicate must still be tested then.
    login.Pump(50);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

PxList Texts(std::initializer_list<std::string> texts) {
  PxList list;
  for (const auto& t : texts)
    list.AddStdString(t);
  return list;
}

TEST(PxProxyLogin, LogsInThroughTheProxyAndTheWaitModuleThenCarriesModuleMessages) {
  // Proxy and wait module are separate listeners, so the test can see the log-in move from the
  // first to the address given in the join answer.
  LoopbackListener proxy, module;
  Recorded listener;
  PxProxyLogin login("127.0.0.1", proxy.Port(), &listener, nullptr, 7);
  PxList early;
  early.AddString("early");
  // Queueing works before Login and returns request numbers that count up from 1. The first of
  // them is looked for again on the wire below.
  EXPECT_EQ(login.QueueModuleMessage(3, early), 1);
  EXPECT_EQ(login.QueueModuleMessage(4, early), 2);
  ASSERT_TRUE(login.Login("alice", "gamekey"));
  FramePeer proxyPeer(proxy.Accept());
  // Both sides run on this one thread, so the peer has to pump the log-in between its own tries;
  // otherwise the frame it waits for would never be sent.
  auto first = proxyPeer.Next([&] { login.Pump(10); });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Id(), kPxLogin);
  proxyPeer.Answer(kPxSuccess, kPxLogin, PxList());
  auto join = proxyPeer.Next([&] { login.Pump(10); });
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->Id(), kPxJoinWaitModule);
  // The join answer carries ticket, host and port in that order. The ticket has to come back
  // unchanged in the wait module log-in.
  PxList where = Texts({"ticket-1", "127.0.0.1"});
  where.AddInt(module.Port());
  proxyPeer.Answer(kPxSuccess, kPxJoinWaitModule, where);
  ASSERT_TRUE(PumpUntil(login, [&] { return listener.calls.size() == 2; }));
  FramePeer modulePeer(module.Accept());
  auto waitLogin = modulePeer.Next([&] { login.Pump(10); });
  ASSERT_NE(waitLogin, nullptr);
  EXPECT_EQ(waitLogin->Id(), kPxLoginWaitModule);
  std::string ticket;
  static_cast<PxListMessage&>(*waitLogin).Body().GetStdString(0, ticket);
  EXPECT_EQ(ticket, "ticket-1");
  EXPECT_EQ(login.HeldCount(), 2);  // module messages wait for the log-in
  modulePeer.Answer(kPxSuccess, kPxLoginWaitModule, PxList());
  ASSERT_TRUE(PumpUntil(login, [&] { return login.State() == PxProxyLogin::kLoggedIn; }));
  // One more pump after the state change lets the held messages go out, which brings the held
  // count from 2 to 0.
  login.Pump(50);
  EXPECT_EQ(login.HeldCount(), 0);
  auto queued = modulePeer.Next([&] { login.Pump(10); });
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(queued->Id(), kPxModuleMessage);
  std::int32_t request = 0;
  // Item 1 of the body is the request number that QueueModuleMessage returned, so 1 here means the
  // held messages kept their order.
  static_cast<PxListMessage&>(*queued).Body().GetInt(1, request);
  EXPECT_EQ(request, 1);
  // The body is sub, value and list, and comes out below as "module 1025 -3 2 7 0", where 2 is the
  // list's count and 7 the user given to the constructor.
  PxList module204;
  module204.AddInt(1025);
  module204.AddInt(-3);
  module204.AddList(Texts({"a", "b"}));
  modulePeer.WriteList(kPxModuleMessage, module204);
  ASSERT_TRUE(PumpUntil(login, [&] { return listener.calls.size() == 4; }));
  // The closing 38 marks an answer sent as PXSUCCESS; the failed log-in in the next test ends in
  // 39.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"login 7 38", "join 7 38", "wait 7 38",
                                                      "module 1025 -3 2 7 0"}));
}

TEST(PxProxyLogin, AFailedLoginDisconnectsAndAWaitModuleAnswerTooLongIsRefused) {
  {
    LoopbackListener proxy;
    Recorded listener;
    PxProxyLogin login("127.0.0.1", proxy.Port(), &listener, nullptr, 1);
    ASSERT_TRUE(login.Login("alice", "key"));
    FramePeer peer(proxy.Accept());
    // The peer reads the log-in frame first, so its answer goes to a request that was really sent.
    ASSERT_NE(peer.Next([&] { login.Pump(10); }), nullptr);
    PxList why;
    why.AddInt(12);
    peer.Answer(kPxFail, kPxLogin, why);
    ASSERT_TRUE(PumpUntil(login, [&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls.front(), "login 1 39");
    EXPECT_EQ(login.State(), PxProxyLogin::kIdle);
    // After the failure the log-in is back in its idle state and Pump keeps saying that there is
    // nothing left to run.
    EXPECT_FALSE(login.Pump(50));
  }
  // Each answer has one field that is too long and one that is fine: a 16-character ticket beside
  // a normal host, then a 132-character host beside a short ticket.
  for (const auto& answer :
       {Texts({std::string(16, 't'), "127.0.0.1"}), Texts({"t", std::string(132, 'h')})}) {
    LoopbackListener proxy;
    Recorded listener;
    PxProxyLogin login("127.0.0.1", proxy.Port(), &listener, nullptr, 1);
    ASSERT_TRUE(login.Login("alice", "key"));
    FramePeer peer(proxy.Accept());
    ASSERT_NE(peer.Next([&] { login.Pump(10); }), nullptr);
    peer.Answer(kPxSuccess, kPxLogin, PxList());
    PxList where = answer;
    where.AddInt(proxy.Port());
    peer.Answer(kPxSuccess, kPxJoinWaitModule, where);
    // The listener still hears of the join answer, so two calls are recorded even though the
    // log-in then stops instead of connecting to the wait module.
    ASSERT_TRUE(PumpUntil(login, [&] { return listener.calls.size() == 2; }));
    EXPECT_EQ(login.State(), PxProxyLogin::kIdle);
    EXPECT_FALSE(login.IsConnected());
  }
  // A 2-byte answered id is no answer at all.
  LoopbackListener proxy;
  Recorded listener;
  PxProxyLogin login("127.0.0.1", proxy.Port(), &listener, nullptr, 1);
  ASSERT_TRUE(login.Login("alice", "key"));
  FramePeer peer(proxy.Accept());
  ASSERT_NE(peer.Next([&] { login.Pump(10); }), nullptr);
  PxList body;
  // The first byte is the right id, so only the length of the field can make the log-in ignore
  // this answer.
  const std::uint8_t wide[2] = {kPxLogin, 0};
  body.AddBinary(wide, 2);
  body.AddList(PxList());
  peer.WriteList(kPxSuccess, body);
  // Nothing is expected to happen, so there is no predicate to wait for; twenty rounds of 2 ms
  // give the frame time to arrive and be looked at.
  for (int i = 0; i < 20; ++i) {
    login.Pump(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(listener.calls.empty());
}

TEST(PxLog, FiltersByIdAndLevelAndNeverShowsLoginBodies) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  PxLog log(5, out);
  PxListMessage loginMessage(nullptr, kPxLogin, 0, 8, 11, nullptr);
  loginMessage.Body().AddString("alice");
  loginMessage.Body().AddString("hunter2");
  // Leaves the line "[RCV] [PROXY] [LOGIN] [...]": the name of the message is shown, but neither
  // of its texts.
  log.LogMessage(5, "", "PROXY", "RCV", loginMessage);
  // The log was built with 5, and this call passes 4, so it leaves no line.
  log.LogMessage(4, "", "PROXY", "RCV", PxListMessage(nullptr, 24, 0, 0, 0, nullptr));
  // Here "me" appears where the message above shows "PROXY", and the empty fourth argument still
  // prints as "[]".
  log.LogText(5, "me", "PROXY", "", "Connected");
  // From here on neither the log-in message nor the lobby message whose body starts with 24 leaves
  // a line, so the expected text ends at "[Connected]".
  log.AddId(24);
  log.LogMessage(5, "", "PROXY", "RCV", loginMessage);
  PxList lobby;
  lobby.AddInt(24);
  log.LogMessage(5, "", "PROXY", "RCV", PxListMessage(nullptr, kPxLobbyMessage, 0, 0, 0, &lobby));
  // Standard C requires a reposition between writing a stream and reading it back.
  std::rewind(out);
  char buffer[512] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, n), "[RCV] [PROXY] [LOGIN] [...]\n[] [me] [Connected]\n");
}

TEST(PxMessageConnection, RegistersItsDatagramPathAndTakesDatagramsOnlyWithItsNumber) {
  LoopbackListener listener;
  PxDatagram server(0, 0);
  // The connection sends its datagrams to the port after the stream port, so the server socket
  // must have exactly that one. If another program holds it the test is skipped, not failed.
  if (!server.Open(0x7F000001, static_cast<std::uint16_t>(listener.Port() + 1), false, false))
    GTEST_SKIP() << "the port after the listener's is taken";
  PxMessageConnection connection(kPxWithStream | kPxWithDatagram, 0, 8, 2, 0, 0, 0);
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 0));
  FramePeer peer(listener.Accept());
  // The registration goes out over the stream, and only when the connection is polled, so the peer
  // polls it while waiting.
  auto registration = peer.Next([&] { connection.Poll(); });
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->Id(), kPxDatagramSession);
  std::int32_t number = 0;
  static_cast<PxListMessage&>(*registration).Body().GetInt(0, number);
  // The number travels as a signed integer; the cast makes values with the top bit set compare
  // equal.
  EXPECT_EQ(static_cast<std::uint32_t>(number), connection.RegistrationNumber());
  EXPECT_NE(number, 0);
  // Datagrams wait for the session number.
  const std::uint8_t update[3] = {9, 1, 1};
  EXPECT_FALSE(connection.Queue(PxRelayMessage(nullptr, 0, 4, kPxDatagramFlag, update, 3)));
  PxList session;
  session.AddInt(77);
  peer.WriteList(kPxDatagramSession, session);
  // The round limit turns a session number that never comes into a failed assertion below instead
  // of a hang.
  for (int i = 0; i < 500 && connection.SessionNumber() == 0; ++i) {
    connection.Poll();
    connection.NextMessage();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(connection.SessionNumber(), 77u);
  // The probe went out; two updates of one kind leave only the newer.
  const std::uint8_t newer[3] = {9, 2, 2};
  EXPECT_TRUE(connection.Queue(PxRelayMessage(nullptr, 0, 4, kPxDatagramFlag, update, 3)));
  EXPECT_TRUE(connection.Queue(PxRelayMessage(nullptr, 0, 4, kPxDatagramFlag, newer, 3)));
  EXPECT_EQ(connection.PendingDatagrams(), 2);  // the probe and one update
  ASSERT_TRUE(connection.Poll());
  std::vector<std::vector<std::uint8_t>> got;
  std::uint32_t from = 0;
  std::uint16_t clientPort = 0;
  for (int i = 0; i < 500 && got.size() < 2; ++i) {
    std::vector<std::uint8_t> datagram;
    // Returns false when no datagram is waiting, so the loop sleeps and tries again. The sender's
    // port is kept for the replies further down.
    if (server.ReceiveFrom(datagram, from, clientPort))
      got.push_back(datagram);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(got.size(), 2u);
  // Byte 4 of a relay frame is its target, which tells the probe from the update.
  EXPECT_EQ(got[0][4], kPxProbeTarget);
  // After the 7-byte relay header come the session number 77 in four bytes, high byte first, and
  // then the newer update; the older one never left.
  EXPECT_EQ(std::vector<std::uint8_t>(got[1].begin() + 7, got[1].end()),
            (std::vector<std::uint8_t>{0, 0, 0, 77, 9, 2, 2}));
  // From the server: one with the wrong number (dropped), one with ours.
  for (const std::uint32_t prefix :
       {connection.RegistrationNumber() + 1, connection.RegistrationNumber()}) {
    // Towards the client the prefix is the registration number, not the session number, again with
    // the high byte first.
    const std::uint8_t payload[5] = {
        static_cast<std::uint8_t>(prefix >> 24), static_cast<std::uint8_t>(prefix >> 16),
        static_cast<std::uint8_t>(prefix >> 8), static_cast<std::uint8_t>(prefix), 42};
    PxRelayMessage reply(nullptr, 3, 1, kPxDatagramFlag, payload, 5);
    std::vector<std::uint8_t> frame;
    reply.Serialize(frame);
    server.SendTo(frame.data(), static_cast<int>(frame.size()), 0x7F000001, clientPort);
  }
  std::unique_ptr<PxWireMessage> taken;
  for (int i = 0; i < 500 && !taken; ++i) {
    taken = connection.NextMessage();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(taken, nullptr);
  // The four prefix bytes are stripped before the message is handed out. Both replies carried 42,
  // so it is the null on the next line that proves one was dropped.
  EXPECT_EQ(static_cast<PxRelayMessage&>(*taken).Payload(), (std::vector<std::uint8_t>{42}));
  EXPECT_EQ(connection.NextMessage(), nullptr);
  server.Close();
}

}  // namespace
}  // namespace qv
