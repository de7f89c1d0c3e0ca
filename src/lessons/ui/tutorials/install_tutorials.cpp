#include "lessons/ui/tutorials/install_tutorials.h"

#include <QWidget>

#include "game/ui/game_file_commands.h"
#include "lessons/lesson_script.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

// The curriculum window and the tutorial panel of the academy.
constexpr int kCurriculumWindowSlot = 35;
constexpr int kTutorialPanelSlot = 45;

}  // namespace

void InstallTutorials() {
  LessonScriptServices& script = TheLessonScriptServices();
  script.tutorialCommand = RunTutorialCommand;
  script.tutorialKnightExercise = TutorialKnightExerciseShown;

  FileCommandHooks& files = FileCommands();
  files.closeTutorialWindows = [] {
    if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
    for (int room = 0; room < 19; ++room)
      if (TutorialState* state = TutorialStateOfRoom(room)) CloseTutorial(room, state);
  };
  files.hideTutorialPanels = [] {
    for (int slot : {kTutorialPanelSlot, kCurriculumWindowSlot})
      if (QWidget* window = WindowBySlot(slot)) window->hide();
  };
  files.openTutorial = [](const std::string& path) {
    StartTutorial(path, 0, WindowBySlot(kMainFrameSlot), false, true, -1, -1, 0, 0);
  };
}

}  // namespace qv
