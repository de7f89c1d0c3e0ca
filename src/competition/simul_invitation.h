// What the Simultaneous Game window decides apart from its controls: the
// ranges of its spin edits, the rating range of a preset, the game session
// an invitation opens and when the host may start. A simultaneous
// exhibition's host plays White on every board; its session holds the host
// and the opponents. Pure.
#pragma once

#include <cstdint>

#include "competition/competition_lists.h"
#include "competition/session_row.h"

namespace qv {

// The session of an exhibition: simultaneous (0x1000), rated (0x100), the
// time control in minutes a game (0x2).
inline constexpr std::uint32_t kSimulSessionFlags = 0x1102;
// Seconds the host waits after the invitation before "Start" may be pressed.
inline constexpr int kSimulStartCountdown = 10;

// The rating presets of the window's list, in its order.
enum SimulPreset : int {
  kSimulMyLevel = 0,
  kSimulGrandMasterStyle = 1,
  kSimulStrongOpponent = 2,
  kSimulClubPlayer = 3,
  kSimulBeginner = 4,
};
inline constexpr int kSimulPresetCount = 5;
const char* SimulPresetText(int preset);

struct SimulRatingRange {
  int lowest = 0;
  int highest = 3000;
};

// The rating category of an exhibition's minutes a game: 3 or less bullet,
// up to 14 blitz, else standard.
int SimulRatingCategory(int minutes);
// A preset's range; "My Level" is the own rating of the game's category
// 200 either side.
SimulRatingRange SimulPresetRange(int preset, const OwnRatings& own, int minutes);

// The most opponents and spectators the room's player number leaves.
int SimulMaxOpponents(int maxPlayerNumber);
int SimulMaxSpectators(int maxPlayerNumber, int opponents);

// The session an invitation opens: the opponents and the host, the
// spectator limit, public, the host White, no bonus, the rating range.
CreateSessionArgs SimulSessionArgs(int opponents, int spectators, int minutes,
                                   SimulRatingRange range);

// "Start" once the countdown is over and at least two opponents came
// (players counts the host).
bool SimulMayStart(int countdown, int players);

// The network command of "Start". Through the service it is the room's
// match start (9): the host's session is hosted then and every opponent
// the lobby lists for the room is brought into it, and the games begin
// once all are there. On a LAN the opponents are in the session already,
// so the host only declares himself ready (24).
int SimulStartCommand(bool serviceMode);

}  // namespace qv
