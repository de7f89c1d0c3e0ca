// The way back to the lobby from a room, clicked as the user clicks it: the
// room's File > Lobby in the menu bar, or the Back to the Lobby button of a
// room that is not open yet. Entering the lobby logs the player in again,
// which gives every other room a new record: the menu or page whose command
// asked for the lobby is still in use by Qt until its handler returns, and
// must outlive it.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <string>

#include "../app/app_fixture.h"
#include "app/users.h"
#include "app/window_table.h"
#include "game/game_record.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/accelerators.h"
#include "shell/install_shell.h"
#include "shell/lobby_background.h"
#include "shell/lobby_room.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// Notes whether an object it watches is deleted while a click is handled. Qt's
// own code goes on using the menu and the button after their handlers return,
// from a library the sanitizers do not see into, so the order is checked here.
class DeletionWatch {
 public:
  void Watch(QObject* object) {
    if (object == nullptr) return;
    QObject::connect(object, &QObject::destroyed, &context_, [this] {
      if (clicking_) deletedInClick_ = true;
    });
  }
  template <typename Click>
  void During(const Click& click) {
    clicking_ = true;
    click();
    clicking_ = false;
  }
  bool DeletedInClick() const { return deletedInClick_; }

 private:
  QObject context_;
  bool clicking_ = false;
  bool deletedInClick_ = false;
};

// The shell as the program installs it, shown offscreen with the shipped
// menus, a player logged in at the lobby.
class BackToLobbyTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    std::string menus;
    ASSERT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", menus));
    ASSERT_TRUE(ParseMenuResources(menus));
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    InstallShell();
    TheMainFrameServices().showMessageBox = [](const std::string&, unsigned) { return kIdNo; };
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  }
  void TearDown() override {
    SwitchRoom(kRoomLobby);
    DestroyLobbyBackground();
    for (int room = 0; room < kRoomCount; ++room)
      SetRoomHandlers(room, {});
    SetPlayRoomServices({});
    SetRoomCommandServices({});
    SetRoomServices({});
    SetMainFrameServices({});
    SetStartupServices({});
    TheLobbyRoomHooks() = {};
    DestroyAllGames();
    delete frame;
    FreeRooms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetWindowTableBackend({});
    SetCurrentAccelerators(nullptr);
    FreeMenuResources();
    SetStartRoomReady(false);
    AppFixture::TearDown();
  }

  // Opens the menu bar's File menu with the mouse and clicks its Lobby entry.
  void ClickFileLobby(DeletionWatch& watch) {
    QMenuBar* bar = frame->menuBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction* fileEntry = bar->actions().front();
    QMenu* file = fileEntry->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fileEntry->text().remove('&'), "File");
    QAction* lobby = nullptr;
    for (QAction* action : file->actions())
      if (action->text().remove('&') == "Lobby") lobby = action;
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(lobby->isEnabled());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileEntry).center());
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }));
    watch.Watch(file);
    watch.Watch(lobby);
    const QPoint at = file->actionGeometry(lobby).center();
    watch.During([&] { QTest::mouseClick(file, Qt::LeftButton, {}, at); });
  }

  MainFrame* frame = nullptr;
};

TEST_F(BackToLobbyTest, EachWayBackEntersTheLobbyAndFreesTheRoomsMenuAndPageAfterwards) {
  const struct {
    const char* what;
    int choice;  // the lobby's start choice that leads to the room
    int room;
    bool button;  // the page's button, else File > Lobby
  } kWays[] = {
      {"game room, File > Lobby", 0, kRoomGame, false},
      {"a room not open yet, File > Lobby", 12, kRoomDatabase, false},
      {"a room not open yet, its page's button", 12, kRoomDatabase, true},
      // The lobby's Online button: there is no login to pass yet.
      {"the online room, its page's button", 6, kRoomOnline, true},
      {"the online room, File > Lobby", 6, kRoomOnline, false},
  };
  // Each way twice: the second visit has a new record, menu and page.
  for (const auto& way : kWays) {
    for (int visit = 0; visit < 2; ++visit) {
      SCOPED_TRACE(std::string(way.what) + ", visit " + std::to_string(visit));
      ASSERT_EQ(HandleLobbyChoice(way.choice), way.room);
      RoomInfo* room = RoomByIndex(way.room);
      ASSERT_NE(room, nullptr);
      const QPointer<QMenu> menu = room->menu;
      ASSERT_FALSE(menu.isNull());
      ASSERT_EQ(frame->roomMenu(), menu.data());
      QPointer<QPushButton> back;
      for (QPushButton* button : TheRoomWindow()->findChildren<QPushButton*>())
        if (button->text() == "Back to the Lobby" && button->isVisible()) back = button;
      ASSERT_EQ(back.isNull(), way.room == kRoomGame);
      const QPointer<QWidget> page = back ? back->parentWidget() : nullptr;

      DeletionWatch watch;
      watch.Watch(menu);
      watch.Watch(page);
      watch.Watch(back);
      if (way.button)
        watch.During([&] { QTest::mouseClick(back.data(), Qt::LeftButton); });
      else
        ClickFileLobby(watch);
      if (HasFatalFailure()) return;
      EXPECT_FALSE(watch.DeletedInClick()) << "freed while its own handler ran";
      EXPECT_EQ(CurrentRoomId(), kRoomLobby);
      EXPECT_TRUE(IsStartRoomReady());
      EXPECT_FALSE(frame->menuBar()->isVisible());
      // The room starts afresh for the player logged in again.
      EXPECT_FALSE(RoomByIndex(way.room)->setUp);
      EXPECT_EQ(RoomByIndex(way.room)->menu, nullptr);
      // Once the event loop has had them, the old menu and page are gone.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(menu.isNull());
      EXPECT_TRUE(page.isNull());
    }
  }
}

// The file dialogs start in the documents folder, not in the player's folder
// inside the program folder, and keep the folder last shown through a visit
// to the lobby (which logs the player in again); another player starts afresh.
TEST_F(BackToLobbyTest, TheFileDialogsKeepTheirFolderThroughAVisitToTheLobby) {
  MakeUser("Folder Keeper");
  ASSERT_EQ(SwitchUser("Folder Keeper"), 1);
  EXPECT_EQ(FileDialogFolder(), "") << "the dialog then opens in the default folder";
  EXPECT_EQ(DefaultFileDialogFolder().find(UserFolder()), std::string::npos);
  const std::string shown = Path("Data");
  SetFileDialogFolder(shown);
  ASSERT_EQ(HandleLobbyChoice(0), kRoomGame);
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  EXPECT_EQ(FileDialogFolder(), shown);
  MakeUser("Someone Else");
  ASSERT_EQ(SwitchUser("Someone Else"), 1);
  EXPECT_EQ(FileDialogFolder(), "");
}

}  // namespace
}  // namespace qv
