// The frame task lists: the entry a finished step belongs to is the one that
// goes, also when another entry has the same kind and owner tag (a voice
// winding down while the next one builds), and the pass flag.
#include "app/frame_tasks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

class FrameTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFrameTasks();
    CreateFrameTaskList(0);
  }
  void TearDown() override { ResetFrameTasks(); }

  FrameTask Task(const char* name, int stepsLeft) {
    FrameTask task;
    task.kind = 11;
    task.ownerTag = 10;
    auto* left = new int(stepsLeft);
    owned.emplace_back(left);
    task.step = [left](void*) { return --*left <= 0 ? 1 : 0; };
    task.finish = [this, name](void*) { finished.push_back(name); };
    return task;
  }

  std::vector<std::unique_ptr<int>> owned;
  std::vector<std::string> finished;
};

TEST_F(FrameTasksTest, TheEntryThatFinishedIsTheOneRemoved) {
  FrameTask* older = AddFrameTask(0, Task("older", 3));
  FrameTask* newer = AddFrameTask(0, Task("newer", 1));
  RunFrameTasks(0);
  EXPECT_EQ(finished, std::vector<std::string>{"newer"});
  ASSERT_EQ(FrameTaskCount(0), 1);
  EXPECT_EQ(FindFrameTask(nullptr, 0, 0, 0, 0), older);
  (void)newer;
  // Found and removed by its data as well.
  int data = 0;
  older->data = &data;
  EXPECT_EQ(FindFrameTaskOf(0, 11, 10, &data), older);
  EXPECT_EQ(FindFrameTaskOf(0, 11, 10, nullptr), nullptr);
  RemoveFrameTaskEntry(0, older);
  EXPECT_EQ(finished, (std::vector<std::string>{"newer", "older"}));
  EXPECT_EQ(FrameTaskCount(0), 0);
}

TEST_F(FrameTasksTest, ThePassFlagIsSetOnlyWhileThePassRuns) {
  CreateFrameTaskList(1);
  std::vector<bool> seen;
  FrameTask probe;
  probe.step = [&seen](void*) {
    seen.push_back(FrameTasksRunning());
    return 0;
  };
  AddFrameTask(0, probe);
  AddFrameTask(1, probe);
  EXPECT_FALSE(FrameTasksRunning());
  RunFrameTaskPass();
  EXPECT_FALSE(FrameTasksRunning());
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace qv
