// The teaching board editor driven with real mouse and key events on a real
// board window under the offscreen platform: every tool on the board, the
// rubber band of an arrow, the playback buttons, Enter, and a hidden
// student's copy. With QV_TEACH_SHOTS=<folder> and a real display the test
// also saves a picture of the screen after each tool, for people to look at.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "app/window_table.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "board/lesson_recorder.h"
#include "board/teach_editor.h"
#include "board_fixture.h"
#include "board_squares.h"
#include "game/game_cursor.h"
#include "gui/data/data_slots.h"
#include "gui/skin/gui_skin.h"
#include "online/teach_lesson.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// Puts a board window inside a main frame and opens the set-up dialog on it, so that tests press
// the dialog's buttons and send mouse events to the board. The outcome is then read from three
// places: position_, the view and the dialog's editor.
class TeachEditorWindow : public testing::Test {
 protected:
  void SetUp() override {
    shots_ = qEnvironmentVariable("QV_TEACH_SHOTS");
    // Done before the view and dialog are built, so that they start with the real sets and skin.
    if (!shots_.isEmpty()) UseRealData();
    ResetWindowTable();
    frame_.resize(620, 440);
    RegisterWindow(kMainFrameSlot, &frame_);
    CreateRoomWindow(&frame_);
    SetCurrentRoomId(1);
    holder_ = std::make_unique<CurrentGameHolder>();
    view_ = std::make_unique<BoardView>(1);
    // The dialog call below receives no view, so the current one has to be set before it.
    SetCurrentBoardView(view_.get());
    view_->SelectBoardSet(shots_.isEmpty() ? "Tiny" : "Harbor");
    window_ = view_->Window();
    window_->setParent(&frame_);
    window_->setGeometry(0, 0, 420, 420);
    frame_.show();
    // The lesson is shared by the whole process. Resetting it keeps pending steps and text of an
    // earlier test out of this one.
    TheTeachLesson() = TeachLessonSession{};
    SetInitialPosition(position_);
    dialog_ = ShowTeachSetUpBoard(&position_, TeachBoardStepCallback, &TheTeachLesson().lessonText);
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with a
    // null dialog.
    ASSERT_NE(dialog_, nullptr);
    editor_ = dialog_->Editor();
    if (!shots_.isEmpty()) {
      frame_.move(0, 0);
      dialog_->move(880, 0);
      QTest::qWait(300);
    }
  }
  // The dialog goes first, while the view it is attached to still exists. The current view is
  // cleared before the view is destroyed, so nothing is left pointing at it. A test that deletes
  // the dialog itself must set dialog_ to null, which makes this delete harmless.
  void TearDown() override {
    delete dialog_;
    SetCurrentBoardView(nullptr);
    view_.reset();
    holder_.reset();
    ResetWindowTable();
  }

  // The repository's sets and skin, so that the pictures show what a user sees.
  void UseRealData() {
    folder_ = std::make_unique<QTemporaryDir>();
    QFile::link(QV_SOURCE_DIR "/data", folder_->filePath("Data"));
    CreateAppState(folder_->path().toStdString());
    ScanDatCatalogue();
    LoadStartupSkin(QV_SOURCE_DIR "/data/Skin/Default_skin.ini");
    OpenSkinResourceSlot();
  }
  void Shot(const char* name) {
    // Without a picture folder this returns at once, so ordinary runs neither wait nor write
    // files.
    if (shots_.isEmpty()) return;
    QTest::qWait(200);
    QDir().mkpath(shots_);
    // The whole screen is grabbed, so the dialog appears next to the board. The number restarts
    // with each test, since each has its own fixture: the first picture of the tool test is
    // 01-opened.png.
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QString("%1/%2-%3.png").arg(shots_).arg(++shot_, 2, 10, QChar('0')).arg(name));
  }

  // Asks the display for the centre on each call. The cast requires that the view is showing a
  // flat board.
  QPoint At(int square) const {
    return static_cast<FlatDisplayBoard*>(view_->Display())->SquareCentre(square).toPoint();
  }
  void Click(int square) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(square));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(square));
  }
  // Moves through the halfway point first, so the board sees a drag under way and not just a jump
  // to the end.
  void Drag(int from, QPoint to) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(from));
    QTest::mouseMove(window_, (At(from) + to) / 2);
    QTest::mouseMove(window_, to);
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, to);
  }
  // The id must belong to a visible button. A failed check here only leaves this helper and the
  // test goes on; a disabled button passes both checks, but its click does nothing.
  void Press(int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog_->Control(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isVisible()) << id;
    button->click();
  }
  // Direction counts: an arrow from e4 to e2 does not match e2 to e4. The result points into the
  // view's own slots, so it shows later changes to that slot.
  const BoardArrow* ArrowBetween(int from, int to) const {
    for (const BoardArrow& a : view_->Arrows()->slots)
      if (a.inUse != 0 && a.from == from && a.to == to) return &a;
    return nullptr;
  }

  QString shots_;
  int shot_ = 0;
  std::unique_ptr<QTemporaryDir> folder_;
  BoardFolder boards_;
  QWidget frame_;
  std::unique_ptr<CurrentGameHolder> holder_;
  std::unique_ptr<BoardView> view_;
  BoardWindow* window_ = nullptr;
  // Edited in place by the dialog, which is given its address.
  Board88 position_;
  TeachSetUpDialog* dialog_ = nullptr;
  // Comes from the dialog and must not be used once dialog_ has been deleted.
  TeachEditor* editor_ = nullptr;
};

TEST_F(TeachEditorWindow, EveryToolWorksOnTheBoardAndTheHistoryWalksBackAndForth) {
  EXPECT_EQ(dialog_->height(), 596);
  Shot("opened");

  Press(30405);  // White knight
  Click(kD4);
  EXPECT_EQ(position_[kD4], kWN);
  EXPECT_EQ(view_->PieceAt(kD4), kWN);
  Press(kTeachIdGhostPieces);
  Press(30450);  // Black queen, as a ghost
  Click(kE5);
  EXPECT_EQ(editor_->ghosts[kE5], kBQ);
  EXPECT_EQ(view_->GhostAt(kE5), kBQ);
  Shot("piece-and-ghost");

  // Colour buttons are five ids apart: Colour 3 is 2 * 5 = 10 past Colour 1, and Colour 5 is 4 * 5
  // = 20 past it.
  Press(kTeachIdColour1 + 10);  // Colour 3, red
  Press(kTeachIdThickArrow);
  // An arrow takes two clicks, start and then end. The move between them is what draws the rubber
  // band.
  Click(kG1);
  QTest::mouseMove(window_, At(kF3));
  Click(kF3);
  ASSERT_NE(ArrowBetween(kG1, kF3), nullptr);
  // The style number covers colour and thickness together: 8 here is Colour 3 thick, and 22 below
  // is Colour 5 thin.
  EXPECT_EQ(ArrowBetween(kG1, kF3)->style, 8u);
  Press(kTeachIdColour1 + 20);  // Colour 5
  Press(kTeachIdThinArrow);
  Click(kD4);
  QTest::mouseMove(window_, At(kC6));
  Click(kC6);
  ASSERT_NE(ArrowBetween(kD4, kC6), nullptr);
  EXPECT_EQ(ArrowBetween(kD4, kC6)->style, 22u);
  Shot("arrows");

  Press(kTeachIdHighlight1);
  Click(kD5);
  Press(kTeachIdHighlight2);
  Click(kE4);
  EXPECT_EQ(view_->HighlightAt(kD5), 2u);
  EXPECT_EQ(view_->HighlightAt(kE4), 4u);
  Shot("marks");

  Press(kTeachIdDeleteArrow);
  Click(kG1);
  Click(kF3);
  EXPECT_EQ(ArrowBetween(kG1, kF3), nullptr);
  Press(kTeachIdDeleteHighlight);
  Click(kE4);
  EXPECT_EQ(view_->HighlightAt(kE4), 0u);
  Press(30460);  // Move: a real piece, then the ghost off the board
  Drag(kE2, At(kE4));
  EXPECT_EQ(position_[kE4], kWhite | kPawn);
  EXPECT_EQ(position_[kE2], 0);
  // Two pixels in from the corner is still inside the window but off the squares, and dropping the
  // ghost there removes it.
  Drag(kE5, QPoint(window_->width() - 2, window_->height() - 2));
  EXPECT_EQ(editor_->ghosts[kE5], 0);
  Press(30465);  // Delete
  Click(kB8);
  EXPECT_EQ(position_[kB8], 0);
  Shot("moved-and-deleted");

  EXPECT_FALSE(TheTeachLesson().pending.empty());  // the owner heard every step
  // A copy, because the playback buttons below change position_ itself.
  Board88 teacherEnd = position_;
  Press(kTeachIdToStart);
  Board88 start;
  SetInitialPosition(start);
  EXPECT_EQ(position_, start);
  EXPECT_EQ(view_->Arrows()->count, 0);
  EXPECT_EQ(view_->HighlightAt(kD5), 0u);
  EXPECT_FALSE(dialog_->Control(kTeachIdBack)->isEnabled());
  EXPECT_TRUE(dialog_->Control(kTeachIdForward)->isEnabled());
  Shot("undone-all");
  Press(kTeachIdToEnd);
  EXPECT_EQ(position_, teacherEnd);
  EXPECT_NE(ArrowBetween(kD4, kC6), nullptr);
  EXPECT_FALSE(dialog_->Control(kTeachIdToEnd)->isEnabled());
  Press(kTeachIdBack);
  // The last step was the deletion on b8, so one step back returns just that knight.
  EXPECT_EQ(position_[kB8], kBlack | kKnight);
  Press(kTeachIdFlipBoard);
  Press(kTeachIdStartPosition);
  EXPECT_EQ(position_, start);
  Shot("starting-position");
}

TEST_F(TeachEditorWindow, TheRubberBandFollowsThicknessAndColour) {
  Press(kTeachIdThickArrow);
  Click(kE2);
  QTest::mouseMove(window_, At(kE4));
  ASSERT_NE(ArrowBetween(kE2, kE4), nullptr);
  EXPECT_EQ(ArrowBetween(kE2, kE4)->style, 15u);  // Colour 1, thick
  // Changing thickness or colour restyles the band at once, with no further mouse move, and must
  // not leave a second arrow behind.
  Press(kTeachIdThinArrow);                       // thinner, start kept
  ASSERT_NE(ArrowBetween(kE2, kE4), nullptr);
  EXPECT_EQ(ArrowBetween(kE2, kE4)->style, 7u);
  Press(kTeachIdColour8);
  EXPECT_EQ(ArrowBetween(kE2, kE4)->style, 16u);
  EXPECT_EQ(view_->Arrows()->count, 1);
  EXPECT_EQ(editor_->undo->Count(), 0);  // a band is never recorded
  Shot("rubber-band");
  // The second click turns the band into a recorded arrow: the history grows by one while the
  // number of arrows stays at one.
  Click(kE4);
  EXPECT_EQ(editor_->undo->Count(), 1);
  EXPECT_EQ(view_->Arrows()->count, 1);

  // Clicking the start square twice records nothing and waits again.
  Click(kD4);
  Click(kD4);
  EXPECT_EQ(editor_->undo->Count(), 1);
  EXPECT_EQ(editor_->tool, kTeachToolThinArrow);
  EXPECT_EQ(view_->Arrows()->count, 1);
}

TEST_F(TeachEditorWindow, EnterEscapeAndTheCloseBoxDoNothing) {
  // One recorded step first, so that a Starting Position set off by accident would raise the count
  // to 2.
  Press(kTeachIdRemoveAllPieces);
  ASSERT_EQ(editor_->undo->Count(), 1);
  // With the focus on this button, Enter would normally press it. The keys are sent both to the
  // dialog and to the button.
  dialog_->Control(kTeachIdStartPosition)->setFocus();
  QTest::keyClick(dialog_, Qt::Key_Return);
  QTest::keyClick(dialog_->Control(kTeachIdStartPosition), Qt::Key_Enter);
  QTest::keyClick(dialog_, Qt::Key_Escape);
  dialog_->close();
  EXPECT_EQ(editor_->undo->Count(), 1);  // no Starting Position
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(view_->EventHandler(), &TeachBoardSquareHandler);
}

TEST_F(TeachEditorWindow, TypedMovesWaitUntilTheEditorGoes) {
  EXPECT_TRUE(IsSetUpEditorActive());
  for (char c : std::string("e2e4\r"))
    window_->OnChar(c);
  // The typed move, ended by a carriage return, does not reach the game while the editor is
  // active. The same keys count once the dialog is deleted.
  EXPECT_EQ(MoveCount(holder_->game()), 0);
  delete dialog_;
  dialog_ = nullptr;
  EXPECT_FALSE(IsSetUpEditorActive());
  for (char c : std::string("e2e4\r"))
    window_->OnChar(c);
  EXPECT_EQ(MoveCount(holder_->game()), 1);
}

TEST_F(TeachEditorWindow, AStudentsHiddenCopyLeavesTheBoardAloneAndReplays) {
  dialog_->hide();
  // The handler is called directly with the point packed as y in the high 16 bits and x in the low
  // 16. It must return 0 and leave the click alone while the dialog is hidden.
  EXPECT_EQ(TeachBoardSquareHandler(window_, kBoardLButtonDown, 0,
                                    (At(kD4).y() << 16) | At(kD4).x(), view_->EventHandlerData()),
            0);
  const std::uint8_t step[4] = {kD4, kWN, 0, 0};
  EXPECT_EQ(ReplayTeachStep(dialog_, kTeachPutPiece, step), 1);
  EXPECT_EQ(view_->PieceAt(kD4), kWN);
}

TEST_F(TeachEditorWindow, ClosingHandsOverTheLessonAndTheBoard) {
  Press(kTeachIdFlipBoard);
  delete dialog_;
  dialog_ = nullptr;
  EXPECT_NE(view_->EventHandler(), &TeachBoardSquareHandler);
  // The text belongs to the lesson and not to the dialog, so it can still be read after the
  // delete.
  const std::string& text = TheTeachLesson().lessonText;
  EXPECT_EQ(text.substr(0, 4), "0.\r\n");
  // Deleting the dialog also closes the script, so the closing bracket follows directly after the
  // recorded flip.
  EXPECT_NE(text.find("{F:B}{D:1000} ]"), std::string::npos);
}

}  // namespace
}  // namespace qv
