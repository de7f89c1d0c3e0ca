// The Opening Book window offscreen: the tree made from a book with its weight
// icons, board moves taken into the book, the fields saved, the navigation
// buttons' history, the board marks of the book moves, and the PGN import run
// on its worker thread with the progress box and its Cancel.
#include "reference/ui/book_editor_window.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "../../gui/qt_test_app.h"
#include "../test_book.h"
#include "app/app_state.h"
#include "app/named_thread.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "chess/move_tree.h"
#include "event_pump.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/native_path.h"
#include "platform/qt/app_event.h"
#include "reference/opening_book_editor.h"
#include "reference/ui/book_import_runner.h"
#include "reference/ui/library_books.h"
#include "shell/room_system.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::Line;
using testing::TestBook;

// Pumps events on the calling thread between checks instead of sleeping, so work that another
// thread hands over through the event loop can arrive while the test waits. Gives false once ms
// has run out, hence callers wrap it in ASSERT_TRUE.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    // The deadline is looked at only after done() has failed, so a condition that already holds
    // succeeds even with ms at 0.
    if (std::chrono::steady_clock::now() > end) return false;
    Pump(10);
  }
  return true;
}

// Base of the fixtures below: each test gets its own folder, application state and game, and the
// message boxes are answered by an observer, so no test waits for a user.
class BookEditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // string literal.
    char name[] = "/tmp/qv-bookwin-XXXXXX";
    dir_ = mkdtemp(name);
    // A program folder of its own with a user "Ann", whose folder the
    // import writes into.
    CreateAppState(dir_);
    ASSERT_EQ(CreateUserRecordBuffer(), 1);
    UserRecord user;
    SetFixedText(user.name, "Ann");
    SetUserRecord(&user);
    fs::create_directories(UserFolder());
    game_ = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    // Modal boxes are ended at once with OK, because their loop would otherwise block the test.
    // Boxes that are not modal are only noted and stay up. The texts land in boxes_ in the order
    // shown.
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes_.push_back(box.Text().toStdString());
      if (box.IsModalBox()) box.End(kIdOk);
    });
  }
  // Undoes SetUp in an order that matters: the editor goes before the game it was opened on, the
  // observer before the fixture it captured, and the folder last.
  void TearDown() override {
    CloseBookEditor();
    // Lets events left behind by the close run while the game and the application state still
    // exist.
    Pump();
    SetMessageBoxObserver(nullptr);
    DestroyGame(game_);
    FreeAppState();
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed out. Binary mode keeps the book's bytes unchanged.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return dir_ + "/" + name;
  }
  // Looks the tree up on each call, since closing and reopening the editor makes earlier widget
  // and item pointers stale. The editor must be open: after a close BookEditorWindow() is null.
  QTreeWidget* Tree() const { return BookEditorWindow()->findChild<QTreeWidget*>("bookTree"); }
  // Finds a widget by both type and object name; a mismatch in either gives null.
  template <typename T>
  T* Field(const char* name) const {
    return BookEditorWindow()->findChild<T*>(name);
  }
  // Searches the direct children only, by the text of column 0, and gives null when none matches.
  // The parent itself must not be null, so tests assert an item before going below it.
  QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) const {
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
  }
  // Plays the move on the game as the board does and tells the window.
  void PlayOnBoard(const std::string& coord) {
    // Line() checks legality from the initial position, so the moves up to the cursor are written
    // out again as coordinates with the new one appended. With e2e4 and e7e5 played, "g1f3"
    // becomes "e2e4 e7e5 g1f3", and the last record is the move to add.
    std::string line;
    for (int ply = 1; ply <= TreeCursorPly(game_->tree); ++ply) {
      const MoveRecord* m = TreeMainLineMove(game_->tree, ply);
      line += SquareName(m->from) + SquareName(m->to) + " ";
    }
    std::vector<MoveRecord> moves = Line(line + coord);
    // Line() gives an empty vector for an illegal move, and back() below needs at least one
    // element. The assertion leaves only this helper, not the calling test.
    ASSERT_FALSE(moves.empty()) << coord;
    // The move goes into the game before the event is sent, so the window finds it in the tree
    // when it handles the event.
    AddMove(game_, &moves.back());
    PublishGameEventTo(kBookEditorSlot, game_, kEventUserMovePlayed);
  }
  std::string dir_;
  // Owned by the fixture: made in SetUp, destroyed in TearDown.
  GameRecord* game_ = nullptr;
  std::vector<std::string> boxes_;
};

// Also pins the results of closing: 0 when an editor was closed, 1 when none was open.
TEST_F(BookEditorWindowTest, ANewBookIsAnEmptyTreeUnderRoot) {
  ASSERT_EQ(OpenBookEditor(game_, nullptr, false), 0);
  ASSERT_NE(BookEditorWindow(), nullptr);
  EXPECT_EQ(BookEditorWindow()->windowTitle(), "Opening Book Editor - New.obk");
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Root");
  EXPECT_EQ(Tree()->topLevelItem(0)->childCount(), 0);
  std::string path;
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_EQ(path, kNewBookName);
  EXPECT_FALSE(IsBookEditorModified());
  EXPECT_EQ(CloseBookEditor(), 0);
  EXPECT_EQ(CloseBookEditor(), 1);
  EXPECT_EQ(BookEditorWindow(), nullptr);
}

// Takes one line from the board through the fields into a file, reads that file without the
// editor, then opens it in the editor again.
TEST_F(BookEditorWindowTest, BoardMovesNamesEcoAndWeightAreSaved) {
  ASSERT_EQ(OpenBookEditor(game_, nullptr, false), 0);
  ShowBookEditor(true);
  PlayOnBoard("e2e4");
  PlayOnBoard("e7e5");
  PlayOnBoard("g1f3");
  QTreeWidgetItem* root = Tree()->topLevelItem(0);
  // Each played move hangs below the one before it, so the three items form a single chain and the
  // last one played is current.
  QTreeWidgetItem* e4 = Child(root, "e4");
  ASSERT_NE(e4, nullptr);
  QTreeWidgetItem* e5 = Child(e4, "e5");
  ASSERT_NE(e5, nullptr);
  QTreeWidgetItem* nf3 = Child(e5, "Nf3");
  ASSERT_NE(nf3, nullptr);
  EXPECT_EQ(Tree()->currentItem(), nf3);
  // The fields of Nf3 are editable: a name, an ECO code, weight 50.
  auto* variation = Field<QLineEdit>("variation");
  auto* eco = Field<QLineEdit>("eco");
  auto* weight = Field<QComboBox>("weight");
  EXPECT_FALSE(variation->isReadOnly());
  EXPECT_TRUE(weight->isVisibleTo(BookEditorWindow()));
  variation->setText("King's Knight");
  // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal is sent
  // by hand.
  Q_EMIT variation->textEdited(variation->text());
  eco->setText("C40");
  Q_EMIT eco->textEdited(eco->text());
  weight->setCurrentIndex(2);
  // Likewise setCurrentIndex does not emit activated. Index 2 is weight class 2, shown as 50.
  Q_EMIT weight->activated(2);
  const QImage selected = nf3->icon(0).pixmap(16, 15, QIcon::Selected).toImage();
  const QImage normal = nf3->icon(0).pixmap(16, 15, QIcon::Normal).toImage();
  EXPECT_NE(selected, normal);

  const std::string path = dir_ + "/mine.obk";
  ASSERT_EQ(SaveBookEditor(&path), 1);
  BookFileModel model;
  ASSERT_EQ(OpenBookFile(model, path), kBookFileOk);
  // One word per move in pre-order, without the root: e4 is 0, e5 is 1 and Nf3 is 2. The text
  // store below uses the same numbers.
  ASSERT_EQ(model.words.size(), 3u);
  EXPECT_EQ(BookWordClass(model.words[0]), 3) << "the first move under a leaf";
  EXPECT_EQ(BookWordClass(model.words[2]), 2) << "weight 50";
  BookTextStore texts;
  texts.LoadFromFile(model);
  std::string text;
  ASSERT_TRUE(texts.GetNodeText(2, kBookTextName, text));
  EXPECT_EQ(text, "King's Knight");
  ASSERT_TRUE(texts.GetNodeText(2, kBookTextEco, text));
  EXPECT_EQ(text, "C40");

  // Opened again: the tree and the fields show it.
  CloseBookEditor();
  Pump();
  ASSERT_EQ(OpenBookEditor(game_, &path, false), 0);
  root = Tree()->topLevelItem(0);
  ASSERT_NE(Child(root, "e4"), nullptr);
  // Goes down level by level, selecting each node before its child is looked up, as a user opening
  // the line would.
  Tree()->setCurrentItem(Child(root, "e4"));
  Tree()->setCurrentItem(Child(Child(root, "e4"), "e5"));
  QTreeWidgetItem* again = Child(Child(Child(root, "e4"), "e5"), "Nf3");
  ASSERT_NE(again, nullptr);
  Tree()->setCurrentItem(again);
  EXPECT_EQ(Field<QLineEdit>("variation")->text(), "King's Knight");
  EXPECT_EQ(Field<QLineEdit>("eco")->text(), "C40");
  EXPECT_EQ(Field<QComboBox>("weight")->currentIndex(), 2);
  EXPECT_EQ(TreeCursorPly(game_->tree), 3) << "the board shows the line";
}

// The plain selections down to Nf3 leave Back disabled; only the jump to the root gives it
// something to return to.
TEST_F(BookEditorWindowTest, TheNavigationButtonsWalkAndReturn) {
  TestBook book;
  book.Add("e2e4 e7e5 g1f3 b8c6");
  const std::string path = Write("nav.obk", book.Bytes());
  ASSERT_EQ(OpenBookEditor(game_, &path, false), 0);
  QTreeWidgetItem* root = Tree()->topLevelItem(0);
  QTreeWidgetItem* e4 = Child(root, "e4");
  Tree()->setCurrentItem(e4);
  QTreeWidgetItem* e5 = Child(e4, "e5");
  Tree()->setCurrentItem(e5);
  QTreeWidgetItem* nf3 = Child(e5, "Nf3");
  ASSERT_NE(nf3, nullptr);
  Tree()->setCurrentItem(nf3);
  auto click = [](const char* name) { BookEditorWindow()->findChild<QPushButton*>(name)->click(); };
  auto* back = BookEditorWindow()->findChild<QPushButton*>("back");
  EXPECT_FALSE(back->isEnabled());
  click("firstLevel");
  EXPECT_EQ(Tree()->currentItem(), root);
  // Back retraces the line one ply at a time instead of undoing the jump at once: from the root
  // the first click reaches e4 and the second e5, with Nf3 still one ply further.
  click("back");
  click("back");
  EXPECT_EQ(Tree()->currentItem(), e5) << "one ply above the start";
  click("start");
  EXPECT_EQ(Tree()->currentItem(), nf3);
  EXPECT_FALSE(back->isEnabled());
  // A new step up after the return starts a fresh way back, here a single ply long.
  click("up");
  EXPECT_EQ(Tree()->currentItem(), e5);
  click("back");
  EXPECT_EQ(Tree()->currentItem(), nf3);
}

TEST_F(BookEditorWindowTest, ReadOnlyBooksShowTheWeightAsText) {
  TestBook book;
  book.Add("e2e4", 2).name = "King's pawn";
  const std::string path = Write("ro.obk", book.Bytes());
  ASSERT_EQ(OpenBookEditor(game_, &path, true), 0);
  Tree()->setCurrentItem(Child(Tree()->topLevelItem(0), "e4"));
  EXPECT_TRUE(Field<QLineEdit>("variation")->isReadOnly());
  EXPECT_TRUE(Field<QLineEdit>("eco")->isReadOnly());
  // isVisibleTo tells whether the widget itself is hidden inside the window, whether or not the
  // window is on screen.
  EXPECT_FALSE(Field<QComboBox>("weight")->isVisibleTo(BookEditorWindow()));
  EXPECT_EQ(Field<QLineEdit>("weightText")->text(), "50");
  EXPECT_EQ(Field<QLineEdit>("variation")->text(), "King's pawn");
}

// Two moves share g1 with classes 3 and 1, so the test sees both how a shared origin is marked and
// how the targets keep their own classes.
TEST_F(BookEditorWindowTest, BookMovesAreMarkedOnTheBoardByClass) {
  TestBook book;
  book.Add("g1f3", 3);
  book.Add("g1h3", 1);
  book.Add("e2e4", 2);
  const std::string path = Write("marks.obk", book.Bytes());
  BoardView view(5, false);
  SetCurrentBoardView(&view);
  ASSERT_EQ(OpenBookEditor(game_, &path, false), 0);
  HighlightBookMoves();
  // Rows count from the eighth rank down and columns from the a-file, so "g1" becomes SquareOf(7,
  // 6). The mask drops highlights that are not book classes.
  auto at = [&view](const char* square) {
    return view.HighlightAt(SquareOf('8' - square[1], square[0] - 'a')) & kHighlightBookClasses;
  };
  // A class is one bit, 0x40 shifted left by its number: class 3 gives 0x200, class 2 gives 0x100
  // and class 1 gives 0x80.
  EXPECT_EQ(at("g1"), 0x40u << 3) << "the higher class wins the shared square";
  EXPECT_EQ(at("e2"), 0x40u << 2);
  // A piece lifted from g1 marks both knight targets, each with its class;
  // put down, the marks go.
  HighlightBookMoveSquares(SquareOf(7, 6), true);
  EXPECT_EQ(at("f3"), 0x40u << 3);
  EXPECT_EQ(at("h3"), 0x40u << 1);
  EXPECT_EQ(at("e4"), 0u);
  HighlightBookMoveSquares(0, false);
  EXPECT_EQ(at("f3"), 0u);
  EXPECT_EQ(at("h3"), 0u);
  // A board move that the book holds selects its node.
  EXPECT_TRUE(SelectBookChildForMove(Line("e2e4")[0]));
  EXPECT_EQ(Tree()->currentItem()->text(0), "e4");
  // The view lives on this test's stack while the editor stays open until TearDown, so the shared
  // pointer is cleared before the view goes.
  SetCurrentBoardView(nullptr);
}

// --- the import ---

class BookImportRunnerTest : public BookEditorWindowTest {
 protected:
  void SetUp() override {
    BookEditorWindowTest::SetUp();
    SetImportDefaults();
    std::string games;
    for (int i = 0; i < 400; ++i)
      games += "[Event \"g\"]\n[Result \"1-0\"]\n\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 1-0\n\n";
    pgn_ = Write("games.pgn", games);
  }
  // Answers the settings dialog once it is up: OK, or Cancel.
  void AnswerSettings(bool ok) {
    // Has to be called before the import, which blocks in the dialog. The zero timer then fires
    // inside the dialog's own event loop, when the dialog is the active modal widget. The flag is
    // captured by value because this function has returned by then.
    QTimer::singleShot(0, [ok] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      modal->findChild<QRadioButton*>("white")->setChecked(true);
      modal->findChild<QPushButton*>(ok ? "ok" : "cancel")->click();
    });
  }
  std::string pgn_;
};

TEST_F(BookImportRunnerTest, CancelInTheSettingsStartsNothing) {
  TestBook book;
  book.Add("d2d4");
  const std::string path = Write("keep.obk", book.Bytes());
  ASSERT_EQ(OpenBookEditor(game_, &path, false), 0);
  AnswerSettings(false);
  EXPECT_EQ(ImportPgnIntoEditor(pgn_), 1);
  EXPECT_FALSE(BookImportRunning());
  EXPECT_FALSE(NamedThreadExists(kBookImportThread));
  // The count includes the root: root and d4 make 2.
  EXPECT_EQ(BookEditorCore()->Tree().UsedCount(), 2);
}

TEST_F(BookImportRunnerTest, TheImportRunsOnItsThreadAndReloadsTheEditor) {
  // Without an editor: one opens on a new book, written into the user's folder.
  AnswerSettings(true);
  // 0 means the import was started, not finished; the work goes on after the call returns.
  ASSERT_EQ(ImportPgnIntoEditor(pgn_), 0);
  ASSERT_NE(BookEditorWindow(), nullptr);
  EXPECT_TRUE(BookImportRunning());
  // A second import is refused while the first runs.
  EXPECT_EQ(StartBookImport(nullptr, dir_ + "/other.obk", pgn_, "Frequency", "Both", 30, 1, 1), -1);
  // The results below are read only after the run has ended.
  ASSERT_TRUE(WaitFor([] { return !BookImportRunning(); }));
  const std::string output = JoinPath(UserFolder(), "New.obk");
  EXPECT_TRUE(fs::exists(output));
  std::string path;
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_EQ(path, output);
  EXPECT_TRUE(IsBookEditorModified());
  // White's moves weigh, Black's do not: the last reply, 3...a6, is pruned.
  EXPECT_EQ(BookEditorCore()->Tree().UsedCount(), 6);
  EXPECT_FALSE(fs::exists(dir_ + "/other.obk"));
}

TEST_F(BookImportRunnerTest, CancelInTheProgressBoxKeepsTheBook) {
  TestBook book;
  book.Add("d2d4").name = "Queen's pawn";
  const std::string path = Write("keep.obk", book.Bytes());
  ASSERT_EQ(OpenBookEditor(game_, &path, false), 0);
  // A long file, so that the Cancel comes while games are read.
  std::string games;
  for (int i = 0; i < 20000; ++i)
    games += "[Event \"g\"]\n[Result \"1-0\"]\n\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 1-0\n\n";
  const std::string big = Write("big.pgn", games);
  // Source and output are the same file, the one open in the editor, so a cancelled run must leave
  // the loaded book as it was.
  ASSERT_EQ(StartBookImport(&path, path, big, "Frequency", "Both", 30, 1, 1), 0);
  CancelBookImport();
  ASSERT_TRUE(WaitFor([] { return !BookImportRunning(); }));
  EXPECT_EQ(BookEditorCore()->Tree().UsedCount(), 2);
  // In the editor's tree the root is node 0, so the book's first move is node 1, unlike the
  // numbering of words in a file.
  EXPECT_EQ(BookEditorCore()->NodeText(1, kBookTextName), "Queen's pawn");
  EXPECT_EQ(boxes_.size(), 1u) << "only the progress box; no error shown";
}

// --- the library room's book commands ---

class LibraryBooksTest : public BookEditorWindowTest {
 protected:
  void SetUp() override {
    BookEditorWindowTest::SetUp();
    fs::create_directories(OpeningBooksFolder());
    // The queue of prepared answers outlives a test, so leftovers are dropped here and again in
    // TearDown.
    ClearFileDialogAnswers();
    // The library room's data, without its windows.
    ASSERT_TRUE(CreateRooms());
    CreateLibraryRoomData(RoomByIndex(kRoomLibrary))->mode = kLibraryModeNothing;
    // Questions are answered Yes; everything else is taken note of.
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes_.push_back(box.Text().toStdString());
      // A box with only an OK button gets OK; a box with any other set of buttons gets Yes.
      if (box.IsModalBox()) box.End(box.ButtonSet() == kMbOk ? kIdOk : kIdYes);
    });
  }
  void TearDown() override {
    ClearFileDialogAnswers();
    // A test may end with a book still being edited. The questions are then answered No, so
    // leaving the mode saves nothing, and this happens before the room data is freed.
    if (LibraryMode() == kLibraryModeEditing) {
      SetMessageBoxObserver([](MessageBoxDialog& box) { box.End(kIdNo); });
      SetLibraryMode(kLibraryModeNothing);
    }
    FreeLibraryRoomData(RoomByIndex(kRoomLibrary));
    FreeRooms();
    // Each game is unregistered before it is destroyed, which also lets the loop move on to the
    // next one and end at null.
    while (GameRecord* game = GameOfRoom(kRoomLibrary)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
    BookEditorWindowTest::TearDown();
  }
  static FileDialogAnswer Answer(const std::string& folder, const std::string& name) {
    FileDialogAnswer answer;
    answer.folder = folder;
    answer.name = name;
    return answer;
  }
};

TEST_F(LibraryBooksTest, AFailedSaveKeepsTheBookOpenAndTheReferenceBookIsNeverWritten) {
  ASSERT_EQ(NewOpeningBook(), 1);
  ASSERT_EQ(LibraryMode(), kLibraryModeEditing);
  // Marks the empty book as changed, so that closing it later has something to ask about.
  BookEditorCore()->SetModified();

  // The reference book is refused, and the dialog asked again (cancelled).
  const std::string reference = ReferenceBookPath();
  std::ofstream(reference, std::ios::binary) << "the program's own book";
  // Answers are used in the order queued: the first dialog picks the reference book, the one after
  // the refusal is cancelled, and the save ends with 0.
  AnswerNextFileDialog(Answer(OpeningBooksFolder(), "Reference.obk"));
  FileDialogAnswer cancel;
  cancel.chosen = false;
  AnswerNextFileDialog(cancel);
  EXPECT_EQ(SaveOpeningBookAs(), 0);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(reference, bytes));
  EXPECT_EQ(bytes, "the program's own book");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.back().find("read-only"), std::string::npos) << boxes_.back();

  // Closing asks to save; the save goes nowhere: the book stays open.
  boxes_.clear();
  AnswerNextFileDialog(Answer(dir_ + "/no/such/folder", "mine.obk"));
  // SetLibraryMode returns the mode in force afterwards, so Editing here means that the change was
  // refused.
  EXPECT_EQ(SetLibraryMode(kLibraryModeNothing), kLibraryModeEditing);
  EXPECT_NE(BookEditorWindow(), nullptr);
  ASSERT_EQ(boxes_.size(), 2u) << "the question and the error";
  EXPECT_NE(boxes_[0].find("Save Opening Book"), std::string::npos);

  // A save that works closes it.
  AnswerNextFileDialog(Answer(dir_, "mine.obk"));
  EXPECT_EQ(SetLibraryMode(kLibraryModeNothing), kLibraryModeNothing);
  EXPECT_EQ(BookEditorWindow(), nullptr);
  EXPECT_TRUE(fs::exists(dir_ + "/mine.obk"));
}

}  // namespace
}  // namespace qv
