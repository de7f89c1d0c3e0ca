// The game panels' part of the program's wiring: the room timer's clock
// refresh, the engine layer's thinking-line notices and the start-up's tool
// windows reach Game Status and Thinking Lines, and the player panels read
// the board's orientation.
#pragma once

namespace qv {

void InstallPanels();

}  // namespace qv
