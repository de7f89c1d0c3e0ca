// The diagnostic results dialog shows the user's ten test ratings, 0 for a
// test never taken, and tells OK from the close box.
#include "lessons/ui/curriculum/diagnostic_results.h"

#include <QPushButton>
#include <QTimer>

#include "../../../app/app_fixture.h"
#include "../../../gui/qt_test_app.h"

namespace qv {
namespace {

class DiagnosticResultsTest : public AppFixture {};

TEST_F(DiagnosticResultsTest, ShowsEachTestsRatingAndZeroForOnesNotTaken) {
  UserRecord user;
  SetFixedText(user.name, "Lea");
  user.lessonMarks[401] = 1412;
  user.lessonMarks[409] = 1650;
  ASSERT_EQ(SetUserRecord(&user), 1);
  DiagnosticResultsDialog dialog(nullptr);
  EXPECT_EQ(dialog.RatingText(0), "1412");
  EXPECT_EQ(dialog.RatingText(1), "0");
  EXPECT_EQ(dialog.RatingText(8), "1650");
  EXPECT_EQ(dialog.RatingText(9), "0");
}

// Ends the dialog once it is up: with its OK button, or as the close box does.
void EndDialogSoon(bool ok) {
  QTimer::singleShot(0, [ok] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      if (ok)
        dialog->findChild<QPushButton*>()->click();
      else
        dialog->reject();
    }
  });
}

TEST_F(DiagnosticResultsTest, OkEndsWithZeroAndTheCloseBoxWithOne) {
  EndDialogSoon(true);
  EXPECT_EQ(ShowDorwinQuizResults(nullptr), 0);
  EndDialogSoon(false);
  EXPECT_EQ(ShowDorwinQuizResults(nullptr), 1);
}

}  // namespace
}  // namespace qv
