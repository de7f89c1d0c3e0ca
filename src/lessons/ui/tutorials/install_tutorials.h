// The tutorials' part of the program's start: opening a tutorial file from
// the File menu, the tutorial player, its editor and the Move List viewer.
#pragma once

namespace qv {

void InstallTutorials();

}  // namespace qv
