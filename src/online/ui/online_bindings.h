// The online rooms' bindings to LAN play's network front and session
// controller (lan_play.h): the competition windows' calls, the rooms' calls,
// the rooms' part of the controller's services, and the room menus that
// follow the lobby connection. Main thread only.
#pragma once

namespace qv {

// The mode of the LAN front while the LAN room is the online room (0 LAN, 2
// service).
void SetFrontMode(int mode);
// Fills the tables; LAN play is installed first.
void BindOnlineTables();
// The part of it that answers the lower layers (the shell, the boards, the
// variant rules, the game's end) about online play, from the program's
// session controller (TheNetMenu) and its front.
void BindLowerLayerSlots();

}  // namespace qv
