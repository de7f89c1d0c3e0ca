// The rooms' navigation bar: its section by room, the collapsed and opened
// groups, the arrows and their completion on the next move-finished notice,
// the navigation buttons' choices and the icons' way back to the lobby, the
// shortcut bar it builds and rebuilds for the lobbies, and what it draws.
#include <gtest/gtest.h>

#include <algorithm>

#include "anim3d/nav_page.h"
#include "menu_test_support.h"
#include "page_test_support.h"
#include "render3d/render_device.h"

namespace qv {
namespace {

using menutest::Input;
using pagetest::Command;
using pagetest::FakeProgram;
using pagetest::FakeRoot;
using pagetest::MenuFolder;
using pagetest::SavedState;

// Builds a page under a fake root from a menu folder on disk and drives it either by messages or
// by a synthetic mouse.
class NavPageTest : public ::testing::Test {
 protected:
  // The room and the start index are set before the page is created, because its section, its
  // shortcut bar and its first choice depend on them. An index that belongs to no group falls back
  // to group 0. The ini object lives just for this call, so the page has to take what it needs
  // from it while being built.
  sNavigationPage* Build(int startIndex, int room = 1) {
    program.room = room;
    root.startIndex = startIndex;
    root.startGroup = StartGroupOfIndex(startIndex).value_or(0);
    const MenuIni ini(folder.Path());
    root.page = CreateNavigationPage(root, ini);
    return root.page;
  }
  // Twenty frames of the default step make 0.4 s, which the tests below use as long enough for any
  // stretch of the bar to finish.
  void Frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i)
      input.Frame(root, dt);
  }
  // Goes straight to the page's message handler, so no pointer, hover or capture is involved and
  // no frame runs.
  void Press(std::uint32_t id) { root.page->Message(kMsgButtonPressed, id, 0); }
  // Clicks at menu (x, y): hover, down, up.
  void Click(int x, int y) {
    // Each change gets its own frame: the button must first be found under the pointer, then see
    // the press, then the release that completes the click.
    input.PointAt(x, y);
    Frames(1);
    input.LeftButton(true);
    Frames(1);
    input.LeftButton(false);
    Frames(1);
  }
  // The ids of the group's buttons that are shown.
  static std::vector<std::uint32_t> Shown(const sCircleButtonGroupNav& group) {
    std::vector<std::uint32_t> ids;
    // Judged by state, not by alpha, since a button can be active while it is still fading or
    // moving.
    for (const sCircleButton* b : group.buttons)
      if (b->state == kItemActive) ids.push_back(b->Id());
    return ids;
  }

  // Members are destroyed in reverse order, so the root goes first, while the folder, the program
  // and the input it relies on still exist.
  Input input;
  FakeProgram program;
  MenuFolder folder;
  FakeRoot root;
};

TEST_F(NavPageTest, TheRoomPicksTheSectionAndTheBackEndsPastTheFirstButton) {
  const struct {
    int room;
    float firstX, delta;
  } cases[] = {{1, 50, -12}, {2, 60, -5}};  // the kids room reads [Navigation-Kids]
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    sNavigationPage* page = Build(0, c.room);
    EXPECT_EQ(page->Id(), kNavigationPageId);
    // The ids run on through the groups: the six buttons of the first take 0x30000301 to
    // 0x30000306, so the second begins at 0x30000307.
    EXPECT_EQ(page->navGroups[1]->buttons[0]->Id(), 0x30000307u);
    EXPECT_EQ(page->navGroups[2]->buttons[3]->Id(), 0x3000030Eu);
    EXPECT_EQ(page->navGroups[0]->buttons[0]->homeX, c.firstX);
    EXPECT_EQ(page->deltaButtonX, c.delta);
    EXPECT_EQ(page->backBitmap->fillMode, 7);
    // The back is as wide as the first button's place plus the section's delta plus 100: 50 - 12 +
    // 100 = 138 for the first room, 60 - 5 + 100 = 155 for the kids room.
    EXPECT_EQ(page->backBitmap->width, c.firstX + c.delta + 100);
    EXPECT_EQ(page->state, kItemInactive);  // built hidden
    for (const sButton* icon : page->icons)
      EXPECT_EQ(icon->state, kItemInactive);
    EXPECT_EQ(page->arrowRight->state, kItemActive);
    EXPECT_EQ(page->arrowLeft->state, kItemInactive);
    EXPECT_EQ(page->iconDescriptions[0], "Back to the lobby and its three");  // 31 bytes at most
    EXPECT_EQ(page->iconDescriptions[2], "");
    // Removed by hand so that the next case starts with nothing else under the root.
    delete page;
  }
}

TEST_F(NavPageTest, ShowCollapsesTheGroupIntoTheCurrentChoiceOrOpensItWithoutOne) {
  const struct {
    int startIndex;
    int group;
    std::vector<std::uint32_t> shown;  // empty: the whole group
    // A collapsed back ends past the first place, 50 - 12 + 100 = 138, whichever button stands
    // there. An opened one ends past the last button's place, 200 - 12 + 100 = 288.
    float backWidth;
  } cases[] = {
      {2, 0, {0x30000303}, 50 - 12 + 100},
      {7, 1, {0x30000308}, 50 - 12 + 100},
      {12, 2, {0x3000030D}, 50 - 12 + 100},
      {-1, 0, {0x30000301}, 50 - 12 + 100},  // no choice: the first
      {15, 0, {}, 200 - 12 + 100},           // the start page's "Out": Play, opened
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startIndex);
    sNavigationPage* page = Build(c.startIndex);
    // The argument picks the part: 1 is the navigation page itself, 0 its shortcut bar.
    page->Show(1);
    EXPECT_EQ(page->state, kItemActive);
    EXPECT_EQ(root.startGroup, c.group);
    // Start index n belongs to button 0x30000301 + n, counted across the groups: 7 gives
    // 0x30000308, which lies in group 1.
    sCircleButtonGroupNav& group = *page->navGroups[static_cast<std::size_t>(c.group)];
    EXPECT_EQ(group.state, kItemActive);
    for (int other = 0; other < 3; ++other)
      if (other != c.group) {
        EXPECT_EQ(page->Group(other)->state, kItemInactive);
      }
    EXPECT_EQ(page->icons[static_cast<std::size_t>(c.group)]->state, kItemActive);
    if (c.shown.empty()) {
      EXPECT_EQ(Shown(group).size(), group.buttons.size());
      EXPECT_TRUE(page->expanded);
      EXPECT_EQ(page->arrowLeft->state, kItemActive);
    } else {
      EXPECT_EQ(Shown(group), c.shown);
      // The remaining button has been moved from its own place to the first one, so x is 50
      // although its homeX differs for all but the first button.
      EXPECT_EQ(group.FindButton(c.shown[0])->x, 50);  // at the first place
      EXPECT_FALSE(page->expanded);
      EXPECT_EQ(page->arrowRight->state, kItemActive);
    }
    EXPECT_EQ(page->backBitmap->width, c.backWidth);
    delete page;
    // The root still points at the page just deleted, so the pointer is cleared before anything
    // can use it.
    root.page = nullptr;
  }
  // Falling back to the opened first group changes what is shown, not the stored index: 15 is
  // still there after the last case.
  EXPECT_EQ(root.startIndex, 15);
}

TEST_F(NavPageTest, ArrowUpThreeTimesBringsTheFirstGroupBackOneIconAtATime) {
  sNavigationPage* page = Build(2);
  page->Show(1);
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    // Three groups in a ring: from group 0 the presses lead to 1, 2 and back to 0.
    const int group = press % 3;
    Click(312, 28);  // ArrowUp
    EXPECT_EQ(root.startGroup, group);
    // The group number and the icon change with the click, but the buttons do not: the change
    // stays pending until the notice that the back has finished moving.
    EXPECT_EQ(page->pending, 2);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(page->icons[static_cast<std::size_t>(i)]->state,
                i == group ? kItemActive : kItemInactive);
    Frames(20);  // the Back stretch ends: the new group grows out
    EXPECT_EQ(page->pending, 0);
    EXPECT_TRUE(page->expanded);
    EXPECT_EQ(page->Group(group)->state, kItemActive);
    EXPECT_EQ(Shown(*page->Group(group)).size(), page->Group(group)->buttons.size());
    // The group before this one in the ring: for group 1 that is (1 + 2) % 3 = 0. It must be
    // hidden once the new one has grown out.
    EXPECT_EQ(page->Group((group + 2) % 3)->state, kItemInactive);
  }
  EXPECT_EQ(page->icons[0]->state, kItemActive);
}

TEST_F(NavPageTest, ArrowRightOpensTheGroupAndArrowLeftCollapsesItAgain) {
  sNavigationPage* page = Build(2);
  page->Show(1);
  sCircleButtonGroupNav& play = *page->navGroups[0];
  Press(kNavArrowRightId);
  // While the group opens it still remembers the button it grows from; the value goes back to 0
  // when the stretch is over.
  EXPECT_EQ(play.selectedId, 0x30000303u);
  // The page counts as opened and shows the left arrow from the press on, not from the end of the
  // movement.
  EXPECT_TRUE(page->expanded);
  EXPECT_EQ(page->arrowLeft->state, kItemActive);
  Frames(20);
  EXPECT_EQ(play.selectedId, 0u);
  EXPECT_EQ(Shown(play).size(), 6u);
  // All buttons have reached their own places at full size, so none was left partway when the
  // movement ended.
  for (const sCircleButton* b : play.buttons) {
    EXPECT_EQ(b->x, b->homeX);
    EXPECT_EQ(b->width, 24);
  }
  EXPECT_EQ(page->backBitmap->width, 200 - 12 + 100);

  Press(kNavArrowLeftId);
  EXPECT_TRUE(play.collapsing);
  // A collapse waits under 1, a change of group under 2, so the one move-finished notice can
  // complete whichever was asked for.
  EXPECT_EQ(page->pending, 1);
  Frames(20);
  EXPECT_FALSE(play.collapsing);
  EXPECT_EQ(page->pending, 0);
  EXPECT_FALSE(page->expanded);
  // The group closes around the button of the start index, 2, and not around the first button or
  // the one last touched.
  EXPECT_EQ(Shown(play), std::vector<std::uint32_t>{0x30000303});
  EXPECT_EQ(play.FindButton(0x30000303)->x, 50);
  EXPECT_EQ(page->backBitmap->width, 50 - 12 + 100);
  EXPECT_EQ(page->arrowRight->state, kItemActive);
  EXPECT_EQ(page->arrowLeft->state, kItemInactive);
}

TEST_F(NavPageTest, ArrowLeftInAnotherGroupGoesHomeAtOnce) {
  sNavigationPage* page = Build(2);
  page->Show(1);
  Press(kNavArrowUpId);
  Frames(20);
  ASSERT_EQ(root.startGroup, 1);
  // The left arrow has a second meaning outside the start index's group: it leads back to that
  // group instead of collapsing the one in view.
  Press(kNavArrowLeftId);
  EXPECT_EQ(root.startGroup, 0);
  EXPECT_EQ(page->icons[0]->state, kItemActive);
  // Checked before any frame has run: the home group already stands reduced to the current choice,
  // though the other group goes away when the movement ends.
  EXPECT_EQ(Shown(*page->navGroups[0]), std::vector<std::uint32_t>{0x30000303});
  Frames(20);
  EXPECT_EQ(page->navGroups[0]->state, kItemActive);
  EXPECT_EQ(page->navGroups[1]->state, kItemInactive);
  EXPECT_FALSE(page->expanded);
}

TEST_F(NavPageTest, NavigationButtonsAskForTheirChoiceAndIconsForTheLobby) {
  const struct {
    int startIndex;
    std::uint32_t pressed;
    // The values to expect in order: the room asked for, the start index after the press, and the
    // commands sent to the program.
    int request;  // -1: none
    int indexAfter;
    std::vector<Command> commands;
  } cases[] = {
      {2, 0x30000305, 24, 4, {}},
      {2, 0x30000309, -1, 2, {}},  // a choice without a room
      {2, 0x30000303, -1, 2, {}},  // the current choice again
      {6, 0x30000307, -1, 6, {{ShortcutTarget::kAcademyRoom, 40275, 1}}},
      {12, 0x3000030D, -1, 12, {{ShortcutTarget::kKidsAcademyRoom, 40275, 0}}},
      {2, 0x30000004, kLobbyChoice, 2, {}},
      {2, 0x3000030F, -1, 2, {}},  // past the last navigation button
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pressed);
    program.commands.clear();
    root.lobbyRequest = -1;
    // Values no real choice produces, so an untouched record can be told from one the page has
    // written.
    root.saved = {-9, -9, -9};
    sNavigationPage* page = Build(c.startIndex);
    page->Show(1);
    // Read before the press, because a press may itself change the group and the saved record
    // holds the group as it was.
    const int group = root.startGroup;
    Press(c.pressed);
    EXPECT_EQ(root.lobbyRequest, c.request);
    EXPECT_EQ(root.startIndex, c.indexAfter);
    // A request saves the index from before the press: for 0x30000305 the start index is already
    // 4, but the record says 2, the place to come back to.
    const SavedState saved =
        c.request != -1 ? SavedState{-1, c.startIndex, group} : SavedState{-9, -9, -9};
    EXPECT_EQ(root.saved, saved);
    EXPECT_EQ(program.commands, c.commands);
    delete page;
    root.page = nullptr;
  }
}

TEST_F(NavPageTest, AButtonPushedDownSetsTheHoverFlagUntilThePagesNextStep) {
  sNavigationPage* page = Build(2);
  page->Show(1);
  input.PointAt(312, 28);
  Frames(1);
  input.LeftButton(true);
  Frames(1);
  // The mouse button is still down in the frame after this one, yet the flag is gone by then: it
  // marks the press itself and not the holding.
  EXPECT_TRUE(root.hover);
  Frames(1);
  EXPECT_FALSE(root.hover);
  input.LeftButton(false);
  Frames(1);
}

TEST_F(NavPageTest, TheShortcutBarFollowsTheStartIndex) {
  const struct {
    int startIndex;
    // The bar's id is also the base of its buttons' ids: button n has base + n, counted from 1.
    std::uint32_t base;  // 0: no bar
    int count;
    float firstX;
  } cases[] = {{0, 0x30001100, 8, 10},  {8, 0, 0, 0},  {9, 0, 0, 0},
               {10, 0x30001300, 5, 17},  // moved right by its "DeltaButtonX"
               {14, 0, 0, 0},           {-1, 0, 0, 0}, {13, 0x30002300, 5, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startIndex);
    sNavigationPage* page = Build(c.startIndex);
    sCircleButtonGroupShortcuts* bar = page->ShortcutBar();
    if (c.base == 0) {
      EXPECT_EQ(bar, nullptr);
    } else {
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->Id(), c.base);
      // The bar hangs under the root beside the page and not inside it, so deleting the page has
      // to remove it explicitly; the child count at the end of the case checks that.
      EXPECT_EQ(bar->parent, &root);
      ASSERT_EQ(bar->buttons.size(), static_cast<std::size_t>(c.count));
      EXPECT_EQ(bar->Button(1)->Id(), c.base + 1);
      EXPECT_EQ(bar->Button(c.count)->Id(), c.base + static_cast<std::uint32_t>(c.count));
      EXPECT_EQ(bar->Button(1)->homeX, c.firstX);
      // Asking for a button past the last gives null, so callers have to test the result before
      // using it.
      EXPECT_EQ(bar->Button(c.count + 1), nullptr);
      EXPECT_EQ(bar->backBitmap->fillMode, 6);
      EXPECT_EQ(bar->height, 30);  // the page's Back
      EXPECT_TRUE(bar->enabled);
    }
    delete page;
    EXPECT_EQ(root.Children().size(), 0u);  // the bar went with the page
    root.page = nullptr;
  }
}

TEST_F(NavPageTest, TheLobbiesRebuildTheirBarOnlyWhileTheBoardRuns) {
  // The set is kept outside the page and is read while the page is built, so it has to be chosen
  // before Build.
  SetCurrentLobbyShortcutSet(1);
  sNavigationPage* page = Build(5, 16);  // the LAN room: its set 1 at once
  sCircleButtonGroupShortcuts* bar = page->ShortcutBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Id(), 0x30001600u);
  ASSERT_EQ(bar->buttons.size(), 10u);
  EXPECT_EQ(bar->Button(10)->Id(), 0x3000160Au);
  EXPECT_EQ(bar->backBitmap->fillMode, 3);

  // Without a running board the bar stays as it is, but the wanted set is stored all the same, so
  // the two may differ for a while.
  program.boardActive = false;
  page->RebuildLobbyShortcuts(2);
  EXPECT_EQ(page->ShortcutBar(), bar);  // kept
  EXPECT_EQ(CurrentLobbyShortcutSet(), 2);
  program.boardActive = true;
  program.room = 11;
  // The set and the room decide together: set 0 in room 11 gives the bar with base 0x30001500 and
  // nine buttons.
  page->RebuildLobbyShortcuts(0);
  EXPECT_EQ(page->ShortcutBar()->Id(), 0x30001500u);
  EXPECT_EQ(page->ShortcutBar()->buttons.size(), 9u);  // the online room's NetLobby
  EXPECT_EQ(root.Children().size(), 4u);               // with the two bars it replaced
  Frames(1);                                           // the old bars go at the page's next step
  // The page and its present bar. Until this step replaced bars are still children of the root, so
  // code that walks the children between a rebuild and the next step meets them too.
  EXPECT_EQ(root.Children().size(), 2u);
  delete page;

  // Puts the shared set back to 0, both for this second page and for the tests that run later.
  SetCurrentLobbyShortcutSet(0);
  page = Build(8, 11);  // no bar: nothing to rebuild
  page->RebuildLobbyShortcuts(2);
  EXPECT_EQ(page->ShortcutBar(), nullptr);
  // Where the start index has no bar, the call does nothing at all: unlike the case of the halted
  // board, the asked set 2 is not stored either.
  EXPECT_EQ(CurrentLobbyShortcutSet(), 0);
}

TEST_F(NavPageTest, AShortcutClickRunsItsCommandUnlessTheBarIsDisabled) {
  sNavigationPage* page = Build(0);
  page->Show(1);
  page->Show(0);
  // The bar gets its place from this call, not from being shown: it is 260 wide and sits at the
  // right edge, so its left side is at 380.
  page->LayoutShortcuts(640, 448);
  sCircleButtonGroupShortcuts* bar = page->ShortcutBar();
  EXPECT_EQ(bar->state, kItemActive);
  EXPECT_EQ(bar->x, 640 - 260);
  // The x is the bar's left side 380, the button's place 10 and 12 more to land inside it; y
  // counts upwards from the bottom of the menu screen.
  Click(380 + 10 + 12, 34 - 12);  // button 1: New Game
  EXPECT_EQ(program.commands, (std::vector<Command>{{ShortcutTarget::kPost, 40007, 0}}));
  EXPECT_EQ(root.lobbyRequest, -1);

  page->EnableShortcuts(false);
  Click(380 + 10 + 12, 34 - 12);
  // Still the one command from the first click. Disabling stops the effect of a click and leaves
  // the bar visible; hiding, below, is a separate matter.
  EXPECT_EQ(program.commands.size(), 1u);
  EXPECT_EQ(bar->state, kItemActive);  // still drawn
  page->Hide(0);
  EXPECT_EQ(bar->state, kItemInactive);
}

TEST_F(NavPageTest, ARebuildFromInsideABarButtonsPressLeavesTheBarsWorking) {
  program.room = 11;
  sNavigationPage* page = Build(4, 11);
  page->Show(1);
  page->Show(0);
  page->LayoutShortcuts(640, 448);
  // Taken now because the press replaces the bar, and the new one need not stand at the same
  // place.
  const int left = static_cast<int>(page->ShortcutBar()->x);
  // The room answers "Create Game" by switching the lobby's set at once.
  PageServices().runCommand = [&](ShortcutTarget t, int c, int f) {
    program.commands.push_back({t, c, f});
    page->RebuildLobbyShortcuts(1);
    page->LayoutShortcuts(640, 448);
  };
  // The second button stands 30 to the right of the first, which is at 10.
  Click(left + 40 + 12, 22);  // button 2 of the lobby set
  ASSERT_EQ(program.commands.size(), 1u);
  EXPECT_EQ(page->ShortcutBar()->Id(), 0x30001600u);
  // The pressed button belongs to a bar that is about to go. If it still held the mouse, later
  // clicks would be sent to it and not to the new bar.
  EXPECT_EQ(TheMenuInput().Capture(), nullptr);
  // Lets the page drop the replaced bar before the new one is tried.
  Frames(2);
  page->Show(0);
  // The plain version again: with the first one still in place the next click would rebuild the
  // bar once more.
  PageServices().runCommand = [&](ShortcutTarget t, int c, int f) {
    program.commands.push_back({t, c, f});
  };
  const int newLeft = static_cast<int>(page->ShortcutBar()->x);
  Click(newLeft + 10 + 12, 22);  // button 1 of the training set: Create Game
  EXPECT_EQ(program.commands.back(), (Command{ShortcutTarget::kRoomCallback, 40047, 0}));
}

TEST_F(NavPageTest, TheBarsSnapRectangleFollowsItsPlaceAndVisibility) {
  // The window stands away from the screen's corner, so a rectangle left in client coordinates
  // would be noticed.
  program.windowX = 100;
  program.windowY = 50;
  sNavigationPage* page = Build(0);
  sCircleButtonGroupShortcuts* bar = page->ShortcutBar();
  page->LayoutShortcuts(800, 600);
  EXPECT_EQ(bar->x, 800 - 260);
  // The menu screen is 448 high: the bar's bottom edge is the client's.
  EXPECT_EQ(program.snap, (std::vector<int>{100 + 540, 50 + 448 - 30 - 1, 100 + 540 + 260, 498}));
  page->Show(0);
  page->Hide(0);
  // A hidden bar must not go on attracting windows, so hiding withdraws the rectangle and showing
  // registers it again at the same place.
  EXPECT_TRUE(program.snap.empty());
  page->Show(0);
  EXPECT_EQ(program.snap.size(), 4u);
  // The bar goes with its page (the menu's end) and takes the rectangle along.
  delete page;
  root.page = nullptr;
  EXPECT_TRUE(program.snap.empty());
}

TEST_F(NavPageTest, ItDrawsOnlyWhileShownWithTheFocusedIconsDescription) {
  sNavigationPage* page = Build(2);
  r3d::RecordingDevice device;
  r3d::Camera camera;
  page->Draw(device, camera);
  // The page is built hidden, and drawing it in that state must reach the device with no call
  // whatever.
  EXPECT_TRUE(device.calls.empty());
  page->Show(1);
  page->Show(0);
  // Drawn through the root, because the shortcut bar is the root's child and drawing the page
  // alone would leave it out.
  root.Draw(device, camera);
  // Each bar's strip first, behind its buttons.
  std::vector<std::string> pictures;
  for (const std::string& call : device.calls)
    if (call.find("quad") != std::string::npos)
      pictures.push_back(call.find("Strip") != std::string::npos ? "strip" : "other");
  // The pieces of each strip, then that bar's buttons: page, then shortcut bar.
  std::vector<std::string> runs;
  for (const std::string& p : pictures)
    if (runs.empty() || runs.back() != p) runs.push_back(p);
  EXPECT_EQ(runs, (std::vector<std::string>{"strip", "other", "strip", "other"}));
  // Searching from the back finds the last strip, so the count covers what was drawn after it: one
  // picture for each button of the shortcut bar.
  EXPECT_EQ(std::count(pictures.rbegin(), std::find(pictures.rbegin(), pictures.rend(), "strip"),
                       "other"),
            static_cast<long>(page->ShortcutBar()->buttons.size()));
  // Shown without a focused icon there is no description; the focus set next is what brings it
  // out.
  EXPECT_TRUE(root.boxes.empty());
  page->icons[0]->SetFocus(false);
  page->Draw(device, camera);
  ASSERT_EQ(root.boxes.size(), 1u);
  // Above the icon (no font here: the text has no height), not over it.
  EXPECT_EQ(root.boxes[0], std::make_tuple(10.0f, 46.0f, page->iconDescriptions[0], 2));
  page->Hide(1);
  // Forgets the calls made while the page was visible, so that an empty list proves the hidden
  // page drew nothing.
  device.calls.clear();
  page->Draw(device, camera);
  EXPECT_TRUE(device.calls.empty());
}

}  // namespace
}  // namespace qv
