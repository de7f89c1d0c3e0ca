// LAN play in the program: the one network front and the one session
// controller, made at start-up, and the calls of the game, the board windows
// and the room window into them (the local move sent, who may move, the end
// of an online game, the session's host and colours, the 100 ms poll). The
// controller's boxes are the program's modeless message boxes: none blocks.
// Main thread only.
#pragma once

namespace qv {

class CNetworkInterface;
class CNetMenuInterface;

void InstallLanPlay();
// Null before InstallLanPlay.
CNetworkInterface* TheNetworkFront();

}  // namespace qv
