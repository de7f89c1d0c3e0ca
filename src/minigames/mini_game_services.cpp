/*
 * Holds the one slot table that every caller shares, built with empty slots on the first call, and
 * lists its slots for a visitor.
 */
#include "minigames/mini_game_services.h"

namespace qv {

MiniGameRoomServices& TheMiniGameRoomServices() {
  static MiniGameRoomServices table;
  return table;
}

// Names each slot by hand, in the struct's order; a slot added to the struct stays unknown to
// visitors until it gets a line here.
void VisitSlots(const MiniGameRoomServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, BoardView);
  QV_VISIT_SLOT(visit, table, PostToMainThread);
  QV_VISIT_SLOT(visit, table, PlaySound);
  QV_VISIT_SLOT(visit, table, ShowMiniGameLevel);
  QV_VISIT_SLOT(visit, table, SetMiniGameInfoRow);
  QV_VISIT_SLOT(visit, table, HideMiniGameInfo);
  QV_VISIT_SLOT(visit, table, ShowMiniGameName);
  QV_VISIT_SLOT(visit, table, SetTutorialText);
  QV_VISIT_SLOT(visit, table, LoadTutorial);
  QV_VISIT_SLOT(visit, table, ApplyStage);
  QV_VISIT_SLOT(visit, table, NextStage);
  QV_VISIT_SLOT(visit, table, OpenResultDialog);
  QV_VISIT_SLOT(visit, table, ShowCreateDialog);
  QV_VISIT_SLOT(visit, table, MiniGameChoices);
  QV_VISIT_SLOT(visit, table, RoomGame);
}

}  // namespace qv
