// The room's window on a real database of the game store: the list's cells,
// deleting a game, sorting before and after the index files are built, a
// search through the runner, and an import that skips a bad game.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <fstream>

#include "../engine/test_database.h"
#include "database/ui/database_commands.h"
#include "database/ui/database_file_ops.h"
#include "database/ui/database_room.h"
#include "database/ui/database_tab_pane.h"
#include "database/ui/game_view_page.h"
#include "database/ui/install_database_pages.h"
#include "database/ui/position_search_page.h"
#include "database_room_fixture.h"
#include "platform/qt/app_event.h"
#include "shell/startup.h"

namespace qv::testing {
namespace {

// Runs a bare DatabaseWindow, made without the room's startup, on a store holding the five sample
// games. The window sits in the base fixture's window_, so the inherited helpers such as
// SelectRows work on it.
class DatabaseStoreTest : public DatabaseRoomTest {
 protected:
  void SetUp() override {
    DatabaseRoomTest::SetUp();
    database_ = std::make_unique<db::test::TestDatabase>();
    database_->Add(db::test::SampleGames());
    // The engine's own handle is closed first; from here on the file is reached through the
    // window, which opens it by its path.
    database_->Db().Close();
    window_ = std::make_unique<DatabaseWindow>(nullptr);
    window_->resize(900, 600);
    window_->Settings().path = database_->Main().string();
    ASSERT_TRUE(window_->OpenDatabase(false));
  }
  // The window goes before the database it has open. The base TearDown resets window_ again, which
  // does nothing on an empty pointer.
  void TearDown() override {
    window_.reset();
    database_.reset();
    DatabaseRoomTest::TearDown();
  }
  // Reads the text through the model, so no cell has to be painted or scrolled into view.
  QString Cell(int row, int column) const {
    return window_->Model()->data(window_->Model()->index(row, column), Qt::DisplayRole).toString();
  }

  std::unique_ptr<db::test::TestDatabase> database_;
};

constexpr int kWhiteColumn = 2;

TEST_F(DatabaseStoreTest, TheListShowsTheStoredGames) {
  EXPECT_EQ(window_->GameCount(), 5u);
  EXPECT_EQ(window_->Model()->rowCount(), 5);
  EXPECT_EQ(Cell(0, 1), "C44");
  EXPECT_EQ(Cell(0, kWhiteColumn), "Adler, Jan");
  EXPECT_EQ(Cell(2, 4), "Adler, Jan");
  EXPECT_EQ(Cell(1, 6), QString::fromUtf8("½-½"));
}

TEST_F(DatabaseStoreTest, ADeletedGameShowsItsMarkAndComesBack) {
  SelectRows(2, 2);
  // The recorder answers No when nothing is queued, so the Yes has to be queued anew before each
  // command.
  answers_ = {kIdYes};
  EXPECT_EQ(DeleteSelectedGames(window_.get()), 1);
  // The deleted game keeps its row: the same index is read after deleting and again after
  // undeleting.
  const QModelIndex status = window_->Model()->index(2, 0);
  EXPECT_TRUE(window_->Model()->data(status, Qt::ToolTipRole).toString().contains('D'));
  answers_ = {kIdYes};
  EXPECT_EQ(UndeleteSelectedGames(window_.get()), 1);
  EXPECT_FALSE(window_->Model()->data(status, Qt::ToolTipRole).toString().contains('D'));
}

// Sorting is refused until the index files exist. After that, a first sort on a column runs
// ascending and a second one on the same column turns it round, so "White" moves from the last row
// to the first.
TEST_F(DatabaseStoreTest, SortingNeedsTheIndexFiles) {
  EXPECT_EQ(window_->SortGameList(kWhiteColumn), kSortNoIndex);
  ASSERT_EQ(UpdateIndexFiles(window_.get()), 1);
  EXPECT_EQ(boxes_.back(), "The index files have been successfully updated.");
  EXPECT_EQ(window_->SortGameList(kWhiteColumn), 0);
  std::vector<QString> whites;
  for (int row = 0; row < 5; ++row)
    whites.push_back(Cell(row, kWhiteColumn));
  EXPECT_EQ(whites, (std::vector<QString>{"Adler, Jan", "Adler, Jan", "Berger, Eva", "Cole, Tim",
                                          "White"}));
  EXPECT_EQ(window_->SortGameList(kWhiteColumn), 0);
  EXPECT_EQ(Cell(0, kWhiteColumn), "White");
}

TEST_F(DatabaseStoreTest, AnImportSaysWhatItSkipped) {
  const std::string pgn = Path("more.pgn");
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the import reads it. The bad game stands between two good ones; its 2. Ke3 is
  // illegal, as the king on e1 cannot reach e3 in one move.
  std::ofstream(pgn) << db::test::SampleGames()[2] << "\n"
                     << "[Event \"Bad\"]\n[White \"X\"]\n[Black \"Y\"]\n[Result \"1-0\"]\n\n"
                     << "1. e4 e5 2. Ke3 Qh4 1-0\n\n"
                     << db::test::SampleGames()[1];
  AnswerNextFileDialog(FileDialogAnswer{true, "more.pgn", dir_.string()});
  EXPECT_EQ(ImportPgnGames(window_.get()), 1);
  // rfind with position 0 tests only the start of the text; the details after "The first game" are
  // left open.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Finished importing 2 games.\n1 game was skipped.\nThe first game", 0),
            0u)
      << boxes_[0];
  // 5 stored games plus 2 imported make 7. Row 6 holds the game that followed the bad one, which
  // shows that the import went on after skipping.
  EXPECT_EQ(window_->GameCount(), 7u);
  EXPECT_EQ(window_->Model()->rowCount(), 7);
  EXPECT_EQ(Cell(6, kWhiteColumn), "Berger, Eva");
}

// The room's pages wired as the program wires them, on the real store:
// "Search this position" on the game view searches the position the view
// shows, and a game found is shown in the view again when its row is picked.
class DatabasePagesTest : public DatabaseRoomTest {
 protected:
  void SetUp() override {
    DatabaseRoomTest::SetUp();
    // Saved before InstallDatabasePages, so that TearDown can put the services back for the tests
    // that follow.
    savedStartup_ = TheStartupServices();
    database_ = std::make_unique<db::test::TestDatabase>();
    database_->Add(db::test::SampleGames());
    database_->Db().Close();
    ASSERT_TRUE(StartDatabase());
    InstallDatabasePages();
    TheStartupServices().startDatabaseHost();
    // This is the room's window, not one owned here. The base fixture's window_ stays null, so
    // inherited helpers that use it, such as SelectRows and Deleted, must not be called in these
    // tests.
    win_ = TheDatabaseWindow();
    ASSERT_NE(win_, nullptr);
    win_->resize(900, 600);
    win_->Settings().path = database_->Main().string();
    ASSERT_TRUE(win_->OpenDatabase(false));
    win_->TabPane()->SelectDbTab(kGameViewTab, true, false);
  }
  void TearDown() override {
    StopDatabase();
    TheStartupServices() = savedStartup_;
    database_.reset();
    DatabaseRoomTest::TearDown();
  }
  void PickRow(int row) {
    QTableView* list = win_->GameList();
    list->setCurrentIndex(list->model()->index(row, 0));
  }
  // Pumps the event loop until the search stops or 20 seconds pass, then once more for events
  // still waiting at the end. False means that the time ran out.
  bool SearchEnds() {
    QElapsedTimer waited;
    waited.start();
    while (win_->SearchRunning() && waited.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    return !win_->SearchRunning();
  }
  // Gives game numbers of the store, counted from 1, in the order of the rows: in the full list
  // row 0 is game 1.
  std::vector<std::uint32_t> ListedGames() const {
    std::vector<std::uint32_t> games;
    for (int row = 0; row < win_->Model()->rowCount(); ++row)
      games.push_back(win_->GameOfRow(row));
    return games;
  }

  StartupServices savedStartup_;
  std::unique_ptr<db::test::TestDatabase> database_;
  DatabaseWindow* win_ = nullptr;
};

TEST_F(DatabasePagesTest, SearchThisPositionTakesThePositionShown) {
  GameViewPage* view = TheGameViewPage();
  db::PositionSearchPage* search = db::ThePositionSearchPage();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(search, nullptr);
  // Game 1 after 1.e4 e5 2.Nf3 Nc6: no other game of the sample reaches it.
  PickRow(0);
  ASSERT_TRUE(view->Loaded());
  // Plies count half-moves: e4, e5, Nf3 and Nc6 make 4, which leaves White to move.
  view->GoToPly(4);
  const db::PositionRecord shown = view->CurrentPosition();
  // If the view still showed the starting position, the comparisons below would pass without
  // anything having been copied.
  ASSERT_NE(shown.squares, db::InitialPositionRecord().squares);

  // "Copy from Moves Tab" alone takes it too.
  search->InitialPosition();
  ASSERT_TRUE(SendCommand(search, db::kCopyFromMovesId));
  EXPECT_EQ(search->Board()->Position(), shown.squares);

  // Set back again, or the position left by the copy above would hide a button that takes nothing.
  search->InitialPosition();
  view->Button(kSearchThisPositionId)->click();
  EXPECT_EQ(win_->TabPane()->currentIndex(), kPositionSearchTab);
  EXPECT_EQ(search->Record().position.squares, shown.squares);
  EXPECT_EQ(search->Record().position.side, 1);
  ASSERT_TRUE(SearchEnds());
  EXPECT_EQ(ListedGames(), std::vector<std::uint32_t>{1});

  // Back on the Moves tab the game found is shown once its row is picked.
  win_->TabPane()->SelectDbTab(kGameViewTab, true, true);
  EXPECT_FALSE(view->Loaded());
  // Row 0 now belongs to the search result, whose one row is game 1.
  PickRow(0);
  EXPECT_TRUE(view->Loaded());
  EXPECT_NE(view->MoveList()->toPlainText().indexOf("Nc6"), -1);
}

}  // namespace
}  // namespace qv::testing
