// The friends client's answers and notices as they arrive in its queue: the
// answer check, the ignore-list result words, over-long names cut or
// refused, a peer message whose data is not its stated length, optional
// trailing elements, and the module's attach rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/service/px_account_module.h"
#include "online/service/px_friends_module.h"

namespace qv {
namespace friends_module_test {

// The sinks are plain functions, so they share this log. The fixture clears it before each test.
std::vector<std::string> heard;

std::string Status(int status) {
  return std::string(1, static_cast<char>(status));
}
void OnAnswer(int status, int error) {
  heard.push_back("answer " + Status(status) + " " + std::to_string(error));
}
void OnNamed(int status, int error, const char* name) {
  heard.push_back("named " + Status(status) + " " + std::to_string(error) + " " + name);
}
// Results are written as eight hex digits so that the set high bit of a failure, as in 82256221,
// is easy to see. The buffer has room for the digits and the terminator.
void OnIgnore(std::uint32_t result, const char* name) {
  char word[16];
  std::snprintf(word, sizeof word, "%08X", result);
  heard.push_back(std::string("ignore ") + word + " " + name);
}
void OnUpdate(const char* name, std::int32_t v1, const char* text, std::int32_t v2, std::int32_t v3,
              const char* text2) {
  heard.push_back(std::string("update ") + name + " " + std::to_string(v1) + " " + text + " " +
                  std::to_string(v2) + " " + std::to_string(v3) + " [" + text2 + "]");
}
void OnPeer(const char* name, const std::uint8_t* data, int length) {
  // The handler must pass data with a zero just past its stated length, so a receiver may read it
  // as a C string.
  EXPECT_EQ(data[length], 0);
  heard.push_back(std::string("peer ") + name + " " +
                  std::string(reinterpret_cast<const char*>(data), length));
}
void OnSearch(int status, int error, const char* name, std::int32_t value, const char* text) {
  heard.push_back("search " + Status(status) + " " + std::to_string(error) + " " + name + " " +
                  std::to_string(value) + " [" + text + "]");
}
void OnIgnoredBy(const char* name) {
  heard.push_back(std::string("ignored-by ") + name);
}

// Starts an answer body: element 0 is the one-byte id of the request being answered.
PxList Id(std::uint8_t id) {
  PxList body;
  body.AddBinary(&id, 1);
  return body;
}

// The optional element is cloned, so the caller keeps its own value and can use it in several
// answers.
std::unique_ptr<PxMessage> Success(std::uint8_t id, const PxValue* element1 = nullptr) {
  PxList body = Id(id);
  if (element1) body.AddValue(element1->Clone());
  return std::make_unique<PxMessage>(38, body, 0);
}

// Element 1 = [error, rest...].
std::unique_ptr<PxMessage> Failure(std::uint8_t id, std::int32_t error,
                                   const PxValue* rest = nullptr) {
  PxList detail;
  // The error has to be a raw binary integer; a plain AddInt would be another element type, which
  // the handlers do not accept.
  PxAddRawInt(detail, error);
  if (rest) detail.AddValue(rest->Clone());
  PxList body = Id(id);
  body.AddList(detail);
  return std::make_unique<PxMessage>(39, body, 0);
}

// Each test gets a new queue and module, while the log outlives them all and must be cleared.
class FriendsModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heard.clear();
    // A null link is enough here, because these tests only deliver incoming messages. Sending is
    // what needs a link.
    ASSERT_TRUE(module.Attach(nullptr, &queue));
    PxFriendsSink& sink = module.Sink();
    sink.login = OnAnswer;
    sink.added = OnNamed;
    sink.removed = OnNamed;
    sink.pagePlayer = OnNamed;
    sink.ignoreAdded = OnIgnore;
    sink.ignoreRemoved = OnIgnore;
    sink.update = OnUpdate;
    sink.peerMessage = OnPeer;
    sink.searchPlayer = OnSearch;
    sink.ignoredBy = OnIgnoredBy;
  }
  // Pushes the message and runs the handler its key names.
  bool Deliver(std::unique_ptr<PxMessage> message) {
    queue.Push(std::move(message));
    // The queue holds just this message, so Peek gives its key. For an answer (38 or 39) that is
    // the request id in its body, and for a notice it is the message id.
    const std::uint16_t key = queue.Peek();
    return module.Handle(key);
  }

  // Declared before the module, which keeps a pointer to it, so the queue is destroyed last.
  PxKeyedQueue queue;
  PxFriendsModule module;
};

TEST_F(FriendsModuleTest, AnswersReachTheirSlotsWithStatusAndError) {
  PxString name("zoe");
  PxString longName("abcdefghijklmnopqrst");
  PxList nameList;
  nameList.AddString("zoe");
  PxList nestedName;
  nestedName.AddList(nameList);
  // The message is a unique_ptr, so the loop takes each case by reference and moves the message
  // out. The expected text stays behind for the failure output.
  struct Case {
    std::unique_ptr<PxMessage> message;
    std::string expected;
  };
  // Without a name in the answer the slot still gets an empty string, hence the trailing space in
  // "named ' 13 ". For the ignore add, errors 13 and 14 have result words of their own; the remove
  // gives 82254005 for 14 as it does for 2.
  Case cases[] = {
      {Success(78), "answer & 0"},
      {Failure(78, 4), "answer ' 4"},
      {Success(75, &name), "named & 0 zoe"},
      // Names are cut to 15 characters.
      {Success(76, &longName), "named & 0 abcdefghijklmno"},
      {Failure(75, 13), "named ' 13 "},
      // A failed page names the player inside the detail list.
      {Failure(88, 13, &name), "named ' 13 zoe"},
      {Success(79, &nameList), "ignore 02250000 zoe"},
      {Failure(79, 13, &nameList), "ignore 82256221 zoe"},
      {Failure(79, 14, &nameList), "ignore 8225621A zoe"},
      // Error 14 means something only to the add.
      {Failure(80, 14, &nameList), "ignore 82254005 zoe"},
      {Failure(80, 2, &nameList), "ignore 82254005 zoe"},
  };
  for (Case& c : cases) {
    heard.clear();
    EXPECT_TRUE(Deliver(std::move(c.message))) << c.expected;
    // Exactly one event per answer: neither a silent handler nor a second slot firing would pass.
    ASSERT_EQ(heard.size(), 1u) << c.expected;
    EXPECT_EQ(heard[0], c.expected);
  }
  EXPECT_EQ(queue.Count(), 0);
}

TEST_F(FriendsModuleTest, MalformedAnswersAndNoticesFireNothing) {
  PxList longNameList;
  // Twenty characters, the same text that is cut to 15 in a remove answer. In an ignore list it is
  // refused instead, so the two paths must not share one rule.
  longNameList.AddString("abcdefghijklmnopqrst");
  PxList peerShort;
  peerShort.AddString("zoe");
  PxList packet;
  // The packet states five bytes but carries three. Trusting the stated length would read past the
  // data.
  PxAddRawInt(packet, 5);
  packet.AddBinary(reinterpret_cast<const std::uint8_t*>("abc"), 3);
  peerShort.AddList(packet);
  PxList wrongUpdate;  // the first value is a number, not four raw bytes
  wrongUpdate.AddString("zoe");
  wrongUpdate.AddInt(1);
  PxList badError = Id(78);  // a failure without its error binary
  badError.AddList(PxList());
  PxList ignoredLong;
  ignoredLong.AddString("abcdefghijklmnopqrst");

  std::vector<std::unique_ptr<PxMessage>> messages;
  messages.push_back(Success(79, &longNameList));  // an ignore name over 15 is refused
  messages.push_back(std::make_unique<PxMessage>(90, peerShort, 0));
  messages.push_back(std::make_unique<PxMessage>(74, wrongUpdate, 0));
  messages.push_back(std::make_unique<PxMessage>(39, badError, 0));
  messages.push_back(std::make_unique<PxMessage>(85, ignoredLong, 0));
  for (auto& message : messages) {
    // The id is copied first because the message is moved away before the failure text is built.
    const int id = message->id;
    EXPECT_FALSE(Deliver(std::move(message))) << id;
  }
  EXPECT_TRUE(heard.empty());
  // A refused message must still leave the queue, or the next Peek would find it again.
  EXPECT_EQ(queue.Count(), 0);
}

TEST_F(FriendsModuleTest, NoticesCarryTheirFieldsAndOptionalTexts) {
  PxList update;
  update.AddString("zoe");
  PxAddRawInt(update, 7);
  update.AddString("group");
  PxAddRawInt(update, -1);
  // 0x01020304 is 16909060. Reading the bytes in the reverse order would give 67305985, so this
  // value pins the byte order, and the -1 above pins the sign.
  PxAddRawInt(update, 0x01020304);
  EXPECT_TRUE(Deliver(std::make_unique<PxMessage>(74, update, 0)));
  // The sixth element is optional: the first delivery ends after five and reports an empty text,
  // the second reports "where".
  update.AddString("where");
  EXPECT_TRUE(Deliver(std::make_unique<PxMessage>(74, update, 0)));

  PxList peer;
  peer.AddString("zoe");
  PxList packet;
  // Here the stated length matches the five bytes of "hello", unlike the malformed packet above.
  PxAddRawInt(packet, 5);
  packet.AddBinary(reinterpret_cast<const std::uint8_t*>("hello"), 5);
  peer.AddList(packet);
  EXPECT_TRUE(Deliver(std::make_unique<PxMessage>(90, peer, 0)));

  PxList found;
  found.AddString("zoe");
  PxAddRawInt(found, 3);
  EXPECT_TRUE(Deliver(Success(8, &found)));
  // A failed search has no player to report, so the slot gets an empty name and the value 0. That
  // is why two spaces stand together in the expected line.
  EXPECT_TRUE(Deliver(Failure(8, 13)));

  EXPECT_EQ(heard, (std::vector<std::string>{
                       "update zoe 7 group -1 16909060 []",
                       "update zoe 7 group -1 16909060 [where]",
                       "peer zoe hello",
                       "search & 0 zoe 3 []",
                       "search ' 13  0 []",
                   }));
}

TEST_F(FriendsModuleTest, ANoticeUnderAnotherIdAndUnknownKeysAreDropped) {
  // A success answering id 74 is not an update notice.
  PxString name("zoe");
  // The answer is filed under key 74, the same as a real update notice, so the key alone would
  // pick the update handler. Its message id is 38, and the handler must refuse it on that.
  EXPECT_FALSE(Deliver(Success(74, &name)));
  PxList anything;
  anything.AddString("x");
  // No handler exists for key 200. The message is still taken off the queue and Handle returns
  // false.
  EXPECT_FALSE(Deliver(std::make_unique<PxMessage>(200, anything, 0)));
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(queue.Count(), 0);
}

TEST(FriendsModuleAttach, TheFirstLinkIsKeptAndRequestsNeedOne) {
  PxFriendsModule module;
  // With no link attached the request is refused.
  EXPECT_FALSE(module.Send(75, PxList()));
  PxModuleClient first, second;
  PxKeyedQueue queue;
  EXPECT_TRUE(module.Attach(&first, &queue));
  // A second attach must fail and leave the first link in use; replacing it takes a Reset.
  EXPECT_FALSE(module.Attach(&second, &queue));
  EXPECT_EQ(module.Link(), &first);
  // Reset forgets the link. The module only points to the client and does not own it, so nothing
  // is left pointing at it when it goes out of scope.
  module.Reset();
  EXPECT_EQ(module.Link(), nullptr);
}

}  // namespace friends_module_test
}  // namespace qv
