/*
 * Starts worker threads under fixed names and checks how they end, who gets called, and when a
 * name is free again. A thread calls its step function until that returns 0, which leads to the
 * finish callback, or until it is stopped, which leads to the cleanup callback. The tests count
 * these calls in a Job on their own stack that the worker reaches through a bare pointer, so a
 * thread must have ended before its Job goes out of scope. The message hook and the cleanup wait
 * are global and have to be put back by the test that changes them.
 */
#include "app/named_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// Tests the condition before the deadline, so one that is already true succeeds even with no time
// left.
template <typename Pred>
bool WaitUntil(Pred pred, int ms = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// What the callbacks saw; shared with the worker, so every field is atomic.
struct Job {
  std::atomic<int> steps{0};
  std::atomic<int> finished{0};
  std::atomic<int> cleaned{0};
  // This and cleanup_result are plain ints, so they must be set before the thread starts and left
  // alone while it runs.
  int steps_to_finish = -1;  // -1: never finishes by itself
  int cleanup_result = 0;
};

// A step returns 1 to be called again and 0 to end: with steps_to_finish at 2, the first call
// gives 1 and the second 0. Endless jobs sleep briefly in each step instead of spinning. A cleanup
// result of 1 makes the ending thread wait for its owner's signal.
NamedThreadHandle StartJob(const std::string& name, Job& job) {
  return NamedThreadStart(
      name, &job,
      [](void* d) {
        auto* j = static_cast<Job*>(d);
        const int n = ++j->steps;
        if (j->steps_to_finish < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return j->steps_to_finish < 0 || n < j->steps_to_finish ? 1 : 0;
      },
      [](void* d) { ++static_cast<Job*>(d)->finished; },
      [](void* d) {
        auto* j = static_cast<Job*>(d);
        ++j->cleaned;
        return j->cleanup_result;
      });
}

TEST(NamedThreads, JobThatEndsByItselfIsFinishedNotCleanedUp) {
  Job job;
  job.steps_to_finish = 1;
  auto thread = StartJob("NOTATION_CHANGE", job);
  ASSERT_TRUE(thread);
  // The name disappears after the callbacks have run, so the counters are read only from here on.
  ASSERT_TRUE(WaitUntil([] { return !NamedThreadExists("NOTATION_CHANGE"); }));
  EXPECT_EQ(job.steps, 1);
  EXPECT_EQ(job.finished, 1);
  EXPECT_EQ(job.cleaned, 0);
  // The handle outlives the thread: queries answer 0 at once.
  const auto t0 = Clock::now();
  EXPECT_EQ(NamedThreadStop(thread, 5000), 0);
  EXPECT_LT(ElapsedMs(t0), 1000);
  EXPECT_EQ(IsNamedThreadRunning(thread), 0);
  EXPECT_EQ(NamedThreadStop(nullptr, 5000), 0);
  EXPECT_EQ(IsNamedThreadRunning(nullptr), 0);
}

TEST(NamedThreads, OneThreadPerName) {
  Job first;
  Job second;
  auto a = StartJob("NOTATION_CHANGE", first);
  ASSERT_TRUE(a);
  EXPECT_TRUE(NamedThreadExists("NOTATION_CHANGE"));
  EXPECT_EQ(IsNamedThreadRunning(a), 1);
  // A taken name gives an empty handle at once; the second job is neither queued nor run, as its
  // step count shows below.
  EXPECT_FALSE(StartJob("NOTATION_CHANGE", second));
  Job other;
  auto b = StartJob("QVANAL_THREAD", other);  // another name is free
  EXPECT_TRUE(b);
  EXPECT_EQ(NamedThreadStop(a, 5000), 1);
  EXPECT_EQ(NamedThreadStop(b, 5000), 1);
  EXPECT_EQ(second.steps, 0);
  // Once stopped the name is free again at once.
  EXPECT_FALSE(NamedThreadExists("NOTATION_CHANGE"));
  auto c = StartJob("NOTATION_CHANGE", second);
  EXPECT_TRUE(c);
  EXPECT_EQ(NamedThreadStop(c, 5000), 1);
}

TEST(NamedThreads, StopEndsAfterTheCurrentStepPromptly) {
  Job job;
  auto thread = StartJob("DrillBuildingThread", job);
  ASSERT_TRUE(thread);
  // Makes sure that the stop meets a job in full run and not one that has yet to start.
  ASSERT_TRUE(WaitUntil([&] { return job.steps > 3; }));
  const auto t0 = Clock::now();
  EXPECT_EQ(NamedThreadStop(thread, 10000), 1);
  EXPECT_LT(ElapsedMs(t0), 2000);  // signalled at the end, not waited out
  EXPECT_EQ(job.finished, 0);
  EXPECT_EQ(job.cleaned, 1);
  EXPECT_EQ(IsNamedThreadRunning(thread), 0);
  const int steps = job.steps;
  // Gives a thread that was still alive time to take more steps, which would change the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(job.steps, steps);
  EXPECT_EQ(NamedThreadStop(thread, 5000), 0);  // already ended
}

TEST(NamedThreads, ManyStartStopCyclesOnSeveralNames) {
  constexpr int kOwners = 4;
  constexpr int kCycles = 150;
  std::atomic<int> failures{0};
  std::vector<std::thread> owners;
  for (int o = 0; o < kOwners; ++o) {
    owners.emplace_back([o, &failures] {
      const std::string name = "OBK_PGN_IMPORT_" + std::to_string(o);
      for (int i = 0; i < kCycles; ++i) {
        Job job;
        // Cycles 0, 3, 6 and so on end after two steps and race with the stop, so either outcome
        // is accepted as long as exactly one callback ran.
        job.steps_to_finish = (i % 3 == 0) ? 2 : -1;
        auto thread = StartJob(name, job);
        if (!thread) {
          ++failures;
          continue;
        }
        const int stopped = NamedThreadStop(thread, 5000);
        // Either the stop caught it running, or it had finished by itself.
        const bool consistent = (stopped == 1 && job.finished + job.cleaned == 1) ||
                                (stopped == 0 && job.finished == 1 && job.cleaned == 0);
        if (!consistent) ++failures;
        // A stop that answers 1 promises a free name right away; after a 0 the name may linger for
        // a moment.
        if (NamedThreadExists(name) && stopped == 1) ++failures;
        // A job that finished by itself frees its name soon after.
        if (!WaitUntil([&] { return !NamedThreadExists(name); })) ++failures;
      }
    });
  }
  for (auto& t : owners)
    t.join();
  EXPECT_EQ(failures, 0);
}

TEST(NamedThreads, OwnerMayDropItsHandleWhileTheThreadRuns) {
  Job job;
  job.steps_to_finish = 50;
  StartJob("ZO2000_THREAD", job).reset();
  ASSERT_TRUE(WaitUntil([] { return !NamedThreadExists("ZO2000_THREAD"); }));
  EXPECT_EQ(job.steps, 50);
  EXPECT_EQ(job.finished, 1);
}

struct Messages {
  std::mutex lock;
  std::vector<std::string> seen;
};

TEST(NamedThreads, CleanupWaitTimeoutIsPostedNotShown) {
  Messages messages;
  SetNamedThreadMessageHook([&messages](const std::string& caption, const std::string& text) {
    std::lock_guard guard(messages.lock);
    messages.seen.push_back(caption + ": " + text);
  });
  SetNamedThreadCleanupWait(30);
  Job job;
  job.cleanup_result = 1;
  auto thread = StartJob("QVADVICE_THREAD", job);
  ASSERT_TRUE(thread);
  EXPECT_EQ(NamedThreadStop(thread, 5000), 1);
  {
    std::lock_guard guard(messages.lock);
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0], "ThreadAPI: Too much time waiting for the client to clean up!!!");
  }
  // The hook refers to the local messages and must be gone before they are. The long wait matters
  // to the next test, whose cleanup would otherwise give up after 30 ms.
  SetNamedThreadMessageHook({});
  SetNamedThreadCleanupWait(10000);
}

TEST(NamedThreads, OwnerSignalReleasesAWaitingCleanup) {
  Messages messages;
  SetNamedThreadMessageHook([&messages](const std::string& caption, const std::string&) {
    std::lock_guard guard(messages.lock);
    messages.seen.push_back(caption);
  });
  Job job;
  job.cleanup_result = 1;
  auto thread = StartJob("BITMAP_TIMER_THREAD", job);
  ASSERT_TRUE(thread);
  // Here 0 means that the 50 ms ran out, not that the thread had ended: its name is still taken.
  EXPECT_EQ(NamedThreadStop(thread, 50), 0);  // the cleanup waits for the owner
  EXPECT_TRUE(NamedThreadExists("BITMAP_TIMER_THREAD"));
  const auto t0 = Clock::now();
  NamedThreadSignal(thread);
  ASSERT_TRUE(WaitUntil([] { return !NamedThreadExists("BITMAP_TIMER_THREAD"); }));
  EXPECT_LT(ElapsedMs(t0), 5000);
  std::lock_guard guard(messages.lock);
  EXPECT_TRUE(messages.seen.empty());
  SetNamedThreadMessageHook({});
}

}  // namespace
}  // namespace qv
