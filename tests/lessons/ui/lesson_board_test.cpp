// A lesson script on a room's real board view: its marks and moves appear,
// the board takes no piece meanwhile, and the end takes it all away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "app/frame_tasks.h"
#include "board/board_view.h"
#include "game/game_record.h"
#include "lessons/lesson_script.h"
#include "lessons/ui/install_lessons.h"

namespace qv {
namespace {

constexpr int kE2 = 100, kE4 = 68, kD5 = 51, kF3 = 85;

// A voice without sound whose commands are all due at once.
class SilentVoice : public ScriptVoice {
 public:
  SilentVoice(std::vector<std::string> commands, std::vector<int>& events)
      : commands_(std::move(commands)), events_(events) {}
  int StateWord() const override { return state_; }
  void SetStateWord(int word) override { state_ = word; }
  std::size_t CommandCount() const override { return commands_.size(); }
  std::uint32_t CommandDueMs(std::size_t) const override { return 0; }
  const std::string& CommandText(std::size_t i) const override { return commands_[i]; }
  int DataSlot() const override { return 9999; }
  bool LocksBoardInput() const override { return true; }
  int StartSound() override { return 0; }
  VoiceClock SoundClock(std::uint32_t&) override { return VoiceClock::kSilent; }
  bool SoundRunning() override { return false; }
  void Pause() override {}
  void Resume() override {}
  bool StillLive() const override { return true; }
  void NotifyOwner(int event) override { events_.push_back(event); }
  void NotifyOwnerText(const std::string&) override {}
  void Finish() override { delete this; }

 private:
  int state_ = 0;
  std::vector<std::string> commands_;
  std::vector<int>& events_;
};

int EditorHandler(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return 2;
}

class LessonBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFrameTasks();
    InstallLessons();
    game = CreateGame(0x100, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    SetCurrentGame(game);
    view.SetPosition(&game->board);
    view.SetEventHandler(EditorHandler, 3);
    SetCurrentBoardView(&view);
  }
  void TearDown() override {
    SetCurrentBoardView(nullptr);
    SetCurrentGame(nullptr);
    DestroyGame(game);
    ResetFrameTasks();
    TheLessonScriptServices() = {};
  }

  BoardView view{1, false};
  GameRecord* game = nullptr;
  std::vector<int> events;
};

TEST_F(LessonBoardTest, MarksAppearWhileTheScriptPlaysAndGoAtItsEnd) {
  auto* voice =
      new SilentVoice({"A:Re2e4", "H:e4d5", "G:WNf3", "Sx:e2e4", "K:Look", "D:1000"}, events);
  ASSERT_EQ(StartLessonScript(voice, nullptr, game), 1);
  EXPECT_NE(view.EventHandler(), EditorHandler);
  for (int i = 0; i < 6; ++i)
    RunFrameTaskPass();
  EXPECT_EQ(view.Arrows()->count, 1);
  EXPECT_EQ(view.HighlightAt(kE4), 2u);
  EXPECT_EQ(view.HighlightAt(kD5), 2u);
  EXPECT_EQ(view.GhostAt(kF3), kWhite | kKnight);
  EXPECT_EQ(view.PieceAt(kE4), kWhite | kPawn);
  EXPECT_EQ(view.PieceAt(kE2), 255);

  StopLessonScript(voice);
  EXPECT_EQ(events, (std::vector<int>{0, 1}));
  EXPECT_EQ(view.Arrows()->count, 0);
  EXPECT_EQ(view.HighlightAt(kE4), 0u);
  EXPECT_EQ(view.GhostAt(kF3), 255);
  EXPECT_EQ(view.PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view.PieceAt(kE4), 255);
  EXPECT_EQ(view.EventHandler(), EditorHandler);
  EXPECT_EQ(view.EventHandlerData(), 3);
  EXPECT_EQ(ContinuousFrames(), 0);
}

TEST_F(LessonBoardTest, ALockedBoardOrAViewOfNoRoomTakesNoScript) {
  view.SetScriptBoardLocked(true);
  auto* voice = new SilentVoice({"H:e4", "A:Re2e4"}, events);
  ASSERT_EQ(StartLessonScript(voice, nullptr, game), 1);
  RunFrameTaskPass();
  RunFrameTaskPass();
  EXPECT_EQ(view.HighlightAt(kE4), 0u);
  EXPECT_EQ(view.Arrows()->count, 0);
  StopLessonScript(voice);

  BoardView stray(1, false);
  EXPECT_EQ(ScriptBoardOf(&stray), nullptr);
  EXPECT_EQ(ScriptBoardOf(nullptr)->View(), &view);
}

}  // namespace
}  // namespace qv
