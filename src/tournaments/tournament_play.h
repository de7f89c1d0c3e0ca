// The bookkeeping of a tournament's games: which pairing comes next, storing
// a result with the entrants' counters, the rounds, a decided (simulated)
// result between two computer entrants, the user's final place and the texts
// and paths the game flow needs. The windows and the game creation sit above.
#pragma once

#include <string>

#include "chess/variants.h"
#include "tournaments/tournament.h"
#include "tournaments/tournament_pairing.h"

namespace qv {

// The pairing to play next. `found` is set for a game to resume (result 0 or
// -1) and for a due game between two computer entrants; otherwise `pairing`
// is an unplayed pairing with a human entrant, or the last slot.
struct NextPairing {
  int pairing = 0;
  bool found = false;
};
NextPairing FindNextPairing(const Tournament& t);

// Stores a finished or decided game's result code in the pairing, counts the
// game and updates both entrants: 1, 10, 12 Black wins; 2, 11, 13 White wins;
// 3..9 and 14 draws; any other code counts a game without points.
void RecordTournamentResult(Tournament& t, int pairing, int code);

// After a result: the tournament is over, the next Swiss round was paired (or
// could not be), or play simply goes on.
enum class RoundStep { kGoOn, kOver, kNextRoundPaired, kCannotPair };
RoundStep AdvanceTournamentRound(Tournament& t, const RandomBelowFn& random);

// A result decided from the ratings: 1 White wins, 2 Black wins, 3 draw.
int SimulateGameResult(int whiteRating, int blackRating, const RandomBelowFn& random);
// The same as a game result code (2, 1 or 9) for the pairing's entrants.
int SimulatedResultCode(const Tournament& t, int pairing, const RandomBelowFn& random);

// "%d, Game %d": cycle and game (round robin) or round and board (Swiss).
std::string RoundTagText(const Tournament& t, int pairing);

// 1-based place of the user (by exact name) after UpdateStandings with
// opposition, and the points in tenths; -1 and 0 when not an entrant.
struct UserPlace {
  int place = -1;
  int points = 0;
};
UserPlace TournamentPlaceOfUser(Tournament& t, const std::string& userName);
// "The tournament is over." or the congratulation with the place.
std::string TournamentOverMessage(int place);

// Where the games are appended: "<user folder>/Autotest.PGN" for a script
// series, else the tournament's file name with ".QVT" replaced by ".PGN".
std::string TournamentPgnPath(const std::string& userFolder, const std::string& tournamentFile,
                              bool scriptSeries);

// Builds a new tournament from its entrants: counts, numbers, counters and
// the first pairings. False (nothing changed) when the kind's entrant limits
// or the game limit are not met; `textId` then names the message.
bool CreateTournament(Tournament& t, const TournamentRecord& settings,
                      std::vector<TournamentPlayer> entrants, const RandomBelowFn& random,
                      int& textId);

}  // namespace qv
