// The 3D board's piece shadows on the recording device: where each shadow
// type's passes fall in a frame, that pictures and volumes are made again
// only when something changed (an idle board draws nothing), what the
// blindfold and a flat set leave out, and what the board settings offer.
#include <gtest/gtest.h>

#include <algorithm>

#include "../gui/qt_test_app.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

constexpr int kShadowE2 = 100, kShadowE4 = 68;

class Board3DShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    savedCaps_ = r3d::CurrentEffectCaps();
    r3d::CurrentEffectCaps().stencilBits = 8;
    view_ = TestSetView();
    board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
    ASSERT_NE(board_, nullptr);
  }
  void TearDown() override {
    view_.reset();
    r3d::CurrentEffectCaps() = savedCaps_;
    TheDisplayBoardServices() = {};
  }
  // One frame with the given shadow option, as the main loop draws it.
  std::vector<std::string> Frame(int shadowType) {
    view_->Options()->shadowType = shadowType;
    board_->ControlFrame(0.016f);
    board_->Invalidate();
    r3d::RecordingDevice device;
    board_->RenderFrame(device);
    return device.calls;
  }
  static long Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.starts_with(prefix); });
  }
  static std::ptrdiff_t At(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  }

  Board3DFolder folder_;
  r3d::EffectCaps savedCaps_;
  std::unique_ptr<BoardView> view_;
  DisplayBoard3D* board_ = nullptr;
};

TEST_F(Board3DShadowTest, EachShadowTypeDrawsItsPassesInTheirPlace) {
  // Off: nothing of any kind.
  auto calls = Frame(0);
  EXPECT_EQ(Count(calls, "shadow"), 0);
  EXPECT_EQ(Count(calls, "volume"), 0);

  // Blobs: one picture of the set per piece, laid after the markers and
  // before the figures, blended by their alpha.
  calls = Frame(1);
  const auto blobs = At(calls, "shadowquads blend");
  const auto blobsEnd = At(calls, "shadowquads end");
  ASSERT_LT(blobsEnd, static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_EQ(blobsEnd - blobs - 1, 32);
  EXPECT_LT(At(calls, "depth on"), blobs);
  EXPECT_EQ(Count(std::vector<std::string>(calls.begin(), calls.begin() + blobs), "object "),
            Count(Frame(0), "object ") - 32)
      << "no figure drawn before its shadow";
  EXPECT_EQ(Count(calls, "shadowtarget"), 0);

  // Pictures: each figure's silhouette first, then the quads darkening.
  calls = Frame(2);
  EXPECT_EQ(Count(calls, "shadowtarget shd:"), 32);
  const auto pictures = At(calls, "shadowquads multiply");
  EXPECT_EQ(At(calls, "shadowquads end") - pictures - 1, 32);
  EXPECT_EQ(
      Count(std::vector<std::string>(calls.begin() + pictures, calls.end()), "quad shadow picture"),
      32);
  EXPECT_GT(pictures, At(calls, "depth on"));
  // Figures standing in another's shadow are drawn with that picture on
  // them, and only they.
  const auto received = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
    return c.starts_with("received shd:");
  });
  ASSERT_NE(received, calls.end());
  EXPECT_GT(received - calls.begin(), pictures);
  EXPECT_TRUE(received[1].starts_with("object "));
  EXPECT_EQ(received[3], "received none");
  EXPECT_LT(Count(calls, "received shd:"), 32);
  for (int type : {0, 3})
    EXPECT_EQ(Count(Frame(type), "received"), 0) << type;

  // Volumes: counted after the figures, then everything again where they
  // fall, the figures last.
  calls = Frame(3);
  EXPECT_EQ(Count(calls, "shadowquads"), 0);
  const auto volumes = At(calls, "volumes begin");
  const auto redraw = At(calls, "shadowed begin");
  const auto end = At(calls, "shadowed end");
  ASSERT_LT(end, static_cast<std::ptrdiff_t>(calls.size()));
  EXPECT_LT(volumes, redraw);
  EXPECT_EQ(Count(calls, "volume front "), Count(calls, "volume back "));
  EXPECT_GE(Count(calls, "volume front "), 32);
  const std::vector<std::string> before(calls.begin(), calls.begin() + volumes);
  EXPECT_EQ(Count(before, "object "), Count(Frame(0), "object ")) << "all drawn once before";
  const std::vector<std::string> again(calls.begin() + redraw, calls.begin() + end);
  EXPECT_EQ(again.at(1), "object Field");
  EXPECT_EQ(Count(again, "object "), Count(Frame(0), "object "));
  // Each front is followed by its back, with the same faces.
  for (auto i = volumes + 1; i < redraw; i += 2) {
    ASSERT_TRUE(calls[static_cast<std::size_t>(i)].starts_with("volume front "));
    EXPECT_EQ(calls[static_cast<std::size_t>(i + 1)].substr(12),
              calls[static_cast<std::size_t>(i)].substr(13));
  }
}

TEST_F(Board3DShadowTest, PicturesAndVolumesAreMadeAgainOnlyForWhatMoved) {
  EXPECT_EQ(Count(Frame(2), "shadowtarget"), 32);
  EXPECT_EQ(Count(Frame(2), "shadowtarget"), 0) << "nothing changed";
  // A pawn moving draws its own picture again; the others keep theirs.
  const r3d::DynShadow* pawn = board_->FigureShadow(view_->PieceObjectAt(kShadowE2));
  ASSERT_NE(pawn, nullptr);
  const int before = pawn->PicturesDrawn();
  board_->PlaceFigureOnSquare(view_->PieceObjectAt(kShadowE2), kShadowE4);
  EXPECT_EQ(Count(Frame(2), "shadowtarget"), 0) << "moving leaves the picture as it was";
  EXPECT_EQ(pawn->PicturesDrawn(), before);
  // Hiding part of a figure changes its looks.
  r3d::Object* object = board_->FigureObject(view_->PieceObjectAt(kShadowE2));
  ASSERT_FALSE(object->Children().empty());
  object->Children().front()->visible = false;
  EXPECT_EQ(Count(Frame(2), "shadowtarget"), 1);
  object->Children().front()->visible = true;
  EXPECT_EQ(Count(Frame(2), "shadowtarget"), 1);

  // Volumes: all once, then none while nothing moves.
  Frame(3);
  const int builds = pawn->VolumeBuilds();
  EXPECT_GE(builds, 1);
  Frame(3);
  EXPECT_EQ(pawn->VolumeBuilds(), builds);
  // Going back to pictures draws them again: the type changed.
  EXPECT_EQ(Count(Frame(2), "shadowtarget"), 32);

  // And the board asks for no frame of its own while idle.
  board_->ControlFrame(0.016f);
  r3d::RecordingDevice device;
  board_->RenderFrame(device);
  board_->ControlFrame(0.016f);
  EXPECT_FALSE(board_->RedrawPending());
}

TEST_F(Board3DShadowTest, TheBlindfoldAndDevicesWithoutAStencilLeaveShadowsOut) {
  view_->SetBlindfold(true);
  for (int type : {1, 2, 3}) {
    const auto calls = Frame(type);
    EXPECT_EQ(Count(calls, "shadow"), 0) << type;
    EXPECT_EQ(Count(calls, "volume"), 0) << type;
  }
  view_->SetBlindfold(false);
  r3d::CurrentEffectCaps().stencilBits = 0;
  const auto calls = Frame(3);
  EXPECT_EQ(Count(calls, "volume"), 0);
  EXPECT_EQ(Count(calls, "shadowed"), 0);
}

TEST_F(Board3DShadowTest, BoardSettingsOfferTheShadowsThatCanRun) {
  DisplayCapabilities caps = board_->Capabilities();
  EXPECT_TRUE(caps.pieceShadows);
  EXPECT_TRUE(caps.stencilShadows);
  EXPECT_FALSE(caps.openGL) << "the reduced effects are off";
  r3d::CurrentEffectCaps().stencilBits = 0;
  EXPECT_FALSE(board_->Capabilities().stencilShadows);
  // A flat set casts none.
  view_->SelectBoardSet("Flat");
  auto* flat = view_->Display();
  ASSERT_NE(flat, nullptr);
  if (auto* board = dynamic_cast<DisplayBoard3D*>(flat)) {
    EXPECT_FALSE(board->Capabilities().pieceShadows);
    EXPECT_EQ(board->FigureShadow(view_->PieceObjectAt(kShadowE2)), nullptr);
  }
}

}  // namespace
}  // namespace qv
