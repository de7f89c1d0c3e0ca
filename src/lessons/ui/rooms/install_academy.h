// The academy's part of the program's start: the curriculum window, the
// tutorial panel of the play rooms, and the academy, kids academy and kids
// rooms.
#pragma once

namespace qv {

void InstallAcademy();

}  // namespace qv
