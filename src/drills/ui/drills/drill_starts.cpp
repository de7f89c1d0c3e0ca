#include "drills/ui/drills/drill_starts.h"

#include "gui/dialogs/message_box.h"
#include "lessons/ui/curriculum/curriculum_window.h"

namespace qv {

namespace {

// Until a drill is built its item says so and the curriculum comes back.
void NotReadyYet() {
  ShowMessageBox("This drill is not available yet.", kMbOk);
  ShowCurriculumWindow(true);
}

}  // namespace

void StartEndgameDrill(QWidget* /*owner*/, int /*type*/) {
  NotReadyYet();
}

void StartPositionMemoryDrill(QWidget* /*owner*/, int /*level*/) {
  NotReadyYet();
}

void StartFollowGameDrill(QWidget* /*owner*/, int /*level*/) {
  NotReadyYet();
}

}  // namespace qv
