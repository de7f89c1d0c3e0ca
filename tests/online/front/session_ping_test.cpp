// The session pinger and responder over loopback sockets, and the probe and
// quality rules they share.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/inet_socket.h"
#include "online/front/session.h"
#include "online/front/session_ping.h"

namespace qv {
namespace {

TEST(SessionProbe, OnlyWholeProbesOfTheTwoKindsAreRead) {
  SessionProbe probe{kProbeAnswer, 63, 0xA1B2C3D4, 77};
  std::uint8_t bytes[kProbeSize];
  WriteProbe(probe, bytes);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[2], 63);
  EXPECT_EQ(bytes[6], 0xD4);  // little-endian
  SessionProbe read;
  ASSERT_TRUE(ReadProbe(bytes, kProbeSize, read));
  EXPECT_EQ(read.sequence, 0xA1B2C3D4u);
  EXPECT_EQ(read.sessionId, 77u);
  EXPECT_FALSE(ReadProbe(bytes, kProbeSize - 1, read));
  EXPECT_FALSE(ReadProbe(bytes, kProbeSize + 1, read));
  EXPECT_FALSE(ReadProbe(nullptr, kProbeSize, read));
  bytes[0] = 3;
  EXPECT_FALSE(ReadProbe(bytes, kProbeSize, read));
}

TEST(SessionProbe, QualitySmoothsOneToTwoAndALossFromHighStaysSilent) {
  const struct {
    int previous;
    float elapsed;
    int expected;
  } cases[] = {
      {999, 0.1F, 49},                     // the first answer takes the sample
      {49, 0.1F, 49},                      // steady
      {49, 2.0F, 365},                     // one loss pulls towards 999 by a third
      {365, 2.0F, 576},                    // and again
      {899, 2.0F, 999},                    // above 898 a loss is silence
      {898, 2.0F, 931}, {999, 3.5F, 999},  // long silence stays silent
      {1, 0.0F, 1},                        // never below 1
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextQuality(c.previous, c.elapsed), c.expected) << c.previous << " " << c.elapsed;
}

// Polls both until the slot is good or the rounds run out.
bool PollUntilGood(CSessionPinger& pinger, CSessionResponder& responder, int slot) {
  for (int round = 0; round < 400; ++round) {
    responder.Poll();
    pinger.Poll(kPingStepSeconds);
    if (pinger.IsGood(slot)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(SessionPinger, AnAnsweringHostIsGoodAndASilentOneStaysUnreachable) {
  CSessionResponder responder;
  ASSERT_TRUE(responder.Open("127.0.0.1", 0, 42));
  CSessionPinger pinger;
  ASSERT_TRUE(pinger.Open("127.0.0.1", 0));
  const int slot = pinger.AddTarget(-1, "127.0.0.1", "0.0.0.0", responder.LocalPort(), 42);
  ASSERT_EQ(slot, 0);
  ASSERT_TRUE(PollUntilGood(pinger, responder, slot));
  EXPECT_LT(pinger.Quality(slot), kQualitySilent);
  EXPECT_EQ(pinger.AnswerChannel(slot), responder.LocalPort());
  EXPECT_FALSE(pinger.AnsweredInternally(slot));

  // A session the responder does not host gets no answer.
  const int other = pinger.AddTarget(-1, "127.0.0.1", nullptr, responder.LocalPort(), 43);
  ASSERT_EQ(other, 1);
  for (int round = 0; round < 200; ++round) {
    responder.Poll();
    pinger.Poll(kPingStepSeconds);
  }
  EXPECT_FALSE(pinger.IsGood(other));
  EXPECT_EQ(pinger.Quality(other), kQualitySilent);

  EXPECT_EQ(pinger.RemoveTarget(43), 1);
  EXPECT_EQ(pinger.RemoveTarget(43), -1);
  EXPECT_FALSE(pinger.IsGood(1));
}

TEST(SessionPinger, StaleOrForgedAnswersAreDroppedAndSlotsAreBounded) {
  CSessionPinger pinger;
  ASSERT_TRUE(pinger.Open("127.0.0.1", 0));
  CInetSocket forger;
  CInetAddr any;
  any.SetAddressByName("127.0.0.1", 0);
  ASSERT_TRUE(forger.Open(kDatagramSocket, &any, false));
  CInetAddr forgerAddress;
  ASSERT_TRUE(forger.GetLocalAddress(forgerAddress));
  const int slot = pinger.AddTarget(-1, "127.0.0.1", nullptr, forgerAddress.GetPort(), 9);
  ASSERT_EQ(slot, 0);
  CInetAddr pingerAddress;
  pingerAddress.SetAddressByName("127.0.0.1", pinger.LocalPort());
  const auto send = [&](SessionProbe probe, int length = kProbeSize) {
    std::uint8_t bytes[kProbeSize + 4] = {};
    WriteProbe(probe, bytes);
    forger.SendTo(bytes, length, pingerAddress);
    for (int round = 0; round < 20; ++round) {
      pinger.Poll(0.0F);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  send({kProbeAnswer, 0, 0, 9});      // an old sequence
  send({kProbeAnswer, 0, 1, 8});      // another session's
  send({kProbeRequest, 0, 1, 9});     // not an answer
  send({kProbeAnswer, 64, 1, 9});     // no such slot
  send({kProbeAnswer, 0, 1, 9}, 15);  // not a probe's length
  EXPECT_FALSE(pinger.IsGood(slot));
  send({kProbeAnswer, 0, 1, 9});
  EXPECT_TRUE(pinger.IsGood(slot));

  // Explicit slots out of range or taken, and a 65th target, are refused.
  EXPECT_EQ(pinger.AddTarget(64, "127.0.0.1", nullptr, 1, 1), -1);
  EXPECT_EQ(pinger.AddTarget(0, "127.0.0.1", nullptr, 1, 1), -1);
  for (int i = 1; i < kPingSlots; ++i)
    ASSERT_EQ(pinger.AddTarget(-1, "127.0.0.1", nullptr, 9, 100 + i), i);
  EXPECT_EQ(pinger.AddTarget(-1, "127.0.0.1", nullptr, 9, 500), -1);
  // A host name is never resolved here: only dotted addresses are probed.
  pinger.RemoveTarget(101);
  EXPECT_EQ(pinger.AddTarget(-1, "localhost", nullptr, 9, 600), -1);

  CSessionPinger closed;
  EXPECT_EQ(closed.AddTarget(-1, "127.0.0.1", nullptr, 9, 1), -1);
  EXPECT_FALSE(closed.IsGood(0));
}

TEST(SessionPingManager, ReachabilityChangesAreAnnouncedOnceAndOwnSessionsAreAnswered) {
  CSessionPingManager::Ports hostPorts{0, 0, 0};
  CSessionPingManager host(hostPorts);
  host.SetBindAddress("127.0.0.1");
  CSession own;
  own.params.id = 5;
  ASSERT_EQ(host.OnSessionListed(own, true), 0);
  const std::uint16_t responderPort = host.Responder().LocalPort();
  ASSERT_NE(responderPort, 0);

  CSessionPingManager::Ports guestPorts{0, 0, responderPort};
  CSessionPingManager guest(guestPorts);
  guest.SetBindAddress("127.0.0.1");
  std::vector<std::int32_t> announced;
  guest.SetAnnounce([&](std::int32_t id) { announced.push_back(id); });
  CSession listed;
  listed.params.id = 5;
  std::snprintf(listed.params.address1, sizeof listed.params.address1, "127.0.0.1");
  ASSERT_EQ(guest.OnSessionListed(listed, false), 0);
  EXPECT_FALSE(guest.IsReachable(5));
  for (int round = 0; round < 400 && !guest.IsReachable(5); ++round) {
    host.Poll();
    guest.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(guest.IsReachable(5));
  EXPECT_EQ(listed.params.reachable, 1);
  EXPECT_EQ(announced, std::vector<std::int32_t>{5});

  // The host goes: after enough lost probes the session is unreachable again.
  host.OnSessionRemoved(own, true);
  for (int round = 0; round < 2000 && guest.IsReachable(5); ++round)
    guest.Poll();
  EXPECT_FALSE(guest.IsReachable(5));
  EXPECT_EQ(announced, (std::vector<std::int32_t>{5, 5}));
  guest.OnSessionRemoved(listed, false);
  EXPECT_FALSE(guest.IsReachable(5));
  guest.Reset();
}

}  // namespace
}  // namespace qv
