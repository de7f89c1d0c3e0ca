// The tournament file: a saved tournament with the game that was being played
// when it was saved. Pre-defined tournaments live as "%d.dat" in the user's
// "tdata" folder, tournaments of the wizard under the user's ".QVT" name.
//
//   0    128 bytes  the file's name, zero-filled (readers ignore it)
//   128  0x1A, 9    marker and format version
//   130  116 bytes  TournamentRecord
//   246  entrants (3188 bytes each), pairings (8 bytes), pairing texts (80)
//   rest            the adjourned game as a whole saved-game image, or nothing
//
// A file is outside input: the reader checks every count against the kind and
// the file's length, every pairing byte, result, number and name, and fills
// the caller's tournament only once all of it holds. Saves go through a
// temporary file renamed over the old one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tournaments/tournament.h"

namespace qv {

struct GameRecord;

inline constexpr std::uint8_t kTournamentFileMarker = 0x1A;
inline constexpr std::uint8_t kTournamentFileVersion = 9;
inline constexpr std::size_t kTournamentNameField = 128;
inline constexpr std::size_t kTournamentHeaderSize = kTournamentNameField + 2;
inline constexpr const char* kTournamentExtension = ".QVT";

// Byte images of the three layouts.
void EncodeTournamentRecord(const TournamentRecord& r, std::span<std::uint8_t> out);
TournamentRecord DecodeTournamentRecord(std::span<const std::uint8_t> in);
void EncodeTournamentPlayer(const TournamentPlayer& p, std::span<std::uint8_t> out);
TournamentPlayer DecodeTournamentPlayer(std::span<const std::uint8_t> in);

// The whole file; `adjournedGame` is appended as it stands.
std::vector<std::uint8_t> EncodeTournamentFile(const Tournament& t, std::string_view name,
                                               std::span<const std::uint8_t> adjournedGame = {});

// Reads a file image. 0 with `out` and the trailing game bytes filled, or the
// text id of the refusal (307 invalid format, 308 damaged) with `out` as it was.
int DecodeTournamentFile(std::span<const std::uint8_t> image, Tournament& out,
                         std::vector<std::uint8_t>& adjournedGame);

// Checks the counts, pairings and entrants of a tournament the way the reader
// does; true when they hold together.
bool IsConsistentTournament(const Tournament& t);

// Writes the tournament to path. With a game, the file stores the pairing
// `currentPairing` with result 0 and the game-in-progress flag clear, then the
// game; `t` itself is not changed. 0, 303 (cannot create) or 305 (write failed).
int SaveTournamentFile(const std::string& path, const Tournament& t, int currentPairing,
                       GameRecord* adjourned);

// Loads path into `out`. With a trailing game and `game` given (a fresh game),
// the game is decoded into it and `storedPly` gets its current ply; `hasGame`
// tells whether the file held one. 0, or 302, 307, 308 with `out` unchanged.
int LoadTournamentFile(const std::string& path, Tournament& out, GameRecord* game, bool& hasGame,
                       int& storedPly);

// The message of a failed load or save: "%s %s" (302, 303, 305, 307) or
// "%s %s." (308, 313) with the text and the path.
std::string TournamentFileMessage(int textId, const std::string& path);

}  // namespace qv
