// The practice's dialogs and windows offscreen: the set-up dialog's search
// and its refusals, the colour question, the demonstration following its
// voice, and the drill taking the board's moves to its accuracy box.
#include "mentor/ui/practice/practice_windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "../../../reference/test_book.h"
#include "app/common_utils.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "lessons/room_games.h"
#include "mentor/ui/practice/demo_script.h"
#include "mentor/ui/practice/practice_dialogs.h"
#include "mentor/ui/practice/practice_drill.h"
#include "mentor/ui/practice/practice_state.h"
#include "reference/opening_book.h"

namespace qv {
namespace {

using testing::TestBook;

template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Runs the action on the modal window once it is up.
void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    action(modal);
  });
}

class PracticeWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBook book;
    book.Add("e2e4 e7e5").name = "Open Game";
    book.Add("e2e4 e7e5 g1f3 b8c6 f1b5").name = "Ruy Lopez";
    book.Add("e2e4 e7e5 g1f3 b8c6 f1b5").eco = "C60";
    book.Add("d2d4").name = "Queen's Pawn";
    ASSERT_TRUE(LoadOpeningBookImage(*BookInSlot(kReferenceBookSlot), book.Bytes()));
    ThePractice() = PracticeState{};
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
  }
  void TearDown() override {
    ClosePracticeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMessageBoxObserver(nullptr);
    while (GameRecord* game = GameOfRoom(kRoomLibrary)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
    FreeBookSlot(*BookInSlot(kReferenceBookSlot));
    ThePractice() = PracticeState{};
  }

  // The practice game of the library room, as the practice starts it.
  GameRecord* StartGame() {
    GameRecord* game = CreateGame(kPracticeGame | kEnginesWait, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, kWhite, 1, 0);
    EXPECT_TRUE(RegisterGame(game, kRoomLibrary));
    return game;
  }

  // The opening "Open Game / Ruy Lopez" as the set-up dialog's OK takes it.
  void ChooseRuyLopez() {
    BookSlot& book = *BookInSlot(kReferenceBookSlot);
    ASSERT_TRUE(EnsureBookIndex(book));
    PracticeState& practice = ThePractice();
    practice.selected = 1;
    practice.title = BookOpeningName(book, 1);
    ASSERT_EQ(practice.title, "Open Game / Ruy Lopez");
    practice.moves = BookOpeningMoves(book, 1);
    practice.eco = "C60";
    BuildDemoScript(1);
    ASSERT_EQ(practice.demoSteps.size(), 5u);
  }

  std::vector<std::string> boxes;
};

TEST_F(PracticeWindowsTest, TheSetUpDialogSearchesRefusesAndTakesTheOpening) {
  ASSERT_EQ(RunPreparePracticeDialog(nullptr), 1);
  ThePractice().playWhite = false;
  ThePractice().playBlack = false;
  int treeItems = 0;
  WhenModal([&](QWidget* dialog) {
    auto* tree = Child<QTreeWidget>(dialog, "openingTree");
    treeItems = tree->topLevelItemCount();
    // A search without a match warns and brings the whole tree back.
    Child<QLineEdit>(dialog, "search")->setText("Sicilian");
    Child<QPushButton>(dialog, "searchButton")->click();
    EXPECT_EQ(tree->topLevelItemCount(), treeItems);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "search")->text().isEmpty());
    // A match: its opening is shown.
    Child<QLineEdit>(dialog, "search")->setText("RUY");
    Child<QPushButton>(dialog, "searchButton")->click();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Ruy Lopez");
    EXPECT_EQ(Child<QLineEdit>(dialog, "name")->text(), "Open Game / Ruy Lopez");
    EXPECT_EQ(Child<QLineEdit>(dialog, "eco")->text(), "C60");
    // In the user's notation (figurines unless set otherwise), as symbols.
    EXPECT_EQ(Child<QTextEdit>(dialog, "moves")->toPlainText().trimmed(),
              QString::fromUtf8("1.e4 e5 2.\u2658f3 \u2658c6 3.\u2657b5"));
    // No side: refused, the dialog stays.
    Child<QPushButton>(dialog, "ok")->click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChildren<QCheckBox*>().at(1)->setChecked(true);
    Child<QPushButton>(dialog, "ok")->click();
  });
  EXPECT_EQ(RunSetUpPracticeDialog(nullptr), 1);
  EXPECT_EQ(treeItems, 2);  // "Open Game" with its variation, "Queen's Pawn"
  EXPECT_EQ(boxes, (std::vector<std::string>{"Your search found no Openings.",
                                             "You must practice as White, Black or both."}));
  const PracticeState& practice = ThePractice();
  EXPECT_EQ(practice.title, "Open Game / Ruy Lopez");
  EXPECT_EQ(practice.moves.size(), 5u);
  EXPECT_EQ(practice.eco, "C60");
  EXPECT_EQ(practice.demoSteps.size(), 5u);
  EXPECT_FALSE(practice.playWhite);
  EXPECT_TRUE(practice.playBlack);
  EXPECT_EQ(practice.search, "RUY");
}

TEST_F(PracticeWindowsTest, TheColourQuestionRefusesBlackForAOneMoveOpening) {
  struct Case {
    int moves;
    const char* button;
    int answer;
  };
  const Case cases[] = {{5, "both", 3}, {5, "black", 2}, {1, "white", 1}, {1, "cancel", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    bool blackEnabled = false, bothEnabled = false;
    WhenModal([&](QWidget* dialog) {
      blackEnabled = Child<QPushButton>(dialog, "black")->isEnabled();
      bothEnabled = Child<QPushButton>(dialog, "both")->isEnabled();
      Child<QPushButton>(dialog, c.button)->click();
    });
    EXPECT_EQ(AskPracticeColour(nullptr, c.moves), c.answer);
    EXPECT_EQ(blackEnabled, c.moves > 1);
    EXPECT_EQ(bothEnabled, c.moves > 1);
  }
}

TEST_F(PracticeWindowsTest, TheDemonstrationFollowsItsVoiceStepByStep) {
  GameRecord* game = StartGame();
  ChooseRuyLopez();
  OpenDemonstrationWindow();
  QDialog* window = PracticeWindow();
  ASSERT_NE(window, nullptr);
  auto* play = Child<QPushButton>(window, "play");
  auto* stop = Child<QPushButton>(window, "stop");
  auto* skip = Child<QPushButton>(window, "skip");
  auto* narration = Child<QTextEdit>(window, "narration");
  EXPECT_EQ(Child<QLineEdit>(window, "name")->text(), "Open Game / Ruy Lopez");
  EXPECT_EQ(Child<QLineEdit>(window, "eco")->text(), "C60");
  EXPECT_TRUE(play->isEnabled());
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_FALSE(skip->isEnabled());

  PracticeVoiceCallback(0);
  EXPECT_FALSE(play->isEnabled());
  EXPECT_TRUE(stop->isEnabled());
  EXPECT_TRUE(skip->isEnabled());
  for (int step = 0; step < 3; ++step) {
    PracticeVoiceCallback(2);
    EXPECT_EQ(ThePractice().demoStep, step + 1);
    // The moves up to the step being spoken.
    const QString moves = Child<QTextEdit>(window, "moves")->toPlainText();
    EXPECT_EQ(moves.split(' ', Qt::SkipEmptyParts).size(), step + 1) << moves.toStdString();
  }
  std::string expected;
  CopyWithoutBraceCommands(ThePractice().demoSteps[2], expected);
  EXPECT_EQ(narration->toPlainText().toStdString(),
            QString::fromStdString(expected).trimmed().toStdString());

  // The demonstration's board moves stay on the game's board until the end,
  // which puts the opening's start back.
  game->board.sq[100] = 0;
  PracticeVoiceCallback(1);
  EXPECT_EQ(ThePractice().demoStep, 0);
  EXPECT_TRUE(IsInitialPosition(&game->board));
  EXPECT_TRUE(play->isEnabled());
  EXPECT_FALSE(stop->isEnabled());
}

TEST_F(PracticeWindowsTest, ThePracticeWindowHidesWithTheRoomAndGoesWithItsGame) {
  EXPECT_FALSE(ShowPracticeWindow(true));  // none open
  GameRecord* game = StartGame();
  ChooseRuyLopez();
  OpenDemonstrationWindow();
  QPointer<QDialog> window = PracticeWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(ShowPracticeWindow(false));
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(ShowPracticeWindow(true));
  EXPECT_TRUE(window->isVisible());
  // The room's game was closed meanwhile: the window is not shown again.
  EXPECT_TRUE(ShowPracticeWindow(false));
  UnregisterGame(game);
  DestroyGame(game);
  EXPECT_FALSE(ShowPracticeWindow(true));
  EXPECT_EQ(PracticeWindow(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(PracticeWindowsTest, TheDrillTakesTheBoardsMovesToTheAccuracyBox) {
  GameRecord* game = StartGame();
  ChooseRuyLopez();
  ThePractice().playWhite = false;
  ThePractice().playBlack = true;
  OpenDrillWindow();
  QDialog* window = PracticeWindow();
  ASSERT_NE(window, nullptr);
  auto* prompt = Child<QLabel>(window, "prompt");
  auto* hint = Child<QPushButton>(window, "hint");
  // The program opened for White.
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(prompt->text(), "Make Black Move #1...");
  EXPECT_TRUE(hint->isEnabled());

  auto send = [&](const std::string& line) {
    const MoveRecord move = testing::Line(line).back();
    return CallBoardEventHandler(PracticeBoardHandler, nullptr, WM_QV_BOARDMOVE, 0, 0,
                                 {&move, game}, 0);
  };
  // A wrong move is taken (not played on) and stays missed.
  EXPECT_EQ(send("e2e4 c7c5"), 1);
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(ThePractice().status[1], kPracticeMissed);
  EXPECT_EQ(send("e2e4 e7e5"), 1);
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(prompt->text(), "Make Black Move #2...");
  EXPECT_EQ(send("e2e4 e7e5 g1f3 b8c6"), 1);
  EXPECT_EQ(CurrentPly(game), 5);
  EXPECT_EQ(prompt->text().toStdString(), kPracticeFinishedText);
  EXPECT_FALSE(hint->isEnabled());
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes, std::vector<std::string>{AccuracyMessage(50)});

  // Another game than the practice's goes its own way.
  ThePractice().status.fill(0);
  game->flags &= ~kPracticeGame;
  EXPECT_EQ(send("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"), 0);
}

}  // namespace
}  // namespace qv
