// The service host's readers of client requests: the first byte says whether
// the connection is secure (its session key is 1..16, as the seeds are made)
// and how many bytes each read hands the frame reader; the rest is the byte
// stream of one connection. Every message read goes through every request
// reader; whatever they accept must hold within its limits. A lobby request
// also goes to a lobby whose room has a rated game under way. The same bytes
// also go to the chat server's line reader and, as one datagram, to the
// relay's datagram reader.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_entry.h"
#include "online/service/px_body_crypto.h"
#include "qvservice/chat_lines.h"
#include "qvservice/host_lobby.h"
#include "qvservice/service_requests.h"

// The same bytes as the chat server's line stream.
void FuzzChat(const std::uint8_t* data, std::size_t size) {
  qv::HostChatFramer framer;
  std::vector<std::string> lines;
  if (!framer.Append(data, size) || !framer.TakeLines(lines)) return;
  for (const std::string& text : lines) {
    FuzzCheck(text.size() <= qv::kHostChatLineLimit);
    qv::HostChatLine line;
    if (qv::ParseHostChatLine(text, line)) FuzzCheck(line.params.size() <= 15);
  }
}

// Keeps nothing; counts what it is asked to count.
class FuzzBook : public qv::MatchBook {
 public:
  bool CountMatch(const qv::MatchOutcome& outcome, std::array<qv::LadderGain, 2>& gains) override {
    FuzzCheck(outcome.white != outcome.black && outcome.ladder >= 1 && outcome.ladder <= 5);
    gains[0].name = outcome.white;
    gains[1].name = outcome.black;
    return true;
  }
  bool MarkMatch(const qv::MatchOutcome&, qv::MatchMark) override { return true; }
};

// A lobby request from either player of a started rated game in Ada's room
// (or from Cy, outside it): whatever it is, only the three are told.
void FuzzMatch(std::int32_t kind, const qv::PxList& fields) {
  FuzzBook book;
  qv::HostLobby lobby(1);
  lobby.SetMatchBook(&book);
  lobby.AddFolder(1, "Open", "");
  lobby.Enter(10, "ada", "10.0.0.1", "chess");
  lobby.Enter(11, "bob", "10.0.0.2", "chess");
  lobby.Enter(12, "cy", "10.0.0.3", "chess");
  std::vector<qv::LobbyDelivery> out;
  qv::PxList folder;
  folder.AddInt(1);
  folder.AddString("");
  folder.AddInt(0);
  for (int who : {10, 11, 12})
    lobby.Handle(who, qv::kPxLobbyKindJoinGroup, folder, out);
  qv::PxList room;
  room.AddInt(1);
  room.AddString("r");
  room.AddString("");
  for (int i = 0; i < 3; ++i)
    room.AddInt(0);
  room.AddBinary(nullptr, 0);
  room.AddString("");
  room.AddString("1.0");
  room.AddString("");
  room.AddBinary(nullptr, 0);
  lobby.Handle(10, qv::kPxLobbyKindCreateRoom, room, out);
  qv::PxList join;
  join.AddInt(qv::kHostFirstRoomId);
  join.AddString("");
  join.AddInt(0);
  join.AddInt(0);
  join.AddString("1.0");
  lobby.Handle(10, qv::kPxLobbyKindJoinRoom, join, out);
  lobby.Handle(11, qv::kPxLobbyKindJoinRoom, join, out);
  qv::PxList ladder;
  ladder.AddInt(qv::kHostFirstRoomId);
  ladder.AddInt(2);
  ladder.AddInt(0);
  lobby.Handle(10, qv::kHostLobbyRoomLadder, ladder, out);
  qv::PxList start;
  start.AddInt(qv::kHostFirstRoomId);
  lobby.Handle(10, qv::kPxLobbyKindStartGame, start, out);
  for (int who : {10, 11, 12, 11, 10}) {
    out.clear();
    lobby.Handle(who, kind, fields, out);
    for (const qv::LobbyDelivery& delivery : out)
      FuzzCheck(delivery.to >= 10 && delivery.to <= 12);
  }
}

// The lobby's readers: a lobby-server log-in, or a LOBBY_MSG whose fields go
// through every lobby request reader.
void FuzzLobby(const qv::PxList& body) {
  qv::LobbyServerLogin login;
  if (qv::ReadLobbyServerLogin(body, login))
    FuzzCheck(!login.player.empty() && login.player.size() <= qv::kHostNameLimit &&
              login.text1.size() <= 128 && login.text2.size() <= 128);
  std::int32_t kind = 0;
  const qv::PxList* fields = nullptr;
  if (!qv::ReadLobbyEnvelope(body, kind, fields)) return;
  qv::LobbyJoin join;
  if (qv::ReadJoinGroup(*fields, join) || qv::ReadJoinRoom(*fields, join))
    FuzzCheck(join.password.size() <= qv::kHostRoomPasswordLimit &&
              join.version.size() <= qv::kHostLobbyNameLimit);
  qv::LobbyNewRoom room;
  if (qv::ReadCreateRoom(*fields, room))
    FuzzCheck(!room.name.empty() && room.name.size() <= qv::kHostLobbyNameLimit &&
              room.data1.size() <= qv::kHostDataLimit && room.data2.size() <= qv::kHostDataLimit);
  qv::RoomSettings settings;
  if (qv::ReadRoomSettings(*fields, settings))
    FuzzCheck(settings.textF.size() <= qv::kHostLobbyNameLimit &&
              settings.dataG.size() <= qv::kHostDataLimit &&
              settings.dataH.size() <= qv::kHostDataLimit);
  qv::RoomStart start;
  if (qv::ReadRoomStart(*fields, start))
    FuzzCheck(start.data.size() <= qv::kHostDataLimit && start.value >= 0 && start.value <= 65535 &&
              start.text.size() <= qv::kHostLobbyTextLimit);
  std::vector<std::uint8_t> data;
  if (qv::ReadPlayerData(*fields, data)) FuzzCheck(data.size() <= qv::kHostDataLimit);
  std::int32_t id = 0;
  std::int32_t ladder = 0;
  if (qv::ReadRoomLadder(*fields, id, ladder)) FuzzCheck(ladder >= 1 && ladder <= 5);
  qv::MatchClaim claim;
  if (qv::ReadMatchReport(*fields, claim))
    FuzzCheck(!claim.white.empty() && claim.white.size() <= qv::kHostNameLimit &&
              !claim.black.empty() && claim.black.size() <= qv::kHostNameLimit &&
              claim.white != claim.black && claim.whitePoints >= 0 && claim.whitePoints <= 2);
  std::int32_t group = 0;
  std::int32_t parts = 0;
  qv::ReadRefresh(*fields, group, parts);
  qv::ReadLobbyId(*fields, group);
  FuzzMatch(kind, *fields);
}

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  FuzzChat(data + 1, size - 1);
  // The same bytes as one datagram of the relay.
  qv::RelayDatagram datagram;
  if (qv::ReadRelayDatagram(data + 1, size - 1, datagram))
    FuzzCheck(datagram.session != 0 && !datagram.payload.empty() &&
              datagram.payload.size() <= qv::kHostRelayPayloadLimit);
  static qv::PxBodyCrypto* crypto = [] {
    auto* made = new qv::PxBodyCrypto(1);
    std::uint8_t key[16];
    for (int i = 0; i < 16; ++i)
      key[i] = static_cast<std::uint8_t>(i + 1);
    made->SetSessionKey(key, sizeof key);
    return made;
  }();
  const bool secure = (data[0] & 1) != 0;
  const std::size_t chunk = 1 + (data[0] >> 1) * 64;
  qv::HostFrameReader reader;
  for (std::size_t at = 1; at < size;) {
    const std::size_t n = std::min(chunk, size - at);
    if (!reader.Append(data + at, n)) return 0;
    at += n;
    FuzzCheck(reader.Buffered() <= qv::kHostInputLimit);
    for (;;) {
      std::unique_ptr<qv::PxWireMessage> message;
      const auto result = reader.Next(*crypto, secure, message);
      if (result != qv::HostFrameReader::Result::kMessage) {
        if (result == qv::HostFrameReader::Result::kBroken) return 0;
        break;
      }
      if (message->Kind() == qv::kPxRelayKind) continue;
      const qv::PxList& body = static_cast<qv::PxListMessage&>(*message).Body();
      qv::PxRsaPublicKey key;
      qv::ReadKeyExchangeStep1(body, key);
      qv::LoginRequest login;
      if (qv::ReadRouterLogin(body, login))
        FuzzCheck(login.name.size() <= qv::kHostNameLimit &&
                  login.password.size() <= qv::kHostPasswordLimit);
      qv::ReadProxyLogin(body, login);
      qv::NewUserRequest user;
      if (qv::ReadNewUser(body, user)) {
        for (std::size_t i = 0; i < user.fields.size(); ++i)
          FuzzCheck(user.fields[i].size() <= qv::kAccountFieldLimits[i]);
        for (const std::size_t i : {qv::kAccountFirstName, qv::kAccountLastName})
          FuzzCheck(user.fields[i].find_first_of("<>|&*@") == std::string::npos);
      }
      qv::AccountFields fields;
      qv::ReadModifyUser(body, fields);
      qv::FriendEntry entry;
      if (qv::ReadFriendRequest(body, entry))
        FuzzCheck(entry.text.size() <= qv::kHostFriendTextLimit);
      std::string name;
      std::string text;
      if (qv::ReadPage(body, name, text))
        FuzzCheck(!name.empty() && name.size() <= qv::kHostNameLimit &&
                  text.size() <= qv::kHostPageLimit);
      std::vector<std::uint8_t> packet;
      if (qv::ReadPeerMessage(body, name, packet))
        FuzzCheck(packet.size() <= qv::kHostPeerDataLimit);
      FuzzLobby(body);
      std::int32_t code = 0;
      std::int32_t sequence = 0;
      const qv::PxList* list = nullptr;
      qv::ReadRouterEnvelope(body, code, list);
      if (qv::ReadModuleEnvelope(body, code, sequence, list)) {
        qv::DataRequest request;
        qv::ReadDataRead(*list, request);
        if (qv::ReadDataWrite(*list, request))
          FuzzCheck(request.bytes.size() <= qv::kHostDataLimit);
        std::string player;
        if (qv::ReadClanLogin(*list, player))
          FuzzCheck(!player.empty() && player.size() <= qv::kHostNameLimit);
        qv::LadderRequest ladder;
        if (qv::ReadLadderQuery(*list, ladder))
          FuzzCheck(ladder.count >= 0 && ladder.count <= qv::kHostLadderRowLimit &&
                    ladder.names.size() <= std::size_t(qv::kHostLadderRowLimit));
      }
    }
  }
  return 0;
}
