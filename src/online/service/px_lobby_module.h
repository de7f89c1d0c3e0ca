// The lobby client: the lobby log-in through the router, the requests to
// the lobby servers (relayed by PxLobbyLinks), and the handlers of what
// comes back. Every lobby message is a LOBBY_MSG (209) body:
//
//   event   [kind, [fields]]
//   answer  [38 or 39, [kind, [fields]]]   on 39 the fields begin with the error
//
// except the lobby servers' answers to LOBBYSERVERLOGIN: success or failure
// messages (38/39) whose body is [210, [fields]]. Groups and rooms travel
// as records (PxLobbyRecord); a group listing (53) carries the group's own
// record, the records inside it and its members. Each handler takes its
// message by kind from the lobby queue and fires one slot of the lobby sink.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "online/service/px_lobby_links.h"
#include "online/service/px_message.h"

namespace qv {

// A group (type 0) or room record. The fields the client does not
// interpret are passed on as they came.
struct PxLobbyRecord {
  std::int16_t type = 0;
  std::string name;  // at most 32 characters
  std::int32_t id = 0;
  std::int32_t server = 0;
  std::int32_t value4 = 0;
  std::int32_t flags = 0;
  std::int16_t value6 = 0;
  std::string text7;        // at most 15
  std::string description;  // at most 131
  std::string gameName;     // at most 98
  std::vector<std::uint8_t> data;
  std::int32_t value11 = 0;
  std::int32_t capacity = 0;
  std::int32_t members = 0;
  // Rooms only.
  std::int32_t value14 = 0;
  std::int32_t value15 = 0;
  std::string version;  // cut to 32
  std::string text17;   // cut to 32
  std::string text18;   // cut to 131
  std::string text19;   // cut to 131
  bool IsGroup() const { return type == 0; }
};

// A member of a group or room, as a listing (53) or a join notice (50)
// names it. The ids are the group's followed by the member's own.
struct PxLobbyMember {
  std::string name;  // at most 32
  bool flag = false;
  std::vector<std::int32_t> ids;
  std::int32_t server = 0;
  std::string address1;  // at most 131
  std::string address2;  // at most 131
  std::uint16_t valueA = 0xFFFF;
  std::vector<std::uint8_t> data;
  bool joined = false;  // true for a join notice, false in a listing
  std::uint16_t valueB = 0;
};

struct PxLobbyResult {
  char name[33] = {};
  std::vector<std::int32_t> values;
};

// Reads a record; false when an element is missing, of the wrong type, or
// (name, text 7, description, game name) longer than its limit.
bool PxReadLobbyRecord(const PxList& list, PxLobbyRecord& record);
// The record's list form, as the lobby servers send it.
PxList PxLobbyRecordList(const PxLobbyRecord& record);

// The lobby sink, by slot. Slot 25 has no setter in the facade.
struct PxLobbySink {
  void (*login)(int code, int error) = nullptr;       // 0
  void (*linkClosed)(std::int32_t server) = nullptr;  // 1
  void (*lost)() = nullptr;                           // 2
  void (*roomCreated)(int code, int error, const char* name, std::int32_t id,
                      std::int32_t server) = nullptr;  // 3
  void (*groupJoined)(int code, int error, const char* name, std::int32_t id,
                      std::int32_t server) = nullptr;  // 4
  void (*roomJoined)(int code, int error, const char* name, std::int32_t id,
                     std::int32_t server) = nullptr;                                         // 5
  void (*room)(const PxLobbyRecord& record) = nullptr;                                       // 6
  void (*group)(const PxLobbyRecord& record) = nullptr;                                      // 7
  void (*listedRoom)(const PxLobbyRecord& record) = nullptr;                                 // 8
  void (*listedGroup)(const PxLobbyRecord& record) = nullptr;                                // 9
  void (*refreshFailed)(int code, int error, std::int32_t id) = nullptr;                     // 10
  void (*gone)(std::int32_t id, std::int32_t server) = nullptr;                              // 11
  void (*member)(const PxLobbyMember& member) = nullptr;                                     // 12
  void (*memberLeft)(const char* name, std::int32_t id, std::int32_t server) = nullptr;      // 13
  void (*answer17)(int code, int error, std::int32_t value, std::int32_t server) = nullptr;  // 14
  void (*answer27)(int code, int error, const char* name, std::int32_t value,
                   std::int32_t server) = nullptr;  // 15
  void (*event59)(std::int32_t value, std::int32_t server, const char* name, const char* text1,
                  const char* text2) = nullptr;                                              // 16
  void (*answer45)(int code, int error, std::int32_t value, std::int32_t server) = nullptr;  // 17
  void (*event61)(std::int32_t value, std::int32_t server, const char* text) = nullptr;      // 18
  void (*answer10)(int code, int error, const char* name, std::int32_t value,
                   std::int32_t server) = nullptr;  // 19
  void (*answer14)(int code, int error, std::int32_t value1, std::int32_t server,
                   std::int32_t value2) = nullptr;  // 20
  void (*answer46)(int code, int error, const std::uint8_t* data, int length, std::int32_t value,
                   std::int32_t server) = nullptr;                                           // 21
  void (*groupLeft)(int code, int error, std::int32_t id, std::int32_t server) = nullptr;    // 22
  void (*event57)(std::int32_t value1, std::int32_t server, std::int32_t value2) = nullptr;  // 23
  void (*matchNumber)(std::int32_t id, std::int32_t server, std::int32_t number) = nullptr;  // 24
  void (*roomInfoSet)(int code, int error, std::int32_t value,
                      std::int32_t server) = nullptr;                     // 25
  void (*reportSent)(int code, int error, std::int32_t value) = nullptr;  // 26
  void (*event32)(std::int32_t value, std::int32_t server, const char* name,
                  std::int16_t number) = nullptr;                                            // 27
  void (*gameStarted)(int code, int error, std::int32_t id, std::int32_t server) = nullptr;  // 28
  void (*roomDataSet)(int code, int error, std::int32_t value,
                      std::int32_t server) = nullptr;  // 29
  void (*gameStart)(std::int32_t id, std::int32_t server, const std::uint8_t* data, int length,
                    const char* textA, const char* textB, std::int16_t value) = nullptr;  // 30
  void (*event151)(std::int32_t value, std::int32_t server, const char* name,
                   int flag) = nullptr;                                                      // 31
  void (*answer41)(int code, int error, std::int32_t value, std::int32_t server) = nullptr;  // 32
  void (*answer36)(int code, int error, std::int32_t value, std::int32_t server,
                   const char* name) = nullptr;  // 33
  void (*answer40)(int code, int error, std::int32_t value, std::int32_t server,
                   const char* name) = nullptr;                                          // 34
  void (*event64)(std::int32_t value, std::int32_t server, const char* name) = nullptr;  // 35
  void (*event63)(std::int32_t value, std::int32_t server, const char* text) = nullptr;  // 36
  void (*event65)(std::int32_t value, std::int32_t server) = nullptr;                    // 37
  void (*event6)(std::int32_t server) = nullptr;                                         // 38
  void (*playerInfoSet)(int code, int error) = nullptr;                                  // 39
  void (*playerData)(const char* name, const std::uint8_t* data, int length) = nullptr;  // 40
  void (*event106)(const char* name, std::int32_t b, std::int32_t a) = nullptr;          // 41
  void (*resultEntry)(const char* name, std::int16_t value) = nullptr;                   // 42
  void (*results)(std::int32_t value, int code, std::int32_t status, const PxLobbyResult* records,
                  int count) = nullptr;  // 43
};

// Kinds of the lobby requests and messages.
enum PxLobbyKind {
  kPxLobbyKindLeaveGroup = 8,
  kPxLobbyKindRefresh = 9,
  kPxLobbyKindCreateRoom = 12,
  kPxLobbyKindStartGame = 15,
  kPxLobbyKindLogin = 21,
  kPxLobbyKindJoinGroup = 23,
  kPxLobbyKindJoinRoom = 24,
  kPxLobbyKindReport = 30,
  kPxLobbyKindRoomInfo = 31,
  kPxLobbyKindRoomData = 33,
  kPxLobbyKindPlayerInfo = 42,
  kPxLobbyKindMemberJoined = 50,
  kPxLobbyKindMemberLeft = 51,
  kPxLobbyKindListing = 53,
  kPxLobbyKindAnnounce = 54,
  kPxLobbyKindGone = 55,
};

// Parts of a group listing the refresh asks for.
inline constexpr std::int32_t kPxListOwnRecord = 0x40;
inline constexpr std::int32_t kPxListMembers = 0x80;
inline constexpr std::int32_t kPxListContents = 0x100;

// The optional parts of a room-settings change; each is absent at its
// marker (negative, or none).
struct PxRoomSettings {
  int switchA = -1;
  int switchB = -1;
  int switchC = -1;
  std::int32_t numberD = -1;
  std::int32_t numberE = -1;
  const char* textF = nullptr;
  const std::uint8_t* dataG = nullptr;
  int lengthG = -1;
  const std::uint8_t* dataH = nullptr;
  int lengthH = -1;
};
// [room, mask, switch word?, D?, E?, F?, G?, H?]
PxList PxRoomSettingsFields(std::int32_t room, const PxRoomSettings& settings);

class PxLobbyModule {
 public:
  PxLobbyModule(PxKeyedQueue* queue, std::unique_ptr<PxLobbyLinks> links);

  PxLobbySink& Sink() { return sink_; }
  PxLobbyLinks* Links() { return links_.get(); }
  void SetLinks(std::unique_ptr<PxLobbyLinks> links) { links_ = std::move(links); }
  PxKeyedQueue* Queue() { return queue_; }
  bool LoggedIn() const { return loggedIn_; }
  const std::set<std::string>& GameNames() const { return gameNames_; }

  // Splits the text at '|', ';', ',', blanks, tabs and line feeds into the
  // game-name filter (the first 1023 characters).
  void SetGameNames(const char* text);
  // Sends [21, [game names]] through the router; the values go with every
  // lobby-server log-in.
  bool Login(PxModuleClient* router, const char* gameNames, std::uint8_t value1,
             std::uint16_t value2);
  // Forgets the current message, the links' state and the logged-in flag.
  void Close();

  // A request of the given kind with its fields to the server holding the
  // target; false without a link table.
  bool Request(std::int32_t target, std::int32_t server, std::int32_t kind, const PxList& fields);
  bool RequestToAll(std::int32_t kind, const PxList& fields);
  // The match report's list as the body of request 30 to the room.
  bool SendReport(std::int32_t group, std::int32_t server, const PxList& report);

  // The handlers that run as soon as their message arrives: the router's
  // answer to a link request (3), a lobby server gone (19), a lobby server's
  // answer to the log-in (210).
  bool HandleLinkAnswer();
  bool HandleServerDown();
  bool HandleServerLogin();
  // The handler of a pumped kind; unknown kinds drop their oldest message.
  bool Handle(std::uint16_t key);
  // When nothing is left to deliver and no link is left: slot 2, logged out.
  void CheckLost();

  // The answer check: the held message answers the kind.
  bool CheckAnswer(std::int32_t kind, int& code, std::int32_t& error) const;

 private:
  bool Take(std::uint16_t key);
  // The fields of the held answer with the error taken off on failure.
  bool AnswerFields(std::int32_t kind, int& code, std::int32_t& error, const PxList*& fields,
                    int& first) const;
  const PxList* EventFields(std::int32_t kind) const;
  bool Passes(const PxLobbyRecord& record) const;

  bool HandleValueAnswer(std::int32_t kind, void (*slot)(int, int, std::int32_t, std::int32_t));
  bool HandleNamedAnswer(std::int32_t kind, bool nameFirst, std::size_t limit,
                         void (*slot)(int, int, const char*, std::int32_t, std::int32_t));
  bool HandleValueNameAnswer(std::int32_t kind,
                             void (*slot)(int, int, std::int32_t, std::int32_t, const char*));
  bool HandleLeave();
  bool HandleRefreshFailed();
  bool HandleCreateRoom();
  bool HandleAnswer14();
  bool HandleAnswer46();
  bool HandleStatusOnly(std::int32_t kind, void (*slot)(int, int));
  bool HandleReport();
  bool HandleLinkClosed();
  bool HandleEvent6();
  bool HandleEvent32();
  bool HandleMemberJoined();
  bool HandleMemberLeft();
  bool HandleListing();
  bool HandleAnnounce();
  bool HandleGone();
  bool HandleGameStart();
  bool HandlePair(std::int32_t kind, void (*slot)(std::int32_t, std::int32_t, std::int32_t));
  bool HandleEvent59();
  bool HandleTextEvent(std::int32_t kind, void (*slot)(std::int32_t, std::int32_t, const char*));
  bool HandleEvent64();
  bool HandleEvent65();
  bool HandlePlayerData();
  bool HandleResultEntry();
  bool HandleResults();
  bool HandleEvent106();
  bool HandleEvent151();

  PxKeyedQueue* queue_;
  std::unique_ptr<PxLobbyLinks> links_;
  std::unique_ptr<PxMessage> held_;
  PxLobbySink sink_;
  std::set<std::string> gameNames_;
  std::uint8_t loginValue1_ = 0;
  std::uint16_t loginValue2_ = 0;
  bool loggedIn_ = false;
};

}  // namespace qv
