// The three lesson rooms: the academy (room 4), where the courses are taken
// from a launcher and the curriculum window; the kids academy (room 3), the
// children's course with the Master Class certificate; and the kids room
// (room 2), where children play the computer and may switch into a lesson,
// their game kept aside until it ends. The rooms supply the board, menus and
// background, guard against leaving in the middle of a drill and keep the
// academy's current course, which the curriculum window reads.
//
// The tutorial player, the tutorial editor, the Move List viewer and the
// drills are windows of their own; the rooms reach them through
// LessonRoomHooks, filled when those windows are installed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/command_ids.h"
#include "platform/hook_slots.h"

class QWidget;

namespace qv {

struct GameRecord;

// The academy's courses; their titles are texts 60004 + course.
enum AcademyCourse : int {
  kCourseVarek = 0,
  kCourseTobran = 1,
  kCourseQuorvane = 2,
  kCourseKids = 3,
};

// The academy flags.
inline constexpr std::uint32_t kAcademyLauncherMode =
    1;  // a finished lesson returns to the launcher
inline constexpr std::uint32_t kAcademyEditTutorial = 2;  // Load opens a tutorial in the editor
inline constexpr std::uint32_t kAcademySwitching = 4;     // asking whether to give up a drill

// The commands the rooms take.

// The kids tile's buttons (the tile of the 3D navigation page).
inline constexpr int kTileLearnToPlay = 21600;
inline constexpr int kTileSets = 21605;
inline constexpr int kTilePlayAGame = 21610;
inline constexpr int kTileHelpMePlay = 21615;
inline constexpr int kTileStatus = 21620;
inline constexpr int kTileVarek = 21625;
inline constexpr int kTileQuickStart = 21795;
inline constexpr int kTileDrills = 21860;
inline constexpr int kTileRatedGame = 21865;

// How a tutorial is started or edited from the curriculum.
struct TutorialLaunch {
  std::string title;     // the tutorial's file name without ".TUT"
  int startPage = 0;     // a chapter's first page, else 0
  bool quiz = false;     // QUIZ and MASTERS items
  int lessonNumber = 0;  // the selected item's number
  int tutorialNumber = 0;
  int course = -1;  // the curriculum page (-1: no course, a new tutorial)
  int list = -1;    // the list of that page
};

// What the rooms ask of the lesson windows and drills beside them. Every
// entry may be empty: then there is no such window, nothing runs, and a
// start says that it is not there yet.
struct LessonRoomHooks {
  // The room's tutorial window (player or editor); null when none is open.
  std::function<QWidget*(int room)> tutorialWindow;
  std::function<void(int room)> closeTutorial;
  std::function<void(const TutorialLaunch& launch)> startTutorial;
  std::function<void(const TutorialLaunch& launch)> startTutorialEditor;
  // The room's Move List viewer (slot 13 for room 4, 14 for room 3).
  std::function<QWidget*(int room)> moveListViewer;
  std::function<void(int room)> closeMoveListViewer;
  // Opens an annotated game: the file, 6 the tutor's or 7 the author's
  // commentary, the lesson number.
  std::function<void(const std::string& file, int voice, int lessonNumber)> openMoveListViewer;
  // Drills of the curriculum: kind (4 drill, 5 exercise, 12 position,
  // 13 blindfold) and its two values.
  std::function<void(int kind, int valueA, int valueB)> startDrill;
  std::function<void(QWidget* owner)> showDiagnosticResults;
};
LessonRoomHooks& TheLessonRoomHooks();
void VisitSlots(const LessonRoomHooks& table, const SlotVisit& visit);

// --- the academy ---

int CurrentAcademyCourse();
// Sets the course: its background in the current room and the curriculum
// window's title.
void SetAcademyCourse(int course);
std::uint32_t AcademyFlags();
void SetAcademyFlags(std::uint32_t flags, bool on);
void ShowAcademyLauncher(bool show);
bool AcademyLauncherShown();
// The launcher's course buttons: 0, 1 or 2.
void ChooseAcademyCourse(int course);
bool AcademyRoomBusy();
// The academy's lesson commands; 1 when handled.
int AcademyRoomCommand(QWidget* window, int command, std::intptr_t flag);

// Asks whether a running drill, exercise or classic-games drill may end
// before the room is left: false (stay) when the user keeps it, with the main
// menu and the accelerators off until it ends.
bool ConfirmLeavingActivities();

// --- the kids academy and the kids room ---

bool KidsAcademyRoomBusy();
bool KidsRoomBusy();
int KidsAcademyRoomCommand(QWidget* window, int command, std::intptr_t flag);
int KidsRoomCommand(QWidget* window, int command, std::intptr_t flag);
// The kids tile's buttons in each room; 1 when handled.
int KidsAcademyTileCommand(int button);
int KidsRoomTileCommand(int button);
// Hides the game status, shortcuts, captured pieces and advice windows
// while a kids lesson runs.
void HideKidsPanels();

// The kids room's menus: normal play (1) or a rated game (0); null when the
// room is not set up. Called by the game play at the start and end of games.
void SetKidsRoomMenus(int fullMenu);
// The lesson menus (1) or the normal play menus (0).
void SetKidsLessonMenus(bool lesson);
// Lesson mode of the kids room: the game in progress is kept aside and a
// fresh one stands for the lesson; turning it off gives the game back.
void KidsRoomLessonModeOn();
void KidsRoomLessonModeOff();
bool KidsRoomLessonMode();
// True (and message 181 shown) while the game is an unfinished rated game.
bool KidsRatedGameRunning(GameRecord* game);
// A new game of the kids room through New Game Details; null when cancelled.
GameRecord* NewKidsGame(const char* opponent);

// Installs rooms 4, 3 and 2 into the room system.
void InstallLessonRooms();

}  // namespace qv
