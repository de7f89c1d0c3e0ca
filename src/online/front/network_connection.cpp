/*
 * Turns the lobby's raw player records into list entries and gives the lobby list its name order
 * and name lookup. Sorting and lookup both ignore case.
 */
#include "online/front/network_connection.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "net/lobby_records.h"

namespace qv {

bool CLPlayer::LoadFromLobbyPlayer(const CLobbyPlayer& player) {
  PlayerInfoRecord decoded;
  // Decoded into a local first, so a block that does not decode leaves the whole entry as it was.
  if (!decoded.Decode(player.data.data(), static_cast<int>(player.data.size()),
                      PlayerFormMode::kLan))
    return false;
  record = decoded;
  id = player.id;
  const std::size_t length = strnlen(player.name, sizeof player.name);
  std::memcpy(name, player.name, length);
  name[length] = '\0';
  std::snprintf(externalAddress, sizeof externalAddress, "%s", player.address.GetText());
  std::snprintf(internalAddress, sizeof internalAddress, "%s", player.spare.GetText());
  statusValue = player.roundTrip;
  return true;
}

std::int32_t CLPlayerList::Compare(const void* a, const void* b) const {
  return strcasecmp(static_cast<const CLPlayer*>(a)->name, static_cast<const CLPlayer*>(b)->name);
}

// Walks in list order, so of two names differing only in case, the earlier entry's id is given.
std::uint16_t CLPlayerList::FindIdByName(const char* name) const {
  for (Node* n = Head(); n != nullptr; n = n->next) {
    const auto* player = static_cast<const CLPlayer*>(n->item);
    if (strcasecmp(player->name, name) == 0) return player->id;
  }
  return 0xFFFF;
}

CNetworkConnection::CNetworkConnection() {
  ownRecord.status = 2;
}

}  // namespace qv
