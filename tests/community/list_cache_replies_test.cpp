/*
 * Checks the parsers that turn '#'-separated server replies into player, game and challenge
 * records. The replies carry no field names or entry counts: values are split first and then taken
 * in fixed groups of five, fifteen or twelve, so position alone gives a value its meaning. An
 * incomplete last group is dropped while the complete ones before it stay. A negative number in
 * place of a list reports an error or, for players, an empty result.
 */
#include "community/list_cache_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(SplitCacheValues, RunsOfSeparatorsAreOne) {
  struct Case {
    const char* reply;
    std::vector<std::string_view> values;
  };
  // Because a run of separators counts as one, an empty value cannot be passed on; a single blank,
  // as in " #x", survives as a value.
  const Case cases[] = {
      {"", {}},
      {"###", {}},
      {"a", {"a"}},
      {"a#b#", {"a", "b"}},
      {"##a###b#", {"a", "b"}},
      {" #x", {" ", "x"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitCacheValues(c.reply), c.values) << c.reply;
}

TEST(ReadPageCountReply, NonNegativeCountsOnly) {
  struct Case {
    const char* reply;
    std::optional<int> count;
  };
  // An empty reply counts as 0 pages, while a negative number gives no count at all.
  const Case cases[] = {
      {"7", 7}, {"0", 0}, {" 12#", 12}, {"-1", std::nullopt}, {"-999", std::nullopt}, {"", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ReadPageCountReply(c.reply), c.count) << c.reply;
}

TEST(ReadPlayersReply, GroupsOfFive) {
  using Kind = PlayersReply::Kind;
  const std::string longName(45, 'L');
  struct Case {
    std::string reply;
    Kind kind;
    std::vector<std::string> names;
  };
  // -23 means that no players were found and other negative numbers are errors, whereas an empty
  // reply is a list without entries. Names are cut to 31 characters. Escapes are decoded after
  // splitting and in one pass: "%pd%" becomes "%d%" and is not decoded again to '#', and a '#'
  // that came from %d does not separate values.
  const Case cases[] = {
      {"-23", Kind::kEmpty, {}},
      {"-5", Kind::kError, {}},
      {"-1", Kind::kError, {}},
      {"", Kind::kList, {}},
      // eleven values: two entries, the eleventh is dropped
      {"1#ann#3#Rooks#1500#2#bob#4#Pawns#1600#3#", Kind::kList, {"ann", "bob"}},
      // an empty clan as "##" shifts what follows by one
      {"1#ann#3##1500#2#bob#4#c#1600#", Kind::kList, {"ann"}},
      {"##1#ann#3#Rooks#1500###", Kind::kList, {"ann"}},
      {"1#" + longName + "#3#Rooks#1500#", Kind::kList, {std::string(31, 'L')}},
      // escaped '#' and '%' in a text value: decoded once, left to right
      {"1#a%db#3#c#1#2#50%p#3#c#1#3#%pd%#3#c#1#", Kind::kList, {"a#b", "50%", "%d%"}},
      {"1#%d%d%d#3#c#1#", Kind::kList, {"###"}},
  };
  for (const Case& c : cases) {
    const PlayersReply reply = ReadPlayersReply(c.reply);
    EXPECT_EQ(reply.kind, c.kind) << c.reply;
    std::vector<std::string> names;
    for (const WebPlayerEntry& e : reply.players)
      names.push_back(e.name);
    EXPECT_EQ(names, c.names) << c.reply;
  }

  // The empty clan vanishes in the split, so the first five values are 1, ann, 3, 1500 and 2: the
  // rating lands in the clan name and the next id in the rating. The four values left over make no
  // second entry.
  const PlayersReply shifted = ReadPlayersReply("1#ann#3##1500#2#bob#4#c#1600#");
  ASSERT_EQ(shifted.players.size(), 1u);
  EXPECT_EQ(shifted.players[0].clanName, "1500");
  EXPECT_EQ(shifted.players[0].rating, 2u);

  EXPECT_EQ(ReadPlayersReply("1#ann#3#R%doo%pks#1500#").players.at(0).clanName, "R#oo%ks");

  const PlayersReply two = ReadPlayersReply("1#ann#3#Rooks#1500#2#bob#21#Pawns#1600#3#");
  ASSERT_EQ(two.players.size(), 2u);
  EXPECT_EQ(two.players[1].webId, 2);
  EXPECT_EQ(two.players[1].titleLevel, 21);
  EXPECT_EQ(two.players[1].clanName, "Pawns");
  EXPECT_EQ(two.players[1].rating, 1600u);
}

TEST(ReadUserSearchReply, TheFirstEntryOnly) {
  EXPECT_FALSE(ReadUserSearchReply("-23"));
  // Four values are one short of an entry, so there is no result.
  EXPECT_FALSE(ReadUserSearchReply("1#ann#3#Rooks"));
  const auto entry = ReadUserSearchReply("1#ann#3#Rooks#1500#2#bob#");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "ann");
  EXPECT_EQ(entry->rating, 1500u);
}

TEST(ReadCCGamesReply, StatisticsThenGroupsOfFifteen) {
  // Fifteen values: id, colour, name, rating and status, then three times of three numbers each,
  // then the rated flag.
  const std::string game = "77#16#Opponent#1650#2#1#2#3#4#5#6#7#8#9#1#";
  struct Case {
    std::string reply;
    bool read;
    std::size_t games;
  };
  // The seven statistics are required: without them the reply is not read, even if six values
  // arrived. After them, no games at all is a valid reply.
  const Case cases[] = {
      {"-3", false, 0},
      {"1500#1#2#3#4#5", false, 0},  // six values: no statistics
      {"1500#1#2#3#4#5#6#", true, 0},
      {"1500#1#2#3#4#5#6#" + game, true, 1},
      {"1500#1#2#3#4#5#6#" + game + "78#32#x#", true, 1},
  };
  for (const Case& c : cases) {
    const auto reply = ReadCCGamesReply(c.reply);
    ASSERT_EQ(reply.has_value(), c.read) << c.reply;
    if (reply) {
      EXPECT_EQ(reply->games.size(), c.games) << c.reply;
    }
  }
  const auto reply = ReadCCGamesReply("1500#1#2#3#4#5#6#" + game);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->statistics, (std::array<std::int32_t, 7>{1500, 1, 2, 3, 4, 5, 6}));
  const CCGameRecord& g = reply->games[0];
  EXPECT_EQ(g.gameId, 77);
  EXPECT_EQ(g.opponentColour, 16);
  EXPECT_EQ(g.opponentName, "Opponent");
  EXPECT_EQ(g.opponentRating, 1650);
  EXPECT_EQ(g.status, 2);
  EXPECT_EQ(g.timeLeft, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(g.ownTimeBank, (std::array<std::int32_t, 3>{4, 5, 6}));
  EXPECT_EQ(g.opponentTimeBank, (std::array<std::int32_t, 3>{7, 8, 9}));
  EXPECT_EQ(g.rated, 1);
  // A game's own group has no such value; it is taken from the first of the statistics.
  EXPECT_EQ(g.ownRating, 1500);
}

TEST(ReadCCChallengesReply, GroupsOfTwelveAndErrors) {
  // Twelve values; the tests here do not look at the last, "x".
  const std::string challenge = "5#host#1#1700#0#1#0#2#0#0#1#x#";
  const CCChallengesReply error = ReadCCChallengesReply("-1");
  EXPECT_TRUE(error.error);
  EXPECT_TRUE(error.challenges.empty());

  // Two whole groups are kept, even with equal ids, and the three values after them are dropped.
  const CCChallengesReply reply = ReadCCChallengesReply(challenge + challenge + "6#other#0#");
  EXPECT_FALSE(reply.error);
  ASSERT_EQ(reply.challenges.size(), 2u);
  const CCChallengeRecord& c = reply.challenges[0];
  EXPECT_EQ(c.challengeId, 5);
  EXPECT_EQ(c.hostName, "host");
  EXPECT_EQ(c.colour, 1);
  EXPECT_EQ(c.hostRating, 1700);
  EXPECT_EQ(c.timePerMove, (std::array<std::int32_t, 3>{0, 1, 0}));
  EXPECT_EQ(c.timeBank, (std::array<std::int32_t, 3>{2, 0, 0}));
  EXPECT_EQ(c.rated, 1);
  EXPECT_TRUE(ReadCCChallengesReply("").challenges.empty());
}

}  // namespace
}  // namespace qv
