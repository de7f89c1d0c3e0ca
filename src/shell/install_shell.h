// The shell's part of the program's wiring: it fills its own service tables
// (start-up, rooms, main frame, play rooms) and the game layer's message boxes
// with what the layers below it offer: the game layer's clocks and engine
// answers, the user files, the GUI library's data slots, skins, text tables,
// sounds, voice and message box. Called once by the program before it starts.
#pragma once

namespace qv {

// Everything below, in order: the default services, the rooms' stand-ins and
// the play rooms.
void InstallShell();

// The services the shell takes from the lower layers.
void InstallDefaultServices();
// The sound layer, event sounds and voice in the tables of the game layer,
// the room commands, the main loop and the login (part of the above).
void InstallSoundServices();
// The stand-in pages and menus of the rooms whose owners are not built yet,
// and the lobby's choice of rooms.
void InstallRoomStandIns();

}  // namespace qv
