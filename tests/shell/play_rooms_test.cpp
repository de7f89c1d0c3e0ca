// The start screen's choice of user, the play rooms' set-up, entry and
// leave, and the layout file read at login showing the game room's panels.
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/window_table.h"
#include "default_services_reset.h"
#include "game/game_record.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/accelerators.h"
#include "shell/install_shell.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

class StartUserTest : public AppFixture {
 protected:
  void TearDown() override {
    SetStartRoomReady(false);
    AppFixture::TearDown();
  }
  void SetLastUser(const std::string& name) {
    WriteProfileString(GlobalIniPath(), "settings", "LastUser", name);
  }
};

// Each row sets up the users, the LastUser entry and perhaps a login, then lets PrepareStartRoom
// choose. A user already logged in wins over LastUser: in the last row Ann stays although the
// entry says Bea.
TEST_F(StartUserTest, StartUserIsTheCurrentTheLastOrAnotherUser) {
  const struct {
    std::vector<const char*> users;
    const char* lastUser;
    const char* current;  // logged in before
    const char* expected;
  } kCases[] = {
      {{}, "", "", "no user"},
      {{"Ann", "Bea"}, "Bea", "", "Bea"},
      {{"Bea"}, "Gone", "", "Bea"},  // LastUser names a deleted user
      {{"Bea"}, "", "", "Bea"},
      {{"Ann", "Bea"}, "../Ann", "", "Ann"},
      {{"Ann", "Bea"}, "Bea", "Ann", "Ann"},
  };
  for (const auto& c : kCases) {
    // The framework has already run SetUp for this test and will run TearDown after it, so this
    // pair keeps the calls balanced while each row gets a fixture without the users of the row
    // before.
    TearDown();
    SetUp();
    for (const char* user : c.users)
      MakeUser(user);
    SetLastUser(c.lastUser);
    if (*c.current != '\0') {
      ASSERT_EQ(SwitchUser(c.current), 1);
    }
    PrepareStartRoom();
    EXPECT_EQ(CurrentUserName(), c.expected) << c.lastUser;
    EXPECT_TRUE(IsStartRoomReady());
  }
}

TEST_F(StartUserTest, NoUserIsMadeOnceWithRating1500AndThenKept) {
  PrepareStartRoom();
  ASSERT_EQ(CurrentUserName(), kNoUserName);
  ASSERT_NE(CurrentUserRecord(), nullptr);
  EXPECT_EQ(CurrentUserRecord()->overallRating, 1500);
  EXPECT_TRUE(PathExists(Path("Data/Users/no user/no user.usr")));
  // What "no user" earns stays when the start screen comes up again.
  CurrentUserRecord()->overallRating = 1612;
  // Logging off first means the second start has to bring the user back from what was kept. A user
  // made anew would show 1500 here, not 1612.
  ASSERT_EQ(LogOffUser(), 1);
  PrepareStartRoom();
  ASSERT_EQ(CurrentUserName(), kNoUserName);
  EXPECT_EQ(CurrentUserRecord()->overallRating, 1612);
}

// The shell with its frame, room window and play rooms, over a program folder.
class PlayRoomTest : public AppFixture {
 protected:
  // The order matters: the menu file is in place before any room can be set up, and the rooms and
  // the frame exist before the room window and the play rooms' handlers are installed on them.
  void SetUp() override {
    AppFixture::SetUp();
    ::mkdir(Path("Data/Menus").c_str(), 0755);
    CopyFileOver(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt",
                 Path("Data/Menus/menus.txt"));
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    InstallPlayRooms();
    // The lobby gets two small handlers: one clears the ready flag and answers 1, the other
    // chooses the start user. Switching to the lobby therefore logs a user in, which is why the
    // tests go there before they enter a play room.
    SetRoomHandlers(kRoomLobby, RoomHandlers{[](RoomInfo*, int) {
                                               SetStartRoomReady(false);
                                               return 1;
                                             },
                                             [](RoomInfo*) { PrepareStartRoom(); }});
  }
  // Going to the lobby comes first, so that a play room still shown is left while its frame,
  // windows and handlers exist.
  void TearDown() override {
    SwitchRoom(kRoomLobby);
    // The test windows go before the frame: a Qt parent deletes its children, so a panel that had
    // become a child of the frame would otherwise be deleted twice.
    windows.clear();
    for (int room = 0; room < kRoomCount; ++room)
      SetRoomHandlers(room, {});
    // Tests put lambdas into these services that refer to their own local variables. Emptying them
    // before the games, the frame and the rooms go keeps those later steps from calling into a
    // test body that has ended.
    SetPlayRoomServices({});
    SetRoomCommandServices({});
    SetRoomServices({});
    SetMainFrameServices({});
    DestroyAllGames();
    delete frame;
    FreeRooms();
    SetWindowTableBackend({});
    SetCurrentAccelerators(nullptr);
    FreeMenuResources();
    SetStartRoomReady(false);
    // Two tests wire the shell's own services.
    ResetDefaultServices();
    AppFixture::TearDown();
  }
  // Registers a bare widget as the slot's window. The fixture owns it through a unique_ptr, so the
  // returned pointer stays valid when the vector grows, until TearDown clears it.
  QWidget* Window(int slot) {
    windows.push_back(std::make_unique<QWidget>());
    RegisterWindow(slot, windows.back().get());
    return windows.back().get();
  }
  // Reads the menu the frame holds at the moment, so the answer is about the current room; the
  // mask drops the other state bits, such as greyed.
  bool Checked(int command) {
    return (MenuCommandState(frame->roomMenu(), command) & kMenuChecked) != 0;
  }

  MainFrame* frame = nullptr;
  std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(PlayRoomTest, LoginLayoutShowsTheGameStatusAndThinkingLinesInTheGameRoom) {
  // The three windows are registered before the game room is entered, so that they are there when
  // the layout is applied. The checks below pair slot 8 with command 40088, slot 10 with 40034 and
  // slot 9 with 40233.
  QWidget* status = Window(8);
  QWidget* thinking = Window(10);
  QWidget* captured = Window(9);
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  EXPECT_EQ(CurrentUserName(), kNoUserName);
  EXPECT_FALSE(status->isVisible());
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  // Game Status beside the board; Thinking Lines below it where the desktop
  // has room for both (from 1024 x 768 on), else hidden until asked for.
  const bool roomy = ScreenWidth() >= 1024 && ScreenHeight() >= 768;
  EXPECT_TRUE(IsWindowSlotShown(8));
  EXPECT_EQ(IsWindowSlotShown(10), roomy);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(thinking->isVisible(), roomy);
  // The shipped layouts keep no place for a Captured Pieces window.
  EXPECT_FALSE(captured->isVisible());
  // The menu follows the layout.
  EXPECT_TRUE(Checked(40088));
  EXPECT_EQ(Checked(40034), roomy);
  EXPECT_FALSE(Checked(40233));
  // Back in the lobby the panels go.
  SwitchRoom(kRoomLobby);
  EXPECT_FALSE(status->isVisible());
}

TEST_F(PlayRoomTest, FirstEntrySetsTheRoomUpWithItsMenuKeysAndGame) {
  SwitchRoom(kRoomLobby);
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  RoomInfo* room = RoomByIndex(kRoomGame);
  ASSERT_TRUE(room->setUp);
  ASSERT_NE(room->roomData, nullptr);
  EXPECT_EQ(LastPlayRoomId(), kRoomGame);
  EXPECT_EQ(frame->roomMenu(), room->menu);
  ASSERT_NE(FindMenuCommand(room->menu, 40235), nullptr);
  ASSERT_NE(CurrentAccelerators(), nullptr);
  EXPECT_EQ(AcceleratorCommand(QKeyCombination(Qt::ControlModifier, Qt::Key_X)), 40222);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(CurrentGame(), game);
  EXPECT_EQ(ActivityLevel(), 1);
  // No simultaneous games: the command is greyed and unchecked.
  EXPECT_EQ(MenuCommandState(room->menu, 40235), kMenuGreyed);
  // "Copy Game From" greys the rooms without a game with moves.
  GameRecord* academy =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  // This game has no moves, so the academy shows that merely having a game does not enable a
  // room's row.
  ASSERT_TRUE(RegisterGame(academy, kRoomAcademy));
  // The trip through the lobby makes the next switch a second entry, and shows the activity level
  // falling to 0 there from the 1 of the game room.
  SwitchRoom(kRoomLobby);
  EXPECT_EQ(ActivityLevel(), 0);
  SwitchRoom(kRoomGame);
  EXPECT_EQ(IsMenuCommandEnabled(frame, 40136), 0);
  EXPECT_EQ(IsMenuCommandEnabled(frame, 40316), 0);
  // The game stays the room's across entries.
  EXPECT_EQ(GameOfRoom(kRoomGame), game);

  // The set-up room has the set-up menu.
  SwitchRoom(kRoomSetupBoard);
  RoomInfo* setUp = RoomByIndex(kRoomSetupBoard);
  ASSERT_TRUE(setUp->setUp);
  EXPECT_EQ(FindMenuCommand(setUp->menu, 40235), nullptr);
  ASSERT_NE(FindMenuCommand(setUp->menu, 40017), nullptr);
  EXPECT_EQ(LastPlayRoomId(), kRoomSetupBoard);
  EXPECT_NE(GameOfRoom(kRoomSetupBoard), nullptr);
}

// The game commands see each command first, and their answer decides whether it goes on: 40007 is
// answered 1 and stops there, while 40088 is answered 0, reaches the shared commands and shows
// slot 8.
TEST_F(PlayRoomTest, CommandsGoToTheGameCommandsThenToTheSharedOnes) {
  std::vector<int> gameCommands;
  ThePlayRoomServices().handleGameCommand = [&](QWidget*, int command, std::intptr_t) {
    gameCommands.push_back(command);
    return command == 40007 ? 1 : 0;
  };
  SwitchRoom(kRoomLobby);
  SwitchRoom(kRoomGame);
  QWidget* status = Window(8);
  status->hide();
  // The window and its slot record are both put to hidden and the menus refreshed, so the toggle
  // below has a known start and can only show the panel.
  ShowWindowSlot(8, kShowHide);
  UpdateRoomMenus();
  FindMenuCommand(frame->roomMenu(), 40007)->trigger();
  FindMenuCommand(frame->roomMenu(), 40088)->trigger();
  EXPECT_EQ(gameCommands, (std::vector<int>{40007, 40088}));
  EXPECT_TRUE(status->isVisible());
  EXPECT_TRUE(Checked(40088));
}

// One attempt comes from entering the room and one from the direct SetUpPlayRoom call, which makes
// 2. The room is not marked as set up after a failure, so the next entry tries again.
TEST_F(PlayRoomTest, RoomWithoutAGameStaysNotSetUpAndTriesAgain) {
  int attempts = 0;
  ThePlayRoomServices().createRoomGame = [&](int) -> GameRecord* {
    ++attempts;
    return nullptr;
  };
  SwitchRoom(kRoomLobby);
  SwitchRoom(kRoomGame);
  EXPECT_FALSE(RoomByIndex(kRoomGame)->setUp);
  EXPECT_EQ(SetUpPlayRoom(RoomByIndex(kRoomGame)), nullptr);
  EXPECT_EQ(attempts, 2);
  // With the service emptied, the room gets its game by the built-in way.
  ThePlayRoomServices().createRoomGame = {};
  SwitchRoom(kRoomLobby);
  SwitchRoom(kRoomGame);
  EXPECT_TRUE(RoomByIndex(kRoomGame)->setUp);
  EXPECT_NE(GameOfRoom(kRoomGame), nullptr);
}

TEST_F(PlayRoomTest, LayoutCommandsRestoreTheDefaultAndLoadAChosenFile) {
  SwitchRoom(kRoomLobby);
  // Both play rooms are entered once, so that the set-up room is already set up when the layout
  // file changes; the game room is entered last and is the current one.
  SwitchRoom(kRoomSetupBoard);
  SwitchRoom(kRoomGame);
  Window(8);
  // Slot 8 is shown on entry, so this toggle hides it and the default layout has something to
  // restore.
  HandleRoomCommand(frame, 40088, 0);
  ASSERT_FALSE(IsWindowSlotShown(8));
  EXPECT_EQ(HandleRoomCommand(frame, 40182, 0), 1);
  EXPECT_TRUE(IsWindowSlotShown(8));
  EXPECT_TRUE(Checked(40088));

  // A chosen file: the user's file is backed up, replaced, and applied.
  const std::string chosen = Path("Data/Layouts/Mine.lay");
  CopyFileOver(Path("Data/Layouts/Default800x600.LAY"), chosen);
  // This entry makes the chosen file differ in a visible way: slot 8 is shown under the default
  // and hidden once this file is applied, so copying the file alone would not pass.
  WriteProfileString(chosen, "gameroom", "Game Status", "600 48 800 232 0 0");
  TheRoomCommandServices().layoutFileDialog = [&](int mode, std::string& path) {
    EXPECT_EQ(mode, kFileOpenMode);
    path = chosen;
    return 1;
  };
  // Read before the command runs, because the user's file is overwritten by it and only the backup
  // still holds the old text.
  const std::string before = SlurpFile(UserLayoutFile());
  EXPECT_EQ(HandleRoomCommand(frame, 40165, 0), 1);
  EXPECT_FALSE(IsWindowSlotShown(8));
  EXPECT_FALSE(Checked(40088));
  EXPECT_EQ(SlurpFile(BackupLayoutFile()), before);
  EXPECT_EQ(SlurpFile(UserLayoutFile()), SlurpFile(chosen));
  EXPECT_EQ(CurrentLayoutFile(), chosen);
  // The other set-up room takes the file when it is entered next.
  EXPECT_TRUE(RoomByIndex(kRoomSetupBoard)->layoutChanged);
  // The current room took the new layout at once, so nothing is left pending for it.
  EXPECT_FALSE(RoomByIndex(kRoomGame)->layoutChanged);
}

TEST_F(PlayRoomTest, AnOpenSetUpDialogTakesTheMenuAndKeysWhileTheRoomIsShown) {
  SwitchRoom(kRoomLobby);
  SwitchRoom(kRoomGame);
  QWidget dialog;
  // The room data only borrows the dialog, which lives on this test's stack. The pointer is
  // cleared at the end so that the room does not keep the address of a destroyed widget into
  // TearDown.
  static_cast<PlayRoomData*>(RoomByIndex(kRoomGame)->roomData)->setUpDialog = &dialog;
  SwitchRoom(kRoomLobby);
  EXPECT_FALSE(dialog.isVisible());
  SwitchRoom(kRoomGame);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(frame->menuBar()->isEnabled());
  SwitchRoom(kRoomLobby);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(frame->menuBar()->isEnabled());
  static_cast<PlayRoomData*>(RoomByIndex(kRoomGame)->roomData)->setUpDialog = nullptr;
}

TEST_F(PlayRoomTest, TheOpponentAndTimeControlOfEachRoomOutliveALogOff) {
  // The shell's own wiring: a log-off saves every room's settings.
  InstallDefaultServices();
  InstallPlayRooms();
  std::vector<int> boardsSaved;
  // Set after the default services are installed, so that this recorder is the one in force at the
  // log-off.
  TheRoomServices().saveBoardSettings = [&](RoomInfo* room) {
    boardsSaved.push_back(static_cast<int>(room->id));
  };
  int board = 0;  // stands for a room's board view
  SwitchRoom(kRoomLobby);
  const std::string user = CurrentUserName();
  // Name and path are taken while the user is logged in, since the checks after the log-off still
  // need this user's file.
  const std::string ini = UserIniPath();
  WriteProfileString(ini, "board_settings", "quick_entry", "1");
  SwitchRoom(kRoomSetupBoard);
  SwitchRoom(kRoomGame);
  RoomInfo* room = RoomByIndex(kRoomGame);
  // Only the game room is given a board view, and it is the only room whose board settings are
  // saved.
  room->boardView = reinterpret_cast<BoardView*>(&board);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  game->white.name = user;
  game->white.kind = kHumanPlayer;
  game->white.timeControl = TimeControl{5, 300000, 2000, 0};
  game->black.name = "Orlin";
  game->black.kind = kEnginePlayer;
  game->black.timeControl = TimeControl{0, 600000, 40, 120000};
  // The set-up room declines: its keys stay as they were.
  RoomByIndex(kRoomSetupBoard)->saveVeto = [](int, bool isCurrent) { return isCurrent ? 0 : 1; };
  GameOfRoom(kRoomSetupBoard)->black.name = "Vetoed";

  ASSERT_EQ(LogOffUser(), 1);
  EXPECT_EQ(GetProfileString(ini, "gameroom", "black_player_name", "", 259), "Orlin");
  // The line holds the player kind, main time, second value, time control kind and third value.
  // The kind, first in TimeControl, thus comes fourth: {0, 600000, 40, 120000} for an engine
  // player gives "1 600000 40 0 120000".
  EXPECT_EQ(GetProfileString(ini, "gameroom", "black_player", "", 259), "1 600000 40 0 120000");
  EXPECT_EQ(GetProfileString(ini, "gameroom", "white_player", "", 259), "0 300000 2000 5 0");
  EXPECT_EQ(GetProfileString(ini, "setupboardroom", "black_player_name", "", 259), "");
  EXPECT_EQ(boardsSaved, std::vector<int>{kRoomGame});

  // The next start reads them back for the room's new game.
  ASSERT_EQ(SwitchUser(user), 1);
  RoomPlayer white, black;
  ASSERT_EQ(LoadRoomPlayers(&white, &black, kRoomGame), 1);
  EXPECT_EQ(black.name, "Orlin");
  EXPECT_EQ(black.kind, kEnginePlayer);
  EXPECT_EQ(black.mainTime, 600000);
  EXPECT_EQ(black.secondValue, 40);
  EXPECT_EQ(black.timeControlKind, 0);
  EXPECT_EQ(black.thirdValue, 120000);
  EXPECT_EQ(white.name, user);
  EXPECT_EQ(white.timeControlKind, 5);
  EXPECT_EQ(white.secondValue, 2000);
  // Written before the log-off, this key shows that saving the rooms leaves other entries of the
  // user's file alone.
  EXPECT_EQ(GetProfileInt(UserIniPath(), "board_settings", "quick_entry", 0), 1);
  room->boardView = nullptr;
}

TEST_F(PlayRoomTest, BackInTheLobbyEachRoomsGameIsOfferedForSavingBeforeItCloses) {
  InstallDefaultServices();
  InstallPlayRooms();
  std::vector<GameRecord*> offered;
  ThePlayRoomServices().offerToSaveGame = [&offered](GameRecord* game) {
    EXPECT_EQ(GameByGuid(game->guid), game);  // still open when offered
    offered.push_back(game);
  };
  SwitchRoom(kRoomLobby);
  EXPECT_TRUE(offered.empty());
  SwitchRoom(kRoomSetupBoard);
  SwitchRoom(kRoomGame);
  GameRecord* game = GameOfRoom(kRoomGame);
  GameRecord* setUp = GameOfRoom(kRoomSetupBoard);
  ASSERT_NE(game, nullptr);
  ASSERT_NE(setUp, nullptr);
  // A solved puzzle is the room's game, not the user's: it is not offered.
  GameRecord* puzzle =
      CreateGame(kPositionGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 16, 1, 0);
  ASSERT_NE(puzzle, nullptr);
  ASSERT_TRUE(RegisterGame(puzzle, kRoomPuzzle));
  // Marked as unsaved, so that a lack of new moves cannot be the reason the puzzle is passed over.
  puzzle->unsavedMoves = true;
  // The lobby logs its start user in again, which closes the rooms' games.
  SwitchRoom(kRoomLobby);
  // The game room's game comes first although the set-up room was entered first, so the order is
  // not that of entry. The games are closed by now; their pointers are only compared, not
  // followed.
  EXPECT_EQ(offered, (std::vector<GameRecord*>{game, setUp}));
  EXPECT_EQ(GameOfRoom(kRoomPuzzle), nullptr);
  EXPECT_EQ(GameOfRoom(kRoomGame), nullptr);
}

TEST_F(PlayRoomTest, InMemoModeTheLinkedCopysPlayersAreKept) {
  SwitchRoom(kRoomLobby);
  SwitchRoom(kRoomGame);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  GameRecord copy;
  copy.black.name = "Copy";
  game->black.name = "Main";
  game->memoModeOn = 1;
  game->linkedGame = &copy;
  SaveAllRoomSettings();
  EXPECT_EQ(GetProfileString(UserIniPath(), "gameroom", "black_player_name", "", 259), "Copy");
  // The link stays in place and only the flag is cleared, which shows that the flag decides whose
  // players are saved: "Copy" while it is 1, "Main" once it is 0.
  game->memoModeOn = 0;
  SaveAllRoomSettings();
  EXPECT_EQ(GetProfileString(UserIniPath(), "gameroom", "black_player_name", "", 259), "Main");
  // The copy lives on this test's stack, so the link is cut before the game outlasts it.
  game->linkedGame = nullptr;
  // Rooms never entered keep nothing.
  EXPECT_EQ(GetProfileString(UserIniPath(), "kidsacademyroom", "black_player", "", 259), "");
}

TEST_F(PlayRoomTest, ThePlayRoomsPopupAndTheirBusyBoard) {
  std::vector<std::intptr_t> popups;
  // Each call adds two numbers, the flags and then the argument, so one popup with 2 and 77 reads
  // {2, 77}.
  ThePlayRoomServices().showPopup = [&](QWidget*, int flags, std::intptr_t argument) {
    popups.push_back(flags);
    popups.push_back(argument);
  };
  SwitchRoom(kRoomLobby);
  CallRoomPopupHandler(frame, 2, 77);  // the lobby has no popup
  EXPECT_TRUE(popups.empty());
  SwitchRoom(kRoomGame);
  CallRoomPopupHandler(frame, 2, 77);
  EXPECT_EQ(popups, (std::vector<std::intptr_t>{2, 77}));

  // A simultaneous exhibition holds the board of its room only.
  auto* data = static_cast<PlayRoomData*>(RoomByIndex(kRoomGame)->roomData);
  EXPECT_FALSE(GameRoomBusy());
  data->simultaneous = true;
  EXPECT_TRUE(GameRoomBusy());
  // The flag is still set on the game room's data here; only the current room has changed, and
  // that alone ends the busy answer.
  SwitchRoom(kRoomSetupBoard);
  EXPECT_FALSE(GameRoomBusy());
  data->simultaneous = false;
}

}  // namespace
}  // namespace qv
