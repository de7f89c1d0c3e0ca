/*
 * Keeps the single table of callbacks through which the menu pages reach the rest of the program,
 * and names its entries one by one for a visitor. The layers above fill the table through
 * PageServices(), and the pages call what they find there.
 */
#include "anim3d/page_services.h"

namespace qv {

// The table is built at the first call with its entries empty, and each later call returns the
// same object. Test an entry before calling it: an empty std::function throws.
MenuPageServices& PageServices() {
  static MenuPageServices services;
  return services;
}

// The list is kept by hand in the struct's order. An entry added to MenuPageServices but not here
// stays unknown to the visitor.
void VisitSlots(const MenuPageServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, currentRoom);
  QV_VISIT_SLOT(visit, table, isWindowSlotShown);
  QV_VISIT_SLOT(visit, table, windowLayoutCommand);
  QV_VISIT_SLOT(visit, table, runCommand);
  QV_VISIT_SLOT(visit, table, sandboxActive);
  QV_VISIT_SLOT(visit, table, blunderAlertOn);
  QV_VISIT_SLOT(visit, table, gameType);
  QV_VISIT_SLOT(visit, table, onlineGame);
  QV_VISIT_SLOT(visit, table, connectionState);
  QV_VISIT_SLOT(visit, table, lobbyInfoReady);
  QV_VISIT_SLOT(visit, table, boardSetFlat);
  QV_VISIT_SLOT(visit, table, boardActive);
  QV_VISIT_SLOT(visit, table, commandEnabled);
  QV_VISIT_SLOT(visit, table, correspondenceMoveState);
  QV_VISIT_SLOT(visit, table, nowMs);
  QV_VISIT_SLOT(visit, table, setSnapRect);
  QV_VISIT_SLOT(visit, table, removeSnapRect);
  QV_VISIT_SLOT(visit, table, clientToScreen);
  QV_VISIT_SLOT(visit, table, checkMenuCommand);
  QV_VISIT_SLOT(visit, table, playCloseSound);
  QV_VISIT_SLOT(visit, table, hasBoardView);
  QV_VISIT_SLOT(visit, table, teachMode);
  QV_VISIT_SLOT(visit, table, setTeachMode);
  QV_VISIT_SLOT(visit, table, savedTeachMode);
  QV_VISIT_SLOT(visit, table, setSavedTeachMode);
  QV_VISIT_SLOT(visit, table, teachModeAllOff);
  QV_VISIT_SLOT(visit, table, setTeachModeAllOff);
  QV_VISIT_SLOT(visit, table, applyTeachModeCommand);
  QV_VISIT_SLOT(visit, table, toggleTeachModeOpposite);
  QV_VISIT_SLOT(visit, table, redrawTeachOverlays);
  QV_VISIT_SLOT(visit, table, redrawTeachOverlaysForHeldPiece);
  QV_VISIT_SLOT(visit, table, gameStatus);
  QV_VISIT_SLOT(visit, table, loadPicture);
}

}  // namespace qv
