/*
 * Pins how a finished game's result is derived and entered in a player's statistics. The first two
 * tests call pure functions: who resigned follows from the claiming side, and whether the rating
 * moves follows from the flags, both ratings and the computer mark. The last one feeds a single
 * PlayerInfoRecord through a run of games, so its later checks build on the counts left by earlier
 * ones.
 */
#include "online/stored_results.h"

#include <gtest/gtest.h>

#include "online/time_control.h"

namespace qv {
namespace {

TEST(StoredResults, TheClaimingSideWinsByTheOthersResignation) {
  EXPECT_EQ(StoredGameResult(true), kResultBlackResigned);
  EXPECT_EQ(StoredGameResult(false), kResultWhiteResigned);
}

TEST(StoredResults, OnlyAFairRatedGameMovesTheRating) {
  // The gap has to stay below 400: 1899 against 1500 (399) still counts, 1900 against 1500 (400)
  // does not, whichever side is stronger.
  const std::uint32_t rated = kSessionRated | kKindMinutesPerGame;
  struct Case {
    std::uint32_t flags;
    int white;
    int black;
    bool computer;
    bool expected;
  } cases[] = {
      {rated, 1500, 1850, false, true},
      {rated, 1500, 1900, false, false},
      {rated, 1900, 1500, false, false},
      {rated, 1899, 1500, false, true},
      {kKindMinutesPerGame, 1500, 1500, false, false},
      {rated | kSessionLadder, 1500, 1500, false, false},
      {rated | kSessionTournament, 1500, 1500, false, false},
      {rated, 1500, 1500, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StoredGameChangesRating(c.flags, c.white, c.black, c.computer), c.expected)
        << c.white << " " << c.black;
}

TEST(StoredResults, AGameCountsByScoreColourAndVariant) {
  PlayerInfoRecord record;
  ASSERT_TRUE(AddGameToStatistics(record, kCategoryVariants, 1510, kScoreWin, false, 2));
  EXPECT_EQ(record.entries[kCategoryVariants].rating, 1510);
  EXPECT_EQ(record.entries[kCategoryVariants].winsBlack, 1);
  EXPECT_EQ(record.extra[3], 1);  // the second variant's wins
  ASSERT_TRUE(AddGameToStatistics(record, kCategoryBlitz, 1490, kScoreLoss, true, 0));
  ASSERT_TRUE(AddGameToStatistics(record, kCategoryBlitz, 1495, kScoreDraw, true, 0));
  EXPECT_EQ(record.entries[kCategoryBlitz].lossesWhite, 1);
  EXPECT_EQ(record.entries[kCategoryBlitz].drawsWhite, 1);
  EXPECT_EQ(CategoryGamesPlayed(record, kCategoryBlitz), 2);
  EXPECT_EQ(CategoryGamesPlayed(record, 9), 0);
  // A counter at its 16-bit maximum stays there; wrapping would turn 65535 wins into 0.
  record.entries[kCategoryBullet].winsWhite = 0xFFFF;
  ASSERT_TRUE(AddGameToStatistics(record, kCategoryBullet, 1600, kScoreWin, true, 0));
  EXPECT_EQ(record.entries[kCategoryBullet].winsWhite, 0xFFFF);

  // Refused calls must leave this copy's values standing: category 5, score 3, and variant numbers
  // 17 and 0.
  const PlayerInfoRecord before = record;
  EXPECT_FALSE(AddGameToStatistics(record, 5, 1500, kScoreWin, true, 0));
  EXPECT_FALSE(AddGameToStatistics(record, kCategoryBlitz, 1500, 3, true, 0));
  EXPECT_FALSE(AddGameToStatistics(record, kCategoryVariants, 1500, kScoreWin, true, 17));
  EXPECT_FALSE(AddGameToStatistics(record, kCategoryVariants, 1500, kScoreWin, true, 0));
  EXPECT_EQ(record.entries[kCategoryBlitz].rating, before.entries[kCategoryBlitz].rating);
  EXPECT_EQ(record.extra, before.extra);
}

}  // namespace
}  // namespace qv
