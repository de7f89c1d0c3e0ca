// The writers the mentor's tasks use until the commentary is built: the
// advice as the variation in the game's notation, and the evaluations kept
// for the post-game analysis.
#include "mentor/mentor_standins.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"

namespace qv {
namespace {

TEST(MentorStandInTest, AdviceIsTheVariationInTheGamesNotation) {
  Board88 start;
  SetInitialPosition(start);
  struct Case {
    const char* variation;
    int style;
    const char* advice;
  } cases[] = {
      {"e2e4 e7e5 g1f3", kStyleAlgebraic, "e4 e5 Nf3"},
      {"e2e4 e7e5 g1f3", kStyleLongAlgebraic, "e2-e4 e7-e5 Ng1-f3"},
      {"e2e4", kStyleCoordinate, "e2-e4"},
  };
  for (const Case& c : cases) {
    const std::vector<MoveRecord> moves = ParseMoveList(c.variation, start, kWhite, 10, true);
    ASSERT_FALSE(moves.empty()) << c.variation;
    EXPECT_EQ(
        VariationAdvice(start, kWhite, c.style, moves.data(), static_cast<int>(moves.size()), true),
        c.advice)
        << c.variation;
  }
  // A variation that stops being play in its position ends there.
  std::vector<MoveRecord> moves = ParseMoveList("e2e4 e7e5", start, kWhite, 10, true);
  moves.push_back(moves.front());  // e2e4 again, for Black
  EXPECT_EQ(VariationAdvice(start, kWhite, kStyleAlgebraic, moves.data(), 3, false), "e4 e5");
  EXPECT_EQ(VariationAdvice(start, kBlack, kStyleAlgebraic, moves.data(), 1, false), "");
  EXPECT_EQ(VariationAdvice(start, kWhite, kStyleAlgebraic, nullptr, 0, false), "");
}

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
