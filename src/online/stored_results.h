// Scoring a stored online game that will not be resumed, and the statistics
// a finished game adds to a player's record. A stored game is scored as a
// win of the side allowed to claim it (see resumable_game.h): 11 "Black
// resigned" for a local White player, 10 "White resigned" for Black.
#pragma once

#include <cstdint>

#include "online/front/session_records.h"

namespace qv {

inline constexpr int kResultWhiteResigned = 10;
inline constexpr int kResultBlackResigned = 11;
inline constexpr int kScoreLoss = 0;
inline constexpr int kScoreWin = 1;
inline constexpr int kScoreDraw = 2;
inline constexpr int kVariantCount = 16;

int StoredGameResult(bool localWhite);

// A stored game moves the rating only when it was rated, neither a ladder
// nor a tournament game, no side was the computer's, and the two ratings lie
// less than 400 points apart.
bool StoredGameChangesRating(std::uint32_t sessionFlags, int whiteRating, int blackRating,
                             bool computerPlayedASide);

// The six result counters of a category summed.
int CategoryGamesPlayed(const PlayerInfoRecord& record, int category);

// The category's rating becomes newRating and the counter of the score and
// colour grows by one (held at its largest value); a variants game also
// counts in its variant's three counters (variantIndex 1-16). False, the
// record unchanged, for a category, score or variant out of range.
bool AddGameToStatistics(PlayerInfoRecord& record, int category, int newRating, int score,
                         bool localWhite, int variantIndex);

}  // namespace qv
