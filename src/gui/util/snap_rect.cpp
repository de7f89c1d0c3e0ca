#include "gui/util/snap_rect.h"

#include "platform/gui_thread.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
std::optional<SnapRect>& Current() {
  QV_ASSERT_GUI_THREAD();
  static std::optional<SnapRect> rect;
  return rect;
}

}  // namespace

void AddSnapRect(const SnapRect& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top)
    Current().reset();
  else
    Current() = rect;
}

void RemoveSnapRect() {
  Current().reset();
}

std::optional<SnapRect> CurrentSnapRect() {
  return Current();
}

}  // namespace qv
