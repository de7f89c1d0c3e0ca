// The Database Environment window on a database made for the test: the status line's
// counts, marking games with and without the progress dialog, sorting by a
// header click, and the file commands' names and messages.
#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "database/ui/database_commands.h"
#include "database/ui/database_dialogs.h"
#include "database/ui/database_file_ops.h"
#include "database/ui/database_messages.h"
#include "database_room_fixture.h"

namespace qv::testing {
namespace {

// Most tests here build a database in the fixture's folder, open it in a DatabaseWindow and call
// the window or a file command directly. Replies are prepared before the command runs: answers_
// for the message boxes, AnswerNextFileDialog for the file dialog. What the user would have seen
// is then read from boxes_ and progressDialogs_. Indexes are built while the window does not have
// the database open. The last three tests need no window and check the dialogs and the menu states
// alone.
TEST_F(DatabaseRoomTest, TheCountsShowWhatIsFoundAndSelected) {
  MakeGames(120, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  EXPECT_EQ(window->CountsText(), "Games 120");
  window->SetDbStatus(kDbStatusSelected, 1);
  EXPECT_EQ(window->CountsText(), "Games 120 Selected 1");
  // Selected was set before Found, yet Found stands first: the order in the text does not follow
  // the order of the calls.
  window->SetDbStatus(kDbStatusFound, 7);
  window->SetDbStatus(kDbStatusSelected, 2);
  EXPECT_EQ(window->CountsText(), "Games 120 Found 7 Selected 2");
  // Nothing selected leaves the counts as they are.
  window->SetDbStatus(kDbStatusSelected, 0);
  EXPECT_EQ(window->CountsText(), "Games 120 Found 7");
  EXPECT_EQ(window->NameText(), "a.dbg");
  // The flags also change the name shown: an open read-only database has its name in square
  // brackets.
  window->SetAccessFlags(kAccessOpenedReadOnly);
  EXPECT_EQ(window->NameText(), "[a.dbg]");
}

TEST_F(DatabaseRoomTest, TheListReadsOnlyTheRowsItShows) {
  MakeGames(5000, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  window->show();
  // The view asks for rows when it is laid out and painted, so the events must run before the
  // cache is looked at.
  QApplication::processEvents();
  EXPECT_EQ(window->Model()->rowCount(), 5000);
  // The lower bound shows that the view did read rows, and the upper one that it did not read all
  // 5000.
  EXPECT_GT(window->Model()->Rows().Size(), 0u);
  EXPECT_LT(window->Model()->Rows().Size(), 200u);
  // Rows count from 0 and the made names from 1, so row 41 is W42.
  const QModelIndex white = window->Model()->index(41, 2);
  EXPECT_EQ(window->Model()->data(white, Qt::DisplayRole).toString(), "W42");
  // Down to the middle and back: the first page stays read, the rows passed
  // are dropped, so the list holds a few pages however long it is.
  window->GameList()->scrollTo(window->Model()->index(2500, 0));
  QApplication::processEvents();
  const db::RowCache& rows = window->Model()->Rows();
  EXPECT_TRUE(rows.Holds(0));
  EXPECT_TRUE(rows.Holds(2500));
  // The limit is given in margins and not in rows of the database, so it does not grow with the
  // list.
  EXPECT_LT(rows.Size(), 8u * rows.Margin());
  const std::size_t heldBefore = rows.Size();
  window->GameList()->scrollToTop();
  QApplication::processEvents();
  // The first page was still held, so going back to the top reads nothing more and the count stays
  // the same.
  EXPECT_EQ(rows.Size(), heldBefore);
}

TEST_F(DatabaseRoomTest, TypingInTheListFindsTheNextGameOfThatText) {
  MakeGames(120, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  window->show();
  QApplication::processEvents();
  QTableView* list = window->GameList();
  // Where the cursor is: Black, without regard to case.
  list->setCurrentIndex(list->model()->index(0, 4));
  // The search runs in the current column, 4, and small "b42" matches B42 of game 42, which is row
  // 41.
  list->keyboardSearch("b42");
  EXPECT_EQ(list->currentIndex().row(), 41);
  EXPECT_EQ(list->currentIndex().column(), 4);
}

TEST_F(DatabaseRoomTest, TypingFromTheStatusColumnLooksInTheSortedColumn) {
  MakeGames(120, Path("a.dbg"));
  BuildIndexes(Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  window->show();
  // The search below relies on a sorted column, so the test stops here if the sort fails.
  ASSERT_EQ(window->SortGameList(2), 0);  // White, as text: W1, W10, W100, ...
  QApplication::processEvents();
  QTableView* list = window->GameList();
  // The cursor stands in the status column, which has no names to look through. The search moves
  // it to column 2, by which the list is sorted.
  list->setCurrentIndex(list->model()->index(0, 0));
  list->keyboardSearch("W42");
  EXPECT_EQ(list->currentIndex().column(), 2);
  EXPECT_EQ(window->Model()->data(list->currentIndex(), Qt::DisplayRole).toString(), "W42");
  // In text order W1 comes before W42, so the match cannot be in the first row.
  EXPECT_GT(list->currentIndex().row(), 0);
}

TEST_F(DatabaseRoomTest, MarkingMoreThanTenGamesShowsProgress) {
  MakeGames(30, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  // These are the two sides of the limit: 10 games are marked without a progress dialog, 11 bring
  // up one.
  for (int count : {10, 11}) {
    progressDialogs_.clear();
    // Both ends are included, so rows 0 to 9 are ten games.
    SelectRows(0, count - 1);
    answers_ = {kIdYes};
    boxes_.clear();
    EXPECT_EQ(DeleteSelectedGames(window), count);
    EXPECT_EQ(progressDialogs_.size(), count > 10 ? 1u : 0u) << count;
    // The question is the only box. A successful marking adds no message of its own.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Are you sure you want to delete " + std::to_string(count) + " games?");
    EXPECT_TRUE(Deleted(count - 1));
    // The row just after the selection must stay unmarked.
    EXPECT_FALSE(Deleted(count));
    // The marked row shows the deleted image's status at once.
    const QModelIndex status = window->Model()->index(count - 1, 0);
    EXPECT_FALSE(window->Model()->data(status, Qt::DecorationRole).isNull() &&
                 !window->Model()->data(status, Qt::ToolTipRole).isValid());
    EXPECT_EQ(window->Model()->data(status, Qt::ToolTipRole).toString(), "D");
    answers_ = {kIdYes};
    // Undeleting asks as well, so it gets its own Yes. It also clears the marks, so that the pass
    // with 11 games starts without any.
    UndeleteSelectedGames(window);
    EXPECT_FALSE(Deleted(0));
  }
}

TEST_F(DatabaseRoomTest, MarkingIsRefusedWithoutSelectionOrOnAReadOnlyDatabase) {
  MakeGames(3, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  EXPECT_EQ(DeleteSelectedGames(window), 0);
  EXPECT_EQ(UndeleteSelectedGames(window), 0);
  // From here on a game is selected, so a refusal can only come from the access flags.
  SelectRows(0, 0);
  window->SetAccessFlags(kAccessOpenedReadOnly);
  EXPECT_EQ(DeleteSelectedGames(window), 0);
  window->SetAccessFlags(kAccessInUse);
  EXPECT_EQ(DeleteSelectedGames(window), 0);
  // Each of the four refused calls shows one box, in the order of the calls.
  ASSERT_EQ(boxes_.size(), 4u);
  EXPECT_EQ(boxes_[0], "No selected games to delete!");
  EXPECT_EQ(boxes_[1], "No selected games to undelete!");
  EXPECT_NE(boxes_[2].find("opened as read-only"), std::string::npos);
  EXPECT_NE(boxes_[3].find("in use by another program"), std::string::npos);
  EXPECT_FALSE(Deleted(0));
}

TEST_F(DatabaseRoomTest, ClicksOnAHeaderSortUpDownUp) {
  MakeDatabase(Path("a.dbg"), {{"Carl", "B1"}, {"Anna", "B2"}, {"Bert", "B3"}});
  BuildIndexes(Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  const int whiteColumn = 2;  // status, ECO, White, ...
  // The sort column is the field id, negative while descending.
  struct Click {
    std::vector<std::uint32_t> order;
    int column;
  };
  // The games are 1 Carl, 2 Anna and 3 Bert. By White that is 2, 3, 1 going up and 1, 3, 2 going
  // down, and the third click goes up again. White is column 2 of the list but field 5, hence 5
  // and -5.
  const Click clicks[] = {{{2, 3, 1}, 5}, {{1, 3, 2}, -5}, {{2, 3, 1}, 5}};
  for (const Click& click : clicks) {
    // Raising the header's signal directly runs what a click would, without a mouse event at a
    // screen position.
    window->GameList()->horizontalHeader()->sectionClicked(whiteColumn);
    EXPECT_EQ(window->HitOrder(), click.order);
    EXPECT_EQ(window->SortColumn(), click.column);
  }
  // Row 0 now holds game 2: rows count from 0, games from 1.
  EXPECT_EQ(window->GameOfRow(0), 2u);
  EXPECT_EQ(window->Model()->data(window->Model()->index(0, whiteColumn), Qt::DisplayRole), "Anna");
}

TEST_F(DatabaseRoomTest, MissingOrStaleIndexesAreSaidAndStaleOnesRebuilt) {
  MakeGames(3, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  // Never built.
  EXPECT_EQ(window->SortGameList(2), kSortNoIndex);
  ASSERT_EQ(boxes_.size(), 1u);
  // Finding the words at position 0 means that the message begins with them. What follows is left
  // open.
  EXPECT_EQ(boxes_[0].rfind("Index file not found.", 0), 0u);
  // A refused sort leaves no order behind, so the list stays in the order of the file.
  EXPECT_TRUE(window->HitOrder().empty());
  // Built, then a game imported after them.
  window->CloseDatabase();
  BuildIndexes(Path("a.dbg"));
  WritePgn(Path("more.pgn"), Numbered(1, "X", "Y"));
  // The import goes straight into the file, past the window. The indexes then cover three games
  // while the database holds four.
  ASSERT_TRUE(ImportPgnToStore(Path("a.dbg"), Path("more.pgn"), {}).ok);
  ASSERT_TRUE(window->OpenDatabase(false));
  // A stale index is a different answer from a missing one: the user is asked whether to update,
  // and here the reply is No.
  EXPECT_EQ(window->SortGameList(2), kSortStaleIndex);  // answered No
  EXPECT_EQ(window->SortGameList(2), kSortStaleIndex);  // still stale: nothing was built
  answers_ = {kIdYes};
  // After Yes the indexes are rebuilt. The result of this call is not checked; the sort that
  // follows must succeed.
  window->SortGameList(2);
  EXPECT_EQ(boxes_.back(), "The index files have been successfully updated.");
  EXPECT_EQ(window->SortGameList(2), 0);
  // Box 0 was the missing index, so box 1 is the first question about updating.
  EXPECT_EQ(boxes_[1], "The index files need to be updated. Do you want to update them now?");
  EXPECT_TRUE(window->IsOpen());
}

TEST_F(DatabaseRoomTest, ImportCancelledAfterFortyGamesSaysForty) {
  MakeGames(5, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  // 100 games of which the 7th and the 20th cannot be read.
  WritePgn(Path("games.pgn"), Numbered(100, "New", "Game"), {7, 20});
  // The user presses Cancel while the 42nd game of the file (the 40th
  // imported) goes in.
  const std::string fortySecond = DbText(1367, {42});
  // Of the first 42 games in the file, the 7th and the 20th are skipped, which leaves 40 imported.
  // The observer waits for exactly the text that reports 42.
  SetDatabaseReportObserver([&](const std::string& text) {
    if (text != fortySecond) return;
    // A blocking call holds the import until the click has been handled, so no further game slips
    // in. Qt would deadlock if this ran on the dialog's own thread, so the reports must come from
    // another one.
    QMetaObject::invokeMethod(
        progress_, [this] { progress_->CancelButton()->click(); }, Qt::BlockingQueuedConnection);
  });
  AnswerNextFileDialog(FileDialogAnswer{true, "games.pgn", dir_.string()});
  // A cancelled import still returns 1, because the 40 games read so far are kept.
  EXPECT_EQ(ImportPgnGames(window), 1);
  // The observer refers to local variables of this test, so it must be gone before they are.
  SetDatabaseReportObserver({});
  ASSERT_EQ(progressDialogs_, std::vector<std::string>{"Import Games"});
  ASSERT_EQ(boxes_.size(), 1u);
  const std::string said = boxes_[0];
  // The comparison stops at the line number, which depends on how the PGN was laid out.
  EXPECT_EQ(said.rfind("Game import was stopped after importing 40 games.\n2 games were skipped.\n"
                       "The first game that could not be read is game 7 (line ",
                       0),
            0u)
      << said;
  const std::string database = "\nDatabase: " + Path("a.dbg");
  // The min keeps substr within the text when the message is shorter than expected, so the check
  // fails instead of throwing.
  EXPECT_EQ(said.substr(said.size() - std::min(said.size(), database.size())), database);
  // The 5 games already there and the 40 imported make 45, and the list must follow at once.
  EXPECT_EQ(window->GameCount(), 45u);
  EXPECT_EQ(window->Model()->rowCount(), 45);
}

TEST_F(DatabaseRoomTest, ExportNamesGetPgnOnlyWithoutAnExtension) {
  MakeGames(4, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  EXPECT_EQ(ExportSelectedGames(window), 0);
  EXPECT_EQ(boxes_.back(), "No selected games to export!");
  // Rows 1 and 2 are the games W2 and W3.
  SelectRows(1, 2);
  // The name "out" is written as out.pgn, while "out.txt" keeps its own extension.
  for (const char* name : {"out", "out.txt"}) {
    AnswerNextFileDialog(FileDialogAnswer{true, name, dir_.string()});
    EXPECT_EQ(ExportSelectedGames(window), 1);
    EXPECT_EQ(boxes_.back(), "Finished exporting 2 games.");
  }
  // Each file holds the two selected games, in their order, and no other.
  for (const char* file : {"out.pgn", "out.txt"}) {
    std::ifstream in(Path(file));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto second = text.find("[White \"W2\"]");
    const auto third = text.find("[White \"W3\"]");
    EXPECT_NE(second, std::string::npos) << file;
    EXPECT_NE(third, std::string::npos) << file;
    // Comparing positions only means something once both names are known to be found, hence the
    // two checks before it.
    EXPECT_LT(second, third) << file;
    EXPECT_EQ(text.find("[White \"W1\"]"), std::string::npos) << file;
    EXPECT_EQ(text.find("[White \"W4\"]"), std::string::npos) << file;
  }
  // Neither the bare name nor a second extension may turn up on disk.
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  EXPECT_FALSE(std::filesystem::exists(Path("out.txt.pgn")));
  EXPECT_TRUE(window->IsOpen());
}

TEST_F(DatabaseRoomTest, CreateAndDeleteSayWhatWentWrong) {
  MakeGames(2, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  // The data slot's key template is damaged: three bytes.
  std::filesystem::create_directories(dir_ / "Data" / "TData");
  std::ofstream(dir_ / "Data" / "TData" / "Newbase.dat") << "key";
  // The stem of this name, "games", is what the search for left-over files looks for below.
  AnswerNextFileDialog(FileDialogAnswer{true, "games.pgn", dir_.string()});
  EXPECT_EQ(CreateNewDatabase(window), 0);
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was said.
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Cannot create new database.\nthe key template is too short");
  // Nothing of the failed database is left.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(entry.path().stem(), "games") << entry.path();

  // A file of b that cannot be removed: a folder in its name, not empty.
  MakeGames(1, Path("b.dbg"));
  std::filesystem::remove(Path("b.dkp"));
  // A folder that is not empty cannot be removed by a plain remove, which makes the deletion of
  // this one name fail.
  std::filesystem::create_directories(dir_ / "b.dkp" / "inside");
  AnswerNextFileDialog(FileDialogAnswer{true, "b.dbg", dir_.string()});
  answers_ = {kIdYes};
  // The command returns 1 although one name could not be removed; the failure is told in the last
  // box, after the question.
  EXPECT_EQ(DeleteDatabaseFiles(window), 1);
  EXPECT_EQ(boxes_[boxes_.size() - 2],
            "Are you sure you want to delete the database " + Path("b.dbg") + "?");
  EXPECT_NE(boxes_.back().find("Cannot delete database files."), std::string::npos);
  EXPECT_NE(boxes_.back().find(Path("b.dkp")), std::string::npos);
  // The failure on one file does not save the others: the database file itself is gone.
  EXPECT_FALSE(std::filesystem::exists(Path("b.dbg")));
  // Another database was deleted: the open one is open again.
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->Path(), Path("a.dbg"));
}

// File > New Database opens what it made, so that the status line names it
// and the next import goes into it and says so.
TEST_F(DatabaseRoomTest, ANewDatabaseOpensAtOnceAndTakesTheNextImport) {
  MakeGames(2, Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  std::filesystem::create_directories(dir_ / "Data" / "TData");
  // Here a usable key template is put in place, where the test above wrote three bytes.
  db::test::WriteTestKeyTemplate(dir_ / "Data" / "TData");
  // The name is given without an extension, and the database becomes mine.dbg.
  AnswerNextFileDialog(FileDialogAnswer{true, "mine", dir_.string()});
  EXPECT_EQ(CreateNewDatabase(window), 1);
  EXPECT_EQ(boxes_.back(), "A new database has been created: mine.dbg");
  // The checks that follow read from the open database, so there is no point in going on without
  // one.
  ASSERT_TRUE(window->IsOpen());
  EXPECT_EQ(window->Path(), Path("mine.dbg"));
  EXPECT_EQ(window->NameText(), "mine.dbg");
  EXPECT_EQ(window->GameCount(), 0u);

  WritePgn(Path("games.pgn"), {{"New", "Game"}});
  AnswerNextFileDialog(FileDialogAnswer{true, "games.pgn", dir_.string()});
  EXPECT_EQ(ImportPgnGames(window), 1);
  // The message names the new database, which shows that the import did not go into a.dbg.
  EXPECT_EQ(boxes_.back(), "Finished importing 1 games.\nDatabase: " + Path("mine.dbg"));
  EXPECT_EQ(window->GameCount(), 1u);
  EXPECT_EQ(window->Model()->data(window->Model()->index(0, 2), Qt::DisplayRole), "New");
  // The database it was made beside has not changed.
  db::Database other;
  ASSERT_TRUE(other.Open(Path("a.dbg"), true));
  EXPECT_EQ(other.GameCount(), 2u);
}

TEST_F(DatabaseRoomTest, ACancelledOptimizeDropsItsIndexesAndReopens) {
  MakeGames(2, Path("a.dbg"));
  // Indexes exist before the optimize, so the missing index at the end shows that they were
  // dropped.
  BuildIndexes(Path("a.dbg"));
  DatabaseWindow* window = OpenWindow(Path("a.dbg"));
  SelectRows(0, 0);
  answers_ = {kIdYes};
  // One deleted game is what the compaction would take out, so its survival shows that the cancel
  // was respected.
  ASSERT_EQ(DeleteSelectedGames(window), 1);
  boxes_.clear();
  // Cancel is pressed at the first game the compaction reports.
  SetDatabaseReportObserver([&](const std::string& text) {
    // The report with an empty text is the one that triggers the click; those with words are
    // passed over.
    if (!text.empty()) return;
    QMetaObject::invokeMethod(
        progress_, [this] { progress_->CancelButton()->click(); }, Qt::BlockingQueuedConnection);
  });
  SetDatabaseDialogObserver([](QDialog& dialog) {
    // A timer of zero puts the click off until the event loop runs, instead of pressing Start
    // inside the observer. With the dialog as its context, it is dropped if the dialog goes first.
    QTimer::singleShot(0, &dialog, [&dialog] {
      // The cast is not checked at run time, so this observer relies on being handed the options
      // dialog.
      static_cast<OptimizeOptionsDialog&>(dialog).StartButton()->click();
    });
  });
  // As with the import, the return value is 1 even when the user cancels; the box tells the
  // difference.
  EXPECT_EQ(OptimizeDatabase(window), 1);
  SetDatabaseDialogObserver({});
  SetDatabaseReportObserver({});
  EXPECT_EQ(boxes_.back(), "Optimize database aborted by user.");
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->Path(), Path("a.dbg"));
  // The deleted game is still there, and no index was left behind.
  EXPECT_EQ(window->GameCount(), 2u);
  // The game is kept together with its deleted mark, so the old data is still what the window
  // shows.
  EXPECT_TRUE(Deleted(0));
  EXPECT_EQ(window->SortGameList(2), kSortNoIndex);
}

TEST_F(DatabaseRoomTest, TheOptimizeOptionsNeedOneChoice) {
  OptimizeOptionsDialog both(nullptr, true);
  // The options are bits: the index box alone gives 2, as seen below, and both boxes together 3.
  EXPECT_EQ(both.Options(), 3);
  both.CleanBox()->setChecked(false);
  both.IndexBox()->setChecked(false);
  EXPECT_FALSE(both.StartButton()->isEnabled());
  both.IndexBox()->setChecked(true);
  EXPECT_TRUE(both.StartButton()->isEnabled());
  OptimizeOptionsDialog indexOnly(nullptr, false);
  // Without anything to clean, that box is disabled and adds nothing to the options.
  EXPECT_FALSE(indexOnly.CleanBox()->isEnabled());
  EXPECT_EQ(indexOnly.Options(), 2);
  indexOnly.IndexBox()->setChecked(false);
  EXPECT_EQ(indexOnly.Options(), 0);
  EXPECT_FALSE(indexOnly.StartButton()->isEnabled());
}

TEST_F(DatabaseRoomTest, ColumnSetupMovesEntriesBothWays) {
  ColumnSetupDialog dialog(nullptr, DefaultColumns());
  const std::size_t available = dialog.AvailableIndexes().size();
  // Add needs a selection, while Add All only needs entries left in the list.
  EXPECT_FALSE(dialog.AddButton()->isEnabled());
  EXPECT_TRUE(dialog.AddAllButton()->isEnabled());
  // Moves (catalogue index 4) and Site (6) go to the end of the chosen ones.
  for (int i = 0; i < dialog.Available()->count(); ++i) {
    // The catalogue index is kept in the item's data, because an item's row changes as entries are
    // moved.
    const int index = dialog.Available()->item(i)->data(Qt::UserRole).toInt();
    dialog.Available()->item(i)->setSelected(index == 4 || index == 6);
  }
  EXPECT_TRUE(dialog.AddButton()->isEnabled());
  dialog.AddButton()->click();
  std::vector<int> selected = dialog.SelectedIndexes();
  ASSERT_GE(selected.size(), 2u);
  // Moved entries are added behind the ones already chosen, in the order of the list they came
  // from.
  EXPECT_EQ(std::vector<int>(selected.end() - 2, selected.end()), (std::vector<int>{4, 6}));
  EXPECT_EQ(dialog.AvailableIndexes().size(), available - 2);
  // A selection in one list clears the other's.
  dialog.Selected()->item(0)->setSelected(true);
  dialog.Available()->item(0)->setSelected(true);
  EXPECT_TRUE(dialog.Selected()->selectedItems().isEmpty());
  dialog.RemoveAllButton()->click();
  EXPECT_TRUE(dialog.SelectedIndexes().empty());
  EXPECT_FALSE(dialog.RemoveAllButton()->isEnabled());
  // With nothing chosen, the whole catalogue is on offer. The status column is not part of it.
  EXPECT_EQ(dialog.AvailableIndexes().size(), static_cast<std::size_t>(kColumnCatalogueSize));
  dialog.DefaultButton()->click();
  EXPECT_EQ(dialog.SelectedIndexes(), SelectedColumns(DefaultColumns()));
  dialog.OkButton()->click();
  ASSERT_FALSE(dialog.Result().empty());
  // The result starts with the status column although neither list shows it, and with a width of
  // 20 instead of the 12 in the default table.
  EXPECT_EQ(dialog.Result()[0].id, kStatusColumnId);
  EXPECT_EQ(dialog.Result()[0].width, 20);
  EXPECT_EQ(dialog.Result().size(), DefaultColumns().size());
}

TEST_F(DatabaseRoomTest, TheMenuFollowsTheDatabaseAndTheList) {
  struct Case {
    DatabaseMenuInputs in;
    std::vector<int> enabled;
  };
  // Command 40110 is enabled in every case, even with no flag set. 40107 comes with the third
  // flag, and 40013 appears just in the case that has the second one set.
  const Case cases[] = {
      {{}, {40110}},
      {{true, false, false, false, false, false}, {40101, 40119, 40120, 40110}},
      {{true, true, true, false, false, false}, {40013, 40101, 40119, 40120, 40107, 40110}},
      {{true, false, true, true, true, true},
       {40101, 40119, 40120, 40107, 40108, 40109, 40122, 40110, 40114}},
  };
  for (const Case& c : cases) {
    std::vector<int> enabled;
    bool checked = false;
    for (const DatabaseMenuState& state : DatabaseMenuStates(c.in)) {
      // The commands are collected in the order returned, so the comparison checks their order as
      // well as their state.
      if (state.enabled) enabled.push_back(state.command);
      if (state.command == 40110) checked = state.checked;
    }
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(checked, c.in.showDeleted);
  }
}

}  // namespace
}  // namespace qv::testing
