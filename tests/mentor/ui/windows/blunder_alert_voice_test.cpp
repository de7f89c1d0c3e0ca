// The Blunder Alert speaks its explanation: "Why?" reads "Play" once the
// explanation is there, "Stop" while it is heard, and "Play" again when it
// is stopped or has ended.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>

#include "../../../gui/qt_test_app.h"
#include "../../../shell/sound/voice_test_support.h"
#include "app/text_table.h"
#include "game/engine/mentor_services.h"
#include "game/engine_answer.h"
#include "mentor/ui/windows/blunder_alert.h"
#include "mentor/ui/windows/install_mentor_windows.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

class BlunderAlertVoiceTest : public SoundGameTest {
 protected:
  void SetUp() override {
    SoundGameTest::SetUp();
    PutSlot(6, "Data/TData/mentor", {RawClip("q1", 400)});
    TheMentorServices() = MentorServices{};
    InstallMentorWindows();
  }
  void TearDown() override {
    if (BlunderAlertDialog* alert = CurrentBlunderAlert()) alert->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetEngineAnswerPause(false);
    ResetModalState();
    TheMentorServices() = MentorServices{};
    SoundGameTest::TearDown();
  }
};

TEST_F(BlunderAlertVoiceTest, WhyPlaysAndStopsTheExplanation) {
  SetEngineAnswerPause(true);
  TheMentorServices().showBlunderAlert(game);
  QPointer<BlunderAlertDialog> alert = CurrentBlunderAlert();
  ASSERT_TRUE(alert);
  alert->SetExplanation("{W:q1}");
  QPushButton* why = alert->WhyButton();
  const QString play = QString::fromStdString(LoadText(1011));
  const QString stop = QString::fromStdString(LoadText(1013));
  ASSERT_EQ(why->text(), play);

  why->click();
  EXPECT_EQ(why->text(), stop);
  EXPECT_FALSE(why->isEnabled());  // until the speech has begun
  for (int i = 0; i < 5 && !why->isEnabled(); ++i)
    Pass();
  ASSERT_TRUE(why->isEnabled());
  ASSERT_NE(ActiveVoice(), nullptr);
  why->click();
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_EQ(why->text(), play);
  EXPECT_TRUE(why->isEnabled());

  // Heard to its end, it is ready to be played again.
  why->click();
  RunVoice();
  now += 2000;
  RunVoice();
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_EQ(why->text(), play);
  EXPECT_TRUE(why->isEnabled());
}

}  // namespace
}  // namespace qv
