// The game panels' part of the program's wiring: the room timer's clock
// refresh, the engine layer's thinking-line notices and the start-up's tool
// windows reach the panels (Game Status, Captured Pieces, Pocket, Thinking
// Lines, Visual Thinking, Memo Board), and the player panels read the
// board's orientation.
#pragma once

namespace qv {

void InstallPanels();
// The panels that follow the engines' lines, made after the engine monitors:
// called after the game windows are installed.
void InstallEnginePanels();

}  // namespace qv
