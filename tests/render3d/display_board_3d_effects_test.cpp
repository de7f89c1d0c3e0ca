// The figures' piece effects on the 3D board, on the recording device: which
// figures get which controller, when metal figures draw their cube faces
// (placed, a figure moving, the letters switched, never while idle), and the
// reduced effects.
#include <gtest/gtest.h>

#include <algorithm>

#include "../gui/qt_test_app.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "render3d/effects/dyn_cube_map.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

constexpr int kEffectsE2 = 100, kEffectsE4 = 68;

class Board3DEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    savedCaps_ = r3d::CurrentEffectCaps();
    r3d::EffectCaps& caps = r3d::CurrentEffectCaps();
    caps.cubeMapTexEnv = caps.cubeTextures = caps.reflectionTexGen = caps.programs = true;
    caps.textureUnits = 4;
    // Figures with a picture: the effects go on textured figures only.
    SceneFile scene = TestScene3D();
    for (int i = 0; i < 12; ++i)
      scene.objects[static_cast<std::size_t>(i)].materials[0].image = TinyPng(Qt::white);
    WriteBytes(folder_.dat() / "A2_Metal.dat", WriteSceneFile(scene));
    ScanDatCatalogue();
  }
  void TearDown() override {
    view_.reset();
    r3d::CurrentEffectCaps() = savedCaps_;
    TheDisplayBoardServices() = {};
  }
  // The cube faces one frame draws.
  int CubeFaces() {
    board_->ControlFrame(0.016f);
    board_->Invalidate();
    r3d::RecordingDevice device;
    board_->RenderFrame(device);
    return static_cast<int>(
        std::count_if(device.calls.begin(), device.calls.end(),
                      [](const std::string& c) { return c.starts_with("cubeface "); }));
  }

  Board3DFolder folder_;
  r3d::EffectCaps savedCaps_;
  std::unique_ptr<BoardView> view_;
  DisplayBoard3D* board_ = nullptr;
};

TEST_F(Board3DEffectsTest, MetalFacesAreDrawnWhenSomethingChangesAndNeverWhileIdle) {
  view_ = TestSetView();
  view_->SelectBoardSet("Metal");
  board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
  ASSERT_NE(board_, nullptr);
  ASSERT_EQ(board_->Effects().Effect(), 2);
  ASSERT_TRUE(board_->Effects().EffectRuns());
  EXPECT_EQ(CubeFaces(), 32 * 6) << "placed";
  EXPECT_EQ(CubeFaces(), 32 * 6) << "and once more";
  EXPECT_EQ(CubeFaces(), 0) << "idle";
  EXPECT_EQ(CubeFaces(), 0) << "still idle";

  // A pawn moving forward: itself all faces, some faces of the others.
  board_->PlaceFigureOnSquare(view_->PieceObjectAt(kEffectsE2), kEffectsE4);
  const int moved = CubeFaces();
  EXPECT_GT(moved, 6);
  EXPECT_LT(moved, 32 * 6);
  EXPECT_GT(CubeFaces(), 0) << "the faces it left, once more";
  EXPECT_EQ(CubeFaces(), 0);

  // The letters show in the reflections: switching them redraws every face.
  view_->Options()->coordinates = view_->Options()->coordinates != 0 ? 0 : 1;
  board_->UpdateCamera(0xFFFFFF);
  EXPECT_EQ(CubeFaces(), 32 * 6);
  EXPECT_EQ(CubeFaces(), 32 * 6);
  EXPECT_EQ(CubeFaces(), 0);
}

TEST_F(Board3DEffectsTest, WithoutCubeTexturesMetalFiguresDrawPlainly) {
  r3d::CurrentEffectCaps().cubeTextures = false;
  view_ = TestSetView();
  view_->SelectBoardSet("Metal");
  board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
  ASSERT_NE(board_, nullptr);
  EXPECT_FALSE(board_->Effects().EffectRuns());
  EXPECT_EQ(CubeFaces(), 0);
  EXPECT_EQ(CubeFaces(), 0);
}

}  // namespace
}  // namespace qv
