/*
 * Checks the input rules and conversions used when a tournament or a ladder is set up. Bad input
 * is handled in two ways: delays, rating ranges and passwords are refused, while list positions
 * out of range and unknown durations fall back to a usable value.
 */
#include "competition/competition_wizards.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Only the total counts, so one day with 0 minutes passes. The minimum is 5 minutes, or 1 with
// unlock, and never 0.
TEST(CompetitionWizards, StartDelay) {
  struct Case {
    int days, hours, minutes;
    bool unlock, valid;
  } cases[] = {{0, 0, 4, false, false}, {0, 0, 5, false, true},   {1, 0, 0, false, true},
               {0, 1, 0, false, true},  {0, 0, 1, true, true},    {0, 0, 0, true, false},
               {0, 0, 1, false, false}, {-1, 0, 10, false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TournamentStartDelayValid(c.days, c.hours, c.minutes, c.unlock), c.valid)
        << c.days << "/" << c.hours << "/" << c.minutes << " " << c.unlock;
  EXPECT_EQ(TournamentStartDelaySeconds(1, 2, 3), ((24 + 2) * 60 + 3) * 60);
}

// The range may span 400 points at most and must contain the rating 1500. The last row does
// contain it and has to fail on its width: 4294967294 does not fit an int and would wrap to -2,
// which looks narrow.
TEST(CompetitionWizards, RatingRange) {
  struct Case {
    int min, max;
    bool valid;
  } cases[] = {{1300, 1700, true},  {1300, 1701, false}, {1501, 1700, false},
               {1500, 1500, false}, {1700, 1300, false}, {-2147483647, 2147483647, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TournamentRatingRangeValid(c.min, c.max, 1500), c.valid) << c.min << "-" << c.max;
}

TEST(CompetitionWizards, TimeControlsAndCategories) {
  EXPECT_EQ(TournamentMinutesPerGame(0, 5), 15);
  EXPECT_EQ(TournamentWizardCategory(0, 5), 2);  // 15 min fast: standard
  EXPECT_EQ(TournamentMinutesPerGame(1, 0), 10);
  EXPECT_EQ(TournamentWizardCategory(1, 0), 1);  // 10 min daily: blitz
  EXPECT_EQ(TournamentWizardCategory(0, 1), 0);
  EXPECT_EQ(TournamentWizardCategory(0, 4), 1);
  // A position beyond either end is pulled back: 99 gives the same 15 as position 5, and -4 the
  // same 10 as position 0.
  EXPECT_EQ(TournamentMinutesPerGame(0, 99), 15);
  EXPECT_EQ(TournamentMinutesPerGame(1, -4), 10);
}

// Two different one-letter passwords pass while the tournament is public, because
// TournamentPasswordToSend then gives an empty one.
TEST(CompetitionWizards, PasswordOnlyWhilePrivate) {
  EXPECT_EQ(CheckTournamentPassword(false, "a", "b", "anna"), PasswordCheck::kOk);
  EXPECT_EQ(CheckTournamentPassword(true, "secret12", "secret13", "anna"),
            PasswordCheck::kMismatch);
  EXPECT_EQ(CheckTournamentPassword(true, "short", "short", "anna"), PasswordCheck::kInvalid);
  EXPECT_EQ(CheckTournamentPassword(true, "abcdefgh12345678", "abcdefgh12345678", "anna"),
            PasswordCheck::kOk);
  EXPECT_EQ(TournamentPasswordToSend(false, "secret12"), "");
  EXPECT_EQ(TournamentPasswordToSend(true, "secret12"), "secret12");
}

// The durations are 1, 2 and 7 days for registration and 7, 14 and 28 days for length. So 604800
// is code 3 in one and 0 in the other, and an unlisted duration gives 0 too.
TEST(CompetitionWizards, LadderRequestCodes) {
  EXPECT_EQ(LadderRegistrationCode(0), 0);
  EXPECT_EQ(LadderRegistrationCode(86400), 1);
  EXPECT_EQ(LadderRegistrationCode(172800), 2);
  EXPECT_EQ(LadderRegistrationCode(604800), 3);
  EXPECT_EQ(LadderRegistrationCode(12345), 0);
  EXPECT_EQ(LadderLengthCode(604800), 0);
  EXPECT_EQ(LadderLengthCode(1209600), 1);
  EXPECT_EQ(LadderLengthCode(2419200), 2);
  EXPECT_EQ(LadderLengthCode(1), 0);
}

}  // namespace
}  // namespace qv
