// The community windows in the program: the online and LAN rooms make and
// destroy them through their hooks, the community front talks to the
// program's network front and session controller, and the controller's
// chat lines and player events reach the windows. Called once at start-up
// after InstallOnline. Main thread only.
#pragma once

namespace qv {

struct CLPlayer;
struct LobbyPlayer;

void InstallCommunity();
// The Player List's row of a lobby player as the network front lists him
// (the friend and ignore marks from the community front).
LobbyPlayer LobbyPlayerRow(const CLPlayer& player);

}  // namespace qv
