// The service client's facade against px_fake_router.py in account mode:
// connect and secure, the account requests and their answers through the
// callback slots, the password wiped once the log-in is answered, refused
// over-long answers, and a dead router link seen by the next pump.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "online/service/px_facade.h"

namespace qv {
namespace {

// Owns the child process that plays the router for one test. Declare it first in the test body:
// its destructor also destroys the client, so no test leaves a client behind for the next one.
class AccountRouter {
 public:
  AccountRouter() {
    const std::string command =
        std::string(QV_PYTHON) + " " + QV_PX_FAKE_ROUTER + " account " + QV_SERVICE_CONSTANTS_JSON;
    pipe_ = ::popen(command.c_str(), "r");
    char line[200] = {};
    int port = 0;
    // The child's first output line must read like "port 5000", and fgets waits for it. If the
    // child fails to start or prints something else, port_ stays 0.
    if (pipe_ && std::fgets(line, sizeof line, pipe_) && std::sscanf(line, "port %d", &port) == 1)
      port_ = static_cast<std::uint16_t>(port);
  }
  ~AccountRouter() {
    // The client goes first because pclose waits for the child to exit, and the child should not
    // still have our connection open then.
    pxDestroy();
    if (pipe_) ::pclose(pipe_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  FILE* pipe_ = nullptr;
  std::uint16_t port_ = 0;
};

// The slots take plain functions with no context argument, so the log has to be global. Clear it
// at the start of each test that compares it.
std::vector<std::string> events;

// The status is a character code: 38 prints as & and 39 as ', the success and failure ids that the
// expected strings rely on.
void OnLogin(int status, int error) {
  events.push_back("login " + std::string(1, static_cast<char>(status)) + " " +
                   std::to_string(error));
}
void OnSystemPage(int number, const char* text) {
  events.push_back("page " + std::to_string(number) + " " + text);
}
// t0 arrives after five other texts but is logged first, so "info & id1 t1 t6" means t0 was "id1"
// and t1 was "t1".
void OnPlayerInfo(int status, const char* t1, const char*, const char*, const char*, const char*,
                  const char* t0, const char* t6, int) {
  events.push_back("info " + std::string(1, static_cast<char>(status)) + " " + t0 + " " + t1 + " " +
                   t6);
}
void OnJoinWaitModule(int status, const char* address, int port, int) {
  events.push_back("wait " + std::string(1, static_cast<char>(status)) + " " + address + " " +
                   std::to_string(port));
}
void OnModify(int status, int error) {
  events.push_back("modify " + std::string(1, static_cast<char>(status)) + " " +
                   std::to_string(error));
}
void OnNewAccount(int status, int) {
  events.push_back("new " + std::string(1, static_cast<char>(status)));
}
void OnQuery(int status, const char* first, const char* second, int) {
  events.push_back("query " + std::string(1, static_cast<char>(status)) + " " + first + " " +
                   second);
}
void OnLinkLost() {
  events.push_back("lost");
}
void OnLoginSecond(int, int) {
  events.push_back("second login slot");
}

// Pumps the account module until the events reach the count or 5 s pass.
bool PumpUntil(std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    pxRouterPump(500, 800);
    // Reaching the count is enough to stop. Tests then compare the whole vector, so an extra event
    // that arrived in the same pump still fails them.
    if (events.size() >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Call this after pxCreate, since registering a slot fails when no client exists.
void SetAllSlots() {
  pxRouterSetCallback0(OnPlayerInfo);
  pxRouterSetCallback1(OnJoinWaitModule);
  pxRouterSetCallback2(OnLogin);
  pxRouterSetCallback4(OnSystemPage);
  pxRouterSetCallback5(OnLinkLost);
  pxRouterSetCallback6(OnNewAccount);
  pxRouterSetCallback7(OnModify);
  pxRouterSetCallback8(OnQuery);
}

TEST(PxFacade, LogsInThroughTheSecureLinkAndWipesThePasswordOnTheAnswer) {
  AccountRouter router;
  ASSERT_NE(router.Port(), 0);
  ASSERT_TRUE(pxCreate());
  events.clear();
  SetAllSlots();
  // A second registration replaces the first.
  pxRouterSetCallback2(OnLoginSecond);
  // Registering OnLogin again means a leftover OnLoginSecond would show up as "second login slot"
  // in the log.
  pxRouterSetCallback2(OnLogin);
  EXPECT_FALSE(pxFriendsConnect(0, 0));
  // Only the low 16 bits of the argument are the port. With port 5000 (0x1388) the call passes
  // 0xABCD1388 and must still reach 5000.
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", 0xABCD0000u | router.Port()));
  EXPECT_TRUE(pxClient()->RouterConnected());
  ASSERT_TRUE(pxRouterLogin("alice", "secret", "0123456789abcdef0123456789abcdef", 7));
  // This check has to come before any pump, because handling the answer is what clears the
  // password.
  EXPECT_TRUE(pxClient()->HoldsPassword());
  ASSERT_TRUE(PumpUntil(2));
  EXPECT_EQ(events, (std::vector<std::string>{"login & 0", "page 3 maintenance at noon"}));
  EXPECT_FALSE(pxClient()->HoldsPassword());

  // The same link carries a second log-in. A refusal (status 39, error 7) must clear the password
  // just as a success does.
  events.clear();
  ASSERT_TRUE(pxRouterLogin("alice", "wrong", "k", 1));
  ASSERT_TRUE(PumpUntil(1));
  EXPECT_EQ(events, (std::vector<std::string>{"login ' 7"}));
  EXPECT_FALSE(pxClient()->HoldsPassword());
}

TEST(PxFacade, AccountAnswersReachTheirSlotsAndOverLongTextsAreRefused) {
  AccountRouter router;
  ASSERT_TRUE(pxCreate());
  events.clear();
  SetAllSlots();
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", router.Port()));
  // Over-long answers first: they are taken and reported to nobody.
  ASSERT_TRUE(pxRouterRequestPlayerInfo("wide"));
  ASSERT_TRUE(pxRouterPasswordQuery("long"));
  ASSERT_TRUE(pxRouterRequestPlayerInfo("alice"));
  ASSERT_TRUE(pxRouterJoinWaitModule());
  ASSERT_TRUE(pxRouterModifyAccount("a", "b", "c", "d", "e"));
  ASSERT_TRUE(pxRouterCreateAccount("k", "bob", "1", "2", "3", "4", "5"));
  ASSERT_TRUE(pxRouterPasswordQuery("short"));
  // Five well-formed requests give six events, because the modify request is answered twice: once
  // with success and once with error 12.
  ASSERT_TRUE(PumpUntil(6));
  EXPECT_EQ(events,
            (std::vector<std::string>{"info & id1 t1 t6", "wait & 127.0.0.1 5000", "modify & 0",
                                      "modify ' 12", "new &", "query & first second"}));
  // An empty queue shows that the refused answers were taken out too, not left to be met again by
  // a later pump.
  EXPECT_EQ(pxClient()->AccountQueue().Count(), 0);
}

TEST(PxFacade, ADeadRouterLinkFiresTheLostSlotOnceAndClearsTheRouterState) {
  AccountRouter router;
  ASSERT_TRUE(pxCreate());
  events.clear();
  pxRouterSetCallback5(OnLinkLost);
  ASSERT_TRUE(pxRouterConnect("127.0.0.1", router.Port()));
  // The test counts on this request making the router end the link.
  ASSERT_TRUE(pxRouterRequestPlayerInfo("bye"));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The loop ends on the first pump that returns false. The deadline only keeps a link that never
  // dies from hanging the test.
  while (pxRouterPump(500, 800) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // One more pump on the dead link must fail again without adding a second "lost".
  EXPECT_FALSE(pxRouterPump(500, 800));
  EXPECT_EQ(events, (std::vector<std::string>{"lost"}));
  EXPECT_FALSE(pxClient()->RouterConnected());
  EXPECT_EQ(pxClient()->RouterLink(), nullptr);
  // With no link the log-in is refused, and the password passed in must not be kept either.
  EXPECT_FALSE(pxRouterLogin("alice", "secret", "k", 1));
  EXPECT_FALSE(pxClient()->HoldsPassword());
}

TEST(PxFacade, AFailedFirstConnectLeavesNoLink) {
  ASSERT_TRUE(pxCreate());
  // A port nothing listens on: take one and let it go.
  EXPECT_FALSE(pxRouterConnect("127.0.0.1", 1));
  EXPECT_FALSE(pxClient()->RouterConnected());
  EXPECT_EQ(pxClient()->RouterLink(), nullptr);
  EXPECT_FALSE(pxRouterPump(500, 800));
  EXPECT_FALSE(pxRouterDisconnect());
  // No AccountRouter exists in this test to destroy the client, so it is done by hand.
  pxDestroy();
  EXPECT_EQ(pxClient(), nullptr);
  EXPECT_FALSE(pxRouterSetCallback2(OnLogin));
}

TEST(PxFacade, SortsRouterMessagesIntoTheirModulesQueues) {
  ZiZadido client("");
  // An answer names the request it answers in a one-byte binary as its first element. Sorting has
  // to look there, since the message id is just 38 or 39.
  auto answer = [](int id, std::uint8_t request) {
    PxList body;
    body.AddBinary(&request, 1);
    return std::make_unique<PxMessage>(id, body, 0);
  };
  client.Sort(answer(38, 102));
  client.Sort(answer(39, 98));
  client.Sort(answer(38, 99));  // answers nothing we asked
  client.Sort(std::make_unique<PxMessage>(74, PxList(), 0));
  client.Sort(std::make_unique<PxMessage>(251, PxList(), 0));
  PxList lobby;
  lobby.AddInt(3);
  client.Sort(std::make_unique<PxMessage>(209, lobby, 0));  // no lobby connection
  // Six messages go in and four are kept: the answers to 102 and 98 here, 74 with the friends and
  // 251 in the spare queue. The other two are dropped.
  EXPECT_EQ(client.AccountQueue().Count(), 2);
  EXPECT_EQ(client.FriendsQueue().Count(), 1);
  EXPECT_EQ(client.SpareQueue().Count(), 1);
}

TEST(PxFacade, AllocationHooksKeepAndGrowABlock) {
  auto* block = static_cast<char*>(pxAlloc(4));
  ASSERT_NE(block, nullptr);
  // Four bytes include the terminator, which the string comparison after the move to a larger
  // block depends on.
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(pxRealloc(block, 4096));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abc");
  EXPECT_EQ(pxFree(block), 0);
  EXPECT_EQ(pxFree(nullptr), 0);
}

TEST(PxFacade, MatchReportLifecycle) {
  ASSERT_TRUE(pxCreate());
  EXPECT_FALSE(pxReportSetValue("a", 0, 1));
  EXPECT_TRUE(pxReportCreate(17));
  PxMatchReport* first = pxClient()->Report();
  // A second create is refused while a report exists and leaves the first in place, so the
  // serialized number below is 17 and not 18.
  EXPECT_FALSE(pxReportCreate(18));
  EXPECT_EQ(pxClient()->Report(), first);
  EXPECT_TRUE(pxReportSetValue("a player name over sixteen", 0, 1));
  PxList list;
  first->Serialize(list);
  std::int32_t number = 0;
  EXPECT_TRUE(list.GetInt(0, number));
  EXPECT_EQ(number, 17);
  // Sending wants the lobby; nothing goes out without it.
  EXPECT_FALSE(pxClient()->ReportSend(1000, 1));
  EXPECT_TRUE(pxReportDestroy());
  EXPECT_FALSE(pxClient()->ReportSend(1000, 1));
  EXPECT_FALSE(pxReportDestroy());
  pxDestroy();
}

}  // namespace
}  // namespace qv
