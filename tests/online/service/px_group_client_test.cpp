// The module-server bookkeeping: entries numbered across servers, joins
// through the router or answered locally when the server is joined, failed
// proxy log-ins answered per joined module, leaving, and the answer hooks'
// envelopes.
#include <gtest/gtest.h>

#include "online/service/px_group_client.h"

namespace qv {
namespace {

// The kind of a module envelope and the first element of its list.
std::pair<int, std::string> Shape(const PxMessage& message) {
  std::int32_t kind = 0;
  std::string first;
  message.body.GetInt(0, kind);
  if (const PxList* list = message.body.GetList(1)) {
    std::int32_t number = 0;
    if (!list->GetStdString(0, first) && list->GetInt(0, number)) first = std::to_string(number);
  }
  return {kind, first};
}

TEST(PxGroupClient, NumbersEntriesAcrossServersAndAnswersAJoinedServerLocally) {
  PxKeyedQueue queue;
  PxDataAnswerHooks hooks(&queue);
  PxGroupClient group(nullptr, &hooks, "alice", "key");
  EXPECT_TRUE(group.AddServer(7, "127.0.0.1", 1));
  EXPECT_TRUE(group.AddServer(3, "127.0.0.1", 1));
  EXPECT_TRUE(group.AddModule(7, "persistantdata", 0, 0));
  EXPECT_TRUE(group.AddModule(3, "persistantdata", 0, 0));
  EXPECT_FALSE(group.AddModule(3, "persistantdata", 0, 0));
  EXPECT_FALSE(group.AddModule(9, "ladderquery", 0, 0));
  EXPECT_EQ(group.EntryNumber(7, "persistantdata", 0, 0), 1);
  EXPECT_EQ(group.EntryNumber(3, "persistantdata", 0, 0), 2);
  // The first server in id order carries the module.
  EXPECT_EQ(group.FindServer("persistantdata", 0, 0), 3);
  EXPECT_EQ(group.FindActiveServer("persistantdata", 0, 0), 0);
  // Without a router link the join cannot be asked for.
  EXPECT_FALSE(group.JoinModule("persistantdata", 0, 0));
  EXPECT_EQ(group.ServerState(3), PxGroupClient::kNotJoined);

  group.MarkJoined(3);
  EXPECT_TRUE(group.AnyServerJoined());
  EXPECT_TRUE(group.JoinModule("persistantdata", 0, 0));
  auto answer = group.TakeOutgoing();
  ASSERT_NE(answer, nullptr);
  PxKeyedQueue check;
  check.Push(std::move(answer));
  EXPECT_EQ(check.Peek(), kPxLoginWaitModule);
  EXPECT_TRUE(group.ModuleJoinedFlag("persistantdata", 0, 0));
  std::string name;
  EXPECT_TRUE(group.CurrentModuleName(3, name));
  EXPECT_EQ(name, "persistantdata");

  // No server for it: a join failure with code 55.
  EXPECT_FALSE(group.JoinModule("clanservice", 0, 0));
  auto failed = group.TakeOutgoing();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(Shape(*failed), std::make_pair(200, std::string("clanservice")));
  const PxList* values = failed->body.GetList(1);
  std::int32_t code = 0;
  ASSERT_TRUE(values && values->GetInt(3, code));
  EXPECT_EQ(code, kPxNoSuchModule);
}

TEST(PxGroupClient, AFailedProxyLoginFailsEveryJoinedModuleWith58) {
  PxKeyedQueue queue;
  PxDataAnswerHooks hooks(&queue);
  PxGroupClient group(nullptr, &hooks, "alice", "key");
  group.AddServer(4, "127.0.0.1", 1);  // nothing listens there
  group.AddModule(4, "persistantdata", 0, 0);
  group.AddModule(4, "ladderquery", 0, 0);
  group.MarkJoined(4);
  ASSERT_TRUE(group.JoinModule("persistantdata", 0, 0));
  ASSERT_NE(group.TakeOutgoing(), nullptr);
  group.ServerJoined(4);
  EXPECT_EQ(group.ServerState(4), PxGroupClient::kNotJoined);
  auto failed = group.TakeOutgoing();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(Shape(*failed), std::make_pair(200, std::string("persistantdata")));
  EXPECT_EQ(group.TakeOutgoing(), nullptr);  // ladderquery was never joined
}

TEST(PxGroupClient, LeavingTheLastModuleDropsTheServer) {
  PxKeyedQueue queue;
  PxDataAnswerHooks hooks(&queue);
  PxGroupClient group(nullptr, &hooks, "alice", "key");
  group.AddServer(2, "127.0.0.1", 1);
  group.AddModule(2, "persistantdata", 0, 0);
  group.AddModule(2, "ladderquery", 0, 0);
  group.MarkJoined(2);
  ASSERT_TRUE(group.JoinModule("persistantdata", 0, 0));
  group.TakeOutgoing();
  // A joined module is answered as left first; the pump then leaves it.
  group.LeaveModule("persistantdata", 0, 0, true);
  auto left = group.TakeOutgoing();
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(Shape(*left), std::make_pair(201, std::string("persistantdata")));
  group.LeaveModule("persistantdata", 0, 0, false);
  EXPECT_EQ(group.ServerCount(), 1);
  group.LeaveModule("ladderquery", 0, 0, true);
  EXPECT_EQ(group.ServerCount(), 0);
  EXPECT_EQ(group.SendModuleRequest("ladderquery", 0, 0, 1281, PxList()), 0);
}

TEST(PxDataAnswerHooks, PostModuleEnvelopesOnlyForAnswers) {
  PxKeyedQueue queue;
  PxDataAnswerHooks hooks(&queue);
  PxList answer;
  answer.AddString("x");
  hooks.OnLoginWaitModuleAnswer(5, kPxSuccess, answer);
  hooks.OnLoginAnswer(5, 24, answer);  // not an answer: nothing posted
  auto list = std::make_unique<PxList>();
  list->AddString("&");
  PxList data;
  data.AddString("payload");
  list->AddList(data);
  hooks.OnModuleMessage(5, 1025, 9, std::move(list));
  auto junk = std::make_unique<PxList>();
  junk->AddString("?");
  hooks.OnModuleMessage(5, 1025, 9, std::move(junk));
  ASSERT_EQ(queue.Count(), 2);
  auto login = queue.Take(kPxLoginWaitModule);
  ASSERT_NE(login, nullptr);
  const PxList* values = login->body.GetList(1)->GetList(1);
  std::int32_t server = 0;
  ASSERT_TRUE(values && values->GetInt(1, server));
  EXPECT_EQ(server, 5);
  auto read = queue.Take(1025);
  ASSERT_NE(read, nullptr);
  const PxList* wrapped = read->body.GetList(1);
  std::int32_t value = 0;
  std::string text;
  ASSERT_TRUE(wrapped && wrapped->GetInt(2, value) && wrapped->GetList(1) &&
              wrapped->GetList(1)->GetStdString(0, text));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(text, "payload");
}

}  // namespace
}  // namespace qv
