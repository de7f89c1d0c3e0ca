/*
 * Drives the mini game room's Qt windows (the create dialog, the result windows, the info panel
 * and the tutorial window) without a running game. The fixture points the program at an empty
 * temporary folder and puts recorders in place of the services for message boxes, status lines and
 * game starts, so a test works a widget and then checks what was recorded or stored. These hooks
 * and the dialogs are global, which is why TearDown has to undo them before the next test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "game/game_services.h"
#include "minigames/ui/create_mini_game_dialog.h"
#include "minigames/ui/mini_game_results.h"
#include "minigames/ui/mini_game_windows.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

// Squares here are row * 16 + column, with row 0 at the eighth rank: E2 is row 6, column 4, so 6 *
// 16 + 4 = 100.
constexpr int kE2 = 100;

// A program folder of its own (the user's ini is its qv.ini), the message
// boxes, status lines and game starts written down.
class RoomWindows : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes running side by side out of each
    // other's ini.
    root_ = std::filesystem::temp_directory_path() /
            ("qv_mgroom_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died may have left this folder behind, and an old qv.ini in it would break the
    // tests that expect no stored choices.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data");
    CreateAppState(root_.string());
    // Copied before the first hook is replaced, so TearDown can put the services back as they
    // were.
    saved_ = Services();
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      messages.push_back(text);
      return 1;
    };
    Services().ShowStatusText = [this](int line, const std::string& text) {
      if (line == 0) status.push_back(text);
    };
    SetStartMiniGameCall([this](int type, bool tutorial) {
      starts.emplace_back(type, tutorial);
      return 1;
    });
  }
  void TearDown() override {
    DestroyCreateMiniGameDialog();
    CloseResultDialogs();
    SetStartMiniGameCall(nullptr);
    // The result window test installs actions that capture its local variables by reference. Those
    // locals are gone by now, so the actions must not outlive the test.
    SetResultActions({});
    Services() = saved_;
    FreeAppState();
    // With an error_code a failed clean-up is ignored instead of throwing out of TearDown.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // Reads the ini directly rather than asking the dialog, so a test sees what was really written.
  // A setting not yet stored gives the empty string.
  std::string StoredChoices() const {
    return GetProfileString(UserIniPath(), "minigamesroom", "default_game_settings", "");
  }

  std::vector<std::string> messages, status;
  // Game type and tutorial flag of the starts asked for. The recorder answers 1, which the dialog
  // takes as a successful start.
  std::vector<std::pair<int, bool>> starts;

 private:
  std::filesystem::path root_;
  GameServices saved_;
};

// The numbers are game, piece and square, and 255 stands for a piece or square not chosen yet. The
// cases pin the edges: game 3 is taken and 4 refused, piece 3 is taken and 4 refused, and a square
// needs both its row and its column on the board.
TEST(MiniGameChoicesText, OnlyThreeNumbersInRangeAreTaken) {
  const struct {
    const char* text;
    bool ok;
    MiniGameChoices choices;
  } cases[] = {
      {"0 255 255", true, {0, 255, 255}},
      {"2 3 100", true, {2, 3, 100}},
      {"3 1 0", true, {3, 1, 0}},
      {"", false, {}},
      {"1 2", false, {}},
      {"4 255 255", false, {}},
      {"-1 255 255", false, {}},
      {"2 4 100", false, {}},
      {"2 1 8", false, {}},  // 0x08: off the board
      {"2 1 128", false, {}},
      {"x y z", false, {}},
  };
  for (const auto& c : cases) {
    // Nines are no valid game, piece or square, so a parser that answered true without filling the
    // result would fail the comparisons below. For refused text only the answer is checked.
    MiniGameChoices out{9, 9, 9};
    EXPECT_EQ(ParseMiniGameChoices(c.text, out), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(out.game, c.choices.game) << c.text;
    EXPECT_EQ(out.piece, c.choices.piece) << c.text;
    EXPECT_EQ(out.square, c.choices.square) << c.text;
  }
  EXPECT_EQ(MiniGameChoicesText({2, 3, 100}), "2 3 100");
}

// Opening the dialog with nothing stored writes the defaults at once, before any choice is made.
// Later choices reach the ini through SaveMiniGameChoices.
TEST_F(RoomWindows, TheFirstDialogWritesTheDefaultsAndLaterOnesReadThem) {
  EXPECT_EQ(StoredChoices(), "");
  CreateMiniGameDialog* dialog = CreateCreateMiniGameDialog(nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(StoredChoices(), "0 255 255");
  EXPECT_EQ(dialog->combo()->count(), 4);
  EXPECT_EQ(dialog->combo()->itemText(2), "Ravezudira");
  dialog->combo()->setCurrentIndex(2);
  EXPECT_EQ(dialog->pages()->currentIndex(), 2);
  dialog->chooseHead(2);
  EXPECT_EQ(qobject_cast<QLabel*>(dialog->control(kHeadText))->text(), "White Rook");
  SaveMiniGameChoices();
  // Game index 2 and head 2 were chosen but no square was picked, so the last number is still 255.
  EXPECT_EQ(StoredChoices(), "2 2 255");
  // Destroyed first, so the selection checked below can only come from the stored text and not
  // from widgets still alive.
  DestroyCreateMiniGameDialog();

  dialog = CreateCreateMiniGameDialog(nullptr);
  EXPECT_EQ(dialog->combo()->currentIndex(), 2);
  EXPECT_EQ(dialog->pages()->currentIndex(), 2);
  EXPECT_TRUE(qobject_cast<QToolButton*>(dialog->control(kHeadRookButton))->isChecked());
}

// Head and square are asked for separately: each refused attempt adds one message, starts nothing
// and leaves the dialog open for another try.
TEST_F(RoomWindows, RavezudiraDoesNotStartWithoutItsHeadAndSquare) {
  CreateMiniGameDialog* dialog = CreateCreateMiniGameDialog(nullptr);
  dialog->show();
  dialog->combo()->setCurrentIndex(2);
  EXPECT_FALSE(dialog->create());
  ASSERT_EQ(messages.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix and leaves the rest of the message free.
  EXPECT_EQ(messages[0].rfind("Ravezudira Mini Game cannot start.", 0), 0u);
  EXPECT_TRUE(starts.empty());
  EXPECT_TRUE(dialog->isVisible());

  dialog->chooseHead(1);
  EXPECT_FALSE(dialog->create());  // still no square
  EXPECT_EQ(messages.size(), 2u);

  BoardView view(18, false);
  ASSERT_TRUE(dialog->beginPicking(&view));
  dialog->pickingEvent(nullptr, kBoardLButtonDown, 0);  // off the board: nothing
  // Hands over the square directly instead of sending a press and release through the board; 100
  // must then read as E2.
  dialog->endPicking(kE2);
  EXPECT_EQ(qobject_cast<QLabel*>(dialog->control(kStartSquareText))->text(), "E2");
  dialog->tutorial()->setChecked(true);
  EXPECT_TRUE(dialog->create());
  ASSERT_EQ(starts.size(), 1u);
  // Combo index 2 starts game type 9; the next test gets type 10 from index 3.
  EXPECT_EQ(starts[0], std::make_pair(9, true));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(RoomWindows, CreateStartsTheChosenGameWithItsDescription) {
  CreateMiniGameWindows(nullptr);  // no main frame: nothing made
  EXPECT_EQ(TheMiniGameDescriptionWindow(), nullptr);
  QWidget frame;
  CreateMiniGameWindows(&frame);
  CreateMiniGameDialog* dialog = CreateCreateMiniGameDialog(nullptr);
  dialog->combo()->setCurrentIndex(3);
  EXPECT_TRUE(dialog->create());
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], std::make_pair(10, false));
  // The title is exactly 15 characters long, so the comparison covers it whole and ignores the
  // description after it.
  EXPECT_EQ(TheMiniGameDescriptionWindow()->text()->toPlainText().left(15), "Ruzir Idazodudi");
  // The fixture's TearDown does not destroy these windows, so the test does it while frame still
  // exists.
  DestroyMiniGameWindows();
}

// Picking goes through the board's handler: the dialog hides, the status
// line asks for the square, and a right click gives the board back.
TEST_F(RoomWindows, ARightClickCancelsThePicking) {
  CreateMiniGameDialog* dialog = CreateCreateMiniGameDialog(nullptr);
  dialog->show();
  BoardView view(18, false);
  const BoardEventHandler before = [](BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t,
                                      std::intptr_t) { return 0; };
  // A known handler and the number 77 let the test tell that picking gives back both the function
  // and its data, not just one of them.
  view.SetEventHandler(before, 77);
  EXPECT_FALSE(dialog->beginPicking(nullptr));
  ASSERT_TRUE(dialog->beginPicking(&view));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_NE(view.EventHandler(), before);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0], "Select the starting square\u2026");
  // Calls the installed handler with its own data, as the board would. The old handler returns 0,
  // so the 1 also shows that the picking handler answered.
  EXPECT_EQ(view.EventHandler()(nullptr, kBoardRButtonDown, 0, 0, view.EventHandlerData()), 1);
  EXPECT_FALSE(dialog->picking());
  EXPECT_EQ(view.EventHandler(), before);
  EXPECT_EQ(view.EventHandlerData(), 77);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->choices().square, 255);
  EXPECT_EQ(status.back(), " ");
  // A left button that comes up without having gone down on a square picks
  // nothing.
  ASSERT_TRUE(dialog->beginPicking(&view));
  EXPECT_EQ(dialog->pickingEvent(nullptr, kBoardLButtonUp, 0), 1);
  EXPECT_TRUE(dialog->picking());
  // Ends the picking while view still exists, since the fixture destroys the dialog only after
  // this local board is gone. 255 means no square was chosen.
  dialog->endPicking(255);
}

TEST_F(RoomWindows, ResultWindowsDoWhatTheirButtonsSay) {
  std::vector<std::string> calls;
  bool nextLevelWorks = false;
  // The actions go by position: next level, retry, quit, whether a won game has no further level
  // (true here for type 7 only), the rows of figures, and the number that selects the victory
  // text. The first two return whether they worked, which decides if the window closes.
  SetResultActions(ResultActions{[&](int type) {
                                   calls.push_back("next " + std::to_string(type));
                                   return nextLevelWorks;
                                 },
                                 [&](int type) {
                                   calls.push_back("retry " + std::to_string(type));
                                   return true;
                                 },
                                 [&] { calls.push_back("quit"); },
                                 [](int type) { return type == 7; },
                                 [](int, int outcome) {
                                   return std::vector<std::pair<std::string, std::string>>{
                                       {"Score:", outcome == kResultVictory ? "60" : "12"}};
                                 },
                                 [] { return 13; }});
  MiniGameResultDialog* won = OpenMiniGameResult(7, kResultVictory);
  EXPECT_EQ(won->windowTitle(), "Vezu De Zavor - Victory");
  EXPECT_EQ(won->mainButton()->text(), "Finish");
  // Wide enough that the title bar shows the whole caption.
  EXPECT_GT(won->minimumWidth(), won->fontMetrics().horizontalAdvance(won->windowTitle()));
  EXPECT_EQ(won->findChild<QLabel*>("figure0")->text(), "60");
  // The next level cannot be made: the window stays.
  won->mainButton()->click();
  EXPECT_EQ(calls, std::vector<std::string>{"next 7"});
  EXPECT_EQ(OpenResultDialogs().size(), 1u);
  nextLevelWorks = true;
  won->mainButton()->click();
  EXPECT_TRUE(OpenResultDialogs().empty());

  MiniGameResultDialog* mines = OpenMiniGameResult(8, kResultVictory);
  EXPECT_EQ(mines->mainButton()->text(), "Next Level");
  // The number 13 supplied above gives 13 % 10 = 3, so the victory message is text 908 + 3 = 911.
  EXPECT_EQ(mines->message()->text().toStdString(), LoadText(908 + 13 % 10));
  MiniGameResultDialog* chains = OpenMiniGameResult(10, kResultDefeat);
  EXPECT_EQ(chains->windowTitle(), "Ruzir Idazodudi - Defeated");
  EXPECT_EQ(chains->mainButton()->text(), "Retry");
  chains->mainButton()->click();
  EXPECT_EQ(calls.back(), "retry 10");
  // A retry that worked closes its own window only; the victory window of game 8 is still open.
  EXPECT_EQ(OpenResultDialogs().size(), 1u);
  // Quit leaves the whole room, so it must close whatever result windows remain, not just the one
  // clicked.
  mines->quitButton()->click();
  EXPECT_EQ(calls.back(), "quit");
  EXPECT_TRUE(OpenResultDialogs().empty());

  // One window per game and outcome; leaving the room closes them all.
  OpenMiniGameResult(10, kResultDefeat);
  OpenMiniGameResult(10, kResultDefeat);
  OpenMiniGameResult(9, kResultVictory);
  EXPECT_EQ(OpenResultDialogs().size(), 2u);
  CloseResultDialogs();
  EXPECT_TRUE(OpenResultDialogs().empty());
  // The last call is still a quit, so closing the windows from outside must not count as a next
  // level or a retry.
  EXPECT_EQ(calls.back(), "quit");
}

TEST_F(RoomWindows, InfoPanelRowsAndTheBlinkingNextButton) {
  QWidget frame;
  CreateMiniGameWindows(&frame);
  MiniGameInfoPanel* panel = TheMiniGameInfoPanel();
  ASSERT_NE(panel, nullptr);
  // Row 2 puts its label in control 5903 and its value in control 5899.
  SetMiniGameInfoRow(2, "Points:", "40/60");
  EXPECT_EQ(panel->control(5903)->text(), "Points:");
  EXPECT_EQ(panel->control(5899)->text(), "40/60");
  // Rows 0 and 5 are out of range and must be ignored; control 5898, which no valid call has
  // filled, has to stay empty.
  SetMiniGameInfoRow(0, "x", "y");
  SetMiniGameInfoRow(5, "x", "y");
  EXPECT_EQ(panel->control(5898)->text(), "");
  ShowMiniGameLevel(12);
  EXPECT_EQ(panel->control(5906)->text(), "12");
  HideMiniGameInfo();
  EXPECT_TRUE(panel->control(5903)->isHidden());
  EXPECT_TRUE(panel->control(5906)->isHidden());
  // Writing a row after the panel was hidden must also make that row visible again.
  SetMiniGameInfoRow(2, "Points:", "41/60");
  EXPECT_FALSE(panel->control(5903)->isHidden());

  MiniGameTutorialWindow* tutorial = TheMiniGameTutorialWindow();
  SetMiniGameTutorialText("Move the knight.");
  EXPECT_EQ(tutorial->text()->toPlainText(), "Move the knight.");
  SetMiniGameNextBlinking(true);
  EXPECT_TRUE(tutorial->blinking());
  // Steps the blinking by hand instead of waiting for a timer, so the text after each step is
  // certain: blank, then "Next", then blank.
  tutorial->blinkStep();
  EXPECT_EQ(tutorial->next()->text(), " ");
  tutorial->blinkStep();
  EXPECT_EQ(tutorial->next()->text(), "Next");
  // Leaves the button blank on purpose, so the check below proves that switching the blinking off
  // restores its text.
  tutorial->blinkStep();
  SetMiniGameNextBlinking(false);
  EXPECT_FALSE(tutorial->blinking());
  EXPECT_EQ(tutorial->next()->text(), "Next");

  std::vector<int> commands;
  // Button clicks and direct commands must reach this one handler in the order given. It captures
  // a local vector, so it is removed again before the test ends.
  SetTutorialCommandHandler([&](int command) { commands.push_back(command); });
  tutorial->next()->click();
  TutorialWindowCommand(kTutorialStepBack);
  EXPECT_EQ(commands, (std::vector<int>{kTutorialNextButton, kTutorialStepBack}));
  SetTutorialCommandHandler(nullptr);
  DestroyMiniGameWindows();
  EXPECT_EQ(TheMiniGameInfoPanel(), nullptr);
}

}  // namespace
}  // namespace qv
