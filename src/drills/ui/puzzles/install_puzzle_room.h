// The puzzle room's part of the start-up: fills the room, panel and login
// hooks the puzzles need.
#pragma once

namespace qv {

void InstallPuzzleRoom();

}  // namespace qv
