// The host's lobby server: folders (groups) that hold rooms, and the players
// in them. It keeps no sockets: each request hands back the LOBBY_MSG bodies
// to send and to whom (by connection), so the host's loop delivers them.
//
//   answers  [38, [kind, [fields]]]  or  [39, [kind, [error, fields...]]]
//   notices  [50, member joined] [51, member left] [54, record] [55, id gone]
//            [66, player data] [62, match number] [56, game start]
//   listing  [53, [group, parts, own record, [records], [member entries]]]
//
// Folders are fixed at start; rooms live while someone is in them. A room
// takes as many players and watchers as its maker named (a lesson's students
// join as watchers); the members hear a watcher's coming with the watcher
// flag set, and a watcher who comes after the start is told the start at
// once. Watchers are no players of the room's matches. A room's
// maker changes its settings (31), leaves the data its game starts with
// (33: the session data, a number and the maker's own address text) and
// starts the game (15): every member hears the match number (62) and the
// start (56) with that data and the maker's address as the lobby sees it.
// The maker names the ladder a rated game counts on (17, answered); the
// members' word that they took the match number (44) and saw the start (34)
// need no answer.
//
// Results. Each of the two players of a started rated game reports it (30,
// answered with the match number); both players hear each report (69: the
// reporter and how many reports are in). Two reports that agree count the
// game once on the room's game name and ladder through the match book, and
// both players hear what their ladder rows gained (71: the rating change
// and the six counts); reports that differ count nothing, are marked as
// disputed, and both hear a failure. The maker closes the match (45): a
// match still short of a report is then marked unconfirmed, counts
// nothing, and the players hear a failure.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/service/px_body.h"
#include "online/service/px_lobby_module.h"
#include "qvservice/service_requests.h"

namespace qv {

// Error numbers of the lobby's answers.
enum HostLobbyError : std::int32_t {
  kHostLobbyBadRequest = 3,
  kHostNoSuchGroup = 30,
  kHostGroupFull = 31,
  kHostNotInGroup = 32,
  kHostTooManyRooms = 33,
  kHostNotRoomOwner = 34,
  kHostNoSuchMatch = 35,
  kHostNotInMatch = 36,
  kHostAlreadyReported = 37,
  kHostNotRated = 40,
  kHostReportsDisagree = 41,
  kHostReportMissing = 42,
  kHostResultNotKept = 43,
};

// The lobby's notices beyond the client library's named kinds.
inline constexpr std::int32_t kHostLobbyRoomLadder = 17;
inline constexpr std::int32_t kHostLobbyGameStarted = 34;
inline constexpr std::int32_t kHostLobbyCloseMatch = 45;
inline constexpr std::int32_t kHostLobbyReportSeen = 69;
inline constexpr std::int32_t kHostLobbyResults = 71;
inline constexpr std::int32_t kHostLobbyMatchTaken = 44;
// A player's word that its result upload is over.
inline constexpr std::int32_t kHostLobbyUploadDone = 70;
inline constexpr std::int32_t kHostLobbyGameStart = 56;
inline constexpr std::int32_t kHostLobbyMatchNumber = 62;
inline constexpr std::int32_t kHostLobbyPlayerData = 66;

inline constexpr std::size_t kHostGroupMembers = 256;
inline constexpr std::size_t kHostRoomsPerGroup = 64;
inline constexpr std::size_t kHostRoomMembers = 16;
// A room's watchers: a lesson's students come as watchers, up to the room
// program's largest player number.
inline constexpr std::int32_t kHostRoomWatchers = 100;
inline constexpr std::int32_t kHostFirstRoomId = 1000;
// Started matches kept waiting for their reports; the oldest goes first.
inline constexpr std::size_t kHostOpenMatches = 1024;

struct LobbyDelivery {
  int to = 0;
  PxList body;
};

class HostLobby {
 public:
  explicit HostLobby(std::int32_t serverId) : serverId_(serverId) {}
  // Without a book no report is taken.
  void SetMatchBook(MatchBook* book) { book_ = book; }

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
  // Who the relay may reach (by link): the members of every room the player
  // is in, the player too; the members of one room the player is in (none
  // when not in it); whether two players share a room.
  std::set<int> RoomMates(int who) const;
  std::set<int> RoomMembers(int who, std::int32_t id) const;
  bool ShareRoom(int a, int b) const;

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
    // Rooms: the members who came to watch (a lesson's students among
    // them), and how many players and watchers the maker allows; 0 players
    // names no limits, and then only the room's size bounds its members.
    std::set<int> watchers;
    std::int32_t maxPlayers = 0;
    std::int32_t maxWatchers = 0;
    // Rooms: what the game starts with (request 33).
    std::vector<std::uint8_t> startData;
    std::int32_t startValue = 0;
    std::string startText;
    std::int32_t ladder = 0;  // 17; 0: the room's games count on none
    std::int32_t match = 0;   // the match of its latest start
    // Its members were told of the latest start (it waits for the start data).
    bool startTold = false;
  };
  struct Match {
    std::int32_t room = 0;
    std::string game;
    std::int32_t ladder = 0;
    std::string maker;
    std::set<std::string> players;              // the room's members at the start
    std::map<std::string, MatchClaim> reports;  // by reporter
    bool decided = false;
  };
  Place* Find(std::int32_t id);
  void Refresh(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void JoinGroup(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void JoinRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void CreateRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void Leave(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void PlayerData(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void ChangeRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void SetStartData(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void StartGame(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void TellStart(Place& room, std::vector<LobbyDelivery>& out);
  PxList StartNotice(const Place& room) const;
  // Whether the room has a place left for a player or for a watcher.
  static bool HasPlace(const Place& room, bool watcher);
  void ChooseLadder(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void TakeReport(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  void CloseMatch(int who, const PxList& fields, std::vector<LobbyDelivery>& out);
  // Counts or marks the match once both reports are in.
  void Decide(std::int32_t number, Match& match, std::vector<LobbyDelivery>& out);
  // The notice to every lobby link of the match's reporters and players.
  void TellMatch(const Match& match, const PxList& body, std::vector<LobbyDelivery>& out) const;
  void TellFailure(std::int32_t number, const Match& match, std::int32_t error,
                   std::vector<LobbyDelivery>& out) const;
  // The room the player made, or none after a failure answer of the kind.
  Place* OwnRoom(int who, std::int32_t kind, std::int32_t id, std::vector<LobbyDelivery>& out);
  // Takes the player out of the place, tells the others, and ends an empty room.
  void Remove(int who, std::int32_t id, std::vector<LobbyDelivery>& out);
  void Tell(const std::set<int>& members, int skip, const PxList& body,
            std::vector<LobbyDelivery>& out) const;
  PxList MemberEntry(int who, std::int32_t group) const;
  // Lets the player into the place (a folder or a room): the answer to the
  // join, then, for a newcomer, the member-joined notice to the audience.
  void Admit(int who, std::int32_t kind, std::int32_t id, Place& place,
             const std::set<int>& audience, std::vector<LobbyDelivery>& out, bool watcher = false);

  std::int32_t serverId_;
  std::int32_t nextRoom_ = kHostFirstRoomId;
  std::int32_t lastMatch_ = 0;
  std::map<int, Player> players_;
  std::map<std::int32_t, Place> folders_;
  std::map<std::int32_t, Place> rooms_;
  std::map<std::int32_t, Match> matches_;
  MatchBook* book_ = nullptr;
};

// [38, [kind, fields]] and [39, [kind, [error, rest...]]].
PxList LobbyAnswer(std::int32_t kind, const PxList& fields);
PxList LobbyFailure(std::int32_t kind, std::int32_t error, const PxList& rest);

}  // namespace qv
