// The lobby room itself: what entering and leaving it set up and take down,
// and the background window with its size classes, its fitting to the room
// window and its buttons.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/window_table.h"
#include "default_services_reset.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/accelerators.h"
#include "shell/install_shell.h"
#include "shell/lobby_background.h"
#include "shell/lobby_room.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

class LobbyRoomTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    InstallDefaultServices();
    std::string menus;
    ASSERT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", menus));
    ASSERT_TRUE(ParseMenuResources(menus));
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    for (int room = 1; room < kRoomCount; ++room)
      SetRoomHandlers(room, RoomHandlers{[](RoomInfo*, int) { return 1; },
                                         [this, room](RoomInfo* info) {
                                           log.push_back("enter " + std::to_string(room));
                                           info->setUp = true;
                                         }});
    InstallLobbyRoom();
    // A board view is stood for by a mark the shell never looks into.
    ThePlayRoomServices().createRoomBoardView = [this](RoomInfo* room) {
      room->boardView = reinterpret_cast<BoardView*>(&boardMark);
    };
    TheRoomServices().freeBoardView = [](RoomInfo* room) { room->boardView = nullptr; };
    TheLobbyRoomHooks().setBoardEvents = [this](RoomInfo* room, bool on) {
      log.push_back(std::string(on ? "board events on " : "board events off ") +
                    std::to_string(room->id));
    };
    TheStartupServices().initRoomBoard3D = [this] { log.push_back("board 3D"); };
    TheMainFrameServices().showMessageBox = [this](const std::string& text, unsigned) {
      log.push_back("box " + text);
      return kIdNo;
    };
    MakeUser("Anna");
  }
  void TearDown() override {
    DestroyLobbyBackground();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TheLobbyRoomHooks() = {};
    for (int room = 0; room < kRoomCount; ++room)
      SetRoomHandlers(room, {});
    for (int room = 0; room < kRoomCount; ++room)
      if (RoomInfo* info = RoomByIndex(room)) info->boardView = nullptr;
    SetRoomServices({});
    SetPlayRoomServices({});
    FreeRooms();
    delete frame;
    SetWindowTableBackend({});
    SetCurrentAccelerators(nullptr);
    SetStartupServices({});
    SetMainFrameServices({});
    FreeMenuResources();
    ResetDefaultServices();
    AppFixture::TearDown();
  }

  static int KeyCommand(const AcceleratorTable& table, QKeyCombination key) {
    for (const Accelerator& entry : table)
      if (entry.key == key) return entry.command;
    return 0;
  }

  MainFrame* frame = nullptr;
  std::vector<std::string> log;
  char boardMark = 0;
};

TEST_F(LobbyRoomTest, EnteringSetsTheRoomUpAndStopsBoardInputUntilItIsLeft) {
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  RoomInfo* lobby = RoomByIndex(kRoomLobby);
  ASSERT_NE(lobby, nullptr);
  EXPECT_TRUE(lobby->setUp);
  EXPECT_EQ(lobby->menu, nullptr) << "no menu of its own";
  ASSERT_EQ(lobby->accelerators.size(), 2u);
  EXPECT_EQ(KeyCommand(lobby->accelerators, QKeyCombination(Qt::Key_F11)), 3000);
  EXPECT_EQ(KeyCommand(lobby->accelerators, QKeyCombination(Qt::Key_F1)), 40);
  EXPECT_EQ(lobby->tileName, "");
  EXPECT_EQ(LobbyRoomCommand(frame, 40033, 0), 0) << "commands go on to the shared handlers";
  EXPECT_TRUE(IsStartRoomReady());
  EXPECT_EQ(log, std::vector<std::string>{"board events on 0"});
  ASSERT_EQ(SwitchUser("Anna"), 1);

  log.clear();
  EXPECT_EQ(HandleLobbyChoice(3), kRoomLibrary);
  EXPECT_EQ(log, (std::vector<std::string>{"board events off 0", "enter 5", "board 3D"}));
  EXPECT_FALSE(IsStartRoomReady());
  EXPECT_EQ(DestroyLobbyRoom(nullptr, false), 0);
}

TEST_F(LobbyRoomTest, TheBackgroundWindowTakesTheSizeClassOfTheRoomWindow) {
  const struct {
    int width, height, dialog;
  } cases[] = {
      {780, 900, kLobbyBackgroundTiny},   {1200, 630, kLobbyBackgroundTiny},
      {781, 631, kLobbyBackgroundSmall},  {1000, 900, kLobbyBackgroundSmall},
      {1200, 800, kLobbyBackgroundSmall}, {1001, 801, kLobbyBackgroundLarge},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LobbyBackgroundDialogFor(c.width, c.height), c.dialog) << c.width << "x" << c.height;

  ASSERT_EQ(SwitchUser("Anna"), 1);
  LobbyBackground* window = CreateLobbyBackground(800, 700);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->dialog(), kLobbyBackgroundSmall);
  EXPECT_EQ(ModelessDialog(), window);
  // The same class: only centred.
  EXPECT_EQ(FitLobbyBackground(QRect(0, 0, 990, 790)), 0);
  EXPECT_EQ(LobbyBackgroundWindow(), window);
  // Another class: made again for it.
  EXPECT_EQ(FitLobbyBackground(QRect(0, 0, 1280, 1000)), 1);
  ASSERT_NE(LobbyBackgroundWindow(), nullptr);
  EXPECT_NE(LobbyBackgroundWindow(), window);
  EXPECT_EQ(LobbyBackgroundWindow()->dialog(), kLobbyBackgroundLarge);
  EXPECT_EQ(LobbyBackgroundWindow()->findChildren<QPushButton*>().size(), 9);
  EXPECT_NE(LobbyBackgroundWindow()->findChild<QPushButton*>("21490"), nullptr) << "Library";
  // Nobody logged in: left as it is.
  ASSERT_EQ(LogOffUser(), 1);
  window = LobbyBackgroundWindow();
  EXPECT_EQ(FitLobbyBackground(QRect(0, 0, 640, 480)), 0);
  EXPECT_EQ(LobbyBackgroundWindow(), window);
  EXPECT_EQ(window->dialog(), kLobbyBackgroundLarge);
}

TEST_F(LobbyRoomTest, ARoomButtonNeedsAPlayerAndTakesTheWindowAway) {
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  ASSERT_EQ(LogOffUser(), 1);
  ASSERT_TRUE(CurrentUserName().empty());
  LobbyBackground* window = CreateLobbyBackground(640, 480);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->dialog(), kLobbyBackgroundTiny);
  log.clear();
  window->Click(21835);  // Library
  EXPECT_EQ(CurrentRoomId(), kRoomLobby);
  EXPECT_EQ(LobbyBackgroundWindow(), window);
  EXPECT_EQ(log, std::vector<std::string>{});

  ASSERT_EQ(SwitchUser("Anna"), 1);
  window->Click(21835);
  EXPECT_EQ(CurrentRoomId(), kRoomLibrary);
  EXPECT_EQ(LobbyBackgroundWindow(), nullptr);
  EXPECT_NE(ModelessDialog(), window);
  EXPECT_EQ(log, (std::vector<std::string>{"board events off 0", "enter 5", "board 3D"}));

  // Exit asks the main window to close (answered No here).
  window = CreateLobbyBackground(640, 480);
  log.clear();
  window->Click(21850);
  QCoreApplication::processEvents();
  EXPECT_EQ(log, std::vector<std::string>{"box Exit Now?"});
}

}  // namespace
}  // namespace qv
