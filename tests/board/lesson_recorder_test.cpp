// The lesson recorder's texts: the opening page, page breaks, chat lines,
// undo-all, taking the text, and a lesson longer than the old fixed buffer.
// A teacher's steps replayed on a student's board give the same board and
// the same text.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "board_squares.h"
#include "online/teach_lesson.h"
#include "teach_board_fixture.h"

namespace qv {
namespace {

// Page 0 is complete, while page 1 is opened and left open for the steps that follow. The four
// empty ranks are written as one run of 32 here, unlike in the page pictures.
const std::string kOpening =
    "0.\r\n[{F:W}{B:rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR WHITE}\r\n"
    "This is an online teaching lesson. Press NEXT button to begin.]\r\n1.\r\n[";
const std::string kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

class LessonRecorder : public testing::Test {
 protected:
  // Drops the opening by length alone without comparing it. It needs a text at least that long,
  // since substr throws otherwise.
  std::string Written() const { return side_.editor->text.substr(kOpening.size()); }
  TeachRoom room_;
  TeachBoardSide side_;
};

TEST_F(LessonRecorder, TheOpeningPageAndNothingOutsideARoom) {
  EXPECT_EQ(side_.editor->text, kOpening);
  SetCurrentRoomId(4);  // the classroom writes no opening page
  // Starting again replaces the text already written, so the opening page checked above is gone.
  StartTeachScript(side_.editor.get());
  EXPECT_EQ(side_.editor->text, "");
}

// The eighteen marks are chosen to land exactly on the limit: 4 + 18 * 2 = 40, so the page breaks
// right after the last one.
TEST_F(LessonRecorder, FortyFragmentsMakeAPageThatOpensWithTheBoard) {
  // The opening page is four fragments; each mark writes two more.
  const int squares[] = {64, 65, 66, 67, 68, 69, 70, 71, 80, 81, 82, 83, 84, 85, 86, 87, 96, 97};
  std::string expected;
  for (int square : squares) {
    side_.Record(kTeachSetHighlight, square, 2);
    // The low three bits give the file and the bits above the lowest four give the row, counted
    // from rank 8. For 97 that is file 1 and row 6, so "b2".
    expected +=
        "{H:" +
        std::string{static_cast<char>('a' + (square & 7)), static_cast<char>('8' - (square >> 4))} +
        "}{D:1000}";
  }
  // The new page repeats the whole board between {Y:0} and {Y:1}, with all the marks gathered in
  // one command, so it can be shown without the pages before it.
  expected += "\r\n ]\r\n2.\r\n[\r\n{Y:0}{B:" + kStartFen +
              "}{H:a4b4c4d4e4f4g4h4a3b3c3d3e3f3g3h3a2b2}\r\n{Y:1}{D:1000}";
  EXPECT_EQ(Written(), expected);
  // The next page is counted from its own start.
  side_.Record(kTeachFlip);
  // The three openings are pages 0, 1 and 2. A fourth would mean that the count had not restarted
  // at the break.
  EXPECT_EQ(Count(side_.editor->text, ".\r\n["), 3u);
}

TEST_F(LessonRecorder, ThePagePictureHoldsGhostsMarksAndArrows) {
  side_.Record(kTeachPutGhost, kD4, kBQ);
  side_.Record(kTeachSetHighlight, kE4, 4);
  side_.Record(kTeachAddArrow, kG8, kF6, kGreen);
  // Taken after the steps, so that only what the page break itself writes is compared.
  const std::size_t length = side_.editor->text.size();
  NewTeachPage(side_.editor.get());
  EXPECT_EQ(side_.editor->text.substr(length),
            " ]\r\n2.\r\n[\r\n{Y:0}{B:" + kStartFen + "}{G:BQd4}{H2:e4}{A:Gg8f6}\r\n{Y:1}{D:1000}");
}

TEST_F(LessonRecorder, ChatLinesCannotFormCommandsAndTheTeacherOpensPages) {
  // The opening page counts as something written: the first remark opens a
  // page of its own.
  AppendTeachChatLine(side_.editor.get(), "Welcome", true);
  // A board step after "Welcome" means the teacher's next remark must open page 3, whose picture
  // already holds this knight.
  side_.Record(kTeachPutPiece, kD4, kWN);
  AppendTeachChatLine(side_.editor.get(), "Look at {this} [now]", true);
  // Follows another remark by the teacher with no step between, so it stays on the same page.
  AppendTeachChatLine(side_.editor.get(), "and this", true);
  // The false flag marks a line that is not the teacher's. It opens no page, but the teacher's
  // next remark after it does.
  AppendTeachChatLine(side_.editor.get(), "ok}", false);
  AppendTeachChatLine(side_.editor.get(), "next", true);
  const std::string fen = "rnbqkbnr/pppppppp/8/8/3N4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";
  EXPECT_EQ(Written(), " ]\r\n2.\r\n[\r\n{Y:0}{B:" + kStartFen +
                           "}\r\n{Y:1}{D:1000}Welcome\r\n{X:d4}{P:WNd4}{D:1000} ]\r\n3.\r\n[\r\n"
                           "{Y:0}{B:" +
                           fen +
                           "}\r\n{Y:1}{D:1000}Look at (this) (now)\r\nand this\r\nok)\r\n ]\r\n"
                           "4.\r\n[\r\n{Y:0}{B:" +
                           fen + "}\r\n{Y:1}{D:1000}next\r\n");
}

TEST_F(LessonRecorder, UndoAllWritesTheReversalQuietlyThenANewPage) {
  side_.Record(kTeachPutPiece, kD4, kWN);
  side_.Record(kTeachAddArrow, kE2, kE4, kRed);
  side_.Record(kTeachAddArrow, kE2, kE4, kGreen);
  // Returns the number of steps undone. The reversal runs from the last step back: the second
  // arrow is removed and the first colour restored, then that arrow goes, then the piece. One
  // delay follows the whole group instead of one per step.
  EXPECT_EQ(TeachStepToStart(side_.editor.get()), 3);
  EXPECT_EQ(Written(),
            "{X:d4}{P:WNd4}{D:1000}{A:Ce2e4}{D:1000}{A:Ge2e4}{D:1000}"
            "\r\n{Y:0}{R:e2e4}{A:Ce2e4}{R:e2e4}{X:d4}\r\n{Y:1}{D:1000}"
            " ]\r\n2.\r\n[\r\n{Y:0}{B:" +
                kStartFen + "}\r\n{Y:1}{D:1000}");

  // With nothing left to undo the two notices still make a page.
  const std::size_t length = side_.editor->text.size();
  EXPECT_EQ(TeachStepToStart(side_.editor.get()), 0);
  EXPECT_EQ(
      side_.editor->text.substr(length),
      "\r\n{Y:0}\r\n{Y:1}{D:1000} ]\r\n3.\r\n[\r\n{Y:0}{B:" + kStartFen + "}\r\n{Y:1}{D:1000}");
}

// The steps are undone one at a time here, so each reversal carries its own delay, and the
// expected text reads from the last step to the first.
TEST_F(LessonRecorder, UndoTextsPutBackWhatWasThere) {
  side_.Record(kTeachPutGhost, kD4, kBQ);
  side_.Record(kTeachPutPiece, kD4, kWN);      // over the ghost
  side_.Record(kTeachMovePiece, 0, kD4, kE2);  // takes the pawn
  side_.Record(kTeachSetHighlight, kE5, 2);
  // Set directly on the view, so it writes no text and makes no undo step. It is there only to be
  // covered by the next mark.
  side_.view.SetHighlight(kD5, kHighlightFrom);
  side_.Record(kTeachSetHighlight, kD5, 4);  // over a last-move mark
  const std::size_t length = side_.editor->text.size();
  // Undo returns 0 once nothing is left, which ends the loop after the five recorded steps.
  while (side_.editor->undo->Undo() != 0) {
  }
  EXPECT_EQ(side_.editor->text.substr(length),
            "{D:1000}"                  // the last-move mark has no command
            "{H0:e5}{D:1000}"           //
            "{S:e2d4}{P:WPe2}{D:1000}"  //
            "{G:BQd4}{D:1000}"          //
            "{X:d4}{D:1000}");
}

TEST_F(LessonRecorder, StartingPositionAndItsUndo) {
  // Emptying the board first makes the undo text below start from {B:64 WHITE}, 64 empty squares,
  // and put each item back with its own command.
  side_.Record(kTeachRemoveAllPieces);
  side_.Record(kTeachPutPiece, kD4, kWN);
  side_.Record(kTeachPutGhost, kE5, kBQ);
  side_.Record(kTeachSetHighlight, kE4, 2);
  side_.Record(kTeachAddArrow, kD4, kE5, kRed);
  std::size_t length = side_.editor->text.size();
  side_.Record(kTeachStartingPosition);
  EXPECT_EQ(side_.editor->text.substr(length),
            "{R}{C}{O}{F:W}{B:rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR WHITE}\r\n{D:1000}");
  length = side_.editor->text.size();
  side_.editor->undo->Undo();
  EXPECT_EQ(side_.editor->text.substr(length),
            "\r\n{Y:0}{F:W}{B:64 WHITE}\r\n{H:e4}{A:Cd4e5}{P:WNd4}{G:BQe5}\r\n{Y:1}{D:1000}");
}

// The bracket goes only into the copy, while the space before it stays in the running text. That
// is why the second copy ends in two spaces and a bracket, and the later flip follows two spaces.
TEST_F(LessonRecorder, TakingTheTextTwiceClosesBothCopies) {
  ASSERT_TRUE(TakeTeachScript(side_.editor.get()));
  EXPECT_EQ(side_.text, kOpening + " ]");
  ASSERT_TRUE(TakeTeachScript(side_.editor.get()));
  EXPECT_EQ(side_.text, kOpening + "  ]");
  side_.Record(kTeachFlip);
  ASSERT_TRUE(TakeTeachScript(side_.editor.get()));
  EXPECT_EQ(side_.text, kOpening + "  {F:B}{D:1000} ]");
}

TEST_F(LessonRecorder, TheClosingBracketNeverOpensALineOrAPage) {
  // 39 fragments: the opening page, 17 marks and a chat line.
  for (int i = 0; i < 17; ++i)
    side_.Record(kTeachSetHighlight, kE4, i % 2 == 0 ? 2 : 4);
  AppendTeachChatLine(side_.editor.get(), "ok", false);
  ASSERT_EQ(Count(side_.editor->text, ".\r\n["), 2u);
  ASSERT_TRUE(TakeTeachScript(side_.editor.get()));
  // The six characters are "ok", the line break, the space and the bracket. The space keeps the
  // bracket from being the first character of its line.
  EXPECT_EQ(side_.text.substr(side_.text.size() - 6), "ok\r\n ]");
  // The next fragment is still the 40th.
  side_.Record(kTeachFlip);
  EXPECT_EQ(Count(side_.editor->text, ".\r\n["), 3u);
}

TEST_F(LessonRecorder, ALongLessonLosesNothing) {
  // Even moves go from e2 to e4 and odd ones go back, so there is always a piece on the starting
  // square. The assertion also ends the loop if a step is refused.
  int moves = 0;
  while (side_.editor->text.size() < 150000) {
    ASSERT_EQ(
        side_.Record(kTeachMovePiece, 0, moves % 2 == 0 ? kE2 : kE4, moves % 2 == 0 ? kE4 : kE2),
        1);
    ++moves;
  }
  side_.Record(kTeachAddArrow, kG8, kF6, kGreen);
  ASSERT_TRUE(TakeTeachScript(side_.editor.get()));
  EXPECT_GT(side_.text.size(), 150000u);
  // Page pictures place pieces with {B:}, not {S:}, so this count equals the number of moves only
  // if no move was lost or written twice.
  EXPECT_EQ(Count(side_.text, "{S:"), static_cast<std::size_t>(moves));
  EXPECT_NE(side_.text.find("{A:Gg8f6}{D:1000}"), std::string::npos);
  EXPECT_EQ(side_.text.substr(side_.text.size() - 2), " ]");
}

TEST_F(LessonRecorder, AFloodOfStepsStopsAtTheLimitAndStillCloses) {
  const std::string block(60000, 'x');
  // Appends until a block is refused. The two bounds below show that the text never passed the
  // limit and that the refused block really had no room.
  while (AppendTeachText(side_.editor.get(), block) == 1) {
  }
  EXPECT_LE(side_.editor->text.size(), kLessonTextLimit);
  EXPECT_GT(side_.editor->text.size(), kLessonTextLimit - block.size());
  EXPECT_EQ(side_.Record(kTeachPutPiece, kD4, kWN), 1);  // the board goes on
  ASSERT_TRUE(TakeTeachScript(side_.editor.get()));
  EXPECT_EQ(side_.text.substr(side_.text.size() - 2), " ]");
}

TEST_F(LessonRecorder, AStudentsReplayEndsOnTheTeachersBoardAndText) {
  // The session is global, so it is reset to make pending hold this teacher's steps alone.
  TheTeachLesson() = TeachLessonSession{};
  TeachBoardSide teacher(TeachBoardStepCallback);
  teacher.Record(kTeachPutGhost, kD4, kBQ);
  teacher.Record(kTeachMovePiece, 0, kE2, kE4);
  teacher.Record(kTeachAddArrow, kG8, kF6, kGreen);
  teacher.Record(kTeachAddArrow, kG8, kF6, kRed);
  teacher.Record(kTeachSetHighlight, kD5, 4);
  teacher.Record(kTeachRemoveArrow, kE2, kE4);  // none there: written, not kept
  TeachStepBack(teacher.editor.get());
  TeachStepForward(teacher.editor.get());
  teacher.Record(kTeachFlip);
  teacher.Record(kTeachRemoveAllGhosts);
  AppendTeachChatLine(teacher.editor.get(), "Now the start", true);
  teacher.Record(kTeachStartingPosition);
  TeachStepToStart(teacher.editor.get());
  TeachStepToEnd(teacher.editor.get());
  TeachStepBack(teacher.editor.get());
  teacher.Record(kTeachPutGhost, kD4, kBQ);  // after a step back: a new branch
  teacher.Record(kTeachMoveGhost, 0, kD4, kD5);
  // Thirty marks write sixty fragments, more than a page holds, so the replay must also break its
  // pages by count at the same places.
  for (int i = 0; i < 30; ++i)
    teacher.Record(kTeachSetHighlight, kE5, i % 2 == 0 ? 2 : 4);

  TeachBoardSide student;
  // The loop walks pending itself, so a replay must not add to it; the student's side is built
  // without the forwarding callback. The chat line is not among the steps and is slipped in where
  // the teacher wrote it, or the texts would differ.
  for (const TeachStep& step : TheTeachLesson().pending) {
    SCOPED_TRACE(static_cast<int>(step[0]));
    // The chat reaches every participant's board by the chat window.
    if (step[0] == kTeachStartingPosition)
      AppendTeachChatLine(student.editor.get(), "Now the start", true);
    // The first element is the kind of step and the rest are its arguments. The result is not
    // checked for arrow removals, because the one recorded above found no arrow.
    const int result = ReplayTeachStep(student.editor.get(), step[0], step.data() + 1);
    if (step[0] != kTeachRemoveArrow) {
      EXPECT_EQ(result, 1);
    }
  }
  EXPECT_TRUE(Snap(student) == Snap(teacher));
  EXPECT_EQ(student.editor->text, teacher.editor->text);
  EXPECT_GT(Count(teacher.editor->text, ".\r\n["), 3u);
}

TEST_F(LessonRecorder, TheSessionKeepsStepsAndSavesTheLesson) {
  TheTeachLesson() = TeachLessonSession{};
  TeachBoardSide teacher(TeachBoardStepCallback);
  TheTeachLesson().takeTeachScript = [&] {
    TeachEditor* editor = teacher.editor.get();
    // Points the editor's output at the session's own text, which is where SaveLessonScript looks
    // for the lesson.
    editor->textSlot = &TheTeachLesson().lessonText;
    return TakeTeachScript(editor);
  };
  teacher.Record(kTeachPutPiece, kD4, kWN);
  teacher.Record(kTeachRemoveAllArrows);
  TeachLessonSession& session = TheTeachLesson();
  EXPECT_EQ(session.pending,
            (std::vector<TeachStep>{{kTeachPutPiece, kD4, kWN, 0, 0}, {kTeachRemoveAllArrows}}));
  // The code -1 moves the waiting steps to sent. After -3 further down, each new step goes there
  // at once and pending stays empty.
  TeachBoardStepCallback(-1, nullptr, nullptr);
  EXPECT_TRUE(session.pending.empty());
  EXPECT_EQ(session.sent.size(), 2u);
  TeachBoardStepCallback(-3, nullptr, nullptr);  // automatic sending
  teacher.Record(kTeachFlip);
  EXPECT_TRUE(session.pending.empty());
  EXPECT_EQ(session.sent.size(), 3u);
  session.hosting = false;  // a student forwards nothing
  teacher.Record(kTeachFlip);
  EXPECT_EQ(session.sent.size(), 3u);

  QTemporaryDir folder;
  const std::string path = folder.filePath("lesson.txt").toStdString();
  EXPECT_EQ(SaveLessonScript(path), 0);
  // Read in binary mode so that the \r\n pairs arrive unchanged and can be compared with the
  // opening.
  std::ifstream in(path, std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str().substr(0, kOpening.size()), kOpening);
  EXPECT_EQ(saved.str().substr(saved.str().size() - 2), " ]");
  // A successful save empties the session's text. With the hook cleared as well, the next save
  // finds no lesson and returns 305.
  EXPECT_TRUE(session.lessonText.empty());
  session.takeTeachScript = nullptr;
  EXPECT_EQ(SaveLessonScript(path), 305);  // no lesson
  // Text set by hand gets past the check for a missing lesson, so the save fails on the folder
  // that does not exist and returns 303.
  session.lessonText = "0.\r\n[ ]";
  EXPECT_EQ(SaveLessonScript(folder.filePath("no/such/folder/x.txt").toStdString()), 303);
}

}  // namespace
}  // namespace qv
