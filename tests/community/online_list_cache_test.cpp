/*
 * Checks the cache that holds the online player, game and challenge lists between server replies.
 * The tests hand raw reply texts to its handlers and then look at two things: the lists as they
 * stand, and the calls that came out through the hooks. Whether a failed reply keeps or empties a
 * list, and whether it is announced, differs from list to list, so the recorded notifications are
 * compared exactly and in order.
 */
#include "community/online_list_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Sent = std::vector<std::pair<int, int>>;  // slot, code

class OnlineListCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ListCacheHooks hooks;
    // The hooks write into the fixture's own members, so a test can read afterwards what the cache
    // reported. They are set before any reply is handled.
    hooks.notify = [this](int slot, int code) { sent.emplace_back(slot, code); };
    hooks.setPlayerCCRating = [this](const std::string& name, std::uint32_t rating) {
      ratings.emplace_back(name, rating);
    };
    hooks.updateOwnCCStatistics = [this](const std::array<std::int32_t, 7>& s) { stats = s; };
    cache.SetHooks(std::move(hooks));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const WebPlayerEntry& e : cache.players())
      names.push_back(e.name);
    return names;
  }
  OnlineListCache cache;
  Sent sent;
  std::vector<std::pair<std::string, std::uint32_t>> ratings;
  std::array<std::int32_t, 7> stats{};
};

TEST_F(OnlineListCacheTest, PlayersRepliesReplaceTheListWholeOrNotAtAll) {
  cache.OnPlayersReply(1, "1#ann# 0#Knights#1500#");
  struct Case {
    const char* reply;
    std::vector<std::string> names;
    Sent sent;
  };
  const Case cases[] = {
      // Eleven values: two entries, the eleventh dropped.
      {"7#bo#2#C#1400#8#cy#0#D#1300#9", {"bo", "cy"}, {{23, 160}}},
      // An empty clan as "##" shifts what follows: the group is misread,
      // which is why the host sends a blank.
      {"7#bo#2##1400#8#cy#0#D#1300#", {"bo"}, {{23, 160}}},
      {"-23", {}, {{23, 176}, {23, 160}}},
      {"-5", {"ann"}, {}},
      {"-1", {"ann"}, {}},    // a time-out
      {"-999", {"ann"}, {}},  // no start marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Each case starts from a list holding only ann, so {"ann"} in the table means that the reply
    // changed nothing. The notification for this filling is cleared, leaving only those of the
    // reply under test.
    cache.OnPlayersReply(1, "1#ann# 0#Knights#1500#");
    sent.clear();
    cache.OnPlayersReply(2, c.reply);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(sent, c.sent);
  }
  // The blank sent for ann's clan holds its place, so the second group starts at 42 as it should.
  cache.OnPlayersReply(3, "41#ann#3# #1500#42#bo#0#KN#1400");
  ASSERT_NE(cache.FindPlayerByWebId(42), nullptr);
  EXPECT_EQ(cache.FindPlayerByWebId(42)->name, "bo");
  EXPECT_EQ(cache.FindPlayerByWebId(43), nullptr);
}

TEST_F(OnlineListCacheTest, PageCountsChangeOnlyOnACountAndNameTheirTableExactly) {
  // Known tables start at 0 pages, which differs from the -1 for a name that matches none; upper
  // and lower case matter.
  for (const char* table : {"players", "ccgames", "ccchallanges"})
    EXPECT_EQ(cache.PageCountOf(table), 0) << table;
  EXPECT_EQ(cache.PageCountOf("Players"), -1);
  EXPECT_EQ(cache.PageCountOf(""), -1);
  cache.OnPlayersPageCountReply(1, "4");
  cache.OnCCGamesPageCountReply(2, "2#");
  cache.OnCCChallengesPageCountReply(3, "0");
  // An error keeps the 4 and notifies nobody, so four replies give three notifications. The count
  // of 0 is announced although the value was 0 before.
  cache.OnPlayersPageCountReply(4, "-1");
  EXPECT_EQ(cache.PageCountOf("players"), 4);
  EXPECT_EQ(cache.PageCountOf("ccgames"), 2);
  EXPECT_EQ(cache.PageCountOf("ccchallanges"), 0);
  EXPECT_EQ(sent, (Sent{{23, 176}, {22, 224}, {22, 2560}}));
}

TEST_F(OnlineListCacheTest, CorrespondenceListsAndTheOpenGameOwnedByTheCache) {
  // Seven statistics, then two games of fifteen values. Each game's ownRating is the first
  // statistic, 1500, and the whole row of seven goes to the statistics hook.
  const std::string games =
      "1500#3#1#0#2#1#0#"
      "77#16#opp#1450#1#1#2#3#4#5#6#7#8#9#1#"
      "78#32#other#1300#2#0#0#0#0#0#0#0#0#0#0";
  cache.OnCCGamesReply(1, games);
  ASSERT_EQ(cache.ccGames().size(), 2u);
  EXPECT_EQ(cache.ccGames()[0].opponentName, "opp");
  EXPECT_EQ(cache.ccGames()[1].ownRating, 1500);
  EXPECT_EQ(stats, (std::array<std::int32_t, 7>{1500, 3, 1, 0, 2, 1, 0}));
  // The pointer leads into the list that a later reply empties, so the cache has to keep the
  // game's data itself for the check of id 77 to hold.
  cache.SetCurrentCCGame(&cache.ccGames()[0]);
  // An error keeps the games and tells nobody; a refill leaves the open
  // game as it was.
  cache.OnCCGamesReply(2, "-2");
  EXPECT_EQ(cache.ccGames().size(), 2u);
  // Statistics without games are a valid reply: the list is emptied and the change is announced,
  // unlike after the error.
  cache.OnCCGamesReply(3, "1510#0#0#0#0#0#0");
  EXPECT_TRUE(cache.ccGames().empty());
  ASSERT_NE(cache.CurrentCCGame(), nullptr);
  EXPECT_EQ(cache.CurrentCCGame()->gameId, 77);
  cache.SetCurrentCCGame(nullptr);
  EXPECT_EQ(cache.CurrentCCGame(), nullptr);

  // The first challenge has its twelve values, the second only eleven, so challenge 6 is dropped.
  cache.OnCCChallengesReply(4, "5#host#0#1600#0#1#0#3#0#0#1#x#6#h2#1#1200#0#0#0#0#0#0#0");
  ASSERT_EQ(cache.ccChallenges().size(), 1u);
  EXPECT_NE(cache.FindCCChallenge(5), nullptr);
  EXPECT_EQ(cache.FindCCChallenge(6), nullptr);
  // A challenges error empties the list and still says so.
  cache.OnCCChallengesReply(5, "-1");
  EXPECT_TRUE(cache.ccChallenges().empty());
  // One pair per successful games reply, then one for each challenges reply, the failed one
  // included.
  EXPECT_EQ(sent, (Sent{{22, 192}, {22, 192}, {22, 208}, {22, 208}}));
}

TEST_F(OnlineListCacheTest, AUserSearchSetsTheFoundPlayersCorrespondenceRating) {
  // Only the first player found is used: ann gets 1650 and bo is ignored. The two replies after it
  // hold no whole entry and set nothing, and a search never calls notify here.
  cache.OnUserSearchReply(1, "12#ann#0#KN#1650#13#bo#0#KN#1200");
  cache.OnUserSearchReply(2, "-23");
  cache.OnUserSearchReply(3, "12#ann#0#KN");
  EXPECT_EQ(ratings, (std::vector<std::pair<std::string, std::uint32_t>>{{"ann", 1650}}));
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace qv
