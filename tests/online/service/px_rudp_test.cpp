// The reliable UDP connection against a scripted peer on loopback: the
// peer is a plain UDP socket that writes and reads packets with the codec
// functions, so each test decides what is lost, repeated or reordered. The
// seconds clock is the test's own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "online/service/px_rudp.h"

namespace qv {
namespace {

// The time the connection sees. Only the tests move it, so the real sleeps in the polling helpers
// never bring a time-out closer.
long long fakeNow = 1000;
long long FakeSeconds() {
  return fakeNow;
}

// Host byte order; the peer converts it with htonl where a socket address needs it.
constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr std::uint16_t kPeerId = 77;
// The connection learns this value and kPeerId from the handshake answer. From then on its packets
// are addressed to the id and sealed with the check value.
constexpr std::uint16_t kPeerCheck = 0x5151;

struct Packet {
  PxRudpHeader header;
  std::vector<std::uint8_t> payload;
};

// A UDP socket on loopback that speaks the packets by hand.
class ScriptedPeer {
 public:
  ScriptedPeer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, so the system picks a free one, and getsockname reads back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    socklen_t size = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~ScriptedPeer() { ::close(fd_); }
  std::uint16_t Port() const { return port_; }

  // The next packet that passes the checks for `check`, waiting up to a
  // second; false when none came.
  bool Next(std::uint16_t check, Packet& packet, int waitMs = 1000) {
    std::uint8_t buffer[4096];
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, waitMs) > 0) {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t n =
          ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 0) return false;
      // Taken from every datagram, even one that then fails the check. Send uses it, so the peer
      // has to hear from the client first or be given the port through SetClientPort.
      clientPort_ = ntohs(from.sin_port);
      // A packet sealed with another check value is passed over and the wait starts afresh, so
      // packets left from an earlier exchange do no harm.
      if (!PxRudpReadPacket(buffer, static_cast<std::size_t>(n), check, packet.header)) continue;
      packet.payload.assign(buffer + kPxRudpHeaderSize, buffer + n);
      return true;
    }
    return false;
  }
  // Every packet that comes within a short while.
  std::vector<Packet> Drain(std::uint16_t check = kPeerCheck) {
    std::vector<Packet> all;
    Packet packet;
    // Stops once 50 ms pass without a packet that fits the check value.
    while (Next(check, packet, 50))
      all.push_back(packet);
    return all;
  }
  void Send(const std::vector<std::uint8_t>& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    a.sin_port = htons(clientPort_);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  void SetClientPort(std::uint16_t port) { clientPort_ = port; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::uint16_t clientPort_ = 0;
};

class RudpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = 1000;
    // The clock is replaced before the test body makes its connection, and TearDown puts the
    // default back so that later tests do not run on a stopped clock.
    PxSetSecondsClock(FakeSeconds);
  }
  void TearDown() override { PxSetSecondsClock(nullptr); }

  // Connects and answers the handshake.
  void Open(PxRudpConnection& c) {
    ASSERT_TRUE(c.Connect(kLoopback, peer_.Port(), 0, false));
    ASSERT_EQ(c.State(), PxRudpConnection::kConnecting);
    Packet hello;
    // The connection does not know the peer yet, so its first packet is sealed with check value 0
    // and addressed to id 0.
    ASSERT_TRUE(peer_.Next(0, hello));
    EXPECT_EQ(hello.header.destination, 0);
    EXPECT_EQ(hello.header.flags, 0x3042);
    PxRudpHandshakeData theirs;
    ASSERT_TRUE(PxRudpDecodeHandshake(hello.payload.data(), hello.payload.size(), theirs));
    EXPECT_EQ(theirs.window, 10);
    EXPECT_EQ(theirs.payload, 536);
    EXPECT_EQ(theirs.id, c.Id());
    // Kept for every packet the test sends from here on: the connection takes only packets with
    // its own id and sealed with its own check value.
    clientId_ = theirs.id;
    clientCheck_ = theirs.check;
    PxRudpHandshakeData mine;
    mine.id = kPeerId;
    mine.check = kPeerCheck;
    const auto payload = PxRudpEncodeHandshake(mine);
    PxRudpHeader header;
    header.destination = clientId_;
    header.flags = kPxRudpFlagBase | kPxRudpHandshake;
    // The header names the client and the seal uses the client's check value, while the peer's own
    // id and check value travel in the payload.
    peer_.Send(PxRudpMakePacket(header, payload.data(), payload.size(), clientCheck_));
    PollUntil(c, [&] { return c.State() == PxRudpConnection::kConnected; });
    ASSERT_EQ(c.State(), PxRudpConnection::kConnected);
  }
  template <typename Done>
  void PollUntil(PxRudpConnection& c, Done done) {
    // Gives up after 200 rounds of about a millisecond, so callers must test the condition again
    // afterwards.
    for (int i = 0; i < 200 && !done(); ++i) {
      c.Poll();
      ::usleep(1000);
    }
  }
  std::vector<std::uint8_t> Data(std::uint16_t sequence, const std::string& text,
                                 std::uint16_t flags = kPxRudpFlagBase) {
    PxRudpHeader header;
    header.destination = clientId_;
    header.flags = flags;
    header.sequence = sequence;
    return PxRudpMakePacket(header, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                            clientCheck_);
  }
  std::vector<std::uint8_t> Ack(std::uint16_t sequence) {
    PxRudpHeader header;
    header.destination = clientId_;
    // The acknowledged number counts only together with this flag; the packet itself carries no
    // payload.
    header.flags = kPxRudpFlagBase | kPxRudpAckValid;
    header.acknowledged = sequence;
    return PxRudpMakePacket(header, nullptr, 0, clientCheck_);
  }
  static std::string Waiting(PxRudpConnection& c) {
    // The text is sized from the waiting count first, so one Read has room for all that was
    // delivered.
    std::string text(static_cast<std::size_t>(c.Waiting()), '\0');
    c.Read(text.data(), static_cast<int>(text.size()), false);
    return text;
  }
  // Polls a few times so that every packet sent so far is taken.
  static void Settle(PxRudpConnection& c) {
    // The sleep comes before the poll, so a packet just sent on loopback has arrived by the time
    // the connection looks.
    for (int i = 0; i < 5; ++i) {
      ::usleep(2000);
      c.Poll();
    }
  }

  ScriptedPeer peer_;
  std::uint16_t clientId_ = 0;
  std::uint16_t clientCheck_ = 0;
};

TEST(RudpPacket, ChecksumIsTheInternetSumWithTheCheckValueInItsField) {
  // RFC 1071's example 00 01 f2 03 f4 f5 f6 f7 sums to ddf2 read as
  // big-endian words; read little-endian, the sum and its complement swap
  // bytes. The check value takes the place of the first word.
  const std::uint8_t tail[] = {0xFF, 0xFF, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  // As little-endian words: 0x0100 + 0x03F2 + 0xF5F4 + 0xF7F6 = 0x1F2DC. The carry folds in to
  // 0xF2DD, and its complement is 0x0D22. The two 0xFF bytes at the front never enter the sum.
  EXPECT_EQ(PxRudpChecksum(tail, sizeof tail, 0x0100), 0x0D22);
  EXPECT_EQ(PxRudpChecksum(tail, sizeof tail, 0x0000), 0x0E22);
  // An odd packet's first byte (the check value's low byte) counts alone
  // and the words start after it: 0x00 + 0x0201 + 0x0003.
  const std::uint8_t odd[] = {0xFF, 0xFF, 0x02, 0x03, 0x00};
  // The sum is 0x0204 and its complement 0xFDFB.
  EXPECT_EQ(PxRudpChecksum(odd, sizeof odd, 0x0100), 0xFDFB);
}

TEST(RudpPacket, OnlyWholeMarkedPacketsForThisCheckValuePass) {
  PxRudpHeader header;
  header.destination = 9;
  header.flags = 0x3044;
  header.sequence = 3;
  const std::uint8_t payload[] = {'a', 'b', 'c'};
  const auto good = PxRudpMakePacket(header, payload, sizeof payload, 0x1234);
  // A 12-byte header and 3 bytes of payload.
  ASSERT_EQ(good.size(), 15u);
  PxRudpHeader read;
  ASSERT_TRUE(PxRudpReadPacket(good.data(), good.size(), 0x1234, read));
  EXPECT_EQ(read.destination, 9);
  EXPECT_EQ(read.flags, 0x3044);
  EXPECT_EQ(read.sequence, 3);
  EXPECT_EQ(read.length, 3);

  auto bit7 = good;
  // Byte 6 is the low byte of the flags. Both altered packets are sealed again, so their checksums
  // hold and only the flag bit or the length can be the reason for refusing them.
  bit7[6] |= 0x80;
  PxRudpSeal(bit7, 0x1234);
  auto longer = good;
  longer.push_back(0);
  PxRudpSeal(longer, 0x1234);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint16_t check;
  } cases[] = {
      {"11 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 11), 0x1234},
      {"flag bit 7", bit7, 0x1234},
      {"another check value", good, 0x1235},
      {"length field short of the payload", longer, 0x1234},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(PxRudpReadPacket(c.bytes.data(), c.bytes.size(), c.check, read)) << c.name;
}

TEST_F(RudpTest, HandshakeRaisesTheConnectionAndAFirstAckSetsTheTimeOut) {
  PxRudpConnection c;
  Open(c);
  EXPECT_EQ(c.PeerPort(), peer_.Port());
  EXPECT_DOUBLE_EQ(c.RoundTrip(), 5.0);
  ASSERT_EQ(c.Write("ping", 4), 4);
  c.Poll();
  Packet sent;
  ASSERT_TRUE(peer_.Next(kPeerCheck, sent));
  EXPECT_EQ(sent.header.destination, kPeerId);
  EXPECT_EQ(sent.header.sequence, 0);
  EXPECT_EQ(std::string(sent.payload.begin(), sent.payload.end()), "ping");
  // Acknowledged within the same second: 0.1 x 0 + 0.9 x 5.0.
  peer_.Send(Ack(0));
  PollUntil(c, [&] { return c.InFlight() == 0; });
  EXPECT_DOUBLE_EQ(c.RoundTrip(), 4.5);
  // The time-out is twice the smoothed round trip, 2 x 4.5.
  EXPECT_EQ(c.Timeout(), 9);
}

TEST_F(RudpTest, NoAnswerToTheHandshakeEndsTheConnectAfterFifteenSeconds) {
  PxRudpConnection c;
  ASSERT_TRUE(c.Connect(kLoopback, peer_.Port(), 0, false));
  // At 14 seconds the connect is still alive; the next second reaches the limit of fifteen and
  // ends it.
  fakeNow += 14;
  EXPECT_TRUE(c.Poll());
  fakeNow += 1;
  EXPECT_FALSE(c.Poll());
  EXPECT_EQ(c.State(), PxRudpConnection::kIdle);
}

TEST_F(RudpTest, PacketsArriveInOrderWhateverTheWireDoes) {
  const struct {
    const char* name;
    std::vector<int> order;  // sequences sent, in this order
  } cases[] = {
      {"in order", {0, 1, 2, 3}},
      {"reversed", {3, 2, 1, 0}},
      {"repeated", {0, 0, 1, 2, 1, 3, 3}},
      {"a gap filled late", {0, 2, 3, 1}},
      {"beyond the window first", {12, 0, 1, 2, 3}},
  };
  // The words differ in length and letter, so a swap, a repeat or a loss would change the joined
  // text.
  const std::string words[] = {"a", "bb", "ccc", "dddd"};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    PxRudpConnection c;
    Open(c);
    for (int sequence : test.order) {
      // Sequence 12 lies outside the window of 10 that starts at 0, so its "zz" must never be
      // delivered.
      const std::string text = sequence < 4 ? words[sequence] : std::string("zz");
      peer_.Send(Data(static_cast<std::uint16_t>(sequence), text));
      // Settling after each packet makes the connection take them one at a time, in exactly the
      // order of the case.
      Settle(c);
    }
    EXPECT_EQ(Waiting(c), "abbcccdddd");
    // Each packet is acknowledged once it is delivered; a repeat of a
    // delivered one is acknowledged again, so a lost acknowledgement heals.
    std::vector<int> acked(20, 0);
    for (const auto& p : peer_.Drain())
      if (p.header.flags & kPxRudpAckValid) ++acked[p.header.acknowledged];
    for (int sequence = 0; sequence < 4; ++sequence) {
      const long repeats = std::count(test.order.begin(), test.order.end(), sequence);
      EXPECT_GE(acked[sequence], 1) << sequence;
      // No more acknowledgements than copies sent: sequence 0 in the "repeated" case may be
      // acknowledged once or twice, but not three times.
      EXPECT_LE(acked[sequence], repeats) << sequence;
    }
    // The closing packets may still lie in the peer's socket when the next case opens. They are
    // sealed with the peer's check value, so the wait for a handshake under check value 0 skips
    // them.
    c.Close();
  }
}

TEST_F(RudpTest, ALostPacketIsResentAfterTheTimeOutAndOnlyTheOldestAckSlidesTheWindow) {
  PxRudpConnection c;
  Open(c);
  const std::string text(1200, 'x');  // three packets: 536, 536, 128
  ASSERT_EQ(c.Write(text.data(), static_cast<int>(text.size())), 1200);
  // A refused write takes nothing at all and returns 0; the caller has to offer the same bytes
  // again later.
  EXPECT_EQ(c.Write("more", 4), 0);  // over 500 bytes still wait
  c.Poll();
  auto first = peer_.Drain();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].payload.size(), 536u);
  EXPECT_EQ(first[2].payload.size(), 128u);
  // Packet 0 is "lost": 1 and 2 are acknowledged.
  peer_.Send(Ack(1));
  peer_.Send(Ack(2));
  Settle(c);
  EXPECT_EQ(c.InFlight(), 1);
  // Acknowledgements for later packets do not cause a resend of packet 0; only its time-out does.
  EXPECT_TRUE(peer_.Drain().empty());
  // Acknowledged slots behind an outstanding one are not reused: the next
  // packet takes sequence 3.
  const std::string more(400, 'y');
  ASSERT_EQ(c.Write(more.data(), 400), 400);
  Settle(c);
  auto next = peer_.Drain();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].header.sequence, 3);
  // Packet 0 went out with the first time-out (24 s); the acknowledgements
  // since have brought the time-out down for packet 3 (2 x 4.05 s).
  EXPECT_EQ(c.Timeout(), 8);
  fakeNow += 8;
  c.Poll();
  auto resent = peer_.Drain();
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0].header.sequence, 3);
  // Now 24 seconds after the start, packet 0 reaches its own time-out, and packet 3, last sent 16
  // seconds ago, is past its 8 again.
  fakeNow += 16;
  c.Poll();
  resent = peer_.Drain();
  ASSERT_EQ(resent.size(), 2u);  // 0 and 3 again
  // The oldest goes first, under its old sequence number and with the same bytes.
  EXPECT_EQ(resent[0].header.sequence, 0);
  EXPECT_EQ(resent[0].payload, first[0].payload);
  // With the oldest one acknowledged at last, the window can slide past 1 and 2 as well.
  peer_.Send(Ack(0));
  peer_.Send(Ack(3));
  Settle(c);
  EXPECT_EQ(c.InFlight(), 0);
}

TEST_F(RudpTest, QuietConnectionsSendKeepAlivesAndEndWhenThePeerStaysSilent) {
  PxRudpConnection c;
  c.SetKeepAlive(55);
  c.SetInactivity(120);
  Open(c);
  // Clears what the handshake left behind, so the drains below see only what the quiet time
  // causes.
  peer_.Drain();
  fakeNow += 54;
  c.Poll();
  EXPECT_TRUE(peer_.Drain().empty());
  fakeNow += 1;
  c.Poll();
  auto alive = peer_.Drain();
  ASSERT_EQ(alive.size(), 1u);
  // A keep-alive is a bare header, with no flag beyond the base and no payload.
  EXPECT_EQ(alive[0].header.flags, kPxRudpFlagBase);
  EXPECT_TRUE(alive[0].payload.empty());
  // 54 + 1 + 65 makes 120 seconds since the peer was last heard. The connection's own keep-alive
  // did not restart that count.
  fakeNow += 65;
  EXPECT_FALSE(c.Poll());
  EXPECT_EQ(c.State(), PxRudpConnection::kIdle);
}

TEST_F(RudpTest, CloseSendsThreeImmediateClosesAndTheNextPollEndsIt) {
  PxRudpConnection c;
  Open(c);
  peer_.Drain();
  c.Close();
  auto closes = peer_.Drain();
  // No poll lies between Close and this drain, so all three were sent by Close itself; losing one
  // or two still leaves the peer informed.
  ASSERT_EQ(closes.size(), 3u);
  for (const auto& p : closes) {
    EXPECT_EQ(p.header.flags, 0x3049);
    // They carry no real sequence number, so they do not wait behind data that has not been
    // delivered.
    EXPECT_EQ(p.header.sequence, kPxRudpNoSequence);
  }
  EXPECT_FALSE(c.Poll());
  EXPECT_EQ(c.State(), PxRudpConnection::kIdle);
  // The shared socket goes with its last connection.
  EXPECT_EQ(PxRudpEndpoint::Count(), 0);
}

TEST_F(RudpTest, APeerThatAsksToCloseIsAnsweredAndTheConnectionEnds) {
  PxRudpConnection c;
  Open(c);
  // This close request takes sequence 0 like data, so it is handled in its turn.
  peer_.Send(Data(0, "", kPxRudpFlagBase | kPxRudpCloseRequest));
  Settle(c);
  // The connection has answered with a close request of its own and stays in this state until that
  // one is acknowledged.
  EXPECT_EQ(c.State(), PxRudpConnection::kClosing);
  Packet ours;
  bool sawClose = false;
  for (const auto& p : peer_.Drain())
    if (p.header.flags & kPxRudpCloseRequest) {
      sawClose = true;
      ours = p;
    }
  ASSERT_TRUE(sawClose);
  // The answer has a sequence number, unlike the closes sent by Close, and acknowledging it is
  // what ends the connection.
  peer_.Send(Ack(ours.header.sequence));
  Settle(c);
  EXPECT_EQ(c.State(), PxRudpConnection::kIdle);
}

TEST_F(RudpTest, AfterTheHandshakeOnlyThePeersAddressIsHeard) {
  PxRudpConnection c;
  Open(c);
  ScriptedPeer stranger;
  // The stranger has received nothing it could learn the port from, so the port is set by hand.
  stranger.SetClientPort(c.LocalPort());
  // Id, check value and sequence are all right here; only the sender's address is wrong.
  stranger.Send(Data(0, "forged"));
  Settle(c);
  EXPECT_EQ(c.Waiting(), 0);
  peer_.Send(Data(0, "real"));
  Settle(c);
  // The real packet has the same sequence 0 and is still delivered, so the forged one did not use
  // up its place.
  EXPECT_EQ(Waiting(c), "real");
}

TEST_F(RudpTest, ConnectionsShareAnEndpointByTheirIds) {
  PxRudpConnection a;
  PxRudpConnection b;
  ASSERT_TRUE(a.Connect(kLoopback, peer_.Port(), 0, false));
  ASSERT_TRUE(b.Connect(kLoopback, peer_.Port(), 0, false));
  // One local port serves both, so incoming packets can only be told apart by the id they are
  // addressed to.
  EXPECT_EQ(a.LocalPort(), b.LocalPort());
  EXPECT_NE(a.Id(), b.Id());
  EXPECT_GE(a.LocalPort(), 1024);
  EXPECT_EQ(PxRudpEndpoint::Count(), 1);
  a.Close();
  // Close only sends its packets; it is the following poll that lets go of the endpoint.
  a.Poll();
  // The second connection still uses the endpoint, so closing the first must not take the socket
  // away.
  EXPECT_EQ(PxRudpEndpoint::Count(), 1);
  b.Close();
  b.Poll();
  EXPECT_EQ(PxRudpEndpoint::Count(), 0);
}

}  // namespace
}  // namespace qv
