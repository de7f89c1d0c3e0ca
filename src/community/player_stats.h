// What the Online Stats and Variants Details windows show of a player: the
// wins, draws and losses of each rating category (each the sum of its two
// counters, as White and as Black), the results per variant as his
// statistics record carries them (16 x {wins, losses, draws}, one byte
// each, variant types 1..16 in order), and their texts. Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "community/player_rows.h"

namespace qv {

inline constexpr int kRatingCategories = 5;
inline constexpr int kVariantTypes = 16;
inline constexpr int kVariantResultBytes = 3 * kVariantTypes;

struct ResultCounts {
  int wins = 0;
  int draws = 0;
  int losses = 0;
};

struct PlayerStats {
  std::array<ResultCounts, kRatingCategories> categories{};
  std::array<std::uint8_t, kVariantResultBytes> variantResults{};
};

// "wins:draws:losses".
std::string ResultText(const ResultCounts& counts);
// The 16 rows of the Variants Details list, variant types 1..16 in order,
// each named from the online variant table.
std::vector<VariantRowKey> VariantResultRows(const PlayerStats& stats);

}  // namespace qv
