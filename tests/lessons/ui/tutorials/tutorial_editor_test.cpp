// The tutorial editor offscreen with its file dialog and boxes answered by
// the test: a page changed and saved reads back from the file, edits that
// were not saved are dropped, a new tutorial asks for its name once, a save
// that cannot be written is reported, and the page commands keep at least
// one page. With the player's side installed, a question tried in the editor
// is answered on the board, a ".TUT" opens in the editor in edit mode, and
// keys the windows do not take go to the board window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QWheelEvent>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/users.h"
#include "board/board_view.h"
#include "game/game_record.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "lessons/lesson_script.h"
#include "lessons/tutorials/tutorial_file.h"
#include "lessons/tutorials/tutorial_state.h"
#include "lessons/ui/tutorials/install_tutorials.h"
#include "lessons/ui/tutorials/tutorial_editor.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTutorial =
    "1.\r\n[Welcome to the board.\r\n{W:b01}{N:e4d4}\r\n]\r\n"
    "2.\r\n[The rook slides.\r\n{B:8/8/8/8/3R4/8/8/8 w - - 0 1}{A:Rd4d8}\r\n]\r\n"
    "3.\r\n@last\r\n[The end.\r\n]\r\n";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<TutorialPage> PagesOf(const fs::path& path) {
  std::vector<TutorialPage> pages;
  EXPECT_TRUE(ParseTutorialText(ReadAll(path), pages)) << path;
  return pages;
}

class TutorialEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_tuteditor_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    CreateAppState(root_.string());
    ResetWindowTable();
    InstallWindowTableBackend();
    RegisterWindow(kMainFrameSlot, &owner_);
    CreateRoomWindow(&owner_);
    SetCurrentRoomId(4);
    SetCurrentBoardView(&view_);
    path_ = root_ / "Rook Moves.TUT";
    std::ofstream(path_, std::ios::binary) << kTutorial;
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes_.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
    SetFileDialogObserver([this](FileDialog&) { ++dialogs_; });
  }
  void TearDown() override {
    if (QWidget* editor = TutorialEditorWindow()) editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMessageBoxObserver(nullptr);
    SetFileDialogObserver(nullptr);
    ClearFileDialogAnswers();
    if (GameRecord* game = GameOfRoom(4)) {
      UnregisterGame(game);
      if (CurrentGame() == game) SetCurrentGame(nullptr);
      DestroyGame(game);
    }
    TheTutorialEditorHooks() = {};
    SetCurrentBoardView(nullptr);
    delete TheRoomWindow();
    ResetWindowTable();
    FreeAppState();
    std::error_code error;
    fs::remove_all(root_, error);
  }

  TutorialEditor* Open(const std::string& name) {
    QWidget* window = StartTutorialEditor(name, 0, &owner_, 0, 1, -1, -1, -1);
    return dynamic_cast<TutorialEditor*>(window);
  }
  static std::vector<std::string> Rows(const TutorialEditor& editor) {
    std::vector<std::string> rows;
    for (int i = 0; i < editor.Pages()->count(); ++i)
      rows.push_back(editor.Pages()->item(i)->text().toStdString());
    return rows;
  }

  QWidget owner_;
  BoardView view_{1, false};
  fs::path root_;
  fs::path path_;
  std::vector<std::string> boxes_;
  int dialogs_ = 0;
};

TEST_F(TutorialEditorTest, APageChangedAndSavedReadsBackFromTheFile) {
  TutorialEditor* editor = Open(path_.string());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "Rook Moves");
  EXPECT_EQ(Rows(*editor), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
  EXPECT_EQ(editor->Narration()->toPlainText().toStdString(), "Welcome to the board.");
  EXPECT_EQ(editor->Commands()->toPlainText().toStdString(), "{W:b01}{N:e4d4}");
  EXPECT_EQ(GameOfRoom(4)->flags, kTutorialGameFlags);

  editor->SelectPage(2);
  EXPECT_EQ(editor->Label()->text().toStdString(), "last");
  editor->SelectPage(1);
  editor->Narration()->setPlainText("The rook slides up\nand down.");
  editor->Commands()->setPlainText("{A:Rd4d8}{V:d4d8}");
  editor->Label()->setText("end");
  editor->Command(TutorialEditor::kSave);

  EXPECT_EQ(dialogs_, 0);
  EXPECT_TRUE(boxes_.empty());
  const std::string file = ReadAll(path_);
  EXPECT_NE(
      file.find("2.\r\n@end\r\n[The rook slides up\r\nand down.\r\n{A:Rd4d8}{V:d4d8}\r\n]\r\n"),
      std::string::npos)
      << file;
  const std::vector<TutorialPage> pages = PagesOf(path_);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].narration, "Welcome to the board.\r\n\r\n");
  EXPECT_EQ(pages[1].label, "end");
  EXPECT_EQ(pages[1].commands, "{A:Rd4d8}{V:d4d8}");
  EXPECT_EQ(pages[2].label, "last");
  // The other pages are written as they were read.
  EXPECT_EQ(file.substr(0, file.find("2.\r\n")),
            std::string(kTutorial).substr(0, std::string(kTutorial).find("2.\r\n")));
}

TEST_F(TutorialEditorTest, EditsThatWereNotSavedAreDroppedByAnotherPage) {
  TutorialEditor* editor = Open(path_.string());
  ASSERT_NE(editor, nullptr);
  editor->Narration()->setPlainText("Changed and forgotten.");
  editor->Pages()->setCurrentRow(1);
  EXPECT_EQ(editor->Narration()->toPlainText().toStdString(), "The rook slides.");
  editor->Pages()->setCurrentRow(0);
  EXPECT_EQ(editor->Narration()->toPlainText().toStdString(), "Welcome to the board.");
  EXPECT_EQ(editor->State().pages[0].narration, "Welcome to the board.\r\n\r\n");
}

TEST_F(TutorialEditorTest, ANewTutorialAsksForItsNameOnlyAtTheFirstSave) {
  TutorialEditor* editor = Open("");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "New Tutorial");
  EXPECT_EQ(Rows(*editor), (std::vector<std::string>{"Page 1"}));
  EXPECT_EQ(editor->Narration()->toPlainText().toStdString(), "");
  EXPECT_EQ(editor->Commands()->toPlainText().toStdString(), "");
  EXPECT_EQ(TutorialEditorSavePath(), "");

  editor->Narration()->setPlainText("First words.");
  AnswerNextFileDialog({true, "Fresh.TUT", root_.string(), -1, -1});
  editor->Command(TutorialEditor::kSave);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(editor->windowTitle().toStdString(), "Fresh");
  EXPECT_EQ(ReadAll(root_ / "Fresh.TUT"), "1.\r\n[First words.\r\n]\r\n");

  editor->Command(TutorialEditor::kAdd);
  editor->Narration()->setPlainText("Second words.");
  editor->Command(TutorialEditor::kSave);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(PagesOf(root_ / "Fresh.TUT").size(), 2u);
}

TEST_F(TutorialEditorTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
  TutorialEditor* editor = Open("");
  ASSERT_NE(editor, nullptr);
  editor->Narration()->setPlainText("Replacement.");
  // No to replacing the tutorial, then the dialog comes back and is cancelled.
  SetMessageBoxObserver([this](MessageBoxDialog& box) {
    boxes_.push_back(box.Text().toStdString());
    box.End(kIdNo);
  });
  AnswerNextFileDialog({true, path_.filename().string(), root_.string(), -1, -1});
  FileDialogAnswer cancel;
  cancel.chosen = false;
  AnswerNextFileDialog(cancel);
  editor->Command(TutorialEditor::kSave);
  EXPECT_EQ(dialogs_, 2);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Replace \"", 0), 0u) << boxes_[0];
  EXPECT_EQ(ReadAll(path_), kTutorial);
  EXPECT_EQ(TutorialEditorSavePath(), "");
}

TEST_F(TutorialEditorTest, ASaveThatCannotBeWrittenIsReported) {
  const fs::path folder = root_ / "gone";
  fs::create_directories(folder);
  fs::copy_file(path_, folder / "Lost.TUT");
  TutorialEditor* editor = Open((folder / "Lost.TUT").string());
  ASSERT_NE(editor, nullptr);
  fs::remove_all(folder);
  editor->Narration()->setPlainText("Nowhere to go.");
  editor->Command(TutorialEditor::kSave);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Cannot create file"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("Lost.TUT"), std::string::npos) << boxes_[0];
  EXPECT_EQ(TutorialEditorSavePath(), (folder / "Lost.TUT").string());
}

TEST_F(TutorialEditorTest, PagesAreInsertedAndDeletedButOneAlwaysStays) {
  TutorialEditor* editor = Open(path_.string());
  ASSERT_NE(editor, nullptr);
  editor->SelectPage(1);
  editor->Command(TutorialEditor::kInsert);
  ASSERT_EQ(editor->State().PageCount(), 4);
  EXPECT_EQ(editor->SelectedPage(), 1);
  EXPECT_EQ(editor->Narration()->toPlainText().toStdString(), "");
  EXPECT_EQ(editor->State().pages[2].narration, "The rook slides.\r\n\r\n");
  EXPECT_EQ(Rows(*editor).back(), "Page 4");

  editor->SelectPage(3);
  editor->Command(TutorialEditor::kDelete);
  EXPECT_EQ(editor->State().PageCount(), 3);
  EXPECT_EQ(editor->SelectedPage(), 2);
  EXPECT_EQ(editor->Narration()->toPlainText().toStdString(), "The rook slides.");
  editor->Command(TutorialEditor::kDelete);
  editor->Command(TutorialEditor::kDelete);
  EXPECT_TRUE(boxes_.empty());
  editor->Command(TutorialEditor::kDelete);
  EXPECT_EQ(editor->State().PageCount(), 1);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"You can't delete all the pages of a tutorial."}));
}

TEST_F(TutorialEditorTest, AFileThatIsNoTutorialOpensNoEditor) {
  std::ofstream(root_ / "Broken.TUT", std::ios::binary) << "1.\r\n[Never closed.\r\n";
  EXPECT_EQ(Open((root_ / "Broken.TUT").string()), nullptr);
  EXPECT_EQ(Open((root_ / "notes.txt").string()), nullptr);
  EXPECT_EQ(TutorialEditorWindow(), nullptr);
  EXPECT_EQ(boxes_, (std::vector<std::string>(2, "Invalid tutorial file.")));
}

TEST_F(TutorialEditorTest, ACurriculumTitleIsAPlainNameFoundInItsListFolder) {
  TheTutorialPlayerHooks().listFolder = [this](int, int) { return root_.string(); };
  QWidget* window = StartTutorialEditor("rook moves", 0, &owner_, 0, 0, 12, 0, 0);
  auto* editor = dynamic_cast<TutorialEditor*>(window);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->State().path, path_.string());
  EXPECT_EQ(editor->State().PageCount(), 3);
  editor->close();
  for (const char* title : {"../Rook Moves", "sub/Rook Moves", ""})
    EXPECT_EQ(StartTutorialEditor(title, 0, &owner_, 0, 0, 12, 0, 0), nullptr) << title;
  EXPECT_EQ(boxes_.size(), 3u);
  TheTutorialPlayerHooks() = {};
}

// The editor with the player's side installed as the program has it; the
// voice of a question only reports its start.
class TutorialEditorWithPlayerTest : public TutorialEditorTest {
 protected:
  void SetUp() override {
    TutorialEditorTest::SetUp();
    InstallTutorials();
    SetTutorialVoiceStarter(
        [this](int, const std::string&, VoiceCallback callback, const std::string&) {
          callback(0, nullptr);
          return &voice_;
        });
  }
  void TearDown() override {
    if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
    SetTutorialVoiceStarter(nullptr);
    SetTutorialEditMode(false);
    TutorialEditorTest::TearDown();
    TheLessonScriptServices() = {};
    FileCommands() = {};
  }
  // Runs a script's commands as the editor's Play hands them on.
  static bool Run(const std::string& script) {
    bool taken = true;
    for (const ScriptGroup& group : ParseLessonScript(script).groups)
      taken = TheLessonScriptServices().tutorialCommand(group.command) && taken;
    return taken;
  }
  static void Pump() {
    for (int i = 0; i < 10; ++i)
      QApplication::processEvents();
  }

  VoiceRequest voice_;
};

TEST_F(TutorialEditorWithPlayerTest, AQuestionTriedInTheEditorIsAnsweredOnTheBoard) {
  TutorialEditor* editor = Open(path_.string());
  ASSERT_NE(editor, nullptr);
  GameRecord* game = editor->State().game;
  ASSERT_NE(game, nullptr);
  ASSERT_NE(view_.EventHandler(), nullptr);

  ASSERT_TRUE(Run("{V:Open with the king's pawn;e2e4;Right!;Wrong.}"));
  EXPECT_EQ(editor->State().mode, kTutorialMove);
  QPointer<QDialog> question = editor->findChild<QDialog*>("tutorialQuestion");
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(question->isVisible());
  auto* narration = question->findChild<QTextEdit*>("narration");
  EXPECT_EQ(narration->toPlainText().toStdString(), "Open with the king's pawn");

  MoveRecord move;
  move.from = static_cast<std::uint8_t>(SquareFromText("e2"));
  move.to = static_cast<std::uint8_t>(SquareFromText("e4"));
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  CallBoardEventHandler(view_.EventHandler(), nullptr, WM_QV_BOARDMOVE, 0, 0, {&move, game},
                        view_.EventHandlerData());
  EXPECT_EQ(narration->toPlainText().toStdString(), "Right!");
  EXPECT_EQ(editor->State().mode, kTutorialIdle);
  EXPECT_EQ(game->board.sq[SquareFromText("e4")], kWhite | kPawn);

  // A choice is answered in the question window's buttons.
  ASSERT_TRUE(Run("{Q:Which piece jumps?;Bishop;No.;Knight;Yes!;2}"));
  EXPECT_EQ(editor->State().mode, kTutorialChoice);
  question->findChild<QPushButton*>("choice1")->click();
  EXPECT_EQ(narration->toPlainText().toStdString(), "Yes!");

  // A jump moves the page cursor only: the editor stays on its page and
  // keeps what was typed there.
  editor->Narration()->setPlainText("Not saved yet.");
  ASSERT_TRUE(Run("{J:@last}"));
  ASSERT_TRUE(Run("{J}"));
  EXPECT_EQ(editor->SelectedPage(), 0);
  EXPECT_EQ(editor->State().currentPage, 1);
  EXPECT_EQ(editor->Narration()->toPlainText().toStdString(), "Not saved yet.");

  // Play starts afresh: the question left open is put away.
  ASSERT_TRUE(Run("{V:Now the queen's pawn;d2d4;Right!;Wrong.}"));
  editor->Commands()->setPlainText("{N:e4}");
  editor->Command(TutorialEditor::kPlay);
  EXPECT_EQ(editor->State().mode, kTutorialIdle);
  EXPECT_TRUE(question.isNull());

  editor->close();
  EXPECT_EQ(view_.EventHandler(), nullptr);
  EXPECT_FALSE(Run("{Q:Which?;a;no;b;yes;2}"));
}

TEST_F(TutorialEditorWithPlayerTest, ATutorialFileOpensInTheEditorOnlyInEditMode) {
  for (const bool editMode : {false, true}) {
    SCOPED_TRACE(editMode);
    SetTutorialEditMode(editMode);
    ASSERT_TRUE(FileCommands().openTutorial);
    FileCommands().openTutorial(path_.string());
    Pump();
    EXPECT_EQ(TutorialEditorWindow() != nullptr, editMode);
    EXPECT_EQ(CurrentTutorialWindow() != nullptr, !editMode);
    if (QWidget* editor = TutorialEditorWindow()) {
      EXPECT_EQ(dynamic_cast<TutorialEditor*>(editor)->State().path, path_.string());
      editor->close();
    }
    if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
    Pump();
  }
}

TEST_F(TutorialEditorWithPlayerTest, ThePlayerTakesItsPlaceFromTheRoomLayout) {
  QWidget* first = StartTutorial(path_.string(), 0, &owner_, false, true, -1, -1, -1, -1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->pos(), QPoint(10, 60));
  CloseTutorial(0, TutorialStateOfRoom(0));
  Pump();

  // The room window, the main window's client area, holds the place: a tool
  // window is kept inside it.
  TheRoomWindow()->setGeometry(0, 0, 800, 600);
  WindowPlace place{120, 90, 500, 340};
  WindowLayoutCommand(kLayoutStoreRect, kTutorialWindowSlot, &place);
  QWidget* window = StartTutorial(path_.string(), 0, &owner_, false, true, -1, -1, -1, -1);
  ASSERT_NE(window, nullptr);
  // The layout keeps the window's place with its frame.
  EXPECT_EQ(window->frameGeometry(), QRect(120, 90, 500, 340));
}

// Counts what reaches the board window.
class BoardWindowStandIn : public QWidget {
 public:
  int keys = 0;
  int wheels = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    ++keys;
    e->accept();
  }
  void wheelEvent(QWheelEvent* e) override {
    ++wheels;
    e->accept();
  }
};

TEST_F(TutorialEditorWithPlayerTest, KeysAndTheWheelThatNoControlTakesGoToTheBoard) {
  BoardWindowStandIn board;
  RegisterWindow(kBoardSlot, &board);
  TutorialEditor* editor = Open(path_.string());
  ASSERT_NE(editor, nullptr);
  QWidget* player = StartTutorial(path_.string(), 0, &owner_, false, true, -1, -1, -1, -1);
  ASSERT_NE(player, nullptr);
  for (QWidget* window : {static_cast<QWidget*>(editor), player}) {
    SCOPED_TRACE(window->objectName().toStdString());
    const int keys = board.keys, wheels = board.wheels;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(window, &right);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &wheel);
    EXPECT_EQ(board.keys, keys + 1);
    EXPECT_EQ(board.wheels, wheels + 1);
  }
  // Typing into the editor's texts stays there.
  const int keys = board.keys;
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(editor->Commands(), &letter);
  EXPECT_EQ(board.keys, keys);
  EXPECT_EQ(editor->Commands()->toPlainText().toStdString(), "a{W:b01}{N:e4d4}");
  CloseTutorial(0, TutorialStateOfRoom(0));
  editor->close();
  RegisterWindow(kBoardSlot, nullptr);
}

}  // namespace
}  // namespace qv
