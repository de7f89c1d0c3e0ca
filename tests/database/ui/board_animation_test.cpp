// The sliding piece on a clock the test sets: the schedule, the end on a key
// or a click, a second request while one runs, and a board destroyed in the
// middle of a slide.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

#include "database/engine/records.h"
#include "database/ui/board_animation.h"
#include "sboard_fixture.h"

namespace qv::db::testing {
namespace {

constexpr int kCell = 25;
constexpr std::int64_t kMs = 1'000'000;

class BoardAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBoardAnimationClock([this] { return now_; });
    parent_ = std::make_unique<QWidget>();
    parent_->resize(320, 260);
    board_ = new SBoard(parent_.get(), 0);
    ASSERT_TRUE(board_->SetPieceSetImage(TestPieceSource(kCell)));
    board_->move(10, 10);
    SBoardSquares squares{};
    squares[0] = 12;  // a rook on a1
    squares[1] = 10;
    ShowBoardPosition(board_, squares);
    parent_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent_.get()));
  }
  void TearDown() override { SetBoardAnimationClock({}); }

  QPoint SpriteAt() const {
    QWidget* sprite = board_->Animator().Sprite();
    return sprite != nullptr ? sprite->pos() : QPoint(-1, -1);
  }

  std::int64_t now_ = 0;
  std::unique_ptr<QWidget> parent_;
  SBoard* board_ = nullptr;
};

TEST_F(BoardAnimationTest, SlidesOnAnAbsoluteScheduleOf500StepsASecond) {
  struct Case {
    int from, to;
    std::int64_t endMs;  // max(|dx|, |dy|) pixels at 2 ms each
  } cases[] = {
      {0, 7, 350},   // a1-h1: 175 pixels in 350 ms
      {0, 9, 50},    // a1-b2: 25 pixels both ways
      {0, 10, 100},  // a1-c2: bends once the y-axis is done
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    now_ = 0;
    ASSERT_TRUE(board_->AnimateMove(c.from, c.to, 12));
    const QPoint start = board_->SquareRect(c.from).topLeft();
    const QPoint end = board_->SquareRect(c.to).topLeft();
    EXPECT_EQ(SpriteAt(), start);
    // A late timer does not slow the piece: the position follows the clock.
    now_ = 20 * kMs;
    board_->Animator().Tick();
    EXPECT_EQ(SpriteAt().x(), start.x() + std::min(10, end.x() - start.x()));
    now_ = (c.endMs - 2) * kMs;
    board_->Animator().Tick();
    EXPECT_TRUE(board_->AnimationBusy(false));
    EXPECT_NE(SpriteAt(), end);
    now_ = c.endMs * kMs;
    board_->Animator().Tick();
    EXPECT_FALSE(board_->AnimationBusy(false));
    // The piece stays shown on its target until the board shows the next
    // position; the squares it touched are redrawn then.
    EXPECT_EQ(SpriteAt(), end);
    EXPECT_EQ(board_->Drawn()[static_cast<std::size_t>(c.from)], 255);
    EXPECT_EQ(board_->Drawn()[static_cast<std::size_t>(c.to)], 255);
    const std::vector<int> redrawn = board_->UpdateSquares();
    EXPECT_NE(std::find(redrawn.begin(), redrawn.end(), c.to), redrawn.end());
    EXPECT_EQ(board_->Animator().Sprite(), nullptr);
  }
}

TEST_F(BoardAnimationTest, ASecondRequestWhileOneRunsIsIgnored) {
  ASSERT_TRUE(board_->AnimateMove(0, 7, 12));
  // Busy: answered as running, nothing new starts.
  EXPECT_TRUE(board_->AnimateMove(1, 18, 10));
  now_ = 350 * kMs;
  board_->Animator().Tick();
  EXPECT_EQ(SpriteAt(), board_->SquareRect(7).topLeft());
  EXPECT_NE(board_->Drawn()[18], 255);
  // An editable board never slides.
  board_->UpdateSquares();
  board_->SetEditable(true);
  EXPECT_FALSE(board_->AnimateMove(0, 7, 12));
}

TEST_F(BoardAnimationTest, AKeyOrLeftClickEndsTheSlideOnItsTarget) {
  struct Case {
    const char* what;
    std::function<void(SBoard*)> input;
  } cases[] = {
      {"key",
       [](SBoard* board) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
         QApplication::sendEvent(board, &key);
       }},
      {"left click",
       [](SBoard* board) {
         SendMouse(board, QEvent::MouseButtonPress, {3, 3});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    now_ = 0;  // the clock stands still: only the input can end the slide
    ASSERT_TRUE(board_->AnimateMove(0, 7, 12));
    QTimer::singleShot(0, board_, [&] { c.input(board_); });
    EXPECT_EQ(WaitForBoardAnimation(parent_.get(), board_), 1);
    EXPECT_FALSE(board_->AnimationBusy(false));
    EXPECT_EQ(SpriteAt(), board_->SquareRect(7).topLeft());
    board_->UpdateSquares();
  }
}

TEST_F(BoardAnimationTest, ASlideThatRunsOutWaitsForNothingAndAnswers0) {
  // A right click is not the user ending the slide; the clock then runs out.
  ASSERT_TRUE(board_->AnimateMove(0, 7, 12));
  QTimer::singleShot(0, board_, [this] {
    SendMouse(board_, QEvent::MouseButtonPress, {3, 3}, Qt::RightButton);
    now_ = 400 * kMs;
  });
  EXPECT_EQ(WaitForBoardAnimation(parent_.get(), board_), 0);
  EXPECT_FALSE(board_->AnimationBusy(false));
  // A game view's step: the move word's squares, then the new position.
  board_->UpdateSquares();
  now_ = 0;
  QTimer::singleShot(0, board_, [this] { now_ = 400 * kMs; });
  EXPECT_EQ(AnimateBoardMove(parent_.get(), board_, MakeMoveWord(1, 18), 10), 1);
  EXPECT_EQ(SpriteAt(), board_->SquareRect(18).topLeft());
}

TEST_F(BoardAnimationTest, DestroyingTheBoardMidSlideEndsTheWait) {
  for (bool fromOutside : {false, true}) {
    SCOPED_TRACE(fromOutside);
    if (board_ == nullptr) {
      board_ = new SBoard(parent_.get(), 0);
      ASSERT_TRUE(board_->SetPieceSetImage(TestPieceSource(kCell)));
      board_->show();
    }
    now_ = 0;
    // From outside the board the image flies over the parent.
    ASSERT_TRUE(fromOutside ? board_->AnimateMove(20, 20, 13, QPoint(-40, 0))
                            : board_->AnimateMove(0, 7, 12));
    EXPECT_EQ(parent_->findChildren<PieceSprite*>(Qt::FindDirectChildrenOnly).size(),
              fromOutside ? 1u : 0u);
    QPointer<SBoard> guard(board_);
    QTimer::singleShot(0, parent_.get(), [this] { delete board_; });
    EXPECT_EQ(WaitForBoardAnimation(parent_.get(), board_), 0);
    EXPECT_TRUE(guard.isNull());
    board_ = nullptr;
    EXPECT_TRUE(parent_->findChildren<PieceSprite*>().empty());
  }
}

}  // namespace
}  // namespace qv::db::testing
