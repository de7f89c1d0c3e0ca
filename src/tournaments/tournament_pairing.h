// Pairing: one small unit per tournament kind behind one interface. A round
// robin gets its whole schedule when it is created (Berger tables, colours
// exchanged cycle by cycle); a Swiss tournament is paired round by round.
// Both draw their random choices from the source they are given, so a test
// replays a tournament from a seed.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "chess/variants.h"
#include "tournaments/tournament.h"

namespace qv {

enum class PairingOutcome {
  kPaired,         // the schedule or the next round stands in the pairings
  kNothingToPair,  // the round is paired already, or the kind pairs only once
  kCannotPair,     // no complete pairing was found; the round stays unpaired
};

class TournamentPairer {
 public:
  virtual ~TournamentPairer() = default;
  // Pairs a new tournament: the whole schedule, or the first round.
  virtual PairingOutcome Start(Tournament& t, const RandomBelowFn& random) const = 0;
  // Pairs the round the tournament has reached (current round).
  virtual PairingOutcome NextRound(Tournament& t, const RandomBelowFn& random) const = 0;
};

// The pairer of a tournament kind (kRoundRobin or kSwiss).
const TournamentPairer& PairerFor(std::uint32_t kind);

// ---- Round robin ------------------------------------------------------------

// One cycle's table for n entrants: (m/2) x (m-1) entries of (first, second)
// player bytes, m = n rounded up to even, round by round. It is the Berger
// table of m players with the colours of every pairing exchanged; an entry
// with the bye player m is (player, 0).
std::vector<std::pair<int, int>> RoundRobinCycleTable(int n);
// Fills every pairing and text of the round robin; the cycles alternate colours
// from a random start.
void BuildRoundRobinSchedule(Tournament& t, const RandomBelowFn& random);

// ---- Swiss ------------------------------------------------------------------

// Colour preference of the entrant numbered x: low byte 1 White due, 2 Black
// due, 0 none; kStrongColour when the colour is a must.
inline constexpr std::uint32_t kStrongColour = 0x100;
std::uint32_t ColourPreference(const Tournament& t, int number);

// Compatibility of two entrants (numbers) in the round being paired: 0 when
// they may not meet; else kFirstWhite or kFirstBlack plus quality bits 4
// (preferences differ), 2 (same preference, even round), 1 (same preference,
// odd round, first not due White).
inline constexpr std::uint32_t kFirstWhite = 0x100;
inline constexpr std::uint32_t kFirstBlack = 0x200;
std::uint32_t PairingCompatibility(const Tournament& t, int a, int b, const RandomBelowFn& random);

// Pairs the round the tournament has reached, unless it is paired already.
PairingOutcome PairSwissRound(Tournament& t, const RandomBelowFn& random);

}  // namespace qv
