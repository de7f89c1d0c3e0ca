/*
 * Exercises two parts of the start-up code: an ordered list of init and shutdown hooks, and the
 * test for reserved IPv4 addresses. Hooks go in with a place number, RunInit calls them by rising
 * place, and RunShutdown walks back over those that succeeded. The first two tests build lists of
 * their own, while the third uses the process-wide list, which already has entries. The address
 * test passes one table through the text, network-order and host-order forms, which must agree.
 */
#include "app/static_init.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(StaticInit, ObjectsAreCreatedInPlaceOrderAndDestroyedInReverse) {
  StaticInitList list;
  std::vector<std::string> log;
  // The name is captured by value because the hooks run long after this call has returned. Without
  // a shutdown the list gets an empty std::function, which it must accept and later skip.
  const auto hook = [&](int order, const std::string& name, bool with_shutdown) {
    return list.Register(
        order, name, [&log, name] { log.push_back("+" + name); },
        with_shutdown ? std::function<void()>([&log, name] { log.push_back("-" + name); })
                      : std::function<void()>());
  };
  // Hooked in out of order, as subsystems come in.
  EXPECT_TRUE(hook(kStaticMillisecondTimers, "timers", true));
  EXPECT_TRUE(hook(kStaticAnalysisSandbox, "sandbox", true));
  EXPECT_TRUE(hook(kStaticMiniGames, "minigame A", true));
  EXPECT_TRUE(hook(kStaticProfileTimer, "profiler", false));
  EXPECT_TRUE(hook(kStaticMiniGames, "minigame B", true));
  // Places run from 1 to kStaticOrderCount, so these two fall just outside either end. A refused
  // hook leaves no trace in Names() below.
  EXPECT_FALSE(hook(0, "nowhere", true));
  EXPECT_FALSE(hook(kStaticOrderCount + 1, "nowhere", true));

  // Sorting is by place, and hooks that share a place keep the order they were registered in:
  // minigame A stays ahead of minigame B.
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"sandbox", "profiler", "minigame A",
                                                    "minigame B", "timers"}));
  list.RunInit();
  list.RunInit();  // once only
  EXPECT_TRUE(list.initialised());
  // Once RunInit has run the list is closed, since a hook added now would never be initialised.
  EXPECT_FALSE(hook(kStaticVoiceChat, "too late", true));
  list.RunShutdown();
  list.RunShutdown();
  // The profiler has no "-" entry because its shutdown was empty. The repeated RunInit and
  // RunShutdown calls add nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"+sandbox", "+profiler", "+minigame A", "+minigame B",
                                           "+timers", "-timers", "-minigame B", "-minigame A",
                                           "-sandbox"}));
}

TEST(StaticInit, ShutdownUndoesOnlyWhatWasCreated) {
  StaticInitList list;
  std::vector<std::string> log;
  list.Register(
      kStaticMessageBox, "box", [&] { log.push_back("+box"); }, [&] { log.push_back("-box"); });
  list.Register(
      kStaticWebClient, "web", [] { throw std::runtime_error("no web"); },
      [&] { log.push_back("-web"); });
  // The exception passes through RunInit to the caller. By then the box exists but the web client
  // does not, so RunShutdown must undo the box alone.
  EXPECT_THROW(list.RunInit(), std::runtime_error);
  list.RunShutdown();
  EXPECT_EQ(log, (std::vector<std::string>{"+box", "-box"}));
}

TEST(StaticInit, ProgramListHoldsTheShellsObjects) {
  for (int order = 1; order <= kStaticOrderCount; ++order) {
    EXPECT_FALSE(StaticObjectName(order).empty()) << order;
  }
  EXPECT_TRUE(StaticObjectName(0).empty());
  EXPECT_TRUE(StaticObjectName(kStaticOrderCount + 1).empty());
  EXPECT_EQ(StaticObjectName(kStaticProfileTimer), "frame profiler");

  StaticInitList& list = ProcessStaticInit();
  // Registration has to come before RunInit here as well. The other two names in the list below
  // were registered outside this test.
  EXPECT_TRUE(list.Register(kStaticCrazyhouseHands, "crazyhouse hands", [] {}));
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"crazyhouse hands", "frame profiler",
                                                    "reserved IPv4 ranges"}));
  list.RunInit();
  list.RunShutdown();
}

TEST(ReservedIpv4, TodaysReservedRangesOnly) {
  const struct {
    const char* address;
    bool reserved;
  } cases[] = {
      {"0.0.0.0", true},         {"0.255.255.255", true},   {"1.0.0.0", false},
      {"2.1.2.3", false},        {"5.6.7.8", false},        {"8.8.8.8", false},
      {"10.0.0.1", true},        {"10.255.255.255", true},  {"11.0.0.0", false},
      {"23.1.1.1", false},       {"72.14.1.1", false},      {"88.1.1.1", false},
      {"96.1.2.3", false},       {"100.63.255.255", false}, {"100.64.0.0", true},
      {"100.127.255.255", true}, {"100.128.0.0", false},    {"127.0.0.1", true},
      {"128.0.0.1", false},      {"128.66.1.1", false},     {"169.254.1.1", true},
      {"169.255.0.0", false},    {"172.15.255.255", false}, {"172.16.0.0", true},
      {"172.31.255.255", true},  {"172.32.0.0", false},     {"191.255.1.1", false},
      {"192.0.0.1", true},       {"192.0.1.0", false},      {"192.0.2.200", true},
      {"192.0.48.1", false},     {"192.88.99.1", true},     {"192.88.98.255", false},
      {"192.168.1.1", true},     {"192.169.0.0", false},    {"197.1.1.1", false},
      {"198.17.255.255", false}, {"198.18.0.0", true},      {"198.19.255.255", true},
      {"198.20.0.0", false},     {"198.51.100.7", true},    {"203.0.113.9", true},
      {"203.0.114.0", false},    {"204.152.64.1", false},   {"223.255.255.255", false},
      {"224.0.0.1", true},       {"239.255.255.255", true}, {"240.0.0.1", true},
      {"255.255.255.254", true}, {"255.255.255.255", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsReservedIpv4Text(c.address), c.reserved) << c.address;
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, c.address, &parsed), 1);
    EXPECT_EQ(IsReservedIpv4NetworkOrder(parsed.s_addr), c.reserved) << c.address;
    EXPECT_EQ(IsReservedIpv4(ntohl(parsed.s_addr)), c.reserved) << c.address;
  }
  // Text that does not parse gives false, the same answer as a public address, so the result alone
  // does not show that the text was valid.
  EXPECT_FALSE(IsReservedIpv4Text("not an address"));
  EXPECT_FALSE(IsReservedIpv4Text("300.1.1.1"));
  EXPECT_EQ(ReservedIpv4Ranges().size(), 16u);
}

}  // namespace
}  // namespace qv
