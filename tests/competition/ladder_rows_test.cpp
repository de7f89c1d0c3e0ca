// The Ladders page's and the Ladder info window's rules apart from the
// windows: row texts and icons, the order with ended ladders last in either
// direction, joining, the scores against the user, the players' order and
// who may be challenged, and the texts of the host's answers.
#include "competition/ladder_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qv {
namespace {

// A fixed clock makes the remaining times exact. It is large enough that the small offsets
// subtracted from it stay positive when Ladder narrows them to unsigned 32 bits.
constexpr std::int64_t kNow = 1'000'000;

// A rating of -1 means that none is shown, and a registrationEnd equal to end means that
// registration stays open as long as the ladder runs. The id simply repeats the start.
LadderRecord Ladder(const char* host, int rating, std::int64_t start, std::int64_t registrationEnd,
                    std::int64_t end, unsigned players = 2, bool member = false) {
  LadderRecord l;
  l.id = static_cast<std::int32_t>(start);
  l.hostName = host;
  l.hostRating = rating;
  l.startTime = static_cast<std::uint32_t>(start);
  l.registrationEnd = static_cast<std::uint32_t>(registrationEnd);
  l.endTime = static_cast<std::uint32_t>(end);
  l.playerCount = players;
  l.isMember = member;
  return l;
}

TEST(LadderRows, TextsAndIconsFollowTheClockAndTheRating) {
  const LadderRecord open = Ladder("alice", 1500, kNow - 10, kNow + 86400, kNow + 86401);
  auto texts = LadderRowTexts(open, kNow);
  EXPECT_EQ(texts[0], " alice (1500)");
  EXPECT_EQ(texts[1], "2");
  EXPECT_EQ(texts[3], "2 days");    // 86401 s
  EXPECT_EQ(texts[4], "25 hours");  // exactly one day
  // The icon is 2 for a ladder that can be joined, 1 for one the user belongs to and 0 otherwise,
  // plus a group offset of 0, 3 or 6. It agrees with CanJoinLadder below for the same arguments:
  // false gives 2 and joinable, true gives 0 and not joinable.
  EXPECT_EQ(LadderIconIndex(open, kNow, false), 2);
  EXPECT_EQ(LadderIconIndex(open, kNow, true), 0);

  // Registration and ladder end in the same second, so column 4 calls it unlimited, while column 3
  // still counts the 59 seconds as one minute. Without a rating the name has no brackets after it.
  const LadderRecord unlimited = Ladder("bob", -1, kNow - 10, kNow + 59, kNow + 59, 3, true);
  texts = LadderRowTexts(unlimited, kNow);
  EXPECT_EQ(texts[0], " bob");
  EXPECT_EQ(texts[3], "1 minutes");
  EXPECT_EQ(texts[4], "Unlimited registration!");
  EXPECT_EQ(LadderIconIndex(unlimited, kNow, false), 1 + 3);

  // Both deadlines have passed. Fixed words fill the columns here, where FormatTimeRemaining would
  // give an empty text.
  const LadderRecord ended = Ladder("carol", -1, kNow - 100, kNow - 50, kNow - 1);
  texts = LadderRowTexts(ended, kNow);
  EXPECT_EQ(texts[3], "Closed!");
  EXPECT_EQ(texts[4], "Registration ended!");
  EXPECT_EQ(LadderIconIndex(ended, kNow, false), 0 + 6);

  EXPECT_TRUE(CanJoinLadder(open, kNow, false));
  EXPECT_FALSE(CanJoinLadder(open, kNow, true));
  EXPECT_FALSE(CanJoinLadder(unlimited, kNow, false));  // a member already
  EXPECT_FALSE(CanJoinLadder(ended, kNow, false));
}

// Rows are compared by group before the chosen column: open with a rating, open without,
// registration closed, ended without a rating, ended with one. Neither column nor direction moves
// a group. Only alice and carol share one, so they are the only two that ever change places.
TEST(LadderRows, EndedLaddersSortLastInEitherDirection) {
  const std::vector<LadderRecord> ladders = {
      Ladder("dave", 1300, 40, kNow - 50, kNow - 1),           // ended, rated
      Ladder("erin", -1, 50, kNow - 50, kNow - 2),             // ended, unrated
      Ladder("alice", 1500, 30, kNow + 100, kNow + 500, 5),    // open
      Ladder("bob", 1400, 20, kNow - 5, kNow + 900, 9),        // registration closed
      Ladder("carol", 1200, 10, kNow + 1000, kNow + 1000, 1),  // open, unlimited
      Ladder("frank", -1, 60, kNow + 100, kNow + 300, 7),      // open, unrated
  };
  // Each call sorts a new copy, so the order left by an earlier sort cannot influence ties. The
  // initials are all different, which lets one short string show the whole order.
  const auto sorted = [&](int column, bool ascending) {
    std::vector<LadderRecord> rows = ladders;
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      // std::stable_sort needs a strict ordering, so the three-way result is tested with < 0 and
      // equal rows answer false both ways.
      return CompareLadderRows(a, b, column, ascending, kNow) < 0;
    });
    std::string names;
    for (const LadderRecord& l : rows)
      names += l.hostName.substr(0, 1);
    return names;
  };
  // Open (rated before unrated), then closed, then ended (unrated first).
  EXPECT_EQ(sorted(0, true), "acfbed");
  EXPECT_EQ(sorted(0, false), "cafbed");
  // Column 1 goes by the number of players: carol's 1 comes before alice's 5.
  EXPECT_EQ(sorted(1, true), "cafbed");
  EXPECT_EQ(sorted(3, true), "acfbed");
  // Unlimited after limited, else by start.
  EXPECT_EQ(sorted(4, true), "acfbed");
  // Carol's registration is unlimited and ranks after alice's limited one, so the descending order
  // puts carol first.
  EXPECT_EQ(sorted(4, false), "cafbed");
}

// first and second are game results in the signed form of LadderStoredResult, seen from the user's
// side, and 0 is a game not played yet. The rating is derived from the wins, so tests do not pass
// one.
LadderPlayerView PlayerView(const char* name, int ranking, int w, int d, int l, bool online,
                            std::int8_t first = 0, std::int8_t second = 0, bool own = false) {
  LadderPlayerView v;
  v.entry.name = name;
  v.entry.ranking = ranking;
  v.entry.rating = 1200 + 10 * w;
  v.entry.wins = w;
  v.entry.draws = d;
  v.entry.losses = l;
  v.entry.results[0] = first;
  v.entry.results[1] = second;
  v.online = online;
  v.own = own;
  return v;
}

TEST(LadderRows, ScoresAgainstTheUserAndWhoMayBeChallenged) {
  // The user had White and won, then drew.
  const LadderPlayerView twice =
      PlayerView("bob", 2, 1, 1, 0, true, LadderStoredResult('w', 2), LadderStoredResult('b', 9));
  // The stored values are 1, a win with White, and -2, a draw with Black: 1 + 0.5 against 0 + 0.5.
  EXPECT_EQ(LadderPlayerTexts(twice, true)[6], "1.5-0.5");
  // A single game is stored as -1, a win with Black. Its text names the colour, which the total of
  // two games leaves out.
  const LadderPlayerView once = PlayerView("carol", 3, 0, 0, 1, true, LadderStoredResult('b', 1));
  EXPECT_EQ(LadderPlayerTexts(once, true)[6], "1-0 (B)");  // Black won as the user
  EXPECT_EQ(LadderPlayerTexts(once, false)[6], "");
  const LadderPlayerView own = PlayerView("me", 1, 2, 0, 0, true, 0, 0, true);
  const auto ownTexts = LadderPlayerTexts(own, true);
  EXPECT_EQ(ownTexts[6], "");
  EXPECT_EQ(ownTexts[1], "ONLINE");
  EXPECT_EQ(ownTexts[4], "2");
  EXPECT_EQ(ownTexts[5], "2:0:0");

  // Everything needed is present here: a member, an online player who is not the user and not
  // playing, a free second game and a ladder with one second left. The calls that follow break
  // these conditions to show that each one counts.
  EXPECT_TRUE(CanChallengeLadderPlayer(once, 0, true, kNow, kNow + 1));
  EXPECT_FALSE(CanChallengeLadderPlayer(twice, 0, true, kNow, kNow + 1));  // two games
  EXPECT_FALSE(CanChallengeLadderPlayer(own, 0, true, kNow, kNow + 1));
  EXPECT_FALSE(CanChallengeLadderPlayer(once, 1, true, kNow, kNow + 1));  // playing
  EXPECT_FALSE(CanChallengeLadderPlayer(once, 0, false, kNow, kNow + 1));
  EXPECT_FALSE(CanChallengeLadderPlayer(once, 0, true, kNow, kNow));  // ended
  LadderPlayerView away = once;
  away.online = false;
  EXPECT_FALSE(CanChallengeLadderPlayer(away, 3, true, kNow, kNow + 1));
}

// Unlike the ladders, players have no groups that stay in place: the descending order is the exact
// reverse of the ascending one, own row included.
TEST(LadderRows, PlayersSortByColumnThenRankingAndReverseWhole) {
  const std::vector<LadderPlayerView> players = {
      PlayerView("Cleo", 3, 1, 2, 0, false), PlayerView("anna", 1, 3, 0, 0, true),
      PlayerView("Ben", 2, 3, 1, 0, false), PlayerView("me", 4, 0, 0, 0, true, 0, 0, true)};
  const auto sorted = [&](int column, bool ascending, bool member = true) {
    std::vector<LadderPlayerView> rows = players;
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      return CompareLadderPlayers(a, b, column, ascending, member) < 0;
    });
    std::string names;
    for (const LadderPlayerView& p : rows)
      names += p.entry.name.substr(0, 1);
    return names;
  };
  EXPECT_EQ(sorted(0, true), "aBCm");
  EXPECT_EQ(sorted(0, false), "mCBa");
  // Online players come first and ranking decides within each half: anna 1 and me 4, then Ben 2
  // and Cleo 3.
  EXPECT_EQ(sorted(1, true), "amBC");
  EXPECT_EQ(sorted(2, true), "aBCm");  // case ignored
  EXPECT_EQ(sorted(5, true), "BaCm");  // most wins, then draws
  EXPECT_EQ(sorted(5, false), "mCaB");
  // Wins plus draws are 3 for anna, 3 for Cleo and 4 for Ben, so Ben comes last, and ranking puts
  // anna before Cleo.
  EXPECT_EQ(sorted(6, true), "maCB");  // own row first, then fewer wins and draws
  // Without membership there are no scores against the user to compare, so the column falls back
  // to ranking.
  EXPECT_EQ(sorted(6, true, false), "aBCm");
}

TEST(LadderRows, ALadderGameIsARatedFifteenMinuteSessionOfItsLadder) {
  const CreateSessionArgs open = LadderGameArgs(12, 16, false);
  EXPECT_EQ(open.maxPlayers, 2);
  // Two of the 16 places belong to the players, which leaves 14.
  EXPECT_EQ(open.spectatorLimit, 14);
  EXPECT_FALSE(open.isPrivate);
  EXPECT_EQ(open.flags, 0x502u);  // ladder, rated, minutes a game
  EXPECT_EQ(open.minutes, 15);
  EXPECT_EQ(open.competitionId, 12);
  EXPECT_EQ(open.port, 18900);
  EXPECT_TRUE(LadderGameArgs(12, 1, true).isPrivate);
  // Taking two players from a limit of 1 would give -1, so the result is held at 0.
  EXPECT_EQ(LadderGameArgs(12, 1, true).spectatorLimit, 0);
}

// What the web host's updateladder reads: each result code's side, a game
// without a result, and a code no game ends with.
TEST(LadderRows, AResultTravelsAsTheWebHostsWord) {
  // Several codes share one word: 1, 10 and 12 are Black wins, 2, 11 and 13 White wins. A game
  // without a winner or a draw is "*", and the codes 18 and -1, on either side of the known ones,
  // give "?".
  const struct {
    int result;
    const char* text;
  } kCases[] = {{1, "black_wins"},  {10, "black_wins"}, {12, "black_wins"}, {2, "white_wins"},
                {11, "white_wins"}, {13, "white_wins"}, {3, "draw"},        {9, "draw"},
                {0, "*"},           {14, "*"},          {17, "*"},          {18, "?"},
                {-1, "?"}};
  for (const auto& c : kCases)
    EXPECT_EQ(LadderResultText(c.result), c.text) << c.result;
}

// The answer is a number: above zero means success, a known negative code has its own explanation,
// and both 0 and an unknown code such as -99 get the general failure text.
TEST(LadderRows, EveryAnswerOfTheHostHasItsText) {
  EXPECT_EQ(LadderCreateAnswerText(-16).substr(0, 31), "You're not experienced enough (");
  EXPECT_EQ(LadderCreateAnswerText(-21),
            "Sorry, but you can't create more than one ladder each week.");
  EXPECT_EQ(LadderCreateAnswerText(0), "Could not create ladder!");
  // Only the opening words are compared, so the test does not fix what follows them.
  EXPECT_EQ(LadderCreateAnswerText(1765000000).substr(0, 14), "Ladder created");
  EXPECT_EQ(LadderJoinAnswerText(-7), "Registration period expired.");
  EXPECT_EQ(LadderJoinAnswerText(-3), "You are already registered to this ladder.");
  EXPECT_EQ(LadderJoinAnswerText(0), "Join ladder failed");
  EXPECT_EQ(LadderJoinAnswerText(-99), "Join ladder failed");
  EXPECT_EQ(LadderJoinAnswerText(5), "Ladder joined successfully!");
}

}  // namespace
}  // namespace qv
