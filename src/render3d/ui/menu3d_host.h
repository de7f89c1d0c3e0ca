// The 3D menu's place in the program: the window system's services it asks
// for, the root menu made for each room's board (the start page in the
// lobby, the navigation page elsewhere) and made again for a new skin, the
// main loop's pass that steps the menu over a flat board and hands its
// lobby request to the lobby. GUI thread only.
#pragma once

namespace qv {

void InstallMenu3DHost();
// The menu for the current room's board, made anew (none without a board).
void RebuildMenu3DForCurrentRoom();

}  // namespace qv
