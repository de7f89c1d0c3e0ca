// The module inbox: keys of answers and wrapped messages, taking by key
// wherever the message stands, and unreadable keys never blocking the head.
#include <gtest/gtest.h>

#include <thread>

#include "online/service/px_message.h"

namespace qv {
namespace {

// Pushes hand-built messages into a PxKeyedQueue and watches them through Peek, Take and Count.
// The small builders shape the bodies, and an origin number marks messages that share a key.
// Single messages come first, then order among several, unreadable ones, and a second thread
// posting while the test thread takes.
std::unique_ptr<PxMessage> Made(int id, const PxList& body) {
  return std::make_unique<PxMessage>(id, body, 0);
}

PxList Answer(std::uint8_t request) {
  PxList body;
  body.AddBinary(&request, 1);
  return body;
}

// Wrapped(2) gives [2] and Wrapped(38, 23) gives [38, [23]]; a negative answered leaves the inner
// list out.
PxList Wrapped(int kind, int answered = -1) {
  PxList body;
  body.AddInt(kind);
  if (answered >= 0) {
    PxList inner;
    inner.AddInt(answered);
    body.AddList(inner);
  }
  return body;
}

// An answer is keyed by the request in its body, as a byte or a number. A wrapper uses the inner
// number if its kind is 38 or 39, else the kind itself; 181 has an empty body and uses its own id.
TEST(PxKeyedQueue, KeysOfAnswersWrappedAndPlainMessages) {
  PxList decimalAnswer;
  decimalAnswer.AddInt(210);
  struct Case {
    int id;
    PxList body;
    std::uint16_t key;
  } cases[] = {
      {39, Answer(75), 75},           {38, decimalAnswer, 210}, {209, Wrapped(38, 23), 23},
      {204, Wrapped(2), 2},           {209, Wrapped(3), 3},     {181, PxList(), 181},
      {204, Wrapped(39, 1025), 1025},
  };
  for (const Case& c : cases) {
    PxKeyedQueue queue;
    queue.Push(Made(c.id, c.body));
    EXPECT_EQ(queue.Peek(), c.key) << "message " << c.id;
    EXPECT_NE(queue.Take(c.key), nullptr) << "message " << c.id;
    EXPECT_EQ(queue.Peek(), 0);
  }
}

TEST(PxKeyedQueue, TakesTheOldestMatchWhereverItStands) {
  PxKeyedQueue queue;
  EXPECT_EQ(queue.Peek(), 0);
  EXPECT_EQ(queue.Take(5), nullptr);
  queue.Push(std::make_unique<PxMessage>(181, PxList(), 1));
  queue.Push(std::make_unique<PxMessage>(38, Answer(98), 2));
  queue.Push(std::make_unique<PxMessage>(39, Answer(98), 3));
  queue.Push(Made(209, Wrapped(38, 23)));
  EXPECT_EQ(queue.Take(kPxKeyNone), nullptr);
  EXPECT_EQ(queue.Count(), 4);
  auto first = queue.Take(98);
  ASSERT_NE(first, nullptr);
  // Origin 2 was pushed before origin 3 under the same key, so it must come out first, past the
  // 181 at the head.
  EXPECT_EQ(first->origin, 2);
  // Key 209 takes a lobby message of any kind, as 23 would.
  EXPECT_NE(queue.Take(209), nullptr);
  EXPECT_EQ(queue.Take(98)->origin, 3);
  EXPECT_EQ(queue.Peek(), 181);
}

TEST(PxKeyedQueue, AMessageWithoutAReadableKeyIsDroppedNotLeftAtTheHead) {
  PxList notANumber;
  notANumber.AddBinary(reinterpret_cast<const std::uint8_t*>("ab"), 2);
  PxList wrapperWithoutList = Wrapped(38);
  PxKeyedQueue queue;
  queue.Push(Made(38, PxList()));
  queue.Push(Made(209, notANumber));
  // Kind 38 needs an inner list to name its key, so [38] alone has none.
  queue.Push(Made(204, wrapperWithoutList));
  queue.Push(Made(19, PxList()));
  EXPECT_EQ(queue.Peek(), 19);
  EXPECT_EQ(queue.Count(), 1);
}

TEST(PxKeyedQueue, PostsFromAnotherThreadAreAllTaken) {
  PxKeyedQueue queue;
  std::thread poster([&queue] {
    for (int i = 0; i < 500; ++i)
      queue.Push(std::make_unique<PxMessage>(200, PxList(), i));
  });
  int taken = 0;
  while (taken < 500) {
    if (auto message = queue.Take(200)) {
      // Origins count up from 0 in posting order, so this also proves that nothing is lost or
      // reordered.
      EXPECT_EQ(message->origin, taken);
      ++taken;
    } else {
      std::this_thread::yield();
    }
  }
  poster.join();
  EXPECT_EQ(queue.Peek(), 0);
}

}  // namespace
}  // namespace qv
