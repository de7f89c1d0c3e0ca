// The lobby's choices, as the start page hands them over: every start choice
// reaches its room with the room's command, and a choice that needs a player
// waits for one.
#include <gtest/gtest.h>
#include <QApplication>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/window_table.h"
#include "default_services_reset.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/accelerators.h"
#include "shell/install_shell.h"
#include "shell/lobby_room.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// A program folder with players, the rooms with handlers that note each entry
// and each command a room is given, and the main window.
class LobbyTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    InstallDefaultServices();
    TheStartupServices().initRoomBoard3D = [this] { log.push_back("board"); };
    MainFrameServices& frameServices = TheMainFrameServices();
    frameServices.showMessageBox = [this](const std::string& text, unsigned) {
      log.push_back("box " + text);
      return kIdNo;
    };
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    for (int room = 0; room < kRoomCount; ++room) {
      SetRoomHandlers(room, RoomHandlers{[](RoomInfo*, int) { return 1; },
                                         [this, room](RoomInfo* info) {
                                           log.push_back("enter " + std::to_string(room));
                                           info->setUp = true;
                                           info->command = [this, room](QWidget*, int command,
                                                                        std::intptr_t) {
                                             if (command == kCommandExit) return 0;
                                             log.push_back("command " + std::to_string(room) + " " +
                                                           std::to_string(command));
                                             return 1;
                                           };
                                         }});
    }
    for (const char* name : {kNoUserName, "Anna", "Bob"})
      MakeUser(name);
  }
  void TearDown() override {
    SetLoginDialogObserver(nullptr);
    for (int room = 0; room < kRoomCount; ++room)
      SetRoomHandlers(room, {});
    SetRoomServices({});
    FreeRooms();
    delete frame;
    SetWindowTableBackend({});
    SetCurrentAccelerators(nullptr);
    SetStartupServices({});
    SetMainFrameServices({});
    ResetDefaultServices();
    AppFixture::TearDown();
  }

  MainFrame* frame = nullptr;
  std::vector<std::string> log;
};

TEST_F(LobbyTest, EachChoiceOpensItsRoomAndGivesItTheRoomsCommand) {
  ASSERT_EQ(SwitchUser("Anna"), 1);
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  struct Case {
    int choice;
    int room;                       // the room current afterwards
    std::vector<std::string> seen;  // entries, commands, board set-ups
  };
  const Case cases[] = {
      {0, kRoomGame, {"enter 1", "board"}},
      {5, kRoomTournament, {"enter 9", "command 9 40041", "board"}},
      {9, kRoomSetupBoard, {"enter 15", "command 15 40017", "board"}},
      {10, kRoomTournament2, {"enter 10", "command 10 40254", "board"}},
      {14, kRoomLan, {"enter 16"}},  // the LAN room sets its board up itself
      {13, kRoomAcademy, {"enter 4", "board"}},
      {15, kRoomFamous, {"enter 6", "command 6 40082", "board"}},
      {12, kRoomDatabase, {"enter 8", "board"}},
      {4, kRoomDatabase, {"enter 8", "board"}},
      {3, kRoomLibrary, {"enter 5", "board"}},
      {11, kRoomEncyclopedia, {"enter 14", "board"}},
      {1, kRoomKids, {"enter 2", "board"}},
      {16, kRoomPuzzle, {"enter 7", "board"}},
      {18, kRoomMiniGames, {"enter 18", "board"}},
      {17, kRoomKidsAcademy, {"enter 3", "board"}},
      // Without an online login the room system keeps the lobby.
      {6, kRoomLobby, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    log.clear();
    EXPECT_EQ(HandleLobbyChoice(c.choice), c.room);
    EXPECT_EQ(CurrentRoomId(), c.room);
    EXPECT_EQ(log, c.seen);
    EXPECT_EQ(HandleLobbyChoice(kLobbyChoiceLobby), kRoomLobby);
  }
}

TEST_F(LobbyTest, WithoutAPlayerOnlyTheLobbyAndExitAnswerAndUnknownChoicesDoNothing) {
  ASSERT_TRUE(CurrentUserName().empty());
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  log.clear();
  // Nobody logged in: every choice but the lobby itself answers -1 and
  // nothing is entered, commanded or set up.
  for (int choice = -1; choice <= 19; ++choice) {
    if (choice == kLobbyChoiceExit) continue;
    EXPECT_EQ(HandleLobbyChoice(choice), -1) << choice;
  }
  EXPECT_EQ(CurrentRoomId(), kRoomLobby);
  EXPECT_EQ(log, std::vector<std::string>{});
  ASSERT_EQ(SwitchRoom(kRoomLibrary), kRoomLibrary);
  log.clear();
  EXPECT_EQ(HandleLobbyChoice(kLobbyChoiceLobby), kRoomLobby);
  EXPECT_EQ(log, (std::vector<std::string>{"enter 0", "board"}));

  // The built-in "no user" is somebody; choices 2 and 7 and codes outside
  // the table still lead nowhere.
  ASSERT_EQ(SwitchUser(kNoUserName), 1);
  for (int unknown : {-1, 2, kLobbyChoiceLogin, 19, 99, 101})
    EXPECT_EQ(HandleLobbyChoice(unknown), -1) << unknown;
  EXPECT_EQ(CurrentRoomId(), kRoomLobby);
  EXPECT_EQ(HandleLobbyChoice(0), kRoomGame);

  // Exit asks the main window to close, which asks first (answered No here),
  // with or without a player.
  log.clear();
  EXPECT_EQ(HandleLobbyChoice(kLobbyChoiceExit), -1);
  QCoreApplication::processEvents();
  EXPECT_EQ(log, std::vector<std::string>{"box Exit Now?"});
}

TEST_F(LobbyTest, ARefusedSwitchRunsNoFollowUp) {
  ASSERT_EQ(SwitchUser("Anna"), 1);
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  // The lobby will not be left.
  SetRoomHandlers(kRoomLobby, RoomHandlers{[](RoomInfo*, int) { return 0; },
                                           [](RoomInfo* info) { info->setUp = true; }});
  for (int choice : {0, 5, 9, 10, 15, 18}) {
    SCOPED_TRACE(choice);
    log.clear();
    EXPECT_EQ(HandleLobbyChoice(choice), kRoomLobby) << "what SwitchRoom answered";
    EXPECT_EQ(log, std::vector<std::string>{}) << "no command, no board set-up";
  }
}

}  // namespace
}  // namespace qv
