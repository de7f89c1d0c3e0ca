// Round buttons and their groups: the round hit area with the rim outside,
// the description's delay and cut, one open group at a time, the clock's
// hands, and the placement on a circle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "anim3d/circle_button.h"
#include "menu_test_support.h"

namespace qv {
namespace {

using menutest::Input;
using menutest::RecordingGroup;

// The rectangle extends upwards from y, so its circle has its centre at (120, 180) and radius 20.
// The point (140, 180) is exactly 20 away and misses, (139.9, 180) hits, and the corner (100, 200)
// is about 28 away.
TEST(CircleButton, TheRimIsOutsideTheRoundHitArea) {
  sMenuItem root(nullptr, "root", 1);
  auto* button = new sCircleButton(&root, nullptr, 2, kVisualSelectable, 13, true, 2);
  button->SetRect(100, 200, 40, 40, 0);
  button->SetRadius(20);
  const struct {
    float x, y;
    bool hit;
  } cases[] = {{120, 180, true}, {140, 180, false}, {139.9f, 180, true}, {100, 200, false}};
  for (const auto& c : cases)
    EXPECT_EQ(button->HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
  button->SetRadius(0);  // rectangular: edges included
  EXPECT_TRUE(button->HitTest(100, 200));
}

TEST(CircleButton, TheDescriptionShowsAfterAQuarterSecondAndIsCut) {
  Input input;
  RecordingGroup group;
  auto* button = new sCircleButton(&group, nullptr, 0x55, kVisualSelectable, 13, true, 2);
  button->alpha = 1;
  // The text is cut to 31 bytes, which here takes only the final r.
  button->SetDescription("Play a game against the computer", 5);
  EXPECT_EQ(button->Description(), "Play a game against the compute");
  // The 30 plain characters are followed by one of two bytes. A cut at 31 would keep half of it,
  // so the whole character goes.
  button->SetDescription("Spiel gegen den Computer heute\xC3\xBC", 3);
  EXPECT_EQ(button->Description(), "Spiel gegen den Computer heute");  // no half character
  // The argument does not mean losing the focus: the button gains it here, and
  // SetFocusedItem(nullptr) takes it away below.
  button->SetFocus(false);
  input.Frame(group, 0.1f);  // takes note of the new button
  input.Frame(group, 0.1f);
  EXPECT_FALSE(button->descriptionShown);
  // With the frame before, this makes 0.3 seconds, past the quarter second; 0.1 was not enough.
  input.Frame(group, 0.2f);
  EXPECT_TRUE(button->descriptionShown);
  EXPECT_TRUE(button->DescriptionDue());
  button->descriptionBoxEnabled = false;
  // Being shown is not sufficient: a button whose box is switched off has no description due.
  EXPECT_FALSE(button->DescriptionDue());
  SetFocusedItem(nullptr);
  // The loss of focus takes effect in the next frame, which also sets the hover time back so that
  // the next wait starts from zero.
  input.Frame(group, 0.1f);
  EXPECT_FALSE(button->descriptionShown);
  EXPECT_EQ(button->hoverTime, 0);
}

class CircleGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    folder_ =
        std::filesystem::temp_directory_path() / ("qv_circle_groups_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a test reads it. Play1 has no y and Learn0 no radius, which leaves those values to
    // the defaults.
    std::ofstream(folder_ / "MainPage.ini") << R"([page]
x-Play0=10
y-Play0=100
dx-Play0=40
dy-Play0=40
r-Play0=20
Desc-Play0=First
DescAlign-Play0=5
x-Play1=60
dx-Play1=40
dy-Play1=40
r-Play1=20
x-Learn0=5
dx-Learn0=30
dy-Learn0=30
DescriptionColor=0x000000FF
DescriptionColorHighlight=0xFF0000FF
Clock-x=300
Clock-y=400
Clock-dx=64
Clock-dy=64
)";
    // The active group's id is shared by all groups and outlives a test, so each test starts by
    // clearing it.
    SetActiveCircleGroupId(0);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

// Opening a group makes its buttons grow from a point. Opening another one starts a fade in the
// first, which becomes inactive only when that fade has ended some frames later.
TEST_F(CircleGroupTest, OneGroupIsOpenAtATime) {
  Input input;
  const MenuIni ini(folder_.string());
  RecordingGroup page;
  auto* play =
      new sCircleButtonGroupWithDescription(&page, "play", 0x100, 0x101, "Play", 2, ini, "page");
  auto* learn = new sCircleButtonGroup(&page, "learn", 0x200, 0x201, "Learn", 1, ini, "page");
  ASSERT_EQ(play->buttons.size(), 2u);
  // Button ids count up from the first id, 0x101.
  EXPECT_EQ(play->buttons[1]->Id(), 0x102u);
  EXPECT_EQ(play->buttons[0]->homeY, 100);
  EXPECT_EQ(play->buttons[0]->fillMode, 2);
  EXPECT_EQ(learn->buttons[0]->fillMode, 0);  // no radius: rectangular
  EXPECT_EQ(play->state, kItemInactive);
  EXPECT_STREQ(play->descriptions->texts[0]->text, "First");

  play->Activate();
  EXPECT_EQ(ActiveCircleGroupId(), 0x100u);
  EXPECT_EQ(play->state, kItemActive);
  EXPECT_EQ(play->buttons[0]->width, 0.1f);  // grows from a point
  // Ten frames of 0.05 seconds give the growth half a second to finish.
  for (int i = 0; i < 10; ++i)
    input.Frame(page, 0.05f);
  EXPECT_EQ(play->buttons[0]->width, 40);
  // One finished move for each of the two buttons.
  EXPECT_EQ(play->endedMoves, 2);
  play->Activate();  // again: nothing
  EXPECT_EQ(play->buttons[0]->width, 40);

  learn->Activate();
  EXPECT_EQ(ActiveCircleGroupId(), 0x200u);
  // A negative rate means the buttons are fading out, while the group itself is not closed yet.
  EXPECT_LT(play->buttons[0]->fadeRate, 0);
  for (int i = 0; i < 10; ++i)
    input.Frame(page, 0.05f);
  EXPECT_EQ(play->state, kItemInactive);  // closed once its buttons faded out
  EXPECT_EQ(learn->state, kItemActive);
}

TEST_F(CircleGroupTest, FocusColoursTheButtonsDescriptionText) {
  Input input;
  const MenuIni ini(folder_.string());
  RecordingGroup page;
  auto* play =
      new sCircleButtonGroupWithDescription(&page, "play", 0x100, 0x101, "Play", 2, ini, "page");
  play->Activate();
  play->SetDescriptionsShown(true);
  // With the group's own texts shown, the buttons' boxes are turned off so that no description
  // appears twice.
  EXPECT_FALSE(play->buttons[0]->descriptionBoxEnabled);
  play->buttons[0]->SetFocus(false);
  // The two colours in the file differ only in red, 0 normally and 1 highlighted, so the first
  // component tells which text is lit.
  EXPECT_EQ(play->descriptions->texts[0]->colour[0], 1);
  play->buttons[1]->SetFocus(false);
  EXPECT_EQ(play->descriptions->texts[0]->colour[0], 0);
  EXPECT_EQ(play->descriptions->texts[1]->colour[0], 1);
  // Messages go on to the page.
  EXPECT_FALSE(page.received.empty());
}

TEST_F(CircleGroupTest, TheClockHandsShowTheTime) {
  const MenuIni ini(folder_.string());
  sMenuItem root(nullptr, "root", 1);
  auto* clock = new sClockGroup(&root, "clock", 5, ini, "page", "Clock");
  EXPECT_EQ(clock->x, 300);
  EXPECT_EQ(clock->width, 64);
  clock->SetTime(3725);  // 1:02:05
  // The hands are read after an Action. Its 0.1 seconds must not be added to the time, as that
  // would turn the second hand further than the tolerance allows.
  clock->Action(0.1f);
  const double pi = kMenuPi;
  // Angles run anticlockwise from the right, so twelve o'clock is pi / 2 and the hands subtract
  // from it. The hour hand moves on with the minutes: 1 hour 2 minutes is 31 degrees past twelve.
  EXPECT_NEAR(clock->hourHand->angle, pi / 2 - (1 + 2 / 60.0) * pi / 6, 1e-5);
  EXPECT_NEAR(clock->minuteHand->angle, pi / 2 - (2 + 5 / 60.0) * pi / 30, 1e-5);
  EXPECT_NEAR(clock->secondHand->angle, pi / 2 - 5 * pi / 30, 1e-5);
}

TEST(PlaceButtonsOnCircle, CentresEachButtonOnItsPointOfTheCircle) {
  sMenuItem root(nullptr, "root", 1);
  sCircleButton* buttons[4];
  for (int i = 0; i < 4; ++i) {
    buttons[i] = new sCircleButton(&root, nullptr, 10 + i, 1, 13, true, 2);
    buttons[i]->SetRect(0, 0, 40, 40, 0);
    buttons[i]->SetRadius(20);
  }
  // The start angle is in radians and the step is 90 degrees, so four buttons go once round a
  // circle of radius 100 about (256, 256).
  PlaceButtonsOnCircle(buttons, 4, 0.3f, DegToRad(90), 100, 256, 256);
  for (int i = 0; i < 4; ++i) {
    const double a = 0.3 + i * kMenuPi / 2;
    const sCircleButton* b = buttons[i];
    // The button's circle centre, (x + r, y - height + r), lies on the point
    // (rounded down to whole pixels).
    EXPECT_NEAR(b->homeX + 20, std::cos(a) * 100 + 256, 1.0) << i;
    EXPECT_NEAR(b->homeY - 40 + 20, std::sin(a) * 100 + 256, 1.0) << i;
    EXPECT_EQ(b->homeX, std::floor(b->homeX));
    // The buttons are put in place at once, not only given a new home to move to.
    EXPECT_EQ(b->x, b->homeX);
    EXPECT_EQ(b->width, 40);
  }
  EXPECT_NEAR(RadToDeg(DegToRad(30)), 30, 1e-4);
}

}  // namespace
}  // namespace qv
