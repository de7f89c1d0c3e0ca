// The pre-defined tournaments: a fixed table of 61, in five groups, each with
// its kind, opponent count, rounds, the rating band its opponents come from,
// its minutes per game and the tournament a good place in it unlocks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chess/variants.h"

namespace qv {

inline constexpr int kPresetCount = 61;
inline constexpr int kPresetGroupCount = 5;
// The place at or above which a preset unlocks its target.
inline constexpr int kPresetRequiredPlace = 3;

struct TournamentPreset {
  int kind = 0;       // 0 round robin, 1 Swiss
  int opponents = 0;  // computer opponents
  int rounds = 0;     // cycles or rounds
  int minRating = 0;  // the opponents' band (presets 0..39)
  int maxRating = 0;
  int minutes = 0;   // minutes per game
  int unlocks = -1;  // the preset this one unlocks, -1 for none
  bool availableAtStart = false;
};

inline constexpr int kFirstNamedPreset = 40;

const TournamentPreset& PresetAt(int n);
// The personalities a style preset draws its opponents from; empty for the
// presets that draw from a rating band.
const std::vector<std::string>& PresetOpponentNames(int n);
// Group of a preset: ten a group, the last one holding 40..60.
int PresetGroup(int n);
// The availability flags a new user starts with.
std::array<std::int32_t, kPresetCount> DefaultPresetFlags();

// A user's progress in the presets, as the user record keeps it.
enum PresetProgressArray {
  kPresetAvailable = 0,
  kPresetBestPlace,
  kPresetBestPoints,
  kPresetInProgress
};
using PresetProgress = std::array<std::array<std::int32_t, kPresetCount>, 4>;

// Records the final place (1-based) and points x 10 of the user in preset n:
// best place and points, the unlocked target when the place is good enough and
// the target is new, the in-progress flag cleared. Returns the message.
std::string RecordPresetResult(PresetProgress& progress, int n, int place, int points);

// The launcher's text of preset n: its name, then "(in progress, best:2)" or
// the part of it that applies.
std::string PresetItemText(const PresetProgress& progress, int n);

// A pool entry the opponents are drawn from (personalities sorted by rating
// descending, then name).
struct PresetCandidate {
  std::string name;
  int rating = 0;
};

// Positions [bottom - size + 1, bottom] of the pool whose ratings lie in the
// band: walking from the lowest rating up, the first with min <= rating < max
// is the bottom, and every entry up to a rating above max counts.
struct RatingBand {
  int bottom = -1;
  int size = 0;
};
RatingBand FindRatingBand(const std::vector<PresetCandidate>& pool, int minRating, int maxRating);

// Draws `count` distinct pool positions from the band. A band holding fewer
// entries than asked gives all it holds; `capped` then says so.
std::vector<int> PickDistinctFromBand(const RatingBand& band, int count,
                                      const RandomBelowFn& random, bool& capped);

}  // namespace qv
