// Connects the shell to the layers that exist today: the game layer's clocks
// and engine-answer pause, the user files, the media stand-ins and the
// program's message box. Called once by the program before it starts.
#pragma once

namespace qv {

void InstallDefaultServices();
// The stand-in pages and menus of the rooms whose owners are not built yet,
// and the lobby's choice of rooms.
void InstallRoomStandIns();

}  // namespace qv
