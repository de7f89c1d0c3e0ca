// The service host's readers of what clients send: the frame splitter of a
// connection's byte stream and one reader per request body. Everything here
// reads outside input, so every length and count is checked before use and a
// reader that fails leaves its output unusable rather than half-filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_body.h"
#include "online/service/px_crypto.h"
#include "online/service/px_frame.h"
#include "qvservice/service_store.h"

namespace qv {

class PxBodyCrypto;

// Most bytes a connection buffers before its frames are read: one whole
// frame at the cap and the start of the next.
inline constexpr std::size_t kHostInputLimit = 2 * kPxMaxFrameSize;
inline constexpr std::size_t kHostNameLimit = 15;
inline constexpr std::size_t kHostPasswordLimit = 16;
inline constexpr std::size_t kHostGameKeyLimit = 32;
inline constexpr std::size_t kHostItemLimit = 32;
inline constexpr std::size_t kHostDataLimit = 16 * 1024;
inline constexpr std::size_t kHostFriendTextLimit = 35;
inline constexpr std::size_t kHostQueryLimit = 512;

// Splits a connection's bytes into frames and parses them with the
// connection's crypto. Kind-2 frames are taken only once the connection is
// secure.
class HostFrameReader {
 public:
  enum class Result { kMessage, kWaiting, kBroken };
  // False when the bytes would pass the input limit.
  bool Append(const std::uint8_t* bytes, std::size_t size);
  Result Next(PxBodyCrypto& crypto, bool secure, std::unique_ptr<PxWireMessage>& message);
  std::size_t Buffered() const { return buffer_.size() - start_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
};

// Exchange step 1: [1, [1, 260, key record]].
bool ReadKeyExchangeStep1(const PxList& body, PxRsaPublicKey& key);

struct LoginRequest {
  std::string name;
  std::string password;
  std::string gameKey;
};
// LOGIN on the router: [name, password, game key, 1-byte flag].
bool ReadRouterLogin(const PxList& body, LoginRequest& request);
// LOGIN on a module server (the proxy log-in): [name, game key].
bool ReadProxyLogin(const PxList& body, LoginRequest& request);

struct NewUserRequest {
  std::string gameKey;
  std::string name;
  std::string password;
  AccountFields fields;
};
// NEWUSERREQUEST: [game key, name, five fields]; the first field is the
// password, the other four the account's texts (AccountField), the first and
// last names checked as plain names.
bool ReadNewUser(const PxList& body, NewUserRequest& request);
// MODIFYUSER: ["", five fields]; the first field, the password, stays as it is.
bool ReadModifyUser(const PxList& body, AccountFields& fields);

// A name at the index, 1 to 15 characters.
bool ReadName(const PxList& body, int index, std::string& name);
// A text of at most limit characters.
bool ReadText(const PxList& body, int index, std::size_t limit, std::string& text);
// A 4-byte binary value, least significant byte first.
bool ReadWord(const PxList& body, int index, std::uint32_t& value);

// ADDFRIEND and CHANGEFRIEND: [name, text, 4-byte value].
bool ReadFriendRequest(const PxList& body, FriendEntry& entry);

// PAGEPLAYER: [name, text of at most 1027 characters].
inline constexpr std::size_t kHostPageLimit = 1027;
bool ReadPage(const PxList& body, std::string& name, std::string& text);
// PEERPLAYER: [name, [4-byte length, data of exactly that length]], the data
// at most kHostPeerDataLimit bytes.
inline constexpr std::size_t kHostPeerDataLimit = 4096;
bool ReadPeerMessage(const PxList& body, std::string& name, std::vector<std::uint8_t>& data);

// Clan log-in 1896: [text, text, player name], the texts at most 32
// characters.
inline constexpr int kHostClanLogin = 1896;
bool ReadClanLogin(const PxList& body, std::string& player);

// Router 204: [sub-code, list].
bool ReadRouterEnvelope(const PxList& body, std::int32_t& subCode, const PxList*& list);
// Module 204: [answer code, sequence number, list].
bool ReadModuleEnvelope(const PxList& body, std::int32_t& code, std::int32_t& sequence,
                        const PxList*& list);

struct DataRequest {
  std::string item;
  std::int32_t word1 = 0;
  std::string player;
  std::int32_t word2 = 0;
  std::vector<std::uint8_t> bytes;
};
// Read 1025: [item, word1, player, word2, "PUBLIC"].
bool ReadDataRead(const PxList& body, DataRequest& request);
// Write 1026: [item, word1, player, word2, "PUBLIC", binary, length]; the
// length must equal the binary's and stay under the data limit.
bool ReadDataWrite(const PxList& body, DataRequest& request);

struct LadderRequest {
  std::int32_t id = 0;
  std::string name;
  std::int32_t word1 = 0;
  std::int32_t word2 = 0;
  std::int32_t kind = 3;
  std::int32_t start = 0;
  std::int32_t count = 10;
  std::vector<std::string> names;  // kinds 1 and 7: the first name; 2, 4, 6: the names
};
inline constexpr std::int32_t kHostLadderRowLimit = 100;
// Ladder query 1281: [1, [id, name, word1, word2, filter, options]]; the
// count is capped at the row limit and at most that many names are taken.
bool ReadLadderQuery(const PxList& body, LadderRequest& request);

// The lobby: LOBBYSERVERLOGIN (210) on a lobby link and the LOBBY_MSG
// (209) requests, each [kind, [fields]].
inline constexpr std::size_t kHostLobbyNameLimit = 32;
inline constexpr std::size_t kHostLobbyTextLimit = 131;
inline constexpr std::size_t kHostRoomPasswordLimit = 32;

struct LobbyServerLogin {
  std::string player;
  std::int32_t flag = 0;
  std::string text1;
  std::string text2;
  std::int32_t value = 0;
};
// [player, flag, text 1, text 2, value]; texts of at most 128 characters.
bool ReadLobbyServerLogin(const PxList& body, LobbyServerLogin& login);
// [kind, [fields]].
bool ReadLobbyEnvelope(const PxList& body, std::int32_t& kind, const PxList*& fields);

struct LobbyJoin {
  std::int32_t id = 0;
  std::string password;
  std::int32_t flags = 0;
  std::string version;   // rooms only
  bool watcher = false;  // rooms only: joins to watch, not to play
};
// Join group 23: [group, password, flags].
bool ReadJoinGroup(const PxList& fields, LobbyJoin& join);
// Join room 24: [room, password, flags, flag 0 or 1, version].
bool ReadJoinRoom(const PxList& fields, LobbyJoin& join);

struct LobbyNewRoom {
  std::int32_t group = 0;
  std::string name;
  std::string description;
  std::int32_t values[3] = {};
  std::vector<std::uint8_t> data1;
  std::string text1;
  std::string version;
  std::string text3;
  std::vector<std::uint8_t> data2;
};
// Create room 12: [group, name, description, three values, data 1, text 1,
// version, text 3, data 2]; a name of 1 to 32 characters, data blocks of at
// most the data limit.
bool ReadCreateRoom(const PxList& fields, LobbyNewRoom& room);
// Refresh 9: [group, parts].
bool ReadRefresh(const PxList& fields, std::int32_t& group, std::int32_t& parts);
// Leave 8 and the one-id requests: [id].
bool ReadLobbyId(const PxList& fields, std::int32_t& id);

// Room settings 31: [room, mask, switch word when a switch bit is in the
// mask, then number D, number E, text F, data G, data H as the mask says];
// the mask holds only those bits, each part is there exactly when its bit
// is, and nothing follows.
enum RoomSettingBits : std::int32_t {
  kRoomSwitchB = 0x002,
  kRoomSwitchC = 0x004,
  kRoomNumberD = 0x008,
  kRoomNumberE = 0x010,
  kRoomTextF = 0x020,
  kRoomDataG = 0x040,
  kRoomSwitchA = 0x200,
  kRoomDataH = 0x400,
};
struct RoomSettings {
  std::int32_t room = 0;
  std::int32_t mask = 0;
  std::int32_t switches = 0;
  std::int32_t numberD = 0;
  std::int32_t numberE = 0;
  std::string textF;  // at most kHostLobbyNameLimit
  std::vector<std::uint8_t> dataG;
  std::vector<std::uint8_t> dataH;
};
bool ReadRoomSettings(const PxList& fields, RoomSettings& settings);

// Room start data 33: [room, data, 16-bit number, address text].
struct RoomStart {
  std::int32_t room = 0;
  std::vector<std::uint8_t> data;
  std::int32_t value = 0;
  std::string text;  // at most kHostLobbyTextLimit
};
bool ReadRoomStart(const PxList& fields, RoomStart& start);

// The ladder of a room's rated game 17: [room, ladder 1 to 5, flag 0 or 1].
bool ReadRoomLadder(const PxList& fields, std::int32_t& room, std::int32_t& ladder);

// A match report 30: [match number, 0, then one entry per player: [name,
// highest key, key count, key mask, [the values by key]]]. A chess match
// has two players, each with keys 0 (the result in half points: 2 won,
// 1 drawn, 0 lost) and 1 (the colour: 0 White, 1 Black); the two entries
// must fit together (one colour each, the points adding up to 2).
struct MatchClaim {
  std::int32_t match = 0;
  std::string white;
  std::string black;
  int whitePoints = 0;  // half points
};
bool ReadMatchReport(const PxList& fields, MatchClaim& claim);

// Player data 42: [data] of at most the data limit.
bool ReadPlayerData(const PxList& fields, std::vector<std::uint8_t>& data);

// Relayed bytes (an event byte and what follows) are 1 to this many long.
inline constexpr std::size_t kHostRelayPayloadLimit = 4084;
inline constexpr std::size_t kHostRelayDatagramLimit =
    static_cast<std::size_t>(kPxRelayHeaderSize) + 4 + kHostRelayPayloadLimit;

// A relay datagram: a whole kind-1 frame whose payload is the sender's
// session number (4 bytes, big-endian, not 0) and then the relayed bytes.
struct RelayDatagram {
  std::uint32_t session = 0;
  std::uint8_t target = 0;
  std::int16_t playerId = 0;
  std::vector<std::uint8_t> payload;
};
bool ReadRelayDatagram(const std::uint8_t* bytes, std::size_t size, RelayDatagram& datagram);

}  // namespace qv
