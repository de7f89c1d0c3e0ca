#include "lessons/ui/rooms/install_academy.h"

#include "app/app_state.h"
#include "app/users.h"
#include "gui/skin/gui_skin.h"
#include "lessons/curriculum/curriculum.h"
#include "lessons/curriculum/curriculum_pages.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/curriculum/diagnostic_results.h"
#include "lessons/ui/curriculum/tutorial_panel.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/tutorials/move_list_viewer.h"
#include "lessons/ui/tutorials/tutorial_editor.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

void InstallLessonRooms() {
  InstallAcademyRoom();
  InstallKidsRooms();
}

namespace {

// The tutorial player in the lesson rooms: started from the curriculum, its
// window shown and closed by the rooms, and the curriculum (or the academy's
// launcher) back when it ends.
void InstallTutorialPlayerLinks() {
  LessonRoomHooks& lessons = TheLessonRoomHooks();
  lessons.tutorialWindow = [](int room) -> QWidget* {
    TutorialState* state = TutorialStateOfRoom(room);
    return state != nullptr ? state->window : nullptr;
  };
  lessons.closeTutorial = [](int room) {
    if (TutorialState* state = TutorialStateOfRoom(room)) CloseTutorial(room, state);
  };
  lessons.startTutorial = [](const TutorialLaunch& launch) {
    StartTutorial(launch.title, launch.startPage, TheMainFrame(), launch.quiz, false,
                  launch.lessonNumber, launch.tutorialNumber, launch.course, launch.list);
  };
  // A curriculum title is edited where the player would read it; a new
  // tutorial (no course) starts with one empty page.
  lessons.startTutorialEditor = [](const TutorialLaunch& launch) {
    const bool file = launch.course < 0;
    StartTutorialEditor(launch.title, launch.startPage, TheMainFrame(), launch.quiz ? 1 : 0,
                        file ? 1 : 0, file ? -1 : launch.lessonNumber, launch.course, launch.list);
  };
  lessons.moveListViewer = [](int room) { return MoveListViewerOfRoom(room); };
  lessons.closeMoveListViewer = [](int room) { CloseMoveListViewer(room); };
  lessons.openMoveListViewer = [](const std::string& file, int voice, int lessonNumber) {
    OpenMoveListViewer(TheMainFrame(), file, voice, lessonNumber);
  };
  lessons.showDiagnosticResults = [](QWidget* owner) { ShowDorwinQuizResults(owner); };
  TutorialPlayerHooks& player = TheTutorialPlayerHooks();
  player.tutorialClosed = [](int room) {
    if (AppClosing() || CurrentRoomId() != room) return;
    // With a proposal panel on, the recommender says what comes next: the
    // jump goes back to the game, the guided tutorials offer their panel.
    const RoomCommandServices& commands = TheRoomCommandServices();
    if (commands.tutorialPanelShown &&
        (commands.tutorialPanelShown(kRoomGame) || commands.tutorialPanelShown(kRoomAcademy))) {
      if (room == kRoomAcademy && commands.tutorialPanelShown(kRoomAcademy))
        ShowWindowSlot(kTutorialPanelSlot, kShowShow);
      return;
    }
    if (room == kRoomAcademy && (AcademyFlags() & kAcademyLauncherMode) != 0)
      ShowAcademyLauncher(true);
    else if (room == kRoomAcademy || room == kRoomKidsAcademy || room == kRoomKids)
      ShowCurriculumWindow(true);
  };
  player.startNextCurriculumItem = [](int /*lessonNumber*/) { LaunchNextCurriculumItem(); };
  // The annotated games: the curriculum makes way for the viewer and comes
  // back when it closes; the kids academy's board is locked again after it.
  MoveListViewerHooks& viewer = TheMoveListViewerHooks();
  viewer.showCurriculumWindow = [] { ShowCurriculumWindow(true); };
  viewer.hideCurriculumWindow = [] { ShowCurriculumWindow(false); };
  viewer.lockKidsAcademyBoard = [] { SetLessonBoardFilter(RoomByIndex(kRoomKidsAcademy), true); };
}

}  // namespace

void InstallAcademy() {
  InstallTutorialRecommender();
  InstallLessonRooms();
  InstallTutorialPlayerLinks();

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
  // A new skin brings its own pictures to the curriculum window.
  SetCurriculumImagesReload(ReloadCurriculumImages);
  // Each user sees their own marks.
  UserHooks& users = TheUserHooks();
  users.afterLogIn = [previous = users.afterLogIn] {
    if (previous) previous();
    RebuildCurriculumPages();
  };
  // A layout change puts the lesson windows back as they were.
  TheRoomCommandServices().lessonWindows = [](bool restore) {
    // The GUI thread's alone (checked in the check build).
    QV_ASSERT_GUI_THREAD();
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
