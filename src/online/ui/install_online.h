// The online subsystem's one installer: it fills the hooks of the layers
// below with what the online code does, for LAN play first.
#pragma once

namespace qv {

void InstallOnline();

}  // namespace qv
