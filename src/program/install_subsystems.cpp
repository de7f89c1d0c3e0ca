#include "program/install_subsystems.h"

#include "board/board_room.h"
#include "board/panels/install_panels.h"
#include "game/ui/engine_settings.h"
#include "game/ui/game_ui.h"
#include "lessons/ui/install_lessons.h"
#include "mentor/annotator.h"
#include "mentor/ui/install_mentor.h"
#include "reference/ui/install_opening_books.h"
#include "shell/install_shell.h"

namespace qv {

void InstallSubsystems() {
  // The shell first: it sets its tables whole; the others fill single slots.
  InstallShell();
  InstallBoard();
  InstallPanels();
  InstallGameUi();
  InstallEnginePanels();
  InstallEngineSettings();
  InstallOpeningBooks();
  InstallMentor();
  InstallAnnotatorStandIn();
  InstallLessons();
}

}  // namespace qv
