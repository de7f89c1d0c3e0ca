// The shortcut bars: the tables of sets, every state rule's pairs from the
// program's state, the Submit Move blink on a fake clock, and the command of
// every button.
#include <gtest/gtest.h>

#include <functional>

#include "anim3d/shortcut_page.h"
#include "menu_test_support.h"
#include "page_test_support.h"

namespace qv {
namespace {

using menutest::Input;
using pagetest::Command;
using pagetest::FakeProgram;
using pagetest::MenuFolder;
using T = ShortcutTarget;

// No lookup here reports an error. An index without a set answers a ShortcutSet with base 0 and
// count 0, and an index without a group answers an empty optional, so callers have to check before
// using either.
TEST(ShortcutTables, StartIndexesOutsideTheTablesHaveNoSetAndNoGroup) {
  // Besides both ends of the range, 8 and 9 are tried because they are a gap inside it: the tests
  // below use sets at 0 to 3 and again at 10 and 13.
  for (int k : {-1, 8, 9, 14, 15, 16}) {
    EXPECT_EQ(ShortcutSetOfIndex(k).base, 0u) << k;
    EXPECT_EQ(ShortcutSetOfIndex(k).count, 0) << k;
  }
  // 8, 9 and 16 are left out on purpose of reading: this loop says nothing about their group, only
  // the loop above says they have no set.
  for (int k : {-1, 14, 15})
    EXPECT_FALSE(StartGroupOfIndex(k).has_value()) << k;
  EXPECT_EQ(StartGroupOfIndex(13), 2);
  EXPECT_EQ(StartGroupOfIndex(6), 1);
  // The second argument picks the LAN form of a set. Ten matches the ids 0x30001601 to 0x3000160A
  // that the command table at the end lists for room 16.
  EXPECT_EQ(LobbyShortcutSet(1, true).count, 10);
  EXPECT_STREQ(LobbyShortcutSet(1, false).section, "Shortcuts-NetTraining");
  EXPECT_STREQ(LobbyShortcutSet(7, false).section, "Shortcuts-NetLobby");  // out of range: set 0
}

// Each test gets its own fake program, menu folder and root item. Members are destroyed in reverse
// order, so root goes before the folder and the program; keep root last when adding members.
class ShortcutBarTest : public ::testing::Test {
 protected:
  // Builds a bar under root from the test folder's ini. The rules are not applied here, so a test
  // calls ApplyShortcutRules itself before it looks at button states.
  sCircleButtonGroupShortcuts* Bar(const ShortcutSet& set) {
    // The ini ends with this call, so the returned bar must not keep a reference to it.
    const MenuIni ini(folder.Path());
    return MakeShortcutBar(&root, ini, set, 6, 30);
  }
  // The buttons of the bar that are shown.
  static std::vector<int> Shown(const sCircleButtonGroupShortcuts& bar) {
    // Filled in ascending button order, which is why the expected lists in the cases must be
    // sorted for the vector comparison to hold.
    std::vector<int> shown;
    // Button() counts from 1, so the loop runs up to and including the size.
    for (int n = 1; n <= static_cast<int>(bar.buttons.size()); ++n)
      if (bar.Button(n)->state == kItemActive) shown.push_back(n);
    return shown;
  }

  Input input;
  // The state the rules read. Tests change it between two passes to play the part of the running
  // program.
  FakeProgram program;
  MenuFolder folder;
  sMenuItem root{nullptr, "root", 1};
};

// Each row starts from a default program, changes a few fields, and compares the whole list of
// shown buttons, so a button that appears or vanishes by mistake fails the row too.
TEST_F(ShortcutBarTest, EachRuleShowsOneButtonOfEachPairFromTheProgramsState) {
  const ShortcutSet training = ShortcutSetOfIndex(0), expert = ShortcutSetOfIndex(1),
                    setup = ShortcutSetOfIndex(2), tournament = ShortcutSetOfIndex(3),
                    kids = ShortcutSetOfIndex(10), kidsAcademy = ShortcutSetOfIndex(13),
                    lobby = LobbyShortcutSet(0, false), lobbyLan = LobbyShortcutSet(0, true),
                    netTraining = LobbyShortcutSet(1, false),
                    netTrainingLan = LobbyShortcutSet(1, true),
                    netExpert = LobbyShortcutSet(2, false);
  // A pair does not show exactly one button in every row. Expert with an online game shows neither
  // 4 nor 5, and LAN net training in the sandbox shows both 6 and 7. Keep such rows when changing
  // a rule.
  const struct {
    const char* what;
    ShortcutSet set;
    int room;
    // Runs after the room is set, on a program that otherwise holds its defaults; an empty
    // function therefore tests the plain state of that room.
    std::function<void(FakeProgram&)> state;
    std::vector<int> shown;
  } cases[] = {
      {"training, blunder alert",
       training,
       1,
       [](FakeProgram& p) { p.blunderAlert = true; },
       {1, 2, 3, 4, 5, 6, 8}},
      {"training", training, 1, [](FakeProgram&) {}, {1, 2, 3, 4, 5, 7, 8}},
      {"setup, blunder alert",
       setup,
       15,
       [](FakeProgram& p) { p.blunderAlert = true; },
       {1, 2, 3, 4, 5, 6, 8}},
      {"expert, sandbox", expert, 9, [](FakeProgram& p) { p.sandbox = true; }, {1, 2, 3, 4}},
      {"expert", expert, 9, [](FakeProgram&) {}, {1, 2, 3, 5}},
      {"expert, online game", expert, 9, [](FakeProgram& p) { p.onlineGame = true; }, {1, 2, 3}},
      {"net expert, sandbox",
       netExpert,
       11,
       [](FakeProgram& p) { p.sandbox = true; },
       {1, 2, 3, 4}},
      {"net expert", netExpert, 11, [](FakeProgram&) {}, {1, 2, 3, 5}},
      {"net expert, variant", netExpert, 11, [](FakeProgram& p) { p.gameType = 3; }, {1, 2, 3, 6}},
      {"net expert, sandbox, online game",
       netExpert,
       11,
       [](FakeProgram& p) { p.sandbox = p.onlineGame = true; },
       {1, 2, 3, 6}},
      {"kids, flat set", kids, 2, [](FakeProgram& p) { p.flatBoard = true; }, {1, 2, 3, 5}},
      {"kids, 3D set", kids, 2, [](FakeProgram&) {}, {1, 2, 3, 4}},
      {"kids academy, flat set",
       kidsAcademy,
       3,
       [](FakeProgram& p) { p.flatBoard = true; },
       {1, 2, 3, 5}},
      {"tournament, sandbox", tournament, 10, [](FakeProgram& p) { p.sandbox = true; }, {1, 2, 3}},
      {"tournament", tournament, 10, [](FakeProgram&) {}, {1, 2, 4}},
      {"lobby, logged out", lobby, 11, [](FakeProgram&) {}, {1, 2, 3, 4, 6, 8}},
      {"lobby, logged in, tool windows 22 and 21",
       lobby,
       11,
       [](FakeProgram& p) {
         // The connection state alone is not enough: the next row has state 5 without lobby info
         // and shows the same buttons as when logged out.
         p.connectionState = 4;
         p.lobbyInfo = true;
         p.slotsShown = {21, 22};
       },
       {2, 3, 5, 6, 9}},
      {"lobby, connected without lobby data",
       lobby,
       11,
       [](FakeProgram& p) { p.connectionState = 5; },
       {1, 2, 3, 4, 6, 8}},
      {"LAN lobby, tool window 23",
       lobbyLan,
       16,
       [](FakeProgram& p) { p.slotsShown = {23}; },
       {1, 2, 3, 6, 7}},
      {"net training LAN, sandbox",
       netTrainingLan,
       16,
       [](FakeProgram& p) { p.sandbox = true; },
       {1, 2, 3, 4, 6, 7, 8}},
      {"net training, sandbox",
       netTraining,
       11,
       [](FakeProgram& p) { p.sandbox = true; },
       {1, 2, 3, 4, 5, 7, 9, 11}},
      {"net training, sandbox, variant",
       netTraining,
       11,
       [](FakeProgram& p) {
         // Compared with the row before, only 7 gives way to 8. Button 11 stays, because the
         // sandbox outweighs the game type there; without the sandbox a variant shows 13 instead
         // of 12.
         p.sandbox = true;
         p.gameType = 1;
       },
       {1, 2, 3, 4, 5, 8, 9, 11}},
      {"net training LAN", netTrainingLan, 16, [](FakeProgram&) {}, {1, 2, 3, 4, 6, 9}},
      {"net training LAN, variant, coach shown",
       netTrainingLan,
       16,
       [](FakeProgram& p) {
         // Two independent changes from the plain LAN row {1, 2, 3, 4, 6, 9}: slot 18 turns 4 into
         // 5, and the game type turns 6 into 7 and 9 into 10.
         p.gameType = 1;
         p.slotsShown = {18};
       },
       {1, 2, 3, 5, 7, 10}},
      {"net training LAN, online game",
       netTrainingLan,
       16,
       [](FakeProgram& p) { p.onlineGame = true; },
       {1, 2, 3, 4, 6, 10}},
      {"net training", netTraining, 11, [](FakeProgram&) {}, {1, 2, 3, 4, 5, 7, 9, 12}},
      {"net training, variant",
       netTraining,
       11,
       [](FakeProgram& p) { p.gameType = 2; },
       {1, 2, 3, 4, 5, 8, 9, 13}},
      {"net training, online game, coach shown",
       netTraining,
       11,
       [](FakeProgram& p) {
         // From the plain row {1, 2, 3, 4, 5, 7, 9, 12}, slot 18 turns 5 into 6 and the online
         // game turns 12 into 13.
         p.onlineGame = true;
         p.slotsShown = {18};
       },
       {1, 2, 3, 4, 6, 7, 9, 13}},
  };
  // The checks are EXPECT rather than ASSERT, so a failing row still deletes its bar and the later
  // rows still run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new program per row keeps one row's flags out of the next. ApplyShortcutRules receives
    // only the bar, so this program has to be the one the rules consult, in place of the
    // fixture's.
    FakeProgram fresh;
    fresh.room = c.room;
    c.state(fresh);
    sCircleButtonGroupShortcuts* bar = Bar(c.set);
    ApplyShortcutRules(*bar);
    EXPECT_EQ(Shown(*bar), c.shown);
    // All rows build under the same root, so the bar is removed before the next one is made.
    delete bar;
  }
}

// Three passes over one bar: the first settles the pair, the second finds nothing to change, the
// third sees the flag flipped. Only a pass that changes something may ask for a redraw.
TEST_F(ShortcutBarTest, ARuleFollowsAChangeAtTheNextFrameAndAStillBarAsksNoRedraw) {
  sCircleButtonGroupShortcuts* bar = Bar(ShortcutSetOfIndex(0));
  program.blunderAlert = true;
  ApplyShortcutRules(*bar);
  EXPECT_EQ(bar->Button(6)->state, kItemActive);
  // Clears any request left by building the bar and by the first pass; otherwise the check below
  // could not tell what the second pass did.
  TakeMenuRedraw();
  ApplyShortcutRules(*bar);
  EXPECT_FALSE(MenuRedrawPending());
  program.blunderAlert = false;
  ApplyShortcutRules(*bar);
  EXPECT_TRUE(MenuRedrawPending());
  EXPECT_EQ(bar->Button(6)->state, kItemInactive);
  EXPECT_EQ(bar->Button(7)->state, kItemActive);
}

// Blinking starts when a pass finds the command enabled after an earlier pass found it disabled.
// The test lets it run out once, then stops it early by a press and by a submitted move.
TEST_F(ShortcutBarTest, SubmitMoveBlinksFiveStepsEachTimeItBecomesEnabled) {
  program.room = 11;
  sCircleButtonGroupShortcuts* bar = Bar(LobbyShortcutSet(1, false));
  // Which of the pair shows at each time (ms): 10 first, then every 200 ms
  // the other, and 9 stays once the counter has run down.
  const auto shows = [&](std::uint32_t ms) {
    // The clock must move before the rules run, since they take the time from the program. Time
    // passes for the bar only through these calls.
    program.now = ms;
    ApplyShortcutRules(*bar);
    // Holds at every sampled time: the pair is never both shown or both hidden, so the layout
    // keeps one button in that place.
    EXPECT_NE(bar->Button(9)->state, bar->Button(10)->state) << ms;
    EXPECT_EQ(bar->Button(9)->alpha, bar->Button(9)->state == kItemActive ? 1.0f : 0.0f);
    return bar->Button(9)->state == kItemActive ? 9 : 10;
  };
  // This pass also records the disabled state, which makes the enabling at 1000 a change.
  EXPECT_EQ(shows(0), 9);  // not enabled
  // 40349 is the command that buttons 9 and 10 both run in room 11, as the command table below
  // shows.
  program.enabledCommands = {40349};
  // Armed at 1000, the pair swaps at 1200, 1400, 1600, 1800 and 2000: five swaps, ending on 9. At
  // 1100 only 100 ms have gone, so 10 stays. A sixth swap would show 10 at 2200, so that sample
  // proves the end.
  const std::pair<std::uint32_t, int> steps[] = {{1000, 10}, {1100, 10}, {1200, 9},
                                                 {1400, 10}, {1600, 9},  {1800, 10},
                                                 {2000, 9},  {2200, 9},  {5000, 9}};
  for (const auto& [ms, expected] : steps)
    EXPECT_EQ(shows(ms), expected) << ms;

  // While the command stays enabled the blink does not restart, as 5000 showed. It has to be seen
  // disabled by a pass, here at 6000, before it can arm again.
  program.enabledCommands.clear();
  EXPECT_EQ(shows(6000), 9);
  program.enabledCommands = {40349};
  EXPECT_EQ(shows(7000), 10);  // armed again
  EXPECT_EQ(shows(7200), 9);
  bar->Button(9)->visualState = kVisualPressed;  // pressing stops it at once
  EXPECT_EQ(shows(7250), 9);
  bar->Button(9)->visualState = kVisualSelectable;
  // The last swap was at 7200, so a blink still running would show 10 by now. Getting 9 shows that
  // the press ended it for good and did not merely pause it.
  EXPECT_EQ(shows(7400), 9);
  EXPECT_EQ(shows(7600), 9);

  program.enabledCommands.clear();
  // Called only for its pass over the rules, which must see the command disabled; the answer is
  // not needed.
  shows(8000);
  program.enabledCommands = {40349};
  EXPECT_EQ(shows(9000), 10);
  program.correspondenceState = 24;  // the move has been submitted: stops
  // The pass that first meets the new state still shows 10, and the following one brings back 9.
  // At 9020 only 20 ms have gone since arming, so this is the stop and not an ordinary swap at
  // 9200.
  EXPECT_EQ(shows(9010), 10);
  EXPECT_EQ(shows(9020), 9);
  EXPECT_EQ(shows(9600), 9);
}

// Same set and same command as in the blink test, with only the room different, so the room alone
// decides.
TEST_F(ShortcutBarTest, OutsideTheOnlineRoomTheArmedPairDoesNotBlink) {
  program.room = 12;
  sCircleButtonGroupShortcuts* bar = Bar(LobbyShortcutSet(1, false));
  // The pair is put into a known state by hand, so the loop can check that the rules leave button
  // 9 showing.
  bar->Button(9)->state = kItemActive;
  bar->Button(10)->state = kItemInactive;
  program.enabledCommands = {40349};
  // With a blink armed at 0, button 10 would show at 0 and at 400, so those two samples are the
  // ones that would catch it.
  for (std::uint32_t ms : {0u, 200u, 400u, 600u}) {
    program.now = ms;
    ApplyShortcutRules(*bar);
    EXPECT_EQ(bar->Button(9)->state, kItemActive) << ms;
  }
}

// No bar is needed: RunShortcut works from the button's id and the program's room, and the fake
// program records what was run.
TEST(ShortcutCommands, EveryButtonRunsItsCommandAndOthersNothing) {
  FakeProgram program;
  const struct {
    // The low byte is the button's number in hex, so 0x3000160A is button 10 of its set. Both
    // buttons of a pair such as 0x30001106 and 0x30001107 run the same command, whichever one is
    // showing.
    std::uint32_t id;
    // Part of the key, because the online and LAN bars share ids but number their buttons
    // differently: 0x30001503 runs 40338 in room 11 and 40055 in room 16.
    int room;
    std::vector<Command> expected;  // empty: nothing runs
  } cases[] = {
      {0x30001101, 1, {{T::kPost, 40007, 0}}},
      {0x30001102, 1, {{T::kRoomHandler, 40024, 0}}},
      {0x30001103, 1, {{T::kRoomHandler, 40025, 0}}},
      {0x30001104, 1, {{T::kRoomHandler, 40026, 0}}},
      {0x30001105, 1, {{T::kRoomTile, 21660, 0}}},
      {0x30001106, 1, {{T::kRoomHandler, 40180, 0}}},
      {0x30001107, 1, {{T::kRoomHandler, 40180, 0}}},
      {0x30001108, 1, {{T::kRoomHandler, 40018, 0}}},
      {0x30001109, 1, {}},
      {0x30001201, 9, {{T::kTournamentRoom, 40041, 0}}},
      {0x30001202, 9, {{T::kRoomHandler, 40024, 0}}},
      {0x30001203, 9, {{T::kRoomHandler, 40025, 0}}},
      {0x30001204, 9, {{T::kSandbox, 0, 0}}},
      {0x30001205, 9, {{T::kSandbox, 0, 0}}},
      {0x30001301, 2, {{T::kPost, 40007, 0}}},
      {0x30001302, 2, {{T::kRoomTile, 21615, 0}}},
      {0x30001303, 2, {{T::kRoomHandler, 40018, 0}}},
      {0x30001304, 2, {{T::kRoomHandler, 40354, 0}}},
      {0x30001305, 2, {{T::kRoomHandler, 40354, 0}}},
      {0x30001401, 15, {{T::kRoomCallback, 40017, 0}}},
      {0x30001402, 15, {{T::kRoomHandler, 40024, 0}}},
      {0x30001403, 15, {{T::kRoomHandler, 40025, 0}}},
      {0x30001404, 15, {{T::kRoomHandler, 40026, 0}}},
      {0x30001405, 15, {{T::kRoomTile, 21660, 0}}},
      {0x30001406, 15, {{T::kRoomHandler, 40180, 0}}},
      {0x30001407, 15, {{T::kRoomHandler, 40180, 0}}},
      {0x30001408, 15, {{T::kRoomHandler, 40018, 0}}},
      {0x30001501, 11, {{T::kSendToSlot, 5422, 25}}},
      {0x30001502, 11, {{T::kRoomCallback, 40047, 0}}},
      {0x30001503, 11, {{T::kRoomCallback, 40338, 0}}},
      {0x30001504, 11, {{T::kRoomCallback, 40055, 0}}},
      {0x30001505, 11, {{T::kRoomCallback, 40055, 0}}},
      {0x30001506, 11, {{T::kRoomCallback, 40192, 0}}},
      {0x30001507, 11, {{T::kRoomCallback, 40192, 0}}},
      {0x30001508, 11, {{T::kRoomCallback, 40195, 0}}},
      {0x30001509, 11, {{T::kRoomCallback, 40195, 0}}},
      {0x30001501, 16, {{T::kSendToSlot, 5422, 25}}},
      {0x30001502, 16, {{T::kRoomCallback, 40047, 0}}},
      {0x30001503, 16, {{T::kRoomCallback, 40055, 0}}},
      {0x30001504, 16, {{T::kRoomCallback, 40055, 0}}},
      {0x30001505, 16, {{T::kRoomCallback, 40192, 0}}},
      {0x30001506, 16, {{T::kRoomCallback, 40192, 0}}},
      {0x30001507, 16, {{T::kRoomCallback, 40195, 0}}},
      {0x30001508, 16, {{T::kRoomCallback, 40195, 0}}},
      {0x30001509, 16, {}},
      {0x30001601, 11, {{T::kRoomCallback, 40047, 0}}},
      {0x30001602, 11, {{T::kRoomCallback, 40338, 0}}},
      {0x30001603, 11, {{T::kRoomCallback, 40024, 0}}},
      {0x30001604, 11, {{T::kRoomCallback, 40025, 0}}},
      {0x30001605, 11, {{T::kRoomHandler, 40035, 0}}},
      {0x30001606, 11, {{T::kRoomHandler, 40035, 0}}},
      {0x30001607, 11, {{T::kRoomCallback, 40018, 0}}},
      {0x30001608, 11, {}},
      {0x30001609, 11, {{T::kRoomCallback, 40349, 0}}},
      {0x3000160A, 11, {{T::kRoomCallback, 40349, 0}}},
      {0x3000160B, 11, {{T::kSandbox, 0, 0}}},
      {0x3000160C, 11, {{T::kSandbox, 0, 0}}},
      {0x3000160D, 11, {}},
      {0x30001601, 16, {{T::kRoomCallback, 40047, 0}}},
      {0x30001602, 16, {{T::kRoomCallback, 40024, 0}}},
      {0x30001603, 16, {{T::kRoomCallback, 40025, 0}}},
      {0x30001604, 16, {{T::kRoomHandler, 40035, 0}}},
      {0x30001605, 16, {{T::kRoomHandler, 40035, 0}}},
      {0x30001606, 16, {{T::kRoomCallback, 40018, 0}}},
      {0x30001607, 16, {}},
      {0x30001608, 16, {{T::kSandbox, 0, 0}}},
      {0x30001609, 16, {{T::kSandbox, 0, 0}}},
      {0x3000160A, 16, {}},
      {0x30001701, 11, {{T::kRoomCallback, 40047, 0}}},
      {0x30001702, 11, {{T::kRoomCallback, 40024, 0}}},
      {0x30001703, 11, {{T::kRoomCallback, 40025, 0}}},
      {0x30001704, 11, {{T::kSandbox, 0, 0}}},
      {0x30001705, 11, {{T::kSandbox, 0, 0}}},
      {0x30001706, 11, {}},
      {0x30001801, 10, {{T::kRoomHandler, 40024, 0}}},
      {0x30001802, 10, {{T::kRoomHandler, 40025, 0}}},
      {0x30001803, 10, {{T::kSandbox, 0, 0}}},
      {0x30001804, 10, {{T::kSandbox, 0, 0}}},
      {0x30001901, 6, {{T::kFamousRoom, 40256, 0}}},
      {0x30001902, 6, {{T::kFamousRoom, 40018, 0}}},
      {0x30001903, 6, {{T::kFamousRoom, 40019, 0}}},
      {0x30002001, 7, {{T::kPuzzleRoom, 40262, 0}}},
      {0x30002002, 7, {{T::kPuzzleRoom, 40272, 0}}},
      {0x30002101, 4, {{T::kAcademyRoom, 40275, 0}}},
      {0x30002102, 4, {{T::kAcademyRoom, 40274, 0}}},
      {0x30002103, 4, {{T::kAcademyRoom, 40273, 0}}},
      {0x30002104, 4, {{T::kAcademyRoom, 40275, 1}}},
      {0x30002201, 18, {{T::kRoomCallback, 40501, 0}}},
      {0x30002301, 3, {{T::kKidsAcademyRoom, 40275, 0}}},
      {0x30002302, 3, {{T::kKidsAcademyRoom, 40274, 0}}},
      {0x30002303, 3, {{T::kKidsAcademyRoom, 40273, 0}}},
      {0x30002304, 3, {{T::kRoomHandler, 40354, 0}}},
      {0x30002305, 3, {{T::kRoomHandler, 40354, 0}}},
      {0x30002400, 1, {}},
      {0x30001100, 1, {}},
  };
  for (const auto& c : cases) {
    // The program is shared by all rows, so commands recorded for the previous row have to go
    // first.
    program.commands.clear();
    program.room = c.room;
    // The return value must agree with the record: true exactly when a command ran, including
    // false for ids that belong to no button, such as 0x30001100.
    EXPECT_EQ(RunShortcut(c.id), !c.expected.empty()) << std::hex << c.id;
    // Comparing whole vectors also catches a command run twice or with another last value, the
    // only difference between 0x30002101 and 0x30002104. std::hex stays in force on the stream,
    // hence std::dec before the room.
    EXPECT_EQ(program.commands, c.expected) << std::hex << c.id << std::dec << " room " << c.room;
  }
}

}  // namespace
}  // namespace qv
