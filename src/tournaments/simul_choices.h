// The choices of the Create Simultaneous Game wizard and the rules behind its
// pages: the defaults from the user's rating, the rating range of a level,
// the personalities a simul may draw on, the random draw of opponents and the
// checks on a hand-picked list. The pages themselves sit in the ui folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/users.h"
#include "chess/variants.h"

namespace qv {

inline constexpr int kMinSimulOpponents = 2;
inline constexpr int kMaxSimulOpponents = 31;
inline constexpr int kSimulLevelCount = 6;
// Level texts 59561.. : My Level, Grand Master Style, Strong Opponent, Club
// Player, Novice, Beginner.
inline constexpr int kSimulLevelText = 59561;
inline constexpr int kSimulMasterStyleLevel = 1;

struct SimulOpponent {
  int rating = 0;
  std::string name;
};

struct SimulChoices {
  int playAsWhite = 1;
  int levelMode = 1;  // 1: the range follows the level, 0: the two rating fields
  int level = 0;
  int random = 1;
  int count = 8;
  int minimumRating = 0;
  int maximumRating = 0;
  std::array<SimulOpponent, kMaxSimulOpponents> opponents;
};

SimulChoices InitSimulChoices(int userRating);

struct SimulRange {
  int minimum = 0;
  int maximum = 0;
  bool Holds(int rating) const { return rating >= minimum && rating <= maximum; }
};
// masterStyleRating: the rating of the first Grand Master Style personality
// of the list (0 when there is none).
SimulRange SimulRatingRange(const SimulChoices& choices, int userRating, int masterStyleRating);

// One personality the wizard offers.
struct SimulPersonality {
  std::string name;  // file name without folder and extension
  std::uint32_t kind = 0;
  int rating = 0;
  bool chosen = false;
};
inline constexpr int kMaxSimulPersonalities = 1024;

// The ".QVP" files of the folder that read as personalities, at most 1024,
// rating descending then name ascending. The kids' own personality is only
// offered in the kids room.
std::vector<SimulPersonality> ScanSimulPersonalities(const std::string& folder, bool kidsRoom,
                                                     std::uint32_t cpuBenchmarkScore);
bool CompareSimulPersonalities(const SimulPersonality& a, const SimulPersonality& b);
int MasterStyleRating(const std::vector<SimulPersonality>& list);

// n distinct indices below count in random order (n is cut to count).
std::vector<int> PickRandomIndices(int count, int n, const RandomBelowFn& random);

// Draws the opponents from the candidates whose rating lies in the range:
// when at least 2 are found, the first min(found, count) opponent pairs are
// filled. Answers the number found.
int PickRandomOpponents(SimulChoices& choices, const SimulRange& range,
                        const std::vector<RatedName>& candidates, const RandomBelowFn& random);

// What the wizard says of a hand-picked list of c opponents: refuse with a
// message, ask whether to go on with a question, or accept.
struct SimulListVerdict {
  enum Kind { kAccept, kRefuse, kAsk } kind = kAccept;
  std::string text;
};
SimulListVerdict CheckChosenOpponentCount(int chosen, int wanted);
// What the first page says of a random draw that found `found` candidates:
// kAccept when enough were found.
SimulListVerdict CheckRandomOpponentCount(int found, int wanted, const SimulChoices& choices,
                                          const SimulRange& range);

// The label of a personality on the choosing page: the name alone for a
// Grand Master Style personality, else "name (rating)".
std::string SimulPersonalityLabel(const SimulPersonality& p);
// The name in a label (the label cut before " (").
std::string SimulLabelName(const std::string& label);
// Whether a personality is offered as available on the choosing page.
bool OfferedAsAvailable(const SimulPersonality& p, const SimulChoices& choices,
                        const SimulRange& range);
// The chosen flags from the labels of the chosen list: the first entry of
// non-zero kind with each name.
void ApplyChosenLabels(std::vector<SimulPersonality>& list,
                       const std::vector<std::string>& chosenLabels);
// The chosen entries into the opponent pairs in list order; the count becomes
// their number (at most 31).
void CollectChosenOpponents(const std::vector<SimulPersonality>& list, SimulChoices& choices);

}  // namespace qv
