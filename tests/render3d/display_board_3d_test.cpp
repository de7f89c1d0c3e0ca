// The 3D board display without a window: camera limits and drags, picking
// round trips, figures, the highlight kinds and the order of a frame's passes
// on the recording device.
#include "render3d/ui/display_board_3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "../anim3d/test_font.h"
#include "../board/board_squares.h"
#include "../gui/qt_test_app.h"
#include "anim3d/font_list.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "chess/board.h"
#include "render3d/ui/board3d_services.h"

namespace qv {
namespace {

// Each test gets its own view on the test set with the 3D factory plugged in, drives it through
// view and board calls, and checks either the board's state or the list of calls a frame leaves on
// a RecordingDevice. The services are shared by the whole process, so SetUp fills them before the
// view is made and TearDown empties them only after the view is gone.
class Board3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    view_ = TestSetView();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use Board()
    // without checking it again.
    ASSERT_NE(Board(), nullptr);
  }
  void TearDown() override {
    // The view goes while the services and folder_ are still there, so nothing it does on its way
    // out meets an emptied table or a removed folder.
    view_.reset();
    TheDisplayBoardServices() = {};
  }
  // Asked of the view at each call rather than stored, so the result is the display the view holds
  // now. The cast gives null when that is not a 3D board.
  DisplayBoard3D* Board() const { return dynamic_cast<DisplayBoard3D*>(view_->Display()); }
  // The view pixel of a square's centre.
  QPoint Pixel(int square) const {
    r3d::Vec3 centre;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so only
    // compile in void functions.
    EXPECT_TRUE(Board()->SquareCentre(square, 0, centre));
    const auto p = Board()->Camera().Project(centre);
    EXPECT_TRUE(p.has_value());
    // Rounded to the nearest pixel, not cut: 399.7 becomes 400. Picking with this point is
    // therefore up to half a pixel off the true centre, which the tolerances of the drag test have
    // to allow for.
    return QPoint(static_cast<int>(std::lround(p->x)), static_cast<int>(std::lround(p->y)));
  }
  // Draws without a ControlFrame or an Invalidate before it. A test that needs the frame step to
  // take up an option calls it itself, and RedrawPending afterwards tells only of changes the test
  // made.
  std::vector<std::string> Frame() {
    r3d::RecordingDevice device;
    Board()->RenderFrame(device);
    return device.calls;
  }

  Board3DFolder folder_;
  std::unique_ptr<BoardView> view_;
};

TEST_F(Board3DTest, TheSetLoadsWithItsFiguresAndTheLettersFacingWhite) {
  EXPECT_TRUE(Board()->IsActive());
  EXPECT_FALSE(Board()->IsFlatSet());
  EXPECT_EQ(Board()->FigureCount(), 32);
  r3d::Object* pawn = Board()->FigureObject(view_->PieceObjectAt(kE2));
  ASSERT_NE(pawn, nullptr);
  r3d::Vec3 centre;
  ASSERT_TRUE(Board()->SquareCentre(kE2, 0, centre));
  // Compared in world space, so the figure has to stand right whatever node of the scene it hangs
  // under. The expected centres follow from squares 2.5 wide around the origin: file e is (4 -
  // 3.5) * 2.5 = 1.25 and rank 2 is (1 - 3.5) * 2.5 = -6.25.
  EXPECT_NEAR(pawn->World().t.x, centre.x, 1e-4f);
  EXPECT_NEAR(pawn->World().t.z, centre.z, 1e-4f);
  EXPECT_NEAR(centre.x, 1.25f, 1e-4f);   // file e: the first right of the middle
  EXPECT_NEAR(centre.z, -6.25f, 1e-4f);  // rank 2: the second from White's side
}

TEST_F(Board3DTest, CameraValuesStayInTheirRanges) {
  DisplayBoard3D* b = Board();
  struct SizeCase {
    int asked, size, distanceClass;
  };
  // Sizes are held between 1100 and 5000, and one inside the range is kept as asked. The distance
  // class runs against the size: 2 at the smallest, 0 at the largest.
  for (const SizeCase c : {SizeCase{500, 1100, 2}, {9000, 5000, 0}, {3050, 3050, 1}}) {
    b->SetBoardSize(c.asked);
    EXPECT_EQ(b->GetBoardSize(), c.size);
    EXPECT_EQ(b->DistanceClass(), c.distanceClass) << c.asked;
  }
  // The free function takes sizes outside the range too and answers with the distance at the
  // nearer end. Its second argument replaces the far end, so the same 9000 gives 150 or 350.
  EXPECT_FLOAT_EQ(CameraDistanceOfSize(500), 36.9f);
  EXPECT_FLOAT_EQ(CameraDistanceOfSize(9000), 150.0f);
  EXPECT_FLOAT_EQ(CameraDistanceOfSize(9000, kCamDistanceStartRoom), 350.0f);
  // Tilt stops at its limits instead of wrapping: -5 becomes 0 and 2000 becomes 1256.
  for (const auto& [asked, stored] : {std::pair{-5, 0}, {2000, 1256}, {700, 700}}) {
    b->SetTilt(asked);
    EXPECT_EQ(b->GetTilt(), stored) << asked;
  }
  // Rotation is in thousandths of a radian and wraps at a full turn of 6283.19: -1000 becomes
  // 5283.19 and 7000 becomes 716.81, both stored with the fraction cut off. Wrapping by a whole
  // 6283 would give 717 for the second.
  for (const auto& [asked, stored] : {std::pair{-1000, 5283}, {7000, 716}, {0, 0}, {3141, 3141}}) {
    b->SetRotation(asked);
    EXPECT_EQ(b->GetRotation(), stored) << asked;
  }
  // The same rotation again asks for no frame.
  r3d::RecordingDevice device;
  // This frame settles the requests the loops above left behind. The last case left the rotation
  // at 3141, so the next call sets an equal value and the one after it a different one.
  b->RenderFrame(device);
  b->SetRotation(3141);
  EXPECT_FALSE(b->RedrawPending());
  b->SetRotation(3200);
  EXPECT_TRUE(b->RedrawPending());
}

TEST_F(Board3DTest, DragsTurnTiltZoomAndPan) {
  DisplayBoard3D* b = Board();
  b->SetBoardSize(3000);
  b->SetTilt(600);
  b->SetRotation(0);
  ASSERT_TRUE(view_->BeginZoomDrag(400, 300));
  EXPECT_FALSE(view_->BeginRotateDrag(400, 300));  // one camera drag at a time
  view_->ContinueDrag(395, 303);                   // 5 left, 3 down: the wider step counts
  // Two size units for each pixel of the wider step: 3000 + 5 * 2.
  EXPECT_EQ(b->GetBoardSize(), 3010);
  view_->ContinueDrag(392, 308);  // 3 left, 5 down
  // The step is measured from the previous pointer position, not from where the drag began.
  // Counted from the start it would be 8 pixels both ways, and the size would end at 3016.
  EXPECT_EQ(b->GetBoardSize(), 3020);
  // Ending the drag is what lets the next one begin, since a second camera drag is refused while
  // one is open.
  view_->EndDrag();

  ASSERT_TRUE(view_->BeginRotateDrag(400, 300));
  view_->ContinueDrag(365, 300);  // 35 pixels left: a tenth of pi
  // A tenth of pi is 314.16 thousandths. The tolerance of 1 leaves room for the cut to a whole
  // number, and the purely sideways move must leave the tilt alone.
  EXPECT_NEAR(b->GetRotation(), 314, 1);
  EXPECT_EQ(b->GetTilt(), 600);
  view_->ContinueDrag(365, 265);  // 35 up
  // The same rate as for turning: 600 + 314 = 914, with upward movement raising the tilt.
  EXPECT_NEAR(b->GetTilt(), 914, 1);
  view_->EndDrag();

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // With false the offset is read for its difference before and after the drag. With true, further
  // down, it comes back as a view pixel that can be held against the projected board centre.
  b->GetBoardOffset(x0, y0, false);
  ASSERT_TRUE(view_->BeginPanDrag(100, 100));
  view_->ContinueDrag(130, 90);
  view_->EndDrag();
  b->GetBoardOffset(x1, y1, false);
  EXPECT_EQ(x1 - x0, 30);
  EXPECT_EQ(y1 - y0, -10);
  // The board centre follows the offset on the screen.
  const auto centre = b->Camera().Project({0, 0, 0});
  ASSERT_TRUE(centre.has_value());
  int cx = 0, cy = 0;
  b->GetBoardOffset(cx, cy, true);
  EXPECT_NEAR(centre->x, cx, 1.0);
  EXPECT_NEAR(centre->y, cy, 1.0);
}

TEST_F(Board3DTest, EverySquareCentrePicksBackItsSquare) {
  DisplayBoard3D* b = Board();
  struct Pose {
    int size, tilt, rotation, blackOnBottom;
  };
  // The poses cover both ends of the size range, tilts from straight above to the limit of 1256,
  // and either side at the bottom, since picking has to undo each of these.
  const Pose poses[] = {{2720, 600, 0, 0},    {1100, 0, 0, 0},      {5000, 1256, 1000, 0},
                        {2000, 900, 4000, 1}, {3500, 300, 6200, 0}, {1500, 1200, 2500, 1}};
  for (const Pose& pose : poses) {
    // Written as a plain field of the options, so the UpdateCamera below has to bring it into the
    // camera before anything is projected or picked.
    view_->Options()->blackOnBottom = pose.blackOnBottom;
    b->SetBoardSize(pose.size);
    b->SetTilt(pose.tilt);
    b->SetRotation(pose.rotation);
    b->UpdateCamera(0xFFFFFF);
    for (int row = 0; row < 8; ++row)
      for (int file = 0; file < 8; ++file) {
        // Square numbers leave eight unused values after each row of eight, and row 0 is rank 8:
        // e2 is 6 * 16 + 4 = 100.
        const int square = row * 16 + file;
        const QPoint p = Pixel(square);
        // At the large sizes some squares lie outside the 800 by 600 view. A pointer there has no
        // ray, so they cannot be picked and are passed over.
        if (p.x() < 0 || p.y() < 0 || p.x() > 800 || p.y() > 600) continue;
        int picked = -1;
        const int piece = b->PickSquare(p.x(), p.y(), &picked);
        EXPECT_EQ(picked, square) << "size " << pose.size << " tilt " << pose.tilt;
        EXPECT_EQ(piece, view_->PieceAt(square));
        // The two ways of asking for a square have to agree. PickSquare also returns the piece
        // standing there, while BoardSquareAtPoint returns the square alone.
        EXPECT_EQ(b->BoardSquareAtPoint(p.x(), p.y(), true), square);
      }
  }
}

TEST_F(Board3DTest, TheFrameAndBeyondTheEdgePickNoSquare) {
  DisplayBoard3D* b = Board();
  b->SetTilt(0);  // straight above: the board's edges are easy to aim at
  b->SetRotation(0);
  b->UpdateCamera(0xFFFFFF);
  const auto project = [&](float x, float y, float z) {
    const auto p = b->Camera().Project({x, y, z});
    EXPECT_TRUE(p.has_value());
    return QPoint(static_cast<int>(std::lround(p->x)), static_cast<int>(std::lround(p->y)));
  };
  int square = 0;
  // The squares end 10 units from the middle (4 * 2.5), so each of these points has a coordinate
  // just past that and lies on the frame around them.
  for (const auto& [x, z] : {std::pair{0.0f, -10.5f}, {10.6f, 3.0f}, {-10.9f, 10.9f}}) {
    const QPoint onFrame = project(x, 0.3f, z);
    // The return value is the piece, and 255 means none. Only the square written through the
    // pointer tells the frame (kPickFrame) from empty space (kPickNone).
    EXPECT_EQ(b->PickSquare(onFrame.x(), onFrame.y(), &square), 255);
    EXPECT_EQ(square, kPickFrame) << x << "," << z;
  }
  EXPECT_FALSE(b->DropTargetShown());
  // Beside the frame: nothing when exact, the nearest edge square otherwise.
  const QPoint beside = project(-14, 0, -9);
  EXPECT_EQ(b->PickSquare(beside.x(), beside.y(), &square), 255);
  EXPECT_EQ(square, kPickNone);
  // Without the exact flag each direction is held to the board by itself: z -9 already lies in
  // rank 1 (-10 to -7.5) and x -14 is brought back to file a, which gives a1.
  EXPECT_EQ(b->BoardSquareAtPoint(beside.x(), beside.y(), false), kA1);
  const QPoint farCorner = project(14, 0, 14);
  EXPECT_EQ(b->BoardSquareAtPoint(farCorner.x(), farCorner.y(), false), kH8);
  EXPECT_TRUE(b->IsBeyondBoardCorner(farCorner.x(), farCorner.y()));
  // A pointer outside the view has no ray.
  EXPECT_EQ(b->BoardSquareAtPoint(-5, 300, false), 255);
  // Looking along the board plane nothing is hit either.
  b->SetTilt(1256);
  b->UpdateCamera(0xFFFFFF);
  EXPECT_EQ(b->BoardSquareAtPoint(400, 0, false), 255);
}

TEST_F(Board3DTest, ADraggedFigureFollowsThePointerAndDropsOnItsSquare) {
  DisplayBoard3D* b = Board();
  const QPoint from = Pixel(kE2), to = Pixel(kE4);
  int square = 0;
  const int piece = view_->PickSquare(from.x(), from.y(), &square);
  ASSERT_EQ(square, kE2);
  view_->BeginPieceDrag(from.x(), from.y(), piece, square);
  view_->ContinueDrag(to.x(), to.y());
  // Still looked up under e2: dragging moves only the figure on the screen, and the view's
  // position changes with MovePiece further down.
  r3d::Object* pawn = b->FigureObject(view_->PieceObjectAt(kE2));
  ASSERT_NE(pawn, nullptr);
  r3d::Vec3 centre;
  ASSERT_TRUE(b->SquareCentre(kE4, 0, centre));
  // A loose tolerance, since the pointer is a whole pixel and the figure is carried above the
  // board. It is still far below the 2.5 width of a square, so the figure is clearly over e4.
  EXPECT_NEAR(pawn->World().t.x, centre.x, 0.2f);
  EXPECT_NEAR(pawn->World().t.z, centre.z, 0.2f);
  EXPECT_FLOAT_EQ(pawn->World().t.y, 0.3f);  // carried above the board
  EXPECT_TRUE(b->DropTargetShown());
  // A pointer out of the view leaves the figure where it was.
  EXPECT_TRUE(b->DragPiece(-50, 300, piece));
  EXPECT_NEAR(pawn->World().t.z, centre.z, 0.2f);
  view_->EndDrag();
  EXPECT_FALSE(b->DropTargetShown());
  // Ending the drag only takes the drop target away. The move itself puts the figure down, now
  // exactly on the centre and at the board's height, hence the tight tolerances below.
  view_->MovePiece(piece, kE2, kE4, false, false, false, 0, true);
  r3d::Object* moved = b->FigureObject(view_->PieceObjectAt(kE4));
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->World().t.z, centre.z, 1e-4f);
  EXPECT_NEAR(moved->World().t.y, centre.y, 1e-4f);
}

TEST_F(Board3DTest, ReleasedFiguresAreDeleted) {
  DisplayBoard3D* b = Board();
  BoardSquare record;
  record.piece = kBlack | kQueen;
  std::weak_ptr<r3d::Object> object;
  PieceFigure* figure = b->CreatePieceFigure(record, kE4, false);
  ASSERT_NE(figure, nullptr);
  // The weak pointer watches the object without keeping it alive, as the shared one made here ends
  // with the statement. That it has expired after the release shows that neither the scene nor the
  // board still holds the figure.
  object = b->FigureObject(figure)->shared_from_this();
  EXPECT_EQ(b->FigureCount(), 33);
  b->ReleasePieceFigure(figure);
  EXPECT_EQ(b->FigureCount(), 32);
  EXPECT_TRUE(object.expired());
  record.piece = kWhite | 7;  // no figure for an unknown kind
  EXPECT_EQ(b->CreatePieceFigure(record, kE4, false), nullptr);
}

TEST(Board3DTables, HighlightKindOfEachMask) {
  struct Case {
    std::uint32_t mask;
    int light, dark, cursorMark;
  };
  // Where masks combine, the parts show in the result. 0x08 and 0x20 each give 8, but together 8 +
  // 32 = 40 on light squares and 8 + 16 = 24 on dark ones. With 0x02 added the result is 8 + 4 =
  // 12 or 8 + 2 = 10, whether one or both are set. Among the cursor marks 0x40 wins: 0x7C8 holds
  // the other bits too and still gives 1.
  const Case cases[] = {
      {0x00, 0, 0, 0},   {0x08, 8, 8, 0},   {0x20, 8, 8, 0},   {0x28, 40, 24, 0},
      {0x2A, 12, 10, 0}, {0x0A, 12, 10, 0}, {0x02, 4, 2, 0},   {0x04, 32, 16, 0},
      {0x10, 32, 16, 0}, {0x40, 0, 0, 1},   {0x68, 40, 24, 1}, {0x180, 0, 0, 2},
      {0x100, 0, 0, 3},  {0x200, 0, 0, 4},  {0x400, 0, 0, 0},  {0x7C8, 8, 8, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HighlightKindOfMask(c.mask, true), c.light) << std::hex << c.mask;
    EXPECT_EQ(HighlightKindOfMask(c.mask, false), c.dark) << std::hex << c.mask;
    EXPECT_EQ(CursorMarkOfMask(c.mask), c.cursorMark) << std::hex << c.mask;
  }
}

std::vector<std::string> Without(std::vector<std::string> calls, const std::string& prefix) {
  // Works on a copy, as the list is taken by value, so calls can be nested and the recorded list
  // stays whole.
  std::erase_if(calls, [&](const std::string& c) { return c.starts_with(prefix); });
  return calls;
}

TEST_F(Board3DTest, AFrameDrawsItsPassesInOrder) {
  view_->Options()->coordinates = 1;
  view_->SetHighlight(kE2, 0x08);  // last move from: type 8
  view_->SetHighlight(kE4, 0x02);  // coverage on a light square: type 4
  view_->UpdateCamera(0xFFFFFF);
  const std::vector<std::string> calls = Frame();
  const std::vector<std::string> head = {"begin",           "active",       "screenquad Background",
                                         "flush",           "object Field", "object Frame",
                                         "object LettersW", "flush",        "depth off"};
  ASSERT_GE(calls.size(), head.size());
  // Only the start of the frame is compared entry by entry; what follows is found by its depth
  // calls.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + head.size()), head);
  // Markers between depth off and on: the coverage type first, then type 8.
  const auto off = std::find(calls.begin(), calls.end(), "depth off");
  const auto on = std::find(calls.begin(), calls.end(), "depth on");
  ASSERT_LT(off, on);
  // The two quads must be the only entries there. The coverage marker comes first although its
  // highlight was set second, so the order follows the kind of marker and not the order of the
  // calls.
  EXPECT_EQ(std::vector<std::string>(off + 1, on),
            (std::vector<std::string>{"quad Cursors#2", "quad Cursors#5"}));
  // Then every figure once, and the frame ends.
  EXPECT_EQ(
      std::count_if(on, calls.end(), [](const std::string& c) { return c.starts_with("object "); }),
      32);
  EXPECT_EQ(calls.back(), "end");
  EXPECT_FALSE(Board()->RedrawPending());

  // Blindfold: board, frame and the last-move marker, but no figures and no
  // coverage.
  view_->SetBlindfold(true);
  Board()->Invalidate();
  const std::vector<std::string> hidden = Frame();
  // Flushes and depth switches are taken out, so the comparison is about what is drawn and not how
  // it is batched. The coverage highlight on e4 is still set but hidden by the blindfold.
  EXPECT_EQ(Without(Without(hidden, "flush"), "depth"),
            (std::vector<std::string>{"begin", "active", "screenquad Background", "object Field",
                                      "object Frame", "object LettersW", "quad Cursors#5", "end"}));
  // Black at the bottom shows the other letters.
  view_->SetBlindfold(false);
  view_->Options()->blackOnBottom = 1;
  view_->UpdateCamera(0xFFFFFF);
  const std::vector<std::string> turned = Frame();
  EXPECT_NE(std::find(turned.begin(), turned.end(), "object LettersB"), turned.end());
  EXPECT_EQ(std::find(turned.begin(), turned.end(), "object LettersW"), turned.end());
}

TEST_F(Board3DTest, AnIdleBoardAsksForNoFrame) {
  Frame();
  const QPoint e4 = Pixel(kE4);
  // Puts the pointer's square on e4 before the settling frame. Otherwise the first pick in the
  // loop could itself be a change and ask for a frame.
  Board()->PickSquare(e4.x(), e4.y(), nullptr);
  Frame();
  // Frame steps, pointer moves and hovering within the same square change
  // nothing on the screen, so the loop may sleep.
  for (int i = 0; i < 5; ++i) {
    Board()->ControlFrame(1.0f / 60);
    Board()->OnMouseMove(e4.x() + i, e4.y());
    // At most 4 pixels from the centre of e4, so each of these picks stays on the same square.
    Board()->PickSquare(e4.x() + i, e4.y(), nullptr);
    EXPECT_FALSE(Board()->RedrawPending()) << i;
  }
  // Any change asks for a frame, and one frame settles it.
  Board()->SetRotation(300);
  Board()->UpdateCamera(0x8000);
  EXPECT_TRUE(Board()->RedrawPending());
  // One frame has to be enough: a request still pending after it would keep the main loop drawing
  // for ever.
  Frame();
  Board()->ControlFrame(1.0f / 60);
  EXPECT_FALSE(Board()->RedrawPending());
}

TEST_F(Board3DTest, SquareLabelsAreTextInTheLabelFontLyingOnTheirSquare) {
  // Two glyphs 6 wide and 10 high. The measures checked below come from them: the line "xy" is 6 +
  // 1 + 6 = 13 wide and a line is 10 + 2 = 12 high.
  const test::TestFont made = test::MakeTestFont({{'x', 6, 10}, {'y', 6, 10}}, 1, 2);
  FontList fonts;
  fonts.Create(2);
  view_->SetSquareLabel(kE4, "xy");
  const auto labels = [this] {
    const std::vector<std::string> calls = Frame();
    // The recording names a glyph batch by its material and its number of quads, so this counts
    // batches of two glyphs, one each for x and y. Every call of the lambda draws a new frame.
    return std::count(calls.begin(), calls.end(), "quads label font 2");
  };
  EXPECT_EQ(labels(), 0);  // no font list: no labels
  SetMenuFontList(&fonts);
  // The font list is set outside the board, so the board has to be told to make its labels again.
  Board()->OnLabelChanged();
  EXPECT_EQ(labels(), 0);  // no font 1
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv_label_font_" + std::to_string(::getpid()));
  const std::string path = test::WriteTestFont(folder, "label", made);
  // Added twice because the labels use font 1, the second in the list; a single font would fill
  // only place 0.
  fonts.Add(path.c_str());
  fonts.Add(path.c_str());
  ASSERT_TRUE(fonts.Font(1)->Loaded());
  // The recording names the batch by the font's texture.
  const_cast<r3d::Material&>(*fonts.Font(1)->Material()).name = "label font";
  Board()->OnLabelChanged();
  EXPECT_EQ(labels(), 1);

  // The text is black, centred on e4 and as wide as its glyphs at the
  // square's scale: the box is four line heights (12 each) across the square.
  r3d::RecordingDevice device;
  Board()->RenderFrame(device);
  ASSERT_GE(device.quads.size(), 2u);
  // The label's glyphs are the last two quads of the frame, x before y. The reference points into
  // device.quads, so this device must not record again while x and y are in use.
  const auto& x = device.quads[device.quads.size() - 2];
  const auto& y = device.quads.back();
  EXPECT_EQ(x[0].colour, (std::array<float, 4>{0, 0, 0, 1}));
  r3d::Vec3 centre;
  ASSERT_TRUE(Board()->SquareCentre(kE4, 9, centre));
  // Corners 0 and 2 lie opposite each other, so their distance is the glyph's width, 6 of the 48
  // units across the square. A glyph 0.3125 wide would mean a square of 2.5.
  const float square = (x[2].position.x - x[0].position.x) * 48 / 6;
  // Half a box unit off across: the line is 13 units wide in a box of 48.
  EXPECT_NEAR((x[0].position.x + y[2].position.x) / 2, centre.x, square / 48);
  EXPECT_NEAR((x[0].position.z + x[2].position.z) / 2, centre.z, 1e-4f);
  EXPECT_NEAR(x[0].position.y, centre.y, 1e-5f);
  EXPECT_GT(square, 0);

  // With Black at the bottom the camera goes round; the text on a 3D set
  // keeps its corners where they were.
  view_->Options()->blackOnBottom = 1;
  Board()->UpdateCamera(0xFFFFFF);
  Board()->OnLabelChanged();
  r3d::RecordingDevice turned;
  Board()->RenderFrame(turned);
  ASSERT_EQ(turned.quads.size(), device.quads.size());
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(turned.quads[turned.quads.size() - 2][k].position.x, x[k].position.x) << k;
    EXPECT_FLOAT_EQ(turned.quads[turned.quads.size() - 2][k].position.z, x[k].position.z) << k;
  }
  view_->Options()->blackOnBottom = 0;

  view_->SetBlindfold(true);
  EXPECT_EQ(labels(), 0);
  // The list is a local of this test while the view lives until TearDown, so the shared pointer to
  // it has to be cleared before the test returns.
  SetMenuFontList(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(Board3DTest, ADamagedPackIsRefusedAndTheSetKept) {
  DisplayBoard3D* b = Board();
  SceneFile scene = TestScene3D();
  // A set without one of its figures is refused, and the reason comes back through error.
  std::erase_if(scene.objects, [](const SceneObject& o) { return o.name == "KnightW"; });
  std::string error;
  EXPECT_FALSE(b->LoadScene(scene, &error));
  EXPECT_FALSE(error.empty());
  scene = TestScene3D();
  for (SceneObject& o : scene.objects)
    if (o.name == "Cursors") o.materials.resize(kCursorMaterialsMin - 1);
  EXPECT_FALSE(b->LoadScene(scene, &error));
  // A pack whose parents loop still loads: the objects hang under the root.
  scene = TestScene3D();
  // Objects 0 and 1 name each other as parent, and object 2 names an index past the end of the
  // list. Following such links blindly would never end or would read outside the list.
  scene.objects[0].parent = 1;
  scene.objects[1].parent = 0;
  scene.objects[2].parent = 9999;
  EXPECT_TRUE(b->LoadScene(scene, &error)) << error;
  // The old set kept through the refusals, the figures rebuilt by the reload.
  EXPECT_EQ(b->FigureCount(), 32);
  EXPECT_TRUE(b->IsActive());
  // Replaces the pack in the test's own folder with bytes that are no pack. The set is still found
  // by its name, so the refusal comes from loading it.
  WriteBytes(folder_.dat() / "A0_Test.dat", "not a pack");
  BoardSetInfo set;
  ASSERT_TRUE(FindBoardSet(set, "Test"));
  EXPECT_FALSE(b->LoadBoardSet(set));
  EXPECT_EQ(b->FigureCount(), 32);
}

// The test set's object of that name.
SceneObject& PackObject(SceneFile& scene, const std::string& name) {
  // The result refers into scene.objects, so adding an object afterwards can leave it dangling.
  const auto it = std::find_if(scene.objects.begin(), scene.objects.end(),
                               [&](const SceneObject& o) { return o.name == name; });
  EXPECT_NE(it, scene.objects.end()) << name;
  return *it;
}

std::int32_t PackIndex(const SceneFile& scene, const std::string& name) {
  // Parents are stored as positions in the object list, which is why the cases need the index and
  // not the object. A name that is not there gives -1.
  for (std::size_t i = 0; i < scene.objects.size(); ++i)
    if (scene.objects[i].name == name) return static_cast<std::int32_t>(i);
  return -1;
}

// Packs whose hierarchy or numbers the board cannot use: each refused with
// what is wrong, while the set shown stays, draws and picks.
TEST_F(Board3DTest, APackTheBoardCannotUseIsRefusedAndTheSetKept) {
  struct Case {
    const char* what;
    std::function<void(SceneFile&)> damage;
    const char* error;
  };
  const Case cases[] = {
      {"a figure inside another figure",
       [](SceneFile& s) { PackObject(s, "RookW").parent = PackIndex(s, "RookB"); },
       "object RookW lies inside RookB"},
      {"the frame inside a figure",
       [](SceneFile& s) { PackObject(s, "Frame").parent = PackIndex(s, "PawnB"); },
       "object Frame lies inside PawnB"},
      {"the field inside the markers",
       [](SceneFile& s) { PackObject(s, "Field").parent = PackIndex(s, "Cursors"); },
       "object Field lies inside Cursors"},
      {"a figure twice", [](SceneFile& s) { s.objects.push_back(PackObject(s, "KingW")); },
       "object KingW appears twice"},
      {"the field's vertices near 1e30",
       [](SceneFile& s) {
         SceneGeometry& g = PackObject(s, "Field").geometry;
         // These values are finite floats, but their squares pass the largest float (about
         // 3.4e38), so lengths worked out from them would become infinite.
         g.positions = {{-1e30f, 0, -1e30f}, {1e30f, 0, -1e30f}, {1e30f, 0, 1e30f}};
         // The triangles are replaced along with the vertices, as the old indices could point past
         // the three that are left.
         g.groups = {SceneTriangles{0, {0, 1, 2}}};
       },
       "object Field reaches too far"},
      {"the field under a parent scaled far",
       [](SceneFile& s) {
         SceneObject table;
         table.name = "Table";
         // The field's own numbers stay ordinary here. Only the parent's scale carries it far out,
         // so the check has to take the parents into account.
         table.scale = {1e20f, 1e20f, 1e20f};
         s.objects.push_back(table);
         // The field is looked up after the push_back, which may move the objects in memory.
         PackObject(s, "Field").parent = PackIndex(s, "Table");
       },
       "object Field reaches too far"},
  };
  DisplayBoard3D* b = Board();
  // Kept to compare by address: the same root after each refusal shows that the scene was not
  // taken down and built again.
  const r3d::Object* shown = b->SceneRoot();
  for (const Case& c : cases) {
    SceneFile scene = TestScene3D();
    c.damage(scene);
    std::string error;
    EXPECT_FALSE(b->LoadScene(scene, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(b->SceneRoot(), shown) << c.what;
  }
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(b->FigureCount(), 32);
  const std::vector<std::string> calls = Frame();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "object Frame"), calls.end());
  const QPoint e4 = Pixel(kE4);
  EXPECT_EQ(b->BoardSquareAtPoint(e4.x(), e4.y(), true), kE4);

  // A figure's own parts and letters hung on the frame are no damage.
  SceneFile scene = TestScene3D();
  SceneObject cross = TestObject("Cross", {-0.1f, 2, -0.1f}, {0.1f, 2.5f, 0.1f}, 1, 0xE8E0D0FFu);
  // A part that is not itself one of the set's figures may hang inside one, unlike a rook inside
  // another rook.
  cross.parent = PackIndex(scene, "KingW");
  scene.objects.push_back(cross);
  PackObject(scene, "LettersW").parent = PackIndex(scene, "Frame");
  std::string error;
  ASSERT_TRUE(b->LoadScene(scene, &error)) << error;
  r3d::Object* king = b->FigureObject(view_->PieceObjectAt(kE1));
  ASSERT_NE(king, nullptr);
  // The figure on e1 carries the cross among its children, so the parts of a pack's figure reach
  // the piece shown on the board.
  EXPECT_NE(king->FindByName("Cross"), nullptr);
}

// A damaged pack file: the user is told why the set cannot show, and a board
// showing another set keeps it.
TEST_F(Board3DTest, ADamagedPackFileNamesItsDamage) {
  SceneFile scene = TestScene3D();
  PackObject(scene, "Frame").parent = PackIndex(scene, "PawnB");
  WriteBytes(folder_.dat() / "A0_Test.dat", WriteSceneFile(scene));
  BoardSetInfo set;
  ASSERT_TRUE(FindBoardSet(set, "Test"));
  std::string error;
  // The factory returns null and gives a whole sentence with the set's name. LoadBoardSet, given
  // an error string, hands back the bare reason instead.
  EXPECT_EQ(Create3DDisplay(nullptr, set, &error), nullptr);
  EXPECT_EQ(error, "The board set \"Test\" cannot be loaded: object Frame lies inside PawnB.");
  const r3d::Object* shown = Board()->SceneRoot();
  EXPECT_FALSE(Board()->LoadBoardSet(set, &error));
  EXPECT_EQ(error, "object Frame lies inside PawnB");
  EXPECT_EQ(Board()->SceneRoot(), shown);
  EXPECT_EQ(Board()->FigureCount(), 32);
  // Switched to from another 3D set, the pack's damage is shown to the user.
  std::vector<std::string> shownToUser;
  DisplayBoardServices& services = TheDisplayBoardServices();
  const auto report = services.report3DFailure;
  // Called without an error string, LoadBoardSet passes the full sentence to this service.
  // Comparing the whole list below also shows that it is reported just once.
  services.report3DFailure = [&](const std::string& text) { shownToUser.push_back(text); };
  EXPECT_FALSE(Board()->LoadBoardSet(set));
  // The reporter above captures a local by reference, so the former one goes back before that
  // local ends.
  services.report3DFailure = report;
  EXPECT_EQ(shownToUser, std::vector<std::string>{"The board set \"Test\" cannot be loaded: "
                                                  "object Frame lies inside PawnB."});
  EXPECT_EQ(Board()->SceneRoot(), shown);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(FrameRenderOptionsTest, TheStartRoomChoosesForItselfAndTheRoomsFollowTheirOptions) {
  struct Case {
    const char* what;
    RenderOptionInputs in;
    FrameRenderOptions out;
  };
  // Fills the inputs by position. Several neighbouring arguments are bool, so a swapped pair would
  // compile without a word; the order follows the assignments below.
  const auto inputs = [](bool startRoom, int shadow, bool reflect, bool animated, int effect,
                         bool canMirror, bool glarePossible, bool glareSetting) {
    RenderOptionInputs in;
    in.startRoom = startRoom;
    in.shadowOption = shadow;
    in.reflectOption = reflect;
    in.animatedFigures = animated;
    in.pieceEffect = effect;
    in.canMirror = canMirror;
    in.glarePossible = glarePossible;
    in.glareSetting = glareSetting;
    return in;
  };
  // The start room gives shadow type 1 for option 0 and option 3 alike, and takes glare and mirror
  // whenever they are possible. In the other rooms glare also needs its setting and the mirror its
  // option. Volumes (3) fall back to pictures (2) only when the figures are animated and the
  // effect is 4; either alone keeps 3.
  const Case cases[] = {
      {"start room, options off",
       inputs(true, 0, false, false, 0, true, true, false),
       {1, true, true}},
      {"start room, nothing possible",
       inputs(true, 3, true, false, 0, false, false, true),
       {1, false, false}},
      {"room, all on", inputs(false, 3, true, false, 0, true, true, true), {3, true, true}},
      {"room, reflections off",
       inputs(false, 2, false, false, 0, true, true, true),
       {2, true, false}},
      {"room, no mirror in the set",
       inputs(false, 1, true, false, 0, false, true, true),
       {1, true, false}},
      {"room, glare switched off",
       inputs(false, 0, false, false, 0, false, true, false),
       {0, false, false}},
      {"animated cel figures, volumes",
       inputs(false, 3, false, true, 4, false, false, false),
       {2, false, false}},
      {"animated metal figures, volumes",
       inputs(false, 3, false, true, 2, false, false, false),
       {3, false, false}},
      {"plain cel figures, volumes",
       inputs(false, 3, false, false, 4, false, false, false),
       {3, false, false}},
  };
  for (const Case& c : cases) {
    const FrameRenderOptions got = ChooseFrameRenderOptions(c.in);
    EXPECT_EQ(got.shadowType, c.out.shadowType) << c.what;
    EXPECT_EQ(got.glare, c.out.glare) << c.what;
    EXPECT_EQ(got.mirror, c.out.mirror) << c.what;
  }
}

// The test set with a mirror under the board, its board and frame marked to
// mirror (or not).
SceneFile MirrorScene(bool field, bool frame) {
  SceneFile scene = TestScene3D();
  SceneObject mirror = TestObject("Mirror", {-kTestBoardHalf, -0.01f, -kTestBoardHalf},
                                  {kTestBoardHalf, 0, kTestBoardHalf}, 1, 0x808080FFu);
  // Hidden as an ordinary object; the frame uses it only as the surface of the mirror pass.
  mirror.visible = false;
  scene.objects.push_back(mirror);
  for (SceneObject& o : scene.objects) {
    // The flag is added to those the material already has, and for the field and the frame
    // separately, so that a set marked only in part can be tested.
    if ((o.name == "Field" && field) || (o.name == "Frame" && frame))
      o.materials[0].flags |= kSceneMaterialMirror;
  }
  return scene;
}

// Keeps the cameras a frame was drawn with.
class CameraDevice : public r3d::RecordingDevice {
 public:
  void SetActive(const r3d::Camera& camera) override {
    // The base still records its "active" entry, so the list of calls stays complete while the
    // cameras are kept in the order they were set.
    r3d::RecordingDevice::SetActive(camera);
    cameras.push_back(camera);
  }
  std::vector<r3d::Camera> cameras;
};

TEST_F(Board3DTest, AMirroringSetShowsItsFiguresInTheBoardWhenReflectionsAreOn) {
  struct Case {
    bool field, frame, option;
    bool canReflect, mirrored;
  };
  // Both the field and the frame must be marked before the set can reflect; the option then
  // decides whether it does. With one of them unmarked the option changes nothing.
  for (const Case c :
       {Case{true, true, true, true, true}, Case{true, true, false, true, false},
        Case{true, false, true, false, false}, Case{false, true, true, false, false}}) {
    std::string error;
    ASSERT_TRUE(Board()->LoadScene(MirrorScene(c.field, c.frame), &error)) << error;
    view_->Options()->piecesCanReflect = c.option ? 1 : 0;
    // The option is a plain field, so the frame step runs before the mirror's state is asked for.
    Board()->ControlFrame(1.0f / 60);
    EXPECT_EQ(Board()->CanReflect(), c.canReflect);
    EXPECT_EQ(Board()->Capabilities().reflections, c.canReflect);
    EXPECT_EQ(Board()->MirrorOn(), c.mirrored);
    CameraDevice device;
    Board()->RenderFrame(device);
    const auto& calls = device.calls;
    const auto begin = std::find(calls.begin(), calls.end(), "mirror Mirror");
    EXPECT_EQ(begin != calls.end(), c.mirrored);
    if (!c.mirrored) continue;
    // The board drawn plainly, the 32 figures within the mirror, then the
    // board again over them, then the figures themselves.
    const auto end = std::find(begin, calls.end(), "mirror end");
    ASSERT_NE(end, calls.end());
    // Just one plain drawing of the field lies before the mirror pass, and one more follows after
    // it ends.
    EXPECT_EQ(std::count(calls.begin(), begin, "object Field"), 1);
    EXPECT_EQ(std::count_if(begin, end,
                            [](const std::string& call) { return call.starts_with("object "); }),
              32);
    EXPECT_EQ(std::count(end, calls.end(), "object Field"), 1);
    // A point above the board is seen in the mirror where the point as far
    // below it is seen by the camera.
    ASSERT_GE(device.cameras.size(), 3u);
    // The cameras come in the order of the passes: the main one, the reflected one for the figures
    // in the mirror, then the main one again for the rest of the frame.
    const r3d::Camera& main = device.cameras.front();
    const r3d::Camera& reflected = device.cameras[1];
    r3d::Vec3 e4;
    ASSERT_TRUE(Board()->SquareCentre(kE4, 0, e4));
    // The point 2 above e4 in the reflected view must land on the same pixel as the point 2 below
    // it in the main view. A mirror plane at a wrong height would shift the two apart.
    const auto above = reflected.Project({e4.x, e4.y + 2, e4.z});
    const auto below = main.Project({e4.x, e4.y - 2, e4.z});
    ASSERT_TRUE(above && below);
    EXPECT_NEAR(above->x, below->x, 1e-2f);
    EXPECT_NEAR(above->y, below->y, 1e-2f);
    EXPECT_EQ(device.cameras[2].transform.t, main.transform.t);
  }
  // Hidden pieces are not mirrored either.
  ASSERT_TRUE(Board()->LoadScene(MirrorScene(true, true)));
  view_->Options()->piecesCanReflect = 1;
  view_->SetBlindfold(true);
  Board()->ControlFrame(1.0f / 60);
  const std::vector<std::string> calls = Frame();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "mirror Mirror"), calls.end());
}

TEST_F(Board3DTest, TheResultBannerIsItsPictureCentredAtTheTopOfTheView) {
  SceneFile scene = TestScene3D();
  // Builds a real PNG in memory, so that the banner's size has to come from decoding the picture
  // in the pack.
  const auto png = [](int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  };
  // Banners for a White and a Black win; the set has none for a draw.
  PackObject(scene, "Cursors").materials[14].image = png(40, 12);
  PackObject(scene, "Cursors").materials[15].image = png(64, 16);
  std::string error;
  ASSERT_TRUE(Board()->LoadScene(scene, &error)) << error;
  struct Case {
    int result;
    const char* banner;
    float left, right, bottom;
  };
  // The view is 800 wide and the picture keeps its own size: 40 wide lies from 400 - 20 to 400 +
  // 20, and 64 wide from 368 to 432. The bottom edge is the picture's height, as the top is at 0.
  for (const Case c :
       {Case{1, "screenquad Cursors#14", 380, 420, 12},
        Case{-1, "screenquad Cursors#15", 368, 432, 16}, Case{0, nullptr, 0, 0, 0}}) {
    Board()->SetGameResult(c.result, 0, 0);
    Board()->ControlFrame(1.0f / 60);
    // True for the draw as well, although this set has no picture for it: the banner counts as
    // showing and the frame just leaves it out.
    ASSERT_TRUE(Board()->BannerVisible());
    r3d::RecordingDevice device;
    Board()->RenderFrame(device);
    const auto at = std::find_if(
        device.calls.begin(), device.calls.end(),
        [](const std::string& call) { return call.starts_with("screenquad Cursors"); });
    if (c.banner == nullptr) {
      EXPECT_EQ(at, device.calls.end()) << c.result;
    } else {
      ASSERT_NE(at, device.calls.end()) << c.result;
      EXPECT_EQ(*at, c.banner);
      // Drawn after the figures.
      EXPECT_EQ(std::count_if(at, device.calls.end(),
                              [](const std::string& call) { return call.starts_with("object "); }),
                0);
      // The banner is the last quad recorded; corners 0 and 2 are its top left and bottom right.
      const auto& quad = device.quads.back();
      EXPECT_EQ(quad[0].position, (r3d::Vec3{c.left, 0, 0}));
      EXPECT_EQ(quad[2].position, (r3d::Vec3{c.right, c.bottom, 0}));
    }
    // The banner has to be gone from the very next frame, without a frame step in between.
    Board()->ClearGameOver();
    r3d::RecordingDevice cleared;
    Board()->RenderFrame(cleared);
    EXPECT_EQ(std::count_if(
                  cleared.calls.begin(), cleared.calls.end(),
                  [](const std::string& call) { return call.starts_with("screenquad Cursors"); }),
              0);
  }
}

TEST(CursorSlotsTest, TheMarkersTakeTheCursorsMaterialsInTheirOrder) {
  std::vector<std::shared_ptr<r3d::Material>> materials;
  for (int i = 0; i < 14; ++i) {
    materials.push_back(std::make_shared<r3d::Material>());
    // Each material is named by its own position, so the name found in a slot tells which material
    // went there.
    materials.back()->name = std::to_string(i);
  }
  const auto slots = CursorSlots(materials);
  // The list has its full length even when the set has fewer materials; slots without one stay
  // null.
  ASSERT_EQ(slots.size(), static_cast<std::size_t>(kCursorSlotCount));
  // Read as slot to material: slot 0 takes material 4, slot 1 material 6, slot 2 material 0.
  // Material 3 goes to no slot, so fourteen materials fill thirteen slots.
  const char* expected[] = {"4", "6", "0", "1", "2", "5", "11", "12", "7", "8", "9", "10", "13"};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    ASSERT_NE(slots[i], nullptr) << i;
    EXPECT_EQ(slots[i]->name, expected[i]) << i;
  }
  // Fourteen materials carry no banners.
  for (int i = kCursorBannerFirst; i < kCursorSlotCount; ++i)
    EXPECT_EQ(slots[static_cast<std::size_t>(i)], nullptr) << i;
}

}  // namespace
}  // namespace qv
