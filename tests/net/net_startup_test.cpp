// Sockets, addresses, timers and the reference-counted network start-up.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "net/frame_tables.h"
#include "net/net_startup.h"
#include "net/net_sync.h"
#include "net/socket_selector.h"
#include "support/net_lab.h"

namespace qv {
namespace {

std::uint16_t FreeUdpPort() {
  CInetSocket probe;
  CInetAddr local;
  local.SetAddress(inet_addr("127.0.0.1"), 0);
  probe.Open(kDatagramSocket, &local, false);
  CInetAddr bound;
  probe.GetLocalAddress(bound);
  return bound.GetPort();
}

TEST(InetAddr, TextsAndNames) {
  char text[16];
  IpToText(inet_addr("192.168.1.20"), text);
  EXPECT_STREQ(text, "192.168.1.20");
  IpToText(inet_addr("255.255.255.255"), text);
  EXPECT_STREQ(text, "255.255.255.255");

  CInetAddr address;
  EXPECT_TRUE(address.SetAddressByName("0.0.0.0", 80));
  EXPECT_EQ(address.Ip(), 0u);
  EXPECT_EQ(address.GetPort(), 80);
  char local[16];
  GetLocalIpText(local);
  EXPECT_STREQ(address.GetText(), local);
  EXPECT_NE(std::strncmp(local, "127.0.1.", 8), 0);
  // Names resolve through the system's host table. The name that does not
  // resolve has a label longer than 63 letters, which the resolver refuses
  // before asking a name server: the tests stay off the network.
  EXPECT_TRUE(address.SetAddressByName("localhost", 80));
  EXPECT_STREQ(address.GetText(), "127.0.0.1");
  EXPECT_FALSE(address.SetAddressByName((std::string(64, 'a') + ".invalid").c_str(), 80));
  EXPECT_EQ(address.Ip(), 0u);
  EXPECT_TRUE(address.SetAddressByName("10.1.2.3", 9));
  EXPECT_STREQ(address.GetText(), "10.1.2.3");
  address.SetBroadcast(17110);
  EXPECT_TRUE(address.IsBroadcast());
  EXPECT_EQ(ParseIp(""), 0u);
  EXPECT_FALSE(IsIpText("1.2.3.x"));
  EXPECT_TRUE(IsAnyAddressText(nullptr));
}

TEST(InetAddr, BoundedCopies) {
  char dst[6];
  std::memset(dst, 'z', sizeof dst);
  CopyBounded(dst, "abcdefgh", 6);
  EXPECT_STREQ(dst, "abcde");
  CopyZeroFilled(dst, "ab", 6);
  EXPECT_EQ(std::memcmp(dst, "ab\0\0\0\0", 6), 0);
  char words[16];
  const char* next = CopyAndAdvance(words, "one\0two");
  EXPECT_STREQ(words, "one");
  EXPECT_STREQ(next, "two");
  std::uint8_t bytes[4];
  WriteU32BE(bytes, 0x01020304);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(ReadU32BE(bytes), 0x01020304u);
}

TEST(InetSocket, APortInUseMovesOnByTwoWhenAskedTo) {
  const std::uint16_t port = FreeUdpPort();
  CInetSocket first;
  CInetAddr address;
  address.SetAddress(inet_addr("127.0.0.1"), port);
  ASSERT_TRUE(first.Open(kDatagramSocket, &address, false));
  CInetSocket second;
  CInetAddr again;
  again.SetAddress(inet_addr("127.0.0.1"), port);
  EXPECT_FALSE(second.Open(kDatagramSocket, &again, false));
  EXPECT_EQ(errno, EADDRINUSE);
  ASSERT_TRUE(second.Open(kDatagramSocket, &again, true));
  EXPECT_EQ(again.GetPort() % 2, port % 2);
  EXPECT_GT(static_cast<std::uint16_t>(again.GetPort() - port), 0);
  EXPECT_FALSE(second.Open(3, nullptr, false));
}

TEST(InetSocket, ADatagramLargerThanTheBufferIsReportedNotCut) {
  CInetSocket receiver;
  CInetAddr at;
  at.SetAddress(inet_addr("127.0.0.1"), 0);
  ASSERT_TRUE(receiver.Open(kDatagramSocket, &at, false));
  receiver.GetLocalAddress(at);
  CInetSocket sender;
  ASSERT_TRUE(sender.Open(kDatagramSocket, nullptr, false));
  std::uint8_t big[100] = {};
  ASSERT_EQ(sender.SendTo(big, 100, at), 100);
  std::uint8_t small[50];
  EXPECT_EQ(receiver.ReceiveFrom(small, 50, nullptr), -1);
  EXPECT_EQ(errno, EMSGSIZE);
}

TEST(NetTimers, ElapsedLapsAndWaitsFollowTheClock) {
  ManualNetClock clock;
  CTimer timer(clock);
  clock.AdvanceMs(30);
  EXPECT_EQ(timer.WaitUntil(100), 100u);  // a hand-turned clock "sleeps" by turning
  clock.AdvanceMs(50);
  EXPECT_EQ(timer.WaitUntil(100), 150u);
  EXPECT_EQ(timer.Lap(), 150u);
  clock.AdvanceMs(5);
  EXPECT_EQ(timer.Lap(), 5u);
  timer.Reset();
  EXPECT_EQ(timer.Elapsed(), 0u);

  for (bool counter : {true, false}) {
    CHiResTimer fine(clock, counter);
    clock.AdvanceMicros(2500);
    EXPECT_EQ(fine.Elapsed(), counter ? 2u : 3u) << counter;
    fine.Reset();
    EXPECT_EQ(fine.Elapsed(), 0u);
  }
  CTracer tracer;
  EXPECT_TRUE(tracer.Trace("%s", "nothing is on"));
}

TEST(NetSync, SelectSetsAndSwitches) {
  CSocketSelectSet set;
  EXPECT_EQ(set.Add(5, CSocketSelectSet::kRead), 0);
  EXPECT_EQ(set.Add(5, CSocketSelectSet::kRead), 0);
  for (int fd = 100; fd < 163; ++fd)
    set.Add(fd, CSocketSelectSet::kRead);
  EXPECT_EQ(set.Add(500, CSocketSelectSet::kRead), -1);
  EXPECT_EQ(set.Highest(), 500);

  CInetSocket receiver;
  CInetAddr at;
  at.SetAddress(inet_addr("127.0.0.1"), 0);
  ASSERT_TRUE(receiver.Open(kDatagramSocket, &at, false));
  receiver.GetLocalAddress(at);
  CSocketSelectSet ready;
  ready.Add(receiver.Handle(), CSocketSelectSet::kRead | CSocketSelectSet::kWrite);
  ASSERT_TRUE(ready.Wait());
  EXPECT_FALSE(ready.IsReadable(receiver.Handle()));
  EXPECT_TRUE(ready.IsWritable(receiver.Handle()));
  CInetSocket sender;
  sender.Open(kDatagramSocket, nullptr, false);
  sender.SendTo("x", 1, at);
  for (int i = 0; i < 100 && !ready.IsReadable(receiver.Handle()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ready.Wait();
  }
  EXPECT_TRUE(ready.IsReadable(receiver.Handle()));

  CEventSet switches;
  EXPECT_EQ(switches.Get(200), 0);
  switches.Fill(1);
  EXPECT_EQ(switches.Get(255), 1);
  EXPECT_EQ(switches.Get(256), 0);
}

TEST(NetSync, TheSelectorAsksPlainSocketsTogetherAndChannelsOneByOne) {
  // Plain sockets: readiness comes from one look at the set.
  NetSocket receiver(nullptr);
  CInetMuxAddr at(nullptr);
  at.SetAddress(inet_addr("127.0.0.1"), 0);
  ASSERT_TRUE(receiver.Open(kDatagramSocket, &at, false));
  receiver.GetLocalAddress(at);
  CSocketSelector plain(nullptr);
  plain.Add(receiver, CSocketSelectSet::kRead);
  ASSERT_TRUE(plain.Wait());
  EXPECT_FALSE(plain.IsReadable(&receiver));
  EXPECT_FALSE(plain.IsReadable(nullptr));
  NetSocket sender(nullptr);
  sender.Open(kDatagramSocket, nullptr, false);
  sender.SendTo("x", 1, at);
  for (int i = 0; i < 100 && !plain.IsReadable(&receiver); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    plain.Wait();
  }
  EXPECT_TRUE(plain.IsReadable(&receiver));

  // Channels: Wait has nothing to do; the channel answers at once.
  ManualNetClock clock;
  UdpMuxLayer layer(clock);
  CInetAddr local;
  local.SetAddress(inet_addr("127.0.0.1"), 0);
  ASSERT_EQ(layer.Open(local), 0);
  NetSocket channel(&layer);
  CInetMuxAddr own(&layer, inet_addr("127.0.0.1"), layer.LocalPort(), 18901);
  ASSERT_TRUE(channel.Open(kDatagramSocket, &own, false));
  channel.SetOption(kOptionBlocking, 0);
  CSocketSelector muxed(&layer);
  muxed.Add(channel, CSocketSelectSet::kRead);
  EXPECT_TRUE(muxed.Wait());
  EXPECT_FALSE(muxed.IsReadable(&channel));
  NetSocket from(&layer);
  from.Open(kDatagramSocket, nullptr, false);
  from.SendTo("y", 1, own);
  for (int i = 0; i < 100 && !muxed.IsReadable(&channel); ++i) {
    layer.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(muxed.IsReadable(&channel));
  EXPECT_TRUE(muxed.IsWritable(&channel));
}

TEST(NetStartup, TheFirstUserInstallsTheFrameConstantsOfTheNetworkIniFile) {
  const std::string ini =
      ::testing::TempDir() + "net_startup_" + std::to_string(::getpid()) + ".ini";
  std::ofstream(ini) << "[lan]\nFrameCheck=4660\n";
  const std::uint16_t defaultCheck = DefaultFrameTables().check;
  ASSERT_NE(defaultCheck, 4660);
  ASSERT_EQ(NetUserCount(), 0);
  SetNetIniSource([ini] { return ini; });
  ASSERT_EQ(NetStartup(false), 0);
  EXPECT_EQ(ActiveFrameTables().check, 4660);
  std::ofstream(ini) << "[lan]\nFrameCheck=1\n";
  ASSERT_EQ(NetStartup(false), 0);
  EXPECT_EQ(ActiveFrameTables().check, 4660) << "only the first user reads the file";
  NetShutdown();
  NetShutdown();
  SetNetIniSource(nullptr);
  ASSERT_EQ(NetStartup(false), 0);
  EXPECT_EQ(ActiveFrameTables().check, defaultCheck);
  NetShutdown();
  std::remove(ini.c_str());
}

TEST(NetStartup, CountsItsUsersAndOpensTheLayerOnlyForAThread) {
  test::NetLabWatchdog watchdog(60);
  SetNetMuxPort(FreeUdpPort());
  ASSERT_EQ(NetStartup(false), 0);
  ASSERT_EQ(NetStartup(false), 0);
  EXPECT_EQ(RegisteredMuxLayer(), nullptr);
  EXPECT_EQ(NetUserCount(), 2);
  ASSERT_EQ(NetStartup(true), 0);
  ASSERT_EQ(RegisteredMuxLayer(), &TheUdpMuxLayer());
  EXPECT_EQ(TheUdpMuxLayer().LocalPort(), NetMuxPort());
  EXPECT_EQ(NetStartup(true), 0);
  EXPECT_EQ(NetUserCount(), 4);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(NetShutdown(), 0);
  EXPECT_NE(RegisteredMuxLayer(), nullptr);
  EXPECT_EQ(NetShutdown(), 0);
  EXPECT_EQ(RegisteredMuxLayer(), nullptr);
  EXPECT_FALSE(TheUdpMuxLayer().IsOpen());
  EXPECT_EQ(NetShutdown(), 0);
  EXPECT_EQ(NetUserCount(), 0);
}

// A program that quits with a network user still open (no shutdown for
// it) ends normally: the poll thread is stopped before the exit handlers
// tear down what it polls.
TEST(NetStartup, QuittingWithAUserStillOpenEndsCleanly) {
  test::NetLabWatchdog watchdog(60);
  const std::uint16_t port = FreeUdpPort();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetNetMuxPort(port);
    if (NetStartup(true) != 0) _exit(3);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(NetStartup, APortInUseFailsAndRegistersNothing) {
  test::NetLabWatchdog watchdog(60);
  CInetSocket squatter;
  CInetAddr at;
  at.SetAddress(0, 0);
  ASSERT_TRUE(squatter.Open(kDatagramSocket, &at, false));
  squatter.GetLocalAddress(at);
  SetNetMuxPort(at.GetPort());
  EXPECT_EQ(NetStartup(true), kNetStartupFailed);
  EXPECT_EQ(RegisteredMuxLayer(), nullptr);
  EXPECT_EQ(NetUserCount(), 0);
}

TEST(NetStartup, BlockingStreamsRunOverThePollThread) {
  test::NetLabWatchdog watchdog(60);
  SetNetMuxPort(FreeUdpPort());
  ASSERT_EQ(NetStartup(true), 0);
  {
    NetSocket listener;
    CInetMuxAddr at;
    at.SetAddress(inet_addr("127.0.0.1"), 18900);
    ASSERT_TRUE(listener.Open(kStreamSocket, &at, false));
    ASSERT_TRUE(listener.Listen(4));
    std::thread server([&] {
      NetSocket accepted;
      ASSERT_TRUE(listener.Accept(accepted));
      char buffer[64];
      for (int i = 0; i < 50; ++i) {
        const int got = accepted.Receive(buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        ASSERT_EQ(accepted.Send(buffer, got), got);
      }
      EXPECT_EQ(accepted.Receive(buffer, sizeof buffer), 0);
    });
    NetSocket client;
    ASSERT_TRUE(client.Open(kStreamSocket, nullptr, false));
    ASSERT_TRUE(client.Connect(at)) << client.LastError();
    ASSERT_TRUE(client.IsConnected());
    char buffer[64];
    for (int i = 0; i < 50; ++i) {
      const std::string line = "move " + std::to_string(i);
      ASSERT_EQ(client.Send(line.data(), static_cast<int>(line.size())),
                static_cast<int>(line.size()));
      ASSERT_EQ(client.Receive(buffer, sizeof buffer), static_cast<int>(line.size()));
      EXPECT_EQ(std::string(buffer, line.size()), line);
    }
    client.SetOption(kOptionLinger, 0);
    client.Close();
    server.join();
  }
  EXPECT_EQ(NetShutdown(), 0);
}

TEST(NetStartup, ABlockingConnectToNobodyIsRefusedOnceTheTimeOutRunsOut) {
  test::NetLabWatchdog watchdog(60);
  SetNetMuxPort(FreeUdpPort());
  ASSERT_EQ(NetStartup(true), 0);
  {
    NetSocket client;
    ASSERT_TRUE(client.Open(kStreamSocket, nullptr, false));
    ASSERT_TRUE(client.SetOption(kOptionTimeout, 2000));
    CInetMuxAddr nowhere;
    nowhere.SetAddress(inet_addr("127.0.0.1"), 4321);
    EXPECT_FALSE(client.Connect(nowhere));
    EXPECT_EQ(client.LastError(), ECONNREFUSED);
    EXPECT_TRUE(client.HasError());
  }
  EXPECT_EQ(NetShutdown(), 0);
}

}  // namespace
}  // namespace qv
