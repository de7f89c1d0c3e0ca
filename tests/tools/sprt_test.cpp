// The match's sequential test: its bounds, the direction and growth of the
// log-likelihood ratio, and what pairing buys over counting games alone.
#include "match/sprt.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Sprt, WaldBoundsForFivePercentErrors) {
  const SprtBounds b = WaldBounds(0.05, 0.05);
  EXPECT_NEAR(b.lower, -2.944, 0.001);
  EXPECT_NEAR(b.upper, 2.944, 0.001);
}

TEST(Sprt, EvenScoreAcceptsElo0AndStrongScoreAcceptsElo1) {
  const SprtBounds b = WaldBounds(0.05, 0.05);
  // 50 %: the ratio falls as the pairs grow and ends below the lower bound.
  const double few = PentanomialLlr({5, 20, 50, 20, 5}, 0, 10);
  const double many = PentanomialLlr({100, 400, 1000, 400, 100}, 0, 10);
  EXPECT_LT(few, 0);
  EXPECT_LT(many, few);
  EXPECT_LE(many, b.lower);
  // About 57 %: above elo1 = 20, so the ratio rises past the upper bound.
  EXPECT_GE(PentanomialLlr({10, 40, 100, 70, 20}, 0, 20), b.upper);
}

TEST(Sprt, NoSpreadNoEvidence) {
  EXPECT_EQ(PentanomialLlr({0, 0, 0, 0, 0}, 0, 10), 0);
  EXPECT_EQ(PentanomialLlr({0, 0, 1, 0, 0}, 0, 10), 0);
  EXPECT_EQ(PentanomialLlr({0, 0, 30, 0, 0}, 0, 10), 0);
  EXPECT_EQ(TrinomialLlr({0, 40, 0}, 0, 10), 0);
}

TEST(Sprt, PairsDrawnByColourWeighLessThanLooseGames) {
  // The same 200 games, 55 %: of the 70 even pairs, 60 won one and lost one by
  // colour. Taken as pairs the spread is smaller, so the same score is stronger
  // evidence.
  const PairCounts pairs{0, 10, 70, 10, 10};
  const std::array<int, 3> games{10 + 60, 10 + 2 * 10 + 10, 60 + 10 + 2 * 10};
  ASSERT_EQ(games[0] + games[1] + games[2], 200);
  const double paired = PentanomialLlr(pairs, 0, 20);
  const double loose = TrinomialLlr(games, 0, 20);
  EXPECT_GT(loose, 0);
  EXPECT_GT(paired, loose);
}

TEST(Sprt, PairIndexCountsBothGames) {
  EXPECT_EQ(PairIndex(0, 0), 0);
  EXPECT_EQ(PairIndex(2, 0), 2);  // a win and a loss is an even pair
  EXPECT_EQ(PairIndex(1, 2), 3);
  EXPECT_EQ(PairIndex(2, 2), 4);
}

}  // namespace
}  // namespace qv
