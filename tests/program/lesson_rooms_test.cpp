// The academy, the kids academy and the kids room in the running program:
// the launcher and the courses, a drill kept running holds the player in the
// room, the kids room's lesson gives the game back, a rated game holds the
// room, and the boards take no move of their own.
#include <QMenuBar>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "board/board_view.h"
#include "chess/board.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/tutorials/tutorial_editor.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

bool MenuHas(int command) {
  MainFrame* frame = TheMainFrame();
  return frame != nullptr && FindMenuCommand(frame->roomMenu(), command) != nullptr;
}

// e2-e4 on the game's board.
void PlayE4(GameRecord* game) {
  MoveList list;
  Board88 work = game->board;
  GenerateLegalMoves(work, list, kWhite);
  for (const MoveRecord& move : list)
    if (move.from == 100 && move.to == 68) AddMove(game, &move);
}

using LessonRooms = RunningProgram;

TEST_F(LessonRooms, TheLauncherChoosesTheCourseAndTheKidsAcademyGivesItBack) {
  bool launcher = false;
  bool curriculum = false;
  std::string title;
  int page = -1;
  int kidsCourse = -1;
  bool kidsOk = false;
  int varekList = 0;
  int courseAfter = -1;
  bool boardTakesClicks = true;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomAcademy);
    launcher = AcademyLauncherShown();
    ChooseAcademyCourse(kCourseTobran);
    curriculum = CurriculumWindowVisible();
    if (CurriculumWindow* window = TheCurriculumWindow()) {
      title = window->windowTitle().toStdString();
      page = window->visiblePage();
    }
    // The academy's board makes no move while no lesson holds it.
    RoomInfo* room = RoomByIndex(kRoomAcademy);
    if (room != nullptr && room->boardView != nullptr && room->boardView->EventHandler()) {
      BoardView* view = room->boardView;
      boardTakesClicks =
          view->EventHandler()(nullptr, kBoardLButtonDown, 0, 0, view->EventHandlerData()) == 0;
    }
    SwitchRoom(kRoomKidsAcademy);
    kidsCourse = CurrentAcademyCourse();
    kidsOk = CurriculumWindowVisible() && TheCurriculumWindow()->okButton()->isVisible();
    // The kids tile's "Varek" button opens the tutor's games.
    KidsAcademyTileCommand(kTileVarek);
    varekList = TheCurriculumWindow() != nullptr
                    ? TheCurriculumWindow()->checkedList(kKidsCurriculumPage)
                    : 0;
    SwitchRoom(kRoomLobby);
    courseAfter = CurrentAcademyCourse();
  }));
  EXPECT_TRUE(launcher);
  EXPECT_TRUE(curriculum);
  EXPECT_EQ(title, "Tobran Harkmoor Attacking Chess");
  EXPECT_EQ(page, kTobranCurriculumPage);
  EXPECT_FALSE(boardTakesClicks);
  EXPECT_EQ(kidsCourse, kCourseKids);
  EXPECT_TRUE(kidsOk);
  EXPECT_EQ(varekList, kListVarekGames);
  EXPECT_EQ(courseAfter, kCourseTobran);
}

// A drill kept running keeps the player in the academy with the menu held;
// giving it up lets the player go.
TEST_F(LessonRooms, LeavingWithADrillKeptStaysInTheRoom) {
  int answer = 0;
  onMessageBox = [&](MessageBoxDialog&) { return answer; };
  int resumes = 0;
  int pauses = 0;
  int cancels = 0;
  int roomAfterNo = -1;
  bool menuHeld = false;
  int roomAfterYes = -1;
  bool menuBack = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomAcademy);
    const FileCommandHooks saved = FileCommands();
    FileCommands().curriculumDrillRunning = [&] { return cancels == 0; };
    FileCommands().resumeDrillTimer = [&] { ++resumes; };
    FileCommands().pauseDrillTimer = [&] { ++pauses; };
    FileCommands().cancelCurriculumDrill = [&] { ++cancels; };
    answer = kIdNo;
    SwitchRoom(kRoomLobby);
    roomAfterNo = CurrentRoomId();
    menuHeld = !TheMainFrame()->menuBar()->isEnabled();
    answer = kIdYes;
    SwitchRoom(kRoomLobby);
    roomAfterYes = CurrentRoomId();
    menuBack = TheMainFrame()->menuBar()->isEnabled();
    FileCommands() = saved;
  }));
  EXPECT_EQ(roomAfterNo, kRoomAcademy);
  EXPECT_TRUE(menuHeld);
  // The drill's clock ran through the question, which then counted to it.
  EXPECT_EQ(resumes, 2);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(roomAfterYes, kRoomLobby);
  EXPECT_TRUE(menuBack);
  const std::string question = "You cannot change rooms while taking a Drill. Cancel the Drill?";
  EXPECT_EQ(std::count(messages.begin(), messages.end(), question), 2);
}

// A lesson in the middle of a kids room game: the game waits aside with its
// moves and players and comes back when the curriculum window is closed.
TEST_F(LessonRooms, TheKidsRoomsLessonGivesTheGameBack) {
  int movesBefore = -1;
  std::string whiteBefore;
  int lessonMoves = -1;
  bool lessonMenu = false;
  bool kidsPage = false;
  int movesAfter = -1;
  std::string whiteAfter;
  bool playMenu = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomKids);
    GameRecord* game = GameOfRoom(kRoomKids);
    if (game == nullptr) return;
    PlayE4(game);
    movesBefore = MoveCount(game);
    whiteBefore = game->white.name;
    DispatchMenuCommand(TheMainFrame(), kCommandShowCurriculum, 0);
    lessonMoves = MoveCount(GameOfRoom(kRoomKids));
    lessonMenu = MenuHas(kCommandMasterClass) && !MenuHas(40007);
    CurriculumWindow* window = TheCurriculumWindow();
    kidsPage = window != nullptr && window->isVisible() &&
               window->visiblePage() == kKidsCurriculumPage &&
               window->checkedList(kKidsCurriculumPage) == kListTutorials;
    if (window != nullptr) window->close();
    GameRecord* back = GameOfRoom(kRoomKids);
    movesAfter = back != nullptr ? MoveCount(back) : -1;
    whiteAfter = back != nullptr ? back->white.name : "";
    playMenu = MenuHas(40007) && !MenuHas(kCommandMasterClass);
  }));
  EXPECT_EQ(movesBefore, 1);
  EXPECT_EQ(lessonMoves, 0);
  EXPECT_TRUE(lessonMenu);
  EXPECT_TRUE(kidsPage);
  EXPECT_EQ(movesAfter, 1);
  EXPECT_EQ(whiteAfter, whiteBefore);
  EXPECT_TRUE(playMenu);
}

// The academy's Load opens a tutorial file in the player, its Edit Tutorial
// the same file in the editor.
TEST_F(LessonRooms, EditTutorialOpensTheFileInTheEditorAndLoadInThePlayer) {
  const fs::path folder =
      fs::temp_directory_path() / ("qv_academy_edit_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "Edit Me.TUT", std::ios::binary)
      << "1.\r\n[The first page.\r\n]\r\n2.\r\n[The second page.\r\n]\r\n";
  struct Opened {
    bool player = false;
    bool editor = false;
    std::string editorCaption;
  };
  Opened load, edit;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomAcademy);
    auto open = [&](int command, Opened& opened) {
      AnswerNextFileDialog({true, "Edit Me.TUT", folder.string(), kFileKindTutorial, 0});
      DispatchMenuCommand(TheMainFrame(), command, 0);
      opened.player = CurrentTutorialWindow() != nullptr;
      if (QWidget* editor = TutorialEditorWindow()) {
        opened.editor = true;
        opened.editorCaption = editor->windowTitle().toStdString();
        editor->close();
      }
      if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
    };
    open(kCommandLoad, load);
    open(kCommandEditTutorial, edit);
  }));
  ClearFileDialogAnswers();
  fs::remove_all(folder);
  EXPECT_TRUE(load.player);
  EXPECT_FALSE(load.editor);
  EXPECT_FALSE(edit.player);
  EXPECT_TRUE(edit.editor);
  EXPECT_EQ(edit.editorCaption, "Edit Me");
  EXPECT_FALSE(TutorialEditMode());  // the flag stands only for that command
}

// While a rated game runs in the kids room the restricted menu stands, the
// tile's "Play a Game" is refused and the room cannot be left.
TEST_F(LessonRooms, ARatedKidsGameHoldsTheRoom) {
  bool restricted = false;
  bool sameGame = false;
  int roomAfter = -1;
  bool fullAgain = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomKids);
    GameRecord* game = GameOfRoom(kRoomKids);
    if (game == nullptr) return;
    SetKidsRoomMenus(0);
    restricted = MenuHas(40025) && !MenuHas(40007);
    game->flags |= kRatedGame;
    KidsRoomTileCommand(kTilePlayAGame);
    sameGame = GameOfRoom(kRoomKids) == game;
    SwitchRoom(kRoomLobby);
    roomAfter = CurrentRoomId();
    game->flags &= ~static_cast<std::uint32_t>(kRatedGame);
    SetKidsRoomMenus(1);
    fullAgain = MenuHas(40007);
    SwitchRoom(kRoomLobby);
  }));
  EXPECT_TRUE(restricted);
  EXPECT_TRUE(sameGame);
  EXPECT_EQ(roomAfter, kRoomKids);
  EXPECT_TRUE(fullAgain);
  const std::string rated =
      "You are playing a rated game right now and must finish it before you can do something "
      "else.";
  EXPECT_GE(std::count(messages.begin(), messages.end(), rated), 2);
}

}  // namespace
}  // namespace qv
