// The tablebases' part of the program's start: the folders they are found
// in and the exact moves and values they give the game and the coach.
#pragma once

namespace qv {

void InstallTablebases();

}  // namespace qv
