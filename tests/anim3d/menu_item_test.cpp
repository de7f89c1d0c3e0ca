// The menu tree: fades and moves with their notices, the eased curve, hit
// tests, keyboard focus moves past inactive items, where focus messages go,
// and what an inactive group still does.
#include <gtest/gtest.h>

#include "anim3d/menu_item.h"
#include "menu_test_support.h"
#include "render3d/render_device.h"

namespace qv {
namespace {

using menutest::Input;
using menutest::Received;
using menutest::RecordingGroup;

// The virtual-key code of the up arrow, fed through the same input channels as a real key.
constexpr int kUp = 38;

// An item whose rectangle the parent can read when a notice arrives.
struct Probe : sFocusMenuItem {
  Probe(sMenuItem* parent, std::uint32_t id) : sFocusMenuItem(parent, "probe", id) {}
};

TEST(MenuItem, FadeNoticesComeWhenTheFadeStartsAndEnds) {
  Input input;
  RecordingGroup root;
  auto* item = new sMenuItem(&root, "item", 7);
  auto* child = new sMenuItem(item, "child", 8);

  // A fade of zero seconds is applied inside the call: alpha is 1 without a frame having run, and
  // neither a start nor an end notice goes out.
  item->Fade(true, 0, false);
  EXPECT_TRUE(root.received.empty());
  EXPECT_EQ(item->alpha, 1);
  EXPECT_EQ(child->alpha, 0);  // children only with the flag

  item->Fade(false, 0.15f, true);
  // The flag also sets the child fading, yet the root hears one start notice, not two: the child's
  // own fade does not report to its grandparent.
  EXPECT_EQ(root.Codes(), (std::vector<std::uint32_t>{kNoticeFadeOutStarted}));
  EXPECT_LT(child->fadeRate, 0);
  // 0.1 s of a 0.15 s fade has passed, so the item is still partly visible and the end notice is
  // not due. The next step brings the total to 0.2 s; the overshoot must leave alpha at exactly 0,
  // not below it.
  input.Frame(root, 0.1f);
  EXPECT_EQ(root.received.size(), 1u);
  EXPECT_GT(item->alpha, 0);
  input.Frame(root, 0.1f);
  // The notice carries the id of the item that faded, 7, which is how a parent tells its children
  // apart.
  EXPECT_EQ(root.received.back(), (Received{kNoticeFadeOutDone, 7, 0}));
  EXPECT_EQ(item->alpha, 0);
  EXPECT_EQ(item->fadeRate, 0);

  root.received.clear();
  item->Fade(true, 0.15f, false);
  input.Frame(root, 0.1f);
  input.Frame(root, 0.1f);
  EXPECT_EQ(root.Codes(), (std::vector<std::uint32_t>{kNoticeFadeInStarted, kNoticeFadeInDone}));
  EXPECT_EQ(item->alpha, 1);
}

TEST(MenuItem, SetRectRedrawsOnlyForAChangeAndMovesKeepUnsetSizes) {
  Input input;
  RecordingGroup root;
  auto* item = new sMenuItem(&root, "item", 7);
  item->SetRect(10, 20, 30, 40, 0);
  // Takes the redraw request left by the first placement, so that the check below sees just the
  // effect of repeating the same rectangle.
  TakeMenuRedraw();
  item->SetRect(10, 20, 30, 40, 0);
  EXPECT_FALSE(MenuRedrawPending());
  item->SetRect(10, 20, 31, 40, 0);
  EXPECT_TRUE(TakeMenuRedraw());

  // A size of -1 means "leave as it is": the targets become the current 31 and 40. With a duration
  // above zero the call merely sets the goal and sends the start notice; the frames do the moving.
  item->SetRect(110, 120, -1, -1, 0.5f);
  EXPECT_EQ(item->x, 10);  // nothing moves before the next step
  EXPECT_EQ(item->toWidth, 31);
  EXPECT_EQ(item->toHeight, 40);
  EXPECT_EQ(root.Codes(), (std::vector<std::uint32_t>{kNoticeMoveStarted}));
  input.Frame(root, 0.25f);
  // Halfway through the 0.5 s move x lies strictly between 10 and 110, while the width, whose
  // target equals its present value, stays put.
  EXPECT_GT(item->x, 10);
  EXPECT_LT(item->x, 110);
  EXPECT_EQ(item->width, 31);
}

TEST(MenuItem, TheMoveEndNoticeComesBeforeTheRectangleLands) {
  struct Watcher : RecordingGroup {
    sMenuItem* watched = nullptr;
    float xAtNotice = -1;
    // Reads the item's x while the notice is being delivered, which is the moment a real parent
    // would look at it; after the frame the difference could no longer be seen.
    int Message(std::uint32_t code, std::uint32_t id, int argument) override {
      if (code == kNoticeMoveDone) xAtNotice = watched->x;
      return RecordingGroup::Message(code, id, argument);
    }
  };
  Input input;
  Watcher root;
  auto* item = new sMenuItem(&root, "item", 7);
  root.watched = item;
  item->SetRect(0, 0, 10, 10, 0);
  item->SetRect(100, 0, 10, 10, 0.1f);
  // One step of 0.2 s runs past the whole 0.1 s move, so the notice and the landing happen within
  // the same call, and x must still end at exactly 100.
  input.Frame(root, 0.2f);
  // This check has to accompany the next one: xAtNotice starts at -1, which would be below 100
  // even if no notice had come.
  EXPECT_EQ(root.Codes().back(), kNoticeMoveDone);
  EXPECT_LT(root.xAtNotice, 100);
  EXPECT_EQ(item->x, 100);
  // A finished move leaves its progress at zero or below, the mark that no move is running.
  EXPECT_EQ(item->moveProgress <= 0, true);
}

TEST(MenuEase, PassesThroughItsKeysAndRisesSmoothly) {
  const struct {
    // The keys are symmetric about (0.5, 0.5): 0.15 at a quarter and 0.85 at three quarters add up
    // to 1.
    float t, value;
  } keys[] = {{0.25f, 0.15f}, {0.5f, 0.5f}, {0.75f, 0.85f}, {1.0f, 1.0f}};
  for (const auto& k : keys)
    EXPECT_NEAR(MenuEase(k.t), k.value, 1e-5) << "t = " << k.t;
  float previous = MenuEase(0.0001f);
  EXPECT_NEAR(previous, 0, 0.001);  // below the first key's segment: clamped, not wild
  // Walks the curve in steps of a thousandth. Each value may fall below the one before by rounding
  // error alone, and none may overshoot 1, or a moving item would jerk back or run past its goal.
  for (int i = 1; i <= 1000; ++i) {
    const float value = MenuEase(static_cast<float>(i) / 1000);
    EXPECT_GE(value, previous - 1e-6) << i;
    EXPECT_LE(value, 1.0f + 1e-6);
    previous = value;
  }
}

TEST(FocusMenuItem, HitTestIncludesTheEdgesOfTheAbsoluteRectangle) {
  sMenuItem root(nullptr, "root", 1);
  root.SetRect(100, 300, 400, 300, 0);
  auto* item = new Probe(&root, 2);
  // Positions add up along the parents, and y grows upwards: left 100 + 10 = 110, top 300 - 20 =
  // 280. The size then reaches right to 160 and down to 250.
  item->SetRect(10, -20, 50, 30, 0);  // absolute top-left (110, 280)
  const struct {
    float x, y;
    // The first three points are two opposite corners and the middle. Each of the other four lies
    // 0.1 outside a different edge, so a wrong comparison on one side fails by itself.
    bool hit;
  } cases[] = {{110, 280, true},     {160, 250, true},     {135, 265, true},
               {109.9f, 280, false}, {110, 280.1f, false}, {160.1f, 250, false},
               {160, 249.9f, false}};
  for (const auto& c : cases)
    EXPECT_EQ(item->HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST(FocusMenuItem, ArrowKeysSkipInactiveNeighboursAndStopOnALoop) {
  Input input;
  RecordingGroup root;
  auto* a = new Probe(&root, 1);
  auto* b = new Probe(&root, 2);
  auto* c = new Probe(&root, 3);
  // The first neighbour is the one the up key follows. The chain is 1 to 2 to 3, and since item 2
  // is inactive the walk has to use item 2's own link to reach item 3.
  a->SetNeighbours(2, 0, 0, 0);
  b->SetNeighbours(3, 0, 0, 0);
  b->state = kItemInactive;
  a->SetFocus(false);
  input.Key(kUp, true);
  input.Frame(root);
  EXPECT_EQ(FocusedItem(), c);
  EXPECT_EQ(LastArrowKey(), kUp);
  // A frame with the key up separates the two presses, so the second one is not just the first
  // still held down.
  input.Key(kUp, false);
  input.Frame(root);

  // Inactive neighbours naming each other: the walk ends, the focus stays.
  auto* d = new Probe(&root, 4);
  c->SetNeighbours(4, 0, 0, 0);
  d->SetNeighbours(5, 0, 0, 0);
  auto* e = new Probe(&root, 5);
  // From item 3 the up links now run 4, 5, 4, 5 without end, and both are inactive. A walk that
  // looked just for an active item would hang here.
  e->SetNeighbours(4, 0, 0, 0);
  d->state = e->state = kItemInactive;
  input.Key(kUp, true);
  input.Frame(root);
  EXPECT_EQ(FocusedItem(), c);
  input.Key(kUp, false);
}

TEST(FocusMenuItem, FocusMessagesGoToTheGroupOfTheItemTakingTheFocus) {
  Input input;
  RecordingGroup root;
  auto* groupA = new RecordingGroup(&root, 10);
  auto* groupB = new RecordingGroup(&root, 11);
  auto* inA = new Probe(groupA, 1);
  auto* inB = new Probe(groupB, 2);
  inA->SetFocus(false);
  // Drops the messages of the first focus change, so that what follows shows the move from one
  // group to the other alone.
  groupA->received.clear();
  inB->SetFocus(false);
  EXPECT_TRUE(groupA->received.empty());
  // Both messages reach the new item's group, the loss first. The loss names item 1, which is not
  // a child of this group, so a group must not assume that the id is one of its own.
  EXPECT_EQ(groupB->received,
            (std::vector<Received>{{kMsgFocusLost, 1, 0}, {kMsgFocusGained, 2, 0}}));
  delete inB;
  EXPECT_EQ(FocusedItem(), nullptr);  // a destroyed item gives the focus up
}

TEST(ControlGroup, AnInactiveGroupNeitherDrawsNorHearsKeysButStillAnimates) {
  struct Drawn : sMenuItem {
    using sMenuItem::sMenuItem;
    void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override {
      // Counts the calls before passing them on, so the test can tell whether the group visited
      // this child at all, whatever the child then drew.
      ++draws;
      sMenuItem::Draw(device, camera);
    }
    int draws = 0;
  };
  Input input;
  RecordingGroup group;
  auto* focus = new Probe(&group, 1);
  auto* drawn = new Drawn(&group, "drawn", 2);
  focus->SetFocus(false);
  group.received.clear();
  r3d::RecordingDevice device;
  r3d::Camera camera;

  input.Key(13, true);
  input.Frame(group);
  group.Draw(device, camera);
  // The last value tells the two key messages apart: 0 when the key goes down, 1 when it comes up.
  EXPECT_EQ((group.received), (std::vector<Received>{{kMsgKey, 13, 0}}));
  EXPECT_EQ(drawn->draws, 1);
  input.Key(13, false);
  input.Frame(group);
  EXPECT_EQ(group.received.back(), (Received{kMsgKey, 13, 1}));

  group.state = kItemInactive;
  group.received.clear();
  drawn->Fade(true, 0.1f, false);
  // Removes the fade's start notice, which comes even in an inactive group. What is left to see is
  // the end notice and, if the group wrongly listened, the key.
  group.received.clear();
  input.Key(13, true);
  // The step of 0.2 s outlasts the 0.1 s fade, so a single frame both offers the key and completes
  // the fade.
  input.Frame(group, 0.2f);
  group.Draw(device, camera);
  EXPECT_EQ(drawn->draws, 1);
  EXPECT_EQ(drawn->alpha, 1);  // the fade ran
  EXPECT_EQ(group.Codes(), (std::vector<std::uint32_t>{kNoticeFadeInDone}));
  input.Key(13, false);
}

TEST(ControlGroup, ActivateSiblingFocusesTheDefaultChildAndIgnoresUnknownIds) {
  Input input;
  RecordingGroup root;
  auto* first = new sControlGroup(&root, "first", 10);
  auto* second = new sControlGroup(&root, "second", 11);
  auto* target = new Probe(second, 5);
  second->defaultFocusId = 5;
  // An id that no sibling has gives null and leaves the focus where it was, here with nobody.
  EXPECT_EQ(first->ActivateSibling(99), nullptr);
  EXPECT_EQ(FocusedItem(), nullptr);
  // The group is found by its id among the children of the shared parent, and the focus goes to
  // the child that its defaultFocusId names.
  EXPECT_EQ(first->ActivateSibling(11), second);
  EXPECT_EQ(FocusedItem(), target);
}

TEST(ControlGroup, MouseEventsReachTheGroupWhateverHasTheFocus) {
  Input input;
  RecordingGroup group;
  input.PointAt(5, 5);
  input.LeftButton(true);
  input.Frame(group);
  input.LeftButton(false);
  input.Frame(group);
  // No item has the focus here. The exact list also shows that moving the pointer adds no message
  // of its own: 1 comes with the press and 8 with the release.
  EXPECT_EQ(group.received, (std::vector<Received>{{kMsgMouse, 1, 0}, {kMsgMouse, 8, 0}}));
}

}  // namespace
}  // namespace qv
