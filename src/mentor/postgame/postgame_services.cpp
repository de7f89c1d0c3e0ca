/*
 * Keeps one shared table of hooks, built on first use, and shows a visitor each of its three
 * slots.
 */
#include "mentor/postgame/postgame_services.h"

namespace qv {

PostGameServices& ThePostGameServices() {
  static PostGameServices services;
  return services;
}

void VisitSlots(const PostGameServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, bookOpeningCount);
  QV_VISIT_SLOT(visit, table, bookOpeningName);
  QV_VISIT_SLOT(visit, table, playRatedGame);
}

}  // namespace qv
