// The figures' piece effects on the 3D board, on the recording device: which
// figures get which controller, when metal figures draw their cube faces
// (placed, a figure moving, the letters switched, never while idle), and the
// reduced effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "../gui/qt_test_app.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "platform/profile_ini.h"
#include "render3d/effects/dyn_cube_map.h"
#include "render3d/effects/dyn_glass.h"
#include "render3d/tga_image.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

// Drives a real board view with a 3D display and counts the cube face draws that a recording
// device logs in one frame. The fixture writes two figure sets and switches on full effect
// capabilities. Each test then adjusts capabilities, files or settings, builds the view, selects a
// set and keeps its display in board_. The order matters: those adjustments come before the view
// exists, and CubeFaces() needs board_ to be set. Each CubeFaces() call advances the board by one
// frame, so the sequence of counts is itself part of what is tested.
constexpr int kEffectsE2 = 100, kEffectsE4 = 68;

class Board3DEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be installed before a test builds its view, since the tests cast view_->Display() to
    // DisplayBoard3D.
    TheDisplayBoardServices().create3D = Create3DDisplay;
    // The capabilities are shared global state, so they are copied before the reference below
    // changes them, and TearDown puts them back for later tests.
    savedCaps_ = r3d::CurrentEffectCaps();
    r3d::EffectCaps& caps = r3d::CurrentEffectCaps();
    caps.cubeMapTexEnv = caps.cubeTextures = caps.reflectionTexGen = caps.programs = true;
    caps.textureUnits = 4;
    // Figures with a picture: the effects go on textured figures only.
    SceneFile scene = TestScene3D();
    for (int i = 0; i < 12; ++i)
      scene.objects[static_cast<std::size_t>(i)].materials[0].image = TinyPng(Qt::white);
    // Both sets hold the same scene, so the different effect numbers the tests expect, 2 and 3,
    // cannot come from the file contents.
    WriteBytes(folder_.dat() / "A2_Metal.dat", WriteSceneFile(scene));
    WriteBytes(folder_.dat() / "A3_Glass.dat", WriteSceneFile(scene));
    // Runs after both files are written, so that the scan can find them.
    ScanDatCatalogue();
  }
  void TearDown() override {
    // The view goes first, while the capabilities and services it was built with are still in
    // place.
    view_.reset();
    r3d::CurrentEffectCaps() = savedCaps_;
    TheDisplayBoardServices() = {};
  }
  // The cube faces one frame draws.
  int CubeFaces() {
    board_->ControlFrame(0.016f);
    board_->Invalidate();
    // A new device for each call keeps the count to a single frame.
    r3d::RecordingDevice device;
    board_->RenderFrame(device);
    return static_cast<int>(
        std::count_if(device.calls.begin(), device.calls.end(),
                      [](const std::string& c) { return c.starts_with("cubeface "); }));
  }

  Board3DFolder folder_;
  r3d::EffectCaps savedCaps_;
  std::unique_ptr<BoardView> view_;
  // Not owned: taken from view_->Display() and only usable while view_ lives.
  DisplayBoard3D* board_ = nullptr;
};

TEST_F(Board3DEffectsTest, MetalFacesAreDrawnWhenSomethingChangesAndNeverWhileIdle) {
  view_ = TestSetView();
  view_->SelectBoardSet("Metal");
  board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
  ASSERT_NE(board_, nullptr);
  ASSERT_EQ(board_->Effects().Effect(), 2);
  ASSERT_TRUE(board_->Effects().EffectRuns());
  // 32 figures with six faces each give 192. A change costs two full frames before the count falls
  // to zero.
  EXPECT_EQ(CubeFaces(), 32 * 6) << "placed";
  EXPECT_EQ(CubeFaces(), 32 * 6) << "and once more";
  EXPECT_EQ(CubeFaces(), 0) << "idle";
  EXPECT_EQ(CubeFaces(), 0) << "still idle";

  // A pawn moving forward: itself all faces, some faces of the others.
  board_->PlaceFigureOnSquare(view_->PieceObjectAt(kEffectsE2), kEffectsE4);
  // More than 6 means that figures besides the pawn redrew; less than 192 means that not every
  // face did.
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
  // A second frame is checked because running effects would draw on both frames after placing.
  EXPECT_EQ(CubeFaces(), 0);
}

TEST_F(Board3DEffectsTest, GlassFiguresTakeTheirColoursStrengthsAndRampsAndRefreshAsMetal) {
  // The set's strengths and ramps, different for the two colours.
  std::filesystem::create_directories(folder_.dat() / "EFF");
  // Strengths are given out of 255: 51 becomes 0.2, 204 becomes 0.8, 102 becomes 0.4 and 153
  // becomes 0.6. The metal key must not show up among the glass strengths.
  WriteBytes(folder_.dat() / "EFF" / "Eff.ini",
             "[Glass]\r\nDYN_GLASS_REFR_B=51\r\nDYN_GLASS_REFR_W=204\r\n"
             "DYN_GLASS_FRES_B=102\r\nDYN_GLASS_FRES_W=153\r\nDYN_METAL_REFL_B=7\r\n");
  std::filesystem::create_directories(folder_.dat() / "ENV" / "Glass");
  // All four images have the same pixels, so the ramps can only be told apart by name.
  for (const char* file : {"ClrB.tga", "ClrW.tga", "FrnB.tga", "FrnW.tga"})
    WriteBytes(folder_.dat() / "ENV" / "Glass" / file, WriteTga(MakeTgaImage(4, 1, 0x808080FFu)));
  view_ = TestSetView();
  view_->SelectBoardSet("Glass");
  board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
  ASSERT_NE(board_, nullptr);
  ASSERT_EQ(board_->Effects().Effect(), 3);
  ASSERT_TRUE(board_->Effects().EffectRuns());
  std::map<std::pair<float, float>, int> strengths;
  std::set<std::string> ramps;
  int metal = 0;
  std::vector<r3d::Object*> figures;
  for (const BoardSquare& record : view_->Squares())
    if (r3d::Object* figure = board_->FigureObject(record.pieceFigure)) figures.push_back(figure);
  ASSERT_EQ(figures.size(), 32u);
  for (r3d::Object* figure : figures)
    r3d::WalkScene(*figure, [&](r3d::Object& node) {
      if (const auto* glass = static_cast<const r3d::DynGlass*>(
              r3d::FindRenderController(node, r3d::kDynGlassClass))) {
        const auto& g = glass->Shading().glass;
        // Counts controllers per strength pair, so a wrong value or a mix of the two colours'
        // values appears as an extra key or a wrong count.
        ++strengths[{g.refraction, g.fresnel}];
        EXPECT_EQ(glass->FresnelRamp(), nullptr) << "effect programs: the colour ramps only";
        if (glass->ColourRamp() != nullptr) ramps.insert(glass->ColourRamp()->name);
      }
      metal += r3d::FindRenderController(node, r3d::kDynCubeMapClass) != nullptr ? 1 : 0;
      return true;
    });
  EXPECT_EQ(metal, 0);
  // Sixteen controllers for each colour, with the black pair first because the map sorts by
  // refraction.
  EXPECT_EQ(strengths,
            (std::map<std::pair<float, float>, int>{{{0.2f, 0.4f}, 16}, {{0.8f, 0.6f}, 16}}));
  ASSERT_EQ(ramps.size(), 2u);
  // The set is sorted by name, which puts ClrB before ClrW.
  EXPECT_TRUE(ramps.begin()->ends_with("ClrB.tga"));
  EXPECT_TRUE(ramps.rbegin()->ends_with("ClrW.tga"));

  // Their cubes are drawn by the same rules as the metal ones.
  EXPECT_EQ(CubeFaces(), 32 * 6) << "placed";
  EXPECT_EQ(CubeFaces(), 32 * 6) << "and once more";
  EXPECT_EQ(CubeFaces(), 0) << "idle";
  board_->PlaceFigureOnSquare(view_->PieceObjectAt(kEffectsE2), kEffectsE4);
  const int moved = CubeFaces();
  EXPECT_GT(moved, 6);
  EXPECT_LT(moved, 32 * 6);
  EXPECT_GT(CubeFaces(), 0);
  EXPECT_EQ(CubeFaces(), 0);
}

TEST_F(Board3DEffectsTest, ReducedEffectsDrawGlassFiguresPlainly) {
  // Written before the view is built. The capabilities from SetUp stay full, so this setting alone
  // keeps the effect from running, while the set still reports effect 3.
  WriteProfileString(GlobalIniPath(), "settings", "OpenGL", "1");
  view_ = TestSetView();
  view_->SelectBoardSet("Glass");
  board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
  ASSERT_NE(board_, nullptr);
  ASSERT_EQ(board_->Effects().Effect(), 3);
  EXPECT_FALSE(board_->Effects().EffectRuns());
  EXPECT_EQ(CubeFaces(), 0);
}

}  // namespace
}  // namespace qv
