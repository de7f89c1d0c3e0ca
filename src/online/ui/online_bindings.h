// The LAN room's network front and session controller, made when the room is
// first entered, and the tables that connect them to the windows: the
// controller's services (its boxes, commands, list events and menus), the
// competition windows' calls and the rooms' calls. Main thread only.
#pragma once

namespace qv {

class CNetMenuInterface;

// The controller of the LAN room, made on first use; null in the online
// room, whose service is not there yet.
CNetMenuInterface* LanController();
// The mode of the front when there is one (0 LAN, 2 service).
void SetFrontMode(int mode);
// The room's poll step (timer 13): the front, then the controller.
void PollOnline();
// Fills the tables; the controller itself is made when the room is entered.
void BindOnlineTables();
// The controller and its front go (at the end of the program).
void ReleaseLanController();

}  // namespace qv
