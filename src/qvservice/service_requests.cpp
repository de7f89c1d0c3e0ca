/*
 * Turns the bytes and lists a client sends into checked request structures. Stream bytes gather in
 * the frame reader through Append, and Next cuts them into parsed messages; the envelope readers
 * split a body into a code and an inner list, whose fields the other readers then take out. A
 * reader returns false at the first field of the wrong type, size or range and may have filled
 * part of its output by then, so the output counts only after true. Apart from the frame reader,
 * nothing here keeps state between calls. Relay datagrams skip the frame reader, since one
 * datagram must hold a whole frame.
 */
#include "qvservice/service_requests.h"

#include <climits>
#include <cstring>

#include "online/service/px_body_crypto.h"

namespace qv {

// Takes all the bytes or none: on false the buffer is as it was. Testing size against the limit
// first keeps the subtraction from wrapping below zero.
bool HostFrameReader::Append(const std::uint8_t* bytes, std::size_t size) {
  if (size > kHostInputLimit || Buffered() > kHostInputLimit - size) return false;
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

// Hands out at most one message a call, so a caller repeats it until kWaiting to empty the buffer.
// kBroken consumes nothing: the same bytes would fail again, and there is no way to find the next
// frame start. An enciphered frame counts as broken until the caller passes secure.
HostFrameReader::Result HostFrameReader::Next(PxBodyCrypto& crypto, bool secure,
                                              std::unique_ptr<PxWireMessage>& message) {
  message.reset();
  const std::size_t available = Buffered();
  if (available < static_cast<std::size_t>(kPxHeaderSize)) return Result::kWaiting;
  // Points into buffer_, so parsing has to be done before the buffer is cleared or shifted below.
  const std::uint8_t* head = buffer_.data() + start_;
  const int length = ReadFrameLength(head);
  // Judged before waiting for the rest: an oversized length would otherwise keep the connection
  // waiting for bytes that can't fit, and a negative one would turn huge in the cast below.
  if (length < kPxHeaderSize || length > kPxMaxFrameSize) return Result::kBroken;
  if (available < static_cast<std::size_t>(length)) return Result::kWaiting;
  const int kind = ReadFrameKind(head);
  std::unique_ptr<PxWireMessage> parsed;
  if (kind == kPxListKind)
    parsed = std::make_unique<PxListMessage>(&crypto);
  else if (kind == kPxSecureKind && secure)
    parsed = std::make_unique<PxSecureListMessage>(&crypto);
  else if (kind == kPxRelayKind)
    parsed = std::make_unique<PxRelayMessage>(&crypto);
  else
    return Result::kBroken;
  if (!parsed->Parse(head, length)) return Result::kBroken;
  start_ += static_cast<std::size_t>(length);
  // Consumed bytes normally stay in front and only start_ moves, which saves shifting the
  // remainder after each small frame. The erase comes once the dead front passes half the input
  // limit, so it can't grow without end.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > kHostInputLimit / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  message = std::move(parsed);
  return Result::kMessage;
}

// Expects the list [1, [1, length, key bytes]]. The bytes go straight over the key structure, so
// the stated length must equal its size.
bool ReadKeyExchangeStep1(const PxList& body, PxRsaPublicKey& key) {
  std::int32_t step = 0;
  std::int32_t kind = 0;
  std::int32_t length = 0;
  if (body.Count() != 2 || !body.GetInt(0, step) || step != 1) return false;
  const PxList* inner = body.GetList(1);
  if (!inner || inner->Count() != 3 || !inner->GetInt(0, kind) || kind != 1 ||
      !inner->GetInt(1, length) || length != static_cast<std::int32_t>(sizeof key))
    return false;
  return inner->GetBinaryExact(2, reinterpret_cast<std::uint8_t*>(&key), sizeof key);
}

// The limit counts bytes and is inclusive; a limit of 0 lets only an empty text through. An empty
// text is accepted here, and ReadName is the variant that refuses it.
bool ReadText(const PxList& body, int index, std::size_t limit, std::string& text) {
  const PxString* value = body.GetStringValue(index);
  if (!value || value->Text().size() > limit) return false;
  text = value->Text();
  // Texts are C strings on the client's side; an inner NUL would cut them.
  return text.find('\0') == std::string::npos;
}

bool ReadName(const PxList& body, int index, std::string& name) {
  return ReadText(body, index, kHostNameLimit, name) && !name.empty();
}

// Four raw bytes, lowest first: 02 01 00 00 gives 258. The session number in ReadRelayDatagram
// runs the other way round.
bool ReadWord(const PxList& body, int index, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (!body.GetBinaryExact(index, bytes, sizeof bytes)) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

// The fourth field must be present as one byte, but its value is neither checked nor passed on. An
// empty password gets through here.
bool ReadRouterLogin(const PxList& body, LoginRequest& request) {
  std::uint8_t flag = 0;
  return body.Count() == 4 && ReadName(body, 0, request.name) &&
         ReadText(body, 1, kHostPasswordLimit, request.password) &&
         ReadText(body, 2, kHostGameKeyLimit, request.gameKey) && body.GetBinaryExact(3, &flag, 1);
}

// This form carries no password, so the field is cleared lest a reused request keep an earlier
// one.
bool ReadProxyLogin(const PxList& body, LoginRequest& request) {
  request.password.clear();
  return body.Count() == 2 && ReadName(body, 0, request.name) &&
         ReadText(body, 1, kHostGameKeyLimit, request.gameKey);
}

namespace {

// A person's name as the account dialog lets it through: ASCII without
// control characters or any of < > | & * @. Empty is taken: accounts made
// before names were sent have none.
bool IsPlainPersonName(const std::string& text) {
  for (const char c : text) {
    // Unsigned, so that bytes from 128 up compare as large rather than negative. The range test
    // also has to come before strchr, which would find a NUL as the end of its own set.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127 || std::strchr("<>|&*@", c) != nullptr) return false;
  }
  return true;
}

// Reads the account fields in index order from position first, each against its own limit, then
// holds the two person names to the stricter character rule.
bool ReadFields(const PxList& body, int first, AccountFields& fields) {
  for (int i = 0; i < kAccountFieldCount; ++i) {
    const std::size_t limit = kAccountFieldLimits[static_cast<std::size_t>(i)];
    if (!ReadText(body, first + i, limit, fields[static_cast<std::size_t>(i)])) return false;
  }
  return IsPlainPersonName(fields[kAccountFirstName]) &&
         IsPlainPersonName(fields[kAccountLastName]);
}

}  // namespace

bool ReadNewUser(const PxList& body, NewUserRequest& request) {
  if (body.Count() != 2 + kAccountFieldCount ||
      !ReadText(body, 0, kHostGameKeyLimit, request.gameKey) || !ReadName(body, 1, request.name) ||
      !ReadFields(body, 2, request.fields))
    return false;
  // The first field is the password: it is never stored as given.
  request.password = std::move(request.fields[kAccountPassword]);
  // A moved-from string may still hold anything, so it is emptied explicitly.
  request.fields[kAccountPassword].clear();
  return !request.password.empty() && request.password.size() <= kHostPasswordLimit;
}

// The leading text must be there and be empty, as its limit is 0. Unlike ReadNewUser, this leaves
// the password in the fields, and it may be empty.
bool ReadModifyUser(const PxList& body, AccountFields& fields) {
  std::string lead;
  return body.Count() == 1 + kAccountFieldCount && ReadText(body, 0, 0, lead) &&
         ReadFields(body, 1, fields);
}

bool ReadPage(const PxList& body, std::string& name, std::string& text) {
  return body.Count() == 2 && ReadName(body, 0, name) && ReadText(body, 1, kHostPageLimit, text);
}

// Expects [name, [length word, bytes]]. The stated length must match the bytes that came, so a
// short or padded packet is refused.
bool ReadPeerMessage(const PxList& body, std::string& name, std::vector<std::uint8_t>& data) {
  const PxList* packet = body.Count() == 2 ? body.GetList(1) : nullptr;
  std::uint32_t length = 0;
  if (!ReadName(body, 0, name) || !packet || packet->Count() != 2 ||
      !ReadWord(*packet, 0, length) || length > kHostPeerDataLimit)
    return false;
  const PxBinary* bytes = packet->GetBinaryValue(1);
  if (!bytes || bytes->Length() != static_cast<std::int32_t>(length)) return false;
  data.assign(bytes->Bytes().begin(), bytes->Bytes().end());
  return true;
}

// The first two texts are only checked for form, at most 32 bytes each, and then dropped; the
// player's name alone is handed back.
bool ReadClanLogin(const PxList& body, std::string& player) {
  std::string text;
  return body.Count() == 3 && ReadText(body, 0, 32, text) && ReadText(body, 1, 32, text) &&
         ReadName(body, 2, player);
}

bool ReadFriendRequest(const PxList& body, FriendEntry& entry) {
  return body.Count() == 3 && ReadName(body, 0, entry.name) &&
         ReadText(body, 1, kHostFriendTextLimit, entry.text) && ReadWord(body, 2, entry.value);
}

// The list handed back is not a copy but belongs to body, so it must not be used once body is
// gone.
bool ReadRouterEnvelope(const PxList& body, std::int32_t& subCode, const PxList*& list) {
  list = body.Count() == 2 ? body.GetList(1) : nullptr;
  return list && body.GetInt(0, subCode);
}

bool ReadModuleEnvelope(const PxList& body, std::int32_t& code, std::int32_t& sequence,
                        const PxList*& list) {
  list = body.Count() == 3 ? body.GetList(2) : nullptr;
  return list && body.GetInt(0, code) && body.GetInt(1, sequence);
}

namespace {

// The five fields that reads and writes share. The item must be named, while the player may be
// empty; a scope other than PUBLIC is refused.
bool ReadDataHead(const PxList& body, DataRequest& request) {
  std::string scope;
  return ReadText(body, 0, kHostItemLimit, request.item) && !request.item.empty() &&
         body.GetInt(1, request.word1) && ReadText(body, 2, kHostNameLimit, request.player) &&
         body.GetInt(3, request.word2) && ReadText(body, 4, 8, scope) && scope == "PUBLIC";
}

}  // namespace

bool ReadDataRead(const PxList& body, DataRequest& request) {
  return body.Count() == 5 && ReadDataHead(body, request);
}

// The shared head, then the data and its length. The negative test stands before the cast, which
// would turn -1 into a huge size.
bool ReadDataWrite(const PxList& body, DataRequest& request) {
  if (body.Count() != 7 || !ReadDataHead(body, request)) return false;
  const PxBinary* data = body.GetBinaryValue(5);
  std::int32_t length = -1;
  if (!data || !body.GetInt(6, length) || length < 0 ||
      static_cast<std::size_t>(length) != data->Bytes().size() ||
      data->Bytes().size() > kHostDataLimit)
    return false;
  request.bytes = data->Bytes();
  return true;
}

// Expects [1, [id, name, word1, word2, [kind, arguments]]]; further fields after the filter are
// ignored. The kind decides how the arguments are read.
bool ReadLadderQuery(const PxList& body, LadderRequest& request) {
  std::int32_t format = 0;
  const PxList* query =
      body.Count() == 2 && body.GetInt(0, format) && format == 1 ? body.GetList(1) : nullptr;
  if (!query || query->Count() < 5 || !query->GetInt(0, request.id) ||
      !ReadText(*query, 1, kHostItemLimit, request.name) || !query->GetInt(2, request.word1) ||
      !query->GetInt(3, request.word2))
    return false;
  // A missing filter leaves kindList null too, so the one test below covers both before filter is
  // used.
  const PxList* filter = query->GetList(4);
  const PxList* kindList = filter ? filter->GetList(1) : nullptr;
  if (!kindList || !filter->GetInt(0, request.kind)) return false;
  request.names.clear();
  // Kinds 1 and 7 give one name and a row count, kinds 3 and 5 a start and a count without names.
  // For the rest the arguments are the names themselves, so three names make a count of 3.
  if (request.kind == 1 || request.kind == 7) {
    std::string first;
    if (!ReadName(*kindList, 0, first) || !kindList->GetInt(1, request.count)) return false;
    request.names.push_back(first);
    request.start = 0;
  } else if (request.kind == 3 || request.kind == 5) {
    if (!kindList->GetInt(0, request.start) || !kindList->GetInt(1, request.count)) return false;
  } else {
    if (kindList->Count() > kHostLadderRowLimit) return false;
    for (int i = 0; i < kindList->Count(); ++i) {
      std::string name;
      if (!ReadText(*kindList, i, kHostItemLimit, name)) return false;
      request.names.push_back(name);
    }
    request.count = static_cast<std::int32_t>(request.names.size());
  }
  if (request.start < 0 || request.count < 0) return false;
  // A request for too many rows is cut to the limit and still answered, whereas a list of too many
  // names was refused above.
  if (request.count > kHostLadderRowLimit) request.count = kHostLadderRowLimit;
  return true;
}

namespace {

// Copies a binary field of up to kHostDataLimit bytes; an empty one is accepted.
bool ReadBlock(const PxList& list, int index, std::vector<std::uint8_t>& bytes) {
  const PxBinary* binary = list.GetBinaryValue(index);
  if (!binary || binary->Bytes().size() > kHostDataLimit) return false;
  bytes = binary->Bytes();
  return true;
}

// A decimal number as the client writes it, and nothing else.
bool ReadNumber(const PxList& list, int index, std::int32_t& value) {
  const PxString* text = list.GetStringValue(index);
  // Eleven characters are just enough for -2147483648, and they keep stoll from overflowing and
  // throwing.
  if (!text || text->Text().empty() || text->Text().size() > 11) return false;
  std::size_t at = text->Text()[0] == '-' ? 1 : 0;
  // A lone minus sign has no digits, and stoll would throw on it.
  if (at == text->Text().size()) return false;
  for (std::size_t i = at; i < text->Text().size(); ++i)
    if (text->Text()[i] < '0' || text->Text()[i] > '9') return false;
  const long long wide = std::stoll(text->Text());
  // Ten digits can still exceed 32 bits: 4294967296 passes the tests above and is refused here.
  if (wide < INT32_MIN || wide > INT32_MAX) return false;
  value = static_cast<std::int32_t>(wide);
  return true;
}

}  // namespace

// From here on, numbers in the lobby lists travel as decimal texts, hence ReadNumber and not
// GetInt.
bool ReadLobbyServerLogin(const PxList& body, LobbyServerLogin& login) {
  return body.Count() == 5 && ReadName(body, 0, login.player) && ReadNumber(body, 1, login.flag) &&
         ReadText(body, 2, 128, login.text1) && ReadText(body, 3, 128, login.text2) &&
         ReadNumber(body, 4, login.value);
}

bool ReadLobbyEnvelope(const PxList& body, std::int32_t& kind, const PxList*& fields) {
  fields = body.Count() == 2 ? body.GetList(1) : nullptr;
  return fields && ReadNumber(body, 0, kind);
}

bool ReadJoinGroup(const PxList& fields, LobbyJoin& join) {
  return fields.Count() == 3 && ReadNumber(fields, 0, join.id) &&
         ReadText(fields, 1, kHostRoomPasswordLimit, join.password) &&
         ReadNumber(fields, 2, join.flags);
}

bool ReadJoinRoom(const PxList& fields, LobbyJoin& join) {
  std::int32_t flag = 0;
  if (fields.Count() != 5 || !ReadNumber(fields, 0, join.id) ||
      !ReadText(fields, 1, kHostRoomPasswordLimit, join.password) ||
      !ReadNumber(fields, 2, join.flags) || !ReadNumber(fields, 3, flag) ||
      (flag != 0 && flag != 1) || !ReadText(fields, 4, kHostLobbyNameLimit, join.version))
    return false;
  join.watcher = flag == 1;
  return true;
}

bool ReadCreateRoom(const PxList& fields, LobbyNewRoom& room) {
  if (fields.Count() != 11 || !ReadNumber(fields, 0, room.group) ||
      !ReadText(fields, 1, kHostLobbyNameLimit, room.name) || room.name.empty() ||
      !ReadText(fields, 2, kHostLobbyTextLimit, room.description))
    return false;
  // The range admits a 16-bit value written either signed or unsigned, so -1 and 65535 both pass.
  for (int i = 0; i < 3; ++i)
    if (!ReadNumber(fields, 3 + i, room.values[i]) || room.values[i] < -32768 ||
        room.values[i] > 65535)
      return false;
  return ReadBlock(fields, 6, room.data1) && ReadText(fields, 7, kHostLobbyTextLimit, room.text1) &&
         ReadText(fields, 8, kHostLobbyNameLimit, room.version) &&
         ReadText(fields, 9, kHostLobbyTextLimit, room.text3) && ReadBlock(fields, 10, room.data2);
}

bool ReadRefresh(const PxList& fields, std::int32_t& group, std::int32_t& parts) {
  return fields.Count() == 2 && ReadNumber(fields, 0, group) && ReadNumber(fields, 1, parts);
}

// Asks only for a leading id and ignores what follows, so it also fits lists that carry more
// fields.
bool ReadLobbyId(const PxList& fields, std::int32_t& id) {
  return fields.Count() >= 1 && ReadNumber(fields, 0, id);
}

// The mask tells which optional fields follow, in a fixed order. With only the D and G bits set,
// the number is field 2, the block field 3, and the list must hold exactly 4. Settings without
// their bit are left untouched, so a caller has to consult the mask before using one.
bool ReadRoomSettings(const PxList& fields, RoomSettings& settings) {
  constexpr std::int32_t kSwitches = kRoomSwitchA | kRoomSwitchB | kRoomSwitchC;
  constexpr std::int32_t kKnown =
      kSwitches | kRoomNumberD | kRoomNumberE | kRoomTextF | kRoomDataG | kRoomDataH;
  // An unknown bit is refused, since it might stand for a field whose place can't be known.
  if (!ReadNumber(fields, 0, settings.room) || !ReadNumber(fields, 1, settings.mask) ||
      (settings.mask & ~kKnown) != 0)
    return false;
  int at = 2;
  // The three switch bits share a single field, read once if at least one of them is set.
  if (settings.mask & kSwitches)
    if (!ReadNumber(fields, at++, settings.switches)) return false;
  if (settings.mask & kRoomNumberD)
    if (!ReadNumber(fields, at++, settings.numberD)) return false;
  if (settings.mask & kRoomNumberE)
    if (!ReadNumber(fields, at++, settings.numberE)) return false;
  if (settings.mask & kRoomTextF)
    if (!ReadText(fields, at++, kHostLobbyNameLimit, settings.textF)) return false;
  if (settings.mask & kRoomDataG)
    if (!ReadBlock(fields, at++, settings.dataG)) return false;
  if (settings.mask & kRoomDataH)
    if (!ReadBlock(fields, at++, settings.dataH)) return false;
  return fields.Count() == at;
}

bool ReadRoomStart(const PxList& fields, RoomStart& start) {
  return fields.Count() == 4 && ReadNumber(fields, 0, start.room) &&
         ReadBlock(fields, 1, start.data) && ReadNumber(fields, 2, start.value) &&
         start.value >= 0 && start.value <= 65535 &&
         ReadText(fields, 3, kHostLobbyTextLimit, start.text);
}

// The last field must be 0 or 1 but is not handed back.
bool ReadRoomLadder(const PxList& fields, std::int32_t& room, std::int32_t& ladder) {
  std::int32_t flag = 0;
  return fields.Count() == 3 && ReadNumber(fields, 0, room) && ReadNumber(fields, 1, ladder) &&
         ladder >= 1 && ladder <= 5 && ReadNumber(fields, 2, flag) && (flag == 0 || flag == 1);
}

// Expects [match, 0, entry, entry], one entry per player: name, three fixed numbers, then the list
// [points, colour]. The claim is filled only after both entries pass.
bool ReadMatchReport(const PxList& fields, MatchClaim& claim) {
  std::int32_t zero = 0;
  if (fields.Count() != 4 || !ReadNumber(fields, 0, claim.match) || !ReadNumber(fields, 1, zero) ||
      zero != 0)
    return false;
  std::string names[2];
  std::int32_t points[2] = {};
  std::int32_t colours[2] = {};
  for (int i = 0; i < 2; ++i) {
    const PxList* entry = fields.GetList(2 + i);
    std::int32_t highest = 0, count = 0, mask = 0;
    // Keys 0 and 1 and nothing else: highest 1, two keys, mask 0b11.
    if (!entry || entry->Count() != 5 || !ReadText(*entry, 0, kHostNameLimit, names[i]) ||
        names[i].empty() || !ReadNumber(*entry, 1, highest) || highest != 1 ||
        !ReadNumber(*entry, 2, count) || count != 2 || !ReadNumber(*entry, 3, mask) || mask != 3)
      return false;
    const PxList* values = entry->GetList(4);
    if (!values || values->Count() != 2 || !ReadNumber(*values, 0, points[i]) ||
        !ReadNumber(*values, 1, colours[i]) || points[i] < 0 || points[i] > 2 ||
        (colours[i] != 0 && colours[i] != 1))
      return false;
  }
  // The two entries must agree as one game: different players, opposite colours, and points of
  // 2-0, 1-1 or 0-2.
  if (names[0] == names[1] || colours[0] == colours[1] || points[0] + points[1] != 2) return false;
  // Each player's colour flag is set for White, as the client's own record
  // counts it.
  const int white = colours[0] == 1 ? 0 : 1;
  // With colours 0 and 1, white is 1, so names[1] becomes White and names[0] Black. Black's points
  // need no field, being 2 minus White's.
  claim.white = names[white];
  claim.black = names[1 - white];
  claim.whitePoints = points[white];
  return true;
}

bool ReadPlayerData(const PxList& fields, std::vector<std::uint8_t>& data) {
  return fields.Count() == 1 && ReadBlock(fields, 0, data);
}

// The smallest datagram holds the relay header, a four-byte session number and one byte to pass
// on.
bool ReadRelayDatagram(const std::uint8_t* bytes, std::size_t size, RelayDatagram& datagram) {
  if (size < static_cast<std::size_t>(kPxRelayHeaderSize) + 5 || size > kHostRelayDatagramLimit)
    return false;
  auto message = PxReadFrame(nullptr, bytes, static_cast<int>(size));
  // The kind must be settled before the cast below, which does no checking of its own.
  if (!message || message->Kind() != kPxRelayKind) return false;
  const auto& relay = static_cast<const PxRelayMessage&>(*message);
  const std::vector<std::uint8_t>& payload = relay.Payload();
  if (payload.size() < 5) return false;
  // Highest byte first: 00 00 01 02 is session 258. Zero is refused as a session number.
  datagram.session = (std::uint32_t{payload[0]} << 24) | (std::uint32_t{payload[1]} << 16) |
                     (std::uint32_t{payload[2]} << 8) | payload[3];
  if (datagram.session == 0) return false;
  datagram.target = relay.Target();
  datagram.playerId = relay.PlayerId();
  // Drops the session number, which the payload handed on doesn't include; the size test above
  // leaves it at least one byte.
  datagram.payload.assign(payload.begin() + 4, payload.end());
  return true;
}

}  // namespace qv
