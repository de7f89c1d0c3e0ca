// A simultaneous exhibition of three boards in the running program: started
// from the game room's menu command with the wizard's pages answered, the
// user moves board after board while one set of engines follows, holding its
// answers for the boards the user is not looking at.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTreeWidget>

#include "app/app_state.h"
#include "chess/board.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/submit_move.h"
#include "game/ui/game_commands.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "tournaments/ui/simul_games.h"

namespace qv {
namespace {

using SimulGames = RunningProgram;

TEST_F(SimulGames, ThreeBoardsPlayedRoundTheRing) {
  bool commandEnabled = false, ctrlE = false, started = false;
  int boards = 0, rows = 0, userMoves = 0;
  std::vector<int> plies, results;
  bool windowCommand = false, endedCleanly = false, clearOfMenus = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomGame);
    if (RoomWindow* room = TheRoomWindow()) room->answerTimer()->setInterval(kQuickDrainMs);
    QAction* action = FindMenuCommand(TheMainFrame()->roomMenu(), kCommandSimulGame);
    commandEnabled = action != nullptr && action->isEnabled();
    ctrlE =
        AcceleratorCommand(QKeyCombination(Qt::ControlModifier, Qt::Key_E)) == kCommandSimulGame;

    // The wizard: three random opponents from the whole range, then Start.
    TheSimulUiHooks().runPage = [](QDialog* page) {
      if (auto* options = qobject_cast<SimulOptionsPage*>(page)) {
        options->number->setCurrentIndex(1);
        options->byRange->setChecked(true);
        options->minimum->setText("0");
        options->maximum->setText("9999");
        options->Next();
        return options->result();
      }
      return qobject_cast<SimulStartPage*>(page) != nullptr ? kSimulPageNext : kSimulPageCancel;
    };
    PostCommand(TheMainFrame(), kCommandSimulGame);
    started = WaitFor([] { return SimulGameList() != nullptr; }, 10000);
    TheSimulUiHooks() = SimulUiHooks{};
    SimulBoardList* list = SimulGameList();
    if (list == nullptr) return;
    boards = list->count;
    rows = TheSimulGamesWindow()->List()->topLevelItemCount();
    // The list takes its place from the room layout, beside the board: never
    // over the main window's menus.
    const QMenuBar* bar = TheMainFrame()->menuBar();
    const QRect menus(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    clearOfMenus = !TheSimulGamesWindow()->frameGeometry().intersects(menus);
    windowCommand = IsMenuCommandEnabled(TheMainFrame(), kCommandSimulGamesList) != 0;
    // A second a move instead of the exhibition's ten.
    SimulListForEach(list, [](SimulBoard& b) {
      b.game->white.timeControl.base = 1000;
      b.game->black.timeControl.base = 1000;
    });

    // Two rounds of the user's moves; each waits for the shown board's turn.
    for (int round = 0; round < 2 * boards; ++round) {
      if (!WaitFor(
              [] {
                GameRecord* game = CurrentGame();
                return game != nullptr && game->result == 0 && IsHumanToMove(game);
              },
              60000))
        break;
      GameRecord* game = CurrentGame();
      MoveList moves;
      Board88 board = game->board;
      GenerateLegalMoves(board, moves, game->sideToMove);
      if (moves.count == 0) break;
      SubmitMove(game, &moves[0], false, true);
      ++userMoves;
    }
    // The engines catch up on every board (played or held for it).
    WaitFor(
        [list] {
          bool all = true;
          SimulListForEach(
              list, [&all](SimulBoard& b) { all = all && MoveCount(b.game) + b.pendingFlag >= 4; });
          return all;
        },
        60000);
    SimulListForEach(list, [&](SimulBoard& b) {
      plies.push_back(MoveCount(b.game) + b.pendingFlag);
      results.push_back(b.game->result);
    });
    // A new game in the room ends the simul.
    TheGameCommandServices().endSimulGame();
    endedCleanly = SimulGameList() == nullptr && GameOfRoom(kRoomGame) != nullptr &&
                   TheSimulGamesWindow()->List()->topLevelItemCount() == 0 &&
                   IsMenuCommandEnabled(TheMainFrame(), kCommandSimulGamesList) == 0;
  }));
  EXPECT_TRUE(commandEnabled);
  EXPECT_TRUE(ctrlE);
  ASSERT_TRUE(started);
  EXPECT_EQ(boards, 3);
  EXPECT_EQ(rows, 3);
  EXPECT_TRUE(windowCommand);
  EXPECT_TRUE(clearOfMenus);
  EXPECT_EQ(userMoves, 6);
  ASSERT_EQ(plies.size(), 3u);
  for (std::size_t i = 0; i < plies.size(); ++i) {
    EXPECT_GE(plies[i], 4) << "board " << i;
    EXPECT_NE(results[i], kGameAborted) << "board " << i;
  }
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Failed to attach personality!"), 0);
  EXPECT_TRUE(endedCleanly);
}

// Quitting in the middle of a simul frees its boards with their games: a
// second start of the program in the same process finds no simul left over
// and starts a new one over a clean list.
TEST_F(SimulGames, QuittingDuringASimulLeavesNothingBehind) {
  std::vector<int> boards;
  const auto startAndMove = [&] {
    SwitchRoom(kRoomGame);
    boards.push_back(SimulGameList() != nullptr ? -1 : 0);
    SimulChoices choices = InitSimulChoices(1500);
    choices.count = 2;
    choices.opponents[0] = {1500, "Orlin"};
    choices.opponents[1] = {1500, "Saffi Quell"};
    if (!StartSimul(CreateSimulBoards(choices))) return;
    boards.push_back(SimulGameList()->count);
    GameRecord* game = CurrentGame();
    MoveList moves;
    Board88 board = game->board;
    GenerateLegalMoves(board, moves, game->sideToMove);
    if (moves.count > 0) SubmitMove(game, &moves[0], false, true);
  };
  ASSERT_TRUE(Run(startAndMove));
  ASSERT_TRUE(Run(startAndMove));
  EXPECT_EQ(boards, (std::vector<int>{0, 2, 0, 2}));
}

}  // namespace
}  // namespace qv
