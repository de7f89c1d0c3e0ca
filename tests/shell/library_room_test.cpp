// The library room until its owner comes: its page offers Practice Openings,
// it has a board and a game, the page gives way to the board while a practice
// runs, and an open practice window follows the room in and out.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/window_table.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/accelerators.h"
#include "shell/install_shell.h"
#include "shell/library_room.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

class LibraryRoomTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    InstallDefaultServices();
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    InstallRoomStandIns();
    // The board layer's part: a board view is noted and stood for by a mark
    // the shell never looks into.
    ThePlayRoomServices().createRoomBoardView = [this](RoomInfo* room) {
      log.push_back("board view " + std::to_string(room->id));
      room->boardView = reinterpret_cast<BoardView*>(&boardMark);
    };
    ThePlayRoomServices().loadRoomWallpaper = [this](RoomInfo*, const std::string& file) {
      log.push_back("wallpaper " + file);
    };
    MakeUser("Anna");
    ASSERT_EQ(SwitchUser("Anna"), 1);
  }
  void TearDown() override {
    TheLibraryRoomHooks() = {};
    for (int room = 0; room < kRoomCount; ++room)
      SetRoomHandlers(room, {});
    SetRoomServices({});
    SetPlayRoomServices({});
    if (RoomInfo* room = RoomByIndex(kRoomLibrary)) room->boardView = nullptr;
    while (GameRecord* game = GameOfRoom(kRoomLibrary)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
    FreeRooms();
    delete frame;
    SetWindowTableBackend({});
    SetCurrentAccelerators(nullptr);
    SetStartupServices({});
    SetMainFrameServices({});
    AppFixture::TearDown();
  }

  QPushButton* PracticeButton() {
    QWidget* window = TheRoomWindow();
    return window != nullptr ? window->findChild<QPushButton*>("practiceOpenings") : nullptr;
  }

  MainFrame* frame = nullptr;
  std::vector<std::string> log;
  char boardMark = 0;
};

TEST_F(LibraryRoomTest, ThePageOffersPracticeOpeningsAndGivesWayWhileItRuns) {
  bool practiceOpen = false;
  TheLibraryRoomHooks().runPracticeOpenings = [&] {
    log.push_back("practice");
    practiceOpen = true;
  };
  TheLibraryRoomHooks().showPracticeWindow = [&](bool show) {
    log.push_back(show ? "show practice" : "hide practice");
    return practiceOpen;
  };
  ASSERT_EQ(SwitchRoom(kRoomLibrary), kRoomLibrary);
  QCoreApplication::processEvents();
  // A board and an empty game between two local players.
  EXPECT_EQ(log, (std::vector<std::string>{"board view 5", "wallpaper Wood.bmp", "show practice"}));
  GameRecord* game = GameOfRoom(kRoomLibrary);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->flags, kEnginesWait | kNoClockNoResult | kClocksStopped);
  EXPECT_EQ(CurrentGame(), game);
  EXPECT_TRUE(LibraryLauncherShown());

  log.clear();
  QPushButton* button = PracticeButton();
  ASSERT_NE(button, nullptr);
  button->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(log, std::vector<std::string>{"practice"});
  EXPECT_FALSE(LibraryLauncherShown());

  // The room left and entered again: the practice window goes and comes
  // back, the page stays aside.
  log.clear();
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  ASSERT_EQ(SwitchRoom(kRoomLibrary), kRoomLibrary);
  QCoreApplication::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"hide practice", "show practice"}));
  EXPECT_FALSE(LibraryLauncherShown());
  EXPECT_EQ(GameOfRoom(kRoomLibrary), game);

  // The practice is over: the launcher comes back.
  practiceOpen = false;
  ShowLibraryLauncher(true);
  EXPECT_TRUE(LibraryLauncherShown());
}

TEST_F(LibraryRoomTest, WithoutThePracticeThePageStays) {
  ASSERT_EQ(SwitchRoom(kRoomLibrary), kRoomLibrary);
  QCoreApplication::processEvents();
  ASSERT_NE(PracticeButton(), nullptr);
  PracticeButton()->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(LibraryLauncherShown());
  // Another room: the launcher is not shown over it.
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  ShowLibraryLauncher(true);
  EXPECT_FALSE(LibraryLauncherShown());
}

}  // namespace
}  // namespace qv
