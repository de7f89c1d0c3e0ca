// The hand controller: which requests it takes while it plays, the click
// that turns into a taunt, the weighted idle choice, looping kinds, its own
// emitter, sounds and missing animations.
#include <gtest/gtest.h>

#include "anim3d/mouse_anim_control.h"
#include "anim_fakes.h"
#include "render3d/math3d.h"

namespace qv {
namespace {

using test::FakeBoard;
using test::FakePlayer;

constexpr float kHandFrame = 1.0f / 60;

// A hand figure with its own emitter and a second one, wired to a fake board and a fake player
// that write down what the controller asks of them.
struct HandRig {
  FakeBoard board;
  FakePlayer player;
  MouseAnimScript script;
  std::shared_ptr<r3d::Object> hand = test::MakeFigure("<Mouse0>");
  r3d::Object* emitter = nullptr;
  sAnimMouseControl control;

  explicit HandRig(const std::string& text) {
    const AnimScriptResult r = ParseMouseAnimScript(script, text);
    EXPECT_TRUE(r.ok) << r.message;
    auto own = std::make_shared<r3d::Object>(kHandEmitterName);
    hand->AddChild(own);
    emitter = own.get();
    auto spark = std::make_shared<r3d::Object>("<p02Mouse0>");
    hand->AddChild(spark);
    board.emitters = {kHandEmitterName, "<p02Mouse0>"};
    board.indexOf[hand.get()] = 12;
    // Every animation the script names is stored in the player, each with the two event channels,
    // so nothing is missing unless a test erases it.
    for (int t = 0; t < kMouseAnimTypes; ++t)
      for (int i = 0; i < script.count[static_cast<std::size_t>(t)]; ++i)
        player.Store(
            script.animations[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)].name, 1,
            {"!FX!", "!sound!"});
    // Attaching comes last, when the figure, the script, the board and the player are complete.
    control.Attach(hand.get(), &script, &board, &player);
  }
  // Plays frames until the current track, if any, has started.
  void Frame(float seconds = kHandFrame) { control.Action(seconds); }
  // Brings all running tracks to their end. The controller takes notice at its next frame, so a
  // test has to run one before looking at the result.
  void EndTrack() {
    for (auto& [name, track] : player.tracks)
      if (track->running) track->End();
  }
  std::string LastStarted() const {
    return player.started.empty() ? "" : player.started.back().first;
  }
};

// Two animations for the click, so that alternation can be seen, and one for each other kind, so
// that the started name tells which kind was played.
const char* kScript =
    "IDLE\n{\nWave\n}\n"
    "TAUNT\n{\nMock\n}\n"
    "CLICK\n{\nTapA\nTapB\n}\n"
    "SELECT\n{\nPoint\n}\n"
    "PICK\n{\nGrab\n}\n"
    "WORK_ROTATE\n{\nTurn\n}\n";

TEST(HandRequests, IgnoredWhileTheirAnimationPlays) {
  const struct {
    int current, requested;
    // The table holds three rules. Repeating idle, wait, pick or the same camera work is ignored,
    // but repeating a click is not. A selection or an attack holds off a pick. Idle may not cut
    // short a click or a failed move, yet it may replace a taunt or a pick.
    bool ignored;
  } cases[] = {
      {kHandIdle, kHandIdle, true},          {kHandPick, kHandPick, true},
      {kHandWait, kHandWait, true},          {kHandWorkZoom, kHandWorkZoom, true},
      {kHandWorkZoom, kHandWorkMove, false}, {kHandSelect, kHandPick, true},
      {kHandAttack, kHandPick, true},        {kHandSelect, kHandWorkRotate, true},
      {kHandMoveOk, kHandWorkRotate, false}, {kHandClick, kHandIdle, true},
      {kHandMoveFail, kHandIdle, true},      {kHandTaunt, kHandIdle, false},
      {kHandPick, kHandIdle, false},         {kHandClick, kHandClick, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HandRequestIgnored(c.current, c.requested), c.ignored)
        << c.current << " " << c.requested;

  HandRig rig(kScript);
  rig.control.PlayAnimation(kHandSelect);
  rig.Frame();
  EXPECT_EQ(rig.LastStarted(), "Point");
  rig.control.PlayAnimation(kHandPick);
  rig.control.PlayAnimation(kHandIdle);
  // Both requests were dropped, not queued: the type is still the selection, and once its track
  // ends the hand idles instead of picking.
  EXPECT_EQ(rig.control.Type(), kHandSelect);
  rig.EndTrack();
  rig.Frame();  // over: back to idling
  EXPECT_EQ(rig.control.Type(), kHandIdle);
  EXPECT_EQ(rig.LastStarted(), "Wave");

  // Camera work loops until another request.
  rig.control.PlayAnimation(kHandWorkRotate);
  rig.Frame();
  // Of the two things that follow, the repeated request must start nothing and the end of the
  // track must start the loop again, hence exactly one more start.
  const std::size_t starts = rig.player.started.size();
  rig.control.PlayAnimation(kHandWorkRotate);
  rig.EndTrack();
  rig.Frame();
  EXPECT_EQ(rig.LastStarted(), "Turn");
  EXPECT_EQ(rig.player.started.size(), starts + 1);
  EXPECT_EQ(rig.control.Type(), kHandWorkRotate);
}

TEST(HandRequests, TheFifthClickInARowTaunts) {
  // A fixed seed makes the random choices, and with them the started names, the same on each run.
  r3d::RandomSeed(5);
  HandRig rig(kScript);
  std::vector<int> types;
  for (int i = 0; i < 6; ++i) {
    rig.control.PlayAnimation(kHandClick);
    // The type is read straight after the request, before a frame runs: the click is turned into a
    // taunt when it is requested, not when it is played.
    types.push_back(rig.control.Type());
    rig.Frame();
  }
  EXPECT_EQ(types, (std::vector<int>{kHandClick, kHandClick, kHandClick, kHandClick, kHandTaunt,
                                     kHandClick}));
  // Two click animations alternate.
  std::vector<std::string> taps;
  for (std::size_t i = 0; i < rig.player.started.size(); ++i)
    if (rig.player.started[i].first.rfind("Tap", 0) == 0)
      taps.push_back(rig.player.started[i].first);
  for (std::size_t i = 1; i < taps.size(); ++i)
    EXPECT_NE(taps[i], taps[i - 1]);

  // Another request in between starts the count again.
  for (int i = 0; i < 3; ++i)
    rig.control.PlayAnimation(kHandClick);
  // Three clicks stand before this selection. If they still counted, the fifth in a row would fall
  // among the four that follow and one of those would be a taunt.
  rig.control.PlayAnimation(kHandSelect);
  for (int i = 0; i < 4; ++i) {
    rig.control.PlayAnimation(kHandClick);
    EXPECT_EQ(rig.control.Type(), kHandClick);
  }
}

TEST(HandIdle, WeightsLeaveHalfTheChoicesEmpty) {
  MouseAnimScript script;
  ASSERT_TRUE(ParseMouseAnimScript(script, "IDLE\n{\nA (0.2)\nB (0.3)\n}\n").ok);
  r3d::RandomSeed(2024);
  int none = 0, a = 0;
  for (int i = 0; i < 10000; ++i) {
    // The weights 0.2 and 0.3 cover the first half of the range from 0 to 1; a draw in the other
    // half gives a negative index, meaning no animation.
    const int chosen = ChooseWeightedIdle(script, r3d::EngineRandomFloat(0, 1));
    none += chosen < 0 ? 1 : 0;
    a += chosen == 0 ? 1 : 0;
  }
  EXPECT_NEAR(none, 5000, 250);  // five standard deviations
  // The expected count is 10000 * 0.2 = 2000 with a standard deviation of sqrt(10000 * 0.2 * 0.8)
  // = 40, so 200 is again five of them.
  EXPECT_NEAR(a, 2000, 200);

  // A choice that finds none waits four seconds before the next.
  HandRig rig("IDLE\n{\nA (0.2)\nB (0.3)\n}\n");
  bool waited = false;
  r3d::RandomSeed(77);
  // About half of the attempts choose nothing and start the wait. An attempt that did choose is
  // reset, so that the next frame can choose again.
  for (int attempt = 0; attempt < 50 && !waited; ++attempt) {
    rig.Frame();
    waited = !rig.control.MayChoose();
    if (!waited) rig.control.ResetToRest();
  }
  ASSERT_TRUE(waited);
  // Two sixtieths of a second and a further idle request must not shorten the wait; the 4.1 s step
  // below takes it past its four seconds.
  rig.control.Action(kHandFrame);
  rig.control.Action(kHandFrame);
  rig.control.PlayAnimation(kHandIdle);  // ignored: idling already
  EXPECT_FALSE(rig.control.MayChoose());
  rig.control.Action(4.1f);
  EXPECT_TRUE(rig.control.MayChoose());
}

TEST(HandEffects, OwnEmitterOnlyWakesSoundsPlayFromTheMouseFolder) {
  HandRig rig(kScript);
  rig.control.PlayAnimation(kHandSelect);
  rig.Frame();
  rig.player.events["!FX!"] = 1;  // "<p01Mouse0>": the hand's own
  rig.Frame();
  EXPECT_TRUE(rig.board.bursts.empty());
  // The event's value is the number in the emitter's name: 2 leads to "<p02Mouse0>", which does
  // burst, while the hand's own emitter is left to Wake.
  rig.player.events["!FX!"] = 2;
  rig.Frame();
  EXPECT_EQ(rig.board.bursts, (std::vector<std::string>{"<p02Mouse0>"}));
  rig.control.Wake();
  EXPECT_EQ(rig.board.restarts, (std::vector<std::string>{kHandEmitterName}));
  rig.player.events["!sound!"] = 3;
  rig.Frame();
  // Stops the test here if nothing was played, since the next line reads the first entry.
  ASSERT_EQ(rig.board.played.size(), 1u);
  EXPECT_EQ(rig.board.played[0].first, "/data/DAT/SND/Set/Mouse/3.wav");
  // A reset stops the samples and flushes emitters but the hand's own.
  rig.control.PlayAnimation(kHandClick);
  EXPECT_EQ(rig.board.stopped.size(), 1u);
  EXPECT_EQ(rig.board.flushed, (std::vector<std::string>{"<p02Mouse0>"}));
}

TEST(HandEffects, MissingAnimationIsToldOnceAndTheHandIdles) {
  HandRig rig(kScript);
  // Erased from the player but still named by the script: the controller chooses them as usual and
  // finds out when it tries to play them.
  rig.player.stored.erase("Mock");
  rig.player.stored.erase("Wave");
  rig.control.PlayAnimation(kHandTaunt);
  for (int i = 0; i < 30; ++i)
    rig.Frame();
  // The taunt fails first, the hand falls back to idling, and that fails too. In thirty frames
  // each name is reported once.
  EXPECT_EQ(rig.board.missing,
            (std::vector<std::string>{"Missing animation Mock for object <Mouse0>!",
                                      "Missing animation Wave for object <Mouse0>!"}));
  // The idle the set lacks is not asked for each frame.
  int waves = 0;
  for (const auto& s : rig.player.started)
    waves += s.first == "Wave" ? 1 : 0;
  // The fake player also lists requests that it cannot serve, so a controller that tried again on
  // each frame would show up here as a count near thirty.
  EXPECT_EQ(waves, 1);
  EXPECT_EQ(rig.control.Type(), kHandIdle);
}

}  // namespace
}  // namespace qv
