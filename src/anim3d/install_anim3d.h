// Readies the 3D animation layer: the menu fonts load on first use.
#pragma once

namespace qv {

void InstallAnim3D();

}  // namespace qv
