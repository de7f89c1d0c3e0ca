#include "game/engine_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

using K = EngineLineKind;

EngineAnswer Answer(int game, K kind, std::string text) {
  EngineAnswer a;
  a.guid[0] = static_cast<std::uint8_t>(game);
  a.output.kind = kind;
  a.output.text = std::move(text);
  return a;
}

class AnswerQueue : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateEngineAnswerQueue()); }
  void TearDown() override {
    DestroyEngineAnswerQueue();
    SetEngineAnswerPause(false);
  }
  // A dispatcher that records the texts it saw; moves stop the tick.
  EngineAnswerDispatcher Recorder() {
    return [this](EngineAnswer& a) {
      seen.push_back(a.output.text);
      return a.output.kind == K::kMove ? 0 : 1;
    };
  }
  std::vector<std::string> seen;
};

TEST_F(AnswerQueue, OneMovePerTickAndWhatFollowsItWaits) {
  QueueEngineAnswer(Answer(1, K::kThinking, "t1"));
  QueueEngineAnswer(Answer(1, K::kMove, "m1"));
  QueueEngineAnswer(Answer(1, K::kThinking, "t2"));
  QueueEngineAnswer(Answer(1, K::kMove, "m2"));
  QueueEngineAnswer(Answer(1, K::kText, "x"));
  EXPECT_TRUE(DrainEngineAnswers(Recorder()));
  EXPECT_EQ(seen, (std::vector<std::string>{"t1", "m1"}));
  EXPECT_TRUE(DrainEngineAnswers(Recorder()));
  EXPECT_EQ(seen, (std::vector<std::string>{"t1", "m1", "t2", "m2"}));
  EXPECT_TRUE(DrainEngineAnswers(Recorder()));
  EXPECT_EQ(seen.back(), "x");
  EXPECT_EQ(EngineAnswerCount(), 0u);
  EXPECT_FALSE(QueueEngineAnswer(Answer(1, K::kLog, "-> log")));
}

TEST_F(AnswerQueue, PauseHoldsAnswersAndTheTickBack) {
  QueueEngineAnswer(Answer(1, K::kThinking, "t1"));
  EXPECT_FALSE(SetEngineAnswerPause(true));
  EXPECT_FALSE(DrainEngineAnswers(Recorder()));  // no clock tick either
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(SetEngineAnswerPause(false));  // the previous value, for restoring
  EXPECT_TRUE(DrainEngineAnswers(Recorder()));
  EXPECT_EQ(seen, std::vector<std::string>{"t1"});

  // A dispatcher that opens a modal dialog pauses the rest of the tick.
  QueueEngineAnswer(Answer(1, K::kText, "a"));
  QueueEngineAnswer(Answer(1, K::kText, "b"));
  bool previous = false;
  EXPECT_FALSE(DrainEngineAnswers([&](EngineAnswer& a) {
    seen.push_back(a.output.text);
    previous = SetEngineAnswerPause(true);
    return 1;
  }));
  EXPECT_EQ(seen.back(), "a");
  SetEngineAnswerPause(previous);
  EXPECT_TRUE(DrainEngineAnswers(Recorder()));
  EXPECT_EQ(seen.back(), "b");
}

TEST_F(AnswerQueue, PurgeRemovesOneGameAndKeepsTheOrderOfTheRest) {
  QueueEngineAnswer(Answer(1, K::kText, "a1"));
  QueueEngineAnswer(Answer(2, K::kText, "b1"));
  QueueEngineAnswer(Answer(1, K::kMove, "a2"));
  QueueEngineAnswer(Answer(2, K::kText, "b2"));
  GameGuid one = {};
  one[0] = 1;
  PurgeEngineAnswers(&one);
  EXPECT_TRUE(DrainEngineAnswers(Recorder()));
  EXPECT_EQ(seen, (std::vector<std::string>{"b1", "b2"}));
  QueueEngineAnswer(Answer(3, K::kText, "c"));
  PurgeEngineAnswers(nullptr);
  EXPECT_EQ(EngineAnswerCount(), 0u);
}

TEST_F(AnswerQueue, AMovePutBackWaitsForTheNextTickInsteadOfSpinning) {
  QueueEngineAnswer(Answer(1, K::kMove, "m"));
  int calls = 0;
  const EngineAnswerDispatcher deferring = [&](EngineAnswer& a) {
    ++calls;
    QueueEngineAnswer(a);  // the mentor is busy: try again later
    return 1;
  };
  EXPECT_TRUE(DrainEngineAnswers(deferring));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(DrainEngineAnswers(deferring));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(EngineAnswerCount(), 1u);
}

TEST_F(AnswerQueue, ReaderThreadsAppendWhileTheMainThreadDrains) {
  constexpr int kPerThread = 500;
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i)
        QueueEngineAnswer(Answer(t, K::kThinking, std::to_string(i)));
    });
  std::vector<int> last(3, -1);
  int handled = 0;
  const EngineAnswerDispatcher check = [&](EngineAnswer& a) {
    const int n = std::stoi(a.output.text);
    EXPECT_EQ(n, last[a.guid[0]] + 1);  // each engine's answers in order
    last[a.guid[0]] = n;
    ++handled;
    return 1;
  };
  while (handled < 3 * kPerThread)
    DrainEngineAnswers(check);
  for (auto& r : readers)
    r.join();
  EXPECT_EQ(EngineAnswerCount(), 0u);
}

TEST(AnswerQueueLife, WithoutAQueueNothingIsQueuedOrFound) {
  DestroyEngineAnswerQueue();
  EXPECT_FALSE(QueueEngineAnswer(Answer(1, K::kText, "lost")));
  EXPECT_FALSE(TakeEngineAnswer().has_value());
  EXPECT_EQ(PollEngineAnswer(nullptr), 0);
  EXPECT_FALSE(DestroyEngineAnswerQueue());
}

}  // namespace
}  // namespace qv
