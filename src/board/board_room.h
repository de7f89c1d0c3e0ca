// The game room's board until the game room itself is built: the room shows
// its board view (window-table slot 4) over the whole room window, with a
// game between two local players, the flip and F-key view commands, and the
// board-set name kept in the user's layout file.
#pragma once

namespace qv {

// Installs the game room's handlers and the board-view services of the room
// system. Call after the shell's default services.
void InstallBoardRoom();

// The room commands the board answers: 11 flip, 1002..1009 and 2002..2009
// the view presets. 1 when handled.
int HandleBoardCommand(int command);

}  // namespace qv
