// Printing from the rooms' commands and the game's end (a certificate).
#pragma once

namespace qv {

void InstallPrinting();

}  // namespace qv
