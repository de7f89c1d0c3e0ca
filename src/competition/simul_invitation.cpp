/*
 * Holds the fixed rules of an exhibition: the preset rating ranges, the seats a room leaves, the
 * session's arguments and the start condition. The functions keep no state and depend only on
 * their arguments and the preset table.
 */
#include "competition/simul_invitation.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int kMyLevelSpread = 200;

struct PresetRow {
  const char* text;
  SimulRatingRange range;
};

// Rows stand in the order of SimulPreset, whose values index them. The zeros of My Level are never
// returned, as SimulPresetRange computes that range.
constexpr PresetRow kPresets[kSimulPresetCount] = {
    {"My Level", {0, 0}},
    {"Grand Master Style", {2000, 3000}},
    {"Strong Opponent", {1600, 2000}},
    {"Club Player", {1200, 1600}},
    {"Beginner", {800, 1200}},
};

}  // namespace

const char* SimulPresetText(int preset) {
  return preset >= 0 && preset < kSimulPresetCount ? kPresets[preset].text : "";
}

int SimulRatingCategory(int minutes) {
  return minutes <= 3 ? 0 : minutes <= 14 ? 1 : 2;
}

SimulRatingRange SimulPresetRange(int preset, const OwnRatings& own, int minutes) {
  // An unknown preset falls through to My Level as well: at 10 minutes the category is 1, and a
  // rating of 1500 there gives 1300 to 1700.
  if (preset > kSimulMyLevel && preset < kSimulPresetCount) return kPresets[preset].range;
  const int rating = own.rating[SimulRatingCategory(minutes)];
  return {rating - kMyLevelSpread, rating + kMyLevelSpread};
}

int SimulMaxOpponents(int maxPlayerNumber) {
  // At least 2, the number of opponents SimulMayStart asks for besides the host.
  return std::max(2, maxPlayerNumber - 1);
}

int SimulMaxSpectators(int maxPlayerNumber, int opponents) {
  // The host takes a seat too: 16 less 10 opponents and 1 leaves 5.
  return std::max(0, maxPlayerNumber - opponents - 1);
}

CreateSessionArgs SimulSessionArgs(int opponents, int spectators, int minutes,
                                   SimulRatingRange range) {
  CreateSessionArgs args;
  args.maxPlayers = opponents + 1;
  args.spectatorLimit = spectators;
  args.isPrivate = false;
  args.flags = kSimulSessionFlags;
  args.hostPlaysWhite = 1;
  args.minutes = minutes;
  args.bonus = 0;
  args.chatMode = 0;
  args.competitionId = -1;
  args.lowestRating = range.lowest;
  args.highestRating = range.highest;
  args.port = 18900;
  return args;
}

bool SimulMayStart(int countdown, int players) {
  return countdown <= 0 && players >= 3;
}

int SimulStartCommand(bool serviceMode) {
  return serviceMode ? 9 : 24;
}

}  // namespace qv
