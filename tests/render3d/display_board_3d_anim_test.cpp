// The 3D board's moves and camera driven by a fake clock and synthetic input
// channels: slides and hops in the local frame loop, what ends them and what
// does not, the arrow keys and the wheel read each frame, the camera shake,
// the held piece's square sprite, and the result's banner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "../board/board_squares.h"
#include "../gui/qt_test_app.h"
#include "anim3d/win_input.h"
#include "app/room_ids.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "minigames/mini_game.h"
#include "minigames/path_finder.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"
#include "shell/play_rooms.h"

namespace qv {
namespace {

constexpr float kFrame = 1.0f / 30;

class Board3DAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinInput().Init();
    TheDisplayBoardServices().create3D = Create3DDisplay;
    view_ = TestSetView();
    ASSERT_NE(Board(), nullptr);
    view_->Options()->slidingPieces = 1;
    // Every frame of the loop: the input the test plans for it, then a clock
    // that has always moved on by one frame.
    Board()->SetAnimationLoop({[this] {
                                 ++frames_;
                                 if (onFrame_) onFrame_(frames_);
                               },
                               [] { return kFrame; },
                               {},
                               [this] {
                                 if (onRender_) onRender_();
                               }});
  }
  void TearDown() override {
    view_.reset();
    TheDisplayBoardServices() = {};
    WinInput().Init();
  }
  DisplayBoard3D* Board() const { return dynamic_cast<DisplayBoard3D*>(view_->Display()); }
  r3d::Vec3 Centre(int square) const {
    r3d::Vec3 c;
    EXPECT_TRUE(Board()->SquareCentre(square, 0, c));
    return c;
  }
  float Distance(int from, int to) const {
    const r3d::Vec3 a = Centre(from), b = Centre(to);
    return std::hypot(a.x - b.x, a.z - b.z);
  }
  // Moves the piece on from to to through the board view, as a game's move.
  r3d::Object* Move(int from, int to, int speed = 100, std::uint16_t flags = 0) {
    PieceFigure* figure = view_->PieceObjectAt(from);
    EXPECT_NE(figure, nullptr);
    moving_ = Board()->FigureObject(figure);
    view_->MovePiece(view_->PieceAt(from), from, to, false, false, true, speed, true, flags);
    return Board()->FigureObject(view_->PieceObjectAt(to));
  }

  Board3DFolder folder_;
  std::unique_ptr<BoardView> view_;
  int frames_ = 0;
  std::function<void(int)> onFrame_;
  std::function<void()> onRender_;
  r3d::Object* moving_ = nullptr;
};

TEST_F(Board3DAnimationTest, ASlideLastsTheRootOfItsDistanceOverFortyAndEndsOnTheSquare) {
  for (const auto& [from, to, speed] :
       {std::tuple{kE2, kE4, 100}, std::tuple{kD2, kD3, 100}, std::tuple{kA2, kA4, 200}}) {
    frames_ = 0;
    bool animating = false;
    onRender_ = [&] { animating = animating || Board()->IsAnimating(); };
    r3d::Object* figure = Move(from, to, speed);
    ASSERT_NE(figure, nullptr);
    const float expected = std::sqrt(Distance(from, to) / (40 * static_cast<float>(speed) / 100));
    EXPECT_NEAR(static_cast<float>(frames_ - 1) * kFrame, expected, kFrame) << from;
    EXPECT_TRUE(animating);
    EXPECT_FALSE(Board()->IsAnimating());
    EXPECT_EQ(figure->local.t, Centre(to));
  }
}

TEST_F(Board3DAnimationTest, AKnightHopsThreeUnitsHighAndARookCastlingSwingsOut) {
  float highest = 0;
  onRender_ = [&] { highest = std::max(highest, moving_->local.t.y - Centre(kG1).y); };
  r3d::Object* knight = Move(kG1, kF3);
  EXPECT_NEAR(highest, 3.0f, 0.05f);
  EXPECT_EQ(knight->local.t, Centre(kF3));

  // The rook on h1 castles to f1 (White's side is at negative z) and swings
  // further out on its way.
  view_->RemovePiece(kF1);
  view_->RemovePiece(kG1);
  float outmost = 0;
  onRender_ = [&] { outmost = std::min(outmost, moving_->local.t.z - Centre(kH1).z); };
  r3d::Object* rook = Move(kH1, kF1, 100, 0x20);
  EXPECT_LT(outmost, -1.0f);
  EXPECT_EQ(rook->local.t, Centre(kF1));
}

TEST_F(Board3DAnimationTest, ALetterOrAClickEndsTheSlideButAModifiedClickDoesNot) {
  const int whole = [&] {
    frames_ = 0;
    Move(kE2, kE4);
    return frames_;
  }();
  ASSERT_GT(whole, 6);
  struct Case {
    std::vector<int> channels;
    bool ends;
  };
  const int moves[][2] = {{kB2, kB4}, {kC2, kC4}, {kD2, kD4}, {kF2, kF4},
                          {kG2, kG4}, {kH2, kH4}, {kB7, kB5}};
  const Case cases[] = {{{'Q'}, true},    {{1}, true},   {{32}, true}, {{16, 1}, false},
                        {{17, 1}, false}, {{16}, false}, {{37}, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    WinInput().Init();
    frames_ = 0;
    onFrame_ = [&](int frame) {
      if (frame == 3)
        for (int channel : c.channels)
          WinInput().SetInputValue(channel, 1);
    };
    r3d::Object* figure = Move(moves[i][0], moves[i][1]);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(frames_ < whole - 1, c.ends) << c.channels.front() << " after " << frames_;
    EXPECT_EQ(figure->local.t, Centre(moves[i][1]));
  }
  // A key pressed and released between two frames ends it too.
  WinInput().Init();
  frames_ = 0;
  onFrame_ = [&](int frame) {
    if (frame != 3) return;
    WinInput().SetInputValue('X', 1);
    WinInput().SetInputValue('X', 0);
  };
  Move(kA2, kA4);
  EXPECT_LT(frames_, whole - 1);
}

TEST_F(Board3DAnimationTest, NoFrameLoopForAFigureOnItsSquareOrWithoutPace) {
  struct Case {
    int from, to, speed;
  };
  for (const Case& c : {Case{kE2, kE4, 0}, Case{kD2, kD4, -100}}) {
    frames_ = 0;
    r3d::Object* figure = Move(c.from, c.to, c.speed);
    EXPECT_EQ(frames_, 0) << c.speed;
    EXPECT_EQ(figure->local.t, Centre(c.to));
  }
  // A figure already standing on its target.
  frames_ = 0;
  PieceFigure* figure = view_->PieceObjectAt(kB1);
  Board()->AnimateMove(figure, nullptr, kB1, 0, true, 100);
  EXPECT_EQ(frames_, 0);
  EXPECT_EQ(Board()->FigureObject(figure)->local.t, Centre(kB1));
  EXPECT_FALSE(Board()->IsAnimating());
}

TEST_F(Board3DAnimationTest, HeldArrowsTurnAndTiltEachFrameAndSettleOnTheSideView) {
  constexpr float kDt = 1.0f / 60;
  const int step = static_cast<int>(kDt * 3.1415925f / 2 * 1000);
  const int rotation = Board()->GetRotation();
  WinInput().SetInputValue(37, 1);
  for (int i = 0; i < 30; ++i)
    Board()->ControlFrame(kDt);
  EXPECT_EQ(Board()->GetRotation(), rotation + 30 * step);
  EXPECT_TRUE(Board()->CameraMovedByInput());
  WinInput().SetInputValue(37, 0);
  WinInput().SetInputValue(38, 1);
  const int tilt = Board()->GetTilt();
  Board()->ControlFrame(kDt);
  EXPECT_EQ(Board()->GetTilt(), tilt + step);
  WinInput().SetInputValue(38, 0);

  // Let go of the right arrow just past Black's side view.
  Board()->SetRotation(3250);
  WinInput().SetInputValue(39, 1);
  Board()->ControlFrame(kDt);
  WinInput().SetInputValue(39, 0);
  for (int i = 0; i < 60; ++i)
    Board()->ControlFrame(kDt);
  EXPECT_EQ(Board()->RotationRadians(), r3d::kPiF);
  // Settled, the board is idle again.
  r3d::RecordingDevice device;
  Board()->RenderFrame(device);
  Board()->ControlFrame(kDt);
  EXPECT_FALSE(Board()->WantsFrames());
}

TEST_F(Board3DAnimationTest, AWheelOfThreeStepsZoomsAsFarAsThreeFramesOfPageDown) {
  constexpr float kDt = 1.0f / 60;
  const int size = Board()->GetBoardSize();
  WinInput().SetInputValue(34, 1);
  Board()->ControlFrame(kDt);
  WinInput().SetInputValue(34, 0);
  const int pageDown = Board()->GetBoardSize() - size;
  EXPECT_GT(pageDown, 0);
  view_->SetWheel(3);
  WinInput().SetInputValue(34, 1);
  Board()->ControlFrame(kDt);
  EXPECT_EQ(Board()->GetBoardSize() - size, 4 * pageDown);
  // The wheel's steps are used up with their keys.
  EXPECT_FALSE(view_->WheelPending());
  EXPECT_EQ(WinInput().Value(34), 0);
  view_->SetWheel(-3);
  WinInput().SetInputValue(33, 1);
  Board()->ControlFrame(kDt);
  EXPECT_EQ(Board()->GetBoardSize() - size, pageDown);
}

TEST_F(Board3DAnimationTest, AShakeOfPresetZeroReturnsTheCameraExactly) {
  Board()->ControlFrame(kFrame);
  const r3d::Transform3D before = Board()->Camera().transform;
  Board()->StartCameraShake(0);
  float time = 0;
  bool moved = false;
  while (Board()->CameraShakeRunning() && time < 1) {
    Board()->ControlFrame(1.0f / 60);
    moved = moved || std::memcmp(&before, &Board()->Camera().transform, sizeof before) != 0;
    time += 1.0f / 60;
  }
  EXPECT_TRUE(moved);
  EXPECT_LT(time, 0.15f + 3.0f / 60);
  EXPECT_EQ(std::memcmp(&before.r, &Board()->Camera().transform.r, sizeof before.r), 0);
  EXPECT_EQ(before.t, Board()->Camera().transform.t);
}

TEST_F(Board3DAnimationTest, AKeyDuringAMoveEndsTheShakeAndBringsTheLightsBack) {
  const r3d::Transform3D before = Board()->Camera().transform;
  Board()->StartCameraShake(2);
  Board()->StartLightFade(0.1f, 5, 0.1f, 0.3f, 0.3f, 0.3f);
  Board()->StartSquareEffect(1, 12, 1);
  onFrame_ = [](int frame) {
    if (frame == 4) WinInput().SetInputValue(27, 1);
  };
  Move(kE2, kE4);
  EXPECT_FALSE(Board()->CameraShakeRunning());
  EXPECT_FALSE(Board()->LightFadeRunning());
  EXPECT_FALSE(Board()->SquareEffectRunning());
  EXPECT_EQ(Board()->Lights().ambient, 1.0f);
  EXPECT_EQ(std::memcmp(&before.r, &Board()->Camera().transform.r, sizeof before.r), 0);
}

TEST_F(Board3DAnimationTest, TheHeldPiecesSquareRunsItsSpriteAndOthersShowTheLastFrame) {
  r3d::Vec3 c = Centre(kE2);
  const auto p = Board()->Camera().Project(c);
  ASSERT_TRUE(p.has_value());
  view_->SetHighlight(kE2, kHighlightFrom);
  Board()->ControlFrame(0);
  EXPECT_EQ(Board()->HighlightKindAt(kE2), 8);
  view_->BeginPieceDrag(static_cast<int>(p->x), static_cast<int>(p->y), view_->PieceAt(kE2), kE2);
  ASSERT_EQ(view_->DragMode(), 4);
  // Lifting the piece turns its square's marker into the sprite.
  Board()->ControlFrame(0);
  EXPECT_EQ(Board()->HighlightKindAt(kE2), 1);
  EXPECT_TRUE(Board()->RedrawPending());
  Board()->SetSquareHighlight(kD2, 1);
  EXPECT_EQ(Board()->SquareSpriteFrame(kE2), 0);
  EXPECT_EQ(Board()->SquareSpriteFrame(kD2), 15);
  // 25 frames a second, round the 16 cells.
  Board()->ControlFrame(0.1f);
  EXPECT_EQ(Board()->SquareSpriteFrame(kE2), 2);
  for (int i = 0; i < 7; ++i)
    Board()->ControlFrame(0.1f);
  EXPECT_EQ(Board()->SquareSpriteFrame(kE2), 20 % 16);
  EXPECT_EQ(Board()->SquareSpriteFrame(kD2), 15);
  // Put down, the square has its own marker again.
  view_->EndDrag();
  Board()->ControlFrame(0);
  EXPECT_EQ(Board()->HighlightKindAt(kE2), 8);
}

TEST_F(Board3DAnimationTest, TheStartRoomFliesInForALongerPeriodAndThenKeepsTurning) {
  constexpr float kStep = 0.125f;
  struct Case {
    int room;
    bool ready;
    int framesFlying;  // frames of kStep whose elapsed time is within the flight
  };
  // Elapsed 0 .. 1.0 lie within 1.02 s, 0 .. 0.5 within 0.6 s.
  for (const Case c : {Case{kRoomStart, true, 9}, Case{kRoomStart, false, 5}, Case{1, true, 5}}) {
    SetStartRoomReady(c.ready);
    auto view = std::make_unique<BoardView>(c.room, false);
    view->SelectBoardSet("Test");
    const QRect rect(0, 0, 800, 600);
    view->SetViewRect(&rect);
    view->Options()->transitions = 1;
    view->SetRotation(500);
    auto* board = dynamic_cast<DisplayBoard3D*>(view->Display());
    ASSERT_NE(board, nullptr);
    // The view opens from a wide angle to the normal one during the flight.
    float wider = 1e9f;
    for (int i = 0; i < c.framesFlying; ++i) {
      board->ControlFrame(kStep);
      EXPECT_TRUE(board->IntroRunning()) << c.room << " frame " << i;
      const float tanHalf = board->Camera().tanHalfFov;
      if (i == 0) {
        EXPECT_GT(tanHalf, 6 * r3d::kNormalTanHalfFov) << c.room;
      }
      EXPECT_GE(tanHalf, r3d::kNormalTanHalfFov) << c.room << " frame " << i;
      EXPECT_LE(tanHalf, wider) << c.room << " frame " << i;
      wider = tanHalf;
    }
    board->ControlFrame(kStep);
    EXPECT_FALSE(board->IntroRunning()) << c.room;
    board->ControlFrame(kStep);
    EXPECT_FLOAT_EQ(board->Camera().tanHalfFov, r3d::kNormalTanHalfFov) << c.room;
    const bool spins = c.room == kRoomStart && c.ready;
    if (!spins) {
      EXPECT_EQ(board->GetRotation(), 500) << c.room;
    }
    // Afterwards the start room turns at 1.5 radians a second and wants its
    // frames; elsewhere the board stands and an idle loop may sleep.
    for (int i = 0; i < 5; ++i) {
      const float before = board->RotationRadians();
      board->ControlFrame(kStep);
      r3d::RecordingDevice device;
      board->RenderFrame(device);
      const float turned = std::remainder(board->RotationRadians() - before, r3d::kTwoPiF);
      EXPECT_NEAR(turned, spins ? 1.5f * kStep : 0.0f, 1e-4f) << c.room << " frame " << i;
      EXPECT_EQ(board->WantsFrames(), spins) << c.room;
    }
  }
  SetStartRoomReady(false);
}

TEST_F(Board3DAnimationTest, AResultShowsItsBannerForThreeSecondsUntilANewPosition) {
  view_->FiguresReactToResult(1, 0, 1);
  EXPECT_TRUE(Board()->ResultPending());
  Board()->ControlFrame(kFrame);
  EXPECT_TRUE(Board()->GameOverShown());
  EXPECT_TRUE(Board()->BannerVisible());
  EXPECT_EQ(Board()->GameResult(), 1);
  for (int i = 0; i < 100; ++i)
    Board()->ControlFrame(kFrame);
  EXPECT_FALSE(Board()->BannerVisible());
  EXPECT_EQ(Board()->BannerTime(), 3.0f);
  // A capture while the result shows changes nothing; a new position clears it.
  view_->FiguresReactToLastMove();
  EXPECT_TRUE(Board()->GameOverShown());
  view_->FiguresToRest();
  EXPECT_FALSE(Board()->GameOverShown());
  view_->FiguresReactToResult(0, 0, 0);
  view_->FigureLiftReaction(kE2);
  EXPECT_FALSE(Board()->ResultPending());
}

// What a frame draws of each figure: its world transform and first colour.
class FigureDevice : public r3d::RecordingDevice {
 public:
  struct Drawn {
    r3d::Transform3D world;
    float colour[4] = {};
    bool hasColour = false;
  };
  void DrawObject(const r3d::Object& object) override {
    r3d::RecordingDevice::DrawObject(object);
    Drawn d;
    d.world = object.World();
    for (const auto& child : object.Children())
      if (child->geometry != nullptr && !child->geometry->materials.empty()) {
        const auto& m =
            child->ownMaterials.empty() ? child->geometry->materials : child->ownMaterials;
        std::copy(std::begin(m.front()->colour), std::end(m.front()->colour), d.colour);
        d.hasColour = true;
      }
    drawn[object.World().t.x * 1000 + object.World().t.z] = d;
    byOrder.push_back(d);
  }
  std::map<float, Drawn> drawn;
  std::vector<Drawn> byOrder;
};

class MiniGameFigures : public Board3DAnimationTest {
 protected:
  void TearDown() override {
    CurrentMiniGameType() = kNoMiniGame;
    ThePathFinder().Body.clear();
    Board3DAnimationTest::TearDown();
  }
  // The transform and colour a frame draws the figure on a square with.
  FigureDevice::Drawn DrawnOn(int square) {
    FigureDevice device;
    Board()->RenderFrame(device);
    const r3d::Vec3 c = Centre(square);
    for (const auto& d : device.byOrder)
      if (std::abs(d.world.t.x - c.x) < 1e-3f && std::abs(d.world.t.z - c.z) < 1e-3f) return d;
    ADD_FAILURE() << "nothing drawn on " << square;
    return {};
  }
};

TEST_F(MiniGameFigures, TheSnakeFacesTheViewerAndThinsTowardsItsTail) {
  CurrentMiniGameType() = kMiniGamePathFinder;
  ThePathFinder().Body = {{static_cast<std::uint8_t>(kG1), 0x13},
                          {static_cast<std::uint8_t>(kB1), 0x13},
                          {static_cast<std::uint8_t>(kE7), 0x13},
                          {static_cast<std::uint8_t>(kD7), 0x13}};
  const struct {
    int square;
    float scale;
  } cases[] = {{kG1, 1.0f}, {kB1, 0.875f}, {kE7, 0.75f}, {kD7, 0.625f}};
  for (const auto& c : cases) {
    const FigureDevice::Drawn d = DrawnOn(c.square);
    // Facing the viewer with White at the bottom: no turn, only the scale.
    EXPECT_NEAR(d.world.r[0][0], c.scale, 1e-5f) << c.square;
    EXPECT_NEAR(d.world.r[1][1], c.scale, 1e-5f) << c.square;
    EXPECT_NEAR(d.world.r[2][2], c.scale, 1e-5f) << c.square;
  }
  // Off the snake a black figure keeps its turn towards White, at full size.
  const FigureDevice::Drawn other = DrawnOn(kA8);
  EXPECT_NEAR(other.world.r[0][0], -1, 1e-5f);
  // The figures keep their own transforms after the frame.
  EXPECT_NEAR(Board()->FigureObject(view_->PieceObjectAt(kD7))->local.r[0][0], -1, 1e-5f);
}

TEST_F(MiniGameFigures, InTheChainGameBishopsShowTheirSquaresColour) {
  CurrentMiniGameType() = kMiniGameChainReactions;
  // c1 is dark, f1 light; c8 light, f8 dark.
  const struct {
    int square;
    float grey;
  } cases[] = {{kC1, 1.0f}, {kF1, 0.3f}, {kC8, 0.3f}, {kF8, 1.0f}};
  for (const auto& c : cases) {
    const FigureDevice::Drawn d = DrawnOn(c.square);
    ASSERT_TRUE(d.hasColour);
    EXPECT_FLOAT_EQ(d.colour[0], c.grey) << c.square;
    EXPECT_FLOAT_EQ(d.colour[3], 1) << c.square;
  }
  // Other figures keep their colour; the set's material is not changed.
  CurrentMiniGameType() = kNoMiniGame;
  EXPECT_NE(DrawnOn(kC1).colour[0], 1.0f);
}

}  // namespace
}  // namespace qv
