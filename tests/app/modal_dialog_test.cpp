/*
 * Runs dialogs against a fake game and checks in which order the game is held and let go, and for
 * which games the clock stops. The fake logs the calls that change something, and the tests
 * compare the whole log, so an extra call or a changed order fails. RunModalDialog wraps a
 * function, while ModalPause does its work between construction and destruction. Both reach the
 * game through one global hook pointer, which must be set first and must not outlast the fake
 * behind it.
 */
#include "app/modal_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

// Records every call; the game and the answer flag are plain fields.
class FakeGame : public ModalGameHooks {
 public:
  void SetModalState(int enable) override { log.push_back("modal" + std::to_string(enable)); }
  // Hands back the previous value, which the caller needs to restore the flag when dialogs are
  // nested.
  bool SetEngineAnswerPause(bool on) override {
    log.push_back(on ? "hold" : "release");
    const bool old = answersPaused;
    answersPaused = on;
    return old;
  }
  bool CurrentGame(ModalGameInfo& out) override {
    if (!hasGame) return false;
    out = game;
    return true;
  }
  void PauseClock(const ModalGameId& id) override {
    log.push_back("pause");
    EXPECT_EQ(id, game.id);
  }
  bool ResumeClock(const ModalGameId& id) override {
    log.push_back("resume");
    EXPECT_EQ(id, game.id);
    return gameStillOpen;
  }

  bool hasGame = true;
  bool gameStillOpen = true;
  bool answersPaused = false;
  // Unrated, with the clock running and the human to move: a game whose clock is paused unless a
  // test changes it.
  ModalGameInfo game{{1, 2, 3}, 0, false, false};
  std::vector<std::string> log;
};

class ModalDialogTest : public testing::Test {
 protected:
  void SetUp() override { SetModalGameHooks(&game_); }
  void TearDown() override { SetModalGameHooks(nullptr); }
  FakeGame game_;
};

// Answers are held before the clock stops and released only after it runs again, so the engine
// cannot answer in between.
TEST_F(ModalDialogTest, PausingGameHoldsAnswersAndPausesTheSideToMoveInOrder) {
  bool heldDuring = false;
  const int result = RunModalDialog(
      [&] {
        heldDuring = game_.answersPaused;
        return 7;
      },
      true);
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(heldDuring);
  EXPECT_EQ(game_.log,
            (std::vector<std::string>{"modal0", "hold", "pause", "modal1", "resume", "release"}));
}

TEST_F(ModalDialogTest, WithoutPauseOnlyTheModalStateChanges) {
  RunModalDialog([] { return 1; }, false);
  EXPECT_EQ(game_.log, (std::vector<std::string>{"modal0", "modal1"}));
}

TEST_F(ModalDialogTest, AnswerPauseGetsBackItsPreviousValue) {
  game_.answersPaused = true;  // an outer dialog holds the answers
  RunModalDialog([] { return 1; }, true);
  EXPECT_TRUE(game_.answersPaused);
  // The end of the inner pause must put back true, not plain false, or the outer dialog would lose
  // its hold.
  ModalPause outer(true, ModalPause::Rule::kMessageBox);
  { ModalPause inner(true, ModalPause::Rule::kMessageBox); }
  EXPECT_TRUE(game_.answersPaused);
}

TEST_F(ModalDialogTest, ClockRulesByGameAndRule) {
  struct Case {
    std::uint32_t flags;
    bool clockPaused;
    bool engineToMove;
    ModalPause::Rule rule;
    bool pauses;
  };
  const Case cases[] = {
      {0, false, false, ModalPause::Rule::kMessageBox, true},      // unrated: always
      {0x20, false, false, ModalPause::Rule::kMessageBox, false},  // rated, human to move
      {0x20, false, true, ModalPause::Rule::kMessageBox, true},    // rated, engine to move
      {0x10, false, false, ModalPause::Rule::kMessageBox, false},  // end-of-game processing
      {0x20, false, false, ModalPause::Rule::kDialog, true},       // dialogs pause any game
      {0x400, false, true, ModalPause::Rule::kMessageBox, false},  // online
      {0x400, false, true, ModalPause::Rule::kDialog, false},      // online
      {0, true, true, ModalPause::Rule::kMessageBox, false},       // already paused
  };
  for (const Case& c : cases) {
    FakeGame game;
    game.game.flags = c.flags;
    game.game.clockPaused = c.clockPaused;
    game.game.engineToMove = c.engineToMove;
    SetModalGameHooks(&game);
    // The clock resumes when the pause is destroyed, so the inner block has to end before the log
    // is searched.
    bool paused = false;
    {
      ModalPause pause(true, c.rule);
      paused = pause.PausedClock();
    }
    const bool resumed = std::find(game.log.begin(), game.log.end(), "resume") != game.log.end();
    EXPECT_EQ(paused, c.pauses) << "flags " << c.flags;
    EXPECT_EQ(resumed, c.pauses) << "flags " << c.flags;
  }
}

// Without a game the answers are still held and only the clock calls drop out; without hooks the
// dialog still runs and its result comes through.
TEST_F(ModalDialogTest, NoGameAndNoHooks) {
  game_.hasGame = false;
  RunModalDialog([] { return 0; }, true);
  EXPECT_EQ(game_.log, (std::vector<std::string>{"modal0", "hold", "modal1", "release"}));
  SetModalGameHooks(nullptr);
  EXPECT_EQ(RunModalDialog([] { return 3; }, true), 3);
}

}  // namespace
}  // namespace qv
