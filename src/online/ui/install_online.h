// The online subsystem's one installer: it fills the hooks of the layers
// below with what the online code does: LAN play's front and controller,
// then the online and LAN rooms bound to them.
#pragma once

namespace qv {

void InstallOnline();

}  // namespace qv
