// The set-change transitions: Trn.ini as read and corrected, the rotation of
// the types between 3D sets, the choice of a change's type, the easing curve,
// and each type's timeline stepped on a fake clock over two small sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "anim3d/transition_manager.h"
#include "render3d/math3d.h"

namespace qv {
namespace {

using r3d::Vec3;

class TrnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("qv_trn_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& text) {
    const std::string path = (folder_ / "Trn.ini").string();
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(TrnFile, AMissingFileEnablesNothingAndKeepsTheDefaults) {
  TransitionManager manager;
  manager.LoadTransitionSettings((folder_ / "none.ini").string());
  EXPECT_TRUE(manager.SettingsLoaded());
  for (int type = 0; type < kTransitionTypes; ++type)
    EXPECT_FALSE(manager.IsEnabled(type)) << type;
  EXPECT_FALSE(manager.Any3DTypeEnabled());
  const TransitionSettings& s = manager.Settings();
  EXPECT_FLOAT_EQ(s.flipDuration, 0.4f);
  EXPECT_FLOAT_EQ(s.spiralInTime, 0.5f);
  EXPECT_FLOAT_EQ(s.turnTime, 0.15f);
  EXPECT_FLOAT_EQ(s.shadowFadeTime, 0.1f);
  EXPECT_FLOAT_EQ(s.fallInHeight, 12);
  EXPECT_TRUE(s.turnRandom);
  // With nothing enabled no change between 3D sets runs, nor moves the rotation.
  const SetChangePlan plan = manager.PlanSetChange(false, false, true);
  EXPECT_FALSE(plan.runs);
}

TEST_F(TrnFile, ValuesOutOfRangeAreCorrected) {
  TransitionManager manager;
  manager.LoadTransitionSettings(Write(R"([ACTIVE_TYPE]
TYPE3_1=1
[TYPE0_1]
EndTime=-2
Key1=0.3
Key2=1.5
Key3=nan
[TYPE1_1]
EndTime=5000
[TYPE1_2]
Delay%=1
EndTime2=0
[TYPE2_1]
EndTime=0.5
RotTime=2
Random=0
Sets=12
[TYPE2_2]
EndTime3=-1
FallTime2=9
Fade1%=0
Fade2%=1
Height1=abc
)"));
  const TransitionSettings& s = manager.Settings();
  // The unused slot is never enabled, so no 3D type is.
  EXPECT_FALSE(manager.IsEnabled(kTransitionUnused));
  EXPECT_FALSE(manager.Any3DTypeEnabled());
  EXPECT_FLOAT_EQ(s.flipDuration, 0.4f);
  const EaseKeys flip{0, 0.3f, 0.5f, 0.85f, 1};
  EXPECT_EQ(s.flipKeys, flip);
  // A duration from the file never freezes the board for long.
  EXPECT_LE(s.swingFlipTime, 10.0f);
  EXPECT_GT(s.swingFlipTime, 1.0f);
  EXPECT_FLOAT_EQ(s.spiralDelayShare, 0.3f);
  EXPECT_FLOAT_EQ(s.spiralOutTime, 0.2f);
  EXPECT_FLOAT_EQ(s.turnTime, 0.5f);
  EXPECT_FALSE(s.turnRandom);
  EXPECT_EQ(s.turnSets, 10);
  EXPECT_FLOAT_EQ(s.shadowFadeTime, 0.1f);
  EXPECT_FLOAT_EQ(s.fallInTime, 0.4f);  // at most EndTime2
  EXPECT_FLOAT_EQ(s.fadeOutShare, 0.2f);
  EXPECT_FLOAT_EQ(s.fadeInShare, 0.2f);
  EXPECT_FLOAT_EQ(s.fallOutHeight, 12);
}

TEST_F(TrnFile, FieldListsGiveSlotsAndDirectionsPerSet) {
  struct Case {
    const char* field5;
    int sets;
    std::vector<int> slots;
    std::vector<int> dirs;
  };
  const Case cases[] = {
      {"-70 3", 3, {63, 2, 1}, {-1, 1, 1}},
      {"\t0  64 65 -1 9 9", 4, {0, 63, 63, 0}, {1, 1, 1, -1}},
      {"x 5", 2, {0, 4}, {1, 1}},
      {"-2147483648", 1, {63}, {-1}},
  };
  for (const Case& c : cases) {
    TransitionManager manager;
    manager.LoadTransitionSettings(Write("[TYPE2_1]\nRandom=0\nSets=" + std::to_string(c.sets) +
                                         "\nField5=" + c.field5 + "\n"));
    const TransitionSettings& s = manager.Settings();
    ASSERT_EQ(s.turnSets, c.sets) << c.field5;
    for (int set = 0; set < c.sets; ++set) {
      EXPECT_EQ(s.turnSlot[static_cast<std::size_t>(set)][4],
                c.slots[static_cast<std::size_t>(set)])
          << c.field5 << " set " << set;
      EXPECT_EQ(s.turnDir[static_cast<std::size_t>(set)][4], c.dirs[static_cast<std::size_t>(set)])
          << c.field5 << " set " << set;
    }
    // A missing key reads as "1": slot 0 for set 0, slot 1 for the others.
    EXPECT_EQ(s.turnSlot[0][9], 0);
    if (c.sets > 1) {
      EXPECT_EQ(s.turnSlot[1][9], 1);
    }
  }
}

TEST_F(TrnFile, SetCountsBelowOneCountAsOne) {
  for (const char* sets : {"0", "-3", "junk"}) {
    TransitionManager manager;
    manager.LoadTransitionSettings(
        Write(std::string("[ACTIVE_TYPE]\nTYPE2_1=1\nTYPE2_2=1\n[TYPE2_1]\nRandom=0\nSets=") +
              sets + "\n[TYPE2_2]\nRandom=0\nSets=" + sets + "\n"));
    EXPECT_EQ(manager.Settings().turnSets, 1) << sets;
    EXPECT_EQ(manager.Settings().fallSets, 1) << sets;
    for (int i = 0; i < 5; ++i) {
      manager.NextTransitionType();
      EXPECT_EQ(manager.TurnSet(), 0);
      EXPECT_EQ(manager.FallSet(), 0);
    }
  }
}

TEST_F(TrnFile, TheSpiralComesUpEveryFourthPass) {
  struct Case {
    const char* active;
    std::vector<int> types;  // the current type after loading, then after each change
  };
  const Case cases[] = {
      {"TYPE1_2=1\nTYPE2_1=1\nTYPE2_2=1", {3, 4, 3, 4, 3, 4, 2, 3, 4}},
      {"TYPE1_2=1", {2, 2, 2, 2}},
      {"TYPE1_2=1\nTYPE2_2=1", {4, 4, 4, 2, 4, 4, 4, 4, 2}},
      {"TYPE2_1=1\nTYPE0_1=1\nTYPE1_1=1", {3, 3, 3}},
  };
  for (const Case& c : cases) {
    TransitionManager manager;
    manager.LoadTransitionSettings(Write(std::string("[ACTIVE_TYPE]\n") + c.active + "\n"));
    std::vector<int> seen{manager.CurrentType()};
    while (seen.size() < c.types.size()) {
      // A change between 3D sets moves the rotation on, run or not.
      const SetChangePlan plan = manager.PlanSetChange(false, false, seen.size() % 2 == 0);
      EXPECT_EQ(plan.type, seen.back());
      manager.FinishSetChange(plan);
      seen.push_back(manager.CurrentType());
    }
    EXPECT_EQ(seen, c.types) << c.active;
  }
}

TEST_F(TrnFile, ChangesWithAFlatSetNeverMoveTheRotation) {
  TransitionManager manager;
  manager.LoadTransitionSettings(
      Write("[ACTIVE_TYPE]\nTYPE1_1=1\nTYPE2_1=1\nTYPE2_2=1\n[TYPE2_1]\nRandom=0\nSets=2\n"));
  ASSERT_EQ(manager.CurrentType(), kTransitionTurnSquares);
  struct Case {
    bool wasFlat, isFlat, option;
    int type;
    bool runs;
  };
  const Case cases[] = {
      {true, true, true, kTransitionFlip, false},  // TYPE0_1 disabled
      {true, false, true, kTransitionSwing, true},
      {false, true, false, kTransitionSwing, false},  // the option is off
  };
  for (const Case& c : cases) {
    const SetChangePlan plan = manager.PlanSetChange(c.wasFlat, c.isFlat, c.option);
    EXPECT_EQ(plan.type, c.type);
    EXPECT_EQ(manager.CurrentType(), c.type);
    EXPECT_EQ(plan.runs, c.runs);
    manager.FinishSetChange(plan);
    EXPECT_EQ(manager.CurrentType(), kTransitionTurnSquares);
    EXPECT_EQ(manager.TurnSet(), 0);
  }
  // Between 3D sets the squares' start lists take turns: set 0, 1, then 0.
  std::vector<int> sets;
  for (int i = 0; i < 5; ++i) {
    const SetChangePlan plan = manager.PlanSetChange(false, false, true);
    if (plan.type == kTransitionTurnSquares) sets.push_back(manager.TurnSet());
    manager.FinishSetChange(plan);
  }
  EXPECT_EQ(sets, (std::vector<int>{0, 1, 0}));
}

TEST(TransitionEase, TheCurvePassesThroughItsKeys) {
  const EaseKeys keys{0, 0.1f, 0.7f, 0.8f, 1};
  for (int k = 0; k < 5; ++k)
    EXPECT_NEAR(TransitionManager::Ease(static_cast<float>(k) / 4, keys),
                keys[static_cast<std::size_t>(k)], 1e-4f)
        << k;
  // Smooth between the keys: no jump across a quarter point.
  for (float t : {0.25f, 0.5f, 0.75f})
    EXPECT_NEAR(TransitionManager::Ease(t - 0.001f, keys),
                TransitionManager::Ease(t + 0.001f, keys), 0.01f);
}

// ---- timelines

// Two sets of 64 squares two units wide around the origin, the new one with
// a figure on every square of ranks 1, 2, 7 and 8, the old one on ranks 1 and
// 8 only.
struct TwoSets {
  struct Set {
    std::shared_ptr<r3d::Object> root = std::make_shared<r3d::Object>("<Scene>");
    std::vector<std::shared_ptr<r3d::Object>> figures;
  };
  Set newSet, oldSet;
  r3d::Camera camera;
  TransitionBoard board;

  TwoSets() {
    Build(newSet, board.current, {0, 1, 6, 7});
    Build(oldSet, board.kept, {0, 7});
    board.camera = &camera;
    board.camDistance = 50;
  }

  static void Build(Set& set, TransitionSet& parts, std::vector<int> rows) {
    const auto add = [&set](const char* name) {
      auto o = std::make_shared<r3d::Object>(name);
      o->geometry = r3d::Geometry::Box({-9, -1, -9}, {9, 0, 9});
      set.root->AddChild(o);
      return o.get();
    };
    parts.root = set.root.get();
    parts.board = add("Field");
    parts.frame = add("Frame");
    parts.lettersWhite = add("LettersW");
    parts.lettersBlack = add("LettersB");
    parts.shadowField = add("ShdField");
    for (int i = 0; i < 64; ++i) {
      auto square = std::make_shared<r3d::Object>("SField");
      const float x = -8 + 2 * static_cast<float>(i % 8), z = -8 + 2 * static_cast<float>(i / 8);
      square->geometry = r3d::Geometry::Box({x, 0, z}, {x + 2, 0.2f, z + 2});
      parts.squares[static_cast<std::size_t>(i)] = square.get();
      set.root->AddChild(square);
    }
    for (int row : rows)
      for (int col = 0; col < 8; ++col) {
        auto figure = std::make_shared<r3d::Object>("Figure");
        figure->local.t = {-7 + 2 * static_cast<float>(col), 0.2f, 7 - 2 * static_cast<float>(row)};
        parts.pieces[static_cast<std::size_t>(row * 8 + col)] = figure.get();
        set.figures.push_back(figure);
      }
    parts.ghostOpacity = 0.5f;
    set.root->UpdateMatrix();
    for (auto& f : set.figures)
      f->UpdateMatrix();
  }

  void Start(TransitionManager& manager, int type) {
    manager.SetCurrentType(type);
    manager.SetBoard(&board);
    board.firstFrame = true;
    board.done = false;
    manager.Step(0);
  }
  // Steps until done; the frames it took.
  static int RunOut(TransitionManager& manager, TransitionBoard& board, float seconds) {
    int frames = 0;
    while (!board.done && frames < 10000) {
      manager.Step(seconds);
      ++frames;
    }
    return frames;
  }
};

int CountShown(const TransitionManager& m, bool kept) {
  int n = 0;
  for (int j = 0; j < 64; ++j)
    n += (kept ? m.KeptSquareShown(j) : m.NewSquareShown(j)) ? 1 : 0;
  return n;
}

void ExpectEndState(const TransitionManager& m, const TransitionBoard& b) {
  EXPECT_TRUE(b.done);
  EXPECT_EQ(CountShown(m, false), 64);
  EXPECT_EQ(CountShown(m, true), 0);
  EXPECT_FALSE(b.kept.drawPieces);
  EXPECT_FALSE(b.kept.board->visible);
  EXPECT_TRUE(b.current.board->visible);
}

TransitionSettings LinearSettings() {
  TransitionSettings s;
  const EaseKeys linear{0, 0.25f, 0.5f, 0.75f, 1};
  s.flipKeys = s.swingKeys = s.spiralInKeys = s.spiralOutKeys = s.fallOutKeys = s.fallInKeys =
      linear;
  s.enabled = {true, true, true, true, true, false};
  return s;
}

TEST(TransitionTimeline, AChangeWithoutAFrameEndsAtOnce) {
  TwoSets sets;
  sets.board.kept.frame = nullptr;
  TransitionManager manager;
  manager.ApplySettings(LinearSettings());
  for (int type = 0; type < 5; ++type) {
    sets.Start(manager, type);
    EXPECT_TRUE(sets.board.done) << type;
    EXPECT_FALSE(sets.board.firstFrame);
    EXPECT_EQ(CountShown(manager, false), 64);
    EXPECT_EQ(CountShown(manager, true), 0);
  }
}

TEST(TransitionTimeline, FlatToFlatTurnsTheBoardOnceWithTheNewSetFromHalfWay) {
  for (const bool blackOnBottom : {false, true}) {
    TwoSets sets;
    sets.board.blackOnBottom = blackOnBottom;
    TransitionManager manager;
    manager.ApplySettings(LinearSettings());
    sets.Start(manager, kTransitionFlip);
    EXPECT_FALSE(sets.board.firstFrame);
    EXPECT_EQ(CountShown(manager, true), 64);
    EXPECT_FALSE(sets.board.current.board->visible);
    EXPECT_FALSE(sets.board.current.drawPieces);
    // A tenth of the way the old board has turned by a tenth of a turn, one
    // way with White at the bottom and the other with Black.
    manager.Step(0.04f);
    const float turned =
        std::atan2(sets.board.kept.root->local.r[2][1], sets.board.kept.root->local.r[1][1]);
    EXPECT_NEAR(turned, (blackOnBottom ? 1 : -1) * 0.6283185f, 1e-3f);
    EXPECT_FALSE(sets.board.current.board->visible);
    // Exactly half way the new board shows, turned by half a turn.
    sets.Start(manager, kTransitionFlip);
    manager.Step(0.2f);
    EXPECT_EQ(CountShown(manager, false), 64);
    EXPECT_TRUE(sets.board.current.board->visible);
    EXPECT_FALSE(sets.board.kept.board->visible);
    EXPECT_NEAR(sets.board.current.root->local.r[1][1], -1, 1e-4f);
    EXPECT_FALSE(sets.board.current.drawPieces);
    EXPECT_EQ(TwoSets::RunOut(manager, sets.board, 0.05f), 4);
    ExpectEndState(manager, sets.board);
    EXPECT_FLOAT_EQ(sets.board.current.root->local.r[1][1], 1);
  }
}

// The camera's place for a yaw and a tilt, as the board's own camera has it.
Vec3 PosePosition(float d, float yaw, float tilt) {
  return {d * std::cos(yaw) * std::sin(tilt), d * std::cos(tilt),
          d * std::sin(yaw) * std::sin(tilt)};
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(TransitionTimeline, FlatTo3DTurnsTheBoardThenSwingsTheShorterWay) {
  TwoSets sets;
  sets.board.kept.flat = true;
  sets.board.rotationMilli = 4000;
  sets.board.tiltMilli = 900;
  TransitionManager manager;
  manager.ApplySettings(LinearSettings());
  sets.Start(manager, kTransitionSwing);
  // The first frame looks straight down from White's side.
  ExpectNear(sets.camera.transform.t, {0, 50, 0}, 1e-3f);
  // The swing travels -2.283185 (not +4.0), so the whole change takes the
  // turn's time and as much again times 2.283185 / pi.
  const float total = 0.4f + 0.4f * 2.283185f / 3.1415925f;
  manager.Step(total * 0.8f);
  EXPECT_FALSE(sets.board.done);
  // Past the turn: the camera is on its way and the new board stands upright.
  const float yaw = sets.camera.transform.t.z == 0 && sets.camera.transform.t.x == 0
                        ? 0
                        : std::atan2(sets.camera.transform.t.z, sets.camera.transform.t.x);
  EXPECT_LT(yaw, -1.5707963f);  // turned from -pi/2 towards -pi/2 - 2.28
  EXPECT_FLOAT_EQ(sets.board.current.root->local.r[1][1], 1);
  EXPECT_TRUE(sets.board.current.drawPieces);
  manager.Step(total);
  ExpectEndState(manager, sets.board);
  ExpectNear(sets.camera.transform.t, PosePosition(50, -1.5707963f + 4.0f, 0.9f), 1e-3f);
}

TEST(TransitionTimeline, A3DToFlatChangeWithoutTurnOrTiltIsAllBoardTurn) {
  TwoSets sets;
  sets.board.current.flat = true;
  TransitionManager manager;
  manager.ApplySettings(LinearSettings());
  sets.Start(manager, kTransitionSwing);
  for (int frame = 0; frame < 3; ++frame) {
    manager.Step(0.1f);
    ExpectNear(sets.camera.transform.t, {0, 50, 0}, 1e-3f);
    EXPECT_FALSE(sets.board.current.drawPieces);
  }
  // A long frame ends it at the end pose.
  manager.Step(1.0f / 6);
  ExpectEndState(manager, sets.board);
  EXPECT_FLOAT_EQ(sets.board.current.root->local.r[1][1], 1);
}

TEST(TransitionTimeline, TheSpiralTakesTheOldFiguresInAndBringsTheNewOnesOut) {
  TwoSets sets;
  TransitionManager manager;
  TransitionSettings s = LinearSettings();
  s.spiralDelayShare = 0;  // every square at once
  manager.ApplySettings(s);
  sets.Start(manager, kTransitionSpiral);
  EXPECT_EQ(CountShown(manager, true), 64);
  EXPECT_FALSE(sets.board.kept.board->visible);
  EXPECT_TRUE(sets.board.current.board->visible);
  const Vec3 corner = sets.board.kept.pieces[0]->local.t;
  const float start = std::hypot(corner.x, corner.z);
  manager.Step(0.25f);  // half of the way in
  const Vec3 half = sets.board.kept.pieces[0]->local.t;
  EXPECT_NEAR(std::hypot(half.x, half.z), start / 2, 1e-3f);
  // Half a turn round the centre: the corner is across it.
  EXPECT_NEAR(half.x, -corner.x / 2, 1e-3f);
  EXPECT_NEAR(half.z, -corner.z / 2, 1e-3f);
  for (int j : {0, 7, 56, 63}) {
    const Vec3 p = sets.board.kept.pieces[static_cast<std::size_t>(j)]->local.t;
    EXPECT_NEAR(std::hypot(p.x, p.z), start / 2, 1e-3f) << j;
  }
  // Half way out: a new figure on a square the old set left empty (row 1)
  // stands half way from the centre.
  const Vec3 rest = sets.newSet.figures[8]->local.t;
  manager.Step(0.35f);
  EXPECT_EQ(CountShown(manager, false), 64);
  EXPECT_FALSE(sets.board.kept.drawPieces);
  EXPECT_EQ(sets.board.kept.pieces[8], nullptr);
  ExpectNear(sets.board.current.pieces[8]->local.t, {rest.x / 2, rest.y / 2, rest.z / 2}, 1e-3f);
  manager.Step(0.2f);
  ExpectEndState(manager, sets.board);
  EXPECT_EQ(sets.board.current.pieces[8]->local.t, rest);
}

TEST(TransitionTimeline, SquaresTurnOverInARandomOrderAndEndUpright) {
  TwoSets sets;
  TransitionManager manager;
  TransitionSettings s = LinearSettings();
  s.turnDuration = 0.64f;
  s.turnTime = 0.1f;
  manager.ApplySettings(s);
  r3d::RandomSeed(7);
  sets.Start(manager, kTransitionTurnSquares);
  // No two squares start together.
  const auto& slots = manager.Settings().turnSlot[0];
  EXPECT_EQ(std::set<int>(slots.begin(), slots.end()).size(), 64u);
  EXPECT_TRUE(sets.board.current.drawSquaresSeparately);
  EXPECT_FALSE(sets.board.current.board->visible);
  // The new squares start upside down.
  EXPECT_NEAR(sets.board.current.squares[5]->World().r[1][1], -1, 1e-4f);
  int oldShown = 64, newShown = 0;
  for (int frame = 0; frame < 31; ++frame) {
    manager.Step(0.02f);
    ASSERT_FALSE(sets.board.done);
    // Old figures go as their squares start; new ones come as they finish.
    EXPECT_LE(CountShown(manager, true), oldShown);
    EXPECT_GE(CountShown(manager, false), newShown);
    oldShown = CountShown(manager, true);
    newShown = CountShown(manager, false);
  }
  EXPECT_LT(oldShown, 64);
  EXPECT_GT(newShown, 0);
  manager.Step(0.1f);
  ExpectEndState(manager, sets.board);
  // Every square stands where it stood, the last one too.
  for (r3d::Object* square : sets.board.current.squares) {
    EXPECT_NEAR(square->World().r[1][1], 1, 1e-5f);
    EXPECT_NEAR(square->World().t.y, 0, 1e-5f);
  }
}

TEST(TransitionTimeline, SquaresTurnInTheFileOrderAndDirection) {
  TwoSets sets;
  TransitionManager manager;
  TransitionSettings s = LinearSettings();
  s.turnRandom = false;
  s.turnDuration = 0.64f;
  s.turnTime = 0.1f;
  for (std::size_t i = 0; i < 64; ++i) {
    s.turnSlot[0][i] = static_cast<std::uint8_t>(63 - i);  // h8 first, a1 last
    s.turnDir[0][i] = i == 0 ? -1 : 1;                     // a8 turns backwards
  }
  manager.ApplySettings(s);
  sets.Start(manager, kTransitionTurnSquares);
  manager.Step(0.05f);
  // h8 (square object 63, board-view square 7) is half way, a1 not started.
  r3d::Object* h8 = sets.board.current.squares[63];
  EXPECT_NEAR(h8->World().r[1][1], 0, 1e-4f);
  EXPECT_FALSE(manager.KeptSquareShown(7));
  EXPECT_TRUE(manager.KeptSquareShown(56));
  EXPECT_NEAR(sets.board.current.squares[0]->World().r[1][1], -1, 1e-4f);
  // The square turns about its own middle, which stays put.
  Vec3 mid;
  r3d::TransformPoint(mid, h8->World(), {7, 0.1f, 7});
  ExpectNear(mid, {7, 0.1f, 7}, 1e-4f);
  // a8 (square object 56, board-view square 0) turns the other way.
  manager.Step(0.05f);
  const float a8 = sets.board.kept.squares[56]->World().r[2][1];
  const float b8 = sets.board.kept.squares[57]->World().r[2][1];
  EXPECT_LT(a8 * b8, 0);
}

TEST(TransitionTimeline, SquaresFallOutAndDropIn) {
  for (const float shadowFade : {0.0f, 0.1f}) {
    TwoSets sets;
    TransitionManager manager;
    TransitionSettings s = LinearSettings();
    s.fallRandom = false;
    s.shadowFadeTime = shadowFade;
    manager.ApplySettings(s);  // every slot 0: all squares together
    sets.Start(manager, kTransitionFallSquares);
    EXPECT_FALSE(sets.board.current.squares[0]->visible);
    EXPECT_FALSE(sets.board.kept.frame->visible);
    EXPECT_TRUE(sets.board.kept.squares[0]->visible);
    // Half of the way down the old square and its figure have sunk by half
    // the height and have begun to fade.
    manager.Step(0.04f);
    EXPECT_NEAR(sets.board.kept.squares[0]->World().t.y, -6, 1e-3f);
    EXPECT_NEAR(sets.board.kept.pieces[56]->local.t.y, 0.2f - 6, 1e-3f);
    EXPECT_EQ(CountShown(manager, true), 64);
    // Dropping in: the new square is high and fading in.
    manager.Step(0.08f);
    EXPECT_TRUE(sets.board.current.squares[0]->visible);
    EXPECT_FALSE(sets.board.kept.squares[0]->visible);
    EXPECT_NEAR(sets.board.current.squares[0]->World().t.y, 12 * 0.8f, 1e-3f);
    EXPECT_EQ(CountShown(manager, false), 64);
    EXPECT_EQ(CountShown(manager, true), 0);
    EXPECT_NEAR(sets.board.current.pieces[56]->local.t.y, 0.2f + 12 * 0.8f, 1e-3f);
    float shadowSeen = 1;
    while (!sets.board.done) {
      manager.Step(0.03f);
      if (!sets.board.done)
        shadowSeen = std::min(shadowSeen, sets.board.current.shadowField->opacity);
    }
    ExpectEndState(manager, sets.board);
    if (shadowFade == 0) {
      EXPECT_EQ(shadowSeen, 1);  // never faded
    } else {
      EXPECT_LT(shadowSeen, 1);
    }
    for (r3d::Object* square : sets.board.current.squares) {
      EXPECT_NEAR(square->World().t.y, 0, 1e-5f);
      EXPECT_EQ(square->opacity, 1);
    }
    EXPECT_NEAR(sets.board.current.pieces[56]->local.t.y, 0.2f, 1e-5f);
  }
}

}  // namespace
}  // namespace qv
