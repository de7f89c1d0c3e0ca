/*
 * Checks what happens around the games of a tournament: simulated results, points and standings,
 * crosstables and reports, the choice of the next pairing, and the script file that queues a
 * series of games. Random decisions come in through a function argument, so a test can dictate the
 * answers or use a fixed seed and stay repeatable. Most tests record result codes by slot, refresh
 * the standings and then read the outcome, because points and tables are looked at after that
 * update. The script tests work on a file in a scratch folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/profile_ini.h"
#include "tournament_test_support.h"
#include "tournaments/game_script.h"
#include "tournaments/standings.h"
#include "tournaments/tournament_reports.h"

namespace qv {
namespace {

using testing::Made;

// Answers the listed values in turn (each clamped below n).
RandomBelowFn Sequence(std::vector<int> values) {
  // The position is held by a shared pointer because a RandomBelowFn may be copied. Copies then go
  // on through one common sequence instead of each starting over, and the lambda can advance it
  // without being mutable.
  auto at = std::make_shared<std::size_t>(0);
  return [values, at](int n) {
    // The list starts again when it runs out, so a single value answers every draw. An empty list
    // would divide by zero here and must not be passed.
    const int v = values[(*at)++ % values.size()];
    return std::min(v, n - 1);
  };
}

TEST(SimulateGameResult, BandsAndOutcomes) {
  struct Case {
    int white, black;
    std::vector<int> draws;
    int expected;
  };
  // A band is decided before closeness: 701 against 700 differ by one point, yet the higher side
  // wins because they fall into different bands. Within a band the rows sit on both sides of a
  // threshold, as with 300 against 600, where 17, 18 and 19 give the higher side, the lower side
  // and a draw.
  const std::vector<Case> cases = {
      {0, 0, {0}, 3},         {600, 1600, {0}, 2},  // different bands: the higher side
      {701, 700, {0}, 1},                           // 701 is band B, 700 band A
      {1500, 1500, {0}, 1},    // close in band B: p = 50, t = 140, White below 50
      {1500, 1500, {75}, 2},   // Black below 100
      {1500, 1500, {120}, 3},  // the draw band
      {700, 700, {0}, 1},      // band A: t = 120
      {700, 700, {105}, 3},    // band A draws above t - 20
      {300, 600, {17}, 2},     // far apart in band A: the higher side wins below 18
      {300, 600, {18}, 1},     // 18 the lower side
      {300, 600, {19}, 3},     // 19 a draw
      {1600, 2000, {18}, 2},   // band C far apart: higher below 19
      {1600, 2000, {19}, 3},   // 19..23 draws
      {1600, 2000, {24}, 1},   // 24.. the lower side
  };
  for (const Case& c : cases)
    EXPECT_EQ(SimulateGameResult(c.white, c.black, Sequence(c.draws)), c.expected)
        << c.white << "-" << c.black;
  std::set<int> seen;
  const RandomBelowFn random = SeededRandom(11);
  for (int i = 0; i < 400; ++i)
    seen.insert(SimulateGameResult(1600, 1700, random));
  // Over 400 games between close ratings each of the three results must turn up at least once. The
  // fixed seed makes the run the same every time.
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST(TournamentResults, CodesCountPointsAndGames) {
  struct Case {
    int code;
    int whitePoints, blackPoints, whiteWins, blackWins, draws;
  };
  // Several codes share an outcome: 1, 10 and 12 are Black wins, 2, 11 and 13 White wins, and 3, 9
  // and 14 draws. Codes 16 and 17 give neither side points nor a win or draw, but still count as a
  // game.
  const std::vector<Case> cases = {
      {1, 0, 10, 0, 1, 0},  {10, 0, 10, 0, 1, 0}, {12, 0, 10, 0, 1, 0}, {2, 10, 0, 1, 0, 0},
      {11, 10, 0, 1, 0, 0}, {13, 10, 0, 1, 0, 0}, {3, 5, 5, 0, 0, 1},   {9, 5, 5, 0, 0, 1},
      {14, 5, 5, 0, 0, 1},  {17, 0, 0, 0, 0, 0},  {16, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Tournament t = Made(kRoundRobin, 4, 1);
    const TournamentPairing p = t.pairings[0];
    RecordTournamentResult(t, 0, c.code);
    // Entrant numbers start at 1 and the players are still in their original order, so number n is
    // found at index n - 1.
    const TournamentPlayer& w = t.players[p.white - 1u];
    const TournamentPlayer& b = t.players[p.black - 1u];
    EXPECT_EQ(w.points, c.whitePoints) << c.code;
    EXPECT_EQ(b.points, c.blackPoints) << c.code;
    EXPECT_EQ(w.wins, c.whiteWins) << c.code;
    EXPECT_EQ(b.wins, c.blackWins) << c.code;
    EXPECT_EQ(w.draws, c.draws) << c.code;
    // One game for each side, so the sum is 2 even for the codes that award nothing.
    EXPECT_EQ(w.games + b.games, 2) << c.code;
    EXPECT_EQ(t.record.gamesPlayed, 1);
  }
}

TEST(TournamentStandings, TieBreaks) {
  // Round robin: points, then wins; ratings play no part; a human first.
  Tournament rr = Made(kRoundRobin, 4, 1, 1, 4);
  rr.players[0].draws = 2;  // 1.0, no win, best rating
  rr.players[1].wins = 1;   // 1.0 with a win
  rr.players[3].draws = 2;  // 1.0 human, no win
  rr.players[2].draws = 0;
  UpdateStandings(rr, true);
  // The order holds indices into players. Index 1 leads the three on 10 points through its win,
  // index 3 comes before 0 as the human although 0 has the better rating, and index 2 has no
  // points.
  EXPECT_EQ(rr.standingsOrder, (std::vector<int>{1, 3, 0, 2}));

  // Swiss: points, the opponents' average rating, rating, a human first.
  Tournament sw = Made(kSwiss, 6, 3, 1, 6);
  // With equal ratings and no game played, points, opponents' average and rating all tie, which
  // leaves the human rule to decide.
  for (TournamentPlayer& p : sw.players)
    p.rating = 1500;
  sw.players[5].kind = kHumanEntrant;
  UpdateStandings(sw, false);
  // Here the players themselves have been put into standing order, so after such an update an
  // index no longer equals number - 1, and FindTournamentPlayer is the way to reach an entrant.
  EXPECT_EQ(sw.players[0].Name(), "P6") << "equal points and rating: the human first";
}

TEST(TournamentStandings, ByeCountsOnceItsRoundIsOver) {
  Tournament t = Made(kSwiss, 7, 4, 3);
  UpdateStandings(t, true);
  const TournamentPlayer* bye = FindTournamentPlayer(t, 7);
  ASSERT_NE(bye, nullptr);
  EXPECT_EQ(bye->points, 0);
  // Moving currentRound from 0 to 1 ends the first round without playing it. Entrant 7 had the bye
  // in that round, and its 10 points appear only now.
  t.record.currentRound = 1;
  UpdateStandings(t, true);
  EXPECT_EQ(FindTournamentPlayer(t, 7)->points, 10);
  EXPECT_EQ(ResultsRow(t, *FindTournamentPlayer(t, 7)).back(), "*");
}

TEST(TournamentReports, RoundRobinCrosstableCountsDrawsOfEveryKind) {
  Tournament t = Made(kRoundRobin, 3, 3);
  // Play every game: the first cycle decisive, the others drawn by codes 9 and 14.
  for (int s = 0; s < t.GamesTotal(); ++s)
    RecordTournamentResult(t, s, s < 3 ? 2 : (s % 2 ? 9 : 14));
  UpdateStandings(t, true);
  const auto rows = RoundRobinCrosstableRows(t);
  ASSERT_EQ(rows.size(), 3u);
  int total = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Column 0 holds the label, so an entrant's own cell is one to the right of its row index.
    EXPECT_EQ(rows[i][i + 1], "XXX");
    for (std::size_t j = 1; j <= 3; ++j)
      if (j != i + 1) {
        // Three cycles mean that two entrants meet three times, which is the number after the
        // slash.
        EXPECT_TRUE(rows[i][j].ends_with("/3")) << rows[i][j];
      }
    // Turns a printed total such as "3.5" back into tenths: 3 * 10 from the whole part plus 5 from
    // the character after the point. This relies on a whole part of one digit, and nobody here
    // plays more than 6 games.
    total += std::stoi(rows[i][4]) * 10 + (rows[i][4][2] - '0');
  }
  EXPECT_EQ(total, 90) << "nine games, ten tenths each";

  std::string text;
  AppendRoundRobinCrosstableText(t, text);
  EXPECT_NE(text.find("1.P"), std::string::npos);
  EXPECT_NE(text.find("\t\t"), std::string::npos) << "short labels get a second tab";
  EXPECT_NE(text.find("  XXX  "), std::string::npos);
}

TEST(TournamentReports, UnplayedSwissGameShowsZeroAndCountsNoGame) {
  Tournament t = Made(kSwiss, 6, 3, 2);
  RecordTournamentResult(t, 0, 2);
  UpdateStandings(t, true);
  const auto rows = SwissCrosstableRows(t);
  int counted = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_TRUE(row[1].ends_with(":1") || row[1].ends_with(":0"));
    counted += row[2].back() - '0';
  }
  // One game has been recorded, so only its two entrants show a game; pairings that are set but
  // not yet played add nothing.
  EXPECT_EQ(counted, 2);

  const std::string report = TournamentReportText(t);
  EXPECT_NE(report.find("=== Round 1 ==="), std::string::npos);
  EXPECT_NE(report.find("   OPS   Bye"), std::string::npos);
}

TEST(TournamentReports, HiddenComputersReadUnknownUntilTheLastRound) {
  Tournament t = Made(kRoundRobin, 3, 1, 1, 1);
  t.record.hiddenOpponents = 1;
  EXPECT_EQ(ReportName(t, t.players[0]), "P1");
  EXPECT_EQ(ReportName(t, t.players[1]), "Unknown");
  // Reaching the last round lifts the hiding, while the human's own name was readable before.
  t.record.currentRound = t.record.rounds;
  EXPECT_EQ(ReportName(t, t.players[1]), "P2");
}

TEST(TournamentFlow, FindNextPairingHasAFoundFlag) {
  Tournament t = Made(kRoundRobin, 4, 1, 1, 1);
  // The human is in three games; the others are computer games.
  NextPairing next = FindNextPairing(t);
  EXPECT_TRUE(next.found);
  const TournamentPairing& due = t.pairings[static_cast<std::size_t>(next.pairing)];
  // Entrant 1 is the human, so the pairing offered must be one between two computers.
  EXPECT_NE(due.white, 1);
  EXPECT_NE(due.black, 1);

  // A game to resume at slot 0 is found, not mistaken for "none".
  t.pairings[0].result = 0;
  next = FindNextPairing(t);
  EXPECT_TRUE(next.found);
  EXPECT_EQ(next.pairing, 0);

  // Only games with the human left: not found, an unplayed one is chosen.
  for (int s = 0; s < t.GamesTotal(); ++s) {
    TournamentPairing& p = t.pairings[static_cast<std::size_t>(s)];
    // The human's games get -2, the mark of an unplayed game, and the rest count as won by White,
    // so no computer game is left to find.
    p.result = p.white == 1 || p.black == 1 ? -2 : 2;
  }
  next = FindNextPairing(t);
  EXPECT_FALSE(next.found);
  // The index is usable even when found is false: it points at one of the human's unplayed games.
  // Callers have to test the flag, not the index.
  EXPECT_EQ(t.pairings[static_cast<std::size_t>(next.pairing)].result, -2);
}

TEST(TournamentFlow, PlaceMessagesRoundTagsAndPgnPaths) {
  EXPECT_EQ(TournamentOverMessage(-1), "The tournament is over.");
  EXPECT_EQ(TournamentOverMessage(2),
            "The tournament is over.\r\nCongratulations!\r\nYou placed 2nd.");
  EXPECT_EQ(TournamentOverMessage(4), "The tournament is over!\r\n Your place is 4.");
  Tournament t = Made(kRoundRobin, 5, 2);
  // Five entrants play 10 games per cycle, so slot 11 is the second game of cycle 2. For the Swiss
  // of six below, a round has 3 games and slot 4 is the second game of round 2.
  EXPECT_EQ(RoundTagText(t, 11), "2, Game 2");
  Tournament s = Made(kSwiss, 6, 3);
  EXPECT_EQ(RoundTagText(s, 4), "2, Game 2");
  EXPECT_EQ(TournamentPgnPath("/u", "/t/Club.QVT", false), "/u/Club.PGN");
  // Only the .QVT ending is replaced; another extension stays as part of the name. The folder
  // comes from the first argument, not from the tournament's path.
  EXPECT_EQ(TournamentPgnPath("/u", "3.dat", false), "/u/3.dat.PGN");
  EXPECT_EQ(TournamentPgnPath("/u", "x", true), "/u/Autotest.PGN");

  Tournament placed = Made(kRoundRobin, 4, 1, 1, 2);
  RecordTournamentResult(placed, 0, 9);
  EXPECT_EQ(TournamentPlaceOfUser(placed, "nobody").place, -1);
  EXPECT_GE(TournamentPlaceOfUser(placed, "P2").place, 1);
}

TEST(TournamentFlow, CreateTournamentRefusesFieldsOutsideTheLimits) {
  struct Case {
    std::uint32_t kind;
    int players, rounds, text;
  };
  // The rows lie just outside the limits: 33 entrants for a round robin, and 5 and 129 for a
  // Swiss. The last row has an allowed 32 entrants, but 100 cycles of 32 * 31 / 2 = 496 games make
  // 49600, which is refused under its own number.
  const std::vector<Case> cases = {
      {kRoundRobin, 1, 1, 576}, {kRoundRobin, 33, 1, 569},     {kSwiss, 5, 3, 571},
      {kSwiss, 129, 3, 59962},  {kRoundRobin, 32, 100, 59963},
  };
  for (const Case& c : cases) {
    TournamentRecord settings;
    settings.kind = c.kind;
    settings.rounds = c.rounds;
    Tournament t = Made(kRoundRobin, 3, 1);
    const Tournament before = t;
    int text = 0;
    EXPECT_FALSE(
        CreateTournament(t, settings, testing::Entrants(c.players), SeededRandom(1), text));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(t.players, before.players);
  }
}

class GameScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qv_script_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    path_ = TournamentScriptPath(dir_.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(GameScriptTest, SeriesContinuesWithTheFirstGameWithoutAResult) {
  EXPECT_TRUE(path_.ends_with("/tournamentroom2.CSC"));
  ScriptGame game;
  // No script has been written yet, and the read still succeeds, filling in the default values
  // checked below.
  EXPECT_TRUE(ReadScriptGame(path_, 0, game));
  EXPECT_EQ(game.type, 1);
  EXPECT_EQ(game.timeKind, 4);
  EXPECT_EQ(game.baseTime, 10);
  EXPECT_EQ(game.white, "USER");

  ASSERT_TRUE(WriteScriptHeader(path_, 1, 4, 60000, 0));
  ASSERT_TRUE(AppendScriptGame(path_, "Alpha", "Beta"));
  ASSERT_TRUE(AppendScriptGame(path_, "Beta", "Gamma"));
  ASSERT_TRUE(AppendScriptGame(path_, "Gamma", "Alpha"));
  EXPECT_EQ(ScriptGameCount(path_), 3);
  // Results go to games 0 and 2, leaving a gap. The search must return game 1, the first without a
  // result, rather than continue after the last one played.
  ASSERT_TRUE(WriteScriptResult(path_, 0, 2));
  ASSERT_TRUE(WriteScriptResult(path_, 2, 9));
  ASSERT_TRUE(ReadNextScriptGame(path_, game));
  EXPECT_EQ(game.index, 1);
  EXPECT_EQ(game.white, "Beta");
  // Fills that same game 1, so the series is complete and both calls below have nothing left to
  // work on.
  ASSERT_TRUE(WriteNextScriptResult(path_, 1));
  EXPECT_FALSE(ReadNextScriptGame(path_, game));
  EXPECT_FALSE(WriteNextScriptResult(path_, 1));
}

TEST_F(GameScriptTest, NamesThatAreNotPlainAreRefused) {
  WriteProfileString(path_, "Script", "NumGames", "1");
  // The name is written straight into the profile because AppendScriptGame would refuse it; this
  // way the check made on reading is tested by itself.
  WriteProfileString(path_, "Game0", "White", "../../etc/passwd");
  ScriptGame game;
  EXPECT_FALSE(ReadScriptGame(path_, 0, game));
  EXPECT_FALSE(AppendScriptGame(path_, "a/b", "Beta"));
  WriteProfileString(path_, "Script", "NumGames", "2000000000");
  // A count taken from the file is capped, so a huge number cannot drive a loop over the games.
  EXPECT_EQ(ScriptGameCount(path_), kMaxScriptGames);
}

TEST_F(GameScriptTest, TournamentScriptAppendsPairedGamesOnly) {
  ASSERT_TRUE(AppendScriptGame(path_, "Old1", "Old2"));
  ASSERT_TRUE(AppendScriptGame(path_, "Old2", "Old1"));
  const Tournament swiss = Made(kSwiss, 6, 3);  // only round 1 is paired
  ASSERT_TRUE(WriteTournamentScript(path_, swiss));
  // The two games already in the script stay, and 3 of the 9 Swiss slots are added, those of round
  // 1.
  EXPECT_EQ(ScriptGameCount(path_), 2 + 3);
  EXPECT_EQ(GetProfileInt(path_, "Script", "Type", 0), 1);
  EXPECT_EQ(GetProfileInt(path_, "Script", "BaseTime", 0), 600000);
  const TournamentPlayer* w = FindTournamentPlayer(swiss, swiss.pairings[0].white);
  // The old games occupy Game0 and Game1, so pairing 0 becomes Game2 and the last paired game
  // Game4. Game5 would be an unpaired slot and must be absent, which is why the default comes
  // back.
  EXPECT_EQ(GetProfileString(path_, "Game2", "White", ""), w->Name());
  EXPECT_EQ(GetProfileString(path_, "Game5", "White", "none"), "none");
}

}  // namespace
}  // namespace qv
