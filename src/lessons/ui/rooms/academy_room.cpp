// Room 4, the academy: a launcher offers the three courses, the curriculum
// window lists their lessons, and the lessons run beside the board.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/menu_ids.h"
#include "app/text_table.h"
#include "board/board_window.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "lessons/curriculum/casual_game_manager.h"
#include "lessons/room_games.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The "to leave" texts are asked when the user leaves a room, the other two when an activity is
// closed within the academy.
constexpr int kTextCancelDrillToLeave = 1096;
constexpr int kTextCancelExerciseToLeave = 1098;
constexpr int kTextCancelDrill = 246;
constexpr int kTextCancelExercise = 247;
constexpr int kFirstCourseText = 60004;
constexpr int kLauncherFirstButton = 5608;
constexpr const char* kAcademyWallpaper = "MarbleLightBrown.bmp";
constexpr const char* kVarekBackground = "Varek.bmp";
// The tutorial window's and the Move List viewer's step buttons.
constexpr int kViewerCommandStop = 4;

// The GUI thread's alone (checked in the check build).
int& ChosenCourse() {
  QV_ASSERT_GUI_THREAD();
  static int course = kCourseQuorvane;
  return course;
}
// The GUI thread's alone (checked in the check build).
std::uint32_t& AcademyFlagBits() {
  QV_ASSERT_GUI_THREAD();
  // These bits outlast a visit to the room; they are changed through SetAcademyFlags and read
  // through AcademyFlags.
  static std::uint32_t flags = 0;
  return flags;
}
// The GUI thread's alone (checked in the check build).
QPointer<QDialog>& OpenCourseLauncher() {
  QV_ASSERT_GUI_THREAD();
  // QPointer turns null by itself when the dialog is deleted, whether by the room's destroy
  // handler or with its parent, the main frame. The isNull tests elsewhere rely on this.
  static QPointer<QDialog> launcher;
  return launcher;
}

// What the room keeps: its busy word and the illegal-move voice it turned off.
struct AcademyRoomData {
  int busy = 0;
  int illegalMoveVoice = 0;
};

// Null while there is no application state or it holds no settings, so callers test the result
// before use.
AppSettings* Settings() {
  AppState* state = TheAppState();
  return state != nullptr ? state->settings.get() : nullptr;
}

// Null until SetUpAcademyRoom has stored its data and again after the room's destroy handler. The
// cast is right only because this room's roomData is given no other type in this file.
AcademyRoomData* Data() {
  RoomInfo* room = RoomByIndex(kRoomAcademy);
  return room != nullptr ? static_cast<AcademyRoomData*>(room->roomData) : nullptr;
}

// An unset hook counts as no panel shown.
bool PanelShown(int room) {
  const auto& shown = TheRoomCommandServices().tutorialPanelShown;
  return shown && shown(room);
}

// Null means either that no hook is installed or that the hook knows no tutorial window for the
// room; callers treat both as no tutorial.
QWidget* TutorialWindow(int room) {
  const auto& window = TheLessonRoomHooks().tutorialWindow;
  return window ? window(room) : nullptr;
}

QWidget* MoveListViewer(int room) {
  const auto& viewer = TheLessonRoomHooks().moveListViewer;
  return viewer ? viewer(room) : nullptr;
}

// Presses a step button of a lesson window by its text.
bool PressButton(QWidget* window, const QString& text) {
  if (window == nullptr) return false;
  // The text must match exactly, and the first usable match is clicked. A child of a hidden window
  // does not count as visible in Qt, so a hidden lesson window is never stepped.
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == text && button->isEnabled() && button->isVisible()) {
      button->click();
      return true;
    }
  return false;
}

// The launcher: a small window with the three courses.
QDialog* MakeLauncher() {
  // The main frame is the parent, so the dialog is deleted with it if the room has not deleted it
  // before.
  auto* dialog = new QDialog(TheMainFrame(), Qt::Dialog);
  dialog->setObjectName("academyLauncher");
  dialog->setWindowTitle("Quorvane Academy");
  dialog->setModal(false);
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(dialog);
  const QImage title = LoadQV256Bitmap("ACADEMY_LAUNCHER_TITLE");
  if (!title.isNull())
    heading->setPixmap(QPixmap::fromImage(title));
  else
    heading->setText("Quorvane Academy");
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading);
  auto* row = new QHBoxLayout;
  const char* const pictures[] = {"ACADEMY_COURSE_VAREK", "ACADEMY_COURSE_TOBRAN",
                                  "ACADEMY_COURSE_QUORVANE"};
  // The order of the pictures must follow the course numbers, because one index picks picture,
  // text and object name. Course 2, for example, gets the third picture, text 60006 and the name
  // "course5610".
  for (int course = 0; course < 3; ++course) {
    auto* button =
        new QPushButton(QString::fromStdString(LoadText(kFirstCourseText + course)), dialog);
    button->setObjectName(QStringLiteral("course%1").arg(kLauncherFirstButton + course));
    const QImage picture = LoadQV256Bitmap(pictures[course]);
    if (!picture.isNull()) {
      button->setIcon(QPixmap::fromImage(picture));
      button->setIconSize(picture.size());
    }
    button->setMinimumHeight(48);
    // The lambda copies the course number, since the loop variable is gone by the time of a click.
    // With the dialog as context the connection ends when the dialog does.
    QObject::connect(button, &QPushButton::clicked, dialog,
                     [course] { ChooseAcademyCourse(course); });
    row->addWidget(button);
  }
  layout->addLayout(row);
  dialog->adjustSize();
  dialog->hide();
  return dialog;
}

// Closes what runs: the tutorial and the annotated game are asked to close,
// then a drill is ended when the user agrees. False when the user keeps a
// drill running.
bool CloseCurrentActivity(int room, bool holdMenuForExercise) {
  // The steps run in a fixed order and nothing is undone: if the user keeps a drill running, a
  // tutorial or viewer asked to close here is not brought back.
  if (QWidget* tutorial = TutorialWindow(room)) tutorial->close();
  if (QWidget* viewer = MoveListViewer(room)) viewer->close();
  FileCommandHooks& hooks = FileCommands();
  if (hooks.curriculumDrillRunning && hooks.curriculumDrillRunning()) {
    // The timer runs while the question stands and is paused again if the answer is no. Anything
    // but Yes, including a closed box, keeps the drill.
    if (hooks.resumeDrillTimer) hooks.resumeDrillTimer();
    if (ShowMessageBox(LoadText(kTextCancelDrill), kMbYesNo | kMbIconQuestion) != kIdYes) {
      if (hooks.pauseDrillTimer) hooks.pauseDrillTimer();
      HoldMainMenu();
      return false;
    }
    if (hooks.cancelCurriculumDrill) hooks.cancelCurriculumDrill();
  }
  if (hooks.endgameDrillOpen && hooks.endgameDrillOpen()) {
    if (ShowMessageBox(LoadText(kTextCancelExercise), kMbYesNo | kMbIconQuestion) != kIdYes) {
      // The parameter governs only this refusal; a refused curriculum drill holds the menu
      // whatever is passed.
      if (holdMenuForExercise) HoldMainMenu();
      return false;
    }
    if (Services().CancelEndgameDrill) Services().CancelEndgameDrill();
  }
  if (hooks.classicDrillOpen && hooks.classicDrillOpen()) {
    if (ShowMessageBox(LoadText(kTextCancelExercise), kMbYesNo | kMbIconQuestion) != kIdYes)
      return false;
    if (hooks.closeClassicDrill) hooks.closeClassicDrill();
  }
  return true;
}

// The open command: a tutorial opens in its window; a game read from a file
// goes on the academy's board.
void OpenIntoAcademy() {
  // Null covers a cancelled dialog and every other case that yields no game for the board, so the
  // room's present game stays.
  GameRecord* loaded = OpenGameFile(nullptr);
  if (loaded == nullptr) return;
  StartLessonRoomGame(kRoomAcademy, loaded);
  // The loaded record belongs to this function and is freed once the room's game has been started
  // from it.
  DestroyGame(loaded);
}

int AcademyStep(QWidget* viewerOrTutorial, bool next) {
  // An open tutorial takes the step even if a viewer was passed in. The result is 1 in every case,
  // so the command counts as handled even when no button could be pressed.
  if (QWidget* tutorial = TutorialWindow(kRoomAcademy)) {
    PressButton(tutorial, next ? "Next >" : "< Back");
    return 1;
  }
  if (viewerOrTutorial != nullptr) {
    // The viewer stops its commentary before it steps.
    SendCommand(viewerOrTutorial, kViewerCommandStop, 0);
    PressButton(viewerOrTutorial, next ? ">" : "<");
  }
  return 1;
}

// The open command opens a tutorial in the editor while the flag stands; its
// file dialog starts among the tutorials (where the last edit was chosen),
// and the other file commands keep their own folder.
void EditTutorialCommand() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // Kept between calls, so the next edit starts where the last one ended.
  static std::string editFolder;
  const std::string previous = FileDialogFolder();
  std::error_code error;
  // The overload with an error code does not throw; a folder that has vanished or can't be read
  // simply gives false, and the tutorials folder is used.
  if (editFolder.empty() || !std::filesystem::is_directory(editFolder, error))
    editFolder = TutorialsFolder();
  SetFileDialogFolder(editFolder);
  // Flag and edit mode must both stand before the file is opened, because the open command is the
  // same one that plays a tutorial. They are taken back right after it, so a later plain load does
  // not land in the editor.
  SetAcademyFlags(kAcademyEditTutorial, true);
  SetTutorialEditMode(true);
  OpenIntoAcademy();
  SetTutorialEditMode(false);
  SetAcademyFlags(kAcademyEditTutorial, false);
  // The dialog's folder must be read before the previous one is put back, or the place the user
  // chose would be lost.
  editFolder = FileDialogFolder();
  SetFileDialogFolder(previous);
}

// The academy button: flag 0 closes the activity (unless the curriculum
// shows); otherwise the curriculum goes, or the activity closes, and the
// launcher shows.
void AcademyButtonCommand(std::intptr_t flag) {
  if (flag == 0) {
    if (!CurriculumWindowVisible()) CloseCurrentActivity(kRoomAcademy, true);
    return;
  }
  if (AcademyLauncherShown()) return;
  if (CurriculumWindowVisible()) {
    ShowCurriculumWindow(false);
  } else {
    // The flag stands only while the activity closes, so code that runs during the close can see
    // it through AcademyFlags. It is cleared before the result is tested, so a refusal does not
    // leave it set.
    SetAcademyFlags(kAcademySwitching, true);
    const bool closed = CloseCurrentActivity(kRoomAcademy, true);
    SetAcademyFlags(kAcademySwitching, false);
    // The user kept a drill running, so the launcher must not cover it.
    if (!closed) return;
  }
  ShowAcademyLauncher(true);
}

void AddAcademyRoomCommands(RoomCommandTable& table) {
  table.Add(kCommandLoadGame, [](QWidget*, int, std::intptr_t) {
    // A plain load must never run as an edit, so the flag is dropped first.
    SetAcademyFlags(kAcademyEditTutorial, false);
    OpenIntoAcademy();
  });
  table.Add(kCommandEditTutorial, [](QWidget*, int, std::intptr_t) { EditTutorialCommand(); });
  table.Add(kCommandNewTutorial, [](QWidget*, int, std::intptr_t) {
    // The user can still refuse here, so nothing is hidden until the close has succeeded.
    if (!CloseCurrentActivity(kRoomAcademy, true)) return;
    ShowAcademyLauncher(false);
    ShowCurriculumWindow(false);
    // A default launch is passed on, since a new tutorial has no title or lesson to start from.
    if (const auto& edit = TheLessonRoomHooks().startTutorialEditor) edit(TutorialLaunch{});
  });
  table.Add(kCommandDiagnosticResults, [](QWidget*, int, std::intptr_t) {
    if (const auto& show = TheLessonRoomHooks().showDiagnosticResults) show(TheMainFrame());
  });
  table.Add(kCommandShowCurriculum,
            [](QWidget*, int, std::intptr_t) { ShowCurriculumWindow(true); });
  table.AddFilter(
      {kCommandNavigationNext, kCommandNavigationBack}, [](QWidget*, int command, std::intptr_t) {
        return AcademyStep(WindowBySlot(kAcademyViewerSlot), command == kCommandNavigationNext);
      });
  table.Add(kCommandNavigationAcademy,
            [](QWidget*, int, std::intptr_t flag) { AcademyButtonCommand(flag); });
}

void SetUpAcademyRoom(RoomInfo* room) {
  // Any menu already on the room record is freed first, as the record owns it and the pointer is
  // about to be replaced.
  delete room->menu;
  room->menu = LoadRoomMenu(kAcademyMenu);
  room->accelerators = LoadRoomAccelerators(kAcademyAccelerators);
  AddAcademyRoomCommands(room->commands);
  room->command = AcademyRoomCommand;
  room->popup = [](QWidget*, int, std::intptr_t) {
    static constexpr PopupMenuItem kWindows[] = {PopupCommand(kCommandNavigationBar),
                                                 PopupCommand(kCommandShortcutsBar)};
    static constexpr PopupMenuItem kPreferences[] = {
        PopupCommand(kCommandChessSet),      PopupCommand(kCommandFlipBoard),
        PopupCommand(kCommandSwitch2D3D),    PopupCommand(kCommandSoundOptions),
        PopupCommand(kCommandBoardSettings), PopupSubmenu(room_popup::kLayouts),
        PopupCommand(kCommandSkin),          PopupCommand(kCommandAvatar),
        PopupCommand(kCommandWallpaper)};
    static constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 0, "Windows");
    static constexpr PopupMenuDef kPreferencesColumn =
        MakePopupMenuDef(kPreferences, 0, "Preferences");
    RunRoomPopup(RoomByIndex(kRoomAcademy), &kWindowsColumn, &kPreferencesColumn, nullptr, nullptr);
  };
  // The lesson windows close first, while the room's data still exists. With keepMenu the menu
  // stays on the record for the caller; otherwise it is freed and the pointer cleared.
  room->destroy = [](RoomInfo* info, bool keepMenu) {
    if (const auto& close = TheLessonRoomHooks().closeTutorial) close(kRoomAcademy);
    if (const auto& close = TheLessonRoomHooks().closeMoveListViewer) close(kRoomAcademy);
    delete static_cast<AcademyRoomData*>(info->roomData);
    info->roomData = nullptr;
    if (!keepMenu) {
      delete info->menu;
      info->menu = nullptr;
    }
    // Deleting through the QPointer also empties it, so a later setup makes a new launcher.
    // Deleting null does nothing.
    delete OpenCourseLauncher().data();
  };
  room->shortcutTile = 0;
  room->tileName.clear();
  room->gradient[0] = 0x5A4830;
  room->gradient[1] = 0x1C140C;
  // Without the service that starts the other board view the command would have nothing to switch
  // to.
  if (room->menu != nullptr && !static_cast<bool>(TheRoomServices().startBoardView))
    SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);
  SetUpRoomBoard(room, kAcademyWallpaper);
  PlayRoomServices& services = ThePlayRoomServices();
  room->secondPicture = kVarekBackground;
  // A game that is already registered for the room is kept; only an empty room gets a default one,
  // with White to move at move 1.
  if (GameOfRoom(kRoomAcademy) == nullptr) {
    GameRecord record;
    InitGameRecord(&record);
    GameRecord* game = CreateGame(record.flags, nullptr, &record.white, &record.black, nullptr,
                                  nullptr, nullptr, kWhite, 1, 0);
    if (!RegisterNewGame(game, kRoomAcademy)) return;
  }
  if (services.blackAtBottom && services.blackAtBottom(room))
    PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 1, 0);
  SetLessonBoardFilter(room, true);
  delete static_cast<AcademyRoomData*>(room->roomData);
  room->roomData = new AcademyRoomData;
  // Reached only when the room has a game. After the early return above the mark stays false, and
  // EnterAcademyRoom runs the setup again.
  room->setUp = true;
  if (OpenCourseLauncher().isNull()) OpenCourseLauncher() = MakeLauncher();
  // Makes the first entry show the launcher; choosing a course clears the flag, and later entries
  // then show the curriculum.
  SetAcademyFlags(kAcademyLauncherMode, true);
}

void EnterAcademyRoom(RoomInfo* room) {
  if (!room->setUp) SetUpAcademyRoom(room);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.netStartup) services.netStartup();
  if (services.requestOnlineNews) services.requestOnlineNews();
  if (services.loadBoardSettings) services.loadBoardSettings(room, "classroom");
  // The voice setting is shared by the whole program, so its value is kept here and put back by
  // LeaveAcademyRoom. Without the room's data there is nowhere to keep it, and the setting is left
  // alone.
  if (AcademyRoomData* data = Data(); data != nullptr && Settings() != nullptr) {
    data->illegalMoveVoice = Settings()->illegalMoveVoice;
    Settings()->illegalMoveVoice = 0;
  }
  // One thing is shown, in this order: an open tutorial, an open viewer, then launcher or
  // curriculum. If a proposal panel is on for the academy or the game room, neither of the last
  // two appears.
  if (QWidget* tutorial = TutorialWindow(kRoomAcademy)) {
    ShowCurriculumWindow(false);
    tutorial->show();
  } else if (QWidget* viewer = MoveListViewer(kRoomAcademy)) {
    ShowCurriculumWindow(false);
    HoldMainMenu();
    viewer->show();
  } else if (!PanelShown(kRoomAcademy) && !PanelShown(kRoomGame)) {
    if ((AcademyFlagBits() & kAcademyLauncherMode) == 0)
      ShowCurriculumWindow(true);
    else
      ShowAcademyLauncher(true);
  }
  ShowWindowSlot(kGameStatusSlot, kShowHideWhileModal);
  if (GameRecord* game = GameOfRoom(kRoomAcademy)) {
    SetCurrentGame(game);
    StartGameEngines(game);
  }
}

int LeaveAcademyRoom(RoomInfo* /*room*/, int /*target*/) {
  // Must come before anything is hidden or stopped: returning 0 refuses the change of room, and
  // the academy then has to stand as it was.
  if (!ConfirmLeavingActivities()) return 0;
  // A tutorial reached from the play room lasts only for the visit: leaving by
  // any other way than Back to Game closes it and ends the jump, as its close
  // box would, so nothing of it waits hidden for the next visit.
  if (CCasualGameManager& manager = CasualGameManager(); manager.JumpedFromPlayRoom()) {
    if (const auto& close = TheLessonRoomHooks().closeTutorial) close(kRoomAcademy);
    manager.SetJumpedFromPlayRoom(false);
  }
  // The window is asked for anew, so a tutorial closed just above is no longer found, while one
  // opened in the academy itself is only hidden and shows again on the next entry.
  if (QWidget* tutorial = TutorialWindow(kRoomAcademy)) tutorial->hide();
  if (QWidget* viewer = MoveListViewer(kRoomAcademy)) {
    // The viewer is told to stop before it is hidden and closed, so its commentary does not run on
    // in another room.
    SendCommand(viewer, kViewerCommandStop, 0);
    viewer->hide();
    if (const auto& close = TheLessonRoomHooks().closeMoveListViewer) close(kRoomAcademy);
  }
  ShowCurriculumWindow(false);
  if (!OpenCourseLauncher().isNull()) OpenCourseLauncher()->hide();
  // The same test as on entry, so a value is put back only where one could have been kept.
  if (AcademyRoomData* data = Data(); data != nullptr && Settings() != nullptr)
    Settings()->illegalMoveVoice = data->illegalMoveVoice;
  // A viewer or a refused question may have held the main menu; the next room must get it
  // released.
  ReleaseMainMenu();
  if (GameRecord* game = GameOfRoom(kRoomAcademy)) StopGameEngines(game);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.resetWebRequests) services.resetWebRequests();
  if (services.netShutdown) services.netShutdown();
  return 1;
}

}  // namespace

LessonRoomHooks& TheLessonRoomHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static LessonRoomHooks hooks;
  return hooks;
}

// A hook added to the table needs its own line here, or the visitor won't see it.
void VisitSlots(const LessonRoomHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, tutorialWindow);
  QV_VISIT_SLOT(visit, table, closeTutorial);
  QV_VISIT_SLOT(visit, table, startTutorial);
  QV_VISIT_SLOT(visit, table, startTutorialEditor);
  QV_VISIT_SLOT(visit, table, moveListViewer);
  QV_VISIT_SLOT(visit, table, closeMoveListViewer);
  QV_VISIT_SLOT(visit, table, openMoveListViewer);
  QV_VISIT_SLOT(visit, table, startDrill);
  QV_VISIT_SLOT(visit, table, showDiagnosticResults);
}

int CurrentAcademyCourse() {
  return ChosenCourse();
}

// The wallpaper is loaded for the current room, not always the academy, because the kids academy
// sets the course through this function too.
void SetAcademyCourse(int course) {
  RoomInfo* room = RoomByIndex(CurrentRoomId());
  const auto& load = ThePlayRoomServices().loadRoomWallpaper;
  if (room != nullptr && load) {
    load(room, course == kCourseVarek ? kVarekBackground : kAcademyWallpaper);
    UpdateRoomBackground(room, false);
  }
  ChosenCourse() = course;
  // Title texts follow each other from 60004, so course 1 takes text 60005. A course outside the
  // range is still stored but leaves the old title standing.
  if (course >= kCourseVarek && course <= kCourseKids)
    SetCurriculumTitle(LoadText(kFirstCourseText + course));
}

std::uint32_t AcademyFlags() {
  return AcademyFlagBits();
}

// Only the given bits change. With bits 1 and 2 set, switching bit 1 off leaves bit 2 as it was.
void SetAcademyFlags(std::uint32_t flags, bool on) {
  AcademyFlagBits() = on ? (AcademyFlagBits() | flags) : (AcademyFlagBits() & ~flags);
}

void ShowAcademyLauncher(bool show) {
  // There is no launcher before the academy's first setup or after its destroy handler, and the
  // call then does nothing, flags included.
  if (OpenCourseLauncher().isNull()) return;
  if (show) {
    // While the academy's proposal panel is on, the launcher appears without changing what the
    // next entry shows.
    if (!PanelShown(kRoomAcademy)) SetAcademyFlags(kAcademyLauncherMode, true);
    if (QWidget* frame = TheMainFrame()) {
      OpenCourseLauncher()->adjustSize();
      // The launcher's own centre is subtracted to get its top left corner. With the frame's
      // centre at (500, 400) and a launcher of 300 by 200, whose centre is (149, 99), it goes to
      // (351, 301). The size must be adjusted first.
      OpenCourseLauncher()->move(frame->geometry().center() -
                                 OpenCourseLauncher()->rect().center());
    }
    OpenCourseLauncher()->show();
    OpenCourseLauncher()->raise();
  } else {
    OpenCourseLauncher()->hide();
  }
}

bool AcademyLauncherShown() {
  return Shown(OpenCourseLauncher().data());
}

void ChooseAcademyCourse(int course) {
  // Hiding the launcher does not touch the launcher mode, so the flag is cleared separately. The
  // course is set before the curriculum shows, so that the window appears with the right title.
  ShowAcademyLauncher(false);
  SetAcademyFlags(kAcademyLauncherMode, false);
  SetAcademyCourse(course);
  ShowCurriculumWindow(true);
}

bool AcademyRoomBusy() {
  const AcademyRoomData* data = Data();
  return data != nullptr && data->busy != 0;
}

// The leave handlers of the academy and both kids rooms ask this first. A drill given up early
// stays cancelled even if a later question is refused.
bool ConfirmLeavingActivities() {
  FileCommandHooks& hooks = FileCommands();
  if (hooks.curriculumDrillRunning && hooks.curriculumDrillRunning()) {
    if (hooks.resumeDrillTimer) hooks.resumeDrillTimer();
    if (ShowMessageBox(LoadText(kTextCancelDrillToLeave), kMbYesNo | kMbIconQuestion) != kIdYes) {
      // The time the question stood counts to the drill.
      if (hooks.pauseDrillTimer) hooks.pauseDrillTimer();
      HoldMainMenu();
      return false;
    }
    if (hooks.cancelCurriculumDrill) hooks.cancelCurriculumDrill();
  }
  if (hooks.endgameDrillOpen && hooks.endgameDrillOpen()) {
    if (ShowMessageBox(LoadText(kTextCancelExerciseToLeave), kMbYesNo | kMbIconQuestion) !=
        kIdYes) {
      HoldMainMenu();
      return false;
    }
    if (Services().CancelEndgameDrill) Services().CancelEndgameDrill();
  }
  if (hooks.classicDrillOpen && hooks.classicDrillOpen()) {
    if (ShowMessageBox(LoadText(kTextCancelExerciseToLeave), kMbYesNo | kMbIconQuestion) !=
        kIdYes) {
      HoldMainMenu();
      return false;
    }
    if (hooks.closeClassicDrill) hooks.closeClassicDrill();
  }
  return true;
}

int AcademyRoomCommand(QWidget* window, int command, std::intptr_t flag) {
  // Returns 0, as for a command nobody handled, when the room has no record.
  RoomInfo* room = RoomByIndex(kRoomAcademy);
  return room != nullptr ? room->commands.Dispatch(window, command, flag) : 0;
}

void InstallAcademyRoom() {
  SetRoomHandlers(kRoomAcademy, RoomHandlers{LeaveAcademyRoom, EnterAcademyRoom});
  // Editing tutorials needs the tutorial editor.
  for (int command : {kCommandEditTutorial, kCommandNewTutorial})
    SetRoomCommandNeed(command,
                       [] { return static_cast<bool>(TheLessonRoomHooks().startTutorialEditor); });
  // The board window reaches the room only through this hook.
  TheBoardWindowHooks().academyRoomBusy = AcademyRoomBusy;
}

}  // namespace qv
