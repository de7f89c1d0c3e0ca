// What the running program does once every subsystem is plugged in: its menu
// commands, the end-of-game timer, Pause, the flag fall during a promotion,
// the room the game rules see, and the mentor's commands and About the Engine
// reaching the windows they are for.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "anim3d/root_menu.h"
#include "anim3d/start_page.h"
#include "board/board_view.h"
#include "board/panels/game_status_window.h"
#include "board/promotion_chooser.h"
#include "board/set_up_position.h"
#include "chess/board.h"
#include "game/engine/engine_player.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/pgn_reader.h"
#include "game/ui/game_commands.h"
#include "gui/dialogs/file_dialog.h"
#include "mentor/ui/windows/solve_for_mate.h"
#include "net/net_startup.h"
#include "platform/qt/modality.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kExitCommand = 40011;

// Every command of a menu and its popups with whether it is enabled.
void CollectCommands(QMenu* menu, std::map<int, bool>& out) {
  for (QAction* action : menu->actions()) {
    if (QMenu* popup = action->menu())
      CollectCommands(popup, out);
    else if (!action->isSeparator() && action->data().isValid())
      out[action->data().toInt()] = action->isEnabled();
  }
}

std::map<int, bool> RoomCommands() {
  std::map<int, bool> commands;
  MainFrame* frame = TheMainFrame();
  if (frame != nullptr && frame->roomMenu() != nullptr)
    CollectCommands(frame->roomMenu(), commands);
  return commands;
}

void Wait(int ms, const std::function<bool()>& done = {}) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms && !(done && done()))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Each of these does nothing visible until its subsystem, window or file is
// there; the play rooms show them greyed.
constexpr int kNotBuiltYet[] = {40, 40167, 40039, 40136, 40138, 40318, 40140, 40280, 40139, 40317};

// Every command of a play room's menu: greyed when it cannot work yet, and
// otherwise taken by a handler when chosen (its dialogs cancelled, its
// questions answered No).
void CheckPlayRoomMenu(int room, const char* name, std::size_t minimumCommands = 80,
                       std::size_t minimumEnabled = 40) {
  SwitchRoom(room);
  ASSERT_EQ(CurrentRoomId(), room);
  const std::map<int, bool> commands = RoomCommands();
  ASSERT_GT(commands.size(), minimumCommands) << name;
  for (int command : kNotBuiltYet) {
    const auto found = commands.find(command);
    if (found != commands.end()) {
      EXPECT_FALSE(found->second) << name << " " << command;
    }
  }
  std::vector<int> enabled;
  for (const auto& [command, on] : commands)
    if (on && command != kLobbyCommand) enabled.push_back(command);
  EXPECT_GT(enabled.size(), minimumEnabled) << name;
  for (int command : enabled) {
    EXPECT_TRUE(RoomCommandReady(command)) << name << " " << command;
    EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), command, 0), 1) << name << " " << command;
    // A modeless editor the command opened is cancelled like the dialogs.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* editor = qobject_cast<SetUpBoardDialog*>(window); editor && editor->isVisible())
        editor->reject();
    // So is the Solve For Mate window.
    CloseSolveForMate();
    // Quick Hint holds the main window in its modal state until the mentor
    // has answered.
    Wait(5000, [] { return ModalDepth() == 0; });
    EXPECT_EQ(ModalDepth(), 0) << name << " " << command;
    ASSERT_NE(TheMainFrame(), nullptr) << command;
    if (CurrentRoomId() != room) SwitchRoom(room);
  }
  // The way back to the lobby last.
  EXPECT_EQ(commands.count(kLobbyCommand), 1u);
  EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), kLobbyCommand, 0), 1);
  // The navigation hands the choice to the menu, which goes to the lobby in
  // the main loop's next pass.
  EXPECT_TRUE(WaitFor(
      [] {
        MainLoopPass();
        return CurrentRoomId() == kRoomLobby;
      },
      5000));
}

using ProgramMenus = RunningProgram;

TEST_F(ProgramMenus, EveryPlayRoomCommandIsGreyedOrTakenByAHandler) {
  std::vector<std::string> exitQuestions;
  onMessageBox = [&](MessageBoxDialog& box) {
    if (box.Text().contains("Exit")) exitQuestions.push_back(box.Text().toStdString());
    return 0;
  };
  ASSERT_TRUE(Run([] {
    CheckPlayRoomMenu(kRoomGame, "game room");
    CheckPlayRoomMenu(kRoomSetupBoard, "set-up room");
  }));
  // Exit asked its question twice and the program stayed.
  EXPECT_EQ(exitQuestions.size(), 2u);
}

// The lesson rooms' menus (the academy, the kids academy, the kids room)
// under the same rule as the play rooms'.
TEST_F(ProgramMenus, EveryLessonRoomCommandIsGreyedOrTakenByAHandler) {
  std::vector<int> roomsEntered;
  ASSERT_TRUE(Run([&] {
    for (const auto& [room, name, commands, enabled] :
         {std::tuple{kRoomAcademy, "academy", 25u, 12u},
          std::tuple{kRoomKidsAcademy, "kids academy", 20u, 10u},
          std::tuple{kRoomKids, "kids room", 50u, 25u}}) {
      CheckPlayRoomMenu(room, name, commands, enabled);
      roomsEntered.push_back(room);
    }
  }));
  EXPECT_EQ(roomsEntered.size(), 3u);
}

// The ranked-play room's menu under the same rule.
TEST_F(ProgramMenus, EveryRankedPlayRoomCommandIsGreyedOrTakenByAHandler) {
  bool entered = false;
  ASSERT_TRUE(Run([&] {
    CheckPlayRoomMenu(kRoomTournament, "ranked-play room", 35u, 20u);
    entered = true;
  }));
  EXPECT_TRUE(entered);
}

// The puzzle room's menu under the same rule; saving a puzzle is never
// offered, and each puzzle command makes a new puzzle.
TEST_F(ProgramMenus, EveryPuzzleRoomCommandIsGreyedOrTakenByAHandler) {
  std::map<int, bool> commands;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomPuzzle);
    commands = RoomCommands();
    CheckPlayRoomMenu(kRoomPuzzle, "puzzle room", 35u, 20u);
  }));
  EXPECT_FALSE(commands[40144]);
  for (int command = 40262; command <= 40271; ++command)
    EXPECT_TRUE(commands[command]) << command;
  EXPECT_TRUE(commands[40261]);
}

using ProgramGames = RunningProgram;

// The lobby's board window shows the start page, not a board under it; the
// play rooms show their board.
TEST_F(ProgramGames, TheLobbyShowsItsRoomsAndThePlayRoomsTheirBoard) {
  bool boardInLobby = true;
  bool boardInGameRoom = false;
  ASSERT_TRUE(Run([&] {
    boardInLobby = RootMenu() == nullptr || RootMenu()->StartPage() == nullptr;
    SwitchRoom(kRoomGame);
    QWidget* board = WindowBySlot(kBoardSlot);
    boardInGameRoom = board != nullptr && board->isVisible() && board->width() > 64;
  }));
  EXPECT_FALSE(boardInLobby);
  EXPECT_TRUE(boardInGameRoom);
}

// A play room holds the socket layer while it is the current room: its
// users go up by one on entering and back on leaving, whichever room.
TEST_F(ProgramGames, APlayRoomHoldsTheNetworkWhileItIsTheCurrentRoom) {
  std::vector<std::pair<int, int>> held;  // room, users while in it
  int afterLeaving = -1;
  ASSERT_TRUE(Run([&] {
    FileDialogAnswer cancel;
    cancel.chosen = false;
    AnswerNextFileDialog(cancel);
    if (!LogInNewPlayer("Net", 1200)) return;
    const int before = NetUserCount();
    for (int room : {kRoomGame, kRoomPuzzle, kRoomDatabase}) {
      SwitchRoom(room);
      held.emplace_back(room, NetUserCount() - before);
      SwitchRoom(kRoomLobby);
    }
    afterLeaving = NetUserCount() - before;
  }));
  ASSERT_EQ(held.size(), 3u);
  for (const auto& [room, users] : held)
    EXPECT_EQ(users, 1) << "room " << room;
  EXPECT_EQ(afterLeaving, 0);
}

// Where no 3D board can start (these tests run without OpenGL), a new
// player's lobby opens on the start room's flat set with the start page's
// big buttons as the way in, and no message tells of the 3D set the layout
// names.
TEST_F(ProgramGames, WithoutOpenGLTheLobbyOpensQuietlyOnItsFlatSet) {
  std::string set;
  bool flat = false, bigButtons = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Flat", 1200)) return;
    SwitchRoom(kRoomGame);
    SwitchRoom(kRoomLobby);
    MainLoopPass();
    const RoomInfo* lobby = RoomByIndex(kRoomLobby);
    if (lobby == nullptr || lobby->boardView == nullptr) return;
    set = lobby->boardView->BoardSet().displayName;
    flat = lobby->boardView->Display() != nullptr && lobby->boardView->Display()->IsFlatSet();
    const sPageMain* page = RootMenu() != nullptr ? RootMenu()->StartPage() : nullptr;
    bigButtons = page != nullptr && page->playGroup->mainButton->state != kItemInactive;
  }));
  EXPECT_EQ(set, "Harbor");
  EXPECT_TRUE(flat);
  EXPECT_TRUE(bigButtons);
  EXPECT_EQ(messages, std::vector<std::string>{});
}

// The database room shows its window in place of a board, with its own menu;
// without a database the open dialog asks first, and the window goes when
// the room is left.
TEST_F(ProgramGames, TheDatabaseRoomShowsItsWindowAndMenu) {
  bool shown = false;
  bool hiddenAfter = false;
  int width = 0;
  int roomWidth = 0;
  QSize frameMinimum;
  std::map<int, bool> commands;
  ASSERT_TRUE(Run([&] {
    FileDialogAnswer cancel;
    cancel.chosen = false;
    AnswerNextFileDialog(cancel);
    SwitchRoom(kRoomDatabase);
    QWidget* window = WindowBySlot(3);
    shown = CurrentRoomId() == kRoomDatabase && window != nullptr && window->isVisible();
    width = window != nullptr ? window->width() : 0;
    roomWidth = TheRoomWindow() != nullptr ? TheRoomWindow()->width() : 0;
    if (MainFrame* frame = TheMainFrame()) frameMinimum = frame->minimumSize();
    commands = RoomCommands();
    SwitchRoom(kRoomLobby);
    hiddenAfter = window != nullptr && !window->isVisible();
  }));
  EXPECT_TRUE(shown);
  // The room less its margins: wide, and nothing cut off at the right.
  EXPECT_EQ(width, roomWidth - 20);
  EXPECT_GE(width, 700);
  // The frame is held so that the window keeps its minimum, as far as the
  // screen allows.
  EXPECT_GT(frameMinimum.width(), 320);
  EXPECT_GT(frameMinimum.height(), 280);
  EXPECT_TRUE(hiddenAfter);
  EXPECT_TRUE(commands[40105]);   // New Database
  EXPECT_TRUE(commands[40100]);   // Open Database
  EXPECT_FALSE(commands[40101]);  // Close Database: none is open
  EXPECT_FALSE(commands[40108]);  // Delete Selected Games: nothing selected
}

// The rules of the game layer ask which room they run in.
TEST_F(ProgramGames, TheGameRulesSeeTheRoomThatIsShown) {
  std::vector<int> seen;
  ASSERT_TRUE(Run([&] {
    seen.push_back(PlayOptions().currentRoom);
    SwitchRoom(kRoomGame);
    seen.push_back(PlayOptions().currentRoom);
    SwitchRoom(kRoomSetupBoard);
    seen.push_back(PlayOptions().currentRoom);
    SwitchRoom(kRoomLobby);
    seen.push_back(PlayOptions().currentRoom);
  }));
  EXPECT_EQ(seen, (std::vector<int>{kRoomLobby, kRoomGame, kRoomSetupBoard, kRoomLobby}));
}

// A finished tournament game is handed on by the end-of-game timer, which
// must really fire in the running program.
TEST_F(ProgramGames, TheEndOfGameTimerFires) {
  bool startedRunning = false;
  bool stillRunning = true;
  ASSERT_TRUE(Run([&] {
    GameRecord* game = CreateGame(kTournamentGame, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
    FinishGame(game, 10);
    startedRunning = EndOfGameTimerRunning();
    Wait(3000, [] { return !EndOfGameTimerRunning(); });
    stillRunning = EndOfGameTimerRunning();
    DestroyGame(game);
  }));
  EXPECT_TRUE(startedRunning);
  EXPECT_FALSE(stillRunning);
}

// Pause empties the board and stops the frame tasks while its box is up;
// afterwards the position and the frame tasks come back (the game's event
// then draws its own highlights). A rated game's notices put the board aside
// the same way and give its highlights back.
TEST_F(ProgramGames, PauseAndTheNoticesEmptyTheBoardAndGiveItBack) {
  constexpr int kE1 = 0x04;
  constexpr int kE4 = 0x34;
  constexpr int kEmpty = 255;  // the view's empty square
  int pieceBefore = kEmpty, pieceDuring = 0, pieceAfter = kEmpty;
  std::uint32_t highlightDuring = 1;
  int activityDuring = 0, activityAfter = -1;
  int asideEmpty = 0, asidePiece = kEmpty;
  std::uint32_t asideHighlight = 0, asideHighlightBack = 0;
  int boxes = 0;
  onMessageBox = [&](MessageBoxDialog& box) {
    if (!box.Text().contains("paused")) return 0;
    ++boxes;
    if (BoardView* view = CurrentBoardView()) {
      pieceDuring = view->PieceAt(kE1);
      highlightDuring = view->HighlightAt(kE4);
    }
    activityDuring = ActivityLevel();
    return 0;
  };
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomGame);
    BoardView* view = CurrentBoardView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(CurrentGame(), nullptr);
    view->SetPosition(&CurrentGame()->board);
    view->SetHighlight(kE4, 0x4);
    pieceBefore = view->PieceAt(kE1);
    const int activityBefore = ActivityLevel();
    PauseGame(CurrentGame());
    pieceAfter = view->PieceAt(kE1);
    activityAfter = ActivityLevel() - activityBefore;

    view->SetHighlight(kE4, 0x4);
    TheRoomCommandServices().boardAside(false);
    asideEmpty = view->PieceAt(kE1);
    asideHighlight = view->HighlightAt(kE4);
    TheRoomCommandServices().boardAside(true);
    asidePiece = view->PieceAt(kE1);
    asideHighlightBack = view->HighlightAt(kE4);
  }));
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(pieceBefore, kEmpty);
  EXPECT_EQ(pieceDuring, kEmpty);
  EXPECT_EQ(highlightDuring, 0u);
  EXPECT_EQ(activityDuring, -1);
  EXPECT_EQ(pieceAfter, pieceBefore);
  EXPECT_EQ(activityAfter, 0);
  EXPECT_EQ(asideEmpty, kEmpty);
  EXPECT_EQ(asideHighlight, 0u);
  EXPECT_EQ(asidePiece, pieceBefore);
  EXPECT_EQ(asideHighlightBack & 0x4, 0x4u);
}

// A flag that falls while the promotion chooser is open answers the chooser
// first; the game is lost on time on a later tick.
TEST_F(ProgramGames, AFlagFallClosesTheOpenPromotionChooserFirst) {
  int choice = 0;
  int resultWhileOpen = -1;
  int resultLater = 0;
  closeDialogs = false;
  ASSERT_TRUE(Run([&] {
    GameRecord* game = CreateGame(kPlainGame | kBindingClock, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
    ChessClock& clock = game->whiteClock;
    clock.type = 3;  // minutes per game, long since used up
    clock.base = 60000;
    clock.used = 61000;
    clock.moveStart = static_cast<std::int32_t>(game->Now());
    clock.pauseStart = clock.pauseDelta = clock.pausedTotal = 0;
    clock.flagNotice = 0;
    SetPromotionDialogHook([&](QWidget*) {
      UpdateClocks(game, game->Now());
      resultWhileOpen = game->result;
      ClosePromotionDialog();  // in case the tick left it open
    });
    choice = ChoosePromotionPiece(TheMainFrame());
    SetPromotionDialogHook({});
    UpdateClocks(game, game->Now());
    resultLater = game->result;
    DestroyGame(game);
  }));
  EXPECT_EQ(choice, 5);
  EXPECT_EQ(resultWhileOpen, 0);
  EXPECT_EQ(resultLater, ClockGame::kWhiteLostOnTime);
}

// The mentor's commands stop the Game Status window's replay before they
// look at the game.
TEST_F(ProgramGames, TheMentorsCommandsStopTheGameStatusReplay) {
  bool replaying = false;
  bool replayingAfter = true;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomGame);
    GameRecord* loaded =
        CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_EQ(ReadPgnText("1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n", loaded), 0);
    ASSERT_NE(LoadGameIntoRoom(loaded), nullptr);
    GameStatusWindow* status = TheGameStatusWindow();
    ASSERT_NE(status, nullptr);
    status->RunButton(kFirstMove);
    status->RunButton(kAutoForward);
    replaying = status->ForwardReplayRunning();
    HandleRoomCommand(TheMainFrame(), 40029, 0);
    replayingAfter = status->ForwardReplayRunning();
  }));
  EXPECT_TRUE(replaying);
  EXPECT_FALSE(replayingAfter);
}

// About the Engine shows our engine's description.
TEST_F(ProgramGames, AboutTheEngineShowsTheEnginesDescription) {
  std::string description;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomGame);
    description = EngineDescription();
    messages.clear();
    EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), 40040, 0), 1);
  }));
  EXPECT_EQ(description.rfind("Corvid 3.50\n", 0), 0u) << description;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], description);
}

}  // namespace
}  // namespace qv
