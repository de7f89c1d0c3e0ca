// The network interface's state as the windows of a board ask it: whether a
// connection (LAN or online service) is held, whether the game is an online
// one, whether this program hosts the session and which colour the host
// plays. Until the network interface is built the hooks stay empty and every
// answer is the one of a program that holds no connection; tests fill the
// hooks to stand in for a LAN game.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/hook_slots.h"

namespace qv {

// The active session's description, as far as the board windows read it.
struct NetworkSessionInfo {
  std::uint32_t flags = 0;          // 0x2000: no quick entry
  std::uint8_t hostPlaysWhite = 1;  // the session's colour flag
};

struct NetworkStateHooks {
  std::function<bool()> hasConnection;                    // empty: no connection object
  std::function<bool()> isOnlineGame;                     // empty: false
  std::function<bool()> isSessionHost;                    // empty: true (nobody else hosts)
  std::function<NetworkSessionInfo()> activeSessionInfo;  // empty: the defaults
};
NetworkStateHooks& TheNetworkStateHooks();
void VisitSlots(const NetworkStateHooks& table, const SlotVisit& visit);

// The network interface holds a connection (online service or LAN).
bool NetworkHasConnection();
// Connected and playing a game on the online service.
bool NetworkIsOnlineGame();
bool NetworkIsSessionHost();
NetworkSessionInfo NetworkActiveSessionInfo();
// A network game that is not an online one: the LAN game the drop windows serve.
bool NetworkIsLanGame();

}  // namespace qv
