#include "anim3d/install_anim3d.h"

#include "anim3d/font_list.h"

namespace qv {

void InstallAnim3D() {
  // The menu fonts load once, on first use, until a root menu brings its own.
  UseStartupMenuFonts();
}

}  // namespace qv
