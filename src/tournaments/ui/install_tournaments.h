// The tournament subsystem's start-up: the tournament room (room 10), the
// game-play hand-overs of tournament games, the windows' services, and the
// game room's simultaneous games.
#pragma once

namespace qv {

void InstallTournaments();

}  // namespace qv
