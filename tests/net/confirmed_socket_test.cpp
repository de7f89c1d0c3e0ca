// Confirmed datagrams between two mux layers on loopback with a hand-turned
// clock: repeats until confirmed, giving up after ten, the per-sender filter
// (repeats confirmed again but delivered once, eviction when full), senders
// told apart by port, broadcasts and plain mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mux_test_peers.h"
#include "net/confirmed_socket.h"

namespace qv {
namespace {

using test::LoopbackIp;

struct ConfirmedPair : test::LoopbackLayers {
  CInetUDPCSocket sender{&a, clock};
  CInetUDPCSocket receiver{&b, clock};
  ConfirmedPair(int mode = kConfirmedMode) {
    CInetMuxAddr own(&a);
    own.SetAddress(0, kConfirmedPortForTests);
    EXPECT_TRUE(sender.Open(mode, &own, false));
    CInetMuxAddr theirs(&b);
    theirs.SetAddress(0, kConfirmedPortForTests);
    EXPECT_TRUE(receiver.Open(mode, &theirs, false));
    sender.SetOption(kOptionBlocking, 0);
    receiver.SetOption(kOptionBlocking, 0);
  }
  static constexpr std::uint16_t kConfirmedPortForTests = 18895;
  CInetMuxAddr ReceiverAddress() {
    return CInetMuxAddr(&a, LoopbackIp(), b.LocalPort(), kConfirmedPortForTests);
  }
  template <typename Done>
  bool RunUntil(Done done) {
    return test::RunRoundsUntil(
        [&] {
          a.Poll();
          b.Poll();
          std::this_thread::sleep_for(std::chrono::microseconds(300));
        },
        done);
  }
  // Everything the receiver delivers within a few rounds.
  std::vector<std::string> Deliveries(int rounds = 3) {
    std::vector<std::string> got;
    for (int i = 0; i < rounds; ++i) {
      a.Poll();
      b.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      a.Poll();
      b.Poll();
      char buffer[4096];
      CInetMuxAddr from(&b);
      int length;
      while ((length = receiver.Receive(buffer, sizeof buffer, &from)) > 0)
        got.emplace_back(buffer, static_cast<std::size_t>(length));
      sender.Receive(buffer, sizeof buffer, nullptr);  // takes the confirmations
    }
    return got;
  }
};

// An address on a layer that is never opened: only its fields count.
CInetMuxAddr Sender(std::uint32_t ip, std::uint16_t port, std::uint16_t channel) {
  static UdpMuxLayer unopened;
  return CInetMuxAddr(&unopened, ip, port, channel);
}

TEST(ConfirmedDatagrams, AConfirmedRequestIsDeliveredOnceAndNeverRepeated) {
  ConfirmedPair pair;
  EXPECT_EQ(pair.sender.Send("hello", 5, pair.ReceiverAddress()), 5);
  EXPECT_EQ(pair.sender.PendingCount(), 1);
  EXPECT_EQ(pair.Deliveries(), std::vector<std::string>{"hello"});
  EXPECT_EQ(pair.sender.PendingCount(), 0) << "the confirmation cleared the request";
  pair.clock.AdvanceMs(150);
  EXPECT_EQ(pair.sender.Resend(), -1) << "nothing pending";
  EXPECT_TRUE(pair.Deliveries().empty());
}

TEST(ConfirmedDatagrams, AnUnconfirmedRequestIsSentElevenTimesThenDropped) {
  ConfirmedPair pair;
  pair.receiver.Close();  // nobody confirms
  ASSERT_EQ(pair.sender.Send("x", 1, pair.ReceiverAddress()), 1);
  int repeats = 0;
  int gaveUp = 0;
  for (int pass = 0; pass < 40 && pair.sender.PendingCount() > 0; ++pass) {
    pair.clock.AdvanceMs(60);
    const int result = pair.sender.Resend();
    const bool dropped = pair.sender.ResendResults() == std::vector<int>{-1};
    EXPECT_EQ(result, dropped ? -1 : 0) << pass;
    repeats += static_cast<int>(
        std::count(pair.sender.ResendResults().begin(), pair.sender.ResendResults().end(), 0));
    gaveUp += dropped ? 1 : 0;
  }
  EXPECT_EQ(repeats, kConfirmedTries) << "sent once and repeated ten times, 100 ms apart";
  EXPECT_EQ(gaveUp, 1);
  EXPECT_EQ(pair.sender.PendingCount(), 0);
}

TEST(ConfirmedDatagrams, ARepeatWhoseConfirmationCameLateIsConfirmedAgainButDeliveredOnce) {
  ConfirmedPair pair;
  ASSERT_EQ(pair.sender.Send("move", 4, pair.ReceiverAddress()), 4);
  char buffer[64];
  CInetMuxAddr from(&pair.b);
  ASSERT_TRUE(
      pair.RunUntil([&] { return pair.receiver.Receive(buffer, sizeof buffer, &from) == 4; }));
  // The sender has not read the confirmation yet when its time is up.
  pair.clock.AdvanceMs(150);
  EXPECT_EQ(pair.sender.Resend(), 0);
  EXPECT_EQ(pair.sender.ResendResults(), std::vector<int>{0});
  EXPECT_TRUE(pair.Deliveries().empty()) << "the repeat is not handed on";
  EXPECT_EQ(pair.sender.PendingCount(), 0);
}

TEST(ConfirmedDatagrams, TheFilterKeepsALowMarkAndTheNumbersSeenAboveIt) {
  struct Case {
    std::vector<std::uint32_t> arrivals;
    std::vector<bool> duplicate;
    int entriesAfter;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {false, true, true}, 1},
      {{5, 4, 6, 7}, {false, true, false, false}, 1},
      {{1, 3, 4, 3, 2, 4, 5}, {false, false, false, true, false, true, false}, 1},
      {{10, 14, 12, 14, 12, 11}, {false, false, false, true, true, false}, 2},
  };
  for (const Case& c : cases) {
    CInetUDPCSocket socket(nullptr);
    const CInetMuxAddr peer = Sender(0x0A000001, 17110, 18895);
    for (std::size_t i = 0; i < c.arrivals.size(); ++i)
      EXPECT_EQ(socket.IsDuplicate(c.arrivals[i], peer), c.duplicate[i]) << i;
    EXPECT_EQ(socket.FilterCount(), c.entriesAfter);
  }
}

TEST(ConfirmedDatagrams, SendersAreToldApartByPortAndAFullFilterForgetsItsOldestEntry) {
  CInetUDPCSocket socket(nullptr);
  const std::uint32_t ip = 0x0A000001;
  EXPECT_FALSE(socket.IsDuplicate(0, Sender(ip, 17110, 18895)));
  EXPECT_FALSE(socket.IsDuplicate(0, Sender(ip, 17110, 18000))) << "same IP, another channel";
  EXPECT_FALSE(socket.IsDuplicate(0, Sender(ip, 17111, 18895))) << "same IP, another port";
  EXPECT_TRUE(socket.IsDuplicate(0, Sender(ip, 17110, 18895)));
  for (std::uint32_t i = 3; i < kConfirmedFilterSize; ++i)
    EXPECT_FALSE(socket.IsDuplicate(0, Sender(ip + i, 17110, 18895)));
  EXPECT_EQ(socket.FilterCount(), kConfirmedFilterSize);
  EXPECT_FALSE(socket.IsDuplicate(0, Sender(ip + 500, 17110, 18895)));
  EXPECT_EQ(socket.FilterCount(), kConfirmedFilterSize);
  EXPECT_FALSE(socket.IsDuplicate(0, Sender(ip, 17110, 18895))) << "the oldest entry went";
  EXPECT_TRUE(socket.IsDuplicate(0, Sender(ip + 500, 17110, 18895)));
  socket.Forget(Sender(ip + 500, 17110, 18895));
  EXPECT_FALSE(socket.IsDuplicate(0, Sender(ip + 500, 17110, 18895)));
}

TEST(ConfirmedDatagrams, AConfirmationCountsOnlyFromTheAddressTheRequestWentTo) {
  ConfirmedPair pair;
  // Another channel of the receiver's host confirms the first request.
  COverUDPMuxLayerSocket* stranger = nullptr;
  CInetMuxAddr strangerAddress(&pair.b);
  strangerAddress.SetAddress(0, 18000);
  stranger = pair.b.FindChannel(pair.b.OpenChannel(kDatagramSocket, &strangerAddress, false));
  ASSERT_NE(stranger, nullptr);
  CInetMuxAddr aside(&pair.a);
  aside.Copy(pair.ReceiverAddress());
  aside.SetPort(18001);
  ASSERT_EQ(pair.sender.Send("a", 1, aside), 1);  // to a channel nobody opened
  std::uint8_t confirmation[kConfirmedHeaderSize] = {'[', 'M', 'S', 'G', '_',
                                                     'C', 'O', 'N', 'F', ']'};
  stranger->SendTo(confirmation, kConfirmedHeaderSize,
                   CInetMuxAddr(&pair.b, LoopbackIp(), pair.a.LocalPort(), 18895));
  pair.Deliveries();
  EXPECT_EQ(pair.sender.PendingCount(), 1);
  // Forget drops what is pending to that address only.
  ASSERT_EQ(pair.sender.Send("b", 1, pair.ReceiverAddress()), 1);
  pair.sender.Forget(aside);
  EXPECT_EQ(pair.sender.PendingCount(), 1);
  EXPECT_EQ(pair.Deliveries(), std::vector<std::string>{"b"});
  EXPECT_EQ(pair.sender.PendingCount(), 0);
}

TEST(ConfirmedDatagrams, ABroadcastIsNeitherQueuedNorConfirmedAndPlainModeAddsNoHeader) {
  ConfirmedPair pair;
  EXPECT_EQ(pair.sender.SendUnconfirmed("all", 3, pair.ReceiverAddress()), 3);
  EXPECT_EQ(pair.sender.PendingCount(), 0);
  EXPECT_EQ(pair.Deliveries(), std::vector<std::string>{"all"});
  std::vector<std::uint8_t> big(kConfirmedMaxPayload + 1, 7);
  EXPECT_EQ(pair.sender.Send(big.data(), static_cast<int>(big.size()), pair.ReceiverAddress()), -1);
  EXPECT_EQ(pair.sender.PendingCount(), 0);

  ConfirmedPair plain(2);
  EXPECT_EQ(plain.sender.Send("raw", 3, plain.ReceiverAddress()), 3);
  EXPECT_EQ(plain.sender.PendingCount(), 0);
  EXPECT_EQ(plain.Deliveries(), std::vector<std::string>{"raw"});
  EXPECT_EQ(plain.sender.Resend(), 0);
  CInetUDPCSocket stream(nullptr);
  EXPECT_FALSE(stream.Open(kStreamSocket, nullptr, false));
}

// A relay between the two layers that loses 30 % of what passes each way and
// doubles 10 %, from a seeded generator.
struct LossyRelay {
  CInetSocket socket;
  std::mt19937 random{20261216};
  std::uint16_t sidePort[2] = {};
  explicit LossyRelay(std::uint16_t a, std::uint16_t b) : sidePort{a, b} {
    CInetAddr local;
    local.SetAddress(LoopbackIp(), 0);
    socket.Open(kDatagramSocket, &local, false);
    socket.SetOption(kOptionBlocking, 0);
  }
  std::uint16_t Port() const {
    CInetAddr local;
    socket.GetLocalAddress(local);
    return local.GetPort();
  }
  void Pass() {
    std::uint8_t buffer[kMuxMaxDatagram];
    CInetAddr from;
    for (int got; (got = socket.ReceiveFrom(buffer, sizeof buffer, &from)) > 0;) {
      const int roll = static_cast<int>(random() % 100);
      if (roll < 30) continue;
      CInetAddr to;
      to.SetAddress(LoopbackIp(), from.GetPort() == sidePort[0] ? sidePort[1] : sidePort[0]);
      socket.SendTo(buffer, got, to);
      if (roll >= 90) socket.SendTo(buffer, got, to);
    }
  }
};

TEST(ConfirmedDatagrams, EveryRequestArrivesOnceOverALinkThatLosesAndDoubles) {
  ConfirmedPair pair;
  LossyRelay relay(pair.a.LocalPort(), pair.b.LocalPort());
  const CInetMuxAddr viaRelay(&pair.a, LoopbackIp(), relay.Port(),
                              ConfirmedPair::kConfirmedPortForTests);
  constexpr int kMessages = 40;
  for (int i = 0; i < kMessages; ++i) {
    const std::string text = "m" + std::to_string(i);
    ASSERT_EQ(pair.sender.Send(text.data(), static_cast<int>(text.size()), viaRelay),
              static_cast<int>(text.size()));
  }
  std::vector<std::string> got;
  for (int round = 0; round < 200 && pair.sender.PendingCount() > 0; ++round) {
    for (int step = 0; step < 3; ++step) {
      pair.a.Poll();
      pair.b.Poll();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      relay.Pass();
    }
    char buffer[64];
    CInetMuxAddr from(&pair.b);
    for (int length; (length = pair.receiver.Receive(buffer, sizeof buffer, &from)) > 0;)
      got.emplace_back(buffer, static_cast<std::size_t>(length));
    pair.sender.Receive(buffer, sizeof buffer, nullptr);
    pair.clock.AdvanceMs(60);
    pair.sender.Resend();
  }
  std::sort(got.begin(), got.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kMessages; ++i)
    expected.push_back("m" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected) << "each once, none lost";
}

}  // namespace
}  // namespace qv
