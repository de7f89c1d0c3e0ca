/*
 * Checks the rules that sort games by time control and the texts shown for them, mostly through
 * tables of inputs and expected results that sit on the edges of each range. The functions under
 * test are called with plain values and keep nothing between the calls made here, so rows can be
 * added or reordered freely. The category numbers tie the tests together: the sorting yields one,
 * the name table turns it into a word, and the invitation notice prints such a word.
 */
#include "online/time_control.h"

#include <gtest/gtest.h>

#include <utility>

#include <climits>

namespace qv {
namespace {

// Plain minutes split at 3 and 15: up to 3 is Bullet, 4 to 14 Blitz, 15 and more Standard. A
// Fischer game is first reduced to minutes plus two thirds of the bonus in whole numbers, so 10
// with 8 gives 10 + 5 = 15. The variant flag wins over any length.
TEST(TimeControlCategory, FollowsTheKindsOwnSum) {
  struct Case {
    std::uint32_t flags;
    int minutes;
    std::uint32_t bonus;
    int expected;
  } cases[] = {
      {0x4001, 1, 0, kCategoryVariants},
      {kSessionVariant | kKindFischer, 60, 0, kCategoryVariants},
      {kKindInfinite, 1, 0, kCategoryStandard},
      {kKindFischer, 10, 6, kCategoryBlitz},     // 10 + 12 / 3 = 14
      {kKindFischer, 10, 8, kCategoryStandard},  // 10 + 16 / 3 = 15
      {kKindFischer, 2, 1, kCategoryBullet},     // 2 + 2 / 3 = 2
      {kKindMovesInMinutes, 30, 40, kCategoryStandard},
      {kKindMovesInMinutes, 10, 40, kCategoryBlitz},
      {kKindMovesInMinutes, 3, 0, kCategoryBullet},  // no moves: its minutes
      {kKindMovesInMinutes, 30, 0, kCategoryStandard},
      {kKindMinutesPerGame, 3, 0, kCategoryBullet},
      {kKindMinutesPerGame, 4, 0, kCategoryBlitz},
      {kKindMinutesPerGame, 14, 0, kCategoryBlitz},
      {kKindMinutesPerGame, 15, 0, kCategoryStandard},
      {kKindMinutesPerGame | kSessionRated, 1, 0, kCategoryBullet},  // only the low byte counts
      {kKindSecondsPerMove, 30, 0, kCategoryStandard},
      {kKindMinutesPerGame, -1, 0, kCategoryStandard},  // unsigned: a huge value
      {kKindMovesInMinutes, INT_MAX, 1, kCategoryStandard},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeControlCategory(c.flags, c.minutes, c.bonus), c.expected)
        << c.flags << " " << c.minutes;
}

// The sign tells which side is stronger: 1901 against 1500 is 401 and gives 1, 1099 against 1500
// gives -1, and exactly 400 still passes.
TEST(RatingGapCheck, TellsAGapOfMoreThanFourHundred) {
  EXPECT_EQ(RatingGapCheck(1900, 1500), 0);
  EXPECT_EQ(RatingGapCheck(1901, 1500), 1);
  EXPECT_EQ(RatingGapCheck(1100, 1500), 0);
  EXPECT_EQ(RatingGapCheck(1099, 1500), -1);
  // An unknown rating on either side counts as no gap.
  EXPECT_EQ(RatingGapCheck(std::nullopt, 1500), 0);
  EXPECT_EQ(RatingGapCheck(2500, std::nullopt), 0);
  // This difference does not fit an int, so the subtraction needs a wider type.
  EXPECT_EQ(RatingGapCheck(INT_MAX, INT_MIN), 1);
}

// The names of categories, lobby states and challenge allowances, at the
// edges of their ranges.
TEST(SessionTexts, NameCategoriesStatesAndChallengeAllowances) {
  const std::pair<int, const char*> categories[] = {{0, "Bullet"},       {1, "Blitz"},
                                                    {2, "Standard"},     {3, "Variant"},
                                                    {4, "Non-Standard"}, {-1, "Non-Standard"}};
  for (const auto& [category, name] : categories)
    EXPECT_STREQ(TimeControlName(category), name) << category;
  // Unlike categories, which fall back to a name, a state outside 0 to 6 yields a null pointer
  // that callers have to expect.
  const std::pair<int, const char*> states[] = {{0, "Idle"},    {1, "Playing"},  {2, "Teaching"},
                                                {3, "Viewing"}, {4, "Learning"}, {5, "Challenging"},
                                                {6, "Offline"}, {7, nullptr},    {-1, nullptr}};
  for (const auto& [state, name] : states) {
    if (name == nullptr)
      EXPECT_EQ(GameModeName(state), nullptr) << state;
    else
      EXPECT_STREQ(GameModeName(state), name) << state;
  }
  // The steps are 2 to 5, 6 to 10, 11 to 15, 16 to 20, and 21 alone; a level outside the table,
  // such as 22 or -3, falls back to the lowest allowance of 4.
  const std::pair<int, int> allowances[] = {{0, 4},   {1, 4},  {2, 5},  {5, 5},  {6, 6},
                                            {10, 6},  {11, 7}, {15, 7}, {16, 8}, {20, 8},
                                            {21, 10}, {22, 4}, {-3, 4}};
  for (const auto& [level, allowed] : allowances)
    EXPECT_EQ(MaxCcChallenges(level), allowed) << level;
}

// The notice of an invitation: a lesson, a ladder game (its name, or the
// challenger's where the ladder is not known), any other game by its time
// control; a long name is cut, never written past the notice.
TEST(SessionTexts, InvitationNoticesNameTheirKind) {
  const struct {
    std::uint32_t flags;
    int minutes, extra;
    const char* ladder;
    const char* text;
  } cases[] = {
      {0x2004, 5, 3, "", "ada has invited you to a lesson."},
      {0x504, 15, 0, "Spring", "ada challenged you for a game in the Spring ladder."},
      {0x504, 15, 0, "", "ada challenged you for a game in the ada ladder."},
      {0x104, 5, 3, "", "ada challenged you for a Blitz (Rated) game."},
      {0x4, 30, 0, "", "ada challenged you for a Standard (Unrated) game."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InvitationText("ada", c.flags, c.minutes, c.extra, c.ladder), c.text) << c.flags;
  // The name alone exceeds the limit, so the whole notice is cut to 127 characters.
  EXPECT_EQ(InvitationText(std::string(300, 'x'), 0x4, 5, 3).size(), 127u);
}

}  // namespace
}  // namespace qv
