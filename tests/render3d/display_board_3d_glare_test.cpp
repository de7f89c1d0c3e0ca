// The glare pass on the recording device: when it runs, what it draws into
// which texture, and the start and stop that make and release its textures.
#include <gtest/gtest.h>

#include <algorithm>

#include "../gui/qt_test_app.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "chess/board.h"
#include "platform/profile_ini.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

class Board3DGlareTest : public ::testing::Test {
 protected:
  void SetUp() override { TheDisplayBoardServices().create3D = Create3DDisplay; }
  void TearDown() override {
    views_.clear();
    SetGlareOn(0);
    TheDisplayBoardServices() = {};
  }
  DisplayBoard3D* NewBoard() {
    views_.push_back(TestSetView());
    return dynamic_cast<DisplayBoard3D*>(views_.back()->Display());
  }
  static std::vector<std::string> Frame(DisplayBoard3D* board) {
    board->ControlFrame(0.016f);
    board->Invalidate();
    r3d::RecordingDevice device;
    board->RenderFrame(device);
    return device.calls;
  }
  static std::vector<std::string> GlarePart(const std::vector<std::string>& calls) {
    const auto start = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& c) { return c.starts_with("target "); });
    return {start, calls.end()};
  }

  Board3DFolder folder_;
  std::vector<std::unique_ptr<BoardView>> views_;
};

TEST_F(Board3DGlareTest, TheGlarePassDrawsHighlightsBlursThemAndAddsThem) {
  DisplayBoard3D* board = NewBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->HasGlareResources());
  EXPECT_TRUE(board->Capabilities().glare);
  EXPECT_TRUE(GlarePart(Frame(board)).empty());  // the setting is off

  SetGlareOn(1);
  std::vector<std::string> glare = GlarePart(Frame(board));
  ASSERT_FALSE(glare.empty());
  EXPECT_TRUE(board->GlareOn());
  // The scene's highlights into the large texture: board, frame and every
  // figure, nothing lying on the squares.
  ASSERT_GE(glare.size(), 3u);
  EXPECT_TRUE(glare[0].starts_with("target gtex0:"));
  EXPECT_EQ(glare[1], "active");
  EXPECT_EQ(glare[2], "highlights on");
  const auto off = std::find(glare.begin(), glare.end(), "highlights off");
  ASSERT_NE(off, glare.end());
  EXPECT_EQ(std::count_if(glare.begin(), off,
                          [](const std::string& c) { return c.starts_with("object "); }),
            2 + 32);  // field and frame (the letters are off), the figures
  EXPECT_EQ(std::count_if(glare.begin(), off,
                          [](const std::string& c) { return c.starts_with("quad "); }),
            0);
  // Then shrunk, blurred six times each way and added over the view.
  std::vector<std::string> rest;
  for (auto it = off + 1; it != glare.end(); ++it)
    rest.push_back(it->starts_with("target gtex") ? it->substr(0, 12) : *it);
  std::vector<std::string> expected = {"depth off", "target gtex1", "active", "screenquad Glare0"};
  for (int i = 0; i < 6; ++i)
    expected.insert(expected.end(), {"target gtex2", "blur Glare1", "target gtex1", "blur Glare2"});
  expected.insert(expected.end(), {"target view", "active", "blend add", "screenquad Glare1",
                                   "blend normal", "depth on", "end"});
  EXPECT_EQ(rest, expected);

  // Hidden pieces draw no glare.
  views_.back()->SetBlindfold(true);
  EXPECT_TRUE(GlarePart(Frame(board)).empty());
}

TEST_F(Board3DGlareTest, ReducedEffectsMakeNoGlareResources) {
  WriteProfileString(GlobalIniPath(), "settings", "OpenGL", "1");
  SetGlareOn(1);
  DisplayBoard3D* board = NewBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(board->HasGlareResources());
  EXPECT_FALSE(board->Capabilities().glare);
  EXPECT_TRUE(GlarePart(Frame(board)).empty());
  EXPECT_FALSE(board->GlareOn());
}

TEST_F(Board3DGlareTest, EachBoardHasItsOwnTexturesAndStoppingReleasesThem) {
  SetGlareOn(1);
  DisplayBoard3D* first = NewBoard();
  DisplayBoard3D* second = NewBoard();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const std::vector<std::string> a = GlarePart(Frame(first)), b = GlarePart(Frame(second));
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a[0], b[0]);

  first->Shutdown3D();
  EXPECT_FALSE(first->HasGlareResources());
  EXPECT_FALSE(first->IsActive());
  // A stopped board draws nothing and stops only once.
  EXPECT_EQ(Frame(first), (std::vector<std::string>{"begin", "end"}));
  first->Shutdown3D();
  EXPECT_FALSE(first->GlareOn());
  // The other board keeps its own.
  EXPECT_TRUE(second->HasGlareResources());
  EXPECT_FALSE(GlarePart(Frame(second)).empty());
}

}  // namespace
}  // namespace qv
