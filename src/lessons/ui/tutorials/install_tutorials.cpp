#include "lessons/ui/tutorials/install_tutorials.h"

#include <QWidget>

#include "game/ui/game_file_commands.h"
#include "gui/sound/sound_services.h"
#include "lessons/lesson_script.h"
#include "lessons/ui/tutorials/move_list_viewer.h"
#include "lessons/ui/tutorials/tutorial_editor.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"

namespace qv {

void InstallTutorials() {
  // The Move List viewer: every stop of the voice, and the main window's
  // close, end its playback timer; a PAUSE in its commentary pauses it.
  TheSoundServices().stopMoveListTimers = StopMoveListTimers;
  TheMainFrameServices().stopMoveListTimers = StopMoveListTimers;
  TheLessonScriptServices().pauseInViewer = PauseViewerForScript;
  // Opening a tutorial file also closes the editor and the room's viewer.
  FileCommandHooks& files = FileCommands();
  files.closeTutorialWindows = [previous = files.closeTutorialWindows] {
    if (previous) previous();
    if (QWidget* editor = TutorialEditorWindow()) editor->close();
    CloseMoveListViewer(CurrentRoomId());
  };
}

}  // namespace qv
