// The small board: its piece set, what an update redraws, the hit test, the
// drawn pixels, and the drops of an editable board.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QTest>

#include <memory>

#include "database/ui/board_animation.h"
#include "sboard_fixture.h"

namespace qv::db::testing {
namespace {

constexpr int kCell = 10;

// Counts the paint events a widget receives and the area they cover.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  QRegion region;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      region += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
};

SBoardSquares Squares(std::initializer_list<std::pair<int, int>> pieces) {
  SBoardSquares squares{};
  for (auto [square, piece] : pieces)
    squares[static_cast<std::size_t>(square)] = static_cast<std::uint8_t>(piece);
  return squares;
}

class SBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = std::make_unique<DropParent>();
    parent_->resize(300, 200);
    board_ = new SBoard(parent_.get(), 0);
    ASSERT_TRUE(board_->SetPieceSetImage(TestPieceSource(kCell)));
    board_->move(20, 20);
    parent_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent_.get()));
  }

  QPoint Centre(int square) const { return board_->SquareRect(square).center(); }

  std::unique_ptr<DropParent> parent_;
  SBoard* board_ = nullptr;
};

TEST(PieceSetTest, CellAndBorderComeFromThePictureWidth) {
  struct Case {
    int cell;
    int extraWidth;
    bool ok;
    int wantCell;
    int wantBorder;
  } cases[] = {
      {25, 0, true, 25, 0},                         // the shipped 243-pixel picture
      {10, 0, true, 10, 0},  {10, 5, true, 10, 3},  // 113 pixels: 5 left over, a 3-pixel border
      {10, 1, true, 10, 0},  // a remainder of 1 gives no border, never a negative one
      {1, 0, true, 1, 0},    {100, 0, true, 100, 0},
      {101, 0, false, 0, 0},  // cells above 100 pixels are refused
  };
  for (const Case& c : cases) {
    PreparedPieceSet set;
    EXPECT_EQ(PreparePieceSet(TestPieceSource(c.cell, c.extraWidth), set), c.ok) << c.cell;
    EXPECT_EQ(set.cell, c.wantCell) << c.cell;
    EXPECT_EQ(set.border, c.wantBorder) << c.cell;
    EXPECT_EQ(set.Loaded(), c.ok);
  }
  PreparedPieceSet set;
  EXPECT_FALSE(PreparePieceSet(QImage(20, 200, QImage::Format_RGB32), set));    // too narrow
  EXPECT_FALSE(PreparePieceSet(TestPieceSource(10).copy(0, 0, 108, 60), set));  // too short
}

TEST(PieceSetTest, EachRowIsMaskedByItsFirstCellsCorner) {
  PreparedPieceSet set;
  ASSERT_TRUE(PreparePieceSet(TestPieceSource(kCell), set));
  ASSERT_EQ(set.image.size(), QSize(9 * kCell, 12 * kCell));
  const QImage& p = set.image;
  const int knight = 1 * kCell;  // column of kind 2
  // Around the white knight: white in the mask (row 1), black in the picture.
  EXPECT_EQ(p.pixel(knight, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(p.pixel(knight, kCell) & 0xFFFFFF, 0xFFFFFFu);
  // On it: the piece unchanged, black in the mask.
  EXPECT_EQ(p.pixel(knight + kCell / 2, kCell / 2), PieceColour(10));
  EXPECT_EQ(p.pixel(knight + kCell / 2, kCell + kCell / 2) & 0xFFFFFF, 0u);
  // The empty squares keep their colours; the black pieces sit in row 2.
  EXPECT_EQ(p.pixel(6 * kCell + 1, 1), kLight);
  EXPECT_EQ(p.pixel(6 * kCell + 1, 2 * kCell + 1), kDark);
  EXPECT_EQ(p.pixel(knight + kCell / 2, 2 * kCell + kCell / 2), PieceColour(2));
}

TEST_F(SBoardTest, ASecondUpdateRepaintsNothing) {
  board_->SetPosition(Squares({{4, 14}, {60, 6}, {12, 9}}));
  QApplication::processEvents();
  // The first update takes the three pieces in drawing order: e1 on the
  // first rank, then e8 on the way back along the eighth, then e2.
  EXPECT_EQ(board_->UpdateSquares(), (std::vector<int>{4, 60, 12}));
  QApplication::processEvents();

  PaintCounter counter;
  board_->installEventFilter(&counter);
  EXPECT_TRUE(board_->UpdateSquares().empty());
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);

  // A square marked unknown is redrawn, and only that square.
  board_->ForgetSquare(27);
  EXPECT_EQ(board_->UpdateSquares(), std::vector<int>{27});
  QApplication::processEvents();
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(counter.region.boundingRect(), board_->SquareRect(27));
  EXPECT_EQ(board_->Drawn()[27], 0);
  board_->removeEventFilter(&counter);
}

TEST_F(SBoardTest, PrivateMessagesDriveTheSameBoard) {
  std::uint8_t squares[64] = {};
  squares[0] = 12;
  squares[63] = 4;
  SetSBoardPosition(board_, squares);
  EXPECT_EQ(board_->Drawn()[0], 12);
  EXPECT_EQ(board_->Drawn()[63], 4);
  SBoardSquares back = {};
  SendAppMessageWith(board_, SBM_GETPOSITION, back);
  EXPECT_EQ(std::memcmp(back.data(), squares, 64), 0);
  // The palette's picture, on the dark square.
  QImage cell;
  ASSERT_EQ(SendAppMessageWith(board_, SBM_PIECEBITMAP, cell,
                               (static_cast<std::uint32_t>(0xFFFE) << 16) | 13),
            1);
  EXPECT_EQ(cell.size(), QSize(kCell, kCell));
  EXPECT_EQ(cell.pixel(0, 0), kDark);
  EXPECT_EQ(cell.pixel(kCell / 2, kCell / 2), PieceColour(13));
  // Without a piece set there is no picture and nothing to slide.
  SBoard bare(nullptr, 0);
  QImage none;
  EXPECT_EQ(SendAppMessageWith(&bare, SBM_PIECEBITMAP, none, 13), 0);
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(SendAppMessage(&bare, SBM_ANIMATEMOVE, 0 | (8 << 8) | (12 << 16)), 0);
}

TEST_F(SBoardTest, PaintsSquaresAndPiecesThroughTheMask) {
  ShowBoardPosition(board_, Squares({{0, 12}, {1, 2}}));
  const QImage shot = board_->grab().toImage();
  auto at = [&](int square, int dx, int dy) {
    return shot.pixel(board_->SquareRect(square).topLeft() + QPoint(dx, dy)) | 0xFF000000u;
  };
  EXPECT_EQ(at(0, 0, 0), kDark);  // a1 is dark
  EXPECT_EQ(at(0, kCell / 2, kCell / 2), PieceColour(12));
  EXPECT_EQ(at(1, 0, 0), kLight);
  EXPECT_EQ(at(1, kCell / 2, kCell / 2), PieceColour(2));
  EXPECT_EQ(at(9, kCell / 2, kCell / 2), kDark);  // b2, empty
}

TEST_F(SBoardTest, HitTestTable) {
  struct Case {
    QPoint client;
    int square;
  } cases[] = {
      {{0, 0}, 56},  {{79, 79}, 7}, {{5, 75}, 0},  {{15, 65}, 9}, {{79, 0}, 63},
      {{80, 5}, -1}, {{5, 80}, -1}, {{-1, 5}, -1}, {{5, -1}, -1}, {{40, 40}, 28},
  };
  for (const Case& c : cases)
    EXPECT_EQ(board_->HitTest(c.client), c.square) << c.client.x() << "," << c.client.y();
  // The frame is outside the client area.
  SBoard framed(nullptr, kFrameModal);
  framed.SetPieceSetImage(TestPieceSource(kCell));
  EXPECT_EQ(framed.size(), QSize(8 * kCell + 6, 8 * kCell + 6));
  EXPECT_EQ(framed.SquareRect(56).topLeft(), QPoint(3, 3));
}

TEST_F(SBoardTest, DropsOfAnEditableBoard) {
  struct Case {
    const char* what;
    bool answers;
    QPoint dropAt;  // board coordinates, relative to e2's centre
    int landing;    // where the pawn ends up, -1 for nowhere
  } cases[] = {
      {"moved to e4", true, QPoint(0, -2 * kCell), 28},
      {"dragged off the board", true, QPoint(0, 5 * kCell), -1},
      {"no answer: back on its square", false, QPoint(0, -2 * kCell), 12},
      {"no answer off the board: back too", false, QPoint(0, 5 * kCell), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parent_->answer = c.answers ? LandWhereDropped : std::function<std::uint16_t(std::uintptr_t)>{};
    parent_->asked.clear();
    board_->SetEditable(true);
    ShowBoardPosition(board_, Squares({{12, 9}}));
    const QPoint from = Centre(12);
    SendMouse(board_, QEvent::MouseButtonPress, from);
    EXPECT_EQ(board_->Position()[12], 0);  // the pawn is in the hand
    ASSERT_EQ(board_->Animator().state(), BoardAnimator::kDragging);
    SendMouse(board_, QEvent::MouseMove, from + c.dropAt / 2);
    SendMouse(board_, QEvent::MouseButtonRelease, from + c.dropAt);
    EXPECT_EQ(board_->Animator().state(), BoardAnimator::kIdle);
    ASSERT_EQ(parent_->asked.size(), 1u);
    EXPECT_EQ(parent_->asked[0] & 0xFF, 12u);  // from e2
    EXPECT_EQ((parent_->asked[0] >> 16) & 0xFF, 9u);
    for (int square = 0; square < 64; ++square)
      EXPECT_EQ(board_->Position()[static_cast<std::size_t>(square)], square == c.landing ? 9 : 0)
          << square;
    EXPECT_EQ(board_->Drawn(), board_->Position());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(SBoardTest, APaletteDragLandsOnTheBoardOrNowhere) {
  parent_->answer = LandWhereDropped;
  board_->SetEditable(true);
  for (bool onBoard : {true, false}) {
    SCOPED_TRACE(onBoard);
    ShowBoardPosition(board_, SBoardSquares{});
    // The image starts outside every window; the mouse holds its centre.
    ASSERT_TRUE(board_->DragPiece(5, QPoint(-1000, -1000), QPoint(kCell / 2, kCell / 2)));
    const QPoint drop = onBoard ? Centre(35) : QPoint(8 * kCell + 40, 10);
    SendMouse(board_, QEvent::MouseMove, drop);
    SendMouse(board_, QEvent::MouseButtonRelease, drop);
    ASSERT_FALSE(parent_->asked.empty());
    EXPECT_EQ(parent_->asked.back() & 0xFF, 255u);  // from outside the board
    for (int square = 0; square < 64; ++square)
      EXPECT_EQ(board_->Position()[static_cast<std::size_t>(square)],
                onBoard && square == 35 ? 5 : 0);
    EXPECT_EQ(parent_->findChild<PieceSprite*>(), nullptr);
  }
  // Only an editable board takes a piece from outside.
  board_->SetEditable(false);
  EXPECT_FALSE(board_->DragPiece(5, QPoint(-1000, -1000), QPoint(0, 0)));
}

TEST_F(SBoardTest, EscapePutsTheDraggedPieceBack) {
  parent_->answer = LandWhereDropped;
  board_->SetEditable(true);
  ShowBoardPosition(board_, Squares({{12, 9}}));
  SendMouse(board_, QEvent::MouseButtonPress, Centre(12));
  SendMouse(board_, QEvent::MouseMove, Centre(28));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(board_, &escape);
  EXPECT_EQ(board_->Animator().state(), BoardAnimator::kIdle);
  EXPECT_TRUE(parent_->asked.empty());
  EXPECT_EQ(board_->Position()[12], 9);
  EXPECT_EQ(board_->Position()[28], 0);
}

}  // namespace
}  // namespace qv::db::testing
