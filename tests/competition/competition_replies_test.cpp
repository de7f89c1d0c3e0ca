/*
 * Feeds hand-written replies to the readers of a text protocol and checks the records that come
 * out. Fields end with '#'; the list replies open with a time and a status, followed by a count or
 * an id and then repeated groups. A negative number in front is an error code, which the short
 * readers store in error, while the list readers give no result at all. Groups are read in order
 * until the count is reached or one is incomplete or invalid, and those read before it are kept.
 */
#include "competition/competition_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Builds one group of 18 fields with its closing '#'. host and text go in as written, so a caller
// supplies escapes such as %d itself. With noRating at "1" the reader ignores the 1480 and stores
// -1; with "0" it keeps the rating.
std::string Tournament(int id, const std::string& host, const char* noRating = "1",
                       const char* text = "Spring cup") {
  return std::to_string(id) + "#" + noRating + "#" + host +
         "#0#x#1#0#5#?#1480#900000#1200#1600#8#3#0#1#" + text + "#";
}

// An answer counts only with a positive time and a status together; otherwise both stay 0. A
// negative number in front is passed on, so -20 stays -20, while empty, non-numeric, zero or
// cut-short input becomes -1.
TEST(CompetitionReplies, ShortAnswersGiveTimeStatusOrTheErrorCode) {
  struct Case {
    const char* reply;
    int time, status, error;
  } cases[] = {
      {"1700000000#2#", 1700000000, 2, 0},
      {"1700000000#", 0, 0, -1},  // the status is missing
      {"-20#", 0, 0, -20},
      {"-2#", 0, 0, -2},
      {"0#5#", 0, 0, -1},
      {"", 0, 0, -1},
      {"abc#", 0, 0, -1},
  };
  for (const Case& c : cases) {
    const TimeStatusReply r = ReadTimeStatusReply(c.reply);
    EXPECT_EQ(r.serverTime, c.time) << c.reply;
    EXPECT_EQ(r.status, c.status) << c.reply;
    EXPECT_EQ(r.error, c.error) << c.reply;
  }
  EXPECT_EQ(ReadTimeReply("1700000000#").serverTime, 1700000000);
  // A -1 sent in the reply and the -1 for an unreadable reply look the same, so error alone cannot
  // tell a caller which one happened.
  EXPECT_EQ(ReadTimeReply("-1#").error, -1);
  EXPECT_EQ(ReadTimeReply("").error, -1);
}

TEST(CompetitionReplies, FieldsDecodeEscapesAndRowsSkipRunsOfSeparators) {
  // %d stands for '#' and %p for '%', so both characters can occur inside a field. The '#' that
  // ends the text does not open another, empty field.
  EXPECT_EQ(SplitReplyFields("a%db#%p#"), (std::vector<std::string>{"a#b", "%"}));
  // Fields are found by position, so an empty one has to be kept or all later ones would shift.
  // The row splitter drops it instead.
  EXPECT_EQ(SplitReplyFields("a##b"), (std::vector<std::string>{"a", "", "b"}));
  // Decoding passes over the text once: %pd becomes %d, which is not decoded again into '#'.
  EXPECT_EQ(SplitReplyRows("##a###b#%pd#"), (std::vector<std::string>{"a", "b", "%d"}));
  EXPECT_EQ(SplitReplyFields(std::string(2000, 'x'))[0].size(), 1023u);
}

// The header promises three groups. The last one holds just an id, a flag and a name, yet the two
// complete groups before it are still returned.
TEST(CompetitionReplies, TournamentsAreReadWhileWholeGroupsRemain) {
  const std::string reply =
      "1700000000#3#3#" + Tournament(7, "Anna%dB", "0") + Tournament(8, "Bert") + "9#1#Cut#";
  const auto r = ReadTournamentsReply(reply);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->head.serverTime, 1700000000);
  EXPECT_EQ(r->head.playerStatus, 3);
  ASSERT_EQ(r->tournaments.size(), 2u);  // the third group is cut short
  const TournamentRecord& t = r->tournaments[0];
  EXPECT_EQ(t.id, 7);
  EXPECT_EQ(t.hostName, "Anna#B");
  EXPECT_EQ(t.hostRating, 1480);
  EXPECT_EQ(t.minutesPerGame, 5);
  EXPECT_EQ(t.startTime, 900000u);
  EXPECT_EQ(t.slotCount, 8);
  EXPECT_EQ(t.playerCount, 3);
  EXPECT_FALSE(t.registered);
  EXPECT_TRUE(t.isPrivate);
  EXPECT_EQ(t.text, "Spring cup");
  EXPECT_EQ(r->tournaments[1].hostRating, -1);  // the no-rating flag
}

TEST(CompetitionReplies, CatalogueErrorsAndOversizedCountsAndNames) {
  EXPECT_FALSE(ReadTournamentsReply("-23#"));
  EXPECT_FALSE(ReadTournamentsReply(""));
  EXPECT_FALSE(ReadLaddersReply("-1#"));
  EXPECT_FALSE(ReadClansReply("-2#"));
  // A count far past the reply reads what is there and no more.
  auto r = ReadTournamentsReply("1#0#2000000000#" + Tournament(1, "A"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->tournaments.size(), 1u);
  // The count is also an upper bound: at 0 nothing is read although a whole group follows, and the
  // result is valid but empty, unlike an error reply.
  r = ReadTournamentsReply("1#0#0#" + Tournament(1, "A"));
  EXPECT_TRUE(r->tournaments.empty());
  // A host name of 30 characters stops the reading there.
  r = ReadTournamentsReply("1#0#2#" + Tournament(1, "A") + Tournament(2, std::string(30, 'n')));
  EXPECT_EQ(r->tournaments.size(), 1u);
}

// Each run of G games is led by its round time, so the round is index / G + 1: games 0 and 1 are
// round 1 at 1000, game 2 is round 2 at 2000. Six games are promised, but the fourth lacks its
// last field, so three remain.
TEST(CompetitionReplies, ScheduleGivesRoundsAndGuardsZeroGamesPerRound) {
  // tid, count, x, G = 2, then a round time before every two games.
  auto r = ReadTournamentScheduleReply("5#0#7#6#0#2#1000#1#2#1#3#4#0#2000#1#3#2#2#4#");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->tournamentId, 7);
  ASSERT_EQ(r->schedule.size(), 3u);
  EXPECT_EQ(r->schedule[1].round, 1);
  EXPECT_EQ(r->schedule[1].roundTime, 1000);
  EXPECT_EQ(r->schedule[2].round, 2);
  EXPECT_EQ(r->schedule[2].roundTime, 2000);
  EXPECT_EQ(r->schedule[2].whiteId, 1);
  // No round can be worked out with G at zero or below, so the reply is accepted with an empty
  // schedule.
  for (const char* g : {"0", "-3"}) {
    r = ReadTournamentScheduleReply(std::string("5#0#7#6#0#") + g + "#1000#1#2#1#");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->schedule.empty()) << g;
  }
  r = ReadTournamentScheduleReply("5#0#7#0#0#2#1000#1#2#1#");  // no games listed
  EXPECT_TRUE(r->schedule.empty());
}

TEST(CompetitionReplies, TournamentPlayersTakePointsFromTheirGames) {
  const auto r = ReadTournamentPlayersReply("5#0#7#2#Anna#1#1500#9.9#11#2#1#0#Bert#2#1400#0#12#0#");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->players.size(), 1u);  // Bert's group is cut short
  EXPECT_EQ(r->players[0].playerId, 11);
  // The 9.9 in the reply is not used: 2 wins and 1 draw give 2 + 0.5.
  EXPECT_FLOAT_EQ(r->players[0].points, 2.5f);
}

TEST(CompetitionReplies, LaddersAndTheirPlayersResults) {
  const auto r =
      ReadLaddersReply("9#1#2#4#0#Carl#x#1700#100#200#300#6#0#5#1#Dora#x#1600#1#2#3#4#1#");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->ladders.size(), 2u);
  // This flag works the other way round from the one in the tournament groups: '0' hides Carl's
  // 1700, and '1' keeps Dora's 1600.
  EXPECT_EQ(r->ladders[0].hostRating, -1);  // a flag starting with '0'
  EXPECT_EQ(r->ladders[0].registrationEnd, 200u);
  EXPECT_EQ(r->ladders[0].endTime, 300u);
  EXPECT_FALSE(r->ladders[0].isMember);
  EXPECT_EQ(r->ladders[1].hostRating, 1600);
  EXPECT_TRUE(r->ladders[1].isMember);

  // name, rating, ranking, w, d, l, n, n pairs; a third pair is skipped, cut
  // pairs drop the row.
  const auto info =
      ReadLadderInfoReply("9#1#4#Eve#1500#1#2#0#1#3#w#1#b#5#w#2#Finn#1400#2#0#0#0#2#w#1#");
  ASSERT_TRUE(info);
  // Eve announces three pairs and brings three. Finn announces two and brings one, so his row is
  // left out although his other numbers are complete.
  ASSERT_EQ(info->players.size(), 1u);
  EXPECT_EQ(info->players[0].ranking, 1);
  EXPECT_EQ(info->players[0].results[0], 3);
  EXPECT_EQ(info->players[0].results[1], -2);
  // A negative number of pairs drops the row too, rather than being read as no games.
  EXPECT_TRUE(ReadLadderInfoReply("9#1#4#Eve#1500#1#2#0#1#-1#")->players.empty());
}

// The sign is the side, plus for 'w' and minus for 'b', and the size is the outcome for that side:
// 1 won, 2 drawn, 3 lost; 0 is no result. Code 1 is a Black win, so it gives 3 for 'w' and -1 for
// 'b'. Case matters: 'W' is taken as Black, so code 2, a White win, gives -3.
TEST(CompetitionReplies, LadderResultBytes) {
  struct Case {
    char colour;
    int code;
    int stored;
  } cases[] = {{'w', 1, 3}, {'b', 1, -1},  {'w', 10, 3}, {'w', 2, 1},  {'b', 13, -3},
               {'w', 3, 2}, {'b', 14, -2}, {'w', 0, 0},  {'b', 15, 0}, {'W', 2, -3}};
  for (const Case& c : cases)
    EXPECT_EQ(LadderStoredResult(c.colour, c.code), c.stored) << c.colour << c.code;
}

TEST(CompetitionReplies, ClansWithSeasonsAndBadCounts) {
  // Each season list is led by its own length: 2#1#4# gives champions 1 and 4, 0# an empty second
  // list, 1#3# a third list of one. The membership flag comes last, so its position depends on all
  // three lengths.
  const std::string clan = "3#Rooks#1000#Desc %d1#Ann#Bob#0#2#5#40#4#3#2#1#x#2#1#4#0#1#3#1#";
  auto r = ReadClansReply("9#0#2#" + clan + "4#Kings#1#d#f#m#1#1#1#1#1#1#1#1#x#26#1#0#0#0#");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->clans.size(), 1u);  // 26 seasons stop the reading
  const ClanRecord& c = r->clans[0];
  EXPECT_EQ(c.description, "Desc #1");
  EXPECT_TRUE(c.active);
  EXPECT_EQ(c.memberCount, 5);
  EXPECT_EQ(c.championSeasons, (std::vector<std::int32_t>{1, 4}));
  EXPECT_TRUE(c.viceSeasons.empty());
  EXPECT_EQ(c.thirdSeasons, (std::vector<std::int32_t>{3}));
  EXPECT_TRUE(c.isMember);
  // A season list claiming more than the reply holds.
  r = ReadClansReply("9#0#1#3#Rooks#1000#d#Ann#Bob#0#2#5#40#4#3#2#1#x#25#1#");
  // The clan announces 25 seasons and brings one, so it is dropped rather than stored with a short
  // list.
  EXPECT_TRUE(r->clans.empty());

  // Members are read as rows, so the repeated '#' between them are skipped. Ann has a name, three
  // game counts and her points; Bob lacks the points and is left out.
  const auto info = ReadClanInfoReply("9#0#3##Ann#1#2#3#10###Bob#0#0#0#");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->clanId, 3);
  ASSERT_EQ(info->members.size(), 1u);
  EXPECT_EQ(info->members[0].games[2], 3);
  EXPECT_EQ(info->members[0].points, 10);
}

}  // namespace
}  // namespace qv
