// Switching a board view between a flat set and a 3D set: the display is
// swapped with the figures and the camera kept, and a 3D board that cannot
// start leaves the flat board and the game as they were.
#include <gtest/gtest.h>

#include "../gui/qt_test_app.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "board3d_fixture.h"
#include "chess/board.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

class BoardSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    TheDisplayBoardServices().report3DFailure = [this](const std::string& reason) {
      reports_.push_back(reason);
    };
  }
  void TearDown() override {
    TheDisplayBoardServices() = {};
    SetOpenGLProbe({});
  }
  static void Start(BoardView& view) {
    Board88 board;
    SetInitialPosition(board);
    view.SetPosition(&board);
    view.SelectBoardSet("Flat");
    const QRect rect(0, 0, 640, 480);
    view.SetViewRect(&rect);
  }

  Board3DFolder folder_;
  std::vector<std::string> reports_;
};

TEST_F(BoardSwitchTest, FlatTo3DAndBackKeepsFiguresAndTheBoardCentre) {
  BoardView view(1, false);
  Start(view);
  ASSERT_NE(view.Display(), nullptr);
  ASSERT_TRUE(view.Display()->IsFlatSet());
  view.SetBoardSize(3000);
  int flatX = 0, flatY = 0;
  view.Display()->GetBoardOffset(flatX, flatY, true);

  view.SelectBoardSet("Test");
  auto* board = dynamic_cast<DisplayBoard3D*>(view.Display());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(view.BoardSet().displayName, "Test");
  EXPECT_EQ(board->FigureCount(), 32);
  EXPECT_NE(view.PieceObjectAt(100), nullptr);
  EXPECT_EQ(board->GetBoardSize(), 3000);
  int x = 0, y = 0;
  board->GetBoardOffset(x, y, true);
  EXPECT_NEAR(x, flatX, 1);
  EXPECT_NEAR(y, flatY, 1);
  board->SetTilt(900);

  // Another 3D set loads into the same display.
  view.SelectBoardSet("Test");
  EXPECT_EQ(view.Display(), board);
  EXPECT_EQ(board->GetTilt(), 900);

  view.SelectBoardSet("Flat");
  ASSERT_NE(dynamic_cast<FlatDisplayBoard*>(view.Display()), nullptr);
  EXPECT_EQ(view.BoardSet().displayName, "Flat");
  EXPECT_NE(view.PieceObjectAt(100), nullptr);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(BoardSwitchTest, NoOpenGLRefusesTheSwitchAndKeepsTheFlatBoard) {
  SetOpenGLProbe([](std::string* error) {
    *error = "no OpenGL context could be made";
    return false;
  });
  BoardView view(1, true);
  Start(view);
  DisplayBoard* flat = view.Display();
  ASSERT_NE(flat, nullptr);
  PieceFigure* pawn = view.PieceObjectAt(100);
  view.SelectBoardSet("Test");
  EXPECT_EQ(view.Display(), flat);
  EXPECT_EQ(view.PieceObjectAt(100), pawn);
  EXPECT_EQ(view.BoardSet().displayName, "Flat");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("no OpenGL context"), std::string::npos);
  // The game goes on on the flat board.
  view.MovePiece(kWhite | kPawn, 100, 68, false, false, false, 0, true);
  EXPECT_EQ(view.PieceAt(68), kWhite | kPawn);
}

TEST_F(BoardSwitchTest, AFirst3DSetThatCannotStartShowsAFlatSet) {
  SetOpenGLProbe([](std::string* error) {
    *error = "OpenGL 3.3 is not available";
    return false;
  });
  BoardView view(1, true);
  view.SelectBoardSet("Test");
  ASSERT_NE(view.Display(), nullptr);
  EXPECT_TRUE(view.Display()->IsFlatSet());
  EXPECT_EQ(view.BoardSet().kind, kSetFlat2D);
  EXPECT_EQ(reports_.size(), 1u);
}

}  // namespace
}  // namespace qv
