// Plugs the mini-game rules into the game layer's service slots: the board's
// rule mode, the move routing, the start position and the clock step.
#pragma once

namespace qv {

void InstallMiniGames();

}  // namespace qv
