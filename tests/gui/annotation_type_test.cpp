// The Annotation Type dialog: what it offers, each answer, and Cancel.
#include "gui/clipboard/annotation_type.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "annotation_answer.h"
#include "platform/qt/modality.h"
#include "qt_test_app.h"

namespace qv {
namespace {

// Checks the dialog in two ways: built directly to inspect its choices, and through
// AskAnnotationType, which blocks until an AnnotationAnswer made beforehand has acted on it.
// Clearing the asker before each test lets the real dialog come up, and the modal state is reset
// afterwards.
class AnnotationTypeTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAnnotationTypeAsker({}); }
  void TearDown() override { ResetModalState(); }
};

TEST_F(AnnotationTypeTest, OffersTheFourSetsWithNoneChecked) {
  AnnotationTypeDialog dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Annotation Type");
  const QLabel* prompt = dialog.findChild<QLabel*>();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->text(), "Choose game annotation type.");
  const char* const texts[] = {"None", "Player", "Auto-Annotation", "Analysis"};
  // Sets start at -1, so the texts are shifted by one: set -1 reads texts[0], "None", and set 2
  // reads texts[3], "Analysis".
  for (int set = -1; set <= 2; ++set) {
    ASSERT_NE(dialog.Choice(set), nullptr) << set;
    EXPECT_EQ(dialog.Choice(set)->text(), texts[set + 1]);
    EXPECT_EQ(dialog.Choice(set)->isChecked(), set == -1) << set;
  }
  EXPECT_EQ(dialog.Choice(-2), nullptr);
  EXPECT_EQ(dialog.Choice(3), nullptr);
  EXPECT_EQ(dialog.ChosenSet(), -1);
  // One choice at a time.
  dialog.Choice(1)->click();
  dialog.Choice(2)->click();
  EXPECT_FALSE(dialog.Choice(1)->isChecked());
  EXPECT_EQ(dialog.ChosenSet(), 2);
}

TEST_F(AnnotationTypeTest, AnswersTheCheckedSetModally) {
  for (int set = -1; set <= 2; ++set) {
    int depth = 0;
    // Must exist before the call below: its zero timer fires only once the dialog's own event loop
    // runs. The depth is taken inside the act because it is back to 0 when the call returns.
    AnnotationAnswer answer([set, &depth](AnnotationTypeDialog& dialog) {
      depth = ModalDepth();
      ChooseAnnotation(set)(dialog);
    });
    EXPECT_EQ(AskAnnotationType(nullptr), set);
    EXPECT_TRUE(answer.Seen()) << set;
    EXPECT_EQ(depth, 1) << "the dialog runs as a modal phase";
    EXPECT_EQ(ModalDepth(), 0);
  }
  // OK without touching the choices keeps "None".
  AnnotationAnswer untouched([](AnnotationTypeDialog& dialog) { dialog.OkButton()->click(); });
  EXPECT_EQ(AskAnnotationType(nullptr), kAnnotationNone);
}

TEST_F(AnnotationTypeTest, CancelAndEscapeAnswerCancelled) {
  AnnotationAnswer cancel([](AnnotationTypeDialog& dialog) {
    // A choice is checked first, so the test shows that Cancel discards it instead of answering 0.
    dialog.Choice(0)->click();
    dialog.CancelButton()->click();
  });
  EXPECT_EQ(AskAnnotationType(nullptr), kAnnotationCancelled);
  AnnotationAnswer escape(
      [](AnnotationTypeDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(AskAnnotationType(nullptr), kAnnotationCancelled);
  EXPECT_TRUE(escape.Seen());
}

}  // namespace
}  // namespace qv
