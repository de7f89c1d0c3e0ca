// Stored-data and remote-algorithm answers from the persistent-data queue:
// the read answer's stated length against its data, failures with their
// error code, unknown codes dropped, and the remote calls' results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/service/px_service_modules.h"

namespace qv {
namespace {

// The callbacks below are plain functions with no object to keep results in, so they append here.
// SetUp empties it, and the order of entries is the order in which answers were delivered.
std::vector<std::string> reported;

// The status goes in as a character, so 38 prints as "&" and 39 as "'". A good read of "record"
// with tag 11 becomes "& 0 11 6 record".
void OnRead(int status, int error, int tag, const std::uint8_t* data, int length) {
  std::string entry = std::string(1, static_cast<char>(status)) + " " + std::to_string(error) +
                      " " + std::to_string(tag) + " " + std::to_string(length);
  // An empty item must arrive with a null pointer: the test expects "& 0 12 0", and a non-null
  // pointer would leave a trailing space.
  if (data) {
    entry += " " + std::string(reinterpret_cast<const char*>(data));
    // The entry above is built by reading up to a zero byte, so the buffer handed over must hold
    // length + 1 bytes and end in a zero.
    EXPECT_EQ(data[length], 0);
  }
  reported.push_back(entry);
}
void OnWrite(int status, int error, int tag) {
  reported.push_back("write " + std::string(1, static_cast<char>(status)) + " " +
                     std::to_string(error) + " " + std::to_string(tag));
}
void OnRemote(std::uint32_t user, std::int32_t request, std::uint32_t result,
              const PxRemoteItem* items, int count) {
  std::string entry = "remote " + std::to_string(user) + " " + std::to_string(request) + " " +
                      std::to_string(result);
  for (int i = 0; i < count; ++i)
    entry += " " + std::to_string(items[i].value);
  reported.push_back(entry);
}

// [N status, [N code, inner 1, N tag]]
std::unique_ptr<PxMessage> Envelope(int status, int code, const PxList& first, int tag) {
  PxList inner;
  inner.AddInt(code);
  inner.AddList(first);
  inner.AddInt(tag);
  PxList body;
  body.AddInt(status);
  body.AddList(inner);
  return std::make_unique<PxMessage>(204, body, 0);
}

// The stated length is separate from the data so that the two can disagree: ReadValues("record",
// 600) carries six bytes and claims 600.
PxList ReadValues(const std::string& data, int statedLength) {
  PxList values;
  values.AddBinary(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  values.AddInt(statedLength);
  return values;
}

// A failed answer carries its error code where a good one carries values. ErrorList(4) under
// status 39 and tag 16 is reported as "' 4 16 0".
PxList ErrorList(int code) {
  PxList list;
  list.AddInt(code);
  return list;
}

class ServiceModules : public ::testing::Test {
 protected:
  void SetUp() override {
    reported.clear();
    modules.SetQueue(&queue);
    // Reads and writes report through the sink, while a remote call brings its own callback to
    // AddRemoteCall.
    modules.Sink().readDone = OnRead;
    modules.Sink().writeDone = OnWrite;
  }
  // Dispatches every queued answer as the pump does.
  void Pump() {
    // Peek gives 0 for an empty queue, which ends the loop. HandleAnswer has to take the answer
    // off even when it drops it, or the same key would come up forever.
    for (std::uint16_t key; (key = queue.Peek()) != 0;)
      modules.HandleAnswer(key);
  }
  // Declared before modules, which holds a pointer to it, so that it is destroyed after them.
  PxKeyedQueue queue;
  PxServiceModules modules;
};

TEST_F(ServiceModules, ReadAnswersMustStateTheirDataLength) {
  queue.Push(Envelope(38, kPxDataRead, ReadValues("record", 6), 11));
  queue.Push(Envelope(38, kPxDataRead, ReadValues("", 0), 12));
  queue.Push(Envelope(38, kPxDataRead, ReadValues("record", 600), 13));  // states more
  queue.Push(Envelope(38, kPxDataRead, ReadValues("record", 3), 14));    // states less
  // The stated length is true here, so only the size cap, exceeded by one byte, can reject this
  // item.
  queue.Push(Envelope(38, kPxDataRead,
                      ReadValues(std::string(kPxMaxDataItem + 1, 'x'), kPxMaxDataItem + 1), 15));
  queue.Push(Envelope(39, kPxDataRead, ErrorList(4), 16));
  queue.Push(Envelope(38, 1027, PxList(), 17));  // no such answer: dropped
  queue.Push(Envelope(38, kPxDataWrite, PxList(), 18));
  queue.Push(Envelope(39, kPxDataWrite, ErrorList(9), 19));
  Pump();
  // Tags 13, 14, 15 and 17 leave no entry at all: a malformed answer is not turned into a failure
  // report.
  EXPECT_EQ(reported, (std::vector<std::string>{"& 0 11 6 record", "& 0 12 0", "' 4 16 0",
                                                "write & 0 18", "write ' 9 19"}));
  EXPECT_EQ(queue.Count(), 0);
}

// Each of the four calls ends in its own way: 1 with values, 2 with an unreadable format, 3 with a
// server error, and 4 with no answer before the service goes.
TEST_F(ServiceModules, RemoteCallsHearTheirResultOnce) {
  // The first number is the tag that answers are matched by. The last two, 100 and 7, come back to
  // the callback as user and request.
  modules.AddRemoteCall(1, OnRemote, 100, 7);
  modules.AddRemoteCall(2, OnRemote, 200, 8);
  modules.AddRemoteCall(3, OnRemote, 300, 9);
  modules.AddRemoteCall(4, OnRemote, 400, 10);
  PxList items;
  items.AddInt(5);
  items.AddInt(-6);
  PxList holder;
  // The values sit one list deeper than the format number: good ends up as [1, [[5, -6]]].
  holder.AddList(items);
  PxList good;
  good.AddInt(1);
  good.AddList(holder);
  PxList otherFormat = good;
  // Emptying the copy must leave good as it was, since good is pushed twice below. Only the
  // leading 2 makes this answer differ.
  otherFormat.Clear();
  otherFormat.AddInt(2);
  otherFormat.AddList(holder);
  queue.Push(Envelope(38, kPxRemoteCall, good, 1));
  queue.Push(Envelope(38, kPxRemoteCall, otherFormat, 2));
  queue.Push(Envelope(39, kPxRemoteCall, ErrorList(5), 3));
  queue.Push(Envelope(38, kPxRemoteCall, good, 99));  // nobody asked
  Pump();
  modules.RemoteJoinAnswer('&');
  EXPECT_EQ(modules.RemoteState(), 3);
  // Call 4 is the only one still waiting, so it alone is told kPxRemoteGone. The answered calls
  // were already removed and are not told again.
  modules.RemoteGone();
  EXPECT_EQ(modules.RemoteState(), 1);
  EXPECT_EQ(modules.PendingRemoteCalls(), 0);
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "remote 100 7 " + std::to_string(kPxRemoteOk) + " 5 -6",
                          "remote 200 8 " + std::to_string(kPxRemoteUnreadable),
                          "remote 300 9 " + std::to_string(kPxRemoteFailed + 5),
                          "remote 400 10 " + std::to_string(kPxRemoteGone),
                      }));
}

// The control tests have no fixture, so each one clears this list itself before it starts.
std::vector<std::string> joins;
void OnJoined(int status, int error) {
  joins.push_back("joined " + std::to_string(status) + " " + std::to_string(error));
}
void OnGone() {
  joins.push_back("gone");
}

// [N status, [N key, fields]] or, without a status, [N key, fields].
std::unique_ptr<PxMessage> Control(int status, int key, const PxList& fields) {
  // Status 0 is never sent; it selects the short form. Control(0, key, f) gives [key, f] and
  // Control(39, key, f) gives [39, [key, f]].
  PxList body;
  if (status != 0) {
    PxList inner;
    inner.AddInt(key);
    inner.AddList(fields);
    body.AddInt(status);
    body.AddList(inner);
  } else {
    body.AddInt(key);
    body.AddList(fields);
  }
  return std::make_unique<PxMessage>(204, body, 0);
}

// Name and two zeros are the same three values that AddModule and JoinModule get below, so the
// message finds that module. The tail adds what follows, such as error 55 as a fourth field.
PxList Module(const std::string& name, std::vector<int> tail = {}) {
  PxList fields;
  fields.AddStdString(name);
  fields.AddInt(0);
  fields.AddInt(0);
  for (int value : tail)
    fields.AddInt(value);
  return fields;
}

TEST(ServiceModuleControl, ControlKeysReachTheModuleNamed) {
  joins.clear();
  PxKeyedQueue queue;
  PxModuleClient router;  // never connected: nothing reaches a server
  PxServiceModules modules;
  modules.Sink().connectResult = OnJoined;
  modules.Sink().disconnected = OnGone;
  EXPECT_FALSE(modules.Start(nullptr, &queue, nullptr, "ada", "key"));
  ASSERT_TRUE(modules.Start(&router, &queue, nullptr, "a-name-of-twenty-ch", "key"));
  // A second Start succeeds but changes nothing: the name stays that of the first call, cut to 15
  // characters.
  ASSERT_TRUE(modules.Start(&router, &queue, nullptr, "bob", "key"));
  EXPECT_EQ(modules.UserName(), "a-name-of-twent");

  // A module on a joined server: the log-in answer (77) is made up at once.
  PxGroupClient& group = *modules.Group();
  ASSERT_TRUE(group.AddServer(4, "127.0.0.1", 9));
  ASSERT_TRUE(group.AddModule(4, kPxDataModule, 0, 0));
  group.MarkJoined(4);
  ASSERT_TRUE(group.JoinModule(kPxDataModule, 0, 0));
  queue.Push(group.TakeOutgoing());
  EXPECT_TRUE(modules.HandleKey(kPxModuleLoggedIn));
  PxList refused;
  // A refusal carries the error first and then the server number, 4, which must be one the group
  // knows.
  refused.AddInt(58);
  refused.AddInt(4);
  queue.Push(Control(kPxFail, kPxModuleLoggedIn, refused));
  EXPECT_TRUE(modules.HandleKey(kPxModuleLoggedIn));
  int code = 0;
  std::int32_t error = 0;
  // The outcome of the last log-in answer can still be read after HandleKey has dealt with it.
  ASSERT_TRUE(modules.CheckAnswer(kPxModuleLoggedIn, code, error));
  EXPECT_EQ(code, kPxFail);
  EXPECT_EQ(error, 58);
  // A log-in answer for a group nobody joined reaches no one.
  PxList stranger;
  stranger.AddInt(9);
  queue.Push(Control(kPxSuccess, kPxModuleLoggedIn, stranger));
  EXPECT_FALSE(modules.HandleKey(kPxModuleLoggedIn));

  struct Case {
    int status;
    int key;
    PxList fields;
    bool delivered;
  };
  // The two delivered rows show up in joins as "joined 39 55" and then "gone", so reordering them
  // changes the list expected below.
  const Case cases[] = {
      {0, kPxModuleFailed, Module(kPxDataModule, {55}), true},
      {0, kPxModuleFailed, Module(kPxClanModule, {55}), false},  // no clan service attached
      {0, kPxModuleFailed, Module("nosuchmodule", {55}), false},
      {0, kPxModuleFailed, Module(kPxDataModule), false},  // no error number
      {0, kPxModuleClanNotice, Module(kPxLadderModule), false},
      {kPxSuccess, 1027, PxList(), false},
      {kPxSuccess, kPxModuleLocated, Module(kPxDataModule), false},  // no server list
      {kPxSuccess, kPxModuleWaitAddress, PxList(), false},
      {0, kPxModuleGone, Module(kPxDataModule), true},
  };
  for (const Case& c : cases) {
    queue.Push(Control(c.status, c.key, c.fields));
    EXPECT_EQ(modules.HandleKey(static_cast<std::uint16_t>(c.key)), c.delivered) << c.key;
    // A rejected message must leave the queue too, or the next case would meet it.
    EXPECT_EQ(queue.Count(), 0) << c.key << " left in the queue";
  }
  // A module the router cannot locate fails its join with 55.
  PxList unknown;
  // The error number comes first here, whereas a kPxModuleFailed message has it after the module's
  // name and numbers.
  unknown.AddInt(55);
  unknown.AddStdString(kPxDataModule);
  unknown.AddInt(0);
  unknown.AddInt(0);
  queue.Push(Control(kPxFail, kPxModuleLocated, unknown));
  EXPECT_TRUE(modules.HandleKey(kPxModuleLocated));
  // Handling the locate failure reports nothing by itself. It leaves a kPxModuleFailed message in
  // the group, and the callback runs once that has been queued and handled.
  auto failed = group.TakeOutgoing();
  ASSERT_NE(failed, nullptr);
  queue.Push(std::move(failed));
  EXPECT_TRUE(modules.HandleKey(kPxModuleFailed));
  EXPECT_EQ(joins, (std::vector<std::string>{"joined 38 0", "joined 39 58", "joined 39 55", "gone",
                                             "joined 39 55"}));
  // The module that left is forgotten; its server with it.
  EXPECT_EQ(group.ServerCount(), 0);
  modules.Stop();
  EXPECT_FALSE(modules.Started());
}

// Modules share a server: one that asks to join after another, before the
// server's log-in answer is handled, leaves the first one still hearing it.
TEST(ServiceModuleControl, EveryModuleOnAServerHearsItsLogIn) {
  joins.clear();
  PxKeyedQueue queue;
  PxModuleClient router;
  PxServiceModules modules;
  modules.Sink().connectResult = OnJoined;
  ASSERT_TRUE(modules.Start(&router, &queue, nullptr, "ada", "key"));
  PxGroupClient& group = *modules.Group();
  ASSERT_TRUE(group.AddServer(1, "127.0.0.1", 9));
  ASSERT_TRUE(group.AddModule(1, kPxDataModule, 0, 0));
  ASSERT_TRUE(group.AddModule(1, kPxLadderModule, 0, 0));
  group.MarkJoined(1);
  ASSERT_TRUE(group.JoinModule(kPxDataModule, 0, 0));
  ASSERT_TRUE(group.JoinModule(kPxLadderModule, 0, 0));
  // Both joins are made before either answer is handled, and the loop moves answers across until
  // TakeOutgoing returns null.
  while (auto answer = group.TakeOutgoing())
    queue.Push(std::move(answer));
  EXPECT_TRUE(modules.HandleKey(kPxModuleLoggedIn));
  EXPECT_TRUE(modules.HandleKey(kPxModuleLoggedIn));
  // Two answers were handled but connectResult ran once, so the data module is not told a second
  // time for the same join.
  EXPECT_EQ(joins, (std::vector<std::string>{"joined 38 0"}));
  // A module that joins again hears the next answer again.
  ASSERT_TRUE(group.JoinModule(kPxDataModule, 0, 0));
  queue.Push(group.TakeOutgoing());
  EXPECT_TRUE(modules.HandleKey(kPxModuleLoggedIn));
  EXPECT_EQ(joins, (std::vector<std::string>{"joined 38 0", "joined 38 0"}));
  modules.Stop();
}

}  // namespace

}  // namespace qv
