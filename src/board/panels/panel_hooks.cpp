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

void VisitSlots(const PanelHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, whiteOnBottom);
  QV_VISIT_SLOT(visit, table, playLowTimeWarning);
  QV_VISIT_SLOT(visit, table, showStatusText);
  QV_VISIT_SLOT(visit, table, stopVoice);
  QV_VISIT_SLOT(visit, table, localAccountName);
  QV_VISIT_SLOT(visit, table, currentRoom);
  QV_VISIT_SLOT(visit, table, slotShown);
  QV_VISIT_SLOT(visit, table, correspondenceState);
}

}  // namespace qv
