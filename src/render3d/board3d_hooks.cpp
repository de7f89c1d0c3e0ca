#include "render3d/board3d_hooks.h"

namespace qv {

Board3DHooks& TheBoard3DHooks() {
  static Board3DHooks hooks;
  return hooks;
}

}  // namespace qv
