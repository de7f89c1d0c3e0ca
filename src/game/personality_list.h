// The list of personalities found in the personalities folder: one summary
// entry per ".QVP" file, sorted by rating, and the filter switches of the
// personality picker, kept in the user's ini. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/room_ids.h"
#include "platform/hook_slots.h"

namespace qv {

inline constexpr int kMaxPersonalityEntries = 1024;
inline constexpr int kNoRatingLimit = 9999;

// One list entry, taken from a personality record.
struct PersonalityEntry {
  std::string name;  // file name without folder and extension
  std::int32_t kind = 0;
  std::int32_t rating = 0;  // the list rating
  std::int32_t gender = 0;  // 0 female, 1 male
  std::uint32_t ageGroups = 0;
  std::string pictureName;
  std::string shortStyle;
  std::string biography;
  std::string longStyle;
};

// What the list asks of the layers above it. Without a room source the list
// takes the game layer's play options.
struct PersonalityListHooks {
  std::function<int()> currentRoom;
};
void SetPersonalityListHooks(PersonalityListHooks hooks);
int PersonalityListRoom();
const PersonalityListHooks& ThePersonalityListHooks();
void VisitSlots(const PersonalityListHooks& table, const SlotVisit& visit);

// Options of the next scan: the kids list holds only shipped characters with a
// child's age band; a maximum rating above 0 leaves out the stronger ones.
void SetPersonalityListOptions(bool kidsList, int maximumRating);
bool PersonalityListIsKids();
int PersonalityListMaximumRating();

// Sets the kids option, lifts the rating limit (9999) and rebuilds the list;
// answers the number of entries.
int ScanPersonalities(bool kidsList);
// Rebuilds the list from the personalities folder with the current options:
// at most 1024 files, sorted by PersonalityListOrder.
void ScanPersonalityFiles();
// Reads one file into the list when it belongs there (see the options, the
// kids room rule for "Pellam" and the rating limit); false when it was left out.
bool ReadPersonalityListEntry(const std::string& path);
void FreePersonalityList();
int PersonalityListCount();
// The entry at that place of the sorted list; index must be in range.
const PersonalityEntry& PersonalityListEntry(int index);
const std::vector<PersonalityEntry>& PersonalityListEntries();
// Rating descending, equal ratings by name in byte order.
bool PersonalityListOrder(const PersonalityEntry& a, const PersonalityEntry& b);

// The rating band 0..4 of a list rating: up to 498, 499..998, 999..1498,
// 1499..1998, 1999 and above.
int PersonalityRatingBand(int rating);

// The picker's filter switches, in the order of their ini keys.
enum PersonalityFilter : int {
  kFilterFamous,
  kFilterFictional,
  kFilterCustom,
  kFilterXboardEngines,
  kFilterMale,
  kFilterFemale,
  kFilterAge6To18,
  kFilterAge19To24,
  kFilterAge25To40,
  kFilterAgeOver40,
  kFilterAge6To8,
  kFilterAge9To11,
  kFilterAge12To14,
  kFilterAge15To18,
  kFilterRating0To500,
  kFilterRating501To1000,
  kFilterRating1001To1500,
  kFilterRating1501To2000,
  kFilterRatingOver2000,
  kPersonalityFilterCount,
};

struct PersonalityFilterInfo {
  const char* key;    // [Personality Filters] key
  int box;            // check box id in the picker's filter page
  const char* label;  // the box's text
};
extern const std::array<PersonalityFilterInfo, kPersonalityFilterCount> kPersonalityFilterTable;
inline constexpr const char* kPersonalityFiltersSection = "Personality Filters";

using PersonalityFilters = std::array<int, kPersonalityFilterCount>;  // 0/1 each
// The switches of the running program (all 1 until loaded).
PersonalityFilters& ThePersonalityFilters();
// Write and read the switches in the user's ini (missing keys read as 1).
void SavePersonalityFilters();
void LoadPersonalityFilters();

// The places in entries of the entries the switches let through, in list
// order. inKidsRoom lets "Pellam" through.
std::vector<int> FilterPersonalityEntries(const std::vector<PersonalityEntry>& entries,
                                          const PersonalityFilters& filters, bool kidsList,
                                          bool inKidsRoom);

// The random picks. Each scans the list as ScanPersonalities does (the kids
// list in the kids room), answers a name and frees the list again.
// A minimum above 2700 answers "Quorvane" ("Orlin" in the kids room), a
// negative maximum "Wrenna" ("Pellam" in the kids room). Otherwise one of the
// entries rated minimum..maximum, each equally likely; when none is, the entry
// rated nearest to the range (the stronger on a tie), and with an empty list
// "Quorvane" ("Orlin").
std::string PickPersonalityNameByRating(int minimum, int maximum);
// A random famous player; when the list has none (as in the kids room) a random
// entry of any kind, and with an empty list "Quorvane" ("Orlin").
std::string PickFamousPlayerName();

}  // namespace qv
