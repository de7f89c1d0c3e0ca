// The fuzz entry's way into a game client without sockets: a client taken
// as connected to a server at a given address, the server's stream messages
// and datagrams and the peers' datagrams handed to the client's own readers,
// and what must hold after any of them.
#pragma once

#include <arpa/inet.h>

#include "fuzz_entry.h"
#include "net/game_client.h"

namespace qv {

struct GameClientProbe {
  static void Connect(CGameClient& client, const CInetMuxAddr& server) {
    client.Reset();
    client.connected_ = true;
    client.serverDatagram_ = server;
  }
  static bool Connected(const CGameClient& client) { return client.connected_; }
  static void Stream(CGameClient& client, const std::uint8_t* data, int length) {
    if (client.carryUsed_ < client.carryLength_) {
      std::int16_t first = 0;
      if (!client.DecodeReceived(first)) return;
      if (client.carryUsed_ < client.carryLength_) return;  // still waiting for room
    }
    client.TakeStreamBytes(data, length);
  }
  static void Datagram(CGameClient& client, const std::uint8_t* data, int length,
                       const CInetMuxAddr& from) {
    client.TakeDatagram(data, length, from);
  }
  static void Check(CGameClient& client) {
    FuzzCheck(client.received_.Length() >= 0 &&
              client.received_.Length() <= client.received_.Capacity());
    FuzzCheck(client.carryUsed_ >= 0 && client.carryUsed_ <= client.carryLength_ &&
              client.carryLength_ <= static_cast<int>(client.carry_.size()));
    FuzzCheck(client.players_.Count() <= kClientPlayerCapacity);
    for (int i = 0; i < client.players_.Count(); ++i) {
      CClientPlayer* player = client.players_.At(i);
      FuzzCheck(player != nullptr && player->directPath >= 0 && player->directPath <= 2);
      FuzzCheck(player->name[player->name.size() - 1] == '\0');
    }
  }
};

}  // namespace qv
