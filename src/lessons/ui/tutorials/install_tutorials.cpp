#include "lessons/ui/tutorials/install_tutorials.h"

#include <QWidget>

#include "game/ui/game_file_commands.h"
#include "gui/sound/sound_services.h"
#include "lessons/lesson_script.h"
#include "lessons/ui/tutorials/move_list_viewer.h"
#include "lessons/ui/tutorials/tutorial_editor.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

// The curriculum window and the tutorial panel of the academy.

}  // namespace

void InstallTutorials() {
  LessonScriptServices& script = TheLessonScriptServices();
  script.tutorialCommand = RunTutorialCommand;
  script.tutorialKnightExercise = TutorialKnightExerciseShown;

  FileCommandHooks& files = FileCommands();
  files.closeTutorialWindows = [] {
    if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
    for (int room = 0; room < kRoomCount; ++room)
      if (TutorialState* state = TutorialStateOfRoom(room)) CloseTutorial(room, state);
  };
  files.hideTutorialPanels = [] {
    for (int slot : {kTutorialPanelSlot, kCurriculumSlot})
      if (QWidget* window = WindowBySlot(slot)) window->hide();
  };
  files.openTutorial = [](const std::string& path) {
    QWidget* main = WindowBySlot(kMainFrameSlot);
    if (TutorialEditMode())
      StartTutorialEditor(path, 0, main, 0, 1, -1, -1, -1);
    else
      StartTutorial(path, 0, main, false, true, -1, -1, -1, -1);
  };
  // Questions that the editor's Play tries are answered on the board.
  TheTutorialEditorHooks().tutorialBoardHandler = AttachTutorialEditor;

  // The Move List viewer: every stop of the voice, and the main window's
  // close, end its playback timer; a PAUSE in its commentary pauses it.
  TheSoundServices().stopMoveListTimers = StopMoveListTimers;
  TheMainFrameServices().stopMoveListTimers = StopMoveListTimers;
  script.pauseInViewer = PauseViewerForScript;
  // Opening a tutorial file also closes the editor and the room's viewer.
  files.closeTutorialWindows = [previous = files.closeTutorialWindows] {
    if (previous) previous();
    if (QWidget* editor = TutorialEditorWindow()) editor->close();
    CloseMoveListViewer(CurrentRoomId());
  };
}

}  // namespace qv
