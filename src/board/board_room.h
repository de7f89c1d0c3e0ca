// The rooms' boards: a room shows its board view (window-table slot 4) over
// the whole room window, with the board set named in the user's layout file.
// The play rooms and the shared room commands reach the board through the
// services filled here.
#pragma once

namespace qv {

// Installs the board-view services of the room system, the play rooms and the
// room commands. Call after the shell's default services and the play rooms.
void InstallBoard();

// The board's part of the sounds: whether a board view is there, whether its
// pieces are animated, and keeping its marks aside (part of InstallBoard).
void InstallBoardSounds();

// The room commands the board answers: 11 flip, 1002..1009 and 2002..2009
// the view presets. 1 when handled.
int HandleBoardCommand(int command);

}  // namespace qv
