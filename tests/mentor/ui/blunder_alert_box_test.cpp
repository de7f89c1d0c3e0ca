// The Blunder Alert's stand-in box: its text, and the engines' answers going
// on however it ends.
#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include "../../gui/qt_test_app.h"
#include "game/engine_answer.h"
#include "gui/dialogs/message_box.h"
#include "mentor/ui/install_mentor.h"

namespace qv {
namespace {

TEST(BlunderAlertBoxTest, TheAnswersGoOnWhenTheBoxEndsByOkOrFromOutside) {
  for (const bool fromOutside : {false, true}) {
    SCOPED_TRACE(fromOutside ? "closed from outside" : "OK");
    SetEngineAnswerPause(true);
    QPointer<MessageBoxDialog> box = ShowBlunderAlertBox(nullptr);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text(), "That may not have been the best move....");
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(EngineAnswersPaused());  // until the user has read it
    if (fromOutside)
      CloseModelessMessageBox();
    else
      box->Button(kMsgBoxButton1)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(EngineAnswersPaused());
  }
}

}  // namespace
}  // namespace qv
