// What the community windows ask of the network: the session's and the
// connection's state, the own name, the lobby's players and the sending of
// chat lines. InstallCommunity fills it from the network front and the
// session controller; tests fill it with fakes. An empty entry answers as
// noted. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "community/player_rows.h"

namespace qv {

// One player of the lobby as the Player List shows him.
struct LobbyPlayer {
  std::uint16_t id = 0xFFFF;
  std::string address;  // the second identifier (the address text on a LAN)
  PlayerRowKey key;
};

using PlayerNames = std::vector<std::pair<std::string, std::string>>;  // name, address

struct CommunityFront {
  std::function<int()> connectionState;  // empty: 1 (closed)
  std::function<int()> inGameState;      // empty: 0 (no session)
  std::function<bool()> serviceMode;     // empty: false (LAN)
  std::function<bool()> chatReady;       // empty: true
  std::function<std::string()> ownUserName;
  // The in-game chat line of the session: it comes back to the sender like
  // everybody's.
  std::function<void(const std::string& text)> sendGameChat;
  // A lobby line to everybody; empty where the lobby carries no chat.
  std::function<void(const std::string& text)> sendLobbyChat;
  std::function<std::vector<LobbyPlayer>()> lobbyPlayers;
  // The members who watch the running session (name and second name).
  std::function<PlayerNames()> sessionSpectators;
  // The friend and ignore lists (empty: nobody is on them).
  std::function<bool(const std::string& name, const std::string& address)> isIgnored;
  std::function<PlayerNames()> friendPlayers;
  std::function<PlayerNames()> ignoredPlayers;
  std::function<void(const std::string& name, const std::string& address)> toggleFriend;
  std::function<void(const std::string& name, const std::string& address)> toggleIgnore;
  // The online service's players directory (empty: not there): a page of
  // ten, the page count, a search by part of a name. Their replies go to
  // the online list cache, which tells the Player List.
  std::function<void(int page)> requestPlayersPage;
  std::function<void()> requestPlayersPageCount;
  std::function<void(const std::string& name)> searchPlayers;
  // The web host's offline messages (empty: not there); the callbacks get
  // the web client's status and reply text.
  using WebReply = std::function<void(int status, const std::string& reply)>;
  std::function<void(WebReply done)> getOfflineMessages;
  std::function<void(const std::string& to, const std::string& text, WebReply done)>
      sendOfflineMessage;
  std::function<void(int messageId)> deleteOfflineMessage;
  // Milliseconds of a steady clock (empty: the program's tick count).
  std::function<std::int64_t()> tickCount;
};
CommunityFront& TheCommunityFront();

}  // namespace qv
