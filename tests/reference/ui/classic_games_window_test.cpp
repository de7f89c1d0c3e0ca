// The "Load Famous Game" window offscreen on a small collection: the sorted
// list, the search without regard to case (also by Enter in the field), the
// no-match message followed by the full list, and the preview's note and
// final position.
#include "reference/ui/famous/classic_games_window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "../classic_games_fixture.h"
#include "app/text_table.h"
#include "database/ui/sboard.h"
#include "gui/dialogs/message_box.h"
#include "reference/ui/famous/famous_room.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

using classic_fixture::ClassicFixtureFolder;

std::vector<int> ListedGames(const ClassicGamesWindow& window) {
  std::vector<int> numbers;
  for (int row = 0; row < window.list()->count(); ++row)
    numbers.push_back(window.list()->item(row)->data(Qt::UserRole).toInt());
  return numbers;
}

class ClassicGamesWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearMessageBoxAnswers();
    SetMessageBoxObserver(nullptr);
  }
  ClassicFixtureFolder fixture_;
  QWidget owner_;
};

TEST_F(ClassicGamesWindowTest, SearchesWithoutRegardToCaseAndRestoresTheList) {
  ClassicGamesWindow window(&owner_, fixture_.pgn());
  EXPECT_EQ(window.windowTitle().toStdString(), LoadText(419));
  EXPECT_EQ(ListedGames(window), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(window.searchEdit()->maxLength(), kClassicSearchLimit);

  window.searchEdit()->setText("dElTa");
  window.Search();
  EXPECT_EQ(ListedGames(window), (std::vector<int>{1}));
  EXPECT_EQ(window.SelectedGame(), 1);

  // Enter in the field searches too.
  window.searchEdit()->setText("SPRING");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(window.searchEdit(), &enter);
  EXPECT_EQ(ListedGames(window), (std::vector<int>{0}));

  EXPECT_TRUE(window.Fill({}));
  EXPECT_EQ(ListedGames(window), (std::vector<int>{1, 2, 0}));
}

TEST_F(ClassicGamesWindowTest, NoMatchSaysSoAndListsEveryGameAgain) {
  ClassicGamesWindow window(&owner_, fixture_.pgn());
  std::vector<std::string> shown;
  SetMessageBoxObserver([&](MessageBoxDialog& box) { shown.push_back(box.Text().toStdString()); });
  AnswerNextMessageBox(kIdOk);
  window.searchEdit()->setText("Nobody Played This");
  window.Search();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Your search found no Classic Games."), std::string::npos);
  EXPECT_EQ(ListedGames(window), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(window.list()->currentRow(), 0);
}

TEST_F(ClassicGamesWindowTest, ThePreviewShowsTheSelectedGamesNoteAndItsEnd) {
  ClassicGamesWindow window(&owner_, fixture_.pgn());
  // The first line (game 1, 1. d4 d5) is previewed at once.
  EXPECT_EQ(window.comment()->toPlainText(), "A quiet one.");
  EXPECT_EQ(window.board()->Position()[24 + 3], 9);  // d4
  EXPECT_EQ(window.board()->Position()[32 + 3], 1);  // d5

  window.list()->setCurrentRow(2);  // game 0, the mate
  EXPECT_EQ(window.comment()->toPlainText(), "Quick mate on f7.");
  const db::SBoardSquares& squares = window.board()->Position();
  EXPECT_EQ(squares[48 + 5], 13);  // the queen on f7, not the start's pawn
  EXPECT_EQ(squares[3], 0);        // d1 empty
  EXPECT_EQ(squares[60], 6);       // the Black king on e8
}

TEST_F(ClassicGamesWindowTest, AnUnreadableCollectionListsNothing) {
  ClassicGamesWindow window(&owner_, fixture_.pgn() + ".gone");
  EXPECT_EQ(window.list()->count(), 0);
  EXPECT_EQ(window.SelectedGame(), -1);
  window.Watch();  // nothing selected: nothing happens
  EXPECT_FALSE(window.Fill("x"));
}

// The list takes the room's input while it is up; put away by its close box
// or Escape it gives the input back, or the room would stay locked.
TEST_F(ClassicGamesWindowTest, ClosingOrEscapingTheListGivesTheRoomItsInputBack) {
  std::unique_ptr<MainFrame> frame(CreateMainWindow());
  CreateRoomWindow(frame.get());
  SetCurrentRoomId(kRoomFamous);
  ASSERT_EQ(CreateClassicGamesWindow(frame.get(), fixture_.pgn()), 0);
  ClassicGamesWindow* window = TheClassicGamesWindow();
  ASSERT_NE(window, nullptr);
  const int room = kRoomFamous;
  for (const bool escape : {false, true}) {
    ShowClassicGamesList(true);
    ASSERT_TRUE(window->isVisible()) << escape;
    EXPECT_FALSE(frame->menuBar()->isEnabled()) << "locked while listed";
    EXPECT_EQ(RoomLayoutHeader(room), 1);
    if (escape) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(window, &key);
    } else {
      window->close();
    }
    EXPECT_FALSE(window->isVisible()) << escape;
    EXPECT_TRUE(frame->menuBar()->isEnabled()) << escape;
    EXPECT_EQ(RoomLayoutHeader(room), 0) << escape;
  }
  DestroyClassicGamesWindow();
}

TEST(FamousRoomWithoutData, MoveCommandsWithoutAGameAreHandledQuietly) {
  // Before the room is set up it has no data: mode 0, the list not hidden.
  EXPECT_EQ(FamousRoomMode(), 0);
  EXPECT_EQ(HandleFamousRoomCommand(nullptr, kCommandFirstMove, 0), 1);
  EXPECT_EQ(HandleFamousRoomCommand(nullptr, kCommandLastMove, 0), 1);
  EXPECT_EQ(HandleFamousRoomCommand(nullptr, kCommandNextMove, 0), 0);
  EXPECT_EQ(HandleFamousRoomCommand(nullptr, 12345, 0), 0);
  EXPECT_EQ(FamousRoomTileCommand(1), 0);
  EXPECT_EQ(SetFamousRoomMode(1), 0);
}

}  // namespace
}  // namespace qv
