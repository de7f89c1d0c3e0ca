// The evaluations the mentor's tasks keep for the post-game analysis until
// it is built.
#include "mentor/mentor_standins.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game_cursor.h"
#include "game/game_record.h"

namespace qv {
namespace {

TEST(MentorStandInTest, EvaluationsAreKeptByPlyInTheGamesList) {
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(game, nullptr);
  KeepMoveEvaluation(game, 1, kWhite, 30);  // no list: nothing kept, nothing broken
  game->pgaList = std::make_unique<std::vector<MoveEvaluation>>();
  KeepMoveEvaluation(game, 1, kWhite, 30);
  KeepMoveEvaluation(game, 2, kBlack, 25);
  KeepMoveEvaluation(game, 1, kWhite, -400);  // the move checked again
  ASSERT_EQ(game->pgaList->size(), 2u);
  EXPECT_EQ((*game->pgaList)[0].ply, 1);
  EXPECT_EQ((*game->pgaList)[0].colour, kWhite);
  EXPECT_EQ((*game->pgaList)[0].score, -400);
  EXPECT_EQ((*game->pgaList)[1].ply, 2);
  EXPECT_EQ((*game->pgaList)[1].score, 25);
  KeepMoveEvaluation(nullptr, 1, kWhite, 0);
  DestroyGame(game);
}

}  // namespace
}  // namespace qv
