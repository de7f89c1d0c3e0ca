// A change of 3D set on the recording device: the previous set stays while
// the transition's frames are drawn in the change's own loop, each frame
// holds both sets' objects and figures but no markers, the previous set goes
// at the end, the rotation of the types moves on, and an idle board asks for
// no frames afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../gui/qt_test_app.h"
#include "anim3d/transition_manager.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "render3d/effects/effect_frame.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

constexpr float kChangeFrame = 0.0625f;  // exact in binary: 8 frames make 0.5 s

SceneFile SecondTestScene() {
  SceneFile scene = TestScene3D();
  for (SceneObject& o : scene.objects)
    for (SceneMaterial& m : o.materials)
      m.colour ^= 0x40404000u;
  return scene;
}

int Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(
      calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); }));
}

int Figures(const std::vector<std::string>& calls) {
  int n = 0;
  for (int i = 0; i < 12; ++i)
    n += Count(calls, std::string("object ") + kSceneObjectNames[i]);
  return n;
}

class SetChangeTest : public ::testing::Test {
 protected:
  SetChangeTest()
      : folder_(BoardFolder::Packs{{"A0_Test.dat", TestScene3D()},
                                   {"A0_Second.dat", SecondTestScene()}}) {}
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    view_ = TestSetView();
    ASSERT_NE(Board(), nullptr);
    view_->Options()->transitions = 1;
    TransitionSettings s;
    s.enabled = {false, false, false, true, true, false};
    s.turnDuration = 0.5f;
    s.turnTime = 0.1f;
    TheTransitionManager().ApplySettings(s);
  }
  void TearDown() override {
    TheTransitionManager().ApplySettings({});
    view_.reset();
    TheDisplayBoardServices() = {};
  }
  DisplayBoard3D* Board() const { return dynamic_cast<DisplayBoard3D*>(view_->Display()); }

  // Changes to the other set through the view, as the set chooser does,
  // keeping every frame the change's loop draws.
  void ChangeTo(const char* name) {
    frames_.clear();
    DisplayBoard3D* board = Board();
    board->SetAnimationLoop({{},
                             [] { return kChangeFrame; },
                             {},
                             [this, board] {
                               r3d::RecordingDevice device;
                               board->RenderFrame(device);
                               frames_.push_back(device.calls);
                               runningSeen_ = runningSeen_ || board->SetChangeRunning();
                             }});
    view_->SetTransitionFlag(true);
    view_->SelectBoardSet(name);
  }

  static int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); }));
  }
  static int Figures(const std::vector<std::string>& calls) {
    int n = 0;
    for (int i = 0; i < 12; ++i)
      n += Count(calls, std::string("object ") + kSceneObjectNames[i]);
    return n;
  }

  BoardFolder folder_;
  std::unique_ptr<BoardView> view_;
  std::vector<std::vector<std::string>> frames_;
  bool runningSeen_ = false;
};

TEST_F(SetChangeTest, TheSquaresTurnOverFrameByFrameAndThePreviousSetGoes) {
  ASSERT_EQ(TheTransitionManager().CurrentType(), kTransitionTurnSquares);
  r3d::RandomSeed(5);
  ChangeTo("Second");
  EXPECT_EQ(view_->BoardSet().displayName, "Second");
  EXPECT_TRUE(runningSeen_);
  // The first frame, then one per frame of the clock until 0.5 s have passed.
  ASSERT_EQ(frames_.size(), 9u);
  for (std::size_t f = 0; f < frames_.size(); ++f) {
    const auto& calls = frames_[f];
    EXPECT_EQ(calls.front(), "begin");
    EXPECT_EQ(calls.back(), "end");
    // No markers, arrows or labels.
    EXPECT_EQ(Count(calls, "quad"), 0) << f;
    EXPECT_EQ(Count(calls, "depth off"), 0) << f;
    // Both sets' squares one by one, but the last frame: the new board whole.
    const bool last = f + 1 == frames_.size();
    EXPECT_EQ(Count(calls, "object SField"), last ? 0 : 128) << f;
    EXPECT_EQ(Count(calls, "object Field"), last ? 1 : 0) << f;
  }
  // The new set's squares come before the previous set's, the figures last.
  const auto& first = frames_.front();
  const auto frameAt = std::find(first.begin(), first.end(), "object Frame");
  ASSERT_NE(frameAt, first.end());
  EXPECT_EQ(std::count(first.begin(), frameAt, std::string("object SField01")), 1);
  // The old figures stand until their squares turn; the new ones come as
  // theirs have turned.
  EXPECT_EQ(Figures(frames_.front()), 32);
  EXPECT_EQ(Figures(frames_.back()), 32);
  // Half way some squares are turning, and show neither figure.
  EXPECT_LT(Figures(frames_[4]), 32);
  EXPECT_EQ(std::count(first.begin(), first.end(), std::string("object Frame")), 1);

  // Afterwards: one set, the next type in turn, nothing kept and the view's
  // request cleared.
  EXPECT_FALSE(Board()->SetChangeRunning());
  EXPECT_EQ(TheTransitionManager().CurrentType(), kTransitionFallSquares);
  EXPECT_FALSE(view_->TransitionFlag());
  EXPECT_EQ(Board()->FigureCount(), 32);
  r3d::RecordingDevice device;
  Board()->RenderFrame(device);
  EXPECT_EQ(Count(device.calls, "object Field"), 1);
  EXPECT_EQ(Count(device.calls, "object SField"), 0);
  EXPECT_GT(Count(device.calls, "depth off"), 0);
  EXPECT_EQ(Figures(device.calls), 32);
  // Idle stays idle once the board's own intro has played.
  for (int i = 0; i < 40; ++i) {
    Board()->ControlFrame(kChangeFrame);
    if (Board()->RedrawPending()) Board()->RenderFrame(device);
  }
  EXPECT_FALSE(Board()->WantsFrames());
}

TEST_F(SetChangeTest, FallingSquaresShowTheNewSetFromTheFirstLandings) {
  TheTransitionManager().SetCurrentType(kTransitionFallSquares);
  ChangeTo("Second");
  ASSERT_GT(frames_.size(), 2u);
  // First frame: the new squares wait above, the old ones stand.
  const auto& first = frames_.front();
  EXPECT_EQ(Count(first, "object SField"), 128);  // the new ones drawn, but hidden
  EXPECT_EQ(Figures(first), 32);
  EXPECT_EQ(Figures(frames_.back()), 32);
  EXPECT_EQ(TheTransitionManager().CurrentType(), kTransitionTurnSquares);
  EXPECT_EQ(Board()->FigureCount(), 32);
}

TEST_F(SetChangeTest, WithTheOptionOffNoFrameIsDrawnButTheRotationMovesOn) {
  view_->Options()->transitions = 0;
  ChangeTo("Second");
  EXPECT_EQ(view_->BoardSet().displayName, "Second");
  EXPECT_TRUE(frames_.empty());
  EXPECT_FALSE(runningSeen_);
  EXPECT_EQ(TheTransitionManager().CurrentType(), kTransitionFallSquares);
  EXPECT_FALSE(view_->TransitionFlag());
  EXPECT_EQ(Board()->FigureCount(), 32);
}

TEST_F(SetChangeTest, ALoadWithoutTheViewsRequestPlaysNoChange) {
  Board()->SetAnimationLoop(
      {{}, [] { return kChangeFrame; }, {}, [this] { frames_.push_back({}); }});
  view_->SelectBoardSet("Second");
  EXPECT_TRUE(frames_.empty());
  // Nor does it move the rotation.
  EXPECT_EQ(TheTransitionManager().CurrentType(), kTransitionTurnSquares);
}

// While a change runs both sets' figures cast their shadows, each figure on
// the frames the change shows it; volumes wait for the change's end.
TEST_F(SetChangeTest, BothSetsFiguresCastTheirShadowsWhileTheChangeRuns) {
  const r3d::EffectCaps saved = r3d::CurrentEffectCaps();
  r3d::CurrentEffectCaps().stencilBits = 8;
  view_->Options()->shadowType = 1;
  r3d::RandomSeed(5);
  ChangeTo("Second");
  ASSERT_EQ(frames_.size(), 9u);
  for (std::size_t f = 0; f < frames_.size(); ++f) {
    const auto& calls = frames_[f];
    const int figures = Figures(calls);
    const auto blobs = std::find(calls.begin(), calls.end(), "shadowquads blend");
    if (figures == 0) {
      EXPECT_EQ(blobs, calls.end()) << f;
      continue;
    }
    ASSERT_NE(blobs, calls.end()) << f;
    const auto end = std::find(blobs, calls.end(), "shadowquads end");
    // One blob per figure drawn, laid before the first figure.
    EXPECT_EQ(end - blobs - 1, figures) << f;
    EXPECT_EQ(Figures(std::vector<std::string>(calls.begin(), blobs)), 0) << f;
  }
  // The first frame shows the previous set's figures alone, the last the
  // new set's.
  EXPECT_EQ(Figures(frames_.front()), 32);
  EXPECT_EQ(Figures(frames_.back()), 32);

  view_->Options()->shadowType = 3;
  ChangeTo("Test");
  ASSERT_FALSE(frames_.empty());
  for (const auto& calls : frames_)
    EXPECT_EQ(Count(calls, "volume"), 0);
  r3d::CurrentEffectCaps() = saved;
}

// Metal figures keep their reflections through a change: the new set's
// figures draw their cubes from the first frame on, and a previous metal
// set's figures go on drawing theirs while they move, each seeing its own
// set.
TEST_F(SetChangeTest, MetalFiguresOfBothSetsDrawTheirCubesWhileTheChangeRuns) {
  const r3d::EffectCaps saved = r3d::CurrentEffectCaps();
  r3d::EffectCaps& caps = r3d::CurrentEffectCaps();
  caps.cubeMapTexEnv = caps.cubeTextures = caps.reflectionTexGen = caps.programs = true;
  caps.textureUnits = 4;
  SceneFile scene = TestScene3D();
  for (int i = 0; i < 12; ++i)
    scene.objects[static_cast<std::size_t>(i)].materials[0].image = TinyPng(Qt::white);
  WriteBytes(folder_.dat() / "A2_Metal.dat", WriteSceneFile(scene));
  ScanDatCatalogue();
  const auto cubeFaces = [](const std::vector<std::string>& calls) {
    return Count(calls, "cubeface ");
  };

  ChangeTo("Metal");
  ASSERT_EQ(view_->BoardSet().displayName, "Metal");
  ASSERT_FALSE(frames_.empty());
  EXPECT_EQ(cubeFaces(frames_.front()), 32 * 6);
  // The faces reflect the set as the change shows it: its squares one by
  // one while they turn, the previous set's never.
  const auto& first = frames_.front();
  const auto firstFace = std::find_if(
      first.begin(), first.end(), [](const std::string& c) { return c.starts_with("cubeface"); });
  ASSERT_NE(firstFace, first.end());
  const auto secondFace = std::find_if(
      firstFace + 1, first.end(), [](const std::string& c) { return c.starts_with("cubeface"); });
  EXPECT_EQ(std::count(firstFace, secondFace, std::string("object SField01")), 1);

  // From the metal set to a plain one with falling squares: the old
  // figures fall with their squares and keep drawing their faces.
  TheTransitionManager().SetCurrentType(kTransitionFallSquares);
  ChangeTo("Test");
  ASSERT_GT(frames_.size(), 2u);
  EXPECT_EQ(cubeFaces(frames_.front()), 32 * 6);
  int later = 0;
  for (std::size_t f = 1; f < frames_.size(); ++f)
    later += cubeFaces(frames_[f]);
  EXPECT_GT(later, 0);
  // Once the change is over and the plain set stands, no cube is drawn.
  r3d::RecordingDevice device;
  Board()->ControlFrame(kChangeFrame);
  Board()->RenderFrame(device);
  EXPECT_EQ(cubeFaces(device.calls), 0);
  r3d::CurrentEffectCaps() = saved;
}

// Keeps how far above the board the drawn figures stand.
struct HeightDevice : r3d::RecordingDevice {
  void DrawObject(const r3d::Object& object) override {
    RecordingDevice::DrawObject(object);
    for (int i = 0; i < 12; ++i)
      if (object.Name() == kSceneObjectNames[i]) highest = std::max(highest, object.World().t.y);
  }
  float highest = -1000;
};

// Changes with a flat set: the 3D board plays them, borrowed for the change
// when the flat board shows, and the flat board shows a flat set afterwards.
class FlatSetChangeTest : public ::testing::Test {
 protected:
  FlatSetChangeTest()
      : folder_(BoardFolder::Packs{{"A0_Test.dat", TestScene3D()},
                                   {"B1_Flat.dat", TinyFlatScene(Qt::black, Qt::white)},
                                   {"B1_Other.dat", TinyFlatScene(Qt::red, Qt::blue)}}) {}
  void SetUp() override {
    // Every 3D board draws its change's frames on the recording device.
    TheDisplayBoardServices().create3D = [this](BoardView* view, const BoardSetInfo& set,
                                                std::string* error) {
      std::unique_ptr<DisplayBoard> display;
      if (!openGL_) return display;
      display = Create3DDisplay(view, set, error);
      if (auto* board = dynamic_cast<DisplayBoard3D*>(display.get()))
        board->SetAnimationLoop({{},
                                 [] { return kChangeFrame; },
                                 {},
                                 [this, board] {
                                   HeightDevice device;
                                   board->RenderFrame(device);
                                   frames_.push_back(device.calls);
                                   heights_.push_back(device.highest);
                                   if (board->IsFlatSet()) flatFrames_ += 1;
                                 }});
      return display;
    };
    view_ = TestSetView();
    ASSERT_NE(view_->Display(), nullptr);
    view_->Options()->transitions = 1;
    TransitionSettings s;
    s.enabled = {true, true, false, true, false, false};
    TheTransitionManager().ApplySettings(s);
  }
  void TearDown() override {
    TheTransitionManager().ApplySettings({});
    view_.reset();
    TheDisplayBoardServices() = {};
  }
  void ChangeTo(const char* name) {
    frames_.clear();
    heights_.clear();
    flatFrames_ = 0;
    view_->SetTransitionFlag(true);
    view_->SelectBoardSet(name);
    EXPECT_FALSE(view_->TransitionFlag());
  }
  bool Shows3D() const { return dynamic_cast<DisplayBoard3D*>(view_->Display()) != nullptr; }

  BoardFolder folder_;
  std::unique_ptr<BoardView> view_;
  std::vector<std::vector<std::string>> frames_;
  std::vector<float> heights_;
  int flatFrames_ = 0;
  bool openGL_ = true;
};

TEST_F(FlatSetChangeTest, ThreeDToFlatAndBackSwingTheCameraOnThe3DBoard) {
  ASSERT_TRUE(Shows3D());
  ChangeTo("Flat");
  EXPECT_EQ(view_->BoardSet().displayName, "Flat");
  EXPECT_FALSE(Shows3D());
  EXPECT_TRUE(view_->Display()->IsFlatSet());
  // Drawn by the 3D board: the turn, then the swing (0.4 s and no camera
  // turn: 0.4 s in all).
  EXPECT_EQ(frames_.size(), 8u);
  EXPECT_EQ(TheTransitionManager().CurrentType(), kTransitionTurnSquares);

  ChangeTo("Test");
  EXPECT_TRUE(Shows3D());
  EXPECT_FALSE(view_->Display()->IsFlatSet());
  EXPECT_EQ(view_->BoardSet().displayName, "Test");
  ASSERT_FALSE(frames_.empty());
  // The borrowed board showed the flat set first: its figures lie on the
  // squares, drawn with the flat set's pictures.
  EXPECT_EQ(Figures(frames_.front()), 32);
  EXPECT_EQ(static_cast<DisplayBoard3D*>(view_->Display())->FigureCount(), 32);
  EXPECT_EQ(TheTransitionManager().CurrentType(), kTransitionTurnSquares);
}

TEST_F(FlatSetChangeTest, FlatToFlatBorrowsA3DBoardWhenOpenGLStarts) {
  view_->SelectBoardSet("Flat");
  ASSERT_FALSE(Shows3D());
  ChangeTo("Other");
  EXPECT_EQ(view_->BoardSet().displayName, "Other");
  EXPECT_FALSE(Shows3D());
  // The board turns over in 0.4 s.
  EXPECT_EQ(frames_.size(), 8u);
  EXPECT_EQ(flatFrames_, 8);
  // The old figures turn with their board: lying on it at first, then
  // carried up off the board's plane by the turn.
  ASSERT_EQ(heights_.size(), 8u);
  EXPECT_LT(heights_[0], 0.5f);
  EXPECT_GT(heights_[2], 2.0f);
  // Without OpenGL the flat board changes at once.
  openGL_ = false;
  ChangeTo("Flat");
  EXPECT_EQ(view_->BoardSet().displayName, "Flat");
  EXPECT_TRUE(frames_.empty());
  EXPECT_FALSE(Shows3D());
}

// The program's own Trn.ini: all five kinds of change, the squares turning
// over in two written orders (the first from a1 along the ranks), the squares
// falling in a random order.
TEST(ShippedTransitions, EveryKindRunsAndTheSquaresTurnInTwoWrittenOrders) {
  const TransitionSettings s = ReadTransitionSettings(QV_SHIPPED_DAT_DIR "/TRN/Trn.ini");
  for (int type = 0; type < kTransitionUnused; ++type)
    EXPECT_TRUE(s.enabled[static_cast<std::size_t>(type)]) << type;
  EXPECT_FALSE(s.enabled[kTransitionUnused]);
  EXPECT_FALSE(s.turnRandom);
  ASSERT_EQ(s.turnSets, 2);
  for (std::size_t q = 0; q < 64; ++q)
    EXPECT_EQ(s.turnSlot[0][q], q);
  EXPECT_NE(s.turnSlot[0], s.turnSlot[1]);
  EXPECT_LT(s.turnTime, s.turnDuration);
  EXPECT_TRUE(s.fallRandom);
}

}  // namespace
}  // namespace qv
