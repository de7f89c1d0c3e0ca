// An endgame exercise in the running program: the academy's board takes the
// user's move and the engine answers it from the exercise's position.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <string>

#include "app/users.h"
#include "chess/board.h"
#include "drills/endgame_positions.h"
#include "drills/ui/drills/endgame_drill.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "program_fixture.h"
#include "shell/room_system.h"

namespace qv {
namespace {

// Logs in a new user, opens the queen exercise, submits a legal White move and waits for the
// reply. What happens inside Run is copied into locals, and most of it is checked after Run
// returns.
constexpr int kAcademy = 4;

using EndgameExercise = RunningProgram;

TEST_F(EndgameExercise, TheEngineAnswersTheUsersMove) {
  bool opened = false;
  bool exerciseGame = false;
  bool answered = false;
  // Both stay -1 when the body returns early, and answered then stays false, so a missing game or
  // move fails the test.
  int plies = -1;
  int sideToMove = -1;
  ASSERT_TRUE(Run([&] {
    std::string player = "Exercise Tester";
    ASSERT_EQ(CreateUser(player, nullptr, 1200, false, false, 0), 1);
    ASSERT_EQ(SwitchUser(player), 1);
    SwitchRoom(kAcademy);
    opened = OpenEndgameDrillDialog(nullptr, kExerciseQueen) != nullptr;
    GameRecord* game = CurrentGame();
    if (game == nullptr) return;
    exerciseGame = (game->flags & kEndgameDrillGame) != 0;
    // A move that leaves Black a move to answer with.
    MoveList list;
    Board88 work = game->board;
    GenerateLegalMoves(work, list, kWhite);
    const MoveRecord* chosen = nullptr;
    for (MoveRecord& move : list) {
      // Each candidate is played on fresh copies, so neither the game's board nor the list entry
      // that chosen will point to is changed.
      Board88 after = game->board;
      MoveRecord copy = move;
      MakeMove(copy, after);
      // A mating or stalemating move would leave Black no reply to wait for; checking moves are
      // passed over even if Black could answer.
      if (after[copy.to] != 0 && HasAnyLegalMove(after, kBlack) && !IsInCheck(after, kBlack)) {
        chosen = &move;
        break;
      }
    }
    if (chosen == nullptr) return;
    SubmitMove(game, chosen, false, true);
    // Ply 1 is the user's move and ply 2 the engine's, after which White is to move again.
    answered = WaitFor(
        [&] {
          GameRecord* now = CurrentGame();
          return now != nullptr && now->CursorPly() >= 2;
        },
        30000);
    if (GameRecord* now = CurrentGame()) {
      plies = now->CursorPly();
      sideToMove = now->sideToMove;
    }
    CancelEndgameDrill();
  }));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(exerciseGame);
  EXPECT_TRUE(answered) << "plies " << plies;
  EXPECT_EQ(sideToMove, kWhite);
}

}  // namespace
}  // namespace qv
