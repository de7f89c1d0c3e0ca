// The Position Search page: the record a search hands on, the refused empty
// board, and what a dropped piece does to the copied position.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

#include "database/ui/board_animation.h"
#include "database/ui/position_search_page.h"
#include "sboard_fixture.h"

namespace qv::db::testing {
namespace {

constexpr int kSearchBoardCell = 20;

// The hooks write what the page hands out into checked_, ran_ and warnings_, and valid_ is the
// answer of the position check. They read the fixture when called, so a test can change valid_
// after SetUp.
class PositionSearchPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = std::make_unique<PositionSearchPage>();
    ASSERT_TRUE(page_->Board()->SetPieceSetImage(TestPieceSource(kSearchBoardCell)));
    PositionSearchHooks hooks;
    hooks.positionIsValid = [this](const PositionRecord& p) {
      checked_ = p;
      return valid_;
    };
    hooks.runQuery = [this](const QueryRecord& q) {
      ran_ = q;
      return 1;
    };
    hooks.includeDeleted = [] { return true; };
    hooks.showWarning = [this](int text, int caption) { warnings_.push_back({text, caption}); };
    page_->SetHooks(std::move(hooks));
    page_->show();
    // Mouse positions are later taken from the board's square rectangles, so the window has to be
    // on screen first. A failure here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
  }

  QPoint BoardCentre(int square) const { return page_->Board()->SquareRect(square).center(); }

  // Drags a piece of the palette (0 white pawn .. 11 black king) to a point
  // of the board.
  void DragFromPalette(int index, QPoint drop) {
    SPiece* piece = page_->Palette(index);
    SendMouse(piece, QEvent::MouseButtonPress, QPoint(4, 4));
    // A failed ASSERT leaves just this helper, and the calling test goes on with its own checks.
    ASSERT_EQ(page_->Board()->Animator().state(), BoardAnimator::kDragging);
    // The drag starts on the palette piece but continues on the board. Events are sent straight to
    // a widget here, so the move and the release must be addressed to the board, in its
    // coordinates.
    SendMouse(page_->Board(), QEvent::MouseMove, drop);
    SendMouse(page_->Board(), QEvent::MouseButtonRelease, drop);
  }

  std::unique_ptr<PositionSearchPage> page_;
  bool valid_ = true;
  std::optional<PositionRecord> checked_;
  std::optional<QueryRecord> ran_;
  std::vector<std::pair<int, int>> warnings_;
};

TEST_F(PositionSearchPageTest, SearchHandsOnTheBoardAndTheSideToMove) {
  page_->InitialPosition();
  for (bool white : {true, false}) {
    SCOPED_TRACE(white);
    page_->WhiteToMove()->setChecked(white);
    // Without the reset, the record of the first round could pass for a search in the second one.
    ran_.reset();
    EXPECT_TRUE(page_->Search());
    ASSERT_TRUE(checked_ && ran_);
    // The side is 1 for White and 0 for Black, both in the position that is checked and in the one
    // that is searched.
    EXPECT_EQ(checked_->side, white ? 1 : 0);
    EXPECT_EQ(ran_->position.side, white ? 1 : 0);
    EXPECT_EQ(ran_->type, kQueryPosition);
    EXPECT_EQ(ran_->includeDeleted, 1u);
    EXPECT_EQ(ran_->position.squares, InitialPositionRecord().squares);
  }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(PositionSearchPageTest, AnEmptyOrRefusedBoardIsNotSearched) {
  struct Case {
    const char* what;
    bool clear;
    // The cleared board runs with a check that would accept it, so the refusal comes from the page
    // itself; the other case has a full board and a check that says no. Both must give the same
    // warning.
    bool valid;
  } cases[] = {{"cleared board", true, true}, {"refused by the position check", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.clear ? page_->ClearPosition() : page_->InitialPosition();
    valid_ = c.valid;
    ran_.reset();
    warnings_.clear();
    EXPECT_FALSE(page_->Search());
    EXPECT_FALSE(ran_.has_value());
    EXPECT_EQ(warnings_, (std::vector<std::pair<int, int>>{{10101, 10102}}));
  }
  // The cleared board keeps White to move and every castling right.
  page_->ClearPosition();
  EXPECT_TRUE(page_->WhiteToMove()->isChecked());
}

TEST_F(PositionSearchPageTest, ADropForgetsEnPassantAndCastling) {
  PositionRecord copied = InitialPositionRecord();
  copied.side = 0;
  copied.enPassant = 28;
  // All four rights are taken away, so the 1s expected after the drop can't come from the copied
  // position.
  copied.whiteKingSide = copied.whiteQueenSide = copied.blackKingSide = 0;
  copied.blackQueenSide = 0;
  page_->SetPosition(copied);
  EXPECT_FALSE(page_->WhiteToMove()->isChecked());

  DragFromPalette(4, BoardCentre(35));  // a white queen to d5
  // Square codes of white pieces lie 9 above the palette index: the pawn is 0 + 9 = 9, the queen 4
  // + 9 = 13. Squares count from a1 by ranks, so d5 is 4 * 8 + 3 = 35.
  EXPECT_EQ(page_->Board()->Position()[35], 13);
  EXPECT_TRUE(page_->Search());
  ASSERT_TRUE(ran_);
  // The drop puts the whole state back to its default: no en passant square and all castling
  // rights set. The search is what makes this visible, since it hands on the full record.
  EXPECT_EQ(ran_->position.enPassant, kNoEnPassant);
  EXPECT_EQ(ran_->position.whiteKingSide, 1);
  EXPECT_EQ(ran_->position.whiteQueenSide, 1);
  EXPECT_EQ(ran_->position.blackKingSide, 1);
  EXPECT_EQ(ran_->position.blackQueenSide, 1);
  EXPECT_EQ(ran_->position.squares[35], 13);
}

TEST_F(PositionSearchPageTest, PiecesDraggedOffTheBoardOrDroppedBesideItAreGone) {
  page_->InitialPosition();
  SBoard* board = page_->Board();
  // The e2 pawn dragged off to the right of the board.
  SendMouse(board, QEvent::MouseButtonPress, BoardCentre(12));
  // 30 pixels past the right edge, at the height of the e2 pawn. The release still goes to the
  // board, which is where the drag is handled.
  const QPoint beside(board->width() + 30, BoardCentre(12).y());
  SendMouse(board, QEvent::MouseMove, beside);
  SendMouse(board, QEvent::MouseButtonRelease, beside);
  EXPECT_EQ(board->Position()[12], 0);
  // A black knight from the palette dropped beside the board adds nothing.
  const int before = static_cast<int>(std::count_if(
      board->Position().begin(), board->Position().end(), [](std::uint8_t s) { return s != 0; }));
  DragFromPalette(7, beside);
  EXPECT_EQ(std::count_if(board->Position().begin(), board->Position().end(),
                          [](std::uint8_t s) { return s != 0; }),
            before);
  // The moving piece is a sprite of its own, so a cancelled drop must remove it as well as leave
  // the squares alone.
  EXPECT_TRUE(page_->findChildren<PieceSprite*>().empty());
}

TEST_F(PositionSearchPageTest, SearchButtonsFollowTheDatabaseAndTheRunningSearch) {
  // With games present one of the two buttons is enabled: Search while nothing runs, Stop while a
  // search runs. Without games both are off.
  struct Case {
    bool games, running, search, stop;
  } cases[] = {
      {false, false, false, false},
      {true, false, true, false},
      {true, true, false, true},
  };
  for (const Case& c : cases) {
    page_->Hooks().canSearch = [&] { return c.games; };
    page_->Hooks().searchRunning = [&] { return c.running; };
    page_->RefreshSearchButtons();
    EXPECT_EQ(page_->SearchButton()->isEnabled(), c.search) << c.games << c.running;
    EXPECT_EQ(page_->StopButton()->isEnabled(), c.stop) << c.games << c.running;
  }
}

TEST_F(PositionSearchPageTest, TheOtherPagesSendTheButtonsCommands) {
  // "Search this position" on the game view: copy its position, then search.
  PositionRecord viewed = InitialPositionRecord();
  // The e2 pawn is moved to e4 (12 to 28) by hand and Black is to move, so the copy differs from
  // the initial position in both squares and side.
  viewed.squares[12] = 0;
  viewed.squares[28] = 9;
  viewed.side = 0;
  // True tells the page that out was filled.
  page_->Hooks().viewerPosition = [&](PositionRecord& out) {
    out = viewed;
    return true;
  };
  EXPECT_TRUE(SendCommand(page_.get(), kCopyFromMovesId));
  EXPECT_FALSE(page_->WhiteToMove()->isChecked());
  // The command goes the same way as the button: it searches what the board shows at that moment,
  // so the copy has to come first.
  EXPECT_TRUE(SendCommand(page_.get(), kSearchButtonId));
  ASSERT_TRUE(ran_);
  EXPECT_EQ(ran_->position.squares, viewed.squares);
  EXPECT_EQ(ran_->position.side, 0);
  // Without a key page the key position is the initial one.
  EXPECT_TRUE(SendCommand(page_.get(), kCopyKeyPositionId));
  // The pawn is back on e2 and White is to move, so nothing of the copied game position remains.
  EXPECT_EQ(page_->Board()->Position()[12], 9);
  EXPECT_TRUE(page_->WhiteToMove()->isChecked());
}

}  // namespace
}  // namespace qv::db::testing
