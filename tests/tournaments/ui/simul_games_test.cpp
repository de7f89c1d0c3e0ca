// The simul wizard's pages with injected answers, and a simul of three boards
// played offscreen: the user's moves move the shown board on, the engine
// board's moves are played or held, and the Simultaneous Games window follows.
// No personality file is found here, so no engine starts: the engine moves
// are handed in as the engine layer would hand them in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "../../gui/qt_test_app.h"
#include "chess/board.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "shell/room_system.h"
#include "tournaments/ui/simul_games.h"

namespace qv {
namespace {

struct Answers {
  std::vector<std::string> asked, told;
  bool yes = true;
  void Install() {
    TheSimulUiHooks() = SimulUiHooks{};
    TheSimulUiHooks().ask = [this](QWidget*, const std::string& text) {
      asked.push_back(text);
      return yes;
    };
    TheSimulUiHooks().inform = [this](QWidget*, const std::string& text) { told.push_back(text); };
  }
};

class SimulPagesTest : public ::testing::Test {
 protected:
  void SetUp() override { answers.Install(); }
  void TearDown() override { TheSimulUiHooks() = SimulUiHooks{}; }
  Answers answers;
};

const std::vector<RatedName> kCandidates = {
    {"Ace", 2650}, {"Bree", 1650}, {"Cato", 1550}, {"Dell", 1500}, {"Eve", 1450}, {"Finn", 1400},
};

TEST_F(SimulPagesTest, OptionsPageShowsTheChoicesAndDrawsRandomOpponents) {
  SimulChoices choices = InitSimulChoices(1500);
  SimulOptionsPage page(choices, 1500, 2650, kCandidates, nullptr);
  EXPECT_EQ(page.playAs->currentText(), "White");
  EXPECT_EQ(page.number->count(), 30);
  EXPECT_EQ(page.number->currentText(), "8");
  EXPECT_EQ(page.level->currentText(), "My Level");
  EXPECT_EQ(page.minimum->text(), "1400");
  EXPECT_EQ(page.maximum->text(), "1600");
  EXPECT_TRUE(page.byLevel->isChecked());
  EXPECT_TRUE(page.random->isChecked());

  // Four in the range for eight wanted: No keeps the page open.
  answers.yes = false;
  page.Next();
  EXPECT_EQ(page.result(), 0);
  ASSERT_EQ(answers.asked.size(), 1u);
  EXPECT_NE(answers.asked[0].find("only 4 players in your rating range (1400 - 1600)"),
            std::string::npos);
  // Yes: the simul goes on with the four.
  answers.yes = true;
  page.playAs->setCurrentIndex(1);
  page.Next();
  EXPECT_EQ(page.result(), kSimulPageNext);
  EXPECT_EQ(choices.count, 4);
  EXPECT_EQ(choices.playAsWhite, 0);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(
        SimulRange({1400, 1600}).Holds(choices.opponents[static_cast<std::size_t>(i)].rating));
}

TEST_F(SimulPagesTest, OptionsPageRefusesARangeWithoutTwoPlayers) {
  struct Case {
    bool custom;
    int level;
    const char* minimum;
    const char* maximum;
    bool refused;
  };
  const Case cases[] = {
      {false, kSimulMasterStyleLevel, "", "", true},  // only one at the master's rating
      {true, 0, "2000", "3000", true},
      {true, 0, "1500", "1550", false},  // exactly two, two wanted
  };
  for (const Case& c : cases) {
    answers.told.clear();
    SimulChoices choices = InitSimulChoices(1500);
    SimulOptionsPage page(choices, 1500, 2650, kCandidates, nullptr);
    page.number->setCurrentIndex(0);
    page.level->setCurrentIndex(c.level);
    if (c.custom) {
      page.byRange->setChecked(true);
      page.minimum->setText(c.minimum);
      page.maximum->setText(c.maximum);
    }
    page.Next();
    EXPECT_EQ(page.result(), c.refused ? 0 : kSimulPageNext) << c.minimum;
    EXPECT_EQ(answers.told.size(), c.refused ? 1u : 0u) << c.minimum;
  }
}

TEST_F(SimulPagesTest, ChoosingPageMovesOpponentsBothWaysAndChecksTheCount) {
  std::vector<SimulPersonality> list = {
      {"Ace", kKindFamousPlayer, 2650, false}, {"Bree", kKindFictional, 1650, false},
      {"Cato", kKindCustom, 1550, false},      {"Dell", kKindCustom, 1500, true},
      {"Eve", kKindCustom, 1450, false},       {"Zed", kKindCustom, 900, false},
  };
  SimulChoices choices = InitSimulChoices(1500);
  choices.random = 0;
  choices.count = 3;
  SimulChooseOpponentsPage page(choices, list, {1400, 1600}, nullptr);
  const auto labels = [](QListWidget* w) {
    std::vector<std::string> out;
    for (int i = 0; i < w->count(); ++i)
      out.push_back(w->item(i)->text().toStdString());
    return out;
  };
  EXPECT_EQ(labels(page.chosen), (std::vector<std::string>{"Dell (1500)"}));
  EXPECT_EQ(labels(page.available), (std::vector<std::string>{"Cato (1550)", "Eve (1450)"}));

  page.available->setCurrentRow(1);
  page.MoveOpponentToChosen();
  page.available->setCurrentRow(0);
  page.MoveOpponentToChosen();
  EXPECT_EQ(labels(page.chosen),
            (std::vector<std::string>{"Cato (1550)", "Dell (1500)", "Eve (1450)"}));
  EXPECT_TRUE(labels(page.available).empty());
  EXPECT_FALSE(page.toChosen->isEnabled());

  // Back to its place among the available ones: Dell between Cato and Eve.
  page.chosen->setCurrentRow(1);
  page.MoveOpponentToAvailable();
  page.chosen->setCurrentRow(0);
  page.MoveOpponentToAvailable();
  page.chosen->setCurrentRow(0);
  page.MoveOpponentToAvailable();
  EXPECT_EQ(labels(page.available),
            (std::vector<std::string>{"Cato (1550)", "Dell (1500)", "Eve (1450)"}));
  EXPECT_FALSE(page.toAvailable->isEnabled());

  // Nothing chosen: refused with a message.
  EXPECT_FALSE(page.ApplyChosenOpponents(true));
  ASSERT_EQ(answers.told.size(), 1u);
  EXPECT_NE(answers.told[0].find("at least 2"), std::string::npos);
  // Two of three wanted: asked; No refuses, Yes accepts, and the flags follow.
  page.available->setCurrentRow(0);
  page.MoveOpponentToChosen();
  page.available->setCurrentRow(0);
  page.MoveOpponentToChosen();
  answers.yes = false;
  EXPECT_FALSE(page.ApplyChosenOpponents(true));
  answers.yes = true;
  EXPECT_TRUE(page.ApplyChosenOpponents(true));
  EXPECT_NE(answers.asked.back().find("selected only 2 players"), std::string::npos);
  EXPECT_TRUE(list[2].chosen);
  EXPECT_TRUE(list[3].chosen);
  EXPECT_FALSE(list[4].chosen);

  // The start page takes the chosen ones in list order, sortable by rating.
  SimulStartPage start(choices, &list, nullptr);
  EXPECT_EQ(choices.count, 2);
  EXPECT_EQ(start.title->text(), "Play as White against 2 opponents:");
  ASSERT_EQ(start.opponents->topLevelItemCount(), 2);
  EXPECT_EQ(start.opponents->topLevelItem(0)->text(0), "Cato");
  start.opponents->sortByColumn(1, Qt::AscendingOrder);
  EXPECT_EQ(start.opponents->topLevelItem(0)->text(0), "Dell");
}

// --- a simul played offscreen ---

MoveRecord FirstLegalMove(GameRecord* game) {
  MoveList list;
  Board88 board = game->board;
  GenerateLegalMoves(board, list, game->sideToMove);
  return list.count > 0 ? list[0] : MoveRecord{};
}

class SimulPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateRoomWindow(&owner);
    SetCurrentRoomId(kRoomGame);
    InstallSimulGames();
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      messages.push_back(text);
      return kIdOk;
    };
    window = CreateSimulGamesWindow(nullptr);
  }
  void TearDown() override {
    EndSimul();
    if (GameRecord* left = GameOfRoom(kRoomGame)) {
      UnregisterGame(left);
      DestroyGame(left);
    }
    DestroySimulGamesWindow(window);
    Services().ShowMessageBox = nullptr;
    Services().NextSimulBoard = nullptr;
    Services().SimulEngineMove = nullptr;
    delete TheRoomWindow();
  }
  // Three boards against opponents without a personality file.
  SimulBoardList* Start(bool userWhite) {
    SimulChoices choices = InitSimulChoices(1500);
    choices.count = 3;
    choices.playAsWhite = userWhite ? 1 : 0;
    for (int i = 0; i < 3; ++i)
      choices.opponents[static_cast<std::size_t>(i)] = {1500, "Nobody " + std::to_string(i)};
    if (!StartSimul(CreateSimulBoards(choices))) return nullptr;
    return SimulGameList();
  }
  SimulBoard* Board(SimulBoardList* list, int i) {
    SimulBoard* b = list->head;
    for (int k = 0; k < i; ++k)
      b = b->next;
    return b;
  }
  int Index(SimulBoardList* list, const SimulBoard* board) {
    for (int i = 0; i < list->count; ++i)
      if (Board(list, i) == board) return i;
    return -1;
  }
  void UserMove() {
    GameRecord* game = CurrentGame();
    const MoveRecord move = FirstLegalMove(game);
    SubmitMove(game, &move, false, true);
  }
  void EngineMove(GameRecord* game) { SimulEngineMove(game, FirstLegalMove(game)); }
  std::vector<int> RowImages() {
    std::vector<int> out;
    for (int i = 0; i < window->List()->topLevelItemCount(); ++i)
      out.push_back(SimulRowImage(window->List()->topLevelItem(i)));
    return out;
  }

  QWidget owner;
  SimulGamesWindow* window = nullptr;
  std::vector<std::string> messages;
};

TEST_F(SimulPlayTest, UserAndEngineMovesGoRoundTheBoards) {
  SimulBoardList* list = Start(true);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  GameRecord* games[3] = {Board(list, 0)->game, Board(list, 1)->game, Board(list, 2)->game};
  EXPECT_EQ(CurrentGame(), games[0]);
  EXPECT_EQ(GameOfRoom(kRoomGame), games[0]) << "the other boards are hidden";
  EXPECT_NE(games[0]->flags & kSimulGame, 0u);
  EXPECT_EQ(games[0]->black.kind, kEnginePlayer);
  EXPECT_EQ(games[0]->white.kind, kHumanPlayer);
  EXPECT_EQ(games[0]->white.timeControl.type, kTimeSecondsPerMove);
  EXPECT_EQ(games[0]->white.timeControl.base, 10000);
  ASSERT_EQ(window->List()->topLevelItemCount(), 3);
  EXPECT_EQ(window->List()->topLevelItem(2)->text(0).toStdString(), games[2]->black.name);
  EXPECT_EQ(window->List()->topLevelItem(2)->text(1), "on going");
  EXPECT_EQ(RowImages(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(window->List()->topLevelItem(0)->foreground(0).color(),
            QColor::fromRgb(kCurrentSimulBoardColour));

  // The user moves on each board in turn; the engines follow the shown board.
  UserMove();
  EXPECT_EQ(CurrentGame(), games[1]);
  EXPECT_EQ(Index(list, SimulListCursor(list, kSimulEngineCursor)), 1);
  EXPECT_EQ(RowImages(), (std::vector<int>{2, 1, 1}));
  EXPECT_EQ(games[0]->hidden, 1u);
  // An answer for a board whose engines no longer run is dropped.
  EngineMove(games[0]);
  EXPECT_EQ(MoveCount(games[0]), 1);
  UserMove();
  UserMove();
  EXPECT_EQ(CurrentGame(), games[0]);
  EXPECT_EQ(Index(list, SimulListCursor(list, kSimulEngineCursor)), 0);

  // The engine's move on the shown board is played at once, on a hidden one held.
  EngineMove(games[0]);
  EXPECT_EQ(MoveCount(games[0]), 2);
  EXPECT_EQ(Index(list, SimulListCursor(list, kSimulEngineCursor)), 1);
  EngineMove(games[1]);
  EXPECT_EQ(MoveCount(games[1]), 1);
  EXPECT_EQ(Board(list, 1)->pendingFlag, 1);
  EXPECT_EQ(Index(list, SimulListCursor(list, kSimulEngineCursor)), 2);
  EXPECT_EQ(RowImages(), (std::vector<int>{1, 1, 2}));
  // Showing that board plays the held move; the engines stay where they are.
  UserMove();
  EXPECT_EQ(CurrentGame(), games[1]);
  EXPECT_EQ(MoveCount(games[1]), 2);
  EXPECT_EQ(Board(list, 1)->pendingFlag, 0);
  EXPECT_EQ(Index(list, SimulListCursor(list, kSimulEngineCursor)), 2);
  // Double-clicking a row does nothing while games run.
  window->OnRowActivated(window->List()->topLevelItem(2));
  EXPECT_EQ(CurrentGame(), games[1]);
  EXPECT_TRUE(messages.empty());
}

TEST_F(SimulPlayTest, FinishedBoardsArePassedOverAndTheEndIsAnnouncedOnce) {
  SimulBoardList* list = Start(false);
  ASSERT_NE(list, nullptr);
  GameRecord* games[3] = {Board(list, 0)->game, Board(list, 1)->game, Board(list, 2)->game};
  EXPECT_EQ(RowImages(), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(games[0]->white.kind, kEnginePlayer);
  EXPECT_EQ(window->List()->topLevelItem(0)->text(0).toStdString(), games[0]->white.name);
  // The middle board ends while hidden: the user's move on the first skips it.
  games[1]->result = kWhiteResigned;
  EngineMove(games[0]);
  EXPECT_EQ(CurrentGame(), games[0]);
  UserMove();
  EXPECT_EQ(CurrentGame(), games[2]);

  games[0]->result = kDrawAgreement;
  games[2]->result = kBlackCheckmated;
  NextSimulBoard(games[2]);
  NextSimulBoard(games[2]);  // a mating move reports twice
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "The simultaneous exhibition is over. \rYou have 1 victories,  1 draws and 1 defeats "
            "from the total of 3 matches.");
  int victories = 0, draws = 0, defeats = 0, boards = 0;
  Services().SimulBoardCounts(victories, draws, defeats, boards);
  EXPECT_EQ(std::vector<int>({victories, draws, defeats, boards}), std::vector<int>({1, 1, 1, 3}));

  // With every game over a double click shows that board for review.
  window->OnRowActivated(window->List()->topLevelItem(1));
  EXPECT_EQ(CurrentGame(), games[1]);
  EXPECT_EQ(SimulListCursor(list, kSimulShownCursor), Board(list, 1));
  UpdateSimulListRow(window, Board(list, 1), kSimulRowOver);
  EXPECT_EQ(window->List()->topLevelItem(1)->text(1), "0-1");
  EXPECT_EQ(window->List()->topLevelItem(1)->foreground(0).color(),
            QColor::fromRgb(kCurrentSimulBoardColour));
}

TEST_F(SimulPlayTest, EndingTheSimulKeepsOnlyTheShownGame) {
  SimulBoardList* list = Start(true);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(FileCommands().simulBoardGames().size(), 3u);
  UserMove();
  GameRecord* shown = CurrentGame();
  TheGameCommandServices().endSimulGame();
  EXPECT_EQ(SimulGameList(), nullptr);
  EXPECT_EQ(window->List()->topLevelItemCount(), 0);
  // The shown game is still the room's, for the caller to close; the others went.
  EXPECT_EQ(GameOfRoom(kRoomGame), shown);
  int registered = 0;
  for (const OpenGameEntry& entry : OpenGames().entries)
    registered += entry.game != nullptr && entry.room == kRoomGame ? 1 : 0;
  EXPECT_EQ(registered, 1);
  // Ending again does nothing.
  TheGameCommandServices().endSimulGame();
  EXPECT_EQ(GameOfRoom(kRoomGame), shown);
}

// The list showing an online exhibition's boards: a picked row asks the
// session for that board, whether or not the games are over, and a row
// left over from another list asks nothing.
TEST_F(SimulPlayTest, ARowOfASessionsBoardsAsksTheSessionForThatBoard) {
  SimulBoardList session;
  SimulListInit(&session);
  for (std::uint16_t id : {21, 22})
    SimulListAdd(&session,
                 CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0),
                 1, id);
  std::vector<int> asked;
  SimulUiHooks& hooks = TheSimulUiHooks();
  hooks.sessionBoards = [&session] { return &session; };
  hooks.switchSessionBoard = [&asked](std::uint16_t id) { asked.push_back(id); };
  FillSimulListView(window, &session);
  ASSERT_EQ(window->List()->topLevelItemCount(), 2);
  window->OnRowActivated(window->List()->topLevelItem(1));
  window->OnRowActivated(window->List()->topLevelItem(0));
  EXPECT_EQ(asked, (std::vector<int>{22, 21}));
  SimulBoardList other;
  SimulListInit(&other);
  SimulListAdd(&other,
               CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0), 1,
               21);
  FillSimulListView(window, &other);
  window->OnRowActivated(window->List()->topLevelItem(0));
  EXPECT_EQ(asked.size(), 2u);
  hooks.sessionBoards = nullptr;
  hooks.switchSessionBoard = nullptr;
  ClearSimulGamesList(window);
  SimulListFree(&other);
  SimulListFree(&session);
}

}  // namespace
}  // namespace qv
