// The 3D menu's bars as a new player finds them: the game room shows the
// navigation bar and the room's shortcut bar, the kids room its coach and
// game-status overlays too, and the Windows menu's commands are live, checked
// while their bar shows and toggle it.
#include <QAction>
#include <QMenu>
#include <cstdint>
#include <string>
#include <vector>

#include "anim3d/menu3d_ops.h"
#include "anim3d/root_menu.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kShortcutsBarCommand = 40032;
constexpr int kNavigationBarCommand = 40033;
constexpr int kKidsCoachCommand = 40251;
constexpr int kKidsGameStatusCommand = 40252;
// The kids page's two overlays, children of the page.
constexpr std::uint32_t kCoachOverlayId = 0x40000001;
constexpr std::uint32_t kGameStatusOverlayId = 0x40000064;

// A menu command as the Windows menu shows it.
std::string CommandLook(int command) {
  MainFrame* frame = TheMainFrame();
  const QAction* action = frame != nullptr && frame->roomMenu() != nullptr
                              ? FindMenuCommand(frame->roomMenu(), command)
                              : nullptr;
  if (action == nullptr) return "missing";
  std::string look = action->isEnabled() ? "enabled" : "greyed";
  if (action->isChecked()) look += " checked";
  return look;
}

// A few passes of the main loop: the menu over the board takes its steps.
void Passes(int count = 3) {
  for (int i = 0; i < count; ++i)
    MainLoopPass();
}

// The room a start choice of the lobby's start page leads to, entered as the
// page enters it: through the menu's lobby request.
bool EnterFromTheLobby(int room) {
  if (CurrentRoomId() != kRoomLobby) SwitchRoom(kRoomLobby);
  SetMenu3DShortcutPage(room);
  return WaitFor(
      [room] {
        MainLoopPass();
        return CurrentRoomId() == room;
      },
      5000);
}

int ItemState(const sMenuItem* item) {
  return item != nullptr ? item->state : -1;
}

const sMenuItem* ShortcutBar() {
  const sMenu* root = RootMenu();
  const sNavigationPageBase* page = root != nullptr ? root->NavigationPage() : nullptr;
  return page != nullptr ? page->ShortcutBar() : nullptr;
}

const sMenuItem* NavigationPage() {
  return RootMenu() != nullptr ? RootMenu()->NavigationPage() : nullptr;
}

using ProgramBars = RunningProgram;

// The game room's Blunder Alert buttons are the two looks of one command,
// shown one at a time: they stand in one place, and Take Back stands next to
// them as each button stands next to the one before (no gap that moves as the
// looks take turns).
TEST_F(ProgramBars, TheBlunderAlertPairSharesOnePlaceOnTheBar) {
  struct Place {
    float x = -1, y = -1;
  };
  std::vector<Place> places;
  bool entered = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Pair", 1200)) return;
    entered = EnterFromTheLobby(kRoomGame);
    Passes();
    const sMenuItem* bar = ShortcutBar();
    if (bar == nullptr) return;
    for (std::uint32_t n = 1; n <= 8; ++n) {
      const sMenuItem* button = bar->FindChild(0x30001100 + n);
      places.push_back(button != nullptr ? Place{button->x, button->y} : Place{});
    }
  }));
  ASSERT_TRUE(entered);
  ASSERT_EQ(places.size(), 8u);
  const float step = places[1].x - places[0].x;
  EXPECT_GT(step, 0);
  EXPECT_EQ(places[5].x, places[6].x);
  EXPECT_EQ(places[5].y, places[6].y);
  EXPECT_EQ(places[7].x - places[6].x, step);
  EXPECT_EQ(places[5].x - places[4].x, step);
}

TEST_F(ProgramBars, TheGameRoomShowsBothBarsAndTheWindowsMenuTogglesThem) {
  std::vector<std::string> seen;
  auto note = [&](const char* when) {
    seen.push_back(std::string(when) + ": shortcuts " + CommandLook(kShortcutsBarCommand) +
                   ", bar " + std::to_string(ItemState(ShortcutBar())) + "; navigation " +
                   CommandLook(kNavigationBarCommand) + ", page " +
                   std::to_string(ItemState(NavigationPage())));
  };
  bool entered = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Bars", 1200)) return;
    entered = EnterFromTheLobby(kRoomGame);
    Passes();
    note("entered");
    DispatchMenuCommand(TheMainFrame(), kShortcutsBarCommand, 0);
    note("shortcuts off");
    Passes();
    note("a step later");
    DispatchMenuCommand(TheMainFrame(), kShortcutsBarCommand, 0);
    note("shortcuts on");
    DispatchMenuCommand(TheMainFrame(), kNavigationBarCommand, 0);
    Passes();
    note("navigation off");
    DispatchMenuCommand(TheMainFrame(), kNavigationBarCommand, 0);
    Passes();
    note("navigation on");
  }));
  ASSERT_TRUE(entered);
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "entered: shortcuts enabled checked, bar 1; navigation enabled checked, page 1",
                "shortcuts off: shortcuts enabled, bar 0; navigation enabled checked, page 1",
                "a step later: shortcuts enabled, bar 0; navigation enabled checked, page 1",
                "shortcuts on: shortcuts enabled checked, bar 1; navigation enabled checked, "
                "page 1",
                "navigation off: shortcuts enabled checked, bar 1; navigation enabled, page 0",
                "navigation on: shortcuts enabled checked, bar 1; navigation enabled checked, "
                "page 1"}));
}

TEST_F(ProgramBars, TheKidsRoomShowsItsOverlaysWithTheirCommands) {
  std::vector<std::string> seen;
  auto note = [&](const char* when) {
    const sMenu* root = RootMenu();
    const sMenuItem* kids = root != nullptr ? root->KidsPage() : nullptr;
    const sMenuItem* coach = kids != nullptr ? kids->FindChild(kCoachOverlayId) : nullptr;
    const sMenuItem* status = kids != nullptr ? kids->FindChild(kGameStatusOverlayId) : nullptr;
    seen.push_back(std::string(when) + ": coach " + CommandLook(kKidsCoachCommand) + ", " +
                   std::to_string(ItemState(coach)) + "; status " +
                   CommandLook(kKidsGameStatusCommand) + ", " + std::to_string(ItemState(status)) +
                   "; shortcuts " + CommandLook(kShortcutsBarCommand));
  };
  bool entered = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Kid", 800)) return;
    entered = EnterFromTheLobby(kRoomKids);
    Passes();
    note("entered");
    DispatchMenuCommand(TheMainFrame(), kKidsGameStatusCommand, 0);
    Passes();
    note("status off");
    DispatchMenuCommand(TheMainFrame(), kKidsCoachCommand, 0);
    Passes();
    note("coach off");
    DispatchMenuCommand(TheMainFrame(), kKidsCoachCommand, 0);
    Passes();
    note("coach on");
  }));
  ASSERT_TRUE(entered);
  EXPECT_EQ(
      seen,
      (std::vector<std::string>{
          "entered: coach enabled checked, 1; status enabled checked, 1; shortcuts enabled "
          "checked",
          "status off: coach enabled checked, 1; status enabled, 0; shortcuts enabled checked",
          "coach off: coach enabled, 0; status enabled, 0; shortcuts enabled checked",
          "coach on: coach enabled checked, 1; status enabled, 0; shortcuts enabled checked"}));
}

}  // namespace
}  // namespace qv
