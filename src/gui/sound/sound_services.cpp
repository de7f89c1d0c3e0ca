#include "gui/sound/sound_services.h"

namespace qv {

SoundServices& TheSoundServices() {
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
