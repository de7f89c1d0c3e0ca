// The menu controls: a button's press, release and hot key with their
// messages, sibling release and focus following; check boxes and radio
// buttons acting on release; the fill modes' pieces; the colour packing; the
// rotating picture's corners.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "anim3d/menu_controls.h"
#include "menu_test_support.h"
#include "render3d/render_device.h"

namespace qv {
namespace {

using menutest::Input;
using menutest::Received;
using menutest::RecordingGroup;

// MakeButton passes this key to its buttons as their hot key. The check box and radio button tests
// send it as well, although they hand no key to those constructors.
constexpr int kEnter = 13;

// The y given to SetRect is the top edge, since menu y grows upwards: a pointer at y 190 is ten
// units inside a button whose y is 200 and whose height is 40.
sButton* MakeButton(sMenuItem* parent, std::uint32_t id, float x, bool follows = true) {
  auto* button = new sButton(parent, nullptr, id, kVisualSelectable, kEnter, follows, 0);
  button->SetRect(x, 200, 100, 40, 0);
  button->alpha = 1;
  return button;
}

// Sets the picture's size and leaves its pixels empty, which is enough where a test looks at
// recorded geometry. A caller that passes TextureOf(...).get() straight into a call may do so
// because the temporary lives until that whole statement ends.
std::shared_ptr<r3d::Material> TextureOf(int width, int height) {
  auto material = std::make_shared<r3d::Material>();
  material->name = "picture";
  material->texture = std::make_shared<r3d::Texture>();
  material->texture->width = width;
  material->texture->height = height;
  return material;
}

// The left- and rightmost x of the recorded quads.
std::pair<float, float> Span(const r3d::RecordingDevice& device) {
  // The starting values lie far outside the coordinates used here, so the first corner replaces
  // both. With no quads they come back unchanged, which is why the callers assert the number of
  // quads first.
  float left = 1e9f, right = -1e9f;
  for (const auto& quad : device.quads)
    for (const auto& corner : quad) {
      left = std::min(left, corner.position.x);
      right = std::max(right, corner.position.x);
    }
  return {left, right};
}

TEST(Button, AClickSendsDownThenPressedAndCapturesBetween) {
  Input input;
  RecordingGroup group;
  auto* button = MakeButton(&group, 0x20, 50);
  input.PointAt(60, 190);
  input.Frame(group);
  EXPECT_EQ(FocusedItem(), button);  // hover
  EXPECT_EQ(button->visualState, kVisualSelectable);
  // The focus arrives in one frame and the visual state follows it in the next, so the test needs
  // this second frame before the button reads as selected.
  input.Frame(group);
  EXPECT_EQ(button->visualState, kVisualSelected);  // follows the focus

  input.LeftButton(true);
  input.Frame(group);
  EXPECT_EQ(button->visualState, kVisualPressed);
  EXPECT_EQ(TheMenuInput().Capture(), button);
  input.LeftButton(false);
  input.Frame(group);
  EXPECT_EQ(TheMenuInput().Capture(), nullptr);
  EXPECT_EQ(button->visualState, kVisualSelected);
  // The group hears its own mouse messages before its children act.
  const std::vector<Received> expected{{kMsgFocusGained, 0x20, 0},
                                       {kMsgMouse, 1, 0},
                                       {kMsgButtonDown, 0x20, 0},
                                       {kMsgMouse, 8, 0},
                                       {kMsgButtonPressed, 0x20, 0}};
  // The whole log is compared in order, so a repeated focus message during the four frames would
  // fail here just as a missing press would.
  EXPECT_EQ(group.received, expected);
}

TEST(Button, AReleaseOffTheButtonIsNoPress) {
  Input input;
  RecordingGroup group;
  auto* button = MakeButton(&group, 0x20, 50);
  input.PointAt(60, 190);
  input.Frame(group);
  input.LeftButton(true);
  input.Frame(group);
  // The move and the release fall in the same frame, and x 400 is well outside the button's 50 to
  // 150. The button still holds the capture from its press, so it has to give that up without
  // reporting a press.
  input.PointAt(400, 400);
  input.LeftButton(false);
  input.Frame(group);
  EXPECT_EQ(TheMenuInput().Capture(), nullptr);
  for (const Received& r : group.received)
    EXPECT_NE(r.code, kMsgButtonPressed);
  EXPECT_NE(button->visualState, kVisualPressed);
}

TEST(Button, TheHotKeyPressesTheFocusedButtonAndReleasesPressedSiblings) {
  Input input;
  RecordingGroup group;
  auto* other = MakeButton(&group, 0x21, 300, false);
  auto* button = MakeButton(&group, 0x20, 50);
  // MakeButton gave both buttons the same key. Clearing it here leaves the focused button as the
  // one that Enter can press.
  other->hotKey = 0;
  // Set by hand to stand for a sibling that was left pressed. It must fall back when the other
  // button goes down, before the key is released.
  other->visualState = kVisualPressed;
  button->SetFocus(false);
  group.received.clear();
  input.Key(kEnter, true);
  input.Frame(group);
  EXPECT_EQ(button->visualState, kVisualPressed);
  EXPECT_EQ(other->visualState, kVisualSelectable);
  input.Key(kEnter, false);
  input.Frame(group);
  EXPECT_EQ(button->visualState, kVisualSelected);
  std::vector<std::uint32_t> presses;
  for (const Received& r : group.received)
    if (r.code == kMsgButtonDown || r.code == kMsgButtonPressed) presses.push_back(r.code);
  EXPECT_EQ(presses, (std::vector<std::uint32_t>{kMsgButtonDown, kMsgButtonPressed}));
}

TEST(Button, OnlyAButtonThatFollowsTheFocusFallsBackWhenItLeaves) {
  Input input;
  RecordingGroup group;
  auto* follows = MakeButton(&group, 1, 50, true);
  auto* stays = MakeButton(&group, 2, 200, false);
  auto* elsewhere = MakeButton(&group, 3, 400, true);
  follows->visualState = kVisualSelected;
  stays->visualState = kVisualPressed;
  // Moves the focus to a third button, so neither of the two under test has it when the frame
  // runs. What then separates them is the last argument given to MakeButton.
  elsewhere->SetFocus(false);
  input.Frame(group);
  EXPECT_EQ(follows->visualState, kVisualSelectable);
  EXPECT_EQ(stays->visualState, kVisualPressed);
}

TEST(Button, ACrossFadeDrawsBothPicturesUntilItEnds) {
  Input input;
  RecordingGroup group;
  auto* button = MakeButton(&group, 1, 50);
  // Gives a picture to all four states, so that the state being left and the state being entered
  // both have something to draw during the fade.
  for (int s = 0; s < 4; ++s)
    button->SetImageMaterial(s, TextureOf(8, 8));
  button->crossfadeTime = 0.1f;
  button->SetFocus(false);
  // One frame is a fifth of the 0.1 second fade, so the fade has begun but cannot have finished
  // when the two draw calls are counted.
  input.Frame(group, 0.02f);
  EXPECT_EQ(button->visualState, kVisualSelected);
  EXPECT_GT(button->crossfadeLevel, 0);
  r3d::RecordingDevice device;
  r3d::Camera camera;
  button->Draw(device, camera);
  EXPECT_EQ(device.calls.size(), 2u);
  // Ten more frames add 0.2 seconds, twice the fade time, so rounding in the summed steps cannot
  // leave the fade unfinished.
  for (int i = 0; i < 10; ++i)
    input.Frame(group, 0.02f);
  EXPECT_EQ(button->crossfadeLevel, 0);
  device.calls.clear();
  button->Draw(device, camera);
  EXPECT_EQ(device.calls.size(), 1u);
}

TEST(CheckBox, TogglesOnReleaseOnlyAndOnlyWithTheFocus) {
  Input input;
  RecordingGroup group;
  auto* box = new sCheckBox(&group, nullptr, 0x30, kVisualSelectable, false, 2);
  box->SetRect(50, 200, 100, 40, 0);
  box->alpha = 1;
  // Pressed and released within the frame the pointer arrives: no focus yet.
  input.PointAt(60, 190);
  input.LeftButton(true);
  // Advances the input without giving the group a frame. The press is therefore already over when
  // the box gains the focus in the frame below, and that release must not toggle it.
  TheMenuInput().Update(0.02f);
  input.LeftButton(false);
  input.Frame(group);
  EXPECT_FALSE(box->checked);
  EXPECT_EQ(FocusedItem(), box);

  input.LeftButton(true);
  input.Frame(group);
  EXPECT_FALSE(box->checked);
  input.LeftButton(false);
  input.Frame(group);
  EXPECT_TRUE(box->checked);
  // The key follows the same rule as the mouse: going down changes nothing, and coming up toggles.
  input.Key(kEnter, true);
  input.Frame(group);
  EXPECT_TRUE(box->checked);
  input.Key(kEnter, false);
  input.Frame(group);
  EXPECT_FALSE(box->checked);
  std::vector<Received> toggles;
  for (const Received& r : group.received)
    if (r.code == kMsgCheckToggled) toggles.push_back(r);
  // The last number is the new state, 1 after the click and 0 after the key. Two entries also show
  // that the early release, made before the box had the focus, sent no toggle.
  EXPECT_EQ(toggles,
            (std::vector<Received>{{kMsgCheckToggled, 0x30, 1}, {kMsgCheckToggled, 0x30, 0}}));
}

TEST(RadioButton, SelectingClearsOnlyItsOwnRadioGroup) {
  Input input;
  RecordingGroup group;
  // The number after the checked flag is the radio group. The first two buttons share group 1
  // while the third is in group 2, and the last two start checked, so one must be cleared and the
  // other kept.
  auto* a = new sRadioButton(&group, nullptr, 1, kVisualSelectable, false, 1, 2);
  auto* b = new sRadioButton(&group, nullptr, 2, kVisualSelectable, true, 1, 2);
  auto* other = new sRadioButton(&group, nullptr, 3, kVisualSelectable, true, 2, 2);
  a->SetFocus(false);
  input.Key(kEnter, true);
  input.Frame(group);
  input.Key(kEnter, false);
  input.Frame(group);
  EXPECT_TRUE(a->checked);
  EXPECT_FALSE(b->checked);
  EXPECT_TRUE(other->checked);
  // Looks at the end of the log, so the selection must be the last thing reported by the release.
  EXPECT_EQ(group.received.back(), (Received{kMsgRadioSelected, 1, 1}));
}

TEST(DrawMenuImage, EachFillModeDrawsItsPieces) {
  const float white[3] = {1, 1, 1};
  r3d::Camera camera;
  camera.viewHeight = 448;
  const auto material = TextureOf(40, 20);
  const struct {
    int mode;
    std::size_t pieces;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 9}, {5, 5}, {6, 6}, {7, 5}, {8, 0}, {-1, 0}};
  // Modes 0 to 7 draw something. The values 8 and -1 lie just outside that range and must draw
  // nothing, rather than fall back to some other mode.
  for (const auto& c : cases) {
    r3d::RecordingDevice device;
    DrawMenuImage(device, camera, material.get(), c.mode, 10, 300, 100, 60, white, 1);
    EXPECT_EQ(device.quads.size(), c.pieces) << "mode " << c.mode;
  }
  r3d::RecordingDevice none;
  // A material without a texture and a null material are both accepted, and neither leads to a
  // draw call.
  r3d::Material bare;
  DrawMenuImage(none, camera, &bare, 2, 10, 300, 100, 60, white, 1);
  DrawMenuImage(none, camera, nullptr, 2, 10, 300, 100, 60, white, 1);
  EXPECT_TRUE(none.calls.empty());
}

TEST(DrawMenuImage, RepeatFromTheLeftCoversTheHalvesItCounts) {
  const float white[3] = {1, 1, 1};
  r3d::Camera camera;
  camera.viewHeight = 448;
  r3d::RecordingDevice device;
  // n = 200 / 40 = 5: the left half once, the right half five times.
  DrawMenuImage(device, camera, TextureOf(40, 10).get(), 6, 10, 300, 100, 10, white, 1);
  ASSERT_EQ(device.quads.size(), 6u);
  const auto [left, right] = Span(device);
  EXPECT_EQ(left, 10);
  // Half of the 40 wide picture is 20, and six halves make 120. This mode may therefore reach past
  // the requested width, here by 20 beyond 100.
  EXPECT_EQ(right - left, 120);
  EXPECT_EQ(device.quads[0][3].u, 0.5f);  // left half
  EXPECT_EQ(device.quads[1][0].u, 0.5f);  // right half
  // Menu y upwards becomes view y downwards.
  EXPECT_EQ(device.quads[0][0].position.y, 448 - 300);
}

TEST(DrawMenuImage, ThreeSliceCapsKeepTheirWidth) {
  const float white[3] = {1, 1, 1};
  r3d::Camera camera;
  r3d::RecordingDevice device;
  DrawMenuImage(device, camera, TextureOf(40, 10).get(), 3, 0, 100, 200, 10, white, 1);
  ASSERT_EQ(device.quads.size(), 3u);
  // Corners 0 and 2 are diagonally opposite, so the difference of their x is the width of the
  // piece.
  const auto width = [&](int i) {
    return device.quads[static_cast<std::size_t>(i)][2].position.x -
           device.quads[static_cast<std::size_t>(i)][0].position.x;
  };
  // The end pieces are 19 wide, one less than half of the 40 wide picture, and the middle is
  // stretched over the rest: 200 - 2 * 19 = 162.
  EXPECT_EQ(width(0), 19);
  EXPECT_EQ(width(1), 162);
  EXPECT_EQ(width(2), 19);
  EXPECT_EQ(Span(device).second, 200);
}

TEST(PackColourRGBA, ClampsAndRoundsHalvesToEven) {
  const struct {
    float r, g, b, a;
    std::uint32_t packed;
  } cases[] = {{1.2f, 0.5f, -1, 1, 0xFF8000FF},
               {0, 0, 0, 255, 0x000000FF},
               {1, 1, 1, 0, 0xFFFFFF00},
               {0.2f, 0.4f, 0.6f, 0.8f, 0x336699CC}};
  // Red lands in the highest byte and alpha in the lowest. In the first case 1.2 clamps to FF, 0.5
  // * 255 = 127.5 becomes 128, or 80, and -1 clamps to 00.
  for (const auto& c : cases)
    EXPECT_EQ(PackColourRGBA(c.r, c.g, c.b, c.a), c.packed);
}

TEST(RotationBitmap, TurnsItsCornersAboutItsPosition) {
  sMenuItem root(nullptr, "root", 1);
  auto* hand = new sRotationBitmap(&root, "/no/such/hand.tga");
  // The path given above does not exist, so the picture is supplied by hand.
  hand->material = TextureOf(8, 64);
  hand->SetRect(100, 200, -1, -1, 0);
  hand->SetPivot(4, 60);
  hand->SetSize(64, 8);
  r3d::Camera camera;
  camera.viewHeight = 448;
  r3d::RecordingDevice device;
  hand->Draw(device, camera);
  // Unturned: p0 = (-pivotY, pivotX - width) from the position.
  EXPECT_FLOAT_EQ(hand->corners[0].x, 40);
  // With pivot (4, 60) and width 64 the offset is (-60, 4 - 64) = (-60, -60), which from (100,
  // 200) gives (40, 140). The corners stay in menu coordinates, without the flip by the view
  // height.
  EXPECT_FLOAT_EQ(hand->corners[0].y, 140);
  EXPECT_EQ(hand->SetAngle(static_cast<float>(std::numbers::pi / 2)), 0);
  // The corners are read after a new Draw, which is where the turned positions are expected to be
  // in place.
  hand->Draw(device, camera);
  // A quarter turn counter-clockwise: (-60, -60) goes to (60, -60).
  EXPECT_NEAR(hand->corners[0].x, 160, 1e-3);
  // Compared with a tolerance because a float cannot hold a quarter turn exactly, so the cosine is
  // not quite zero.
  EXPECT_NEAR(hand->corners[0].y, 140, 1e-3);
  EXPECT_EQ(device.calls.size(), 2u);
}

TEST(CheckBox, NumberedPicturesAreNamedByState) {
  sMenuItem root(nullptr, "root", 1);
  auto* box = new sCheckBox(&root, nullptr, 1, 1, false, 2);
  // The state number goes in front of the extension, and the first argument chooses which of the
  // two picture sets is filled. The other set stays null until it is given its own name.
  box->SetImages(true, "/skin/box.tga", true);
  EXPECT_EQ(box->images[1][0]->name, "/skin/box0.tga");
  EXPECT_EQ(box->images[1][3]->name, "/skin/box3.tga");
  EXPECT_EQ(box->images[0][0], nullptr);
  // Without a dot there is no place for the number, so no picture is set.
  box->SetImages(false, "nodot", true);
  EXPECT_EQ(box->images[0][0], nullptr);
}

}  // namespace
}  // namespace qv
