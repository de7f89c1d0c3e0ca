// Wires the famous-games room into the program: its room handlers, its list
// window (made and destroyed with the tool windows) and the list window's
// part in the modal phases.
#pragma once

namespace qv {

void InstallFamousRoom();

}  // namespace qv
