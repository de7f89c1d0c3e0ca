/*
 * Exercises the path of a game message: it is framed, sent by target kind over a fake route,
 * received, and handed to a sink or a receiver. Frame builds the bytes, a type, a 32-bit stamp and
 * the payload, and the tests feed them to Receive or to CMessageReceivers, which chooses by the
 * type byte. ProbeMessage and RecordingSink keep what reached them for comparison. The session
 * sink is shared global state, so ScopedSink installs it for one test and takes it out again.
 */
#include "online/front/network_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_front.h"
#include "online/front/session_records.h"

namespace qv {
namespace {

using testing_front::FakeRoute;
using testing_front::ScopedRoute;

// Turns each callback into one line of text, so a single vector comparison checks the order, the
// sender and the content together.
class RecordingSink final : public ISessionMessageSink {
 public:
  std::vector<std::string> events;
  void OnPlayerReady(std::uint16_t id, bool ready) override {
    events.push_back("ready " + std::to_string(id) + (ready ? " 1" : " 0"));
  }
  void OnSynchronization(std::uint16_t id) override {
    events.push_back("sync " + std::to_string(id));
  }
  // The local info hides the member of the same name, so parsing a received text leaves the record
  // that SessionText serializes untouched.
  void OnLoadRace(std::uint16_t id, const std::uint8_t* text, int length) override {
    CSessionInfo info;
    events.push_back("race " + std::to_string(id) + " " + std::to_string(length) +
                     (info.Parse(text, length) ? " parsed" : " refused"));
  }
  bool SessionText(std::uint8_t* text) override { return info.Serialize(text); }
  CSessionInfo info;
};

// Declare it after the sink it installs: locals are destroyed in reverse order, so the global
// pointer is cleared before the sink dies. The destructor sets null, not the previous sink, so
// these scopes do not nest.
class ScopedSink {
 public:
  explicit ScopedSink(ISessionMessageSink* sink) { SetSessionMessageSink(sink); }
  ~ScopedSink() { SetSessionMessageSink(nullptr); }
};

// EXPECT_TRUE is needed here because the ASSERT macros return without a value and work only in
// void functions. A refused Build is reported and the test goes on with whatever out holds.
std::vector<std::uint8_t> Frame(std::uint8_t type, std::uint32_t stamp,
                                std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(
      GameMessageFrame::Build(type, stamp, payload.data(), static_cast<int>(payload.size()), out));
  return out;
}

// A receiver of up to 8 bytes that keeps what it executed.
class ProbeMessage final : public CFixedMessage<8> {
 public:
  bool Decode() override { return true; }  // any length up to the storage
  void Init(std::uint16_t target) override { SetHeader(target, 8, true, kKindAll); }
  // Copies the whole storage and not just the received length, so bytes left over from an earlier,
  // longer payload would show.
  void Execute() override {
    ++executed;
    seen.assign(storage_.begin(), storage_.end());
  }
  int executed = 0;
  std::vector<std::uint8_t> seen;
};

TEST(GameMessageFrameTest, HeaderIsTypeThenLittleEndianStampThenPayload) {
  const auto frame = Frame(5, 0x04030201, {9, 8});
  EXPECT_EQ(frame, (std::vector<std::uint8_t>{5, 1, 2, 3, 4, 9, 8}));
  GameMessageFrame read;
  ASSERT_TRUE(GameMessageFrame::Read(frame.data(), static_cast<int>(frame.size()), read));
  EXPECT_EQ(read.type, 5);
  EXPECT_EQ(read.stamp, 0x04030201u);
  EXPECT_EQ(read.payloadLength, 2);
  // The header takes 1 + 4 = 5 bytes, so 4 is the longest length that still cuts it.
  for (int length : {0, 1, 4}) {
    EXPECT_FALSE(GameMessageFrame::Read(frame.data(), length, read)) << length;
  }
  std::vector<std::uint8_t> big(kMaxGamePayload + 1);
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(GameMessageFrame::Build(5, 0, big.data(), static_cast<int>(big.size()), out));
}

TEST(NetworkMessageTest, SendRoutesEachTargetKindToItsGameClientCall) {
  FakeRoute route;
  ScopedRoute scoped(&route);
  struct Case {
    int kind;
    const char* call;
    std::uint16_t target;
  };
  // Each message is initialised with target 3. Only kKindOne keeps it: kKindMaster goes to 7
  // instead, and the group kinds carry 0xFFFF.
  const Case cases[] = {{kKindOthers, "SendToOthers", 0xFFFF},
                        {kKindAll, "SendToAll", 0xFFFF},
                        {kKindMaster, "SendToPlayer", 7},
                        {kKindOne, "SendToPlayer", 3},
                        {kKindOtherPlayers, "SendToOtherPlayers", 0xFFFF},
                        {kKindAllPlayers, "SendToAllPlayers", 0xFFFF},
                        {kKindAllSpectators, "SendToAllSpectators", 0xFFFF}};
  for (const Case& c : cases) {
    // Init receives only the target, so the kind under test has to come in through the constructor
    // before Init puts it in the header.
    class KindMessage final : public CFixedMessage<1> {
     public:
      explicit KindMessage(int kind) : kind_(kind) {}
      void Init(std::uint16_t target) override { SetHeader(target, 9, true, kind_); }
      void Execute() override {}

     private:
      int kind_;
    } message(c.kind);
    message.Init(3);
    route.client.sent.clear();
    ASSERT_TRUE(message.Send(false));
    ASSERT_EQ(route.client.sent.size(), 1u) << c.call;
    EXPECT_EQ(route.client.sent[0].call, c.call);
    EXPECT_EQ(route.client.sent[0].target, c.target) << c.call;
    EXPECT_EQ(route.client.sent[0].op, kGameMessageOp);
    EXPECT_FALSE(route.client.sent[0].datagram);
    // Type 9, then the stamp 0x1388 = 5000 low byte first, then the one payload byte, still zero.
    EXPECT_EQ(route.client.sent[0].bytes, (std::vector<std::uint8_t>{9, 0x88, 0x13, 0, 0, 0}));
  }
}

TEST(NetworkMessageTest, SendNeedsItsRouteAndTheLobbySendsOnlyKindsZeroAndThree) {
  FakeRoute route;
  ScopedRoute scoped(&route);
  CSynchFinishedMessage all;
  all.SetStartTime(77);
  // Init derives the kind from the target: kNoPlayer means all players, while a real id such as 4
  // means that one player.
  all.Init(kNoPlayer);
  EXPECT_EQ(all.TargetKind(), kKindAllPlayers);
  CSynchFinishedMessage one;
  one.Init(4);
  EXPECT_EQ(one.TargetKind(), kKindOne);

  // Send(false) needs a running session and Send(true) needs the connection. Running stays false
  // for the rest of the test, so the lobby sends that succeed below show that they do not depend
  // on it.
  route.running = false;
  EXPECT_FALSE(all.Send(false));
  route.connection = false;
  EXPECT_FALSE(all.Send(true));
  EXPECT_TRUE(route.client.sent.empty());

  // Kind 1 on the lobby sends nothing and still succeeds; kind 3 goes to the
  // one player.
  route.connection = true;
  CPlayerReadyMessage ready;
  ready.Init(kNoPlayer);
  EXPECT_TRUE(ready.Send(true));
  EXPECT_TRUE(route.lobby.empty());
  EXPECT_TRUE(one.Send(true));
  ASSERT_EQ(route.lobby.size(), 1u);
  EXPECT_EQ(route.lobby[0].call, "LobbyToPlayer");
  EXPECT_EQ(route.lobby[0].target, 4);

  // With the service on, the same lobby send leaves as a chat line: chatSends rises to 1 and the
  // lobby list stays at one entry.
  route.service = true;
  EXPECT_TRUE(one.Send(true));
  EXPECT_EQ(route.chatSends, 1);
  EXPECT_EQ(route.lobby.size(), 1u);
}

TEST(NetworkMessageTest, ReceiveRefusesShortAndOverlongFramesAndStartsClean) {
  FakeRoute route;
  ScopedRoute scoped(&route);
  ProbeMessage probe;
  // The full payload has to come first. It fills all eight bytes, so the two-byte one after it
  // reads back as 9, 9 and six zeros only if Receive clears the storage.
  const auto full = Frame(8, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(probe.Receive(2, full.data(), static_cast<int>(full.size())));
  const auto shorter = Frame(8, 0, {9, 9});
  ASSERT_TRUE(probe.Receive(2, shorter.data(), static_cast<int>(shorter.size())));
  EXPECT_EQ(probe.seen, (std::vector<std::uint8_t>{9, 9, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(probe.PayloadLength(), 2);

  // Nine bytes for a storage of eight: the frame is refused whole, not cut to fit.
  const auto overlong = Frame(8, 0, std::vector<std::uint8_t>(9, 1));
  EXPECT_FALSE(probe.Receive(2, overlong.data(), static_cast<int>(overlong.size())));
  EXPECT_FALSE(probe.Receive(2, full.data(), 4));
  EXPECT_FALSE(probe.Receive(2, nullptr, 10));
  // Only the two accepted frames were executed; a refusal stops before Execute.
  EXPECT_EQ(probe.executed, 2);
}

TEST(NetworkMessageTest, AgeCountsFromTheStampAndNeverWraps) {
  FakeRoute route;
  ScopedRoute scoped(&route);
  ProbeMessage probe;
  struct Case {
    std::uint32_t stamp;
    std::uint32_t clock;
    std::uint32_t age;
  };
  // In order: 5000 - 4000 = 1000; a stamp ahead of the clock, which plain unsigned subtraction
  // would turn into 4294966296; a zero stamp; and a zero clock. The last three all give age 0.
  for (const Case& c :
       {Case{4000, 5000, 1000}, Case{6000, 5000, 0}, Case{0, 5000, 0}, Case{4000, 0, 0}}) {
    route.clock = c.clock;
    const auto frame = Frame(8, c.stamp, {1});
    ASSERT_TRUE(probe.Receive(1, frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(probe.Age(), c.age) << c.stamp << " " << c.clock;
  }
}

TEST(NetworkMessageTest, SessionMessagesNeedTheirExactLengthAndReachTheSink) {
  FakeRoute route;
  ScopedRoute scoped(&route);
  RecordingSink sink;
  ScopedSink scopedSink(&sink);
  CMessageReceivers receivers;
  auto dispatch = [&](std::vector<std::uint8_t> frame, std::uint16_t sender) {
    return receivers.DispatchSession(sender, frame.data(), static_cast<int>(frame.size()), nullptr);
  };
  EXPECT_TRUE(dispatch(Frame(1, 10, {1}), 3));
  EXPECT_TRUE(dispatch(Frame(2, 10, {0}), 4));
  // The length must match exactly: a type 1 payload is one byte, so none and two are both refused,
  // and so are three bytes for type 4.
  EXPECT_FALSE(dispatch(Frame(1, 10, {}), 3));
  EXPECT_FALSE(dispatch(Frame(1, 10, {1, 1}), 3));
  EXPECT_FALSE(dispatch(Frame(4, 10, {1, 2, 3}), 3));
  EXPECT_FALSE(dispatch(Frame(13, 10, {0}), 3));  // keep-alives change nothing

  CLoadRaceMessage race;
  // The record is filled in before Init, because the message takes its text from the sink's
  // SessionText.
  sink.info.uid = 1234;
  race.Init(kNoPlayer);
  ASSERT_TRUE(race.Filled());
  std::vector<std::uint8_t> text(race.Payload(), race.Payload() + race.PayloadLength());
  EXPECT_TRUE(dispatch(Frame(3, 10, text), 5));
  // One byte less makes 511 instead of 512. The length alone gets it refused, so the sink hears of
  // no second race.
  text.pop_back();
  EXPECT_FALSE(dispatch(Frame(3, 10, text), 5));
  EXPECT_EQ(sink.events, (std::vector<std::string>{"ready 3 1", "sync 4", "race 5 512 parsed"}));
}

TEST(NetworkMessageTest, ReceiversTakeOnlyTheirTypesAndMovesGoToTheSendersReceiver) {
  CMessageReceivers receivers;
  ProbeMessage probe;
  // The loop runs from 0 to one past the last type, so both ends are checked as refused. Type 7 is
  // the one number that both tables accept.
  for (int type = 0; type <= kMaxMessageType + 1; ++type) {
    // Types 1 to 3 cannot be registered here, although DispatchSession handles them: they go to
    // the session sink instead.
    const bool session = type == 6 || type == 7 || type == 8 || type == 9 || type == 11 ||
                         type == 15 || type == 16 || type == 17;
    const bool lobby = type == 7 || type == 10 || type == 12 || type == 14;
    EXPECT_EQ(receivers.RegisterSession(type, &probe), session) << type;
    EXPECT_EQ(receivers.RegisterLobby(type, &probe), lobby) << type;
  }
  // The length 6 passed below is the five header bytes plus one payload byte.
  const auto command = Frame(8, 0, {1});
  EXPECT_TRUE(receivers.DispatchSession(1, command.data(), 6, nullptr));
  // Type 5 has no place in the table. Its receiver is the last argument, the sender's own, and
  // with null there the frame is refused.
  const auto move = Frame(5, 0, {1});
  EXPECT_FALSE(receivers.DispatchSession(1, move.data(), 6, nullptr));
  EXPECT_TRUE(receivers.DispatchSession(1, move.data(), 6, &probe));
  // Type 10 is registered for the lobby only, so the session side refuses the very frame that the
  // lobby side takes.
  const auto challenge = Frame(10, 0, {1});
  EXPECT_FALSE(receivers.DispatchSession(1, challenge.data(), 6, nullptr));
  EXPECT_TRUE(receivers.DispatchLobby(1, challenge.data(), 6));
  receivers.ClearSession();
  EXPECT_FALSE(receivers.DispatchSession(1, command.data(), 6, nullptr));
  // One command, one move and one challenge; the refused dispatches executed nothing.
  EXPECT_EQ(probe.executed, 3);
}

}  // namespace
}  // namespace qv
