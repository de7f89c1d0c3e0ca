// The fuzz entry's way into a LAN lobby: the channels of its seek sockets,
// and its latest seek counter and time for replies to carry.
#pragma once

#include "net/game_lobby.h"

namespace qv {

struct GameLobbyProbe {
  static std::uint16_t Channel(UdpMuxLayer& layer, NetSocket& socket) {
    COverUDPMuxLayerSocket* channel = layer.FindChannel(socket.Handle());
    return channel != nullptr ? channel->OwnAddress().Channel() : 0;
  }
  static std::uint16_t Target(UdpMuxLayer& layer, CGameLobbyLan& lobby, int which) {
    switch (which) {
      case 0:
        return Channel(layer, lobby.sessionSeek_);
      case 1:
        return Channel(layer, lobby.playerSeek_);
      case 2:
        return kLobbyMessagePort;
      default:
        return kPlayerPublisherPort;
    }
  }
  static void StampSeek(const CGameLobbyLan& lobby, std::uint8_t* payload) {
    WriteU32BE(payload + 10, lobby.seekCounter_);
    WriteU32BE(payload + 14, lobby.seekTime_);
  }
};

}  // namespace qv
