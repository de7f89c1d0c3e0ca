// Move entry on the board window with real mouse and key events under the
// offscreen platform: drag and drop, two clicks, refused moves, promotion,
// typed and quick entry.
#include <gtest/gtest.h>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "board/promotion_chooser.h"
#include "board_fixture.h"
#include "game/game_cursor.h"
#include "game/submit_move.h"

namespace qv {
namespace {

constexpr int kE2 = 100, kE4 = 68, kE5 = 52, kD7 = 19, kD8 = 3, kA7 = 16, kA8 = 0, kB8 = 1;

std::vector<std::string> g_status;

class MoveEntry : public testing::Test {
 protected:
  void SetUp() override { Open(nullptr); }
  void TearDown() override { Close(); }

  void Open(const Board88* start) {
    holder_ = std::make_unique<CurrentGameHolder>(start, kWhite);
    view_ = std::make_unique<BoardView>(1);
    SetCurrentBoardView(view_.get());
    view_->Options()->highlightMoves = 1;
    view_->SelectBoardSet("Tiny");
    window_ = view_->Window();
    ASSERT_NE(window_, nullptr);
    window_->resize(400, 400);
    window_->show();
    events_.clear();
    SetWindowSlot(4, [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
      if (message == WM_QV_GAMECHANGED) {
        events_.push_back(static_cast<int>(wParam));
        return static_cast<std::intptr_t>(
            window_->OnGameEvent(static_cast<int>(wParam), reinterpret_cast<GameRecord*>(lParam)));
      }
      if (message == WM_QV_FLIPBOARD) return static_cast<std::intptr_t>(window_->OnFlip(wParam));
      return std::intptr_t{0};
    });
    BroadcastToPanels(WM_QV_GAMECHANGED, kEventGameReplaced,
                      reinterpret_cast<std::intptr_t>(holder_->game()), false);
    events_.clear();
    g_status.clear();
    SetBoardStatusSink([](int, const std::string& text) { g_status.push_back(text); });
    TheMoveEntryState() = MoveEntryState{};
  }
  void Close() {
    SetWindowSlot(4, {});
    SetBoardStatusSink(nullptr);
    SetPromotionDialogHook({});
    SetCurrentBoardView(nullptr);
    view_.reset();
    holder_.reset();
  }
  QPoint At(int square) const {
    return static_cast<FlatDisplayBoard*>(view_->Display())->SquareCentre(square).toPoint();
  }
  void Drag(int from, int to) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(from));
    QTest::mouseMove(window_, (At(from) + At(to)) / 2);
    QTest::mouseMove(window_, At(to));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(to));
  }
  void Click(int square) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(square));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(square));
  }
  GameRecord* game() const { return holder_->game(); }

  BoardFolder folder_;
  std::unique_ptr<CurrentGameHolder> holder_;
  std::unique_ptr<BoardView> view_;
  BoardWindow* window_ = nullptr;
  std::vector<int> events_;
};

TEST_F(MoveEntry, DragAndDropSubmitsAUserMove) {
  Drag(kE2, kE4);
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->from, kE2);
  EXPECT_EQ(CurrentMove(game())->to, kE4);
  EXPECT_EQ(events_, std::vector<int>{kEventUserMovePlayed});
  EXPECT_EQ(view_->PieceAt(kE4), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE2), 255);
  EXPECT_EQ(view_->HighlightAt(kE2), kHighlightFrom);
  EXPECT_EQ(view_->HighlightAt(kE4), kHighlightTo);
  EXPECT_EQ(view_->HeldPiece(), 255);
  EXPECT_FALSE(view_->Display()->IsAnimating());  // a dropped move does not slide
}

TEST_F(MoveEntry, DropOnItsOwnSquareOrOffTheBoardPutsBack) {
  Drag(kE2, kE2);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view_->HighlightAt(kE2), 0u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(MoveEntry, IllegalDropIsRefusedWithAStatusText) {
  Drag(kE2, kE5);
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE5), 255);
  ASSERT_FALSE(g_status.empty());
  // A black piece cannot be moved by White.
  Drag(kD7, 35);
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kD7), kBlack | kPawn);
}

TEST_F(MoveEntry, TwoClicksAndReselection) {
  view_->Options()->twoClickMoves = 1;
  Click(kE2);
  EXPECT_EQ(view_->HeldPieceSquare(), kE2);
  EXPECT_EQ(view_->HighlightAt(kE2) & kHighlightFrom, kHighlightFrom);
  Click(99);  // d2: an own piece, the selection moves there
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->HeldPieceSquare(), 99);
  Click(67);  // d4
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->from, 99);
  EXPECT_EQ(CurrentMove(game())->to, 67);
  EXPECT_EQ(events_, std::vector<int>{kEventUserMovePlayed});
}

TEST_F(MoveEntry, PromotionAsksForThePiece) {
  Close();
  const Board88 start = FromFen("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  Open(&start);
  int asked = 0;
  SetPromotionDialogHook([&asked](QWidget* dialog) {
    ++asked;
    QTest::keyClick(dialog, Qt::Key_Escape);  // refused: the chooser stays
    ASSERT_TRUE(dialog->isVisible());
    dialog->findChild<QPushButton*>("N")->click();
  });
  Drag(kA7, kA8);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->flags & (kMovePromotion | kPromotionKindMask),
            kMovePromotion | kKnight);
  EXPECT_EQ(view_->PieceAt(kA8), kWhite | kKnight);
  EXPECT_EQ(view_->PieceAt(kA7), 255);

  // An illegal pawn drop never opens the chooser.
  Close();
  Open(&start);
  asked = 0;
  SetPromotionDialogHook([&asked](QWidget* dialog) {
    ++asked;
    dialog->findChild<QPushButton*>("Q")->click();
  });
  Drag(kA7, kD8);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(MoveCount(game()), 0);
  // A capture promotion to a queen.
  Drag(kA7, kB8);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view_->PieceAt(kB8), kWhite | kQueen);
}

TEST_F(MoveEntry, TypedMovesPlayWhenComplete) {
  window_->setFocus();
  QTest::keyClicks(window_, "e4");
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->to, kE4);
  EXPECT_EQ(events_, std::vector<int>{kEventMovePlayed});
  // Black's typed move; a character that cannot start a move beeps and keeps nothing.
  QTest::keyClicks(window_, "Nf6");
  ASSERT_EQ(MoveCount(game()), 2);
  EXPECT_EQ(CurrentMove(game())->to, 37);
  // More than 16 characters clear the typed text.
  TheMoveEntryState().typedText = std::string(16, 'a');
  window_->OnChar('b');
  EXPECT_TRUE(TheMoveEntryState().typedText.empty());
}

TEST_F(MoveEntry, QuickEntryPlaysTheOnlyMove) {
  view_->Options()->quickEntry = 1;
  view_->Options()->slidingPieces = 1;
  Click(kE4);  // only e2-e4 reaches e4
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->from, kE2);
  EXPECT_EQ(events_, std::vector<int>{kEventMovePlayed});
  EXPECT_TRUE(view_->Display()->IsAnimating());  // slides like an engine move
  // f6 is reached by two moves; the click lifts nothing and plays nothing.
  Click(37);
  EXPECT_EQ(MoveCount(game()), 1);
}

TEST_F(MoveEntry, GameEventsKeepTheBoardInStep) {
  Drag(kE2, kE4);
  TakeBackMove(game());
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE4), 255);
  ForwardMove(game(), 0, false);
  EXPECT_EQ(view_->PieceAt(kE4), kWhite | kPawn);
  GoToMove(game(), 0, true);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_TRUE(view_->IsActive());
  // A flip request turns the board.
  BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  EXPECT_EQ(view_->Options()->blackOnBottom, 1);
}

TEST_F(MoveEntry, EventHandlerTakesTheMove) {
  static int seen = 0;
  seen = 0;
  view_->SetEventHandler(
      [](BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t, std::intptr_t data) {
        if (event == WM_QV_BOARDMOVE) {
          seen = static_cast<int>(data);
          return 1;
        }
        return 0;
      },
      7);
  Drag(kE2, kE4);
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
}

}  // namespace
}  // namespace qv
