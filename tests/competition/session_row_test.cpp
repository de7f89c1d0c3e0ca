/*
 * Checks the list of online games from rating test to search result: whether the user's rating
 * admits him to a row, how two rows compare, what a header click does to the sort, and which
 * action a wanted game leads to. Row and Rated build the records in memory, and a test changes
 * only the fields its rule reads. FindGameForChoice gets the rows, the searching players and a
 * context; the cases show it joining a row, creating a game or publishing the search.
 */
#include "competition/session_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "online/time_control.h"

namespace qv {
namespace {

// The host gets 1500 points, White and an address other than the fixture's own. opponentRating
// keeps the struct's default, which the tests treat as a free seat; a case that needs a taken one
// sets it afterwards.
SessionRow Row(const char* host, std::uint32_t flags, int minutes, int bonus, int session) {
  SessionRow row;
  std::strcpy(row.hostName, host);
  std::strcpy(row.hostAddress, "10.0.0.9");
  row.flags = flags;
  row.minutes = minutes;
  row.bonus = bonus;
  row.session = session;
  row.hostRating = 1500;
  row.hostPlaysWhite = 1;
  return row;
}

// Only the blitz entry is filled, so rows checked against it must be blitz games, as those of 5
// minutes are.
PlayerInfoRecord Rated(int blitz) {
  PlayerInfoRecord own;
  own.entries[kCategoryBlitz].rating = static_cast<std::uint16_t>(blitz);
  return own;
}

// The limit itself is still accepted: 1850 - 1450 = 400 gives 0, while 1900 is 450 above and gives
// -1, and 1049 is 401 below and gives 1. An unrated row gives 1 even with the host 450 points
// above, so 1 does not always mean that the user is too strong.
TEST(CheckChallengeRating, AcceptsFourHundredPointsEitherWay) {
  const std::uint32_t ratedBlitz = kSessionRated | kKindMinutesPerGame;
  struct Case {
    std::uint32_t flags;
    int hostRating;
    int own;
    int expected;
  } cases[] = {
      {ratedBlitz, 1900, 1450, -1},         {ratedBlitz, 1850, 1450, 0},
      {ratedBlitz, 1050, 1450, 0},          {ratedBlitz, 1049, 1450, 1},
      {kKindMinutesPerGame, 1900, 1450, 1},  // not rated
  };
  for (const Case& c : cases) {
    SessionRow row = Row("host", c.flags, 5, 0, 1);
    row.hostRating = c.hostRating;
    EXPECT_EQ(CheckChallengeRating(row, Rated(c.own)), c.expected) << c.hostRating << " " << c.own;
  }
}

// Both ends of the range are included. The host's 1500 points would admit 1450 and 1801 under the
// 400-point rule, so these refusals show that the range replaces it.
TEST(CheckChallengeRating, ASimulTakesItsRatingRange) {
  SessionRow row = Row("host", kSessionRated | kSessionSimul | kKindMinutesPerGame, 5, 0, 1);
  row.minRating = 1500;
  row.maxRating = 1800;
  EXPECT_EQ(CheckChallengeRating(row, Rated(1450)), -1);
  EXPECT_EQ(CheckChallengeRating(row, Rated(1500)), 0);
  EXPECT_EQ(CheckChallengeRating(row, Rated(1800)), 0);
  EXPECT_EQ(CheckChallengeRating(row, Rated(1801)), 1);
}

// The private row also has an opponent, so being private must outrank being taken. The expected
// order zed, amy, bob is alphabetical in neither direction, so the sort column alone cannot
// produce it.
TEST(CompareSessionRows, GroupsComeFirstWhateverTheDirection) {
  SessionRow privateRow = Row("zed", 0, 5, 0, 1);
  privateRow.isPrivate = 1;
  privateRow.opponentRating = 1400;
  SessionRow freeSeat = Row("amy", 0, 5, 0, 2);
  SessionRow busy = Row("bob", 0, 5, 0, 3);
  busy.opponentRating = 1600;
  for (int ascending : {1, 0}) {
    std::vector<SessionRow> rows = {busy, freeSeat, privateRow};
    std::stable_sort(rows.begin(), rows.end(), [&](const SessionRow& a, const SessionRow& b) {
      return CompareSessionRows(a, b, {0, ascending}) < 0;
    });
    EXPECT_EQ(rows[0].session, 1);
    EXPECT_EQ(rows[1].session, 2);
    EXPECT_EQ(rows[2].session, 3);
  }
}

TEST(CompareSessionRows, SortsAGroupByItsColumnBothWays) {
  SessionRow a = Row("amy", 0, 3, 0, 1);
  SessionRow b = Row("bob", 0, 15, 0, 2);
  a.hostRating = 1700;
  b.hostRating = 1200;
  EXPECT_LT(CompareSessionRows(a, b, {0, 1}), 0);
  EXPECT_GT(CompareSessionRows(a, b, {0, 0}), 0);
  EXPECT_GT(CompareSessionRows(a, b, {1, 1}), 0);
  EXPECT_LT(CompareSessionRows(a, b, {5, 1}), 0);
  // A row must compare equal to itself, or the "< 0" predicate given to std::stable_sort would not
  // be a valid ordering.
  EXPECT_EQ(CompareSessionRows(a, a, {3, 1}), 0);
}

TEST(ClickSortColumn, FlipsTheSortColumnAndKeepsTheDirectionForAnother) {
  ListSortState state{0, 1};
  state = ClickSortColumn(state, 0);
  EXPECT_EQ(state.column, 0);
  EXPECT_EQ(state.ascending, 0);
  state = ClickSortColumn(state, 3);
  EXPECT_EQ(state.column, 3);
  EXPECT_EQ(state.ascending, 0);
  // The image is 0 for a column that does not sort, 1 for ascending and 2 for descending.
  EXPECT_EQ(SortImageOfColumn(state, 3), 2);
  EXPECT_EQ(SortImageOfColumn(state, 0), 0);
  EXPECT_EQ(SortImageOfColumn({3, 1}, 3), 1);
}

// GoogleTest builds a new fixture for each test, so a changed context does not leak into the next
// one. The initialiser goes by position and depends on the field order of GameSearchContext.
class FindGameForChoiceTest : public testing::Test {
 protected:
  GameSearchContext context{false, -1, true, "mike", "10.0.0.2", 16};
};

TEST_F(FindGameForChoiceTest, PrefersTheWantedColourAndSkipsWhatCannotBeJoined) {
  const std::uint32_t ratedBlitz = kSessionRated | kKindMinutesPerGame;
  std::vector<SessionRow> rows = {
      Row("a", ratedBlitz, 5, 0, 10),                   // matches, host White
      Row("b", ratedBlitz, 5, 0, 11),                   // matches, host White
      Row("c", ratedBlitz | kSessionLadder, 5, 0, 12),  // ladder
      Row("d", ratedBlitz, 5, 0, 13),                   // taken
      Row("e", kKindMinutesPerGame, 5, 0, 14),          // unrated
      Row("f", ratedBlitz, 30, 0, 15),                  // standard
  };
  // Row d now offers the wanted colour and lies nearer the end than a and b, so only its opponent
  // keeps it from being chosen.
  rows[3].opponentRating = 1500;
  rows[3].hostPlaysWhite = 0;
  GetGameChoice choice{kCategoryBlitz, 0, 1, 0};
  // Wants White: no host plays Black, the first match from the end is kept.
  GameSearchResult result = FindGameForChoice(rows, {}, choice, context);
  EXPECT_EQ(result.action, GameSearchResult::Action::kJoinRow);
  EXPECT_EQ(result.session, 11);
  // A host with Black now beats the fallback: session 10 wins although 11 is met first from the
  // end.
  rows[0].hostPlaysWhite = 0;
  result = FindGameForChoice(rows, {}, choice, context);
  EXPECT_EQ(result.session, 10);
  // The active session is never joined again.
  context.activeSession = 10;
  EXPECT_EQ(FindGameForChoice(rows, {}, choice, context).session, 11);
}

// The last field of the choice is the variant type. The shuffle row is nearer the end, so a search
// that ignored the type would return 21.
TEST_F(FindGameForChoiceTest, AVariantIsFoundByItsType) {
  SessionRow crazyhouse = Row("a", kSessionVariant | kKindMinutesPerGame, 5, 0, 20);
  crazyhouse.variantType = 13;
  SessionRow shuffle = Row("b", kSessionVariant | kKindMinutesPerGame, 5, 0, 21);
  shuffle.variantType = 2;
  const std::vector<SessionRow> rows = {crazyhouse, shuffle};
  const GameSearchResult result =
      FindGameForChoice(rows, {}, {kCategoryVariants, 1, 0, 13}, context);
  EXPECT_EQ(result.action, GameSearchResult::Action::kJoinRow);
  EXPECT_EQ(result.session, 20);
}

// The first row carries both the name and the address of the context, the second neither. With no
// row to join and no searching players, the search is published.
TEST_F(FindGameForChoiceTest, OnALanOwnRowsAreSkippedAndWithoutAnOwnRecordAllAre) {
  context.lanMode = true;
  std::vector<SessionRow> rows = {Row("mike", kKindMinutesPerGame, 1, 0, 30)};
  std::strcpy(rows[0].hostAddress, "10.0.0.2");
  const GetGameChoice choice{kCategoryBullet, 1, 0, 0};
  EXPECT_EQ(FindGameForChoice(rows, {}, choice, context).action,
            GameSearchResult::Action::kPublishSearch);
  std::vector<SessionRow> other = {Row("anna", kKindMinutesPerGame, 1, 0, 31)};
  EXPECT_EQ(FindGameForChoice(other, {}, choice, context).action,
            GameSearchResult::Action::kJoinRow);
  context.hasOwnPlayer = false;
  EXPECT_EQ(FindGameForChoice(other, {}, choice, context).action,
            GameSearchResult::Action::kPublishSearch);
}

// With no rows, the searching players decide. Comparing names lets just one of two matching
// searchers create the game: "mike" sorts after "anna" and creates, but before "paul" and waits.
TEST_F(FindGameForChoiceTest, OfTwoSearchersTheHigherNameCreatesTheGame) {
  const GetGameChoice choice{kCategoryBlitz, 0, 1, 0};
  std::vector<SearchingPlayer> players = {
      {"anna", kCategoryBlitz, 0, 1, false},   // same colour: fallback
      {"bert", kCategoryBullet, 0, 0, false},  // other kind
      {"mike", kCategoryBlitz, 0, 0, true},    // the user
      {"zoe", kCategoryBlitz, 0, 2, false},    // not searching
  };
  GameSearchResult result = FindGameForChoice({}, players, choice, context);
  // ASSERT stops the test here, since the create fields checked below matter only for this action.
  ASSERT_EQ(result.action, GameSearchResult::Action::kCreate);
  EXPECT_EQ(result.create.maxPlayers, 2);
  EXPECT_EQ(result.create.spectatorLimit, 14);
  EXPECT_EQ(result.create.flags, kSessionRated | kKindMinutesPerGame);
  EXPECT_EQ(result.create.hostPlaysWhite, 1);
  EXPECT_EQ(result.create.minutes, 4);
  // The other player sorts higher: he creates, the user publishes and waits.
  players[0].name = "paul";
  EXPECT_EQ(FindGameForChoice({}, players, choice, context).action,
            GameSearchResult::Action::kPublishSearch);
}

}  // namespace
}  // namespace qv
