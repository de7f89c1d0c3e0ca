// The Tournaments page's rows, the info window's texts and the next-game
// reply: icons and order (open rows above closed ones in either direction),
// schedule rows with players the reply does not list, and the scheduled
// game kept by the watch (the user's own only, the earliest one, the joined
// mark carried, the host's retry code) with the checks of "Join game".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "competition/tournament_rows.h"

namespace qv {
namespace {

constexpr std::int64_t kHostNow = 1000000;

TournamentRecord Tournament(int id, int status, int hostRating, std::uint32_t start,
                            const char* host = "alice") {
  TournamentRecord t;
  t.id = id;
  t.status = status;
  t.hostRating = hostRating;
  t.startTime = start;
  t.hostName = host;
  return t;
}

TEST(TournamentRows, IconsFollowRegistrationJoinabilityRatingAndTheCurrentTournament) {
  struct Case {
    int status;
    bool registered;
    int hostRating;
    bool canJoin;
    int current;
    int icon;
  } const cases[] = {
      {0, false, 1500, false, 0, 0}, {0, true, 1500, false, 0, 1}, {0, false, 1500, true, 0, 2},
      {0, false, -1, true, 0, 5},    {0, true, -1, false, 0, 4},   {1, false, -1, false, 0, 6},
      {3, true, -1, false, 0, 7},    {2, true, -1, false, 5, 9},   {2, false, 1500, false, 5, 0},
  };
  for (const Case& c : cases) {
    TournamentRecord t = Tournament(5, c.status, c.hostRating, kHostNow + 60);
    t.registered = c.registered;
    EXPECT_EQ(TournamentIconIndex(t, c.canJoin, c.current), c.icon)
        << c.status << " " << c.registered << " " << c.hostRating;
  }
}

TEST(TournamentRows, RowTextsShowRatingKindPlayersAndTimeLeft) {
  TournamentRecord t = Tournament(1, 0, 1510, kHostNow + 3601);
  t.timeType = 1;
  t.type = 0;
  t.playerCount = 3;
  t.slotCount = 8;
  const auto texts = TournamentRowTexts(t, kHostNow);
  EXPECT_EQ(texts[0], " alice (1510)");
  EXPECT_EQ(texts[1], "daily/RR");
  EXPECT_EQ(texts[2], "3/8");
  EXPECT_EQ(texts[3], "2 hours");
  t.hostRating = -1;
  t.startTime = kHostNow - 1;
  t.timeType = 0;
  t.type = 1;
  const auto past = TournamentRowTexts(t, kHostNow);
  EXPECT_EQ(past[0], " alice");
  EXPECT_EQ(past[1], "fast/DRR");
  EXPECT_EQ(past[3], "Registration ended!");
}

TEST(TournamentRows, OpenRowsStayAboveClosedOnesWhateverTheColumnAndDirection) {
  const std::vector<TournamentRecord> rows = {
      Tournament(1, 3, 1500, kHostNow - 10, "aaron"),  // finished
      Tournament(2, 2, 1500, kHostNow - 10, "bea"),    // ongoing, start past
      Tournament(3, 0, 1500, kHostNow + 900, "zed"),   // open, start ahead
      Tournament(4, 0, -1, kHostNow + 300, "yan"),     // open, no rating
      Tournament(5, 1, -1, kHostNow - 10, "abe"),      // cancelled, no rating
  };
  for (int column = 0; column < kTournamentColumns; ++column) {
    for (bool ascending : {true, false}) {
      std::vector<TournamentRecord> sorted = rows;
      std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
        return CompareTournamentRows(a, b, column, ascending, kHostNow) < 0;
      });
      // Start ahead, then past, then closed (unrated first inside a group).
      EXPECT_EQ(sorted[0].id, 4) << column << ascending;
      EXPECT_EQ(sorted[1].id, 3) << column << ascending;
      EXPECT_EQ(sorted[2].id, 2) << column << ascending;
      EXPECT_EQ(sorted[3].id, 5) << column << ascending;
      EXPECT_EQ(sorted[4].id, 1) << column << ascending;
    }
  }
  // Within a group the column decides, and the direction turns it.
  const TournamentRecord a = Tournament(6, 0, 1500, kHostNow + 100, "Ann");
  const TournamentRecord b = Tournament(7, 0, 1500, kHostNow + 200, "bob");
  EXPECT_LT(CompareTournamentRows(a, b, 0, true, kHostNow), 0);
  EXPECT_GT(CompareTournamentRows(a, b, 0, false, kHostNow), 0);
  EXPECT_LT(CompareTournamentRows(a, b, 3, true, kHostNow), 0);
}

TEST(TournamentRows, InfoTextsForEveryCodeAndUnknownOnes) {
  EXPECT_EQ(TournamentTimeControlText(2), "02 min/game (Bullet)");
  EXPECT_EQ(TournamentTimeControlText(10), "10 min/game (Blitz)");
  EXPECT_EQ(TournamentTimeControlText(90), "90 min/game (Standard)");
  EXPECT_EQ(TournamentResultText(12), "White Lost on Time");
  EXPECT_EQ(TournamentResultText(10), "White Resigned");
  EXPECT_EQ(TournamentResultText(-12), "No one here!");
  EXPECT_EQ(TournamentResultText(99), "");
  TournamentRecord t = Tournament(1, 0, 1500, kHostNow + 59);
  EXPECT_EQ(TournamentStatusText(t, kHostNow), "Registration ends in 1 minutes");
  t.status = 7;
  EXPECT_EQ(TournamentStatusText(t, kHostNow), "Unknown");
  EXPECT_EQ(TournamentJoinAnswerText(5), "Tournament joined successfully!");
  EXPECT_EQ(TournamentJoinAnswerText(-10), "There are no more empty slots in this tournament.");
  EXPECT_EQ(TournamentJoinAnswerText(0), "Could not join tournament!");
  EXPECT_EQ(TournamentCreateAnswerText(-20),
            "Sorry, but you're not allowed to create more then one tournament each day.");
  EXPECT_EQ(TournamentCreateAnswerText(-99), "Could not create tournament!");
  // An opponent who left is reported as a win of the one who stayed.
  EXPECT_EQ(TournamentResultToReport(17, true), 11);
  EXPECT_EQ(TournamentResultToReport(17, false), 10);
  EXPECT_EQ(TournamentResultToReport(1, true), 1);
}

TEST(TournamentRows, ScheduleRowsNameThePlayersAndLeaveUnknownIdsBlank) {
  TournamentRecord t;
  t.players = {{"alice", 1, 1500, 0, 0, 0, 1, 0.0f}, {"bob", 2, 1400, 0, 0, 0, 2, 0.0f}};
  t.schedule = {{1, 2, 11, 1, 5000}, {2, 9, -10, 2, 6000}};
  const auto views = TournamentScheduleViews(t);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].white, "alice");
  EXPECT_EQ(views[0].blackRating, 1400);
  EXPECT_EQ(views[1].black, "");
  EXPECT_EQ(views[1].blackRating, -1);
  const auto texts = TournamentScheduleTexts(views[1]);
  EXPECT_EQ(texts[3], " ");
  EXPECT_EQ(texts[4], "White not present!");
  // Points ascending: the fewest points, the last place, first.
  EXPECT_GT(CompareTournamentPlayers(t.players[0], t.players[1], 4, true), 0);
  EXPECT_GT(CompareTournamentPlayers(t.players[0], t.players[1], 2, true), 0);
}

std::string NextGame(int tournament, const char* white, const char* black, std::uint32_t start,
                     int seconds, int key = 5001) {
  return "1000000#0#" + std::to_string(tournament) + "#1#" + white + "#" + black + "#" +
         std::to_string(start) + "#" + std::to_string(seconds) + "#0#0#" + std::to_string(key) +
         "#";
}

TEST(TournamentNextGame, KeepsTheUsersEarliestGameAndItsJoinedMark) {
  ScheduledMatchState m;
  // Not the user's game: dropped.
  EXPECT_EQ(TakeNextGame(m, NextGame(5, "bob", "carol", 2000, 600), "alice"),
            NextGameOutcome::kIgnored);
  EXPECT_EQ(m.tournamentId, 0);
  ASSERT_EQ(TakeNextGame(m, NextGame(5, "bob", "Alice", 2000, 600), "alice"),
            NextGameOutcome::kTaken);
  EXPECT_EQ(m.opponentName, "bob");
  EXPECT_EQ(m.hostSessionKey, 5001);
  m.joined = true;
  m.notified[0] = true;
  // A later game of another tournament does not replace it.
  EXPECT_EQ(TakeNextGame(m, NextGame(6, "alice", "dave", 3000, 1600), "alice"),
            NextGameOutcome::kKeptEarlier);
  EXPECT_EQ(m.tournamentId, 5);
  // The same game again: corrected countdown, notices and joined kept.
  ASSERT_EQ(TakeNextGame(m, NextGame(5, "bob", "alice", 2000, 590), "alice"),
            NextGameOutcome::kTaken);
  EXPECT_EQ(m.secondsToStart, 590);
  EXPECT_TRUE(m.joined);
  EXPECT_TRUE(m.notified[0]);
  // A single blank for Black: the user as White has no opponent yet.
  ScheduledMatchState w;
  ASSERT_EQ(TakeNextGame(w, NextGame(7, "alice", " ", 2000, 10), "alice"), NextGameOutcome::kTaken);
  EXPECT_EQ(w.blackName, "");
  EXPECT_EQ(w.opponentName, "");
  EXPECT_EQ(CheckJoinTournamentGame(w, false), 133);
  // Nothing scheduled: emptied; the host's -1 asks again; cut short: ignored.
  EXPECT_EQ(TakeNextGame(m, "1000000#0#0#", "alice"), NextGameOutcome::kNoGame);
  EXPECT_EQ(m.tournamentId, 0);
  EXPECT_TRUE(m.notified[0]);
  EXPECT_EQ(TakeNextGame(m, "-1#", "alice"), NextGameOutcome::kAskAgain);
  EXPECT_EQ(TakeNextGame(m, "-9#", "alice"), NextGameOutcome::kIgnored);
  EXPECT_EQ(TakeNextGame(m, "1000000#0#5#1#bob#alice#2000#", "alice"), NextGameOutcome::kIgnored);
  // A name of 30 characters or more is cut and matches nobody.
  const std::string longName(40, 'x');
  EXPECT_EQ(TakeNextGame(m, NextGame(5, longName.c_str(), "bob", 2000, 5), longName),
            NextGameOutcome::kIgnored);
}

// A game in progress is asked for again while it is played: the record is
// emptied meanwhile, and the host's answer about the same game takes back
// the joined mark and the notices, so that the start is not announced
// again over the board; an answer about another game starts afresh.
TEST(TournamentNextGame, AGameAskedForAgainKeepsItsJoinedMarkAndNotices) {
  const struct {
    const char* what;
    int tournament;
    bool kept;
  } cases[] = {{"the same game", 5, true}, {"another tournament's game", 6, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScheduledMatchState m;
    ASSERT_EQ(TakeNextGame(m, NextGame(5, "bob", "alice", 2000, -20), "alice"),
              NextGameOutcome::kTaken);
    m.joined = true;
    m.areaNotice = true;
    m.notified = {true, true, true, true};
    // Asked twice before the first answer came.
    m = AskingAgain(AskingAgain(m));
    EXPECT_EQ(m.tournamentId, 0);
    EXPECT_EQ(CheckJoinTournamentGame(m, false), 132);
    ASSERT_EQ(TakeNextGame(m, NextGame(k.tournament, "bob", "alice", 2000, -35), "alice"),
              NextGameOutcome::kTaken);
    EXPECT_EQ(m.joined, k.kept);
    EXPECT_EQ(m.areaNotice, k.kept);
    // In the tournament area after the start: only a game not joined and
    // not announced there yet asks the user to come to it.
    std::vector<int> shown;
    MatchWatchInputs in;
    in.now = 5000;
    in.connectionState = 4;
    in.haveTournaments = true;
    in.inArea = true;
    in.waitMinutes = 3;
    in.gameRunning = true;
    MatchWatchActions act;
    act.showMessage = [&shown](int message, int) {
      shown.push_back(message);
      return true;
    };
    WatchScheduledMatch(m, in, act);
    EXPECT_EQ(shown, k.kept ? std::vector<int>{} : std::vector<int>{kMatchStarts});
  }
}

// The tournament watched follows the host's answers, not the match record
// (which is emptied before each question and once a result is sent): the
// answer "nothing scheduled" ends it exactly once, and only when a game of
// it had been announced.
TEST(TournamentNextGame, NothingScheduledEndsTheWatchedTournamentOnce) {
  const struct {
    const char* what;
    std::vector<std::string> answers;
    std::vector<bool> over;
    std::int32_t watched;
  } cases[] = {
      {"the last game's result sent",
       {NextGame(5, "bob", "alice", 2000, -20), "1000000#0#0#"},
       {false, true},
       0},
      {"asked again while nothing is scheduled",
       {NextGame(5, "bob", "alice", 2000, -20), "1000000#0#0#", "1000000#0#0#"},
       {false, true, false},
       0},
      {"nothing scheduled since the log-in", {"1000000#0#0#"}, {false}, 0},
      // The host's retry, a refusal or an answer cut short say nothing
      // about the tournament.
      {"no answer yet",
       {NextGame(5, "bob", "alice", 2000, -20), "-1#", "-9#", "1000000#0#", "1000000#0#0#"},
       {false, false, false, false, true},
       0},
      {"another tournament's game follows",
       {NextGame(5, "bob", "alice", 2000, -20), NextGame(6, "alice", "dave", 3000, 900)},
       {false, false},
       6},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::int32_t watched = 0;
    std::vector<bool> over;
    for (const std::string& answer : k.answers)
      over.push_back(FollowWatchedTournament(watched, answer));
    EXPECT_EQ(over, k.over);
    EXPECT_EQ(watched, k.watched);
  }
}

TEST(TournamentNextGame, JoinGameChecksInOrder) {
  ScheduledMatchState m;
  EXPECT_EQ(CheckJoinTournamentGame(m, false), 132);
  m.tournamentId = 5;
  m.opponentName = "bob";
  m.hostSessionKey = 0;
  EXPECT_EQ(CheckJoinTournamentGame(m, false), 133);
  m.hostSessionKey = 5001;
  struct Case {
    int seconds;
    bool joined;
    bool ready;
    int refusal;
  } const cases[] = {{10800, false, false, 0},
                     {10801, false, false, 134},
                     {-30, true, false, 135},
                     {60, false, true, 136}};
  for (const Case& c : cases) {
    m.secondsToStart = c.seconds;
    m.joined = c.joined;
    EXPECT_EQ(CheckJoinTournamentGame(m, c.ready), c.refusal) << c.seconds;
  }
}

TEST(TournamentNextGame, ReminderTextsCountToTheStartThenTheWaitingTime) {
  ScheduledMatchState m;
  m.opponentName = "bob";
  m.secondsToStart = 250;
  EXPECT_EQ(TournamentMatchText(kMatchIn5Minutes, m, "alice", 3),
            "Your match with bob in the alice tournament starts in 5 minute(s)!");
  m.secondsToStart = -61;
  EXPECT_EQ(TournamentMatchText(kMatchStarts, m, "alice", 3),
            "Your match against bob in the alice tournament has started!\nIf you do not join the "
            "game in 2 minute(s), you'll lose the match !!!");
  EXPECT_EQ(TournamentMatchText(kMatchWaitingMinutes, m, "alice", 3),
            "Your opponent isn't here yet. You will win the match if he or she doesn't appear in "
            "2 minute(s).");
}

}  // namespace
}  // namespace qv
