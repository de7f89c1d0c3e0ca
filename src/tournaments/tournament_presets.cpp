/*
 * Holds the fixed table of pre-defined tournaments and works out what a finished one changes in a
 * user's progress. A preset number indexes the table and the PresetProgress columns directly, and
 * the named opponent lists after kFirstNamedPreset is subtracted. For presets with a rating band,
 * FindRatingBand turns the band into a run of positions in a sorted pool, and PickDistinctFromBand
 * then draws from that run. The caller owns the progress: RecordPresetResult updates it, while
 * PresetItemText only reads it.
 */
#include "tournaments/tournament_presets.h"

#include <algorithm>

#include "app/text_table.h"

namespace qv {

namespace {

constexpr int kTextOverPlaced = 59897;
constexpr int kTextUnlocked = 59898;
// Base id for the place texts: place - 1 is added, so places 1 to 3 use 59899 to 59901. The next
// id, 59902, is already a different message. kTextPresetName is a base in the same way, with the
// preset number added.
constexpr int kTextFirst = 59899;
constexpr int kTextOverPlace = 59902;
constexpr int kTextPresetName = 59750;
constexpr int kTextInProgress = 59895;
constexpr int kTextBest = 59896;

// Replaces one occurrence at most; a text without the placeholder comes back unchanged.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Short aliases for the table below. Its rows are initialised by position, so their values must
// keep the field order of TournamentPreset.
constexpr int R = 0;  // round robin
constexpr int S = 1;  // Swiss
constexpr bool Y = true;
constexpr bool N = false;

// kind, opponents, rounds, band, minutes, unlocks, shown to a new user.
constexpr std::array<TournamentPreset, kPresetCount> kPresets = {{
    {R, 6, 1, 0, 400, 10, 5, Y},
    {S, 5, 3, 400, 800, 10, 6, Y},
    {R, 4, 1, 600, 1000, 10, 7, Y},
    {R, 4, 1, 800, 1200, 10, 8, Y},
    {S, 11, 5, 1000, 1200, 10, 9, Y},
    {R, 4, 1, 400, 800, 10, -1, N},
    {R, 6, 1, 600, 1000, 10, -1, N},
    {R, 6, 1, 800, 1200, 10, -1, N},
    {R, 4, 1, 1000, 1200, 10, -1, N},
    {R, 8, 1, 1000, 1200, 10, -1, N},
    {R, 6, 1, 1000, 1400, 20, 15, Y},
    {S, 5, 3, 1100, 1500, 20, 16, Y},
    {R, 4, 1, 1200, 1600, 20, 17, Y},
    {R, 4, 1, 1300, 1700, 20, 18, Y},
    {S, 11, 5, 1400, 1800, 20, 19, Y},
    {R, 4, 1, 1000, 1400, 20, -1, N},
    {R, 6, 1, 1100, 1500, 20, -1, N},
    {R, 6, 1, 1200, 1600, 20, -1, N},
    {R, 4, 1, 1300, 1700, 20, -1, N},
    {R, 8, 1, 1400, 1800, 20, -1, N},
    {R, 6, 1, 1600, 1800, 30, 25, Y},
    {S, 5, 3, 1600, 2000, 30, 26, Y},
    {R, 4, 1, 1700, 2100, 30, 27, Y},
    {R, 4, 1, 1800, 2200, 30, 28, Y},
    {S, 11, 5, 1600, 2200, 30, 29, Y},
    {R, 4, 1, 1600, 2000, 30, -1, N},
    {R, 6, 1, 1700, 2100, 30, -1, N},
    {R, 6, 1, 1800, 2200, 30, -1, N},
    {R, 4, 1, 2000, 2200, 30, -1, N},
    {R, 8, 1, 1600, 2200, 30, -1, N},
    {R, 6, 1, 2200, 2400, 40, 35, Y},
    {S, 5, 3, 2200, 2600, 40, 36, Y},
    {R, 4, 1, 2400, 2700, 40, 37, Y},
    {R, 4, 1, 2400, 9000, 40, 38, Y},
    {S, 11, 5, 2700, 9000, 40, 39, Y},
    {R, 4, 1, 2200, 2400, 40, -1, N},
    {R, 6, 1, 2200, 2600, 40, -1, N},
    {R, 6, 1, 2200, 2700, 40, -1, N},
    {R, 4, 1, 2600, 9000, 40, -1, N},
    {R, 8, 1, 2700, 9000, 40, -1, N},
    // The style presets draw from named lists instead of a band.
    {R, 3, 1, 0, 0, 20, 41, Y},
    {R, 5, 1, 0, 0, 20, 42, N},
    {R, 3, 2, 0, 0, 20, 43, N},
    {R, 9, 2, 0, 0, 20, 44, N},
    {R, 5, 2, 0, 0, 20, -1, N},
    {R, 3, 1, 0, 0, 20, 46, Y},
    {R, 3, 1, 0, 0, 20, 47, N},
    {R, 5, 2, 0, 0, 20, -1, N},
    {R, 3, 1, 0, 0, 20, 49, Y},
    {R, 3, 2, 0, 0, 20, 50, N},
    {R, 7, 1, 0, 0, 20, -1, N},
    {R, 3, 1, 0, 0, 20, 52, Y},
    {R, 3, 2, 0, 0, 20, 53, N},
    {R, 3, 2, 0, 0, 20, 54, N},
    {S, 5, 5, 0, 0, 20, 55, N},
    {R, 4, 2, 0, 0, 20, -1, N},
    {R, 2, 1, 0, 0, 20, 57, Y},
    {R, 2, 1, 0, 0, 20, 58, N},
    {R, 3, 2, 0, 0, 20, -1, N},
    {R, 5, 2, 0, 0, 30, -1, Y},
    {R, 4, 2, 0, 0, 30, -1, Y},
}};

// The opponents the style presets 40..60 draw from.
const std::vector<std::vector<std::string>>& NamedLists() {
  // Entry 0 belongs to preset 40, so the order here must follow the table. Each list needs at
  // least as many names as its preset has opponents; longer ones leave a choice, as preset 44 does
  // with 5 opponents out of 16 names.
  static const std::vector<std::vector<std::string>> lists = {
      /* 40 */ {"Pellam", "Tobin Ashcroft", "Minnow"},
      /* 41 */ {"Pip Larkwell", "Juniper Sked", "Otto Brambling", "Tamsin Hale", "Rosalind Pike"},
      /* 42 */ {"Edwin Harrow", "Philippa Wend", "Jory Fenwick"},
      /* 43 */
      {"Jory Fenwick", "Cassius Brill", "Lucan Thistle", "Odette Marsh", "Varek - Age 12",
       "Dorian Vey", "Aurelia Stroud", "Orlin", "Varek - Age 17"},
      /* 44 */
      {"Rosalind Pike", "Edwin Harrow", "Philippa Wend", "Jory Fenwick", "Cassius Brill",
       "Lucan Thistle", "Odette Marsh", "Varek - Age 12", "Dorian Vey", "Aurelia Stroud", "Orlin",
       "Varek - Age 17", "Hollis Grane", "Lazarus Penhallow", "Verity Ashgrove", "Varek - Age 25"},
      /* 45 */ {"Hester Pollard", "Bram Ostler", "Corra Mayhew"},
      /* 46 */ {"Leopold Tarn", "Ilse Marrow", "Gideon Lark"},
      /* 47 */
      {"Hester Pollard", "Bram Ostler", "Corra Mayhew", "Leopold Tarn", "Ilse Marrow",
       "Gideon Lark", "Maud Calloway", "Roderick Vane", "Sabine Orrel", "Saffi Quell",
       "Casimir Welk", "Ambrose Kell", "Seraphine Dusk"},
      /* 48 */ {"Pellam", "Tobin Ashcroft", "Minnow"},
      /* 49 */ {"Juniper Sked", "Otto Brambling", "Wrenna"},
      /* 50 */
      {"Bastian Coyle", "Marigold Fenn", "Elsbeth Rowe", "Cuthbert Amsel", "Rosalind Pike",
       "Edwin Harrow", "Philippa Wend"},
      /* 51 */ {"Wrenna", "Ansel Dunwick", "Fergus Quaile"},
      /* 52 */ {"Elsbeth Rowe", "Cuthbert Amsel", "Magnus Ferrow"},
      /* 53 */ {"Tiberius Hale", "Imogen Blythe", "Percival Dorne"},
      /* 54 */
      {"Percival Dorne", "Ysolde Kettering", "Ignatius Marrowby", "Cordelia Wrayburn",
       "Valentin Osgood", "Theodora Quill", "Balthazar Crewe", "Ottoline Ferris", "Evander Sloane",
       "Morwenna Tallis", "Quorvane"},
      /* 55 */ {"Ottoline Ferris", "Evander Sloane", "Morwenna Tallis", "Quorvane"},
      /* 56 */ {"Bram Ostler", "Corra Mayhew"},
      /* 57 */ {"Bastian Coyle", "Gideon Lark"},
      /* 58 */ {"Nell Whitcombe", "Tiberius Hale", "Saffi Quell"},
      /* 59 */
      {"Jory Fenwick", "Cassius Brill", "Lucan Thistle", "Odette Marsh", "Varek - Age 12",
       "Dorian Vey", "Orlin"},
      /* 60 */ {"Gideon Lark", "Maud Calloway", "Roderick Vane", "Sabine Orrel"},
  };
  return lists;
}

}  // namespace

// Preset 40 maps to list 0 and preset 60 to list 20. Any number outside that range gets the shared
// empty list, so the returned reference stays valid in both cases.
const std::vector<std::string>& PresetOpponentNames(int n) {
  static const std::vector<std::string> none;
  const int at = n - kFirstNamedPreset;
  if (at < 0 || at >= static_cast<int>(NamedLists().size())) return none;
  return NamedLists()[static_cast<std::size_t>(at)];
}

// Clamps instead of failing: -1 yields preset 0 and 61 yields preset 60. Callers that must reject
// a bad number have to test it themselves first, as RecordPresetResult does.
const TournamentPreset& PresetAt(int n) {
  return kPresets[static_cast<std::size_t>(std::clamp(n, 0, kPresetCount - 1))];
}

// Expects n from 0 up. Preset 39 gives 3 and 40 gives 4, while 57 would give 5 and is capped to 4.
int PresetGroup(int n) {
  return std::min(n / 10, kPresetGroupCount - 1);
}

std::array<std::int32_t, kPresetCount> DefaultPresetFlags() {
  std::array<std::int32_t, kPresetCount> flags{};
  for (int n = 0; n < kPresetCount; ++n)
    flags[static_cast<std::size_t>(n)] = PresetAt(n).availableAtStart ? 1 : 0;
  return flags;
}

// An invalid n returns an empty text and leaves the progress untouched. Otherwise the stored bests
// are updated first, and the ending of the message is then chosen from the best place held before
// this result.
std::string RecordPresetResult(PresetProgress& progress, int n, int place, int points) {
  if (n < 0 || n >= kPresetCount) return {};
  const auto at = [&](PresetProgressArray a, int k) -> std::int32_t& {
    return progress[a][static_cast<std::size_t>(k)];
  };
  // Places 1 to 3 have a text of their own, inserted as a string; any other place is inserted as a
  // number.
  std::string text =
      place >= 1 && place <= 3
          ? ReplaceFirst(LoadText(kTextOverPlaced), "%s", LoadText(kTextFirst + place - 1))
          : ReplaceFirst(LoadText(kTextOverPlace), "%d", std::to_string(place));
  if (at(kPresetBestPoints, n) < points) at(kPresetBestPoints, n) = points;
  // Copied before the update below, because the unlock test needs the old value. Zero means no
  // place has been stored yet.
  const int previousBest = at(kPresetBestPlace, n);
  if (previousBest == 0 || previousBest > place) at(kPresetBestPlace, n) = place;
  const int target = PresetAt(n).unlocks;
  // Without a better place than before, nothing can unlock. With an old best of 5, finishing 3rd
  // goes on to the unlock test; with an old best of 2, it ends here with a full stop.
  if (previousBest != 0 && previousBest <= place) {
    text += ".";
  } else if (place >= 1 && place <= kPresetRequiredPlace && target >= 0 &&
             at(kPresetAvailable, target) == 0) {
    // Reached only while the target is still closed, so the unlock is announced once; later
    // improvements get the plain full stop.
    text += ReplaceFirst(LoadText(kTextUnlocked), "%s", LoadText(kTextPresetName + target));
    at(kPresetAvailable, target) = 1;
  } else {
    text += ".";
  }
  // Cleared for every valid preset, whatever the place was.
  at(kPresetInProgress, n) = 0;
  return text;
}

// The suffix carries its opening bracket from whichever part comes first, and the closing one is
// added only on return. A preset with neither part shows its bare name.
std::string PresetItemText(const PresetProgress& progress, int n) {
  if (n < 0 || n >= kPresetCount) return {};
  const auto k = static_cast<std::size_t>(n);
  std::string suffix;
  if (progress[kPresetInProgress][k] != 0) suffix = "(" + LoadText(kTextInProgress);
  if (progress[kPresetBestPlace][k] > 0)
    suffix += (suffix.empty() ? "(" : ", ") + LoadText(kTextBest) + ":" +
              std::to_string(progress[kPresetBestPlace][k]);
  const std::string name = LoadText(kTextPresetName + n);
  return suffix.empty() ? name : name + " " + suffix + ")";
}

// Relies on the pool being sorted by descending rating, so walking from the end goes upwards. For
// band 800 to 1200 and ratings 1300, 1200, 1000, 800, 700, the bottom is position 3 and the size
// 3. If nothing qualifies, bottom stays -1 and size 0.
RatingBand FindRatingBand(const std::vector<PresetCandidate>& pool, int minRating, int maxRating) {
  RatingBand band;
  for (int i = static_cast<int>(pool.size()) - 1; i >= 0; --i) {
    const int rating = pool[static_cast<std::size_t>(i)].rating;
    if (band.bottom < 0) {
      // The upper limit is exclusive for the bottom entry but inclusive for those above it: a 1200
      // counts in the example only because the 800 opened the band.
      if (rating >= minRating && rating < maxRating) {
        band.bottom = i;
        band.size = 1;
      }
      // Skips the increment below, since the bottom entry is already counted by size = 1.
      continue;
    }
    if (rating > maxRating) break;
    ++band.size;
  }
  return band;
}

// Draws without replacement: each drawn position leaves the list, so none can repeat. For bottom 3
// and size 3 the list starts as 3, 2, 1; if random returns 1, position 2 is drawn and 3, 1 remain.
std::vector<int> PickDistinctFromBand(const RatingBand& band, int count,
                                      const RandomBelowFn& random, bool& capped) {
  std::vector<int> left;
  for (int i = 0; i < band.size; ++i)
    left.push_back(band.bottom - i);
  // Must be set before drawing, as the loop shrinks the list it is compared with.
  capped = count > static_cast<int>(left.size());
  std::vector<int> drawn;
  while (static_cast<int>(drawn.size()) < count && !left.empty()) {
    // The clamp keeps the index valid even if the supplied function returns a value outside its
    // range; the loop condition guarantees at least one entry.
    const int at =
        std::clamp(random(static_cast<int>(left.size())), 0, static_cast<int>(left.size()) - 1);
    drawn.push_back(left[static_cast<std::size_t>(at)]);
    left.erase(left.begin() + at);
  }
  return drawn;
}

}  // namespace qv
