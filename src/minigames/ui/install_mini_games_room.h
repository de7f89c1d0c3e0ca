// Plugs the mini-games room into the program: room 18's handlers, its tool
// windows (made with the others), the tutorial reader and window, and what the
// rules ask of the room (board view, main-thread poster, sounds, info panel,
// result windows, the dialog's choices).
#pragma once

namespace qv {

void InstallMiniGamesRoom();

}  // namespace qv
