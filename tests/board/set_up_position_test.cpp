// The "Set Up Board Position" dialog on a real board window with mouse
// events under the offscreen platform: the palette, dragging pieces, Clear
// Board, the side to move, OK refused or kept open, Cancel; and the "Side To
// Move" question.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "board/board_view.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "board/set_up_position.h"
#include "board_fixture.h"
#include "board_squares.h"
#include "game/game_services.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/message_box.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

// The placement the board view shows, in the same notation.
std::string ViewPlacement(const BoardView& view) {
  Board88 shown;
  ClearBoard(shown);
  // The index runs over 128 entries, of which OnBoard picks the real squares. The view answers 255
  // for an empty square where a Board88 holds 0, so 255 is skipped rather than copied; the cleared
  // entry then stays empty.
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && view.PieceAt(square) != 255)
      shown[square] = static_cast<std::uint8_t>(view.PieceAt(square));
  return Placement(shown);
}

// One call of the dialog's callback. The code is 1 for OK and 2 for Cancel or the close box. The
// placement is kept as text because the board itself goes on changing after the call.
struct Completion {
  int code;
  std::string placement;
  int side;
};

// Each test drives one real view and its window with mouse events, then compares three things: the
// edited board_, what the view shows, and the calls and boxes recorded here.
class SetUpDialog : public testing::Test {
 protected:
  void SetUp() override {
    frame_.setStatusEdges(StatusBarEdges(1, 1000));
    view_ = std::make_unique<BoardView>(1);
    // Open hands the dialog no view, so the view has to be made the current one before a dialog is
    // shown.
    SetCurrentBoardView(view_.get());
    view_->SelectBoardSet("Tiny");
    window_ = view_->Window();
    // A fatal failure here makes gtest skip the test body, so no test goes on with a null window.
    // TearDown still runs.
    ASSERT_NE(window_, nullptr);
    window_->resize(400, 400);
    window_->show();
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      boxes_.push_back(text);
      return kIdOk;
    };
  }
  void TearDown() override {
    // The dialog goes first, while the board and view it works on still exist. If it has already
    // deleted itself the QPointer is null, and deleting null does nothing.
    delete dialog_.data();
    Services().ShowMessageBox = {};
    // The current view is unset before the view is destroyed, so that the global pointer never
    // refers to a dead object.
    SetCurrentBoardView(nullptr);
    view_.reset();
  }

  // Opens the dialog on the position as the game room does: the board shows
  // it first. The callback answers `answer` for OK.
  void Open(const char* fen, int mode = 0) {
    // The dialog gets a pointer to this member and edits it in place. Tests can therefore read
    // board_ right after a click, and the member has to outlive the dialog.
    board_ = FromFen(fen);
    view_->SetPosition(&board_);
    dialog_ = ShowSetUpBoardPosition(
        &board_,
        [this](int code, Board88* board, int side) {
          calls_.push_back({code, board != nullptr ? Placement(*board) : "", side});
          // The answer is read when the call comes, so a test can change answer_ between two
          // presses of OK on the same dialog.
          return answer_;
        },
        mode);
    ASSERT_FALSE(dialog_.isNull());
  }

  QPoint At(int square) const {
    // The cast is unchecked and relies on SetUp having chosen a set with a flat display.
    return static_cast<FlatDisplayBoard*>(view_->Display())->SquareCentre(square).toPoint();
  }
  void Click(int square) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(square));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(square));
  }
  // The target is a point, not a square, so a drag can also end off the board. The pointer stops
  // halfway first: from (20, 380) to (20, 180) it passes (20, 280).
  void DragTo(int from, QPoint to) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(from));
    QTest::mouseMove(window_, (At(from) + to) / 2);
    QTest::mouseMove(window_, to);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, to);
  }
  void Drag(int from, int to) { DragTo(from, At(to)); }
  void Press(int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog_->Control(id));
    // A fatal assertion leaves only this helper; the calling test carries on after it. The id is
    // printed because many buttons go through here.
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  bool Checked(int id) const {
    return qobject_cast<QAbstractButton*>(dialog_->Control(id))->isChecked();
  }
  bool Enabled(int id) const { return dialog_->Control(id)->isEnabled(); }
  QString Status() const { return frame_.statusText(0); }

  MainFrame frame_;
  BoardFolder folder_;
  std::unique_ptr<BoardView> view_;
  BoardWindow* window_ = nullptr;
  Board88 board_;
  // Becomes null by itself when the dialog is destroyed, which is how a test sees that the dialog
  // is gone.
  QPointer<SetUpBoardDialog> dialog_;
  // What the callback returns: nonzero accepts the position and ends the editor, 0 keeps the
  // dialog open.
  int answer_ = 1;
  std::vector<Completion> calls_;
  std::vector<std::string> boxes_;
};

TEST_F(SetUpDialog, OpensAsTheBoardsEditorWithMoveChosen) {
  Open("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0);
  EXPECT_EQ(dialog_->windowTitle(), "Set Up Board Position");
  // The button reads "Next" in mode 0; in mode 1 the same button reads "OK".
  EXPECT_EQ(qobject_cast<QPushButton*>(dialog_->Control(kSetUpOk))->text(), "Next");
  EXPECT_EQ(dialog_->Tool(), kToolMove);
  EXPECT_TRUE(Checked(kToolButtonMove));
  EXPECT_EQ(view_->EventHandler(), &SetUpBoardSquareHandler);
  EXPECT_TRUE(Checked(kSetUpWhiteToMove));
  // The grid: two rows of six buttons whose edges overlap by one pixel.
  const QRect wp = dialog_->Control(30400)->geometry();
  const QRect wn = dialog_->Control(30405)->geometry();
  const QRect bp = dialog_->Control(30430)->geometry();
  const QRect del = dialog_->Control(kToolButtonDelete)->geometry();
  // Neighbours share one pixel column. A button 30 wide at x = 10 covers 10 to 39, and the next
  // one starts at 39, which is 10 + 30 - 1.
  EXPECT_EQ(wn.left(), wp.left() + wp.width() - 1);
  EXPECT_EQ(bp.top(), wp.top() + wp.height() - 1);
  // Delete lies in the lower row, directly beneath Move.
  EXPECT_EQ(del.top(), bp.top());
  EXPECT_EQ(del.left(), dialog_->Control(kToolButtonMove)->geometry().left());
}

TEST_F(SetUpDialog, PaletteClicksPlaceReplaceAndTakeAwayPieces) {
  Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  Press(30420);  // white queen
  EXPECT_EQ(dialog_->Tool(), kWhite | kQueen);
  Click(Sq("d4"));
  EXPECT_EQ(board_[Sq("d4")], kWhite | kQueen);
  EXPECT_EQ(view_->PieceAt(Sq("d4")), kWhite | kQueen);
  Click(Sq("d4"));  // the same piece again: taken away
  EXPECT_EQ(board_[Sq("d4")], 0);
  EXPECT_EQ(view_->PieceAt(Sq("d4")), 255);

  Press(30450);  // black queen, then a white queen over it
  Click(Sq("d4"));
  // One click is enough to replace a different piece. Only a click with the piece already on the
  // square empties it.
  Press(30420);
  Click(Sq("d4"));
  EXPECT_EQ(board_[Sq("d4")], kWhite | kQueen);
  EXPECT_EQ(view_->PieceAt(Sq("d4")), kWhite | kQueen);

  Press(30430);  // a black pawn on rank 8 is refused in the status line
  Click(Sq("a8"));
  EXPECT_EQ(board_[Sq("a8")], 0);
  EXPECT_EQ(view_->PieceAt(Sq("a8")), 255);
  EXPECT_EQ(Status(), "You cannot add a pawn on eighth rank.");
  Press(30400);
  Click(Sq("a8"));
  EXPECT_EQ(Status(), "You cannot add a pawn on eighth rank.");

  Press(kToolButtonDelete);
  Click(Sq("e8"));  // a king stays, silently
  EXPECT_EQ(board_[Sq("e8")], kBlack | kKing);
  Click(Sq("d4"));
  EXPECT_EQ(Placement(board_), "4k3/8/8/8/8/8/8/4K3");
  EXPECT_EQ(ViewPlacement(*view_), "4k3/8/8/8/8/8/8/4K3");
}

TEST_F(SetUpDialog, APieceBeyondThirtyTwoOrBeyondAnArmyIsRefused) {
  // All 32 men are on the board, so the queen would be the thirty-third.
  Open("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  Press(30420);
  Click(Sq("e4"));
  EXPECT_EQ(board_[Sq("e4")], 0);
  EXPECT_EQ(Status(), "You cannot have more than 32 pieces on the board.");

  // Sixteen white and fifteen black men pass the count; the material check refuses.
  delete dialog_.data();
  // Without the rook on h8 there are 31 men, and one more makes 32, which is allowed. It would
  // however be White's seventeenth.
  Open("rnbqkbn1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1");
  Press(30405);
  Click(Sq("e4"));
  EXPECT_EQ(board_[Sq("e4")], 0);
  EXPECT_EQ(view_->PieceAt(Sq("e4")), 255);
  EXPECT_EQ(Status(), "You cannot set up an illegal position.");
}

TEST_F(SetUpDialog, DraggingMovesRemovesAndRefuses) {
  Open("4k3/8/8/8/8/8/P7/R3K3 w - - 0 1");
  Drag(Sq("a1"), Sq("a5"));
  EXPECT_EQ(Placement(board_), "4k3/8/8/R7/8/8/P7/4K3");
  EXPECT_EQ(ViewPlacement(*view_), "4k3/8/8/R7/8/8/P7/4K3");
  EXPECT_EQ(view_->HeldPiece(), 255);

  Drag(Sq("a2"), Sq("a1"));  // a pawn never reaches rank 1
  EXPECT_EQ(Status(), "You cannot move a pawn to the first rank.");
  // A refused drop puts the piece back on the square it came from.
  EXPECT_EQ(view_->PieceAt(Sq("a2")), kWhite | kPawn);

  const QPoint outside(1, 1);
  // Makes sure the point really lies off the squares; otherwise the drags below would test an
  // ordinary move.
  ASSERT_EQ(view_->SquareAtPoint(outside.x(), outside.y(), true), 255);
  DragTo(Sq("e1"), outside);  // a king stays on the board
  EXPECT_EQ(Status(), "You cannot remove the King from the board.");
  EXPECT_EQ(board_[Sq("e1")], kWhite | kKing);
  EXPECT_EQ(view_->PieceAt(Sq("e1")), kWhite | kKing);
  DragTo(Sq("a5"), outside);  // any other piece leaves it
  EXPECT_EQ(Placement(board_), "4k3/8/8/8/8/8/P7/4K3");
  EXPECT_EQ(ViewPlacement(*view_), "4k3/8/8/8/8/8/P7/4K3");
  // The refusal about the king is no longer shown once a later drag succeeds.
  EXPECT_TRUE(frame_.statusTextHidden());
}

TEST_F(SetUpDialog, TheCursorShowsWhatAClickWouldDo) {
  Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  auto hover = [this](QPoint point) {
    QTest::mouseMove(window_, point);
    return view_->CursorKind();
  };
  const int hand = hover(At(Sq("e1")));  // Move over a piece: the open hand
  EXPECT_TRUE(hand == kCursorSmallHand || hand == kCursorMediumHand || hand == kCursorLargeHand);
  EXPECT_EQ(hover(At(Sq("d4"))), kCursorArrow);
  Press(30450);
  EXPECT_EQ(hover(At(Sq("d4"))), 27);  // the black queen
  // With a piece tool the cursor is the same over an empty and an occupied square, unlike Move and
  // Delete, which show the arrow where there is nothing to act on.
  EXPECT_EQ(hover(At(Sq("e1"))), 27);
  Press(kToolButtonDelete);
  EXPECT_EQ(hover(At(Sq("e1"))), kCursorRedCross);
  EXPECT_EQ(hover(At(Sq("d4"))), kCursorArrow);
  // Dragging holds the grabbing hand until the drop.
  Press(kToolButtonMove);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(Sq("e1")));
  // Each grabbing hand follows its open hand in the cursor numbering, so adding 1 holds for
  // whichever of the three sizes was found above.
  EXPECT_EQ(view_->CursorKind(), hand + 1);
  // No move event is sent in between: the place of the release alone decides where the king lands.
  // The pointer is then over the king on d1, hence the open hand again.
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(Sq("d1")));
  EXPECT_EQ(view_->CursorKind(), hand);
  EXPECT_EQ(board_[Sq("d1")], kWhite | kKing);
}

TEST_F(SetUpDialog, TheSideInCheckIsTheSideToMove) {
  Open("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_TRUE(Enabled(kSetUpWhiteToMove));
  EXPECT_TRUE(Enabled(kSetUpBlackToMove));
  // From a8 the rook attacks e8 along the empty rank. Black is chosen although the position was
  // opened with White to move, and White can't be picked.
  Drag(Sq("a1"), Sq("a8"));  // check to Black
  EXPECT_TRUE(Checked(kSetUpBlackToMove));
  EXPECT_FALSE(Enabled(kSetUpWhiteToMove));
  Drag(Sq("a8"), Sq("a7"));  // no check: both free again, Black kept
  EXPECT_TRUE(Enabled(kSetUpWhiteToMove));
  EXPECT_TRUE(Checked(kSetUpBlackToMove));
  Press(kSetUpOk);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].code, 1);
  EXPECT_EQ(calls_[0].side, kBlack);
}

TEST_F(SetUpDialog, ClearBoardLeavesTwoKingsAndWhiteToMove) {
  Open("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
  // The check forces Black and disables White, so Clear Board has both a choice and a disabled
  // button to undo.
  Drag(Sq("a1"), Sq("a8"));
  ASSERT_TRUE(Checked(kSetUpBlackToMove));
  Press(kSetUpClearBoard);
  EXPECT_EQ(Placement(board_), "4k3/8/8/8/8/8/8/4K3");
  // The king squares are stored in the board beside the pieces, and clearing has to rewrite them
  // as well.
  EXPECT_EQ(board_[kWhiteKingIndex], kSquareE1);
  EXPECT_EQ(board_[kBlackKingIndex], kSquareE8);
  EXPECT_EQ(ViewPlacement(*view_), "4k3/8/8/8/8/8/8/4K3");
  EXPECT_TRUE(Checked(kSetUpWhiteToMove));
  EXPECT_TRUE(Enabled(kSetUpBlackToMove));
  Press(kSetUpStartingPosition);
  EXPECT_EQ(Placement(board_), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
  // Four castling rights, one bit each, give 1 + 2 + 4 + 8 = 15. The position opened above had
  // none.
  EXPECT_EQ(board_[kCastlingIndex], 15);
}

TEST_F(SetUpDialog, OkWithBothKingsInCheckIsRefusedAndTheDialogStays) {
  // The rook on h8 attacks e8 and the rook on a1 attacks e1, so neither side could be the one to
  // move.
  Open("4k2R/8/8/8/8/8/8/r3K3 w - - 0 1");
  Press(kSetUpOk);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Illegal position: both sides are in check."});
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(dialog_->isVisible());
  // Mending it lets OK through.
  Press(kToolButtonDelete);
  // With h8 empty only White is in check, so White is the side handed to the callback.
  Click(Sq("h8"));
  Press(kSetUpOk);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].placement, "4k3/8/8/8/8/8/8/r3K3");
  EXPECT_EQ(calls_[0].side, kWhite);
}

TEST_F(SetUpDialog, ACallbackAnsweringZeroKeepsItOpenAndAnAcceptingOneEndsTheEditor) {
  Open("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  Press(30415);
  Click(Sq("a1"));
  // The callback is still called with the edited position, but its 0 leaves the dialog, the square
  // handler and the chosen rook in place.
  answer_ = 0;
  Press(kSetUpOk);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].placement, "4k3/8/8/8/8/8/8/R3K3");
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(view_->EventHandler(), &SetUpBoardSquareHandler);
  Click(Sq("h1"));  // still an editor with its tool
  EXPECT_EQ(board_[Sq("h1")], kWhite | kRook);

  Press(30400);  // a refusal in the status line, then OK
  Click(Sq("a8"));
  ASSERT_FALSE(Status().isEmpty());
  answer_ = 1;
  Press(kSetUpOk);
  EXPECT_TRUE(Status().isEmpty());
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[1].placement, "4k3/8/8/8/8/8/8/R3K2R");
  EXPECT_EQ(view_->EventHandler(), nullptr);
  // The dialog is deleted through a deferred event, which has to be delivered by hand here because
  // no event loop runs between these lines.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog_.isNull());
  // The board is the game's again: a click edits nothing.
  Click(Sq("d4"));
  EXPECT_EQ(board_[Sq("d4")], 0);
}

TEST_F(SetUpDialog, CancelAndTheCloseBoxRestoreThePosition) {
  const char* fen = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
  // The game's last move is put aside while the board is an editor.
  view_->SetHighlight(Sq("a1"), kHighlightTo);
  view_->AddArrowFromCode("Ga2a1");
  Open(fen);
  EXPECT_EQ(view_->HighlightAt(Sq("a1")), 0u);
  EXPECT_EQ(view_->Arrows()->count, 0);
  Press(kSetUpClearBoard);
  Press(30450);
  Click(Sq("d5"));
  ASSERT_EQ(Placement(board_), "4k3/8/8/3q4/8/8/8/4K3");
  // A cursor other than the arrow is set so that the check after Cancel proves it was put back.
  view_->SetCursor(kCursorRedCross);
  Press(kSetUpCancel);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].code, 2);
  // Compares the whole board array, not just the placement, so the stored king squares and
  // castling rights must come back too.
  EXPECT_EQ(board_, FromFen(fen));
  EXPECT_EQ(ViewPlacement(*view_), "4k3/8/8/8/8/8/8/R3K3");
  EXPECT_EQ(view_->EventHandler(), nullptr);
  EXPECT_EQ(view_->CursorKind(), kCursorArrow);  // the cursor of before the dialog
  EXPECT_EQ(view_->HighlightAt(Sq("a1")), kHighlightTo);
  EXPECT_EQ(view_->Arrows()->count, 1);

  calls_.clear();
  Open(fen);
  Press(30420);
  Click(Sq("d4"));
  // Closing the window takes the same way out as Cancel: code 2 and the old position.
  dialog_->close();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].code, 2);
  EXPECT_EQ(board_, FromFen(fen));
}

TEST_F(SetUpDialog, ModesStartFromAnEmptyOrTheInitialBoard) {
  // Without a board or without a callback no dialog is opened.
  EXPECT_EQ(ShowSetUpBoardPosition(
                nullptr, [](int, Board88*, int) { return 1; }, 1),
            nullptr);
  EXPECT_EQ(ShowSetUpBoardPosition(&board_, nullptr, 1), nullptr);
  Open("4k3/8/8/3q4/8/8/8/4K3 w - - 0 1", 1);
  EXPECT_EQ(Placement(board_), "4k3/8/8/8/8/8/8/4K3");
  EXPECT_EQ(qobject_cast<QPushButton*>(dialog_->Control(kSetUpOk))->text(), "OK");
  // Open overwrites dialog_, so the first dialog is deleted while the pointer to it is still held.
  delete dialog_.data();
  Open("4k3/8/8/3q4/8/8/8/4K3 w - - 0 1", 2);
  EXPECT_EQ(ViewPlacement(*view_), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
}

// Answers the "Side To Move" dialog once it runs.
void AnswerSideToMove(std::function<void(SideToMoveDialog&)> answer) {
  // The timer fires only when an event loop runs, which is the dialog's own modal loop. Call this
  // before showing the dialog. The answer is copied because this function has returned by then.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<SideToMoveDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

TEST(SideToMove, TheSideInCheckIsChosenAndOkHandsItBack) {
  std::vector<std::string> boxes;
  Services().ShowMessageBox = [&boxes](const std::string& text, unsigned) {
    boxes.push_back(text);
    return kIdOk;
  };
  Board88 board = FromFen("4k3/8/8/8/8/8/8/4R1K1 w - - 0 1");
  board[kBlackKingIndex] = kNoSquare;  // stale king squares are found afresh
  SideToMoveRequest request{&board, kWhite};
  bool whiteEnabled = true;
  AnswerSideToMove([&whiteEnabled](SideToMoveDialog& d) {
    // The state is read while the dialog is up and checked after it has closed.
    whiteEnabled = d.findChild<QWidget*>("4068")->isEnabled();
    QTest::mouseClick(d.findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  EXPECT_EQ(ShowSideToMoveDialog(nullptr, &request), 1);
  // The rook on e1 checks e8 along the open file, so Black replaces the White that was requested.
  EXPECT_EQ(request.side, kBlack);
  EXPECT_FALSE(whiteEnabled);
  EXPECT_EQ(board[kBlackKingIndex], kSquareE8);

  board = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  AnswerSideToMove([](SideToMoveDialog& d) {
    QTest::mouseClick(d.findChild<QAbstractButton*>("4069"), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QPushButton*>("2"), Qt::LeftButton);
  });
  request.side = kWhite;
  EXPECT_EQ(ShowSideToMoveDialog(nullptr, &request), 0);
  // Black was picked before Cancel, yet the request keeps its side: only OK writes it back.
  EXPECT_EQ(request.side, kWhite);

  board = FromFen("4k2R/8/8/8/8/8/8/r3K3 w - - 0 1");
  // No answer is queued here, so the refusal has to come before the dialog runs its loop, or the
  // test would hang.
  EXPECT_EQ(ShowSideToMoveDialog(nullptr, &request), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Illegal position: both sides are in check."});
  EXPECT_EQ(ShowSideToMoveDialog(nullptr, nullptr), 0);
  // The handler refers to the local list of boxes and must not outlive this test.
  Services().ShowMessageBox = {};
}

}  // namespace
}  // namespace qv
