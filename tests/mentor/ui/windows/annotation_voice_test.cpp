// The Annotation window's spoken annotation on the sound layer's null output:
// Play, Pause and Stop follow the voice, and stepping onto an annotated move
// speaks by itself when the IVAVoice setting is on.
#include <QPushButton>

#include "../../../gui/qt_test_app.h"
#include "../../../shell/sound/voice_test_support.h"
#include "app/window_table.h"
#include "board/panels/panel_hooks.h"
#include "game/game_cursor.h"
#include "mentor/ui/windows/annotation_window.h"

namespace qv {
namespace {

class AnnotationVoiceTest : public SoundGameTest {
 protected:
  void SetUp() override {
    SoundGameTest::SetUp();
    PutSlot(6, "Data/TData/nla", {RawClip("good", 400), RawClip("fine", 400)});
    GamePanelHooks().slotShown = [](int) { return true; };
    for (const char* text : {"e4", "e5"}) {
      MoveRecord move;
      ASSERT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove));
      ASSERT_NE(AddMove(game, &move), nullptr);
    }
    SetGameMoveComment(game, MoveAt(game, 1), "{W:good}", 3, false);
    SetGameMoveComment(game, MoveAt(game, 2), "Symmetric.", 1, false);
    SetGameMoveComment(game, MoveAt(game, 2), "{W:fine}", 3, false);
    GoToPly(game, 1);
    window_ = std::make_unique<AnnotationWindow>();
    window_->OnGameEvent(kEventGameReplaced, game);
  }
  void TearDown() override {
    window_.reset();
    GamePanelHooks() = PanelHooks{};
    SoundGameTest::TearDown();
  }

  bool Enabled(QPushButton* b) const { return b->isEnabled(); }

  std::unique_ptr<AnnotationWindow> window_;
};

TEST_F(AnnotationVoiceTest, TheButtonsFollowTheSpokenAnnotation) {
  ASSERT_TRUE(window_->PlayButton()->isEnabled());
  window_->Play();
  ASSERT_NE(ActiveVoice(), nullptr);
  // Until the voice starts no button acts on it.
  EXPECT_FALSE(Enabled(window_->PlayButton()));
  EXPECT_FALSE(Enabled(window_->StopButton()));
  for (int i = 0; i < 5 && !Enabled(window_->StopButton()); ++i)
    Pass();
  EXPECT_TRUE(Enabled(window_->StopButton()));
  EXPECT_TRUE(Enabled(window_->PauseButton()));
  EXPECT_FALSE(Enabled(window_->PlayButton()));

  window_->Pause();
  EXPECT_TRUE(Enabled(window_->PlayButton()));
  EXPECT_FALSE(Enabled(window_->PauseButton()));
  window_->Play();  // resumes the paused voice
  EXPECT_TRUE(Enabled(window_->PauseButton()));
  EXPECT_FALSE(Enabled(window_->PlayButton()));

  window_->Stop();
  RunVoice();
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_TRUE(Enabled(window_->PlayButton()));
  EXPECT_FALSE(Enabled(window_->StopButton()));
}

TEST_F(AnnotationVoiceTest, SteppingOntoAnAnnotatedMoveSpeaksWithTheSettingOn) {
  TheAppSettings()->ivaVoice = 0;
  StepForward(game);
  window_->OnGameEvent(kEventMoveForward, game);
  EXPECT_EQ(ActiveVoice(), nullptr);

  StepBack(game, false);
  window_->OnGameEvent(kEventMoveTakenBack, game);
  TheAppSettings()->ivaVoice = 1;
  StepForward(game);
  window_->OnGameEvent(kEventMoveForward, game);
  EXPECT_NE(ActiveVoice(), nullptr);
  // A new game or position ends the old move's annotation.
  window_->OnGameEvent(kEventGameReplaced, game);
  RunVoice();
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_TRUE(Enabled(window_->PlayButton()));
}

}  // namespace
}  // namespace qv
