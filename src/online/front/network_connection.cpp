#include "online/front/network_connection.h"

#include <strings.h>

namespace qv {

std::int32_t CLPlayerList::Compare(const void* a, const void* b) const {
  return strcasecmp(static_cast<const CLPlayer*>(a)->name, static_cast<const CLPlayer*>(b)->name);
}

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
