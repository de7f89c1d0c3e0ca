// Room 8 itself: entering opens the configured database (or the default,
// or asks), leaving closes it and entering again reopens the one that was
// open; the window's place; the menu and keys; Copy Game From.
#include <QAction>
#include <QMenu>
#include <QTableView>
#include <cstring>
#include <fstream>

#include "app/command_ids.h"
#include "app/users.h"
#include "database/engine/moves.h"
#include "database/engine/position_move_stats.h"
#include "database/ui/database_commands.h"
#include "database/ui/database_room.h"
#include "database/ui/database_settings.h"
#include "database/ui/database_tab_pane.h"
#include "database/ui/database_window.h"
#include "database/ui/game_view_page.h"
#include "database/ui/install_database_pages.h"
#include "database_room_fixture.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "platform/profile_ini.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"

namespace qv::testing {
namespace {

class DatabaseRoomEntryTest : public DatabaseRoomTest {
 protected:
  void SetUp() override {
    DatabaseRoomTest::SetUp();
    ASSERT_TRUE(StartDatabase());
    room_.id = kRoomDatabase;
    SetFileDialogObserver([this](FileDialog&) { ++fileDialogs_; });
  }
  void TearDown() override {
    SetFileDialogObserver({});
    LeaveDatabaseRoom(&room_, 0);
    if (room_.destroy) room_.destroy(&room_, false);
    StopDatabase();
    DatabaseRoomTest::TearDown();
  }
  DatabaseWindow* Window() { return TheDatabaseWindow(); }

  RoomInfo room_;
  int fileDialogs_ = 0;
};

TEST_F(DatabaseRoomEntryTest, EnteringOpensTheConfiguredDatabaseAndReopensTheOneOpenLast) {
  MakeGames(12, Path("mine.dbg"));
  MakeGames(3, Path("other.dbg"));
  Window()->Settings().path = Path("mine.dbg");
  EnterDatabaseRoom(&room_);
  EXPECT_TRUE(room_.setUp);
  EXPECT_TRUE(Window()->IsOpen());
  EXPECT_EQ(Window()->Path(), Path("mine.dbg"));
  EXPECT_EQ(Window()->GameCount(), 12u);
  EXPECT_TRUE(Window()->isVisible());
  LeaveDatabaseRoom(&room_, 0);
  EXPECT_FALSE(Window()->IsOpen());
  EXPECT_FALSE(Window()->isVisible());

  EnterDatabaseRoom(&room_);
  EXPECT_TRUE(Window()->IsOpen());
  EXPECT_EQ(Window()->Path(), Path("mine.dbg"));
  AnswerNextFileDialog(FileDialogAnswer{true, "other.dbg", dir_.string()});
  EXPECT_EQ(DatabaseCommand(nullptr, 40100, 0), 1);
  EXPECT_EQ(Window()->Path(), Path("other.dbg"));
  EXPECT_EQ(Window()->GameCount(), 3u);
  LeaveDatabaseRoom(&room_, 0);
  EnterDatabaseRoom(&room_);
  EXPECT_EQ(Window()->Path(), Path("other.dbg"));
  EXPECT_EQ(Window()->GameCount(), 3u);
  EXPECT_TRUE(Window()->IsOpen());
  EXPECT_EQ(fileDialogs_, 1);
}

TEST_F(DatabaseRoomEntryTest, WithoutTopPaneTheListStandsAloneUntilATabIsAskedFor) {
  MakeGames(12, Path("mine.dbg"));
  Window()->Settings().path = Path("mine.dbg");
  Window()->Settings().topPane = 0;
  EnterDatabaseRoom(&room_);
  QTableView* list = Window()->GameList();
  EXPECT_FALSE(Window()->TabPaneShown());
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->geometry(), Window()->rect());
  // Activating a game shows the pane with the list back on the game page.
  Q_EMIT list->activated(list->model()->index(3, 2));
  EXPECT_TRUE(Window()->TabPaneShown());
  EXPECT_EQ(list->parentWidget(), Window()->TabPane()->DatabasePage(0));
  EXPECT_TRUE(list->isVisible());
  LeaveDatabaseRoom(&room_, 0);
  EXPECT_EQ(Window()->Settings().topPane, 1);

  // Hidden again, and so kept when the room is left.
  EnterDatabaseRoom(&room_);
  EXPECT_TRUE(Window()->TabPaneShown());
  Window()->ShowTabPane(false);
  LeaveDatabaseRoom(&room_, 0);
  EXPECT_EQ(Window()->Settings().topPane, 0);
  EnterDatabaseRoom(&room_);
  EXPECT_FALSE(Window()->TabPaneShown());
  EXPECT_EQ(DatabaseCommand(nullptr, kCommandShowQueryTab, 0), 1);
  EXPECT_TRUE(Window()->TabPaneShown());
  EXPECT_EQ(Window()->TabPane()->currentIndex(), 2);
}

TEST(DatabaseWindowSize, TheMinimumHoldsTheFrameWithinTheScreen) {
  EXPECT_EQ(DatabaseWindowMinimumSize(2), QSize(800, 700));
  EXPECT_EQ(DatabaseWindowMinimumSize(3), QSize(1125, 700));
  EXPECT_EQ(DatabaseWindowMinimumSize(4), QSize(1125, 700));
  struct Case {
    QSize window, around, available, frame;
  };
  const Case cases[] = {
      {{1125, 700}, {20, 190}, {1600, 1170}, {1145, 890}},  // room to spare
      {{800, 700}, {20, 190}, {1024, 738}, {820, 738}},     // the height as the screen allows
      {{800, 700}, {-5, 190}, {1024, 1000}, {800, 890}},    // nothing around: the window's own
  };
  for (const Case& c : cases)
    EXPECT_EQ(DatabaseFrameMinimum(c.window, c.around, c.available), c.frame) << c.window.width();
}

// The coach's database page asks the database the room has configured, so
// it must know it from the login on, before anyone enters the room.
TEST_F(DatabaseRoomEntryTest, TheCoachsStatisticsFollowTheConfiguredDatabase) {
  const std::string mine = Path("mine.dbg");
  const std::string other = Path("other.dbg");
  MakeGames(4, mine);
  MakeGames(1, other);
  SetMoveStatsDatabase({});
  UserRecord user;
  std::strcpy(user.name.data(), "Ann");
  ASSERT_NE(SetUserRecord(&user), 0);
  WriteProfileString(UserIniPath(), kDatabaseSection, "DBFile", mine);
  LoadDatabaseSettings();
  EXPECT_EQ(MoveStatsDatabase(), mine);
  // Entering and leaving keep the choice; opening another one changes it.
  EnterDatabaseRoom(&room_);
  LeaveDatabaseRoom(&room_, 0);
  EXPECT_EQ(MoveStatsDatabase(), mine);
  EnterDatabaseRoom(&room_);
  AnswerNextFileDialog(FileDialogAnswer{true, "other.dbg", dir_.string()});
  EXPECT_EQ(DatabaseCommand(nullptr, 40100, 0), 1);
  EXPECT_EQ(MoveStatsDatabase(), other);
  // Close Database leaves none chosen.
  EXPECT_EQ(DatabaseCommand(nullptr, 40101, 0), 1);
  EXPECT_EQ(MoveStatsDatabase(), std::filesystem::path());
  // A configured file that is gone is none.
  std::filesystem::remove(other);
  Window()->Settings().path = other;
  Window()->ShareConfiguredDatabase();
  EXPECT_EQ(MoveStatsDatabase(), std::filesystem::path());
  SetUserRecord(nullptr);
  SetMoveStatsDatabase({});
}

// A user whose settings show comments and variations differently sees the
// game already in the game view written their way once logged in.
TEST_F(DatabaseRoomEntryTest, TheGameViewFollowsTheDisplaySettingsRead) {
  const StartupServices saved = TheStartupServices();
  InstallDatabasePages();
  TheStartupServices().startDatabaseHost();
  GameViewPage* view = TheGameViewPage();
  ASSERT_NE(view, nullptr);
  const auto word = [](int from, int to, std::uint16_t marks) {
    return static_cast<std::uint16_t>(db::MakeMoveWord(from, to) | marks);
  };
  // 1.e4 e5 2.Nf3, with 1.d4 d5 2.c4 for 1.e4 and 1...c5 for 1...e5.
  db::ViewGame game;
  game.words = {word(12, 28, db::kOpensBranch),
                word(52, 36, db::kOpensBranch),
                word(6, 21, db::kClosesBranch),
                word(50, 34, db::kClosesBranch),
                word(11, 27, 0),
                word(51, 35, 0),
                word(10, 26, db::kClosesBranch)};
  game.moveCount = 3;
  game.extendedCount = 7;
  game.resultCode = db::kResultDraw;
  view->ShowGame(game, {}, "");
  const QString plain = QString::fromUtf8("1.e4 e5 2.Nf3 \u00BD-\u00BD");
  const QString branched =
      QString::fromUtf8("1.e4 (1.d4 d5 2.c4) 1...e5 (1...c5) 2.Nf3 \u00BD-\u00BD");
  EXPECT_EQ(view->MoveList()->toPlainText().simplified(), plain);

  UserRecord user;
  std::strcpy(user.name.data(), "Bea");
  ASSERT_NE(SetUserRecord(&user), 0);
  WriteProfileString(UserIniPath(), kDatabaseSection, "ShowVariations", "1");
  LoadDatabaseSettings();
  EXPECT_EQ(view->MoveList()->toPlainText().simplified(), branched);
  SetUserRecord(nullptr);
  TheStartupServices() = saved;
}

TEST_F(DatabaseRoomEntryTest, WithoutDbFileTheDefaultDatabaseOpens) {
  const std::string fallback = (dir_ / "Data" / "Database" / "QVXDBase.dbg").string();
  MakeGames(3, fallback);
  ReadDatabaseSettings(Window()->Settings(), Path("user.ini"));
  EnterDatabaseRoom(&room_);
  EXPECT_TRUE(Window()->IsOpen());
  EXPECT_EQ(Window()->Path(), fallback);
  EXPECT_EQ(fileDialogs_, 0);
}

// The default database found beside the program is the program's own: it
// opens read-only (its name in brackets) and nothing goes into it until the
// user picks it in the open dialog.
TEST_F(DatabaseRoomEntryTest, TheShippedDatabaseIsWrittenOnlyWhenTheUserPicksIt) {
  const std::filesystem::path folder = dir_ / "Data" / "Database";
  const std::string shipped = (folder / "QVXDBase.dbg").string();
  MakeGames(3, shipped);
  WritePgn(Path("games.pgn"), {{"New", "Game"}});
  ReadDatabaseSettings(Window()->Settings(), Path("user.ini"));
  EnterDatabaseRoom(&room_);
  ASSERT_TRUE(Window()->IsOpen());
  EXPECT_EQ(Window()->AccessFlags(), kAccessOpenedReadOnly);
  EXPECT_EQ(Window()->NameText(), "[QVXDBase.dbg]");
  EXPECT_EQ(DatabaseCommand(nullptr, 40120, 0), 1);
  EXPECT_EQ(Window()->GameCount(), 3u);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("opened as read-only"), std::string::npos);

  // Leaving and entering again keeps it read-only.
  LeaveDatabaseRoom(&room_, 0);
  EnterDatabaseRoom(&room_);
  EXPECT_EQ(Window()->AccessFlags(), kAccessOpenedReadOnly);

  // Picked in File > Open Database it can be written, also after the room
  // is entered again.
  AnswerNextFileDialog(FileDialogAnswer{true, "QVXDBase.dbg", folder.string()});
  EXPECT_EQ(DatabaseCommand(nullptr, 40100, 0), 1);
  ASSERT_TRUE(Window()->IsOpen());
  EXPECT_EQ(Window()->AccessFlags(), 0);
  EXPECT_EQ(Window()->NameText(), "QVXDBase.dbg");
  LeaveDatabaseRoom(&room_, 0);
  EnterDatabaseRoom(&room_);
  EXPECT_EQ(Window()->AccessFlags(), 0);
  AnswerNextFileDialog(FileDialogAnswer{true, "games.pgn", dir_.string()});
  EXPECT_EQ(DatabaseCommand(nullptr, 40120, 0), 1);
  EXPECT_EQ(boxes_.back(), "Finished importing 1 games.\nDatabase: " + shipped);
  EXPECT_EQ(Window()->GameCount(), 4u);

  // A database of the user's own is never taken for the shipped one.
  EXPECT_FALSE(IsShippedDatabase(Path("mine.dbg")));
  EXPECT_FALSE(IsShippedDatabase((folder / "Mine.dbg").string()));
  EXPECT_TRUE(IsShippedDatabase((dir_ / "Data" / "." / "Database" / "QVXDBase.dbg").string()));
}

TEST_F(DatabaseRoomEntryTest, WithNoDatabaseTheOpenDialogAsksAndCancelLeavesAnEmptyList) {
  ReadDatabaseSettings(Window()->Settings(), Path("user.ini"));
  FileDialogAnswer cancel;
  cancel.chosen = false;
  AnswerNextFileDialog(cancel);
  EnterDatabaseRoom(&room_);
  EXPECT_EQ(fileDialogs_, 1);
  EXPECT_FALSE(Window()->IsOpen());
  EXPECT_EQ(Window()->GameCount(), 0u);
  EXPECT_EQ(Window()->Model()->rowCount(), 0);
  EXPECT_EQ(Window()->CountsText(), "Games 0");
  // The commands that need a database say so.
  EXPECT_EQ(DatabaseCommand(nullptr, 40120, 0), 1);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Error: You must have a database open.");
}

// The window is a child of the room window: it fills the room less its
// margins and never reaches past it, or its right-hand columns are cut off.
TEST(DatabaseRoomPlacement, TheWindowStaysWithinTheRoom) {
  struct Case {
    QSize room;
    int screenClass;
    QRect placed;
  };
  const Case cases[] = {
      {{900, 900}, 2, {10, 2, 880, 766}},    {{700, 600}, 2, {10, 2, 680, 466}},
      {{1014, 690}, 3, {10, 2, 994, 556}},  // the room at 1024 x 768
      {{1400, 1000}, 4, {10, 2, 1380, 866}}, {{10, 100}, 2, {10, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    const QRect placed = DatabaseWindowPlacement(c.room, c.screenClass);
    EXPECT_EQ(placed, c.placed) << c.room.width();
    if (!placed.isEmpty()) {
      EXPECT_TRUE(QRect(QPoint(0, 0), c.room).contains(placed));
    }
  }
  EXPECT_EQ(DatabaseWindowResizePlacement(QRect(0, 0, 900, 600), false), QRect(10, 2, 880, 596));
  EXPECT_EQ(DatabaseWindowResizePlacement(QRect(0, 0, 1014, 690), false), QRect(10, 2, 994, 686));
  EXPECT_EQ(DatabaseWindowResizePlacement(QRect(5, 5, 1400, 900), true), QRect(15, 7, 1380, 766));
}

TEST(DatabaseRoomMenu, MenuAndKeysAreThere) {
  ASSERT_TRUE(LoadMenuResources(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt"));
  std::unique_ptr<QMenu> menu(LoadRoomMenu(kDatabaseRoomMenu));
  ASSERT_NE(menu, nullptr);
  for (int command : {40105, 40100, 40101, 40102, 40119, 40013, 40120, 40122, 40011, 40135,
                      40137, 40140, 40280, 40107, 40108, 40109, 40070, 40111, 40112, 40114,
                      40118, 40110, 40209, 40165, 40166, 40182, 40178, 40190, 40033})
    EXPECT_NE(FindMenuCommand(menu.get(), command), nullptr) << command;
  const AcceleratorTable keys = LoadRoomAccelerators(kDatabaseRoomAccelerators);
  std::vector<int> commands;
  for (const Accelerator& key : keys)
    commands.push_back(key.command);
  for (int command : {40105, 40100, 40011, 40107, 40111, 40112, 40114, 40033, 40, 3000})
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
  FreeMenuResources();
}

TEST_F(DatabaseRoomEntryTest, AnUnfinishedRankedGameIsNotCopied) {
  GameRecord* ranked =
      CreateGame(kRatedGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(ranked, nullptr);
  ASSERT_TRUE(RegisterGame(ranked, kRoomTournament));
  EXPECT_EQ(CopySourceRoom(40140), kRoomTournament);
  EXPECT_EQ(CopySourceRoom(40105), -1);
  EXPECT_EQ(DatabaseRoomCommand(40140), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0],
            "You cannot copy an unfinished Rated Game to another room until the game is "
            "completed.");
  EXPECT_EQ(Window()->LoadedGame(), nullptr);
  // Once over it is copied (a game without moves has nothing to copy).
  ranked->result = 1;
  EXPECT_EQ(DatabaseRoomCommand(40140), 1);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(DatabaseRoomCommand(40105), 0);
  UnregisterGame(ranked);
  DestroyGame(ranked);
}

TEST_F(DatabaseRoomEntryTest, AGameReadFromTheListBecomesTheRoomsGame) {
  MakeGames(3, Path("mine.dbg"));
  Window()->Settings().path = Path("mine.dbg");
  EnterDatabaseRoom(&room_);
  EXPECT_EQ(MakeDatabaseRoomGame(4), 1);  // the store has no such game
  EXPECT_EQ(GameOfRoom(kRoomDatabase), nullptr);
  ASSERT_EQ(MakeDatabaseRoomGame(1), 0);
  GameRecord* first = GameOfRoom(kRoomDatabase);
  ASSERT_NE(first, nullptr);
  SetCurrentGame(first);
  // The next one replaces it, also as the current game.
  ASSERT_EQ(MakeDatabaseRoomGame(2), 0);
  GameRecord* second = GameOfRoom(kRoomDatabase);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(CurrentGame(), second);
  UnregisterGame(second);
  DestroyGame(second);
}

}  // namespace
}  // namespace qv::testing
