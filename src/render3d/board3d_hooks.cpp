#include "render3d/board3d_hooks.h"

#include "platform/gui_thread.h"

namespace qv {

Board3DHooks& TheBoard3DHooks() {
  // The GUI thread's alone (checked in the check build): the 3D board draws
  // its labels there.
  QV_ASSERT_GUI_THREAD();
  static Board3DHooks hooks;
  return hooks;
}

}  // namespace qv
