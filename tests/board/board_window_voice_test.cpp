// The board window and the voice: when the program goes to the background a
// voice still speaking is skipped to its end, while a paused one waits.
#include <gtest/gtest.h>

#include "../shell/sound/voice_test_support.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "platform/qt/app_event.h"

namespace qv {
namespace {

class BoardWindowVoiceTest : public SoundGameTest {
 protected:
  void SetUp() override {
    SoundGameTest::SetUp();
    PutSlot(7, "Data/TData/moves", {RawClip("e2", 400), RawClip("e4", 400)});
    window_ = std::make_unique<BoardWindow>(nullptr);
  }
  void TearDown() override {
    window_.reset();
    SoundGameTest::TearDown();
  }
  VoiceRequest* Playing() {
    VoiceRequest* request = PlayVoiceUngated(7, "{W:e2}{W:e4}", "");
    for (int i = 0; i < 3; ++i)
      Pass();
    return request;
  }

  std::unique_ptr<BoardWindow> window_;
};

TEST_F(BoardWindowVoiceTest, DeactivationSkipsASpeakingVoiceButNotAPausedOne) {
  VoiceRequest* voice = Playing();
  ASSERT_EQ(ActiveVoice(), voice);
  // Activation leaves the voice alone.
  EXPECT_EQ(SendAppMessage(window_.get(), WM_QV_APPACTIVATE, 1, 0), 0);
  EXPECT_EQ(VoiceState(voice), kVoicePlaying);

  ASSERT_EQ(PauseVoice(voice), 1);
  window_->OnAppActivate(false);
  EXPECT_EQ(VoiceState(voice) & kVoiceSkipping, 0);
  ASSERT_EQ(ResumeVoice(voice), 1);

  SendAppMessage(window_.get(), WM_QV_APPACTIVATE, 0, 0);
  EXPECT_EQ(VoiceState(voice), kVoiceSkipping);
  Pass();
  EXPECT_EQ(ActiveVoice(), nullptr);
}

}  // namespace
}  // namespace qv
