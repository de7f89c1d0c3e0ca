// The game's windows and dialogs join the program here: InstallGameUi hooks
// them into the shell's rooms and services. Called once by the program's
// main before the shell starts.
#pragma once

namespace qv {

void InstallGameUi();

}  // namespace qv
