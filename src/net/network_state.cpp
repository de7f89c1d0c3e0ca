#include "net/network_state.h"

namespace qv {

NetworkStateHooks& TheNetworkStateHooks() {
  static NetworkStateHooks hooks;
  return hooks;
}

void VisitSlots(const NetworkStateHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, hasConnection);
  QV_VISIT_SLOT(visit, table, isOnlineGame);
  QV_VISIT_SLOT(visit, table, isSessionHost);
  QV_VISIT_SLOT(visit, table, activeSessionInfo);
}

bool NetworkHasConnection() {
  const NetworkStateHooks& hooks = TheNetworkStateHooks();
  return hooks.hasConnection && hooks.hasConnection();
}

bool NetworkIsOnlineGame() {
  const NetworkStateHooks& hooks = TheNetworkStateHooks();
  return NetworkHasConnection() && hooks.isOnlineGame && hooks.isOnlineGame();
}

bool NetworkIsSessionHost() {
  const NetworkStateHooks& hooks = TheNetworkStateHooks();
  return !hooks.isSessionHost || hooks.isSessionHost();
}

NetworkSessionInfo NetworkActiveSessionInfo() {
  const NetworkStateHooks& hooks = TheNetworkStateHooks();
  return hooks.activeSessionInfo ? hooks.activeSessionInfo() : NetworkSessionInfo{};
}

bool NetworkIsLanGame() {
  return NetworkHasConnection() && !NetworkIsOnlineGame();
}

}  // namespace qv
