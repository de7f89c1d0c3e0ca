#include "shell/game/modal_game_pause.h"

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "game/chess_clock.h"
#include "game/engine_answer.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

// What the program sees while a modal window is up.
struct During {
  bool answersHeld = false;
  bool clockPaused = false;
  int depth = 0;
};

// A current game in progress, with the program's pause hook installed.
class ModalGamePauseTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallModalGamePause();
    SetEngineAnswerPause(false);
    game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 16, 1, 0);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(RegisterGame(game, 1));
    SetCurrentGame(game);
    ResumeClock(*game);
    ASSERT_FALSE(IsClockPaused(*game));
  }
  void TearDown() override {
    DestroyAllGames();
    SetEngineAnswerPause(false);
    SetModalPauseHook({});
    SetMessageBoxObserver(nullptr);
    ClearMessageBoxAnswers();
  }

  // Runs a dialog modally and notes the state while it is up; `inside` runs
  // within the dialog before it ends.
  During RunDialog(bool pauseGame, ModalPauseRule rule, const std::function<void()>& inside = {}) {
    QDialog dialog;
    During during;
    QTimer::singleShot(0, &dialog, [&] {
      during = Now();
      if (inside) inside();
      dialog.accept();
    });
    RunModalDialog(&dialog, pauseGame, rule);
    return during;
  }
  During Now() const {
    return {EngineAnswersPaused(), game != nullptr && IsClockPaused(*game), ModalDepth()};
  }

  GameRecord* game = nullptr;
};

TEST_F(ModalGamePauseTest, ClockAndAnswerRulesByGameAndWindow) {
  struct Case {
    std::uint32_t flags;
    bool clockPaused;
    bool engineToMove;
    ModalPauseRule rule;
    bool pausesClock;
    bool holdsAnswers;
  };
  using enum ModalPauseRule;
  const Case cases[] = {
      {0, false, false, kMessageBox, true, true},              // unrated: always
      {kRatedGame, false, false, kMessageBox, true, true},     // rated, human to move
      {kRatedGame, false, true, kMessageBox, true, true},      // rated, engine to move
      {kBindingClock, false, false, kMessageBox, true, true},  // the user's clock too
      {kRatedGame, false, false, kDialog, true, true},         // dialogs pause any game
      {kOnlineGame, false, true, kMessageBox, false, true},    // online
      {kOnlineGame, false, true, kDialog, false, false},       // online
      {0, true, true, kMessageBox, false, true},               // already paused
      {0, true, true, kDialog, false, false},                  // already paused
  };
  for (const Case& c : cases) {
    game->flags = c.flags;
    game->white.kind = c.engineToMove ? kEnginePlayer : kHumanPlayer;
    game->black.kind = game->white.kind;
    if (c.clockPaused) PauseClock(*game);
    const During during = RunDialog(true, c.rule);
    const During after = Now();
    EXPECT_EQ(during.clockPaused, c.clockPaused || c.pausesClock) << "flags " << c.flags;
    EXPECT_EQ(during.answersHeld, c.holdsAnswers) << "flags " << c.flags;
    EXPECT_EQ(during.depth, 1);
    EXPECT_EQ(after.clockPaused, c.clockPaused) << "flags " << c.flags;
    EXPECT_FALSE(after.answersHeld);
    EXPECT_EQ(after.depth, 0);
    ResumeClock(*game);
  }
}

TEST_F(ModalGamePauseTest, WithoutPauseOnlyTheModalStateChanges) {
  const During during = RunDialog(false, ModalPauseRule::kMessageBox);
  EXPECT_FALSE(during.answersHeld);
  EXPECT_FALSE(during.clockPaused);
  EXPECT_EQ(during.depth, 1);
}

TEST_F(ModalGamePauseTest, AnswerPauseGetsBackItsPreviousValue) {
  // A window inside another one leaves the outer one's hold in place...
  During innerBox;
  RunDialog(true, ModalPauseRule::kDialog, [&] {
    RunDialog(true, ModalPauseRule::kMessageBox);
    innerBox = Now();
  });
  EXPECT_TRUE(innerBox.answersHeld);
  EXPECT_TRUE(innerBox.clockPaused);
  EXPECT_FALSE(Now().answersHeld);
  // ...and a hold that was on before any window stays on, for both rules and
  // also when the game is gone.
  SetEngineAnswerPause(true);
  RunDialog(true, ModalPauseRule::kDialog);
  EXPECT_TRUE(EngineAnswersPaused());
  RunDialog(true, ModalPauseRule::kMessageBox);
  EXPECT_TRUE(EngineAnswersPaused());
  DestroyAllGames();
  game = nullptr;
  RunDialog(true, ModalPauseRule::kMessageBox);
  EXPECT_TRUE(EngineAnswersPaused());
}

TEST_F(ModalGamePauseTest, WithoutAGameOnlyMessageBoxesHoldTheAnswers) {
  DestroyAllGames();
  game = nullptr;
  EXPECT_FALSE(RunDialog(true, ModalPauseRule::kDialog).answersHeld);
  EXPECT_TRUE(RunDialog(true, ModalPauseRule::kMessageBox).answersHeld);
  EXPECT_FALSE(EngineAnswersPaused());
}

TEST_F(ModalGamePauseTest, AWindowThatDestroysTheGameDoesNotLeaveTheAnswersPaused) {
  const During during = RunDialog(true, ModalPauseRule::kMessageBox, [&] {
    UnregisterGame(game);
    DestroyGame(game);
    game = nullptr;
  });
  EXPECT_TRUE(during.answersHeld);
  EXPECT_FALSE(EngineAnswersPaused());
}

TEST_F(ModalGamePauseTest, ModalMessageBoxPausesTheGameWhileUp) {
  struct Case {
    std::uint32_t flags;
    bool engineToMove;
    bool clockPausedDuring;
  };
  const Case cases[] = {{0, false, true},
                        {kRatedGame, false, true},
                        {kRatedGame, true, true},
                        {kOnlineGame, true, false}};
  for (const Case& c : cases) {
    game->flags = c.flags;
    game->white.kind = c.engineToMove ? kEnginePlayer : kHumanPlayer;
    game->black.kind = game->white.kind;
    During during;
    SetMessageBoxObserver([&](MessageBoxDialog&) { during = Now(); });
    AnswerNextMessageBox(kIdOk);
    ShowMessageBox("Pause", kMbOk);
    EXPECT_TRUE(during.answersHeld);
    EXPECT_EQ(during.clockPaused, c.clockPausedDuring) << c.flags;
    EXPECT_EQ(during.depth, 1);
    EXPECT_FALSE(IsClockPaused(*game));
    EXPECT_EQ(ModalDepth(), 0);
    EXPECT_FALSE(EngineAnswersPaused());

    // A box shown while a dialog holds the answers leaves them held.
    SetEngineAnswerPause(true);
    AnswerNextMessageBox(kIdOk);
    ShowMessageBox("Inner", kMbOk);
    EXPECT_TRUE(EngineAnswersPaused());
    SetEngineAnswerPause(false);
  }
}

}  // namespace
}  // namespace qv
