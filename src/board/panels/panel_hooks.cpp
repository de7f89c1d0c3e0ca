#include "board/panels/panel_hooks.h"

namespace qv {

PanelHooks& GamePanelHooks() {
  static PanelHooks hooks;
  return hooks;
}

}  // namespace qv
