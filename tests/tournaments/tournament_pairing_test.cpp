#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tournament_test_support.h"
#include "tournaments/standings.h"
#include "tournaments/tournament_pairing.h"

namespace qv {
namespace {

using testing::Made;

// A random source that answers the same value every time (clamped to n - 1).
RandomBelowFn Always(int value) {
  return [value](int n) { return n <= 0 ? 0 : std::min(value, n - 1); };
}

using Round = std::vector<std::pair<int, int>>;  // (White, Black) as FIDE prints them

// FIDE's Berger tables as printed in the handbook.
const std::map<int, std::vector<Round>> kFideBerger = {
    {4, {{{1, 4}, {2, 3}}, {{4, 3}, {1, 2}}, {{2, 4}, {3, 1}}}},
    {6,
     {{{1, 6}, {2, 5}, {3, 4}},
      {{6, 4}, {5, 3}, {1, 2}},
      {{2, 6}, {3, 1}, {4, 5}},
      {{6, 5}, {1, 4}, {2, 3}},
      {{3, 6}, {4, 2}, {5, 1}}}},
    {8,
     {{{1, 8}, {2, 7}, {3, 6}, {4, 5}},
      {{8, 5}, {6, 4}, {7, 3}, {1, 2}},
      {{2, 8}, {3, 1}, {4, 7}, {5, 6}},
      {{8, 6}, {7, 5}, {1, 4}, {2, 3}},
      {{3, 8}, {4, 2}, {5, 1}, {6, 7}},
      {{8, 7}, {1, 6}, {2, 5}, {3, 4}},
      {{4, 8}, {5, 3}, {6, 2}, {7, 1}}}},
};

// The Berger rule the tables follow, for the sizes not printed above: in round
// r the player x with 2x = r + 1 (mod m - 1) meets m (x White in odd rounds);
// board k pairs x + (k - 1) with x - (k - 1); of two players i < j, i has White
// when j - i is odd.
std::vector<Round> BergerByRule(int m) {
  std::vector<Round> rounds;
  const int mod = m - 1;
  const auto wrap = [mod](int v) { return ((v - 1) % mod + mod) % mod + 1; };
  for (int r = 1; r <= mod; ++r) {
    int x = 1;
    while ((2 * x) % mod != (r + 1) % mod)
      ++x;
    Round round = {r % 2 == 1 ? std::pair{x, m} : std::pair{m, x}};
    for (int k = 2; k <= m / 2; ++k) {
      const int a = wrap(x + k - 1);
      const int b = wrap(x - (k - 1));
      const int i = std::min(a, b);
      const int j = std::max(a, b);
      round.push_back((j - i) % 2 == 1 ? std::pair{i, j} : std::pair{j, i});
    }
    rounds.push_back(round);
  }
  return rounds;
}

// The schedule's pairings with White first, one cycle, as (White, Black).
std::vector<std::pair<int, int>> Cycle(const Tournament& t, int cycle) {
  std::vector<std::pair<int, int>> games;
  const int g = t.GamesPerCycle();
  for (int s = cycle * g; s < (cycle + 1) * g; ++s)
    games.emplace_back(t.pairings[static_cast<std::size_t>(s)].white,
                       t.pairings[static_cast<std::size_t>(s)].black);
  return games;
}

TEST(RoundRobinSchedule, RuleOracleAgreesWithThePrintedTables) {
  for (const auto& [m, rounds] : kFideBerger)
    EXPECT_EQ(BergerByRule(m), rounds) << m;
}

TEST(RoundRobinSchedule, FollowsFideBergerTablesForThreeToSixteenEntrants) {
  for (int n = 3; n <= 16; ++n) {
    SCOPED_TRACE(n);
    const int m = n % 2 == 0 ? n : n + 1;
    const auto berger = kFideBerger.contains(m) ? kFideBerger.at(m) : BergerByRule(m);
    std::vector<std::pair<int, int>> expected;
    for (const Round& round : berger)
      for (const auto& [w, b] : round)
        if (w <= n && b <= n) expected.emplace_back(w, b);

    // A start colour of 1 gives FIDE's colours, 0 exchanges every pairing;
    // the second cycle exchanges them again.
    for (int flip : {1, 0}) {
      Tournament t = Made(kRoundRobin, n, 2);
      for (auto& p : t.pairings)
        p = TournamentPairing{};
      BuildRoundRobinSchedule(t, Always(flip));
      std::vector<std::pair<int, int>> exchanged;
      for (const auto& [w, b] : expected)
        exchanged.emplace_back(b, w);
      EXPECT_EQ(Cycle(t, 0), flip == 1 ? expected : exchanged);
      EXPECT_EQ(Cycle(t, 1), flip == 1 ? exchanged : expected);
    }
  }
}

TEST(RoundRobinSchedule, CycleTableHoldsTheByeOfOddCounts) {
  // Five entrants: the table of six with player 6 as the bye, stored (player, 0).
  const std::vector<std::pair<int, int>> five = {{5, 2}, {4, 3}, {1, 0}, {3, 5}, {2, 1},
                                                 {4, 0}, {1, 3}, {5, 4}, {2, 0}, {4, 1},
                                                 {3, 2}, {5, 0}, {2, 4}, {1, 5}, {3, 0}};
  EXPECT_EQ(RoundRobinCycleTable(5), five);
  const Tournament t = Made(kRoundRobin, 5, 2);
  EXPECT_EQ(t.GamesTotal(), 20);
  EXPECT_EQ(t.pairings[10].white, t.pairings[0].black);
  EXPECT_EQ(t.pairings[10].black, t.pairings[0].white);
  for (const auto& p : t.pairings)
    EXPECT_TRUE(p.IsPaired());
}

TEST(RoundRobinSchedule, PairingTextsNameBothSidesOrHideComputers) {
  Tournament t = Made(kRoundRobin, 4, 1);
  const TournamentPairing& p = t.pairings[0];
  EXPECT_EQ(PairingTextOf(t, 0),
            "P" + std::to_string(p.white) + "\t vs P" + std::to_string(p.black));
  t.record.hiddenOpponents = 1;
  SetPairing(t, 1, 2, 0);
  EXPECT_EQ(PairingTextOf(t, 0), "Unknown\t vs Unknown");
}

TEST(SwissPairing, ColourPreferenceTable) {
  struct Case {
    std::vector<bool> whites;  // the entrant's colours in game order, true for White
    std::uint32_t expected;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{true}, 2},
      {{false}, 1},
      {{true, false}, 1},
      {{false, true}, 2},
      {{true, true}, 2},
      {{true, true, true}, 2 | kStrongColour},
      {{false, false}, 1 | kStrongColour},
      {{true, true, false, true, true}, 2 | kStrongColour},
  };
  for (const Case& c : cases) {
    Tournament t = Made(kSwiss, 6, 5);
    for (std::size_t g = 0; g < c.whites.size(); ++g) {
      t.pairings[g].white = c.whites[g] ? 1 : static_cast<std::uint8_t>(2 + g % 4);
      t.pairings[g].black = c.whites[g] ? static_cast<std::uint8_t>(2 + g % 4) : 1;
      t.pairings[g].result = 9;
    }
    for (std::size_t g = c.whites.size(); g < t.pairings.size(); ++g)
      t.pairings[g] = TournamentPairing{};
    EXPECT_EQ(ColourPreference(t, 1), c.expected) << c.whites.size();
  }
}

TEST(SwissPairing, CompatibilityGivesPreferencesTheirColours) {
  struct Case {
    std::uint32_t a, b;
    int round;
    std::uint32_t expected;  // 0 when they may not meet; random side answers 0
  };
  const std::vector<Case> cases = {
      {1, 2, 1, 4 | kFirstWhite},
      {2, 1, 1, 4 | kFirstBlack},
      {0, 1, 1, 4 | kFirstBlack},
      {0, 2, 1, 4 | kFirstWhite},  // the other wants Black, so the first gets White
      {2 | kStrongColour, 2 | kStrongColour, 1, 0},
      {1, 1, 2, 2 | kFirstBlack},
      {2, 2, 1, 1 | kFirstBlack},
      {1, 1, 1, 0 | kFirstBlack},
      {1 | kStrongColour, 1, 1, kFirstWhite},
      {1, 1 | kStrongColour, 1, kFirstBlack},
      {2, 2 | kStrongColour, 2, 2 | kFirstWhite},
  };
  for (const Case& c : cases) {
    Tournament t = Made(kSwiss, 6, 5);
    t.record.currentRound = c.round;
    for (TournamentPlayer& p : t.players)
      p.paired = 0;
    t.players[0].colourPreference = c.a;
    t.players[1].colourPreference = c.b;
    EXPECT_EQ(PairingCompatibility(t, t.players[0].number, t.players[1].number, Always(0)),
              c.expected)
        << c.a << " " << c.b;
  }
  Tournament t = Made(kSwiss, 6, 5);
  EXPECT_EQ(PairingCompatibility(t, 1, 1, Always(0)), 0u);
  EXPECT_EQ(PairingCompatibility(t, 1, 7, Always(0)), 0u);
}

TEST(SwissPairing, FirstRoundOfSevenPairsTheHalvesAndGivesTheLastTheBye) {
  const Tournament t = Made(kSwiss, 7, 4, 3);
  ASSERT_EQ(t.GamesTotal(), 12);
  EXPECT_EQ(t.record.roundsPaired, 1);
  std::set<bool> firstWhite;
  for (int board = 0; board < 3; ++board) {
    const TournamentPairing& p = t.pairings[static_cast<std::size_t>(board)];
    const std::set<int> pair = {p.white, p.black};
    EXPECT_EQ(pair, (std::set<int>{board + 1, board + 4}));
    firstWhite.insert(p.white == board + 1);
  }
  EXPECT_EQ(t.pairings[0].white == 1, t.pairings[2].white == 3);
  EXPECT_NE(t.pairings[0].white == 1, t.pairings[1].white == 2);
  EXPECT_EQ(t.players[6].byeRound, 1);
  EXPECT_FALSE(t.pairings[3].IsPaired());
}

// Plays a whole Swiss tournament with decided results and checks every round:
// one game or the bye for each entrant, no pairing repeated within a cycle of
// n - 1 rounds, and no entrant more than two Blacks or three Whites ahead.
void CheckSwissTournament(int n, std::uint32_t seed) {
  SCOPED_TRACE(::testing::Message() << n << " entrants, seed " << seed);
  const int rounds = std::max(3, std::min(n - 3, 7));
  Tournament t = Made(kSwiss, n, rounds, seed);
  const RandomBelowFn random = SeededRandom(seed * 7919u);
  const int perRound = n / 2;
  std::map<int, int> byes;
  for (int round = 0; round < rounds; ++round) {
    ASSERT_EQ(t.record.roundsPaired, round + 1);
    std::map<int, int> seen;
    for (int b = 0; b < perRound; ++b) {
      const TournamentPairing& p = t.pairings[static_cast<std::size_t>(round * perRound + b)];
      ASSERT_TRUE(p.IsPaired());
      ++seen[p.white];
      ++seen[p.black];
      const int cycleStart = (round / (n - 1)) * (n - 1) * perRound;
      for (int s = cycleStart; s < round * perRound; ++s) {
        const TournamentPairing& q = t.pairings[static_cast<std::size_t>(s)];
        EXPECT_FALSE((q.white == p.white && q.black == p.black) ||
                     (q.white == p.black && q.black == p.white));
      }
    }
    for (const TournamentPlayer& p : t.players) {
      const int games = seen.contains(p.number) ? seen[p.number] : 0;
      if (p.byeRound == round + 1) {
        EXPECT_EQ(games, 0);
        EXPECT_EQ(++byes[p.number], 1) << "a second bye";
      } else {
        EXPECT_EQ(games, 1) << "entrant " << p.number << " round " << round + 1;
      }
    }
    EXPECT_EQ(static_cast<int>(seen.size()) + n % 2, n);
    for (int b = 0; b < perRound; ++b) {
      const int slot = round * perRound + b;
      RecordTournamentResult(t, slot, SimulatedResultCode(t, slot, random));
    }
    for (const TournamentPlayer& p : t.players) {
      int whites = 0;
      int blacks = 0;
      for (const TournamentPairing& q : t.pairings) {
        whites += q.white == p.number && q.result > 0;
        blacks += q.black == p.number && q.result > 0;
      }
      EXPECT_LE(blacks - whites, 2);
      EXPECT_LE(whites - blacks, 3);
    }
    const RoundStep step = AdvanceTournamentRound(t, random);
    ASSERT_EQ(step, round + 1 == rounds ? RoundStep::kOver : RoundStep::kNextRoundPaired);
  }
  int points = 0;
  UpdateStandings(t, true);
  for (const TournamentPlayer& p : t.players)
    points += p.points;
  EXPECT_EQ(points, 10 * (perRound * rounds + static_cast<int>(byes.size())));
}

TEST(SwissPairing, SeededTournamentsKeepThePairingRules) {
  for (int n : {6, 7, 9, 12, 16, 25, 33, 64, 127, 128})
    for (std::uint32_t seed = 1; seed <= (n > 64 ? 2u : 6u); ++seed)
      CheckSwissTournament(n, seed);
}

TEST(SwissPairing, ARoundThatCannotBePairedIsReportedAndLeftUnpaired) {
  // Six entrants in round 5 of a cycle in which every pair met but 1-2, 1-3
  // and 1-4: entrants 5 and 6 have nobody left to meet.
  Tournament t = Made(kSwiss, 6, 5);
  t.pairings.clear();
  for (int a = 1; a <= 6; ++a)
    for (int b = a + 1; b <= 6; ++b)
      if (!(a == 1 && b <= 4))
        t.pairings.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), 9});
  ASSERT_EQ(t.pairings.size(), 12u);
  t.pairings.resize(15, TournamentPairing{});
  t.texts.resize(15);
  for (TournamentPlayer& p : t.players) {
    p.games = 4;
    p.draws = 4;
  }
  t.record.gamesPlayed = 12;
  t.record.currentRound = 4;
  t.record.roundsPaired = 4;
  EXPECT_EQ(PairSwissRound(t, SeededRandom(5)), PairingOutcome::kCannotPair);
  EXPECT_EQ(t.record.roundsPaired, 4);
  for (std::size_t s = 12; s < 15; ++s)
    EXPECT_FALSE(t.pairings[s].IsPaired());
}

}  // namespace
}  // namespace qv
