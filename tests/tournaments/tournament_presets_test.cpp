/*
 * Checks the table of tournament presets and the rules that lead a user through it: what is on
 * offer at first, what a finished tournament records and unlocks, and how opponents are found.
 * Progress is held in a PresetProgress, indexed by kind of value and then by preset number, and
 * tests that need one start from zeros. Opponents are found in two steps: a rating band is located
 * in a pool sorted by descending rating, then distinct positions are drawn from it. The last test
 * ties the table to the personality files in the source tree, so editing either can break it.
 */
#include "tournaments/tournament_presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "game/personality.h"

namespace qv {
namespace {

TEST(TournamentPresets, NewUserSeesTheOpeningPresetsOfEachGroup) {
  // The first five presets of each block of ten below 40 start visible. From 40 on the choice
  // follows no such pattern, so a change to those flags has to be copied here by hand.
  const std::set<int> shown = {0,  1,  2,  3,  4,  10, 11, 12, 13, 14, 20, 21, 22, 23,
                               24, 30, 31, 32, 33, 34, 40, 45, 48, 51, 56, 59, 60};
  const auto flags = DefaultPresetFlags();
  for (int n = 0; n < kPresetCount; ++n)
    EXPECT_EQ(flags[static_cast<std::size_t>(n)], shown.count(n) ? 1 : 0) << "preset " << n;
}

TEST(TournamentPresets, RowsAndGroups) {
  struct Case {
    int n, kind, opponents, rounds, minRating, maxRating, minutes, unlocks, group;
  };
  // An unlocks value of -1 means that the preset opens nothing. In the sampled rows below 40 a
  // target lies five presets later, so 4 opens 9 and 34 opens 39.
  const Case cases[] = {
      {0, 0, 6, 1, 0, 400, 10, 5, 0},        {4, 1, 11, 5, 1000, 1200, 10, 9, 0},
      {9, 0, 8, 1, 1000, 1200, 10, -1, 0},   {14, 1, 11, 5, 1400, 1800, 20, 19, 1},
      {24, 1, 11, 5, 1600, 2200, 30, 29, 2}, {34, 1, 11, 5, 2700, 9000, 40, 39, 3},
      {39, 0, 8, 1, 2700, 9000, 40, -1, 3},  {44, 0, 5, 2, 0, 0, 20, -1, 4},
      {54, 1, 5, 5, 0, 0, 20, 55, 4},        {60, 0, 4, 2, 0, 0, 30, -1, 4},
  };
  for (const Case& c : cases) {
    const TournamentPreset& p = PresetAt(c.n);
    EXPECT_EQ(p.kind, c.kind) << c.n;
    EXPECT_EQ(p.opponents, c.opponents) << c.n;
    EXPECT_EQ(p.rounds, c.rounds) << c.n;
    EXPECT_EQ(p.minRating, c.minRating) << c.n;
    EXPECT_EQ(p.maxRating, c.maxRating) << c.n;
    EXPECT_EQ(p.minutes, c.minutes) << c.n;
    EXPECT_EQ(p.unlocks, c.unlocks) << c.n;
    EXPECT_EQ(PresetGroup(c.n), c.group) << c.n;
  }
  // A target is always a later preset of the same group.
  for (int n = 0; n < kPresetCount; ++n)
    if (PresetAt(n).unlocks >= 0) {
      // A strictly larger target keeps a preset from unlocking itself and rules out cycles, so
      // every chain of unlocks ends.
      EXPECT_GT(PresetAt(n).unlocks, n);
      EXPECT_EQ(PresetGroup(PresetAt(n).unlocks), PresetGroup(n));
    }
}

TEST(TournamentPresets, ResultsRecordTheBestAndUnlockTheTarget) {
  struct Case {
    const char* what;
    int previousBest;   // 0: never finished
    bool libraryShown;  // preset 5, Schoolyard's target
    int place;
    std::string message;
    int bestPlace;
    bool libraryAfter;
  };
  const std::string over = "The tournament is over.\r\nCongratulations!\r\nYou placed ";
  // The last row repeats a best place of 2 while the target is still locked: an equal place
  // unlocks nothing, although the first row shows that third is good enough on a first finish.
  const Case cases[] = {
      {"third unlocks", 0, false, 3, over + "3rd and unlocked a new tournament:\r\nLibrary", 3,
       true},
      {"fourth does not", 0, false, 4, "The tournament is over!\r\n Your place is 4.", 4, false},
      {"again, already shown", 3, true, 1, over + "1st.", 1, true},
      {"no better than before", 2, false, 2, over + "2nd.", 2, false},
  };
  for (const Case& c : cases) {
    PresetProgress progress{};
    progress[kPresetAvailable][0] = 1;
    progress[kPresetAvailable][5] = c.libraryShown ? 1 : 0;
    progress[kPresetBestPlace][0] = c.previousBest;
    // The earlier 25 points lie below the 30 recorded next, so the higher figure must be stored in
    // every row, even where the place is no better.
    progress[kPresetBestPoints][0] = 25;
    progress[kPresetInProgress][0] = 1;
    EXPECT_EQ(RecordPresetResult(progress, 0, c.place, 30), c.message) << c.what;
    // Lower is better, but 0 stands for no finish and must not win the comparison: place 4 after 0
    // stores 4, place 1 after 3 stores 1.
    EXPECT_EQ(progress[kPresetBestPlace][0], c.bestPlace) << c.what;
    EXPECT_EQ(progress[kPresetAvailable][5], c.libraryAfter ? 1 : 0) << c.what;
    EXPECT_EQ(progress[kPresetBestPoints][0], 30) << c.what;
    EXPECT_EQ(progress[kPresetInProgress][0], 0) << c.what;
  }
}

TEST(TournamentPresets, LauncherTextShowsProgress) {
  struct Case {
    int inProgress, bestPlace;
    const char* text;
  };
  // Both notes share one pair of brackets with the progress first, and a best place of 0 is left
  // out.
  const Case cases[] = {
      {0, 0, "Schoolyard"},
      {1, 0, "Schoolyard (in progress)"},
      {0, 2, "Schoolyard (best:2)"},
      {1, 2, "Schoolyard (in progress, best:2)"},
  };
  for (const Case& c : cases) {
    PresetProgress progress{};
    progress[kPresetInProgress][0] = c.inProgress;
    progress[kPresetBestPlace][0] = c.bestPlace;
    EXPECT_EQ(PresetItemText(progress, 0), c.text);
  }
}

// Ratings descending, as the pool is sorted.
std::vector<PresetCandidate> Pool(std::vector<int> ratings) {
  std::vector<PresetCandidate> pool;
  for (int r : ratings)
    pool.push_back({"P" + std::to_string(r), r});
  return pool;
}

TEST(TournamentPresets, RatingBands) {
  const auto pool = Pool({2800, 2200, 1800, 1500, 1200, 1200, 1100, 900, 300, 100});
  struct Case {
    int min, max, bottom, size;
  };
  // bottom is the pool index of the lowest rating in the band, and size counts from there towards
  // index 0. For 1000-1200 the bottom is 1100 at index 6, and size 3 adds the two 1200s at indexes
  // 5 and 4.
  const Case cases[] = {
      {0, 400, 9, 2},       // 100 and 300
      {1000, 1200, 6, 3},   // 1100, and the two at the band's top
      {1000, 1400, 6, 3},   // up to 1500, which is above
      {2700, 9000, 0, 1},   // the top of the pool
      {3000, 9000, -1, 0},  // nobody
      {400, 800, -1, 0},    // a gap in the ratings
  };
  for (const Case& c : cases) {
    const RatingBand band = FindRatingBand(pool, c.min, c.max);
    EXPECT_EQ(band.bottom, c.bottom) << c.min << "-" << c.max;
    EXPECT_EQ(band.size, c.size) << c.min << "-" << c.max;
  }
}

TEST(TournamentPresets, DrawsAreDistinctAndAShortBandIsCapped) {
  const RatingBand band{7, 5};  // positions 3..7
  for (const int count : {0, 3, 5, 8}) {
    int seed = count;
    // Starting from count makes the draws repeatable. The full number is kept as state and only
    // the returned value is reduced: for count 3 the state goes 24, 171, each taken modulo n.
    const RandomBelowFn random = [&seed](int n) { return (seed = seed * 7 + 3) % n; };
    bool capped = false;
    const std::vector<int> drawn = PickDistinctFromBand(band, count, random, capped);
    // Counts 0, 3 and 5 are met in full. For 8 the whole band of five comes back and capped is
    // set, instead of a position being repeated.
    EXPECT_EQ(static_cast<int>(drawn.size()), std::min(count, 5)) << count;
    EXPECT_EQ(capped, count > 5) << count;
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), drawn.size()) << count;
    for (int at : drawn) {
      EXPECT_GE(at, 3);
      EXPECT_LE(at, 7);
    }
  }
}

// The shipped personalities, sorted as the launcher sorts its pool.
std::vector<PresetCandidate> ShippedPool() {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/data/Personalities";
  std::vector<PresetCandidate> pool;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".QVP") continue;
    Personality p;
    const std::string name = entry.path().stem().string();
    // An unreadable file is left out without a message here; it can show up later as a band that
    // is too short or a name that is not found.
    if (ReadPersonality(folder, name, p, 0)) pool.push_back({name, p.baseRating});
  }
  // Directory order is unspecified, so equal ratings are ordered by name to give the same pool on
  // each run.
  std::sort(pool.begin(), pool.end(), [](const auto& a, const auto& b) {
    return a.rating != b.rating ? a.rating > b.rating : a.name < b.name;
  });
  return pool;
}

TEST(TournamentPresets, ShippedPersonalitiesFillEveryPreset) {
  const std::vector<PresetCandidate> pool = ShippedPool();
  for (int n = 0; n < kPresetCount; ++n) {
    const TournamentPreset& preset = PresetAt(n);
    const std::vector<std::string>& names = PresetOpponentNames(n);
    // Presets before kFirstNamedPreset choose by rating, so they must have no names and a band
    // large enough to fill every seat. The later ones rely on their names alone, and the band
    // check is skipped.
    if (n < kFirstNamedPreset) {
      EXPECT_TRUE(names.empty()) << n;
      EXPECT_GE(FindRatingBand(pool, preset.minRating, preset.maxRating).size, preset.opponents)
          << "preset " << n;
      continue;
    }
    EXPECT_GE(static_cast<int>(names.size()), preset.opponents) << "preset " << n;
    // A repeated name would let the count above pass with too few different opponents.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << n;
    for (const std::string& name : names)
      EXPECT_TRUE(
          std::any_of(pool.begin(), pool.end(), [&](const auto& c) { return c.name == name; }))
          << name << " of preset " << n;
  }
}

}  // namespace
}  // namespace qv
