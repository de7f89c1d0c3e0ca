/*
 * Checks the texts made from a tournament: the wording of its time control, the lines meant for
 * the printer, and the script file that lists its games. The report tests build a tournament with
 * Made, record results, and compare entries of the returned line list, some by fixed index and
 * some by search. The script test writes a tournament to a file and reads each game back. Expected
 * player names in the report come from the tournament's own pairings, so those checks do not
 * depend on who meets whom.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "game/game_result.h"
#include "platform/profile_ini.h"
#include "tournament_test_support.h"
#include "tournaments/game_script.h"
#include "tournaments/tournament_reports.h"

namespace qv {
namespace {

using testing::Made;

constexpr const char* kLineEnd = "\n.n L\n";

TEST(TimeControlText, EachKindAndTheEmptyOnes) {
  struct Case {
    std::int32_t kind, base, second, sudden;
    const char* text;
  };
  // Times are in milliseconds and cut down to whole units: 2400000 gives 40 minutes, while 59999
  // gives 0 minutes and so an empty text. The second value changes meaning with the kind: a count
  // of 40 moves for kind 1, but 10000 ms, shown as 10, for kind 5.
  const Case cases[] = {
      {4, 600000, 0, 0, "10 Minutes per Game"},
      {3, 1200000, 0, 0, "20 Minutes per Game"},
      // A count of one takes the singular.
      {4, 60000, 0, 0, "1 Minute per Game"},
      {1, 2400000, 40, 60000, "40 Moves in 40 Minutes and 1 Sudden Death Minute"},
      {6, 1000, 0, 0, "1 Hourglass Second"},
      {1, 2400000, 40, 0, "40 Moves in 40 Minutes"},
      {1, 7200000, 40, 1800000, "40 Moves in 120 Minutes and 30 Sudden Death Minutes"},
      {5, 300000, 10000, 0, "Fischer 5/10"},
      {6, 30000, 0, 0, "30 Hourglass Seconds"},
      // Nothing to say: no minutes, no moves, an unknown kind.
      {4, 59999, 0, 0, ""},
      {1, 2400000, 0, 0, ""},
      {5, 30000, 5000, 0, ""},
      {6, 999, 0, 0, ""},
      {2, 600000, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TournamentRecord r;
    r.timeControlKind = c.kind;
    r.baseTime = c.base;
    r.secondValue = c.second;
    r.suddenDeath = c.sudden;
    EXPECT_EQ(TimeControlText(r), c.text) << "kind " << c.kind << " base " << c.base;
  }
}

// Records round one of a Swiss of seven: White wins every game.
Tournament SwissOfSevenAfterRoundOne() {
  Tournament t = Made(kSwiss, 7, 3);
  // Round one takes the first GamesPerRound() pairings, so k can start at 0. With an odd field one
  // entrant has no game to record.
  for (int k = 0; k < t.GamesPerRound(); ++k)
    RecordTournamentResult(t, k, kBlackResigned);
  return t;
}

TEST(TournamentPrintReport, SwissLinesFollowTheRoundsWithTheirByes) {
  Tournament t = SwissOfSevenAfterRoundOne();
  const std::vector<std::string> lines = TournamentPrintLines(t, "Club.QVT");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "START");
  EXPECT_EQ(lines.back(), "DONE");
  // These checks go by position, so a line added near the top of the report shifts every index
  // used here and in the round robin test.
  EXPECT_EQ(lines[1], "Tournament Results");
  EXPECT_EQ(lines[2], kLineEnd);
  EXPECT_EQ(lines[3], "Club.QVT");
  EXPECT_EQ(lines[5], "\n.t 20 7 7 7 7 7\nPlayer\tWins\tDraws\tLosses\tGames\tScore\tOPS\t");
  EXPECT_EQ(lines[7], std::string(97, '-'));
  // The printer takes at most 127 bytes a call.
  for (const std::string& line : lines)
    EXPECT_LT(line.size(), 128u) << line;

  // Every round gets its header and bye line, played or not; only played
  // games get a line.
  const auto count = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(count("=== Round "), 3);
  // Seven entrants make three games a round, and only round one has results, hence three rows.
  EXPECT_EQ(count("\n.t 18 5 18\n"), 3);
  const TournamentPlayer* bye = nullptr;
  for (const TournamentPlayer& p : t.players)
    if (p.byeRound == 1) bye = &p;
  ASSERT_NE(bye, nullptr);
  EXPECT_NE(std::find(lines.begin(), lines.end(), bye->Name() + " (Bye)"), lines.end());

  const TournamentPairing& first = t.pairings[0];
  const std::string game = "\n.t 18 5 18\n" + FindTournamentPlayer(t, first.white)->Name() +
                           "\tvs\t" + FindTournamentPlayer(t, first.black)->Name() + "\t- " +
                           GameResultText(kBlackResigned);
  const auto at = std::find(lines.begin(), lines.end(), game);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), kLineEnd);
}

TEST(TournamentPrintReport, StandingsRowsCarryTheOpponentsAverageForARoundRobinToo) {
  Tournament t = Made(kRoundRobin, 3, 1);
  RecordTournamentResult(t, 0, kBlackResigned);
  const std::vector<std::string> lines = TournamentPrintLines(t, "rr.QVT");
  // Rows follow the standings: the winner first with one win of one game.
  const TournamentPairing& p = t.pairings[0];
  const TournamentPlayer* winner = FindTournamentPlayer(t, p.white);
  const TournamentPlayer* loser = FindTournamentPlayer(t, p.black);
  // With a single game played, the average in the last column is just the loser's rating.
  EXPECT_EQ(lines[9], winner->Name() + "\t1\t0\t0\t1\t1.0\t" + std::to_string(loser->rating));
  EXPECT_EQ(lines[10], kLineEnd);
  // A round robin report is expected to have no round header, unlike the Swiss one.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("=== Round 1 ===")), 0);
}

class TournamentScriptUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time from sharing a file.
    path_ = (std::filesystem::temp_directory_path() /
             ("qv_tourn_script_" + std::to_string(getpid()) + ".CSC"))
                .string();
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string path_;
};

TEST_F(TournamentScriptUserTest, HumanEntrantIsWrittenAsTheUser) {
  const Tournament t = Made(kRoundRobin, 3, 1, 1, /*firstHuman=*/1);
  ASSERT_TRUE(WriteTournamentScript(path_, t));
  ASSERT_EQ(ScriptGameCount(path_), 3);
  int userGames = 0;
  for (int i = 0; i < 3; ++i) {
    ScriptGame game;
    ASSERT_TRUE(ReadScriptGame(path_, i, game)) << "game " << i << " reads back";
    EXPECT_NE(game.white, "P1");
    EXPECT_NE(game.black, "P1");
    userGames += (game.white == kScriptUser) + (game.black == kScriptUser);
  }
  // P1 meets each of the two others once, so the user must appear in two of the three games.
  EXPECT_EQ(userGames, 2);
}

}  // namespace
}  // namespace qv
