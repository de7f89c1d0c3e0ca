// Standings: points in tenths and the order of the entrants. Swiss sorts the
// entrant array itself (points, then the average rating of the opponents when
// asked, then rating, then a human before a computer); a round robin keeps its
// entrants in number order and orders the indexes in `standingsOrder` (points,
// then wins, then a human before a computer - ratings play no part).
#pragma once

#include "tournaments/tournament.h"

namespace qv {

// Recomputes every entrant's points and orders the standings.
void UpdateStandings(Tournament& t, bool withOpposition);

// The integer average rating of the entrant's opponents over the games with a
// stored result; 0 without games.
int AverageOpponentRating(const Tournament& t, const TournamentPlayer& p);

// Comparators: -1 first before second, 1 after, 0 equal.
int CompareStandings(const TournamentPlayer* x, const TournamentPlayer* y);
int CompareStandingsWithOpposition(const Tournament& t, const TournamentPlayer* x,
                                   const TournamentPlayer* y);
int CompareRoundRobinStandings(const TournamentPlayer& x, const TournamentPlayer& y);

// The entrants in standings order (the array for Swiss, standingsOrder for a
// round robin). Call UpdateStandings first.
std::vector<const TournamentPlayer*> StandingsList(const Tournament& t);

}  // namespace qv
