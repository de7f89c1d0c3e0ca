// The host's lobby server: folders (groups) that hold rooms, and the players
// in them. It keeps no sockets: each request hands back the LOBBY_MSG bodies
// to send and to whom (by connection), so the host's loop delivers them.
//
//   answers  [38, [kind, [fields]]]  or  [39, [kind, [error, fields...]]]
//   notices  [50, member joined] [51, member left] [54, record] [55, id gone]
//   listing  [53, [group, parts, own record, [records], [member entries]]]
//
// Folders are fixed at start; rooms live while someone is in them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/service/px_body.h"
#include "online/service/px_lobby_module.h"

namespace qv {

// Error numbers of the lobby's answers.
enum HostLobbyError : std::int32_t {
  kHostLobbyBadRequest = 3,
  kHostNoSuchGroup = 30,
  kHostGroupFull = 31,
  kHostNotInGroup = 32,
  kHostTooManyRooms = 33,
};

inline constexpr std::size_t kHostGroupMembers = 128;
inline constexpr std::size_t kHostRoomsPerGroup = 64;
inline constexpr std::size_t kHostRoomMembers = 16;
inline constexpr std::int32_t kHostFirstRoomId = 1000;

struct LobbyDelivery {
  int to = 0;
  PxList body;
};

class HostLobby {
 public:
  explicit HostLobby(std::int32_t serverId) : serverId_(serverId) {}

  void AddFolder(std::int32_t id, const std::string& name, const std::string& description);
  // A player's lobby link; the game name goes on the rooms they make.
  void Enter(int who, const std::string& name, const std::string& address,
             const std::string& gameName);
  // Every folder's announcement, for a player who has just logged in to the
  // lobby and chooses one.
  void Welcome(int who, std::vector<LobbyDelivery>& out) const;
  // One LOBBY_MSG request of a player's link (the envelope already read).
  void Handle(int who, std::int32_t kind, const PxList& fields, std::vector<LobbyDelivery>& out);
  // The link went: the player leaves every room and folder.
  void Drop(int who, std::vector<LobbyDelivery>& out);

  int RoomCount() const { return static_cast<int>(rooms_.size()); }
  bool InGroup(int who, std::int32_t id) const;

 private:
  struct Player {
    std::string name;
    std::string address;
    std::string gameName;
    std::vector<std::uint8_t> data;
  };
  struct Place {
    PxLobbyRecord record;
    std::int32_t parent = 0;  // rooms: their folder
    int owner = 0;            // rooms: who made them
    std::set<int> members;
  };
  Place* Find(std::int32_t id);
  void Refresh(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void JoinGroup(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void JoinRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void CreateRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void Leave(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  // Takes the player out of the place, tells the others, and ends an empty room.
  void Remove(int who, std::int32_t id, std::vector<LobbyDelivery>& out);
  void Tell(const std::set<int>& members, int skip, const PxList& body,
            std::vector<LobbyDelivery>& out) const;
  PxList MemberEntry(int who, std::int32_t group) const;
  // Lets the player into the place (a folder or a room): the answer to the
  // join, then, for a newcomer, the member-joined notice to the audience.
  void Admit(int who, std::int32_t kind, std::int32_t id, Place& place,
             const std::set<int>& audience, std::vector<LobbyDelivery>& out);

  std::int32_t serverId_;
  std::int32_t nextRoom_ = kHostFirstRoomId;
  std::map<int, Player> players_;
  std::map<std::int32_t, Place> folders_;
  std::map<std::int32_t, Place> rooms_;
};

// [38, [kind, fields]] and [39, [kind, [error, rest...]]].
PxList LobbyAnswer(std::int32_t kind, const PxList& fields);
PxList LobbyFailure(std::int32_t kind, std::int32_t error, const PxList& rest);

}  // namespace qv
