// The fuzz entry's way into a game server without sockets: players admitted
// as if accepted from a given host, their stream bytes and datagrams handed
// to the server's own readers, and the invariants that hold after any cycle.
#pragma once

#include <arpa/inet.h>

#include <cstring>
#include <memory>

#include "fuzz_entry.h"
#include "net/game_server.h"

namespace qv {

struct GameServerProbe {
  static void Prepare(CGameServer& server, bool peerToPeer, bool fixedMaster) {
    server.SetLocalAddressSource([](char out[16]) { CopyBounded(out, "10.0.0.1", 16); });
    server.running_ = true;
    server.CreateSession("Fuzz", fixedMaster ? "Ann" : "", true, 3, 1, "", "1.0", "info",
                         peerToPeer);
  }
  static CServerPlayer* Admit(CGameServer& server, const char* ip) {
    auto player = std::make_unique<CServerPlayer>(nullptr, &server.datagram_, server.now_);
    player->connectionIp = inet_addr(ip);
    CopyBounded(player->connectionText, ip, sizeof player->connectionText);
    CServerPlayer* held = player.get();
    if (!server.players_.Add(player)) return nullptr;
    held->SetState(kPlayerConnected);
    ++server.connectionCount_;
    return held;
  }
  static bool Listed(CGameServer& server, const CServerPlayer* player) {
    for (int i = 0; i < server.players_.Count(); ++i)
      if (server.players_.At(i) == player) return true;
    return false;
  }
  static void Stream(CGameServer& server, CServerPlayer& player, const std::uint8_t* data,
                     int length) {
    if (player.state != kPlayerGone) server.TakeStreamBytes(player, data, length);
  }
  static void Datagram(CGameServer& server, const std::uint8_t* data, int length,
                       const CInetMuxAddr& from) {
    server.TakeDatagram(data, length, from);
  }
  static void Check(CGameServer& server) {
    FuzzCheck(server.players_.Count() <= kMaxSessionMembers);
    FuzzCheck(server.connectionCount_ >= 0 && server.connectionCount_ <= server.players_.Count());
    FuzzCheck(server.session_.Members() <= kMaxSessionMembers);
    FuzzCheck(server.slots_.Count() <= kMaxResultEntries);
    FuzzCheck(server.gameState_ >= GAMESTATE_AVAILABLE && server.gameState_ <= GAMESTATE_ENDED);
    for (int i = 0; i < server.players_.Count(); ++i) {
      const CServerPlayer& player = *server.players_.At(i);
      FuzzCheck(player.received.Length() <= kServerReceiveBytes);
      FuzzCheck(std::memchr(player.name, 0, sizeof player.name) != nullptr);
      // A datagram channel opens only from the host of the player's stream.
      if (player.state == kPlayerDatagramReady)
        FuzzCheck(player.datagramAddress.Ip() == player.connectionIp);
    }
  }
};

}  // namespace qv
