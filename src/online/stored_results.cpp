/*
 * Decides whether a stored game may move the ratings, and enters a scored game in a player's
 * record. The functions share no state of their own. AddGameToStatistics computes no rating: the
 * caller passes the new one in, and it is stored together with the counters.
 */
#include "online/stored_results.h"

#include <algorithm>
#include <limits>

#include "online/time_control.h"

namespace qv {

namespace {

template <typename T>
void CountOneMore(T& counter) {
  if (counter < std::numeric_limits<T>::max()) ++counter;
}

}  // namespace

int StoredGameResult(bool localWhite) {
  return localWhite ? kResultBlackResigned : kResultWhiteResigned;
}

bool StoredGameChangesRating(std::uint32_t sessionFlags, int whiteRating, int blackRating,
                             bool computerPlayedASide) {
  if (!(sessionFlags & kSessionRated)) return false;
  if (sessionFlags & (kSessionLadder | kSessionTournament)) return false;
  if (computerPlayedASide) return false;
  // Widened first so that the subtraction cannot overflow; a gap of 399 either way counts, 400
  // does not.
  const long long gap = static_cast<long long>(whiteRating) - blackRating;
  return gap > -400 && gap < 400;
}

int CategoryGamesPlayed(const PlayerInfoRecord& record, int category) {
  if (category < 0 || category >= kRatingEntries) return 0;
  const RatingEntry& e = record.entries[static_cast<std::size_t>(category)];
  // The 16-bit counters are added as int, so even six full ones (393210) fit.
  return e.winsWhite + e.winsBlack + e.lossesWhite + e.lossesBlack + e.drawsWhite + e.drawsBlack;
}

bool AddGameToStatistics(PlayerInfoRecord& record, int category, int newRating, int score,
                         bool localWhite, int variantIndex) {
  if (category < 0 || category >= kRatingEntries || score < kScoreLoss || score > kScoreDraw)
    return false;
  // variantIndex is checked for the variants category only, and before the first write, so a
  // refusal leaves no half-made change.
  const bool countsVariant = category == kCategoryVariants;
  if (countsVariant && (variantIndex < 1 || variantIndex > kVariantCount)) return false;
  RatingEntry& e = record.entries[static_cast<std::size_t>(category)];
  e.rating = static_cast<std::uint16_t>(std::clamp(newRating, 0, 0xFFFF));
  std::uint16_t* counters[3][2] = {{&e.lossesWhite, &e.lossesBlack},
                                   {&e.winsWhite, &e.winsBlack},
                                   {&e.drawsWhite, &e.drawsBlack}};
  // Rows follow the score values and columns the colour: score 1 for Black reaches winsBlack.
  CountOneMore(*counters[score][localWhite ? 0 : 1]);
  if (countsVariant) {
    // Per variant: wins, losses, draws.
    static constexpr int kVariantSlot[3] = {1, 0, 2};
    // Variant 3 owns slots 6 to 8, so a win there adds to slot 6 and a draw to slot 8.
    CountOneMore(
        record.extra[static_cast<std::size_t>((variantIndex - 1) * 3 + kVariantSlot[score])]);
  }
  return true;
}

}  // namespace qv
