#include "online/ui/lesson_board.h"

#include <QPointer>

#include "board/lesson_recorder.h"
#include "board/teach_editor.h"
#include "chess/board.h"
#include "game/ui/game_file_commands.h"
#include "online/net_menu_interface.h"
#include "online/teach_lesson.h"
#include "platform/gui_thread.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

struct LessonBoards {
  // The positions the editors change in place; each begins as a new game.
  Board88 teacherPosition{};
  Board88 studentPosition{};
  QPointer<TeachSetUpDialog> teacher;
  QPointer<TeachSetUpDialog> student;
};

// The GUI thread's alone (checked in the check build).
LessonBoards& Boards() {
  QV_ASSERT_GUI_THREAD();
  static LessonBoards boards;
  return boards;
}

// Closing an editor hands its last text to the lesson's slot.
void Close(QPointer<TeachSetUpDialog>& dialog) {
  delete dialog.data();
  dialog = nullptr;
}

// A student's board begins anew: a hidden editor over the room's board,
// from the starting position as the teacher's began.
void BeginStudentBoard() {
  LessonBoards& boards = Boards();
  Close(boards.student);
  SetInitialPosition(boards.studentPosition);
  auto* dialog = new TeachSetUpDialog(&boards.studentPosition, nullptr,
                                      &TheTeachLesson().lessonText, WindowBySlot(kMainFrameSlot));
  if (dialog->Editor() == nullptr) {
    delete dialog;
    return;
  }
  dialog->hide();
  StartTeachScript(dialog->Editor());
  boards.student = dialog;
}

void ApplyStudentStep(const TeachStepWire& step) {
  if (TeachSetUpDialog* dialog = Boards().student)
    ReplayTeachStep(dialog->Editor(), step.action, step.data);
}

bool TakeLessonText() {
  LessonBoards& boards = Boards();
  if (boards.teacher) return TakeTeachScript(boards.teacher->Editor());
  if (boards.student) return TakeTeachScript(boards.student->Editor());
  return false;
}

}  // namespace

void OpenTeacherBoard() {
  LessonBoards& boards = Boards();
  if (boards.teacher) return;
  SetInitialPosition(boards.teacherPosition);
  boards.teacher = ShowTeachSetUpBoard(&boards.teacherPosition, TeachBoardStepCallback,
                                       &TheTeachLesson().lessonText);
}

void CloseLessonBoards() {
  LessonBoards& boards = Boards();
  Close(boards.teacher);
  Close(boards.student);
}

bool TeacherBoardOpen() {
  return !Boards().teacher.isNull();
}

bool StudentBoardOpen() {
  return !Boards().student.isNull();
}

void InstallLessonBoards() {
  TeachLessonSession& lesson = TheTeachLesson();
  lesson.beginBoard = BeginStudentBoard;
  lesson.applyStep = ApplyStudentStep;
  lesson.takeTeachScript = TakeLessonText;
  FileCommandHooks& files = FileCommands();
  files.tutorialSession = [] {
    const CNetMenuInterface* net = TheNetMenu();
    return net != nullptr && net->HasLessonBoard();
  };
  files.writeTutorialText = [](const std::string& path) { return SaveLessonScript(path); };
}

}  // namespace qv
