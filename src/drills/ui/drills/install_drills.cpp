#include "drills/ui/drills/install_drills.h"

#include "drills/ui/drills/drill_records_dialog.h"
#include "drills/ui/drills/drill_starts.h"
#include "drills/ui/drills/tactic_drill.h"
#include "game/ui/game_file_commands.h"
#include "lessons/curriculum/curriculum.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"

namespace qv {

namespace {

// The curriculum's drill items, each to its own start.
void StartDrillItem(int kind, int valueA, int valueB) {
  QWidget* owner = TheMainFrame();
  switch (kind) {
    case kCurriculumDrill:
      StartCurriculumDrill(owner, valueA, valueB);
      return;
    case kCurriculumExercise:
      StartEndgameDrill(owner, valueA);
      return;
    case kCurriculumPosition:
      StartPositionMemoryDrill(owner, valueA);
      return;
    case kCurriculumBlindfold:
      StartFollowGameDrill(owner, valueA);
      return;
    default:
      return;
  }
}

}  // namespace

void InstallDrills() {
  TheRoomCommandServices().showDrillRecords = ShowDrillRecords;
  TheLessonRoomHooks().startDrill = StartDrillItem;
  FileCommandHooks& file = FileCommands();
  file.curriculumDrillRunning = CurriculumDrillRunning;
  // The hold opens before a question and closes after it.
  file.resumeDrillTimer = BeginDrillClockHold;
  file.pauseDrillTimer = EndDrillClockHold;
  file.cancelCurriculumDrill = CancelCurriculumDrill;
}

}  // namespace qv
