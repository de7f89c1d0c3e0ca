/*
 * Turns a player's result counters into the text and rows of a statistics list, reordering the
 * record's bytes on the way.
 */
#include "community/player_stats.h"

#include "competition/create_game.h"

namespace qv {

std::string ResultText(const ResultCounts& counts) {
  return std::to_string(counts.wins) + ":" + std::to_string(counts.draws) + ":" +
         std::to_string(counts.losses);
}

std::vector<VariantRowKey> VariantResultRows(const PlayerStats& stats) {
  std::vector<VariantRowKey> rows;
  rows.reserve(kVariantTypes);
  for (int type = 1; type <= kVariantTypes; ++type) {
    const int index = VariantIndexOfType(type);
    // A type the table lacks takes the table's first name.
    const VariantEntry& entry = kVariantTable[static_cast<std::size_t>(
        index >= 0 && index < kVariantTableSize ? index : 0)];
    // Type t owns the three bytes from 3 * (t - 1): type 2 reads bytes 3, 4 and 5. Losses come
    // before draws here, unlike in ResultText.
    const std::size_t at = static_cast<std::size_t>(3 * (type - 1));
    VariantRowKey row;
    row.name = entry.name;
    row.wins = stats.variantResults[at];
    row.losses = stats.variantResults[at + 1];
    row.draws = stats.variantResults[at + 2];
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace qv
