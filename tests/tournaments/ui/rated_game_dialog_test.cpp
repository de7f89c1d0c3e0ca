#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include "../../gui/qt_test_app.h"
#include "game/players/game_end_processing.h"
#include "tournaments/ui/rated_play.h"

namespace qv {
namespace {

class RatedGameDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { LastRatedGameChoices() = RatedGameChoices{}; }
  void TearDown() override { LastRatedGameChoices() = RatedGameChoices{}; }

  template <typename T>
  T* Child(RatedGameDialog& dialog, const char* name) {
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
};

// Each time control shows its own fields with the values last used for it,
// and what was typed is kept when another one is chosen.
TEST_F(RatedGameDialogTest, TimeControlsKeepTheirValuesAndLimits) {
  RatedGameDialog dialog(nullptr, "");
  auto* first = Child<QSpinBox>(dialog, "firstValue");
  auto* second = Child<QSpinBox>(dialog, "secondValue");
  auto* sudden = Child<QCheckBox>(dialog, "suddenDeath");
  EXPECT_EQ(first->value(), 10);
  EXPECT_TRUE(second->isHidden());
  first->setValue(25);

  Child<QRadioButton>(dialog, "timeType1")->click();
  EXPECT_EQ(first->value(), 40);
  EXPECT_EQ(second->value(), 40);
  EXPECT_FALSE(second->isHidden());
  EXPECT_FALSE(sudden->isHidden());
  // The remembered 40 sudden-death minutes check the box.
  EXPECT_TRUE(sudden->isChecked());
  sudden->setChecked(false);

  Child<QRadioButton>(dialog, "timeType3")->click();
  EXPECT_TRUE(sudden->isHidden());
  EXPECT_EQ(first->value(), 30);
  // The hourglass runs at least five seconds.
  first->setValue(2);
  EXPECT_EQ(first->value(), 5);

  Child<QRadioButton>(dialog, "timeType0")->click();
  EXPECT_EQ(first->value(), 25);
  const RatedGameChoices& c = LastRatedGameChoices();
  EXPECT_EQ(c.timeControlType, 0);
  EXPECT_EQ(c.minutesPerGame, 25);
  EXPECT_EQ(c.hourglassSeconds, 5);
  EXPECT_EQ(c.suddenDeathMinutes, 0);  // unchecked
}

// "Random" hides the opponent and the changes and allows "Hidden"; taking it
// back clears "Hidden" again. With nobody to play OK does not close.
TEST_F(RatedGameDialogTest, RandomAndHiddenAndNoOpponent) {
  RatedGameDialog dialog(nullptr, "");
  auto* random = Child<QCheckBox>(dialog, "random");
  auto* hidden = Child<QCheckBox>(dialog, "hidden");
  auto* win = Child<QLabel>(dialog, "winChange");
  EXPECT_FALSE(hidden->isEnabled());
  random->setChecked(true);
  EXPECT_TRUE(hidden->isEnabled());
  EXPECT_TRUE(Child<QComboBox>(dialog, "opponent")->isHidden());
  EXPECT_EQ(win->text(), "???");
  hidden->setChecked(true);
  random->setChecked(false);
  EXPECT_FALSE(hidden->isEnabled());
  EXPECT_FALSE(hidden->isChecked());
  EXPECT_NE(win->text(), "???");

  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(LastRatedGameChoices().opponentName.empty());
}

}  // namespace
}  // namespace qv
