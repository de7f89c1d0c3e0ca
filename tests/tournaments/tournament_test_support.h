// Small builders shared by the tournament tests.
#pragma once

#include <string>
#include <vector>

#include "tournaments/tournament.h"
#include "tournaments/tournament_play.h"

namespace qv::testing {

// n computer entrants "P1".."Pn" rated from 2000 downwards, step 10.
inline std::vector<TournamentPlayer> Entrants(int n, int firstHuman = 0) {
  std::vector<TournamentPlayer> entrants(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    TournamentPlayer& p = entrants[static_cast<std::size_t>(i)];
    SetEntrantName(p, "P" + std::to_string(i + 1));
    p.rating = 2000 - 10 * i;
    // firstHuman counts from 1: passing 1 makes P1 the human, and the default 0 matches nobody.
    p.kind = i + 1 == firstHuman ? kHumanEntrant : kComputerEntrant;
  }
  return entrants;
}

inline Tournament Made(std::uint32_t kind, int n, int rounds, std::uint32_t seed = 1,
                       int firstHuman = 0) {
  TournamentRecord settings;
  settings.kind = kind;
  settings.rounds = rounds;
  // Together with the base time below this reads as "10 Minutes per Game".
  settings.timeControlKind = 4;
  settings.baseTime = 600000;
  Tournament t;
  int text = 0;
  // A refusal fails the running test without stopping it, so the caller still receives t and
  // carries on with it.
  if (!CreateTournament(t, settings, Entrants(n, firstHuman), SeededRandom(seed), text))
    ADD_FAILURE() << "tournament of " << n << " refused with text " << text;
  return t;
}

}  // namespace qv::testing
