// The Simultaneous Game window's "My Level" range at the edges of the
// rating categories, whose minutes differ from the tournaments' own.
#include <gtest/gtest.h>

#include "competition/simul_invitation.h"

namespace qv {
namespace {

TEST(SimulInvitation, MyLevelTakesTheRatingOfTheGamesCategory) {
  OwnRatings own;
  own.rating[0] = 1400;
  own.rating[1] = 1500;
  own.rating[2] = 1700;
  const struct {
    int minutes;
    int lowest;
  } cases[] = {{1, 1200}, {3, 1200}, {4, 1300}, {14, 1300}, {15, 1500}};
  for (const auto& c : cases) {
    const SimulRatingRange range = SimulPresetRange(kSimulMyLevel, own, c.minutes);
    EXPECT_EQ(range.lowest, c.lowest) << c.minutes;
    EXPECT_EQ(range.highest, c.lowest + 400) << c.minutes;
  }
}

}  // namespace
}  // namespace qv
