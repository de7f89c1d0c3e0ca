// Swiss pairing: the first round by rating halves, later rounds by score
// groups with colour allocation, repaired by random swaps of neighbours with
// equal points, and a random pairing as the last resort. Every loop is bounded
// by counts of the entrants; a round that cannot be paired is reported.
#include <algorithm>

#include "tournaments/standings.h"
#include "tournaments/tournament_pairing.h"

namespace qv {

namespace {

// The slots of the round being paired.
int RoundFirstSlot(const Tournament& t) {
  return t.GamesPerRound() * t.record.currentRound;
}

// Who met whom in the current cycle of n - 1 rounds: a repeat is refused
// within a cycle. Taken once per round, as the slots do not change meanwhile.
class CycleMeetings {
 public:
  explicit CycleMeetings(const Tournament& t) : n_(t.PlayerCount()), met_((n_ + 1) * (n_ + 1), 0) {
    const int played = std::min(t.record.gamesPlayed, t.GamesTotal());
    const int cycleRound = n_ > 1 ? t.record.currentRound % (n_ - 1) : 0;
    const int from = std::max(0, played - cycleRound * t.GamesPerRound());
    for (int s = from; s < played; ++s) {
      const TournamentPairing& p = t.pairings[static_cast<std::size_t>(s)];
      if (p.white > n_ || p.black > n_) continue;
      met_[p.white * (n_ + 1) + p.black] = met_[p.black * (n_ + 1) + p.white] = 1;
    }
  }
  bool Met(int a, int b) const { return met_[static_cast<std::size_t>(a * (n_ + 1) + b)] != 0; }

 private:
  int n_;
  std::vector<std::uint8_t> met_;
};

// The compatibility word of two entrants of the list.
std::uint32_t Compatibility(const Tournament& t, const CycleMeetings& meetings,
                            const TournamentPlayer& pa, const TournamentPlayer& pb,
                            const RandomBelowFn& random) {
  const int n = t.PlayerCount();
  const int a = pa.number;
  const int b = pb.number;
  if (a < 1 || a > n || b < 1 || b > n || a == b) return 0;
  if (pa.paired || pb.paired || meetings.Met(a, b)) return 0;
  const std::uint32_t wantA = pa.colourPreference & 0xFF;
  const std::uint32_t wantB = pb.colourPreference & 0xFF;
  const bool strongA = (pa.colourPreference & kStrongColour) != 0;
  const bool strongB = (pb.colourPreference & kStrongColour) != 0;
  if (wantA != wantB) {
    // The entrant with a preference gets its colour; a due White for one side
    // is a due Black for the other.
    const bool aWhite = wantA == 1 || wantB == 2;
    return 4 | (aWhite ? kFirstWhite : kFirstBlack);
  }
  if (strongA && strongB) return 0;
  const std::uint32_t quality = t.record.currentRound % 2 == 0 ? 2 : (wantA == 1 ? 0 : 1);
  if (strongA) return quality | (wantA == 1 ? kFirstWhite : kFirstBlack);
  if (strongB) return quality | (wantB == 1 ? kFirstBlack : kFirstWhite);
  return quality | (random(2) == 1 ? kFirstWhite : kFirstBlack);
}

bool AllPaired(const Tournament& t) {
  return std::all_of(t.players.begin(), t.players.end(),
                     [](const TournamentPlayer& p) { return p.paired != 0; });
}

// Every entrant loses its pairing of this round but the bye; the round's slots
// become free again.
void ResetRoundPairings(Tournament& t) {
  for (TournamentPlayer& p : t.players) {
    if (p.byeRound != t.record.currentRound + 1) {
      p.paired = 0;
      p.opponent = 0;
      p.colour = 0;
    }
  }
  for (int s = RoundFirstSlot(t); s < t.GamesTotal(); ++s) {
    t.pairings[static_cast<std::size_t>(s)].white = 0;
    t.pairings[static_cast<std::size_t>(s)].black = 0;
  }
}

// Pairs p and q with the colours of the compatibility word into the round's
// first free slot; false when the round has no free slot.
bool Pair(Tournament& t, TournamentPlayer& p, TournamentPlayer& q, std::uint32_t f) {
  const int last = std::min(t.GamesTotal(), RoundFirstSlot(t) + t.GamesPerRound());
  int slot = RoundFirstSlot(t);
  while (slot < last && t.pairings[static_cast<std::size_t>(slot)].white != 0)
    ++slot;
  if (slot >= last) return false;
  p.paired = q.paired = 1;
  p.opponent = q.number;
  q.opponent = p.number;
  const bool pWhite = (f & kFirstWhite) != 0;
  p.colour = pWhite ? kPairedWhite : kPairedBlack;
  q.colour = pWhite ? kPairedBlack : kPairedWhite;
  if (pWhite)
    SetPairing(t, p.number, q.number, slot);
  else
    SetPairing(t, q.number, p.number, slot);
  return true;
}

// Looks for an opponent of list entry i in its score group: the k-th of the
// upper half meets the k-th of the lower half, then the nearest neighbours.
bool PairInScoreGroup(Tournament& t, const CycleMeetings& meetings, int i,
                      const RandomBelowFn& random) {
  const int n = t.PlayerCount();
  TournamentPlayer& p = t.players[static_cast<std::size_t>(i)];
  if (p.paired) return true;
  int first = i;
  int last = i;
  while (first > 0 && t.players[static_cast<std::size_t>(first - 1)].points == p.points)
    --first;
  while (last + 1 < n && t.players[static_cast<std::size_t>(last + 1)].points == p.points)
    ++last;
  const int half = (last - first + 1) / 2;
  const int mid = first + half;
  const int target = i < mid ? i + half : i - half;
  const bool pairOfTwo = last - first + 1 == 2;

  std::uint32_t level = 6;
  for (int step = 1; step < n; ++step) {
    const auto tryAt = [&](int at, bool lowestAllowed) {
      if (at < 0 || at >= n) return false;
      TournamentPlayer& q = t.players[static_cast<std::size_t>(at)];
      const std::uint32_t f = Compatibility(t, meetings, p, q, random);
      const bool accepted = (f & level) != 0 || (lowestAllowed && (f & 1) != 0 &&
                                                 t.record.currentRound < 2 && pairOfTwo);
      return accepted && Pair(t, p, q, f);
    };
    if (tryAt(target, true) || tryAt(target - step, false) || tryAt(target + step, false))
      return true;
    level = 7;
  }
  return false;
}

// The last resort: random opponents among the compatible ones, pass after
// pass from a random start, a bounded number of passes.
bool PairRoundAtRandom(Tournament& t, const CycleMeetings& meetings, const RandomBelowFn& random) {
  const int n = t.PlayerCount();
  for (int pass = 0; pass < 10 * n; ++pass) {
    const int start = random(n);
    bool stuck = false;
    for (int j = 0; j < n && !stuck; ++j) {
      TournamentPlayer& p = t.players[static_cast<std::size_t>((start + j) % n)];
      if (p.paired) continue;
      bool any = false;
      for (const TournamentPlayer& q : t.players)
        any = any || Compatibility(t, meetings, p, q, random) != 0;
      bool done = false;
      for (int draw = 0; any && !done && draw <= 100 * n; ++draw) {
        TournamentPlayer& q = t.players[static_cast<std::size_t>(random(n))];
        if (const std::uint32_t f = Compatibility(t, meetings, p, q, random))
          done = Pair(t, p, q, f);
      }
      stuck = !done;
    }
    if (AllPaired(t)) return true;
    ResetRoundPairings(t);
  }
  return false;
}

// The first round: the top half of the rating list meets the bottom half,
// colours alternating down the boards from a random start.
void PairFirstRound(Tournament& t, const RandomBelowFn& random) {
  const int n = t.PlayerCount();
  for (TournamentPlayer& p : t.players)
    p.byeRound = 0;
  int first = random(2);
  for (int i = 0; i < n / 2; ++i) {
    TournamentPlayer& a = t.players[static_cast<std::size_t>(i)];
    TournamentPlayer& b = t.players[static_cast<std::size_t>(n / 2 + i)];
    Pair(t, a, b, first == 1 ? kFirstWhite : kFirstBlack);
    first = 1 - first;
  }
  if (n % 2 == 1) {
    TournamentPlayer& last = t.players[static_cast<std::size_t>(n - 1)];
    last.byeRound = 1;
    last.paired = 1;
  }
}

// Later rounds: score groups from the top down, then from the bottom up,
// repaired by swaps of neighbours with equal points.
bool PairLaterRound(Tournament& t, const RandomBelowFn& random) {
  const int n = t.PlayerCount();
  const CycleMeetings meetings(t);
  for (TournamentPlayer& p : t.players)
    p.colourPreference = ColourPreference(t, p.number);
  if (n % 2 == 1) {
    for (int i = n - 1; i >= 0; --i) {
      TournamentPlayer& p = t.players[static_cast<std::size_t>(i)];
      if (p.byeRound == 0) {
        p.byeRound = t.record.currentRound + 1;
        p.paired = 1;
        break;
      }
    }
  }
  int position = 0;
  int direction = 1;
  int swaps = 0;
  while (true) {
    const bool inList = position >= 0 && position < n;
    const bool ok = inList && PairInScoreGroup(t, meetings, position, random);
    if (ok) position += direction;
    if (AllPaired(t)) return true;
    if (ok && position >= 0 && position < n) continue;

    bool swapped = false;
    for (int tries = 0; tries < 100 * n && !swapped; ++tries) {
      const int k = random(n - 2) + 1;
      const int firstSide = random(2) == 1 ? -1 : 1;
      for (int side : {firstSide, -firstSide}) {
        TournamentPlayer& a = t.players[static_cast<std::size_t>(k)];
        TournamentPlayer& b = t.players[static_cast<std::size_t>(k + side)];
        if (a.points == b.points) {
          std::swap(a, b);
          swapped = true;
          break;
        }
      }
    }
    if (swapped) {
      ResetRoundPairings(t);
      position = direction > 0 ? 0 : n - 1;
      ++swaps;
    }
    if (!swapped || swaps > 2 * n) {
      if (direction > 0) {
        direction = -1;
        ResetRoundPairings(t);
        position = n - 1;
      } else if (!swapped || swaps > 4 * n) {
        ResetRoundPairings(t);
        return PairRoundAtRandom(t, meetings, random);
      }
    }
  }
}

class SwissPairer final : public TournamentPairer {
 public:
  PairingOutcome Start(Tournament& t, const RandomBelowFn& random) const override {
    return PairSwissRound(t, random);
  }
  PairingOutcome NextRound(Tournament& t, const RandomBelowFn& random) const override {
    return PairSwissRound(t, random);
  }
};

}  // namespace

std::uint32_t ColourPreference(const Tournament& t, int number) {
  if (number < 1 || number > t.PlayerCount()) return 0;
  int whites = 0;
  int blacks = 0;
  std::uint32_t lastColour = 0;
  for (const TournamentPairing& p : t.pairings) {
    if (p.result == -2) break;
    if (p.white == number) {
      ++whites;
      lastColour = 2;
    } else if (p.black == number) {
      ++blacks;
      lastColour = 1;
    }
  }
  if (whites < blacks) return 1 | (blacks >= whites + 2 ? kStrongColour : 0);
  if (whites > blacks) return 2 | (whites >= blacks + 3 ? kStrongColour : 0);
  return lastColour;
}

std::uint32_t PairingCompatibility(const Tournament& t, int a, int b, const RandomBelowFn& random) {
  const TournamentPlayer* pa = FindTournamentPlayer(t, a);
  const TournamentPlayer* pb = FindTournamentPlayer(t, b);
  if (pa == nullptr || pb == nullptr) return 0;
  return Compatibility(t, CycleMeetings(t), *pa, *pb, random);
}

PairingOutcome PairSwissRound(Tournament& t, const RandomBelowFn& random) {
  const int n = t.PlayerCount();
  if (t.record.roundsPaired > t.record.currentRound || n < 3 ||
      t.record.currentRound >= t.record.rounds)
    return PairingOutcome::kNothingToPair;
  UpdateStandings(t, false);
  for (TournamentPlayer& p : t.players) {
    p.opponent = 0;
    p.paired = 0;
    p.colour = 0;
  }
  if (t.record.currentRound == 0) {
    PairFirstRound(t, random);
  } else if (!PairLaterRound(t, random)) {
    ResetRoundPairings(t);
    return PairingOutcome::kCannotPair;
  }
  ++t.record.roundsPaired;
  return PairingOutcome::kPaired;
}

const TournamentPairer& SwissPairerInstance() {
  static const SwissPairer pairer;
  return pairer;
}

}  // namespace qv
