// The tutorial window played offscreen on a board view: pages, a move
// question answered wrong and right, a choice, a typed answer, Back, Go and
// the end, with the "Try again?" box answered by the test. The voice is
// played at once by the test: tutorial commands go to the player, board
// groups to the game's position.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "app/common_utils.h"
#include "app/frame_tasks.h"
#include "board/board_view.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "lessons/lesson_script.h"
#include "lessons/tutorials/tutorial_history.h"
#include "lessons/ui/install_lessons.h"
#include "lessons/ui/tutorials/install_tutorials.h"
#include "lessons/ui/tutorials/tutorial_player.h"

namespace qv {
namespace {

constexpr const char* kTutorial =
    "1.\r\n[Welcome to the knight.\r\n{B:4k3/8/8/8/8/8/8/1N2K3 w}\r\n]\r\n"
    "2.\r\n[Find the move.\r\n{V:Move the knight to c3;b1c3;Well done!;Not that one.}\r\n]\r\n"
    "3.\r\n[{Q:Which piece jumps?;Bishop;No, it slides.;Knight;Yes!;2}]\r\n"
    "4.\r\n[{E:Where is the knight?;c3;Right.;No.}]\r\n"
    "5.\r\n@end\r\n[The end.\r\n{S:e1e2}\r\n]\r\n";

class TutorialPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFrameTasks();
    InstallLessons();
    InstallTutorials();
    SetCurrentBoardView(&view);
    // One folder per process: ctest runs the tests of this file side by side.
    folder = std::filesystem::temp_directory_path() /
             ("qv_tutorial_player_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    path = (folder / "Knight Moves.TUT").string();
    std::ofstream(path, std::ios::binary) << kTutorial;
    SetTutorialVoiceStarter([this](int, const std::string& script, VoiceCallback callback,
                                   const std::string&) { return Play(script, callback); });
  }
  void TearDown() override {
    if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
    Pump();
    ClearMessageBoxAnswers();
    SetTutorialVoiceStarter(nullptr);
    SetCurrentBoardView(nullptr);
    TheLessonScriptServices() = {};
    std::filesystem::remove_all(folder);
  }

  // The voice of a script, played at once.
  VoiceRequest* Play(const std::string& script, const VoiceCallback& callback) {
    scripts.push_back(script);
    callback(0, nullptr);
    for (const ScriptGroup& group : ParseLessonScript(script).groups) {
      if (RunTutorialCommand(group.command)) continue;
      if (GameRecord* game = Game())
        ApplyPageHistory("{" + group.text + "}", nullptr, game->board, game->sideToMove, nullptr);
    }
    callback(1, nullptr);
    return &voice;
  }

  static void Pump() {
    for (int i = 0; i < 20; ++i)
      QApplication::processEvents();
  }

  QWidget* Window() { return CurrentTutorialWindow(); }
  TutorialState* State() { return TutorialStateOfRoom(0); }
  GameRecord* Game() { return State() != nullptr ? State()->game : nullptr; }
  template <typename T>
  T* Find(const char* name) {
    return Window()->findChild<T*>(name);
  }
  std::string Narration() { return Find<QTextEdit>("narration")->toPlainText().toStdString(); }
  void Click(const char* name) {
    QPushButton* button = Find<QPushButton>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
    Pump();
  }
  void MoveOnBoard(const char* from, const char* to) {
    MoveRecord move;
    move.from = static_cast<std::uint8_t>(SquareFromText(from));
    move.to = static_cast<std::uint8_t>(SquareFromText(to));
    CompleteMoveFlags(Game()->board, Game()->sideToMove, &move, 1);
    ASSERT_NE(view.EventHandler(), nullptr);
    CallBoardEventHandler(view.EventHandler(), nullptr, WM_QV_BOARDMOVE, 0, 0, {&move, Game()},
                          view.EventHandlerData());
    Pump();
  }
  int PieceOn(const char* square) { return Game()->board.sq[SquareFromText(square)]; }

  BoardView view{4, false};
  std::filesystem::path folder;
  std::string path;
  std::vector<std::string> scripts;
  VoiceRequest voice;
};

TEST_F(TutorialPlayerTest, ATutorialPlayedThroughWithItsQuestions) {
  ASSERT_NE(StartTutorial(path, 0, nullptr, false, true, -1, -1, 0, 0), nullptr);
  Pump();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->windowTitle().toStdString(), "Knight Moves");
  EXPECT_EQ(Narration(), "Welcome to the knight.");
  EXPECT_EQ(Find<QLabel>("page")->text().toStdString(), "Page 1 of 5");
  EXPECT_EQ(PieceOn("b1"), kWhite | kKnight);
  EXPECT_FALSE(Find<QPushButton>("back")->isEnabled());

  // A wrong move, Try again? No: the move goes back and the answer is played.
  Click("next");
  EXPECT_EQ(State()->mode, kTutorialMove);
  EXPECT_EQ(Narration(), "Move the knight to c3");
  AnswerNextMessageBox(kIdNo);
  MoveOnBoard("b1", "a3");
  EXPECT_EQ(State()->mode, kTutorialIdle);
  EXPECT_EQ(Narration(), "The correct answer is b1c3.");
  EXPECT_EQ(PieceOn("a3"), 0);
  EXPECT_EQ(PieceOn("c3"), kWhite | kKnight);

  // Back to the page and the right move this time.
  Click("back");
  EXPECT_EQ(State()->currentPage, 0);
  EXPECT_EQ(PieceOn("b1"), kWhite | kKnight);  // the page as it was first shown
  Click("next");
  EXPECT_EQ(PieceOn("b1"), kWhite | kKnight);
  AnswerNextMessageBox(kIdYes);
  MoveOnBoard("b1", "d2");  // wrong, and try again: the knight goes back
  EXPECT_EQ(State()->mode, kTutorialMove);
  EXPECT_EQ(PieceOn("b1"), kWhite | kKnight);
  MoveOnBoard("b1", "c3");
  EXPECT_EQ(Narration(), "Well done!");
  EXPECT_EQ(PieceOn("c3"), kWhite | kKnight);

  // A choice: the wrong button with Yes greys it; the right one answers.
  Click("next");
  EXPECT_EQ(State()->mode, kTutorialChoice);
  AnswerNextMessageBox(kIdYes);
  Click("choice0");
  EXPECT_FALSE(Find<QPushButton>("choice0")->isEnabled());
  Click("choice1");
  EXPECT_EQ(Narration(), "Yes!");

  // A typed answer, in any case.
  Click("next");
  EXPECT_EQ(State()->mode, kTutorialTyped);
  Find<QLineEdit>("answer")->setText("C3");
  Click("typedOk");
  EXPECT_EQ(Narration(), "Right.");

  Click("next");
  EXPECT_EQ(Find<QPushButton>("next")->text().toStdString(), "End");
  EXPECT_EQ(PieceOn("e2"), kWhite | kKing);
  Click("next");
  EXPECT_EQ(Window(), nullptr);  // a file tutorial closes at its end
}

TEST_F(TutorialPlayerTest, GoToAPageNeverShownRebuildsItsPosition) {
  ASSERT_NE(StartTutorial(path, 0, nullptr, false, true, -1, -1, 0, 0), nullptr);
  Pump();
  Find<QLineEdit>("goPage")->setText("4");
  Click("go");
  EXPECT_EQ(State()->currentPage, 3);
  EXPECT_EQ(State()->mode, kTutorialTyped);
  // Page 2's move question is answered on the way.
  EXPECT_EQ(PieceOn("b1"), 0);
  EXPECT_EQ(PieceOn("c3"), kWhite | kKnight);
  EXPECT_EQ(PieceOn("e1"), kWhite | kKing);

  // Back to page 3, never shown: rebuilt the same way.
  Click("back");
  EXPECT_EQ(State()->currentPage, 2);
  EXPECT_EQ(PieceOn("c3"), kWhite | kKnight);
  EXPECT_EQ(State()->lowestPage, 0);  // page 1 was shown first

  // Beyond the last page: the last page; 0 does nothing.
  Find<QLineEdit>("goPage")->setText("0");
  Find<QPushButton>("go")->click();
  Pump();
  EXPECT_EQ(State()->currentPage, 2);
  GoToTutorialPage(99);
  Pump();
  EXPECT_EQ(State()->currentPage, 4);
  EXPECT_EQ(Narration(), "The end.");
}

TEST_F(TutorialPlayerTest, JumpsToLabelsAndAPageThatCannotPlayStillLetsTheUserOn) {
  std::ofstream(path, std::ios::binary)
      << "[One{J:@last}]\r\n[Two]\r\n@last\r\n[Three{S:e2e4}]\r\n";
  SetTutorialVoiceStarter([this](int, const std::string& script, VoiceCallback callback,
                                 const std::string&) -> VoiceRequest* {
    // The last page's voice cannot start.
    if (script == "{S:e2e4}") return nullptr;
    return Play(script, callback);
  });
  ASSERT_NE(StartTutorial(path, 0, nullptr, false, true, -1, -1, 0, 0), nullptr);
  Pump();
  EXPECT_EQ(State()->currentPage, 2);
  EXPECT_NE(Narration().find("Three"), std::string::npos);
  EXPECT_NE(Narration().find("could not be played"), std::string::npos);
  EXPECT_TRUE(Find<QPushButton>("next")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("back")->isEnabled());
}

TEST_F(TutorialPlayerTest, RetryPutsBackThePageAsSaveKeptIt) {
  std::ofstream(path, std::ios::binary)
      << "[Push the pawn.{B:4k3/8/8/8/8/8/4P3/4K3 w}{SAVE}{S:e2e4}{RETRY}]\r\n[Two]\r\n";
  AnswerNextMessageBox(kIdYes);
  ASSERT_NE(StartTutorial(path, 0, nullptr, false, true, -1, -1, 0, 0), nullptr);
  Pump();
  EXPECT_EQ(PieceOn("e2"), kWhite | kPawn);
  EXPECT_EQ(PieceOn("e4"), 0);
  EXPECT_EQ(Narration(), "Push the pawn.");
}

TEST_F(TutorialPlayerTest, SquareLabelsComeAndGo) {
  std::ofstream(path, std::ios::binary) << "[{T:e4A; d5 Second;z9x;h}]\r\n[{T:0}]\r\n";
  ASSERT_NE(StartTutorial(path, 0, nullptr, false, true, -1, -1, 0, 0), nullptr);
  Pump();
  const auto label = [this](const char* square) {
    return view
        .Squares()[static_cast<std::size_t>(FileOf(SquareFromText(square)) +
                                            8 * RowOf(SquareFromText(square)))]
        .label;
  };
  EXPECT_EQ(label("e4"), "A");
  EXPECT_EQ(label("d5"), " Second");
  EXPECT_TRUE(view.LabelsPresent());
  Click("next");
  EXPECT_FALSE(view.LabelsPresent());
}

TEST_F(TutorialPlayerTest, NoTutorialNoWindow) {
  std::ofstream(path, std::ios::binary) << "[never closed";
  AnswerNextMessageBox(kIdOk);
  EXPECT_EQ(StartTutorial(path, 0, nullptr, false, true, -1, -1, 0, 0), nullptr);
  EXPECT_EQ(TutorialStateOfRoom(0), nullptr);
  const std::string other = (folder / "notes.txt").string();
  std::ofstream(other) << "[page]";
  AnswerNextMessageBox(kIdOk);
  EXPECT_EQ(StartTutorial(other, 0, nullptr, false, true, -1, -1, 0, 0), nullptr);
  // A curriculum title is a plain name inside its folder.
  TheTutorialPlayerHooks().listFolder = [this](int, int) { return folder.string(); };
  AnswerNextMessageBox(kIdOk);
  EXPECT_EQ(StartTutorial("../Knight Moves", 0, nullptr, false, false, 3, 3, 0, 1), nullptr);
  std::ofstream(path, std::ios::binary) << kTutorial;
  ASSERT_NE(StartTutorial("knight moves", 0, nullptr, false, false, 3, 3, 0, 1), nullptr);
  TheTutorialPlayerHooks() = {};
}

TEST_F(TutorialPlayerTest, AFinishedQuizScoresEachQuestionAndShowsTheRating) {
  std::ofstream(path, std::ios::binary) << "[{B:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w}"
                                           "{VB:Find;e2e4;Good:30;Bad;d2d4:Fair:10}]\r\n"
                                           "[{V:Find;e7e5;Good;Bad;;Hint: the centre}]\r\n"
                                           "[{QM:Pick;a:ra:5;b:rb:20}]\r\n";
  TheTutorialPlayerHooks().listFolder = [this](int, int) { return folder.string(); };
  std::vector<std::string> boxes;
  SetMessageBoxObserver(
      [&boxes](MessageBoxDialog& box) { boxes.push_back(box.Text().toStdString()); });
  ASSERT_NE(StartTutorial("Knight Moves", 0, nullptr, true, false, 406, 7, 0, 1), nullptr);
  Pump();
  // In a quiz Next waits for the move, Back and Go stay greyed.
  EXPECT_EQ(State()->mode, kTutorialMove);
  EXPECT_FALSE(Find<QPushButton>("next")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("back")->isEnabled());
  MoveOnBoard("d2", "d4");  // the alternative: its points, no box
  EXPECT_EQ(State()->score, 10);
  EXPECT_EQ(PieceOn("d4"), kWhite | kPawn);
  Click("next");
  // The hint of the question, in a box.
  ASSERT_TRUE(Find<QPushButton>("hint")->isVisible());
  AnswerNextMessageBox(kIdOk);
  Click("hint");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Hint: the centre");
  EXPECT_EQ(State()->mode, kTutorialMove);
  boxes.clear();
  // A "V" gives nothing, whatever the "VB" before it gave.
  MoveOnBoard("e7", "e5");
  EXPECT_EQ(State()->score, 10);
  Click("next");
  EXPECT_EQ(State()->mode, kTutorialList);
  EXPECT_EQ(Find<QListWidget>("list")->count(), 2);
  Find<QListWidget>("list")->setCurrentRow(1);
  Click("listOk");
  EXPECT_EQ(State()->score, 30);
  EXPECT_TRUE(boxes.empty());
  AnswerNextMessageBox(kIdOk);
  Click("next");
  EXPECT_EQ(Window(), nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "You scored 30 points out a possible 100. Your rating in this category is 1476.");
  SetMessageBoxObserver(nullptr);
  TheTutorialPlayerHooks() = {};
}

}  // namespace
}  // namespace qv
