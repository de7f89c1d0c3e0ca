#include "game/personality_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "platform/profile_ini.h"

namespace qv {

namespace fs = std::filesystem;

const std::array<PersonalityFilterInfo, kPersonalityFilterCount> kPersonalityFilterTable = {{
    {"GM", 1904, "Famous Players"},
    {"Fictional", 1905, "Personalities"},
    {"Custom", 1906, "Custom Players"},
    {"Xboard Engines", 1907, "Winboard Engines"},
    {"Male", 1908, "Male"},
    {"Female", 1909, "Female"},
    {"6 to 18", 1962, "6 - 18"},
    {"19 to 24", 1955, "19 - 24"},
    {"25 to 40", 1956, "25 - 40"},
    {"Over 40", 1957, "Over 40"},
    {"6 to 8", 1958, "6 - 8"},
    {"9 to 11", 1959, "9 - 11"},
    {"12 to 14", 1960, "12 - 14"},
    {"15 to 18", 1961, "15 - 18"},
    {"0 to 500", 1910, "0 - 500"},
    {"501 to 1000", 1911, "501 - 1000"},
    {"1001 to 1500", 1912, "1001 - 1500"},
    {"1501 to 2000", 1913, "1501 - 2000"},
    {"Over 2000", 1914, "Over 2000"},
}};

namespace {

constexpr std::uint32_t kChildAges = kAge6To8 | kAge9To11 | kAge12To14 | kAge15To18;

struct ListState {
  std::vector<PersonalityEntry> entries;
  bool kidsList = false;
  int maximumRating = 0;
  PersonalityListHooks hooks;
};

ListState& List() {
  static ListState state;
  return state;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool HasPersonalityExtension(const fs::path& path) {
  const std::string ext = path.extension().string();
  const std::string_view want = kPersonalityExtension;
  if (ext.size() != want.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    const auto a = static_cast<unsigned char>(ext[i]);
    const auto b = static_cast<unsigned char>(want[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

bool InKidsRoom() {
  return PersonalityListRoom() == kRoomKids;
}

const char* StrongestFallback() {
  return InKidsRoom() ? "Orlin" : "Quorvane";
}

// The list as the random picks use it: everything in the kids room's kids list
// or the adult list, no rating limit.
void ScanForPick() {
  ScanPersonalities(InKidsRoom());
}

}  // namespace

void SetPersonalityListHooks(PersonalityListHooks hooks) {
  List().hooks = std::move(hooks);
}

int PersonalityListRoom() {
  const auto& source = List().hooks.currentRoom;
  return source ? source() : PlayOptions().currentRoom;
}

void SetPersonalityListOptions(bool kidsList, int maximumRating) {
  List().kidsList = kidsList;
  List().maximumRating = maximumRating;
}
bool PersonalityListIsKids() {
  return List().kidsList;
}
int PersonalityListMaximumRating() {
  return List().maximumRating;
}

int ScanPersonalities(bool kidsList) {
  SetPersonalityListOptions(kidsList, kNoRatingLimit);
  ScanPersonalityFiles();
  return PersonalityListCount();
}

void ScanPersonalityFiles() {
  FreePersonalityList();
  const std::string folder = PersonalitiesFolder();
  if (folder.empty()) return;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return;
  // Directory order is arbitrary; the sort below fixes the order shown.
  for (const fs::directory_entry& file : it) {
    if (PersonalityListCount() >= kMaxPersonalityEntries) break;
    std::error_code kindError;
    if (file.is_directory(kindError)) continue;
    if (!HasPersonalityExtension(file.path())) continue;
    ReadPersonalityListEntry(file.path().string());
  }
  std::stable_sort(List().entries.begin(), List().entries.end(), PersonalityListOrder);
}

bool ReadPersonalityListEntry(const std::string& path) {
  if (PersonalityListCount() >= kMaxPersonalityEntries) return false;
  const std::string name = fs::path(path).stem().string();
  // The kids' first opponent is offered in the kids room only.
  if (Contains(name, "Pellam") && !InKidsRoom()) return false;
  Personality p;
  if (!ReadPersonalityFile(path, p)) return false;
  if (List().kidsList && (p.kind != kKindFictional || (p.ageGroups & kChildAges) == 0))
    return false;
  int rating = p.baseRating;
  if ((p.kind == kKindFictional || p.kind == kKindFamousPlayer) && p.maxSearchDepth() == 99 &&
      !Contains(name, kFixedRatingNamePart)) {
    const int adjusted = PersonalityRating(&p, CpuBenchmarkScore());
    if (adjusted != 0) rating = adjusted;
  }
  if (List().maximumRating != 0 && rating > List().maximumRating) return false;
  PersonalityEntry entry;
  entry.name = name;
  entry.kind = static_cast<std::int32_t>(p.kind);
  entry.rating = rating;
  entry.gender = p.gender;
  entry.ageGroups = p.ageGroups;
  entry.pictureName = FieldText(p.pictureName);
  entry.shortStyle = FieldText(p.shortStyle);
  entry.biography = FieldText(p.biography);
  entry.longStyle = FieldText(p.longStyle);
  List().entries.push_back(std::move(entry));
  return true;
}

void FreePersonalityList() {
  List().entries.clear();
  List().entries.shrink_to_fit();
}

int PersonalityListCount() {
  return static_cast<int>(List().entries.size());
}

const PersonalityEntry& PersonalityListEntry(int index) {
  return List().entries[static_cast<size_t>(index)];
}

const std::vector<PersonalityEntry>& PersonalityListEntries() {
  return List().entries;
}

bool PersonalityListOrder(const PersonalityEntry& a, const PersonalityEntry& b) {
  if (a.rating != b.rating) return a.rating > b.rating;
  return a.name < b.name;  // char_traits<char> compares bytes as unsigned
}

int PersonalityRatingBand(int rating) {
  return (std::min(rating, 2400) + 1) / 500;
}

PersonalityFilters& ThePersonalityFilters() {
  static PersonalityFilters filters = [] {
    PersonalityFilters all;
    all.fill(1);
    return all;
  }();
  return filters;
}

void SavePersonalityFilters() {
  const std::string ini = UserIniPath();
  if (ini.empty()) return;
  ProfileDocument doc;
  doc.Load(ini);  // a missing file starts empty
  for (int i = 0; i < kPersonalityFilterCount; ++i)
    doc.WriteInt(kPersonalityFiltersSection, kPersonalityFilterTable[i].key,
                 ThePersonalityFilters()[i]);
  doc.Save(ini);
}

void LoadPersonalityFilters() {
  const std::string ini = UserIniPath();
  ProfileDocument doc;
  if (!ini.empty()) doc.Load(ini);
  for (int i = 0; i < kPersonalityFilterCount; ++i)
    ThePersonalityFilters()[i] =
        doc.GetInt(kPersonalityFiltersSection, kPersonalityFilterTable[i].key, 1);
}

std::vector<int> FilterPersonalityEntries(const std::vector<PersonalityEntry>& entries,
                                          const PersonalityFilters& filters, bool kidsList,
                                          bool inKidsRoom) {
  std::uint32_t ageMask = 0;
  if (kidsList) {
    if (filters[kFilterAge6To8]) ageMask |= kAge6To8;
    if (filters[kFilterAge9To11]) ageMask |= kAge9To11;
    if (filters[kFilterAge12To14]) ageMask |= kAge12To14;
    if (filters[kFilterAge15To18]) ageMask |= kAge15To18;
  } else {
    if (filters[kFilterAge6To18]) ageMask |= kChildAges;
    if (filters[kFilterAge19To24]) ageMask |= kAge19To24;
    if (filters[kFilterAge25To40]) ageMask |= kAge25To40;
    if (filters[kFilterAgeOver40]) ageMask |= kAgeOver40;
  }
  std::vector<int> kept;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PersonalityEntry& e = entries[i];
    int kindBox = -1;
    switch (e.kind) {
      case kKindFamousPlayer:
        kindBox = kFilterFamous;
        break;
      case kKindFictional:
        kindBox = kFilterFictional;
        break;
      case kKindCustom:
        kindBox = kFilterCustom;
        break;
      case kKindXboardEngine:
        kindBox = kFilterXboardEngines;
        break;
      default:
        break;
    }
    if (kindBox >= 0 && !filters[kindBox]) continue;
    if (Contains(e.name, "Pellam") && !inKidsRoom) continue;
    // Custom players and engines carry no meaningful gender, age or band.
    if (e.kind != kKindCustom && e.kind != kKindXboardEngine) {
      if (e.gender == 0 && !filters[kFilterFemale]) continue;
      if (e.gender == 1 && !filters[kFilterMale]) continue;
      if (!filters[kFilterRating0To500 + PersonalityRatingBand(e.rating)]) continue;
      if ((e.ageGroups & ageMask) == 0) continue;
    }
    kept.push_back(static_cast<int>(i));
  }
  return kept;
}

std::string PickPersonalityNameByRating(int minimum, int maximum) {
  if (minimum > 2700) return StrongestFallback();
  if (maximum < 0) return InKidsRoom() ? "Pellam" : "Wrenna";
  SeedRandom();
  ScanForPick();
  const std::vector<PersonalityEntry>& entries = List().entries;
  std::string name;
  if (entries.empty()) {
    name = StrongestFallback();
  } else {
    // Drawing at random until one fits is the same as a fair draw among the
    // fitting entries, but always ends.
    std::vector<int> fitting;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].rating >= minimum && entries[i].rating <= maximum)
        fitting.push_back(static_cast<int>(i));
    if (!fitting.empty()) {
      name =
          entries[static_cast<size_t>(
                      fitting[static_cast<size_t>(RandomBelow(static_cast<int>(fitting.size())))])]
              .name;
    } else {
      auto distance = [&](const PersonalityEntry& e) {
        const long long r = e.rating;
        return r < minimum ? minimum - r : r - maximum;
      };
      // The list runs from the strongest down, so the first nearest is the stronger.
      const PersonalityEntry* best = &entries.front();
      for (const PersonalityEntry& e : entries)
        if (distance(e) < distance(*best)) best = &e;
      name = best->name;
    }
  }
  FreePersonalityList();
  return name;
}

std::string PickFamousPlayerName() {
  SeedRandom();
  ScanForPick();
  const std::vector<PersonalityEntry>& entries = List().entries;
  std::string name;
  if (entries.empty()) {
    name = StrongestFallback();
  } else {
    std::vector<int> famous;
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].kind == static_cast<std::int32_t>(kKindFamousPlayer))
        famous.push_back(static_cast<int>(i));
    if (famous.empty()) {
      name = entries[static_cast<size_t>(RandomBelow(static_cast<int>(entries.size())))].name;
    } else {
      name = entries[static_cast<size_t>(
                         famous[static_cast<size_t>(RandomBelow(static_cast<int>(famous.size())))])]
                 .name;
    }
  }
  FreePersonalityList();
  return name;
}

const PersonalityListHooks& ThePersonalityListHooks() {
  return List().hooks;
}

void VisitSlots(const PersonalityListHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, currentRoom);
}

}  // namespace qv
