// The program's wiring: every subsystem fills the hook and service slots it
// implements in one Install call of its own, and this is the one list of those
// calls, lowest layer first. main and the start-up tests share it.
#pragma once

namespace qv {

void InstallSubsystems();

}  // namespace qv
