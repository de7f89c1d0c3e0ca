// Red/cyan stereo and the frame statistics on the recording device: the
// eyes' cameras, the order of the passes (each eye in its channels, the
// depth cleared between them, glare per eye) and the overlay's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "../anim3d/test_font.h"
#include "../gui/qt_test_app.h"
#include "anim3d/font_list.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board/display_board.h"
#include "board3d_fixture.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

r3d::Vec3 Column(const r3d::Camera& c, std::size_t i) {
  return {c.transform.r[0][i], c.transform.r[1][i], c.transform.r[2][i]};
}

TEST(StereoEyes, TheEyesStandApartByTheDistanceAndLookAtTheSamePoint) {
  struct Case {
    float distance;
    bool startRoom;
    float separation;
  };
  const Case cases[] = {
      {36.9f, false, 0.46f},
      {150.0f, false, 113.1f * 4.14f / 150 + 0.46f},  // about 3.5816
      {150.0f, true, 113.1f * 4.14f / 350 + 0.46f},
      {66.5f, false, 29.6f * 4.14f / 150 + 0.46f},
  };
  r3d::Camera camera;
  // Looking down at the board from behind and above.
  camera.transform = r3d::LookAlong({3, 40, -50}, {0, -0.6f, 0.8f}, {0, 1, 0});
  for (const Case& c : cases) {
    const StereoEyes eyes = StereoEyeCameras(camera, c.distance, c.startRoom);
    EXPECT_NEAR(eyes.separation, c.separation, 1e-4f) << c.distance;
    EXPECT_NEAR(eyes.angle, std::atan(c.separation / 2 / c.distance), 1e-6f);
    r3d::Vec3 apart;
    r3d::Vec3Sub(apart, eyes.right.transform.t, eyes.left.transform.t);
    EXPECT_NEAR(std::sqrt(r3d::Dot(apart, apart)), c.separation, 1e-3f);
    EXPECT_NEAR(r3d::Dot(apart, Column(camera, 0)), c.separation, 1e-3f) << "along the right";
    // Both eyes' views meet at the point the camera looks at from that
    // distance; their up stays the camera's.
    const r3d::Vec3 f = Column(camera, 2);
    const r3d::Vec3 focus{camera.transform.t.x + f.x * c.distance,
                          camera.transform.t.y + f.y * c.distance,
                          camera.transform.t.z + f.z * c.distance};
    for (const r3d::Camera* eye : {&eyes.left, &eyes.right}) {
      r3d::Vec3 toFocus;
      r3d::Vec3Sub(toFocus, focus, eye->transform.t);
      r3d::Normalize(toFocus);
      EXPECT_NEAR(r3d::Dot(toFocus, Column(*eye, 2)), 1.0f, 1e-5f);
      const r3d::Vec3 up = Column(*eye, 1), right = Column(*eye, 0), fwd = Column(*eye, 2);
      EXPECT_NEAR(r3d::Dot(up, Column(camera, 1)), 1.0f, 1e-5f);
      EXPECT_NEAR(r3d::Dot(right, fwd), 0.0f, 1e-5f);
      EXPECT_NEAR(r3d::Dot(right, right), 1.0f, 1e-5f);
    }
  }
}

TEST(FrameStatistics, TheTextListsEveryValueInItsPlace) {
  FrameStatisticsValues v;
  v.framesPerSecond = 58;
  v.actionShare = 12.345f;
  v.renderShare = 50;
  v.otherShare = 0.5f;
  v.drawn = {1000, 2000, 40, 32, 9};
  v.textureKB = 7;
  v.memoryKB = 8;
  v.allTextureKB = 9;
  v.effectCounters = {12, 3400, 0, 0, 0};
  v.renderSteps = 9;
  EXPECT_EQ(FrameStatisticsText(v),
            "fps = 58\naction cpu = 12.35%\nrender cpu = 50.00%\nother cpu = 0.50%\n\n"
            "vertices = 1000\nfaces = 2000\nobjects = 40\nrenderctl = 32\n\n"
            "tex = 7KB\nmem = 8KB\nalltex = 9KB\n\n"
            "dynCam = 12\ndynFaces = 3400\nshdFaces = 0\nscdFaces = 0\nstxFaces = 0\n\n"
            "Render Steps = 9\n");
}

class Board3DStereoTest : public ::testing::Test {
 protected:
  void SetUp() override { TheDisplayBoardServices().create3D = Create3DDisplay; }
  void TearDown() override {
    view_.reset();
    SetStereoOn(0);
    SetGlareOn(0);
    if (FrameStatisticsShown()) ToggleFrameStatistics();
    TheDisplayBoardServices() = {};
  }
  std::vector<std::string> Frame() {
    board_->ControlFrame(0.016f);
    board_->Invalidate();
    r3d::RecordingDevice device;
    board_->RenderFrame(device);
    return device.calls;
  }
  void Open() {
    view_ = TestSetView();
    board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
    ASSERT_NE(board_, nullptr);
  }

  Board3DFolder folder_;
  std::unique_ptr<BoardView> view_;
  DisplayBoard3D* board_ = nullptr;
};

// The calls from one entry to the next (exclusive), searching from `from`.
std::vector<std::string> Between(const std::vector<std::string>& calls, const std::string& a,
                                 const std::string& b, std::size_t from = 0) {
  const auto start = std::find(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end(), a);
  if (start == calls.end()) return {};
  const auto end = std::find(start + 1, calls.end(), b);
  return {start + 1, end};
}

TEST_F(Board3DStereoTest, EachEyeDrawsTheWholeBoardInItsChannelsOverTheOthersColours) {
  Open();
  EXPECT_TRUE(board_->Capabilities().stereo);
  const std::vector<std::string> mono = Frame();
  EXPECT_EQ(std::count_if(mono.begin(), mono.end(),
                          [](const std::string& c) { return c.starts_with("mask"); }),
            0);

  SetStereoOn(1);
  const std::vector<std::string> calls = Frame();
  const std::vector<std::string> left = Between(calls, "mask 9", "clear depth");
  const std::vector<std::string> right = Between(calls, "mask 7", "mask 15");
  ASSERT_FALSE(left.empty());
  // The right eye draws exactly what the left one drew, after the depth of
  // the left was cleared, and every channel is written again after them.
  EXPECT_EQ(left, right);
  const auto at = [&calls](const std::string& c) {
    return std::find(calls.begin(), calls.end(), c) - calls.begin();
  };
  EXPECT_LT(at("mask 9"), at("clear depth"));
  EXPECT_LT(at("clear depth"), at("mask 7"));
  EXPECT_LT(at("mask 7"), at("mask 15"));
  EXPECT_EQ(calls[static_cast<std::size_t>(at("mask 9")) - 1], "active");
  EXPECT_EQ(calls[static_cast<std::size_t>(at("mask 7")) - 1], "active");
  // The background, the same for both eyes, goes once under them in every
  // channel; the alpha its second drawing gave goes back between the eyes.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "screenquad Background"), 1);
  EXPECT_LT(at("screenquad Background"), at("mask 9"));
  EXPECT_LT(at("clear depth"), at("clear alpha"));
  EXPECT_LT(at("clear alpha"), at("mask 7"));
  // The mono frame's other board passes are each eye's.
  std::vector<std::string> monoBoard(std::find(mono.begin(), mono.end(), "active"),
                                     std::find(mono.begin(), mono.end(), "end"));
  const auto background = std::find(monoBoard.begin(), monoBoard.end(), "screenquad Background");
  ASSERT_NE(background, monoBoard.end());
  monoBoard.erase(background);
  EXPECT_EQ(left, monoBoard);
}

// Board Settings switches stereo, the statistics key the overlay, and
// nothing else changes: the next frame step asks for the frame that shows
// it, either way, and then for nothing more.
TEST_F(Board3DStereoTest, SwitchingStereoOrTheStatisticsAsksForAFrame) {
  Open();
  Frame();
  const std::pair<const char*, std::function<void(int)>> switches[] = {
      {"stereo", [](int on) { SetStereoOn(on); }},
      {"statistics", [](int) { ToggleFrameStatistics(); }}};
  for (const auto& [name, flip] : switches)
    for (const int on : {1, 0}) {
      flip(on);
      board_->ControlFrame(0.016f);
      EXPECT_TRUE(board_->RedrawPending()) << name << " " << on;
      r3d::RecordingDevice device;
      board_->RenderFrame(device);
      board_->ControlFrame(0.016f);
      EXPECT_FALSE(board_->RedrawPending()) << name << " " << on;
    }
}

TEST_F(Board3DStereoTest, GlareDrawsEachEyesHighlightsBeforeTheBlur) {
  Open();
  SetStereoOn(1);
  SetGlareOn(1);
  const std::vector<std::string> calls = Frame();
  const auto on = std::find(calls.begin(), calls.end(), "highlights on");
  ASSERT_NE(on, calls.end());
  const auto start = static_cast<std::size_t>(on - calls.begin());
  const std::vector<std::string> left = Between(calls, "mask 9", "clear depth", start);
  const std::vector<std::string> right = Between(calls, "mask 7", "mask 15", start);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left, right);
  EXPECT_EQ(std::count_if(left.begin(), left.end(),
                          [](const std::string& c) { return c.starts_with("object "); }),
            2 + 32);
  const auto off = std::find(on, calls.end(), "highlights off");
  const auto lastMask = std::find(on, calls.end(), "mask 15");
  EXPECT_LT(lastMask, off) << "both eyes inside the highlights pass";
}

// A shadow picture made while an eye's mask is set would hold only that
// eye's channels; the pictures, volumes and what each figure receives are
// the same for both eyes, so they are made once, before the first eye.
TEST_F(Board3DStereoTest, ShadowsAreMadeOnceBeforeTheEyesInEveryChannel) {
  Open();
  SetStereoOn(1);
  for (const int type : {1, 2, 3}) {
    view_->Options()->shadowType = type;
    const std::vector<std::string> calls = Frame();
    const auto firstEye = std::find(calls.begin(), calls.end(), "mask 9");
    ASSERT_NE(firstEye, calls.end());
    const auto pictures = std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
      return c.starts_with("shadowtarget");
    });
    EXPECT_EQ(pictures, type == 2 ? 32 : 0) << type;
    EXPECT_EQ(std::count_if(firstEye, calls.end(),
                            [](const std::string& c) { return c.starts_with("shadowtarget"); }),
              0)
        << type;
    // Each eye lays the same quads and gives its figures the same shadows.
    const std::vector<std::string> left = Between(calls, "mask 9", "clear depth");
    const std::vector<std::string> right = Between(calls, "mask 7", "mask 15");
    EXPECT_EQ(left, right) << type;
    if (type != 3) {
      EXPECT_GT(std::count_if(left.begin(), left.end(),
                              [](const std::string& c) { return c.starts_with("quad "); }),
                0)
          << type;
    }
  }
}

TEST_F(Board3DStereoTest, TheStatisticsOverlayIsDrawnLastWhileSwitchedOn) {
  Open();
  std::vector<std::string> calls = Frame();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "screenquad Statistics"), 0);
  ToggleFrameStatistics();
  calls = Frame();
  const auto box = std::find(calls.begin(), calls.end(), "screenquad Statistics");
  ASSERT_NE(box, calls.end());
  EXPECT_EQ(calls.back(), "end");
  EXPECT_EQ(
      std::count_if(box, calls.end(),
                    [](const std::string& c) { return c.starts_with("object ") || c == "flush"; }),
      0)
      << "nothing of the board after it";
  // What the frame drew before it: the board's objects and batches.
  const std::string& text = board_->StatisticsText();
  const auto objects = std::count_if(calls.begin(), box,
                                     [](const std::string& c) { return c.starts_with("object "); });
  const auto flushes = std::count(calls.begin(), box, "flush");
  EXPECT_NE(text.find("\nobjects = " + std::to_string(objects) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Render Steps = " + std::to_string(flushes) + "\n"), std::string::npos)
      << text;
  EXPECT_TRUE(text.starts_with("fps = "));
  ToggleFrameStatistics();
  calls = Frame();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "screenquad Statistics"), 0);
}

// The text stays inside its box whatever the size of font 0: drawn at the
// font's own size when it fits, smaller when it would run past the box.
TEST_F(Board3DStereoTest, TheStatisticsTextStaysInsideItsBox) {
  Open();
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv_statistics_font_" + std::to_string(::getpid()));
  FontList fonts;
  fonts.Create(2);
  SetMenuFontList(&fonts);
  struct Case {
    int glyphWidth, glyphHeight;
    bool shrunk;
  };
  for (const Case c : {Case{4, 6, false}, Case{9, 16, true}, Case{14, 30, true}}) {
    std::vector<test::TestGlyph> glyphs;
    for (int code = 32; code < 127; ++code)
      glyphs.push_back({static_cast<unsigned char>(code), c.glyphWidth, c.glyphHeight});
    const std::string stem = "stats" + std::to_string(c.glyphHeight);
    fonts.FreeAll();
    fonts.Create(1);
    fonts.Add(
        test::WriteTestFont(folder, stem, test::MakeTestFont(glyphs, 1, 2, 512, 512)).c_str());
    ASSERT_TRUE(fonts.Font(0)->Loaded());
    if (!FrameStatisticsShown()) ToggleFrameStatistics();
    board_->ControlFrame(0.016f);
    board_->Invalidate();
    r3d::RecordingDevice device;
    board_->RenderFrame(device);
    const std::string& text = board_->StatisticsText();
    const float scale = StatisticsTextScale(*fonts.Font(0), text, 120, 235);
    EXPECT_EQ(scale < 1, c.shrunk) << c.glyphHeight;
    // The glyphs are the quads after the box; every line is drawn.
    const auto box = std::find(device.calls.begin(), device.calls.end(), "screenquad Statistics");
    ASSERT_NE(box, device.calls.end());
    const auto glyphCount = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char ch) { return ch != '\n'; }));
    ASSERT_GE(device.quads.size(), glyphCount + 1);
    const auto first = device.quads.end() - static_cast<std::ptrdiff_t>(glyphCount);
    EXPECT_EQ((first - 1)->at(2).position.x, kStatisticsBoxWidth);
    for (auto quad = first; quad != device.quads.end(); ++quad)
      for (const r3d::QuadVertex& v : *quad) {
        EXPECT_GE(v.position.x, 10) << c.glyphHeight;
        EXPECT_LE(v.position.x, kStatisticsBoxWidth - 10) << c.glyphHeight;
        EXPECT_GE(v.position.y, 10) << c.glyphHeight;
        EXPECT_LE(v.position.y, kStatisticsBoxHeight - 10) << c.glyphHeight;
      }
  }
  SetMenuFontList(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qv
