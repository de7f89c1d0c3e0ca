/*
 * Checks that merging a new batch of records into a held list updates them by id without losing
 * the lists hung on them, and checks the time and rating rules that read such records. The merge
 * tests follow one cycle: Merge, attach players or members through FindById, Merge again, then
 * read back. A batch is the complete new state, so an id absent from it disappears. The time rules
 * take the current time as an argument, so no result depends on the real clock.
 */
#include "competition/competition_lists.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TournamentRecord Tournament(std::int32_t id, int players, const char* host = "Anna") {
  TournamentRecord t;
  t.id = id;
  t.hostName = host;
  t.playerCount = players;
  return t;
}

TEST(CompetitionLists, KnownRecordTakesEveryChangedFieldAndKeepsItsLists) {
  CTournamentList list;
  list.Merge({Tournament(1, 2), Tournament(2, 3)});
  // The player is attached to the stored record through the pointer from FindById. The batch
  // merged later carries no players, so finding one at the end proves that the merge kept the old
  // list.
  list.FindById(1)->players.push_back({"Anna", 11});
  TournamentRecord changed = Tournament(1, 4, "Anna B");
  changed.startTime = 5000;
  changed.minutesPerGame = 15;
  changed.isPrivate = true;
  // One call covers the three outcomes of a merge: id 1 is updated, id 3 is added and id 2 is
  // dropped.
  list.Merge({changed, Tournament(3, 1)});
  ASSERT_EQ(list.Count(), 2u);  // 2 is no longer listed
  const TournamentRecord* t = list.GetAt(0);
  EXPECT_EQ(t->id, 1);
  EXPECT_EQ(t->hostName, "Anna B");
  EXPECT_EQ(t->playerCount, 4);
  EXPECT_EQ(t->startTime, 5000u);
  EXPECT_EQ(t->minutesPerGame, 15);
  EXPECT_TRUE(t->isPrivate);
  ASSERT_EQ(t->players.size(), 1u);
  EXPECT_EQ(list.GetAt(1)->id, 3);
  EXPECT_EQ(list.GetAt(2), nullptr);
  list.Merge({});
  EXPECT_EQ(list.Count(), 0u);
}

TEST(CompetitionLists, LaddersAndClansMergeTheSameWay) {
  CLadderList ladders;
  LadderRecord ladder;
  ladder.id = 4;
  ladder.endTime = 100;
  ladders.Merge({ladder});
  ladders.FindById(4)->players.push_back({"Eve"});
  ladder.endTime = 200;
  ladder.isMember = true;
  ladders.Merge({ladder});
  EXPECT_EQ(ladders.FindById(4)->endTime, 200u);
  EXPECT_TRUE(ladders.FindById(4)->isMember);
  EXPECT_EQ(ladders.FindById(4)->players.size(), 1u);

  CClanList clans;
  ClanRecord clan;
  clan.id = 9;
  clan.name = "Rooks";
  clans.Merge({clan});
  clans.FindById(9)->members.push_back({"Ann"});
  clan.name = "Rooks II";
  // championSeasons comes with the batch and is replaced, while members was filled in separately
  // and survives, so two vectors of one record follow opposite rules.
  clan.championSeasons = {3};
  clans.Merge({clan});
  EXPECT_EQ(clans.FindById(9)->name, "Rooks II");
  EXPECT_EQ(clans.FindById(9)->championSeasons.size(), 1u);
  EXPECT_EQ(clans.FindById(9)->members.size(), 1u);
  EXPECT_EQ(clans.FindById(1), nullptr);
}

// The text is a whole division plus one: 3600 / 60 + 1 gives 61 minutes, 3601 / 3600 + 1 gives 2
// hours. A larger unit starts only past its limit, so exactly 86400 seconds still reads as 25
// hours. A moment already past gives an empty text.
TEST(CompetitionLists, TimeRemainingTexts) {
  struct Case {
    std::int64_t left;
    const char* text;
  } cases[] = {{-1, ""},          {0, "1 minutes"},
               {59, "1 minutes"}, {3600, "61 minutes"},
               {3601, "2 hours"}, {86400, "25 hours"},
               {86401, "2 days"}, {86400LL * 365 * 100, "36501 days"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatTimeRemaining(1'000'000, 1'000'000 + c.left), c.text) << c.left;
  // 4000000000 / 86400 is 46296 whole days, plus one.
  EXPECT_EQ(FormatTimeRemaining(0, 4'000'000'000LL), "46297 days");  // past a 32-bit second
}

TEST(CompetitionLists, JoinNeedsAnOpenTournamentAndARatingStrictlyInside) {
  // The minutes per game choose the rating that is compared. The 5 minute rows use the blitz 1400,
  // so a bound of 1400 on either side refuses.
  OwnRatings own;
  own.rating[0] = 1300;  // bullet
  own.rating[1] = 1400;  // blitz
  own.rating[2] = 1700;  // standard
  TournamentRecord t;
  t.status = 0;
  t.minRating = 1200;
  t.maxRating = 1600;
  struct Case {
    int minutes;
    int minRating, maxRating;
    bool registered;
    int status;
    bool can;
  } cases[] = {
      {5, 1200, 1600, false, 0, true},  {5, 1400, 1600, false, 0, false},   // equal to min
      {5, 1200, 1400, false, 0, false},                                     // equal to max
      {2, 1200, 1600, false, 0, true},  {11, 1200, 1600, false, 0, false},  // standard 1700
      {10, 1200, 1600, true, 0, false}, {10, 1200, 1600, false, 2, false},
  };
  // t is reused, so every field that a case varies is written on each pass; one left out would
  // carry over from the row before.
  for (const Case& c : cases) {
    t.minutesPerGame = c.minutes;
    t.minRating = c.minRating;
    t.maxRating = c.maxRating;
    t.registered = c.registered;
    t.status = c.status;
    EXPECT_EQ(CanJoinTournament(&t, own), c.can) << c.minutes << " " << c.minRating;
  }
  EXPECT_FALSE(CanJoinTournament(nullptr, own));
}

// The user's next game is asked for again once a start of a tournament he
// registered to has come: the latest such start, each start once.
TEST(CompetitionLists, AReachedRegisteredStartIsFoundOnce) {
  CTournamentList list;
  std::vector<TournamentRecord> records;
  const struct {
    std::int32_t id;
    bool registered;
    std::int32_t status;
    std::uint32_t start;
  } rows[] = {{1, true, 0, 1000},
              {2, true, 2, 1100},
              {3, false, 0, 1050},
              {4, true, 1, 1150},  // cancelled
              {5, true, 0, 2000}};
  for (const auto& r : rows) {
    TournamentRecord t;
    t.id = r.id;
    t.registered = r.registered;
    t.status = r.status;
    t.startTime = r.start;
    records.push_back(t);
  }
  list.Merge(records);
  // found is the latest start with after < start <= now among registered rows that are not
  // cancelled, or 0 if there is none. For now 1500 and after 1000 that is 1100, since 1050 is not
  // registered and 1150 is cancelled. Passing 1100 back as after gives 0, so a start is reported
  // once.
  const struct {
    std::int64_t now, after, found;
  } cases[] = {{999, 0, 0},     {1000, 0, 1000}, {1099, 0, 1000},    {1100, 0, 1100},
               {1500, 0, 1100}, {1500, 1100, 0}, {1500, 1000, 1100}, {2000, 1100, 2000}};
  for (const auto& c : cases)
    EXPECT_EQ(ReachedRegisteredStart(list, c.now, c.after), c.found) << c.now << " " << c.after;
}

}  // namespace
}  // namespace qv
