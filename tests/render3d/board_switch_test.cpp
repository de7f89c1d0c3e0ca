// Switching a board view between a flat set and a 3D set: the display is
// swapped with the figures and the camera kept, and a 3D board that cannot
// start leaves the flat board and the game as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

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

// A shipped 3D set, as the program's data folder holds it.
SceneFile ShippedSet(const char* file) {
  std::ifstream in(std::string(QV_SHIPPED_DAT_DIR) + "/" + file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  SceneFile scene;
  EXPECT_TRUE(ReadSceneFile(bytes.str(), scene)) << file;
  return scene;
}

// A room's board as the 1280 x 1024 layout places it: flat, tilted for a 3D
// set, then switched to each shipped set. The 3D board stands where the flat
// board stood, looked at from the room's angle, its nearest rank about as
// wide as the flat board and the whole board inside the view; the angles
// survive the way back to the flat board.
TEST(BoardSwitchShipped, TheSwitchShowsTheRoomsTiltedBoardWhereTheFlatBoardStood) {
  TheDisplayBoardServices().create3D = Create3DDisplay;
  for (const char* file : {"A0_Oakwood.dat", "A0_Marble.dat"}) {
    SCOPED_TRACE(file);
    BoardFolder folder(BoardFolder::Packs{{file, ShippedSet(file)},
                                          {"B1_Flat.dat", TinyFlatScene(Qt::black, Qt::white)}});
    BoardView view(1, false);
    Board88 board;
    SetInitialPosition(board);
    view.SetPosition(&board);
    view.SelectBoardSet("Flat");
    const QRect rect(0, 0, 1270, 946);
    view.SetViewRect(&rect);
    view.SetBoardSize(2840);
    view.SetTilt(800);
    view.SetRotation(0);
    view.SetBoardOffset(12, 29);
    view.UpdateCamera(0xFFFFFF);
    ASSERT_TRUE(view.Display()->IsFlatSet());
    EXPECT_EQ(view.Tilt(), 800);
    int flatX = 0, flatY = 0;
    view.Display()->GetBoardOffset(flatX, flatY, true);
    const int flatSide = view.Display()->BoardScreenRect().width() - 20;

    view.SelectBoardSet(std::string(file).substr(3, std::string(file).size() - 7));
    auto* b = dynamic_cast<DisplayBoard3D*>(view.Display());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetTilt(), 800);
    EXPECT_EQ(b->GetBoardSize(), 2840);
    r3d::Vec3 a1, h1, a8, h8;
    ASSERT_TRUE(b->SquareCentre(112, 0, a1) && b->SquareCentre(119, 0, h1) &&
                b->SquareCentre(0, 0, a8) && b->SquareCentre(7, 0, h8));
    const r3d::Vec3 centre{(a1.x + h8.x) / 2, a1.y, (a1.z + h8.z) / 2};
    const auto c = b->Camera().Project(centre);
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(c->x, flatX, 1.5);
    EXPECT_NEAR(c->y, flatY, 1.5);
    // Tilted: the far rank shows narrower than the near one.
    const auto pa1 = b->Camera().Project(a1), ph1 = b->Camera().Project(h1);
    const auto pa8 = b->Camera().Project(a8), ph8 = b->Camera().Project(h8);
    ASSERT_TRUE(pa1 && ph1 && pa8 && ph8);
    const double nearWidth = (ph1->x - pa1->x) * 8 / 7, farWidth = (ph8->x - pa8->x) * 8 / 7;
    EXPECT_LT(farWidth, nearWidth * 0.85);
    EXPECT_GT(nearWidth, flatSide * 0.75);
    EXPECT_LT(nearWidth, flatSide * 1.05);
    for (const auto& p : {pa1, ph1, pa8, ph8}) {
      EXPECT_GT(p->x, 0);
      EXPECT_LT(p->x, rect.width());
      EXPECT_GT(p->y, 0);
      EXPECT_LT(p->y, rect.height());
    }
    b->SetRotation(1000);

    view.SelectBoardSet("Flat");
    ASSERT_TRUE(view.Display()->IsFlatSet());
    EXPECT_EQ(view.Tilt(), 800);
    EXPECT_EQ(view.Rotation(), 1000);
    view.SelectBoardSet(std::string(file).substr(3, std::string(file).size() - 7));
    ASSERT_FALSE(view.Display()->IsFlatSet());
    EXPECT_EQ(view.Tilt(), 800);
    EXPECT_EQ(view.Rotation(), 1000);
  }
  TheDisplayBoardServices() = {};
}

// The shipped sets carry the result banners, one for each result, and one of
// them mirrors: with reflections on, its figures are drawn in its board.
TEST(BoardSwitchShipped, TheShippedSetsShowTheResultBannersAndOneMirrorsTheFigures) {
  TheDisplayBoardServices().create3D = Create3DDisplay;
  int mirroring = 0;
  for (const char* file : {"A0_Oakwood.dat", "A0_Marble.dat"}) {
    SCOPED_TRACE(file);
    BoardFolder folder(BoardFolder::Packs{{file, ShippedSet(file)}});
    BoardView view(1, false);
    Board88 board;
    SetInitialPosition(board);
    view.SetPosition(&board);
    const QRect rect(0, 0, 1024, 768);
    view.SetViewRect(&rect);
    view.SelectBoardSet(std::string(file).substr(3, std::string(file).size() - 7));
    auto* b = dynamic_cast<DisplayBoard3D*>(view.Display());
    ASSERT_NE(b, nullptr);
    for (const auto& [result, banner] :
         {std::pair{1, "screenquad Cursors#14"}, std::pair{-1, "screenquad Cursors#15"},
          std::pair{0, "screenquad Cursors#16"}}) {
      b->SetGameResult(result, 0, 0);
      b->ControlFrame(1.0f / 60);
      r3d::RecordingDevice device;
      b->RenderFrame(device);
      EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), banner), 1) << result;
      b->ClearGameOver();
    }
    view.Options()->piecesCanReflect = 1;
    b->ControlFrame(1.0f / 60);
    r3d::RecordingDevice device;
    b->RenderFrame(device);
    const bool mirrored =
        std::count(device.calls.begin(), device.calls.end(), "mirror Mirror") == 1;
    EXPECT_EQ(mirrored, b->CanReflect());
    mirroring += mirrored ? 1 : 0;
  }
  EXPECT_EQ(mirroring, 1);
  TheDisplayBoardServices() = {};
}

// A wheel notch zooms as far as five frames of Page Down, on either board.
// A layout keeps the flat board's top-left corner. A room whose layout names
// a 3D set stands the 3D board with its centre where that layout's flat board
// has its centre (as the 2D/3D switch does), however big, and reads the same
// corner back for the layout it saves.
TEST_F(BoardSwitchTest, ALayoutPlacesA3DBoardWhereItsFlatBoardStands) {
  struct Case {
    int x, y, size;
  };
  const QRect rect(0, 0, 1014, 690);
  for (const Case c : {Case{0, 0, 2720}, Case{12, 29, 2910}, Case{150, 5, 4200}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " size " << c.size);
    BoardView flat(1, false), solid(2, false);
    Board88 board;
    SetInitialPosition(board);
    for (BoardView* view : {&flat, &solid}) {
      view->SetPosition(&board);
      view->SetViewRect(&rect);
      view->SelectBoardSet(view == &flat ? "Flat" : "Test");
      view->SetBoardSize(c.size);
      view->SetTilt(800);
      view->SetRotation(0);
      view->SetBoardOffset(c.x, c.y);
      view->UpdateCamera(0xFFFFFF);
    }
    ASSERT_TRUE(flat.Display()->IsFlatSet());
    auto* b = dynamic_cast<DisplayBoard3D*>(solid.Display());
    ASSERT_NE(b, nullptr);
    int flatX = 0, flatY = 0;
    flat.Display()->GetBoardOffset(flatX, flatY, true);
    r3d::Vec3 a1, h8;
    ASSERT_TRUE(b->SquareCentre(112, 0, a1) && b->SquareCentre(7, 0, h8));
    const auto centre = b->Camera().Project({(a1.x + h8.x) / 2, a1.y, (a1.z + h8.z) / 2});
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, flatX, 1.5);
    EXPECT_NEAR(centre->y, flatY, 1.5);
    int x = 0, y = 0;
    solid.GetBoardOffset(x, y);
    EXPECT_NEAR(x, c.x, 1);
    EXPECT_NEAR(y, c.y, 1);
  }
}

TEST_F(BoardSwitchTest, AWheelNotchZoomsVisibly) {
  BoardView view(1, true);
  Start(view);
  for (const char* set : {"Flat", "Test"}) {
    SCOPED_TRACE(set);
    view.SelectBoardSet(set);
    view.SetBoardSize(3000);
    EXPECT_EQ(view.Window()->OnWheel(120, QPoint(320, 240)), 1);
    EXPECT_EQ(view.BoardSize(), 3130);
    view.Window()->OnWheel(-240, QPoint(320, 240));
    EXPECT_EQ(view.BoardSize(), 2870);
    EXPECT_FALSE(view.IsCameraDragging());
  }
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
