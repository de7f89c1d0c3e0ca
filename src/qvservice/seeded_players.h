// Test-only seeds of players' records. A walk-through that needs an
// experienced player (a clan's founder needs 100 rated online games) cannot
// play a hundred games first: `qvservice --test-seed-player
// <name>:<games>:<rating>` (repeatable, nothing unless given) makes the
// named player's record show at least that many games and that rating. The
// router raises the statistics block the player's program reads at log-in
// (what the program's own experience checks count); the web host raises
// the tally and the rating its creation checks compare. The host writes
// nothing of its own; a program that writes its record back after reading
// it (as the program does at log-in) keeps the raised counts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct SeededPlayer {
  int games = 0;
  int rating = 0;
};
using SeededPlayers = std::map<std::string, SeededPlayer>;

// Reads "<name>:<games>:<rating>" into the table; false, the table
// unchanged, for an empty name, a missing or negative number, a rating past
// 65535 or text after the rating.
bool ParseSeededPlayer(std::string_view text, SeededPlayers& seeds);

// Raises a stored statistics block (the 184-byte item the program writes;
// empty: none stored yet, a fresh one is made) so that its six counts over
// the five categories add up to at least the seed's games (the shortfall as
// standard draws, shared between White and Black) and the bullet, blitz and
// standard ratings are at least the seed's rating. False, the bytes
// unchanged, for a block of another length or one that does not read.
bool SeedStatisticsBlock(const SeededPlayer& seed, std::vector<std::uint8_t>& block);

}  // namespace qv
