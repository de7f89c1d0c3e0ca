#include "lessons/ui/tutorials/install_tutorials.h"

#include "gui/sound/sound_services.h"
#include "lessons/lesson_script.h"
#include "lessons/ui/tutorials/move_list_viewer.h"
#include "shell/main_frame.h"

namespace qv {

void InstallTutorials() {
  // The Move List viewer: every stop of the voice, and the main window's
  // close, end its playback timer; a PAUSE in its commentary pauses it.
  TheSoundServices().stopMoveListTimers = StopMoveListTimers;
  TheMainFrameServices().stopMoveListTimers = StopMoveListTimers;
  TheLessonScriptServices().pauseInViewer = PauseViewerForScript;
}

}  // namespace qv
