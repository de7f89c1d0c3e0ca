#include "shell/library_room_hooks.h"
#include "platform/gui_thread.h"

namespace qv {

LibraryRoomHooks& TheLibraryRoomHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static LibraryRoomHooks hooks;
  return hooks;
}

void VisitSlots(const LibraryRoomHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, runPracticeOpenings);
  QV_VISIT_SLOT(visit, table, showPracticeWindow);
  QV_VISIT_SLOT(visit, table, showOpeningsWindow);
  QV_VISIT_SLOT(visit, table, enableOpeningsWindow);
  QV_VISIT_SLOT(visit, table, setAnnotationReadOnly);
  QV_VISIT_SLOT(visit, table, setAnnotationLayout);
}

void ShowLibraryLauncher(bool show) {
  if (const auto& openings = TheLibraryRoomHooks().showOpeningsWindow) openings(show);
}

}  // namespace qv
