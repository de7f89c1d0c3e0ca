// The tournament subsystem's start-up: the tournament room (room 10), the
// game-play hand-overs of tournament games, and the windows' services.
#pragma once

namespace qv {

void InstallTournaments();

}  // namespace qv
