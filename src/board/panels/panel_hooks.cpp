#include "board/panels/panel_hooks.h"

#include <QWidget>

#include "platform/app_messages.h"
#include "shell/window_slots.h"

namespace qv {

PanelHooks& GamePanelHooks() {
  static PanelHooks hooks;
  return hooks;
}

void StoreToolWindowPlace(int slot, const QWidget* window, bool resized) {
  if (window == nullptr || !window->isVisible()) return;
  const QRect r = WindowScreenRect(window);
  WindowPlace place{r.x(), r.y(), r.width(), r.height()};
  if (!resized) {
    MessageRect stored;
    WindowLayoutCommand(3, slot, reinterpret_cast<std::intptr_t>(&stored));
    const int w = stored.right - stored.left, h = stored.bottom - stored.top;
    if (w > 0 && h > 0) {
      place.width = w;
      place.height = h;
    }
  }
  WindowLayoutCommand(resized ? 4 : 5, slot, reinterpret_cast<std::intptr_t>(&place));
}

}  // namespace qv
