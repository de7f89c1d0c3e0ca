// The academy, the kids academy and the kids room in the running program:
// the launcher and the courses, a drill kept running holds the player in the
// room, the kids room's lesson gives the game back, a rated game holds the
// room, the boards take no move of their own, a new player's kids room game
// is played against a kids opponent, and a tutorial jumped to from the game
// room ends when the player leaves the academy another way.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/users.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "lessons/curriculum/casual_game_manager.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/curriculum/tutorial_panel.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/tutorials/tutorial_editor.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "platform/profile_ini.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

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
    open(kCommandLoadGame, load);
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

// A tutorial left open in the academy closes with the room when another
// player logs in, while its game is still there to show.
TEST_F(LessonRooms, ATutorialLeftOpenInTheAcademyClosesWhenAnotherPlayerLogsIn) {
  const fs::path folder =
      fs::temp_directory_path() / ("qv_academy_left_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "Left Open.TUT", std::ios::binary)
      << "1.\r\n[The first page.\r\n]\r\n2.\r\n[The second page.\r\n]\r\n";
  bool opened = false;
  bool loggedIn = false;
  bool closed = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomAcademy);
    AnswerNextFileDialog({true, "Left Open.TUT", folder.string(), kFileKindTutorial, 0});
    DispatchMenuCommand(TheMainFrame(), kCommandLoadGame, 0);
    opened = CurrentTutorialWindow() != nullptr;
    SwitchRoom(kRoomLobby);
    loggedIn = LogInNewPlayer("Ada", 1200);
    closed = CurrentTutorialWindow() == nullptr && TutorialStateOfRoom(kRoomAcademy) == nullptr;
  }));
  ClearFileDialogAnswers();
  fs::remove_all(folder);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(loggedIn);
  EXPECT_TRUE(closed);
}

// A new player's first kids room game: the player has White, a kids opponent
// from the personalities Black, and the opponent answers the player's move.
TEST_F(LessonRooms, ANewPlayersKidsRoomGameIsPlayedAgainstAKidsOpponent) {
  std::string iniOpponent;
  EngineSlot white, black;
  bool opponentIsAPersonality = false;
  bool answered = false;
  int plies = -1;
  bool playerToMoveAgain = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Pip", 600)) return;
    iniOpponent = GetProfileString(UserIniPath(), "kidsroom", "black_player_name", "", 259);
    SwitchRoom(kRoomKids);
    GameRecord* game = GameOfRoom(kRoomKids);
    if (game == nullptr) return;
    white = game->white;
    black = game->black;
    Personality personality;
    opponentIsAPersonality = ReadPersonality(PersonalitiesFolder(), black.name, personality, 0);
    MoveList list;
    Board88 work = game->board;
    GenerateLegalMoves(work, list, kWhite);
    for (const MoveRecord& move : list)
      if (move.from == 100 && move.to == 68) SubmitMove(game, &move, false, true);
    answered = WaitFor([game] { return MoveCount(game) >= 2; }, 60000);
    plies = MoveCount(game);
    playerToMoveAgain = IsHumanToMove(game);
    SwitchRoom(kRoomLobby);
  }));
  EXPECT_EQ(white.kind, kHumanPlayer);
  EXPECT_EQ(white.name, "Pip");
  EXPECT_EQ(black.kind, kEnginePlayer);
  EXPECT_FALSE(iniOpponent.empty());
  EXPECT_EQ(black.name, iniOpponent);
  EXPECT_TRUE(opponentIsAPersonality) << black.name;
  EXPECT_TRUE(answered);
  EXPECT_EQ(plies, 2);
  EXPECT_TRUE(playerToMoveAgain);
}

// Assisted Mode's jump to a tutorial, left by File > Lobby instead of Back to
// Game: the tutorial closes, the jump is over, and the next visit to the
// academy is an ordinary one with its menu whole.
TEST_F(LessonRooms, LeavingTheAcademyByTheLobbyEndsTheJumpToATutorial) {
  bool jumped = false;
  bool backToGameShown = false;
  int roomAfterLobby = -1;
  bool jumpAfterLobby = true;
  bool tutorialAfterLobby = true;
  bool tutorialOnReturn = true;
  bool loadEnabledOnReturn = false;
  bool menuEnabledOnReturn = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Lea", 1200)) return;
    // The proposal for a new game's first part, as a short tutorial of its own.
    const TutorialPlayerHooks& player = TheTutorialPlayerHooks();
    if (!player.listFolder) return;
    const fs::path folder = player.listFolder(0, 0);
    fs::create_directories(folder);
    std::string pages;
    for (int i = 1; i <= 40; ++i)
      pages += std::to_string(i) + ".\r\n[Page " + std::to_string(i) + ".\r\n]\r\n";
    SwitchRoom(kRoomGame);
    DispatchMenuCommand(TheMainFrame(), kCommandAssistedMode, 0);
    CCasualGameManager& manager = CasualGameManager();
    if (!manager.HasProposal()) return;
    std::ofstream(folder / (manager.ProposalTitle() + ".TUT"), std::ios::binary) << pages;
    QWidget* panel = WindowBySlot(kTutorialPanelSlot);
    auto* jump = panel != nullptr ? panel->findChild<QPushButton*>("JumpToTutorial") : nullptr;
    if (jump == nullptr) return;
    jump->click();
    QWidget* tutorial = CurrentTutorialWindow();
    jumped = CurrentRoomId() == kRoomAcademy && tutorial != nullptr && manager.JumpedFromPlayRoom();
    if (tutorial != nullptr) {
      auto* back = tutorial->findChild<QPushButton*>("backToGame");
      backToGameShown = back != nullptr && back->isVisible();
    }
    DispatchMenuCommand(TheMainFrame(), kLobbyCommand, 0);
    // The menu goes to the lobby in the main loop's next pass.
    WaitFor(
        [] {
          MainLoopPass();
          return CurrentRoomId() == kRoomLobby;
        },
        5000);
    roomAfterLobby = CurrentRoomId();
    jumpAfterLobby = manager.JumpedFromPlayRoom();
    tutorialAfterLobby =
        TutorialStateOfRoom(kRoomAcademy) != nullptr || CurrentTutorialWindow() != nullptr;
    SwitchRoom(kRoomAcademy);
    tutorialOnReturn = CurrentTutorialWindow() != nullptr;
    QAction* load = FindMenuCommand(TheMainFrame()->roomMenu(), kCommandLoadGame);
    loadEnabledOnReturn = load != nullptr && load->isEnabled();
    menuEnabledOnReturn = TheMainFrame()->menuBar()->isEnabled();
    SwitchRoom(kRoomLobby);
  }));
  EXPECT_TRUE(jumped);
  EXPECT_TRUE(backToGameShown);
  EXPECT_EQ(roomAfterLobby, kRoomLobby);
  EXPECT_FALSE(jumpAfterLobby);
  EXPECT_FALSE(tutorialAfterLobby);
  EXPECT_FALSE(tutorialOnReturn);
  EXPECT_TRUE(loadEnabledOnReturn);
  EXPECT_TRUE(menuEnabledOnReturn);
}

}  // namespace
}  // namespace qv
