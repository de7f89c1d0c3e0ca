/*
 * Turns each entrant's wins, draws and bye into points and puts the entrants in order.
 * UpdateStandings does both, and StandingsList then reads the result through standingsOrder. For
 * Swiss the entries of t.players themselves move, so an index or pointer taken earlier may refer
 * to another entrant afterwards; a round robin moves only the indexes. The comparators try one key
 * after another and go on to the next only on a tie.
 */
#include "tournaments/standings.h"

#include <algorithm>
#include <numeric>

namespace qv {

namespace {

// Gives -1 when x is larger, so Descending(20, 15) is -1. A tie gives 0, which lets the callers'
// if fall through to their next key.
int Descending(long long x, long long y) {
  return x > y ? -1 : (x < y ? 1 : 0);
}

// A human entrant ranks before a computer; two computers are equal.
int HumanFirst(const TournamentPlayer& x, const TournamentPlayer& y) {
  if (!x.IsComputer() && y.IsComputer()) return -1;
  if (x.IsComputer() && !y.IsComputer()) return 1;
  return 0;
}

}  // namespace

int AverageOpponentRating(const Tournament& t, const TournamentPlayer& p) {
  if (p.games <= 0) return 0;
  long long sum = 0;
  for (const TournamentPairing& pairing : t.pairings) {
    // Every stored result counted a game for both entrants.
    if (!pairing.IsPaired() || pairing.result <= 0) continue;
    // Stays 0 for a game the entrant did not play; entrant numbers start at 1, so 0 adds nothing
    // to the sum.
    int opponent = 0;
    if (pairing.white == p.number) opponent = pairing.black;
    if (pairing.black == p.number) opponent = pairing.white;
    if (const TournamentPlayer* o = opponent ? FindTournamentPlayer(t, opponent) : nullptr)
      sum += o->rating;
  }
  // Integer division drops the fraction: opponents of 1500 and 1601 over 2 games average 1550.
  return static_cast<int>(sum / p.games);
}

int CompareStandings(const TournamentPlayer* x, const TournamentPlayer* y) {
  if (x == nullptr) return 1;
  if (y == nullptr) return -1;
  if (int c = Descending(x->points, y->points)) return c;
  if (int c = Descending(x->rating, y->rating)) return c;
  return HumanFirst(*x, *y);
}

// Walks all pairings twice per call when points tie. UpdateStandings sorts by the same keys with
// averages taken beforehand, so a change to the key order belongs in both places.
int CompareStandingsWithOpposition(const Tournament& t, const TournamentPlayer* x,
                                   const TournamentPlayer* y) {
  if (x == nullptr) return 1;
  if (y == nullptr) return -1;
  if (int c = Descending(x->points, y->points)) return c;
  if (int c = Descending(AverageOpponentRating(t, *x), AverageOpponentRating(t, *y))) return c;
  if (int c = Descending(x->rating, y->rating)) return c;
  return HumanFirst(*x, *y);
}

int CompareRoundRobinStandings(const TournamentPlayer& x, const TournamentPlayer& y) {
  if (int c = Descending(x.points, y.points)) return c;
  // Two wins and four draws both make 20 points; the entrant with the two wins ranks first.
  if (int c = Descending(x.wins, y.wins)) return c;
  return HumanFirst(x, y);
}

void UpdateStandings(Tournament& t, bool withOpposition) {
  for (TournamentPlayer& p : t.players) {
    // Computed afresh from the counters, so repeated calls do not add up: 3 wins and 1 draw give
    // 35.
    p.points = p.wins * 10 + p.draws * 5;
    // Pairing sets byeRound to currentRound + 1, so the bye pays its 10 points only once
    // currentRound has moved past that round.
    if (p.byeRound > 0 && t.record.currentRound >= p.byeRound) p.points += 10;
  }
  if (t.IsSwiss()) {
    if (withOpposition) {
      // The averages depend on ratings only, so they are taken once.
      std::vector<std::pair<int, TournamentPlayer>> keyed;
      for (const TournamentPlayer& p : t.players)
        keyed.emplace_back(AverageOpponentRating(t, p), p);
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (int c = Descending(a.second.points, b.second.points)) return c < 0;
        if (int c = Descending(a.first, b.first)) return c < 0;
        if (int c = Descending(a.second.rating, b.second.rating)) return c < 0;
        return HumanFirst(a.second, b.second) < 0;
      });
      for (std::size_t i = 0; i < keyed.size(); ++i)
        t.players[i] = std::move(keyed[i].second);
    } else {
      std::stable_sort(t.players.begin(), t.players.end(),
                       [](const TournamentPlayer& a, const TournamentPlayer& b) {
                         return CompareStandings(&a, &b) < 0;
                       });
    }
    // The array is already sorted here, so the order is simply 0, 1, 2 and so on.
    t.standingsOrder.resize(t.players.size());
    std::iota(t.standingsOrder.begin(), t.standingsOrder.end(), 0);
    return;
  }
  t.standingsOrder.resize(t.players.size());
  // Starting again from index order makes full ties fall to the lower index, not to the previous
  // standings.
  std::iota(t.standingsOrder.begin(), t.standingsOrder.end(), 0);
  std::stable_sort(t.standingsOrder.begin(), t.standingsOrder.end(), [&](int a, int b) {
    return CompareRoundRobinStandings(t.players[a], t.players[b]) < 0;
  });
}

std::vector<const TournamentPlayer*> StandingsList(const Tournament& t) {
  std::vector<const TournamentPlayer*> list;
  // Sizes differ when the order has not been built for the present entrants; the array order then
  // serves instead.
  if (t.standingsOrder.size() == t.players.size()) {
    for (int i : t.standingsOrder)
      list.push_back(&t.players[static_cast<std::size_t>(i)]);
  } else {
    for (const TournamentPlayer& p : t.players)
      list.push_back(&p);
  }
  return list;
}

}  // namespace qv
