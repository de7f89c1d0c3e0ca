#include "lessons/ui/rooms/install_academy.h"

#include "app/users.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

void InstallLessonRooms() {
  InstallAcademyRoom();
  InstallKidsRooms();
}

void InstallAcademy() {
  InstallLessonRooms();

  // The curriculum window is made with the tool windows and goes with them.
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateCurriculumWindow(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    delete TheCurriculumWindow();
  };
  // Each user sees their own marks.
  UserHooks& users = TheUserHooks();
  users.afterLogIn = [previous = users.afterLogIn] {
    if (previous) previous();
    RebuildCurriculumPages();
  };
  // A layout change puts the lesson windows back as they were.
  TheRoomCommandServices().lessonWindows = [](bool restore) {
    static bool tutorialShown = false;
    const int room = CurrentRoomId();
    const auto& window = TheLessonRoomHooks().tutorialWindow;
    QWidget* tutorial = window ? window(room) : nullptr;
    if (!restore) {
      tutorialShown = Shown(tutorial);
    } else if (tutorial != nullptr && tutorialShown) {
      tutorial->show();
    }
  };
}

}  // namespace qv
