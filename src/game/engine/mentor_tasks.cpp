#include "game/engine/mentor_tasks.h"

#include "game/game_record.h"

namespace qv {

void CancelBlunderCheck(GameRecord* game) {
  if (game != nullptr) game->blunderCheck = nullptr;
}

void CheckForBlunder(GameRecord* /*game*/) {}

}  // namespace qv

#include "game/engine/mentor_services.h"

namespace qv {

MentorServices& TheMentorServices() {
  static MentorServices table;
  return table;
}

void VisitSlots(const MentorServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, showBlunderAlert);
  QV_VISIT_SLOT(visit, table, recordMoveEvaluation);
  QV_VISIT_SLOT(visit, table, generateAdvice);
  QV_VISIT_SLOT(visit, table, annotateGame);
  QV_VISIT_SLOT(visit, table, clearMentorLines);
  QV_VISIT_SLOT(visit, table, refreshMentorLines);
  QV_VISIT_SLOT(visit, table, showAnnotationWindow);
}

}  // namespace qv
