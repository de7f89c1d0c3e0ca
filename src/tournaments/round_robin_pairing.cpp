// Round-robin schedules from the Berger tables.
#include <memory>

#include "tournaments/tournament_pairing.h"

namespace qv {

namespace {

// Fills entries 1..c of one round (entries[0] unused) for round r of the
// table of n entrants, m = 2c.
void BuildRoundRobinRound(int n, int r, int c, std::vector<std::pair<int, int>>& entries) {
  const int length = 2 * c - 1;
  const int a = ((r - 1) % length) + 1;
  int k = (a + 1) / 2 + 1;
  int l = a / 2 + c + 1;
  const int shift = n % 2 == 0 ? 1 : 0;
  int p1 = (a % 2 == 1 ? 1 : c - 1) + shift;
  int p2 = (a % 2 == 1 ? c - 1 : 1) + shift;
  for (int i = 0; i < c - 1; ++i) {
    if (k == 2 * c) k = 1;
    if (l == 2 * c) l = 1;
    if (a % 2 == 1) {
      entries[p1++].first = k;
      entries[p2--].second = l;
    } else {
      entries[p1--].second = k;
      entries[p2++].first = l;
    }
    ++k;
    ++l;
  }
  for (int i = 1; i <= c; ++i)
    std::swap(entries[i].first, entries[i].second);
  const int fixed = a % 2 == 1 ? a / 2 + 1 : a / 2 + c;
  if (n % 2 == 1)
    entries[c] = {fixed, 0};
  else
    entries[1] = a % 2 == 1 ? std::pair{2 * c, fixed} : std::pair{fixed, 2 * c};
}

class RoundRobinPairer final : public TournamentPairer {
 public:
  PairingOutcome Start(Tournament& t, const RandomBelowFn& random) const override {
    BuildRoundRobinSchedule(t, random);
    return PairingOutcome::kPaired;
  }
  PairingOutcome NextRound(Tournament&, const RandomBelowFn&) const override {
    return PairingOutcome::kNothingToPair;
  }
};

}  // namespace

std::vector<std::pair<int, int>> RoundRobinCycleTable(int n) {
  std::vector<std::pair<int, int>> table;
  if (n < 2) return table;
  const int m = n % 2 == 0 ? n : n + 1;
  const int c = m / 2;
  for (int r = 1; r <= m - 1; ++r) {
    std::vector<std::pair<int, int>> entries(c + 1, {0, 0});
    BuildRoundRobinRound(n, r, c, entries);
    table.insert(table.end(), entries.begin() + 1, entries.end());
  }
  return table;
}

void BuildRoundRobinSchedule(Tournament& t, const RandomBelowFn& random) {
  const int n = t.PlayerCount();
  const auto table = RoundRobinCycleTable(n);
  int flip = random(2);
  int slot = 0;
  for (int cycle = 0; cycle < t.record.rounds; ++cycle) {
    for (const auto& [first, second] : table) {
      if (first == 0 || second == 0 || first > n || second > n) continue;
      if (slot >= t.GamesTotal()) return;
      if (flip == 1)
        SetPairing(t, second, first, slot);
      else
        SetPairing(t, first, second, slot);
      ++slot;
    }
    flip = 1 - flip;
  }
}

const TournamentPairer& RoundRobinPairerInstance() {
  static const RoundRobinPairer pairer;
  return pairer;
}

}  // namespace qv
