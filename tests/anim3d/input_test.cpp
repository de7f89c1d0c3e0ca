// The input channels and the menus' input state, fed synthetically: key edges
// with the quarter-second repeat, releases while the menus animate, the two
// buttons, the drag threshold, hover and capture, and the mouse capture.
#include <gtest/gtest.h>

#include <vector>

#include "anim3d/menu_input.h"
#include "anim3d/win_input.h"

namespace qv {
namespace {

constexpr int kEnter = 13;
// Two frames of 0.1 s stay inside the quarter-second repeat time and three outlast it, which fixes
// the pattern expected by the repeat test.
constexpr float kDt = 0.1f;

TEST(WinInput, ChannelsOutsideTheRangeAreIgnoredAndPressesAreKept) {
  sWinInput input;
  // -1 and 256 lie just outside the channels: the writes have to be dropped, and reading them back
  // gives 0 instead of touching memory beyond the table.
  input.SetInputValue(-1, 1);
  input.SetInputValue(256, 1);
  EXPECT_EQ(input.Value(-1), 0);
  EXPECT_EQ(input.Value(256), 0);
  // A key pressed and let go between two frames still counts as pressed.
  input.SetInputValue(65, 1);
  input.SetInputValue(65, 0);
  EXPECT_EQ(input.Value(65), 0);
  // The press is remembered apart from the channel's value, so it outlives the release until
  // ClearPresses or Init takes it away.
  EXPECT_TRUE(input.PressedSince(65));
  input.ClearPresses();
  EXPECT_FALSE(input.PressedSince(65));
  input.SetInputValue(66, 1);
  // Channel 66 is still down here, so Init has to clear the current value as well as the
  // remembered press.
  input.Init();
  EXPECT_EQ(input.Value(66), 0);
  EXPECT_FALSE(input.PressedSince(66));
}

TEST(WinInput, CaptureHidesAndCentresOnceAndThePointerIsScaled) {
  sWinInput input;
  std::vector<bool> captures;
  int sx = 300, sy = 200;
  // The callback hands over two pairs: x and y, which feed the scaled pointer channels, and cx and
  // cy, which PointerX and PointerY return as they are. With 300, 200 the second pair is 200, 150,
  // while the channels hold 300 * 0.5 = 150 and 200 * 2 = 400.
  input.SetPlatform({[&](int& x, int& y, int& cx, int& cy) {
                       x = sx;
                       y = sy;
                       cx = sx - 100;
                       cy = sy - 50;
                       return true;
                     },
                     [&](bool on) { captures.push_back(on); }});
  input.SetPointerScale(0.5f, 2);
  input.UpdatePointer();
  EXPECT_EQ(input.PointerX(), 200);
  EXPECT_EQ(input.PointerY(), 150);
  EXPECT_EQ(input.Value(kChannelPointerX), 150);
  EXPECT_EQ(input.Value(kChannelPointerY), 400);
  EXPECT_TRUE(input.SetMouseCapture(true));
  // A second request for the state already held still returns true but does not reach the platform
  // again, so only one true is recorded.
  EXPECT_TRUE(input.SetMouseCapture(true));
  EXPECT_EQ(captures, std::vector<bool>{true});
  // Taking the capture resets the pointer channel, which read 150 a moment ago.
  EXPECT_EQ(input.Value(kChannelPointerX), 0);
  // The result is the capture state now in force, not a success flag, so letting go returns false.
  EXPECT_FALSE(input.SetMouseCapture(false));
  EXPECT_EQ(captures, (std::vector<bool>{true, false}));
}

class MenuInputTest : public ::testing::Test {
 protected:
  MenuInputTest() : menu_(input_) {
    // The callback reads pointerX_ and pointerY_ at each call, so a test moves the mouse by
    // assigning them. Both pairs get the same position. The capture function is left empty because
    // these tests do not capture the mouse.
    input_.SetPlatform({[this](int& x, int& y, int& cx, int& cy) {
                          x = cx = pointerX_;
                          y = cy = pointerY_;
                          return true;
                        },
                        {}});
    menu_.SetScreenHeight(600);
  }
  // The pointer is refreshed before the menu's update, so the menu works with this frame's
  // position. It is also why a position outlasts a release by a frame in the drag test.
  void Frame(float dt = kDt) {
    input_.UpdatePointer();
    menu_.Update(dt);
  }
  // menu_ is built from input_, so input_ has to be declared before it.
  sWinInput input_;
  MenuInput menu_;
  int pointerX_ = 100, pointerY_ = 100;
};

TEST_F(MenuInputTest, AHeldKeyRepeatsAfterItsTimerRunsOut) {
  input_.SetInputValue(kEnter, 1);
  std::vector<int> pressed;
  for (int i = 0; i < 8; ++i) {
    Frame();
    pressed.push_back(menu_.Pressed(kEnter) ? 1 : 0);
  }
  // 0.25 - 0.1 - 0.1 - 0.1 < 0: one frame at or below 0, reset, then pressed.
  EXPECT_EQ(pressed, (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0}));
  input_.SetInputValue(kEnter, 0);
  // The release edge lasts for one update: the first frame after the key goes up reports it and
  // the next no longer does.
  Frame();
  EXPECT_TRUE(menu_.Released(kEnter));
  Frame();
  EXPECT_FALSE(menu_.Released(kEnter));
  // Only the ten menu keys get edges.
  input_.SetInputValue(65, 1);
  Frame();
  EXPECT_FALSE(menu_.Pressed(65));
}

TEST_F(MenuInputTest, WhileAMenuAnimatesReleasesStillComeButNoPresses) {
  input_.SetInputValue(kEnter, 1);
  Frame();
  // Suspend holds for a single update. The press of 27 is put off, not lost: the key is still down
  // when the following frame looks, so its edge arrives then.
  menu_.Suspend();
  input_.SetInputValue(kEnter, 0);
  input_.SetInputValue(27, 1);
  Frame();
  EXPECT_TRUE(menu_.Released(kEnter));
  EXPECT_FALSE(menu_.Pressed(27));
  EXPECT_FALSE(menu_.Suspended());
  Frame();
  EXPECT_TRUE(menu_.Pressed(27));
}

TEST_F(MenuInputTest, ButtonsGiveOneEventEachAndARightPressWaitsForTheLeft) {
  input_.SetInputValue(kChannelLeftButton, 1);
  Frame();
  EXPECT_EQ(menu_.Events(), kMenuLeftDown);
  // The right button goes down while the left is held, so neither an event nor the held state
  // appears. It is still down when the left is let go, and that frame reports both changes
  // together.
  input_.SetInputValue(kChannelRightButton, 1);
  Frame();
  EXPECT_EQ(menu_.Events(), 0u);
  EXPECT_FALSE(menu_.RightHeld());
  input_.SetInputValue(kChannelLeftButton, 0);
  Frame();
  EXPECT_EQ(menu_.Events(), kMenuLeftUp | kMenuRightDown);
  input_.SetInputValue(kChannelRightButton, 0);
  Frame();
  EXPECT_EQ(menu_.Events(), kMenuRightUp);
  // Menu coordinates run upwards from the window's bottom.
  EXPECT_EQ(menu_.PointerY(), 500);
}

TEST_F(MenuInputTest, ADragNeedsMoreThanFourPixelsAcrossOrThreeUpOrDown) {
  struct Case {
    int dx, dy;
    bool drags;
  };
  // The limits are exclusive: 4 across or 3 up or down is still a click. The -5 shows that the
  // size of the movement counts, not its direction.
  for (const Case& c : {Case{4, 0, false}, Case{5, 0, true}, Case{0, 3, false}, Case{0, 4, true},
                        Case{-5, 0, true}}) {
    // The distance runs from the position at the press, so each case starts again at 100, 100
    // before the button goes down.
    pointerX_ = pointerY_ = 100;
    input_.SetInputValue(kChannelLeftButton, 1);
    Frame();
    pointerX_ += c.dx;
    pointerY_ += c.dy;
    Frame();
    EXPECT_EQ(menu_.Dragging(), c.drags) << c.dx << "," << c.dy;
    input_.SetInputValue(kChannelLeftButton, 0);
    Frame();
    Frame();  // the pointer is read before the release is seen
    EXPECT_FALSE(menu_.Dragging());
  }
}

TEST_F(MenuInputTest, TheCaptureKeepsClicksAndHoverForItsItemAndChildren) {
  // The addresses are made up and stand for identity alone: they may be compared but not
  // dereferenced.
  const auto* a = reinterpret_cast<const sMenuItem*>(0x10);
  const auto* b = reinterpret_cast<const sMenuItem*>(0x20);
  const auto* child = reinterpret_cast<const sMenuItem*>(0x30);
  Frame();
  // With no capture set, any item may take clicks. Hover asks for the focus only when the third
  // argument is true.
  EXPECT_TRUE(menu_.InCapture(b, nullptr));
  EXPECT_TRUE(menu_.WantsHoverFocus(b, nullptr, true));
  EXPECT_FALSE(menu_.WantsHoverFocus(b, nullptr, false));
  menu_.SetCapture(a);
  EXPECT_FALSE(menu_.InCapture(b, nullptr));
  EXPECT_TRUE(menu_.InCapture(a, nullptr));
  // The child is let in through its second argument, the parent, which is the captured item.
  EXPECT_TRUE(menu_.InCapture(child, a));
  EXPECT_FALSE(menu_.WantsHoverFocus(b, nullptr, true));
  menu_.ClaimFocus();
  // Once the focus is claimed, hover is refused even for the item that holds the capture.
  EXPECT_FALSE(menu_.WantsHoverFocus(a, nullptr, true));
  menu_.ConsumeClick();
  // A consumed click shuts out the captured item too. Clicks are open to others again after the
  // capture is released and a new frame has begun.
  EXPECT_FALSE(menu_.InCapture(a, nullptr));
  menu_.ReleaseCapture();
  EXPECT_EQ(menu_.Capture(), nullptr);
  Frame();
  EXPECT_TRUE(menu_.InCapture(b, nullptr));
}

}  // namespace
}  // namespace qv
