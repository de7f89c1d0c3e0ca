// Fills the 3D board's hooks that the animation layer answers.
#pragma once

namespace qv {

void InstallAnim3D();

}  // namespace qv
