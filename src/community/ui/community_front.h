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
#include "community/player_stats.h"

namespace qv {

// One player of the lobby as the Player List shows him.
struct LobbyPlayer {
  std::uint16_t id = 0xFFFF;
  std::string address;  // the second identifier (the address text on a LAN)
  PlayerRowKey key;
  PlayerStats stats;
};

// A lobby of the online service as the Lobby List shows it.
struct LobbyEntry {
  std::int32_t id = -1;
  std::string name;
  int players = 0;
  int maxPlayers = 0;
  bool tournamentArea = false;
};

enum class CommunitySound { kChatTell, kFriendArrived };

using PlayerNames = std::vector<std::pair<std::string, std::string>>;  // name, address

// The listed game a player hosts or plays, as the Player List offers it.
struct PlayerListedGame {
  bool found = false;
  bool lesson = false;
  bool canWatch = false;  // running, room for a watcher, not the own game
  bool canJoin = false;   // a lesson with room for a student, or an open game
};

struct CommunityFront {
  std::function<int()> connectionState;  // empty: 1 (closed)
  std::function<int()> inGameState;      // empty: 0 (no session)
  std::function<bool()> serviceMode;     // empty: false (LAN)
  std::function<bool()> chatReady;       // empty: true
  std::function<std::string()> ownUserName;
  std::function<std::uint16_t()> ownPlayerId;  // empty: 0xFFFF
  // The in-game chat line of the session: it comes back to the sender like
  // everybody's.
  std::function<void(const std::string& text)> sendGameChat;
  // A lobby line to everybody; empty where the lobby carries no chat.
  std::function<void(const std::string& text)> sendLobbyChat;
  std::function<std::vector<LobbyPlayer>()> lobbyPlayers;
  // The lobby's players by id (empty: nobody is connected, nobody found).
  std::function<bool(std::uint16_t id)> isPlayerConnected;
  std::function<std::uint16_t(const std::string& name, const std::string& address)> findPlayerId;
  // A private line to one player: kind 1 a line, 2 an information line (an
  // automatic answer, the typing marker). Empty: nothing goes out.
  std::function<void(std::uint16_t id, int kind, const std::string& text)> sendPrivateChat;
  // A challenge into the game the user hosts: whether one can go to that
  // player now, and sending it. Empty: no challenges.
  std::function<bool(std::uint16_t id)> canChallenge;
  std::function<void(std::uint16_t id)> challengePlayer;
  // The game of the Online Games page the named player hosts or plays, and
  // joining it, as a watcher or a player (a lesson: as a student). Empty: the
  // Player List offers neither.
  std::function<PlayerListedGame(const std::string& name)> gameOfPlayer;
  std::function<void(const std::string& name, bool watch)> joinGameOfPlayer;
  // The members who watch the running session (name and second name).
  std::function<PlayerNames()> sessionSpectators;
  // The friend and ignore lists (empty: nobody is on them).
  std::function<bool(const std::string& name, const std::string& address)> isIgnored;
  std::function<bool(const std::string& name, const std::string& address)> isFriend;
  std::function<PlayerNames()> friendPlayers;
  std::function<PlayerNames()> ignoredPlayers;
  // The own clan's invitation of a player (the online service only): whether
  // the user may send it now, and sending it (empty: never offered).
  std::function<bool(const std::string& name)> canInviteToClan;
  std::function<void(std::uint16_t id, const std::string& name)> inviteToClan;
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
  // The lobbies beside the current one (empty: none), the current lobby
  // (empty: -1), whether it is in the tournament area, and a request for
  // fresh counts, which come back as lobby events.
  std::function<std::vector<LobbyEntry>()> lobbies;
  std::function<std::int32_t()> currentLobby;
  std::function<bool()> inTournamentArea;
  // An online message in the status box (refreshed at once); empty: not
  // shown.
  std::function<void(const std::string& text)> showOnlineMessage;
  std::function<void()> refreshLobbies;
  // The session's voice chat: whether it is on, and switching it (on: the
  // answer says whether the microphone is used). Empty: no voice chat.
  std::function<bool()> voiceOn;
  std::function<bool(bool on)> switchVoice;
  // A notice in the corner of the main window that closes itself, and the
  // community's sounds, each played only while its switch is on (empty:
  // neither shows nor sounds).
  std::function<void(const std::string& text, int timeoutMs)> showToast;
  std::function<void(CommunitySound sound)> playSound;
  // Milliseconds of a steady clock (empty: the program's tick count).
  std::function<std::int64_t()> tickCount;
};
CommunityFront& TheCommunityFront();

}  // namespace qv
