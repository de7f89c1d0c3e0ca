// The remark on the user's history against an opponent and the suggested
// next opponent.
#include "mentor/postgame/postgame_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/text_table.h"
#include "mentor/postgame/postgame_sentences.h"

namespace qv {
namespace {

// Checks the sentence about past results and the choice of the next opponent through tables of
// hand-made cases. HistoryUser turns a HistoryCase row into a user record with the single opponent
// Pellam; PersonalHistoryRemark reads it, and its answer must equal either a literal sentence or
// one variant from a streak table. The suggestion tests share the list kRoom: one picks around a
// given target, one computes the target, and the last runs the whole paragraph, which appends to a
// string that has to be cleared between calls.
struct HistoryCase {
  const char* what;
  int wins, losses;
  std::vector<int> recent;     // the last results, oldest first: 1 win, -1 loss, 0 draw
  std::array<int, 3> records;  // new best streak of wins, losses, draws
  int longest;                 // the longest streak of the record's kind
  // outcome is 1 for a win, 0 for a loss and 2 for a draw, unlike the 1, -1, 0 of recent. band
  // follows RatingBand: 3 is a much stronger opponent, 2 a weaker one, 0 a close rating.
  int outcome, band;
  // The expected remark (without CR LF): one sentence, or one of the three
  // variants of a streak table with the number.
  std::string remark;
  // When set, the remark text above is ignored and the sentence comes from this table, filled in
  // with number.
  const StreakTable* streak = nullptr;
  int number = 0;
};

UserRecord HistoryUser(const HistoryCase& c) {
  UserRecord user;
  SetFixedText(user.name, "Alice");
  OpponentRecord pellam;
  SetFixedText(pellam.name, "Pellam");
  pellam.wins = c.wins;
  pellam.losses = c.losses;
  user.opponents = {pellam};
  // Results are aligned to the end of the history, so the newest one lands in slot 99: five
  // results fill slots 95 to 99. A row may hold at most 100, or the unsigned index would wrap
  // around.
  for (std::size_t i = 0; i < c.recent.size(); ++i)
    user.resultHistory[100 - c.recent.size() + i] = static_cast<std::int8_t>(c.recent[i]);
  for (std::size_t i = 0; i < 3; ++i)
    user.newStreakRecord[i] = c.records[i];
  // All three lengths get the same value; the flags in newStreakRecord tell which kind of streak
  // set a record.
  user.longestWinStreak = user.longestLossStreak = user.longestDrawStreak = c.longest;
  return user;
}

TEST(PostGameHistory, RulesAreTriedInOrderAndTheFirstThatAppliesSpeaks) {
  // The rows keep pointers to these tables, and an enumerator has no address, so each needs a
  // named object.
  static const StreakTable kWinRecord = StreakTable::kWinningStreakRecord;
  static const StreakTable kLossEnded = StreakTable::kLosingStreakEnded;
  static const StreakTable kDrawRecord = StreakTable::kDrawingStreakRecord;
  static const StreakTable kLossRecord = StreakTable::kLosingStreakRecord;
  // Several rows satisfy more than one rule on purpose. The first has both a first victory and a
  // winning streak record of 4, and the victory sentence must come out alone.
  const HistoryCase cases[] = {
      {"first win, also a streak record",
       1,
       0,
       {-1, 1},
       {1, 0, 0},
       4,
       1,
       0,
       "Congratulations! This is your first victory against Pellam."},
      {"winning streak record", 2, 0, {1, 1, 1, 1}, {1, 0, 0}, 4, 1, 0, "", &kWinRecord, 4},
      {"a win after three losses", 3, 5, {1, -1, -1, -1, 1}, {}, 0, 1, 0, "", &kLossEnded, 3},
      {"a win after one loss says nothing, even at a milestone", 5, 5, {1, -1, 1}, {}, 0, 1, 0, ""},
      {"tenth win",
       10,
       0,
       {1, 1},
       {},
       0,
       1,
       2,
       "Counting up to 10 victories against Pellam. Nice and clean."},
      {"a win that is no milestone", 7, 0, {1, 1}, {}, 0, 1, 2, ""},
      {"first defeat",
       0,
       1,
       {1, 0, -1},
       {},
       0,
       0,
       3,
       "Well, you lost - but it was a premiere nonetheless: your first loss against Pellam, a "
       "much stronger player (by ratings)."},
      {"drawing streak record", 0, 0, {0, 0, 0}, {0, 0, 1}, 3, 2, 0, "", &kDrawRecord, 3},
      {"a draw ends two wins (a record of one draw is none)",
       0,
       0,
       {1, 1, 0},
       {0, 0, 1},
       1,
       2,
       0,
       "You drew and broke the current winning streak after 2 victories. Too bad... Don't give up "
       "though - you should win next time."},
      {"a loss ends three wins",
       3,
       2,
       {-1, 1, 1, 1, -1},
       {},
       0,
       0,
       2,
       "This game put an end to your chain of 3 consecutive victories. Your opponent was weaker, "
       "so you should've normally won..."},
      {"losing streak record",
       0,
       4,
       {0, -1, -1, -1, -1, -1},
       {0, 1, 0},
       5,
       0,
       0,
       "",
       &kLossRecord,
       5},
  };
  for (const HistoryCase& c : cases) {
    const std::string remark = PersonalHistoryRemark(HistoryUser(c), "Pellam", c.outcome, c.band);
    // A rule that stays silent still yields a bare CR LF, so an empty expected remark means "\r\n"
    // here, not an empty string.
    if (c.streak == nullptr) {
      EXPECT_EQ(remark, c.remark + "\r\n") << c.what;
      continue;
    }
    // Any of the three wordings is accepted, since the test does not control which one is chosen.
    bool found = false;
    for (int v = 0; v < 3; ++v) {
      const std::vector<SentenceArg> args = {c.number};
      found = found || remark == FormatSentence(StreakSentence(*c.streak, v), args) + "\r\n";
    }
    EXPECT_TRUE(found) << c.what << ": " << remark;
  }
}

TEST(PostGameHistory, AnOpponentNotInTheListGivesNoParagraph) {
  // One win against Pellam would earn the first-victory sentence, so the empty answers below come
  // from the name lookup alone.
  HistoryCase c{"", 1, 0, {1}, {}, 0, 1, 0, ""};
  const UserRecord user = HistoryUser(c);
  EXPECT_EQ(PersonalHistoryRemark(user, "Maren", 1, 0), "");
  // Names are matched exactly.
  EXPECT_EQ(PersonalHistoryRemark(user, "pellam", 1, 0), "");
}

// Ordered from strongest to weakest. Pellam's neighbours lie 150 above and 80 below, which leaves
// Pellam alone in the window around 1500.
const std::vector<RatedName> kRoom = {
    {"Quorvane", 2800}, {"Maren", 1650}, {"Pellam", 1500}, {"Tobin", 1420}, {"Wrenna", 400}};

TEST(PostGameSuggestion, PickedAroundTheTargetRating) {
  const struct {
    const char* what;
    std::vector<RatedName> list;
    int target;
    int preference;
    const char* name;  // "" none
  } cases[] = {
      {"only the opponent in the window, after a win", kRoom, 1500, 1, "Maren"},
      {"only the opponent in the window, after a loss", kRoom, 1500, 0, "Tobin"},
      {"nothing above: the other side", {{"Pellam", 1500}, {"Tobin", 1420}}, 1500, 1, "Tobin"},
      {"nobody else at all", {{"Pellam", 1500}}, 1510, 0, "Pellam"},
      {"another one in the window", kRoom, 1430, 1, "Tobin"},
      {"none in the window: the nearer one", kRoom, 1560, 1, "Pellam"},
      {"none in the window: a tie goes below", kRoom, 1575, 1, "Pellam"},
      {"above everybody", kRoom, 3000, 1, "Quorvane"},
      {"below everybody", kRoom, 100, 0, "Wrenna"},
      {"an empty room", {}, 1500, 1, ""},
  };
  for (const auto& c : cases) {
    // The last opponent is given in lower case, yet must be recognised as Pellam. Preference 1
    // looks above first, 0 below. At target 1575 Maren and Pellam are both 75 away, and the lower
    // one wins.
    const auto pick = PickSuggestedOpponent(c.list, c.target, "pellam", c.preference);
    EXPECT_EQ(pick ? pick->name : std::string(), c.name) << c.what;
  }
}

TEST(PostGameSuggestion, TargetRatingByResultCourseAndRatings) {
  // Course matters as well as ratings: a win over a 1200 player gives 1400 at course 4 but 1450 at
  // course 2.
  const struct {
    int outcome, course, user, opponent, target;
  } cases[] = {
      {1, 4, 1500, 1200, 1400}, {1, 2, 1500, 1200, 1450}, {1, 1, 1500, 1400, 1500},
      {1, 3, 1500, 1700, 1725}, {1, 4, 1500, 1600, 1700}, {0, 2, 1500, 1200, 1150},
      {0, 4, 1500, 1800, 1600}, {0, 1, 1500, 1550, 1500},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SuggestionTarget(c.outcome, c.course, c.user, c.opponent), c.target)
        << c.outcome << " " << c.course << " " << c.user << " " << c.opponent;
  // Without a known course, or after a draw, there is no target.
  EXPECT_FALSE(SuggestionTarget(1, -1, 1500, 1500));
  EXPECT_FALSE(SuggestionTarget(2, 2, 1500, 1500));
}

TEST(PostGameSuggestion, ParagraphAndTheStrongestAndWeakestPersonalities) {
  std::string report;
  EXPECT_EQ(AppendOpponentSuggestion(kRoom, 2, 1510, "Pellam", 1500, 1, report), "Maren");
  EXPECT_EQ(report, "Suggested opponent: Maren (rating 1650)\r\n");
  report.clear();
  // A draw with course -1 still gets a suggestion: the same opponent again.
  EXPECT_EQ(AppendOpponentSuggestion(kRoom, -1, 1510, "Pellam", 1500, 2, report), "Pellam");
  EXPECT_EQ(report, "Suggested opponent: Pellam (rating 1500)\r\n");

  report.clear();
  EXPECT_EQ(AppendOpponentSuggestion(kRoom, 4, 2000, "QUORVANE", 2800, 1, report), "");
  EXPECT_EQ(report, LoadText(59601) + "\r\n");
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(report.rfind("You controlled the game against the best opponent in Quorvane", 0), 0u)
      << report;
  report.clear();
  EXPECT_EQ(AppendOpponentSuggestion(kRoom, 2, 900, "Wrenna", 400, 0, report), "");
  EXPECT_EQ(report.rfind("Was this an accident - or did you lose on purpose ?", 0), 0u) << report;
  // Losing to the strongest or beating the weakest suggests as usual.
  report.clear();
  EXPECT_EQ(AppendOpponentSuggestion(kRoom, 2, 500, "Wrenna", 400, 1, report), "Wrenna");
}

}  // namespace
}  // namespace qv
