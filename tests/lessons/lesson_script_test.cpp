// The lesson-script player with a voice of the test's own: how long it plays,
// what pause, skip and stop do, and that the owner hears the start and the
// end once and the voice is finished once.
#include "lessons/lesson_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_tasks.h"

namespace qv {
namespace {

class FakeVoice : public ScriptVoice {
 public:
  FakeVoice(std::vector<std::string>& log, int soundStart, int lastCommand)
      : log_(log), soundStart_(soundStart), last_(lastCommand) {}
  int StateWord() const override { return state; }
  void SetStateWord(int word) override { state = word; }
  std::int32_t LastCommandMs() const override { return last_; }
  int StartSound() override { return soundStart_; }
  bool SoundRunning() override { return soundRunning; }
  void NotifyOwner(int event) override { log_.push_back("owner " + std::to_string(event)); }
  void Finish() override {
    log_.push_back("finish");
    delete this;
  }

  int state = 16;
  bool soundRunning = true;

 private:
  std::vector<std::string>& log_;
  int soundStart_;
  std::int32_t last_;
};

class LessonScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFrameTasks();
    SetLessonScriptClock([this] { return now; });
  }
  void TearDown() override {
    ResetFrameTasks();
    SetLessonScriptClock({});
  }
  bool Playing() { return FrameTaskCount(kLessonPlayerList) == 1; }

  std::int64_t now = 50;
  std::vector<std::string> log;
};

TEST_F(LessonScriptTest, ASilentScriptEndsAtItsLastCommand) {
  auto* voice = new FakeVoice(log, 0, 700);
  ASSERT_EQ(StartLessonScript(voice, nullptr, nullptr), 1);
  EXPECT_EQ(voice->state, kScriptPlaying);
  EXPECT_EQ(ContinuousFrames(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"owner 0"});
  now += 699;
  RunFrameTaskPass();
  EXPECT_TRUE(Playing());
  // A pause holds the script's time.
  voice->state |= kScriptPaused;
  RunFrameTaskPass();
  now += 5000;
  RunFrameTaskPass();
  voice->state &= ~kScriptPaused;
  RunFrameTaskPass();
  EXPECT_TRUE(Playing());
  now += 1;
  RunFrameTaskPass();
  EXPECT_FALSE(Playing());
  EXPECT_EQ(ContinuousFrames(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"owner 0", "owner 1", "finish"}));
}

TEST_F(LessonScriptTest, AScriptWithSoundEndsWithIt) {
  auto* voice = new FakeVoice(log, 1, 0);
  ASSERT_EQ(StartLessonScript(voice, nullptr, nullptr), 1);
  now += 100000;
  RunFrameTaskPass();
  EXPECT_TRUE(Playing());
  voice->soundRunning = false;
  RunFrameTaskPass();
  EXPECT_FALSE(Playing());
  EXPECT_EQ(log.back(), "finish");
}

TEST_F(LessonScriptTest, SkipStopAndAFailedStartEndTheScript) {
  auto* skipped = new FakeVoice(log, 1, 0);
  StartLessonScript(skipped, nullptr, nullptr);
  skipped->state = kScriptSkipping;
  RunFrameTaskPass();
  EXPECT_FALSE(Playing());

  log.clear();
  auto* flagged = new FakeVoice(log, 1, 0);
  StartLessonScript(flagged, nullptr, nullptr);
  SetLessonScriptStop(flagged->player);
  RunFrameTaskPass();
  EXPECT_FALSE(Playing());
  EXPECT_EQ(log, (std::vector<std::string>{"owner 0", "owner 1", "finish"}));

  log.clear();
  auto* stopped = new FakeVoice(log, 0, 10000);
  StartLessonScript(stopped, nullptr, nullptr);
  StopLessonScript(stopped);
  EXPECT_FALSE(Playing());
  EXPECT_EQ(log, (std::vector<std::string>{"owner 0", "owner 1", "finish"}));

  // A sound that should have played and did not: no start, the owner hears the end.
  log.clear();
  EXPECT_EQ(StartLessonScript(new FakeVoice(log, -1, 0), nullptr, nullptr), 0);
  EXPECT_FALSE(Playing());
  EXPECT_EQ(ContinuousFrames(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"owner 1", "finish"}));
}

}  // namespace
}  // namespace qv
