#include "gui/sound/sound_services.h"

#include "platform/gui_thread.h"

namespace qv {

SoundServices& TheSoundServices() {
  // The GUI thread's alone (checked in the check build): filled at start-up,
  // asked by the voices and event sounds, which play on that thread.
  QV_ASSERT_GUI_THREAD();
  static SoundServices services;
  return services;
}

void VisitSlots(const SoundServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, setVoiceCursors);
  QV_VISIT_SLOT(visit, table, showStatusText);
  QV_VISIT_SLOT(visit, table, hideStatusText);
  QV_VISIT_SLOT(visit, table, boardViewPresent);
  QV_VISIT_SLOT(visit, table, boardAnimatedFigures);
  QV_VISIT_SLOT(visit, table, saveBoardMarks);
  QV_VISIT_SLOT(visit, table, restoreBoardMarks);
  QV_VISIT_SLOT(visit, table, stopMoveListTimers);
}

}  // namespace qv
