#include "tournaments/simul_choices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "app/text_table.h"
#include "game/personality.h"

namespace qv {

namespace {

constexpr int kTextTooFewInRange = 59919;
constexpr int kTextOnlyInLevelRange = 59918;
constexpr int kTextOnlyInCustomRange = 59600;
constexpr int kTextNeedTwo = 59597;
constexpr int kTextTooMany = 59911;
constexpr int kTextOnlySelected = 59598;
constexpr int kTextMoreSelected = 59599;
// The kids' own personality, offered only in the kids room.
constexpr const char* kKidsPersonalityPart = "Pellam";

// The level ranges 2 to 5 (the first two follow the user and the list).
constexpr SimulRange kLevelRanges[] = {{1900, 2400}, {1500, 1900}, {1100, 1500}, {800, 1100}};

std::string Format(int id, int a, int b = 0, int c = 0) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), a, b, c);
  return buffer;
}

SimulRange AroundUser(int userRating) {
  return {userRating <= 100 ? 0 : userRating - 100, userRating + 100};
}

}  // namespace

SimulChoices InitSimulChoices(int userRating) {
  SimulChoices choices;
  const SimulRange range = AroundUser(userRating);
  choices.minimumRating = range.minimum;
  choices.maximumRating = range.maximum;
  return choices;
}

SimulRange SimulRatingRange(const SimulChoices& choices, int userRating, int masterStyleRating) {
  if (choices.levelMode == 0) return {choices.minimumRating, choices.maximumRating};
  switch (choices.level) {
    case 0:
      return AroundUser(userRating);
    case kSimulMasterStyleLevel:
      return {masterStyleRating, masterStyleRating};
    default:
      if (choices.level >= 2 && choices.level < kSimulLevelCount)
        return kLevelRanges[choices.level - 2];
      return AroundUser(userRating);
  }
}

bool CompareSimulPersonalities(const SimulPersonality& a, const SimulPersonality& b) {
  return a.rating != b.rating ? a.rating > b.rating : a.name < b.name;
}

std::vector<SimulPersonality> ScanSimulPersonalities(const std::string& folder, bool kidsRoom,
                                                     std::uint32_t cpuBenchmarkScore) {
  namespace fs = std::filesystem;
  std::vector<SimulPersonality> list;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return list;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : it) {
    if (!entry.is_regular_file(error)) continue;
    const fs::path& path = entry.path();
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (extension != kPersonalityExtension) continue;
    names.push_back(path.stem().string());
  }
  // The directory's order is the file system's; the same folder gives the
  // same list on every machine.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (static_cast<int>(list.size()) >= kMaxSimulPersonalities) break;
    if (!kidsRoom && name.find(kKidsPersonalityPart) != std::string::npos) continue;
    Personality p;
    if (!ReadPersonality(folder, name, p, cpuBenchmarkScore)) continue;
    list.push_back({name, p.kind, p.baseRating, false});
  }
  std::sort(list.begin(), list.end(), CompareSimulPersonalities);
  return list;
}

int MasterStyleRating(const std::vector<SimulPersonality>& list) {
  for (const SimulPersonality& p : list)
    if (p.kind == kKindFamousPlayer) return p.rating;
  return 0;
}

std::vector<int> PickRandomIndices(int count, int n, const RandomBelowFn& random) {
  if (count <= 0 || n <= 0) return {};
  n = std::min(n, count);
  std::vector<int> work(static_cast<std::size_t>(count));
  std::iota(work.begin(), work.end(), 0);
  std::vector<int> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    int step = random ? random(count - i) : 0;
    if (step < 0 || step >= count - i) step = 0;  // a stray source cannot leave the array
    const auto j = static_cast<std::size_t>(i + step);
    out[static_cast<std::size_t>(i)] = work[j];
    work[j] = work[static_cast<std::size_t>(i)];
  }
  return out;
}

int PickRandomOpponents(SimulChoices& choices, const SimulRange& range,
                        const std::vector<RatedName>& candidates, const RandomBelowFn& random) {
  std::vector<int> inRange;
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i)
    if (range.Holds(candidates[static_cast<std::size_t>(i)].rating)) inRange.push_back(i);
  const int found = static_cast<int>(inRange.size());
  if (found < kMinSimulOpponents) return found;
  const int n = std::min({found, choices.count, kMaxSimulOpponents});
  const std::vector<int> picked = PickRandomIndices(found, n, random);
  for (int i = 0; i < n; ++i) {
    const RatedName& c =
        candidates[static_cast<std::size_t>(inRange[static_cast<std::size_t>(picked[i])])];
    choices.opponents[static_cast<std::size_t>(i)] = {c.rating, c.name};
  }
  return found;
}

SimulListVerdict CheckChosenOpponentCount(int chosen, int wanted) {
  if (chosen < kMinSimulOpponents) return {SimulListVerdict::kRefuse, LoadText(kTextNeedTwo)};
  if (chosen > kMaxSimulOpponents)
    return {SimulListVerdict::kRefuse,
            Format(kTextTooMany, kMaxSimulOpponents, chosen - kMaxSimulOpponents)};
  if (chosen < wanted) return {SimulListVerdict::kAsk, Format(kTextOnlySelected, chosen)};
  if (chosen > wanted) return {SimulListVerdict::kAsk, Format(kTextMoreSelected, wanted)};
  return {};
}

SimulListVerdict CheckRandomOpponentCount(int found, int wanted, const SimulChoices& choices,
                                          const SimulRange& range) {
  if (found < kMinSimulOpponents) return {SimulListVerdict::kRefuse, LoadText(kTextTooFewInRange)};
  if (found < wanted)
    return {SimulListVerdict::kAsk,
            Format(choices.levelMode != 0 ? kTextOnlyInLevelRange : kTextOnlyInCustomRange, found,
                   range.minimum, range.maximum)};
  return {};
}

std::string SimulPersonalityLabel(const SimulPersonality& p) {
  if (p.kind == kKindFamousPlayer) return p.name;
  return p.name + " (" + std::to_string(p.rating) + ")";
}

std::string SimulLabelName(const std::string& label) {
  const std::size_t cut = label.find(" (");
  return cut == std::string::npos ? label : label.substr(0, cut);
}

bool OfferedAsAvailable(const SimulPersonality& p, const SimulChoices& choices,
                        const SimulRange& range) {
  if (p.kind == 0 || p.chosen) return false;
  if (choices.levelMode != 0 && choices.level == kSimulMasterStyleLevel)
    return p.kind == kKindFamousPlayer;
  return range.Holds(p.rating);
}

void ApplyChosenLabels(std::vector<SimulPersonality>& list,
                       const std::vector<std::string>& chosenLabels) {
  for (SimulPersonality& p : list)
    if (p.kind != 0) p.chosen = false;
  for (const std::string& label : chosenLabels) {
    const std::string name = SimulLabelName(label);
    for (SimulPersonality& p : list) {
      if (p.kind != 0 && p.name == name) {
        p.chosen = true;
        break;
      }
    }
  }
}

void CollectChosenOpponents(const std::vector<SimulPersonality>& list, SimulChoices& choices) {
  int n = 0;
  for (const SimulPersonality& p : list) {
    if (!p.chosen || p.kind == 0) continue;
    if (n >= kMaxSimulOpponents) break;
    choices.opponents[static_cast<std::size_t>(n++)] = {p.rating, p.name};
  }
  choices.count = n;
}

}  // namespace qv
