#include <gtest/gtest.h>
#include <QApplication>
#include <QPointer>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/timers.h"
#include "platform/qt/loop_control.h"
#include "shell/main_loop.h"

namespace qv {
namespace {

// A clock the test moves by hand, in milliseconds.
std::uint64_t g_nowMs = 0;
std::uint64_t FakeNow() {
  return g_nowMs;
}

class MainLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetMainLoopState();
    g_nowMs = 1000;
    SetLoopProfiler(&profiler);
    SetLoopSleeper([this](int ms) { sleeps.push_back(ms); });
    SetMainLoopRunning(true);
    CreateAppState(QV_SOURCE_DIR);
  }
  void TearDown() override {
    FreeAppState();
    ResetMainLoopState();
    SetMainLoopRunning(true);
  }
  // One frame step after the given time since the last one.
  void StepAfter(std::uint64_t ms) {
    g_nowMs += ms;
    LimitFrameRate();
  }

  ProfileTimer profiler{TickCounter{FakeNow, 1000}};
  std::vector<int> sleeps;
};

TEST_F(MainLoopTest, FrameTimeIsClampedToASixtiethAndASixth) {
  // The profiler has not run yet: the time counts as a sixtieth.
  EXPECT_FLOAT_EQ(FrameSeconds(), kFrameCap);
  EXPECT_EQ(TheFrameStats().framesPerSecond, 0u);
  StartProfileFrame();
  StepBoardCamera(0);  // starts timing the frame
  g_nowMs += 2000;
  EXPECT_FLOAT_EQ(FrameSeconds(), kLateFrameLimit);
  EXPECT_EQ(TheFrameStats().framesPerSecond, 1u);  // 1 / 2 s rounded
  StartProfileFrame();
  StepBoardCamera(0);
  g_nowMs += 40;
  EXPECT_NEAR(FrameSeconds(), 0.040f, 1e-4);
  EXPECT_EQ(TheFrameStats().framesPerSecond, 25u);
}

TEST_F(MainLoopTest, FramesAtMostSixtyTimesASecondAndEnginePrioritySleepsTheRest) {
  std::vector<float> frames;
  MainLoopHooks hooks;
  hooks.stepBoard3D = [&](float seconds) { frames.push_back(seconds); };
  SetMainLoopHooks(hooks);
  LimitFrameRate();  // first step: the profiler starts
  EXPECT_TRUE(frames.empty());
  StepAfter(20);  // the profiler was never reset: 20 ms have gone by
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NEAR(frames[0], 0.020f, 1e-4);
  StepAfter(5);  // too early for a frame; engine priority 0 does not sleep
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_TRUE(sleeps.empty());

  SetEnginePriority(1);
  StepAfter(5);  // 10 ms since the frame: sleep the rest, 6.67 ms truncated
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(sleeps, std::vector<int>{6});
  StepAfter(2000);  // a long pause moves the board by a sixth of a second only
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FLOAT_EQ(frames[1], kLateFrameLimit);
  StepAfter(0);  // no time: counts as a sixtieth, no frame, no sleep
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(sleeps, std::vector<int>{6});

  SetMainLoopRunning(false);  // nothing happens once the loop has ended
  StepAfter(100);
  EXPECT_EQ(frames.size(), 2u);
}

// The statistics' shares of a frame: the board's step is its action, the
// drawing its render section, and only what comes after the drawing (the
// messages) its other time; each is taken when the next frame starts.
TEST_F(MainLoopTest, TheDrawingIsTimedAsTheFramesRenderShare) {
  MainLoopHooks hooks;
  hooks.stepBoard3D = [](float) {
    SwitchFrameProfiler(3);
    g_nowMs += 3;
  };
  hooks.renderBoard3D = [] { g_nowMs += 7; };
  SetMainLoopHooks(hooks);
  LimitFrameRate();
  StepAfter(20);  // the first frame: 3 ms step, 7 ms drawing
  StepAfter(10);  // 10 ms of messages, then the second frame starts
  const float sixtieth = 6000.0f;
  EXPECT_NEAR(TheFrameStats().renderShare, 0.007f * sixtieth, 0.01f);
  EXPECT_NEAR(TheFrameStats().otherShare, 0.010f * sixtieth, 0.01f);
}

TEST_F(MainLoopTest, TaskListsStepInOrderAndFinishWhatIsDone) {
  ASSERT_TRUE(CreateFrameTaskList(0));
  ASSERT_TRUE(CreateFrameTaskList(1));
  std::vector<std::string> log;
  auto task = [&](std::uint32_t kind, std::uint32_t tag, int doneAfter, const std::string& name) {
    auto calls = std::make_shared<int>(0);
    FrameTask entry;
    entry.kind = kind;
    entry.ownerTag = tag;
    entry.step = [&log, calls, doneAfter, name](void*) {
      log.push_back(name);
      return ++*calls >= doneAfter ? 1 : 0;
    };
    entry.finish = [&log, name](void*) { log.push_back("finish " + name); };
    return entry;
  };
  AddFrameTask(0, task(11, 10, 1, "voice"));  // done at once
  AddFrameTask(0, task(11, 20, 3, "voice2"));
  AddFrameTask(1, task(12, 10, 2, "lesson"));
  EXPECT_EQ(RunFrameTasks(0), 2);
  EXPECT_EQ(RunFrameTasks(1), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"voice", "finish voice", "voice2", "lesson"}));
  EXPECT_EQ(FrameTaskCount(0), 1);

  // Lookups by kind, tag, both; mode 0 the first; unknown modes find nothing.
  EXPECT_NE(FindFrameTask(nullptr, 0, 11, 0, 1), nullptr);
  EXPECT_NE(FindFrameTask(nullptr, 0, 0, 20, 2), nullptr);
  EXPECT_EQ(FindFrameTask(nullptr, 0, 11, 10, 3), nullptr);
  EXPECT_NE(FindFrameTask(nullptr, 1, 0, 0, 0), nullptr);
  EXPECT_EQ(FindFrameTask(nullptr, 1, 12, 10, 4), nullptr);

  // A step that removes a later entry: that entry is not stepped, its finish runs once.
  log.clear();
  FrameTask remover;
  remover.kind = 1;
  remover.ownerTag = 1;
  remover.step = [&](void*) {
    FrameTask key;
    key.kind = 11;
    key.ownerTag = 20;
    RemoveFrameTask(0, key);
    return 0;
  };
  ASSERT_TRUE(DestroyFrameTaskList(0));
  CreateFrameTaskList(0);
  AddFrameTask(0, remover);
  AddFrameTask(0, task(11, 20, 9, "late"));
  EXPECT_EQ(RunFrameTasks(0), 1);
  EXPECT_EQ(log, std::vector<std::string>{"finish late"});
  EXPECT_EQ(RunFrameTasks(5), 0);
}

TEST_F(MainLoopTest, CountersNeverGoBelowZeroAndRestoreOnlyWhatWasSaved) {
  EXPECT_EQ(SetContinuousFrames(false), 0);
  EXPECT_EQ(SetContinuousFrames(true), 1);
  EXPECT_FALSE(ChangeActivityLevel(false));
  EXPECT_EQ(ActivityLevel(), 0);
  EXPECT_TRUE(ChangeActivityLevel(true));
  SetActivityLevel(-2);  // nothing saved: unchanged
  EXPECT_EQ(ActivityLevel(), 1);
  SetActivityLevel(-1);
  EXPECT_EQ(ActivityLevel(), -1);
  SetActivityLevel(-2);
  EXPECT_EQ(ActivityLevel(), 1);
  SetActivityLevel(-2);
  EXPECT_EQ(ActivityLevel(), 1);
}

TEST_F(MainLoopTest, PassesRunTasksOnlyForContinuousFramesAndSleepByActivity) {
  CreateFrameTaskList(0);
  CreateFrameTaskList(1);
  int steps = 0;
  FrameTask counter;
  counter.kind = 12;
  counter.step = [&](void*) {
    ++steps;
    return 0;
  };
  AddFrameTask(1, counter);
  SetAppActive(1);
  MainLoopPass();
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(sleeps, std::vector<int>{10});  // idle pass
  sleeps.clear();
  SetContinuousFrames(true);
  MainLoopPass();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(sleeps, std::vector<int>{10});
  sleeps.clear();
  ChangeActivityLevel(true);  // a room animating: no sleep at all
  MainLoopPass();
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(sleeps.empty());
  SetAppActive(0);  // in the background: 15 ms more
  MainLoopPass();
  EXPECT_EQ(sleeps, std::vector<int>{15});
}

TEST_F(MainLoopTest, DeferredDeletesHappenInThePassAndQuitEndsTheLoop) {
  QPointer<QObject> doomed = new QObject;
  doomed->deleteLater();
  MainLoopPass();
  EXPECT_TRUE(doomed.isNull());

  int passes = 0;
  SetLoopSleeper([&](int) {
    if (++passes == 3) PostQuitMessage(0);
  });
  SetAppActive(1);
  EXPECT_EQ(RunMainLoop(), 1);
  EXPECT_FALSE(MainLoopRunning());
  EXPECT_EQ(passes, 3);
}

}  // namespace
}  // namespace qv
