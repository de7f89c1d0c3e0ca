/*
 * Turns message objects into the byte frames sent on the wire and back, and prints them as text.
 * PxReadFrame checks the header, has PxMakeMessage build the object for the frame's kind and lets
 * its Parse fill it; Serialize goes the other way. List messages, plain and secure, pass their
 * body through a cipher picked by kind from the shared PxBodyCrypto, so a crypto object must be
 * set before a non-empty body can be written or read. Relay messages carry their payload as it is.
 * Dumps look ids up in a name table and hide the bodies of private messages.
 */
#include "online/service/px_frame.h"

#include <cstdio>
#include <cstring>

#include "online/service/px_body_crypto.h"

namespace qv {
namespace {

struct IdName {
  int id;
  const char* name;
};

// Used for dumps only. PxMessageIdName scans it from the top, so the order does not matter to the
// lookup, but if an id were listed twice the first entry would win.
constexpr IdName kIdNames[] = {
    {1, "NEWUSERREQUEST"},
    {2, "CONNECTIONREQUEST"},
    {3, "PLAYERNEW"},
    {4, "DISCONNECTION"},
    {5, "PLAYERREMOVED"},
    {7, "NEWS"},
    {8, "SEARCHPLAYER"},
    {9, "REMOVEACCOUNT"},
    {11, "SERVERSLIST"},
    {13, "SESSIONLIST"},
    {15, "PLAYERLIST"},
    {16, "GETGROUPINFO"},
    {17, "GROUPINFO"},
    {18, "GETPLAYERINFO"},
    {19, "PLAYERINFO"},
    {20, "CHATALL"},
    {21, "CHATLIST"},
    {22, "CHATSESSION"},
    {24, "CHAT"},
    {26, "CREATESESSION"},
    {27, "SESSIONNEW"},
    {28, "JOINSESSION"},
    {31, "JOINNEW"},
    {32, "LEAVESESSION"},
    {33, "JOINLEAVE"},
    {34, "SESSIONREMOVE"},
    {38, "PXSUCCESS"},
    {39, "PXFAIL"},
    {40, "BEGINGAME"},
    {45, "UPDATEPLAYERINFO"},
    {48, "MASTERCHANGED"},
    {51, "UPDATESESSIONSTATE"},
    {52, "URGENTMESSAGE"},
    {54, "NEWWAITMODULE"},
    {55, "KILLMODULE"},
    {58, "STILLALIVE"},
    {59, "PING"},
    {60, "PLAYERKICK"},
    {61, "PLAYERMUTE"},
    {62, "ALLOWGAME"},
    {63, "FORBIDGAME"},
    {64, "GAMELIST"},
    {65, "UPDATEADVERTISMEMENTS"},
    {66, "UPDATENEWS"},
    {67, "VERSIONLIST"},
    {68, "UPDATEVERSIONS"},
    {70, "UPDATEDISTANTROUTERS"},
    {71, "ADMINLOGIN"},
    {72, "STAT_PLAYER"},
    {73, "STAT_GAME"},
    {74, "UPDATEFRIEND"},
    {75, "ADDFRIEND"},
    {76, "DELFRIEND"},
    {77, "LOGINWAITMODULE"},
    {78, "LOGINFRIENDS"},
    {79, "ADDIGNOREFRIEND"},
    {80, "DELIGNOREFRIEND"},
    {81, "STATUSCHANGE"},
    {82, "JOINARENA"},
    {83, "LEAVEARENA"},
    {84, "IGNORELIST"},
    {85, "IGNOREFRIEND"},
    {86, "GETARENA"},
    {87, "GETSESSION"},
    {88, "PAGEPLAYER"},
    {89, "FRIENDLIST"},
    {90, "PEERMSG"},
    {91, "PEERPLAYER"},
    {92, "DISCONNECTFRIENDS"},
    {93, "JOINWAITMODULE"},
    {94, "LOGINSESSION"},
    {95, "DISCONNECTSESSION"},
    {96, "PLAYERDISCONNECT"},
    {97, "ADVERTISEMENT"},
    {98, "MODIFYUSER"},
    {99, "STARTGAME"},
    {100, "CHANGEVERSION"},
    {101, "PAGER"},
    {102, "LOGIN"},
    {103, "PHOTO"},
    {104, "LOGINARENA"},
    {106, "SQLCREATE"},
    {107, "SQLSELECT"},
    {108, "SQLDELETE"},
    {109, "SQLSET"},
    {110, "SQLSTAT"},
    {111, "SQLQUERY"},
    {127, "ROUTEURLIST"},
    {131, "DISTANCEVECTOR"},
    {132, "WRAPPEDMESSAGE"},
    {133, "CHANGEFRIEND"},
    {134, "NEWRELFRIEND"},
    {135, "DELRELFRIEND"},
    {136, "NEWIGNOREFRIEND"},
    {137, "DELETEIGNOREFRIEND"},
    {138, "ARENACONNECTION"},
    {139, "ARENADISCONNECTION"},
    {140, "ARENAWAITMODULE"},
    {141, "ARENANEW"},
    {143, "NEWBASICGROUP"},
    {144, "ARENAREMOVED"},
    {145, "DELETEBASICGROUP"},
    {146, "SESSIONSBEGIN"},
    {148, "GROUPDATA"},
    {151, "ARENA_MESSAGE"},
    {157, "ARENALISTREQUEST"},
    {158, "ROUTERPLAYERNEW"},
    {159, "BASEGROUPREQUEST"},
    {166, "UPDATEPLAYERPING"},
    {169, "UPDATEGROUPSIZE"},
    {179, "SLEEP"},
    {180, "WAKEUP"},
    {181, "SYSTEMPAGE"},
    {189, "SESSIONOPEN"},
    {190, "SESSIONCLOSE"},
    {192, "LOGINCLANMANAGER"},
    {193, "DISCONNECTCLANMANAGER"},
    {194, "CLANMANAGERPAGE"},
    {195, "UPDATECLANPLAYER"},
    {196, "PLAYERCLANS"},
    {199, "GETPERSISTANTGROUPINFO"},
    {202, "UPDATEGROUPPING"},
    {203, "DEFERREDGAMESTARTED"},
    {205, "BEGINCLIENTHOSTGAME"},
    {209, "LOBBY_MSG"},
    {210, "LOBBYSERVERLOGIN"},
    {211, "SETGROUPSZDATA"},
    {212, "GROUPSZDATA"},
};

// What a dump shows in place of a body that may hold a password.
constexpr const char* kHiddenBody = "[...]";

// Inverse of ReadFrameLength. A length of 300 (0x12C) is written as 00 01 2C. The third byte is
// needed because the cap itself, 65536, is 01 00 00. Bits above the 24th are dropped, so callers
// check the cap first.
void PutBigEndian24(std::uint8_t* p, int value) {
  p[0] = static_cast<std::uint8_t>(value >> 16);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value);
}

void ListText(std::string& out, const PxValue* value, bool hidden) {
  // A missing element prints nothing at all, not even the placeholder.
  if (!value) return;
  if (hidden)
    out += kHiddenBody;
  else
    value->DumpText(out);
}

// The answered id of a PXSUCCESS or PXFAIL body.
int AnsweredId(const PxList& body) {
  // The id may come as a one-byte binary or as a number. The binary form is tried first, and a
  // binary of another size falls through to the number.
  const PxBinary* binary = body.GetBinaryValue(0);
  if (binary && binary->Bytes().size() == 1) return binary->Bytes()[0];
  std::int32_t id = 0;
  body.GetInt(0, id);
  return id;
}

}  // namespace

// Reads three bytes without a check, so the caller must know they are there.
int ReadFrameLength(const std::uint8_t* header) {
  return (header[0] << 16) | (header[1] << 8) | header[2];
}

// The top two bits give 0 to 3. For example 0xA0 is kind 2 with the datagram flag set.
int ReadFrameKind(const std::uint8_t* header) {
  return header[3] >> 6;
}

// Judges the header alone: the announced length is not compared with available, so a header can be
// checked before its body has arrived. Kind 3 passes here and is turned down later by
// PxMakeMessage.
bool IsValidFrameHeader(const std::uint8_t* header, std::size_t available) {
  // Must come first, since the length is read from the header bytes.
  if (available < static_cast<std::size_t>(kPxHeaderSize)) return false;
  const int length = ReadFrameLength(header);
  // A frame of exactly 65536 bytes is still accepted; 65537 is not.
  if (length > kPxMaxFrameSize) {
    std::printf("On a lSize>MAXMESSAGESIZE\n");
    return false;
  }
  if (length < kPxHeaderSize) {
    std::printf("On a lSize<PXHEADERSIZE\n");
    return false;
  }
  return true;
}

// DumpTo asks this for the message's own id and, for PXSUCCESS and PXFAIL, for the id being
// answered. A new message whose body holds a password must be added here, or its dumps will show
// it.
bool PxIsPrivateMessageId(int id) {
  return id == kPxNewUserRequest || id == kPxRemoveAccount || id == kPxLoginWaitModule ||
         id == kPxModifyUser || id == kPxLogin || id == kPxPasswordQuery;
}

// An id without a table entry comes back as its decimal number, so kPxKeyExchange prints as "219".
std::string PxMessageIdName(int id) {
  for (const auto& entry : kIdNames)
    if (entry.id == id) return entry.name;
  return std::to_string(id);
}

std::string PxSendTargetName(int value) {
  switch (value) {
    case 1:
      return "SENDTOOTHERPLAYERS";
    case 2:
      return "SENDTOPLAYERGROUP";
    case 3:
      return "SENDTOPLAYER";
    case 4:
      return "SENDTOSERVER";
    case 5:
      return "SENDTOALLPLAYERS";
    default:
      return std::to_string(value);
  }
}

std::string PxRelayEventName(int firstPayloadByte) {
  switch (firstPayloadByte) {
    case kPxEventPlayerInfos:
      return "EVENT_PLAYERINFOS";
    case kPxEventServerTime:
      return "EVENT_SERVERTIME";
    case kPxEventNewMaster:
      return "EVENT_NEWMASTER";
    case kPxEventPlayerLeft:
      return "EVENT_PLAYERLEFT";
    case kPxEventNewPlayer:
      return "EVENT_NEWPLAYER";
    case kPxEventOwnId:
      return "EVENT_OWNID";
    case kPxEventRegister:
      return "EVENT_REGISTER";
    default:
      return std::to_string(firstPayloadByte);
  }
}

void PxWireMessage::Print() const {
  std::string text;
  DumpTo(text);
  // The text goes out through fputs, not as a printf format, because message text may contain
  // percent signs.
  std::fputs(text.c_str(), stdout);
}

// ---------------------------------------------------------------- list messages

PxListMessage::PxListMessage(PxBodyCrypto* crypto)
    : PxListMessage(crypto, kPxListKind, 0, 0, 0, 0, nullptr) {}

PxListMessage::PxListMessage(PxBodyCrypto* crypto, std::uint8_t id, std::uint8_t flags,
                             std::uint8_t firstCode, std::uint8_t secondCode, const PxList* body)
    : PxListMessage(crypto, kPxListKind, id, flags, firstCode, secondCode, body) {}

// Both list kinds are built here. The codes are cut to four bits because they share one header
// byte, so 0x1A is kept as 0x0A. The body is copied and the caller keeps its own; a null body
// becomes an empty list, so body_ is never null, which the other methods rely on.
PxListMessage::PxListMessage(PxBodyCrypto* crypto, std::uint8_t kind, std::uint8_t id,
                             std::uint8_t flags, std::uint8_t firstCode, std::uint8_t secondCode,
                             const PxList* body)
    : PxWireMessage(crypto, kind, id, flags),
      firstCode_(firstCode & 0x0F),
      secondCode_(secondCode & 0x0F),
      body_(body ? std::make_unique<PxList>(*body) : std::make_unique<PxList>()) {}

int PxListMessage::Selector() const {
  return kind_ == kPxSecureKind ? kPxSelectSession : kPxSelectDefault;
}

// Without a crypto object or a cipher for this kind, it answers false with size 0. Serialize takes
// that size as a failure, so a non-empty body is never sent untransformed.
bool PxListMessage::EncodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                                    int& dstLength) const {
  PxCipher* cipher = crypto_ ? crypto_->SelectTransform(Selector()) : nullptr;
  if (!cipher) {
    dstLength = 0;
    return false;
  }
  return cipher->Encrypt(src, length, dst, dstLength);
}

bool PxListMessage::DecodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                                    int& dstLength) const {
  PxCipher* cipher = crypto_ ? crypto_->SelectTransform(Selector()) : nullptr;
  if (!cipher) {
    dstLength = 0;
    return false;
  }
  return cipher->Decrypt(src, length, dst, dstLength);
}

// Works in two passes: the cipher is asked for the output size, then it writes straight into the
// frame behind the header. A 10-byte body that the cipher grows to 16 gives a 22-byte frame. On
// failure out is left empty.
bool PxListMessage::Serialize(std::vector<std::uint8_t>& out) const {
  out.clear();
  std::vector<std::uint8_t> body;
  if (!EncodeBody(*body_, body)) return false;
  int transformed = 0;
  if (!body.empty()) {
    transformed = static_cast<int>(body.size());
    // The result is ignored on purpose: a call without a destination answers false even when it
    // reports a size. Only the size counts here.
    EncodeTransform(body.data(), static_cast<int>(body.size()), nullptr, transformed);
    if (transformed <= 0) return false;
  }
  const int length = kPxHeaderSize + transformed;
  if (length > kPxMaxFrameSize) return false;
  out.assign(static_cast<std::size_t>(length), 0);
  PutBigEndian24(out.data(), length);
  // Only the datagram bit of the flags is sent, and the priority bits go out as zero. Kind 2 with
  // flags 0x25 gives 0x80 | 0x20 = 0xA0.
  out[3] = static_cast<std::uint8_t>((kind_ << 6) | (flags_ & kPxDatagramFlag));
  out[4] = id_;
  out[5] = static_cast<std::uint8_t>((firstCode_ << 4) | secondCode_);
  if (!body.empty()) {
    // The length is already in the header, so the cipher must produce exactly the size it
    // announced; any other count voids the frame.
    int room = transformed;
    if (!EncodeTransform(body.data(), static_cast<int>(body.size()), out.data() + kPxHeaderSize,
                         room) ||
        room != transformed) {
      out.clear();
      return false;
    }
  }
  return true;
}

// Expects exactly one whole frame, with the header's length equal to the length given. The kind
// bits are not compared with kind_; choosing the right class is up to PxReadFrame. Fields are
// overwritten before the body is decoded, so after a false result the object holds a mix and
// should be dropped.
bool PxListMessage::Parse(const std::uint8_t* frame, int length) {
  if (length <= 5 || length < kPxHeaderSize || ReadFrameLength(frame) != length ||
      length > kPxMaxFrameSize)
    return false;
  flags_ = frame[3] & 0x3F;
  id_ = frame[4];
  firstCode_ = frame[5] >> 4;
  secondCode_ = frame[5] & 0x0F;
  body_->Clear();
  // A frame of six bytes has no body and is valid, even without a cipher.
  if (length == kPxHeaderSize) return true;
  const std::uint8_t* src = frame + kPxHeaderSize;
  const int n = length - kPxHeaderSize;
  // Ask the size first; a cipher that refuses the bytes answers false on
  // the second call whatever size it reported.
  int size = 0;
  DecodeTransform(src, n, nullptr, size);
  if (size < 0) return false;
  // At least one byte is allocated so that data() is not null; a null destination would turn the
  // second call into another size query.
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(size > 0 ? size : 1), 0);
  if (!DecodeTransform(src, n, plain.data(), size)) return false;
  // Cuts the buffer to the size the second call reported, which also removes the spare byte.
  plain.resize(static_cast<std::size_t>(size));
  return DecodeBody(plain, *body_);
}

void PxListMessage::DumpTo(std::string& out) const {
  out += "[" + PxMessageIdName(id_) + "] ";
  const PxList& body = *body_;
  // The id of an answer is not private in itself, so hiding depends on the id it answers. A
  // success for a log-in prints as "[PXSUCCESS] [ LOGIN [...]]".
  if (id_ == kPxSuccess || id_ == kPxFail) {
    const int answered = AnsweredId(body);
    out += "[ " + PxMessageIdName(answered) + " ";
    const PxList* answer = body.GetList(1);
    ListText(out, answer, PxIsPrivateMessageId(answered));
    out += "]\n";
    return;
  }
  if (id_ == kPxLobbyMessage) {
    std::int32_t sub = 0;
    body.GetInt(0, sub);
    const PxList* inner = nullptr;
    bool named = false;
    // Two layouts occur. With a non-zero number in element 0, element 1 is the content. Otherwise
    // element 0 is read as a name and the number and content sit one list deeper, so a name "abc"
    // with number 5 prints as ["abc" [ 5 ...] ].
    if (sub != 0) {
      inner = body.GetList(1);
    } else {
      char name[16] = {};
      body.GetTextN(0, name, sizeof name);
      const PxList* outer = body.GetList(1);
      if (outer) {
        outer->GetInt(0, sub);
        inner = outer->GetList(1);
      }
      out += "[\"" + std::string(name) + "\" ";
      named = true;
    }
    out += "[ " + std::to_string(sub) + " ";
    // A nested success or failure holds one more number before its content. It is printed as a
    // plain number, not looked up in the name table.
    if (inner && (sub == kPxSuccess || sub == kPxFail)) {
      std::int32_t first = 0;
      inner->GetInt(0, first);
      out += "[ " + std::to_string(first) + " ";
      ListText(out, inner->GetList(1), false);
    } else {
      ListText(out, inner, false);
    }
    if (named) out += "] ";
    out += "]\n";
    return;
  }
  ListText(out, &body, PxIsPrivateMessageId(id_));
  out += "\n";
}

// The copy gets its own body but shares the crypto pointer, which messages do not own; the crypto
// object must outlive them all.
std::unique_ptr<PxWireMessage> PxListMessage::Clone() const {
  return std::make_unique<PxListMessage>(crypto_, id_, flags_, firstCode_, secondCode_,
                                         body_.get());
}

PxSecureListMessage::PxSecureListMessage(PxBodyCrypto* crypto)
    : PxListMessage(crypto, kPxSecureKind, 0, 0, 0, 0, nullptr) {}

PxSecureListMessage::PxSecureListMessage(PxBodyCrypto* crypto, std::uint8_t id, std::uint8_t flags,
                                         std::uint8_t firstCode, std::uint8_t secondCode,
                                         const PxList* body)
    : PxListMessage(crypto, kPxSecureKind, id, flags, firstCode, secondCode, body) {}

// Needed although it looks like the base version: the inherited Clone would build a kind 0
// message, and its body would then go through the other cipher.
std::unique_ptr<PxWireMessage> PxSecureListMessage::Clone() const {
  return std::make_unique<PxSecureListMessage>(crypto_, id_, flags_, firstCode_, secondCode_,
                                               body_.get());
}

// ---------------------------------------------------------------- relay messages

PxRelayMessage::PxRelayMessage(PxBodyCrypto* crypto) : PxWireMessage(crypto, kPxRelayKind, 0, 0) {}

// The target is stored in id_, the same header byte that holds the message id in list frames. With
// length 0 the payload pointer is not touched and may be null.
PxRelayMessage::PxRelayMessage(PxBodyCrypto* crypto, std::int16_t playerId, std::uint8_t target,
                               std::uint8_t flags, const std::uint8_t* payload, std::size_t length)
    : PxWireMessage(crypto, kPxRelayKind, target, flags), playerId_(playerId) {
  if (length > 0) payload_.assign(payload, payload + length);
}

// A plain copy in which dstLength is also an input: it says how many bytes to copy and may be less
// than length, but not more.
bool PxRelayMessage::EncodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                                     int& dstLength) const {
  if (!dst) {
    dstLength = length;
    return false;
  }
  if (length < dstLength) return false;
  if (dstLength > 0) std::memcpy(dst, src, static_cast<std::size_t>(dstLength));
  return true;
}

bool PxRelayMessage::DecodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                                     int& dstLength) const {
  // Decoding is stricter than encoding: the destination size must match exactly. Otherwise the
  // needed size is reported and nothing is copied.
  if (!dst || dstLength != length) {
    dstLength = length;
    return false;
  }
  if (length > 0) std::memcpy(dst, src, static_cast<std::size_t>(length));
  return true;
}

bool PxRelayMessage::Serialize(std::vector<std::uint8_t>& out) const {
  out.clear();
  const int length = kPxRelayHeaderSize + static_cast<int>(payload_.size());
  if (length > kPxMaxFrameSize) return false;
  out.assign(static_cast<std::size_t>(length), 0);
  PutBigEndian24(out.data(), length);
  out[3] = static_cast<std::uint8_t>((kPxRelayKind << 6) | (flags_ & kPxDatagramFlag));
  out[4] = id_;
  // The unsigned cast keeps the bit pattern of negative ids, so -2 (0xFFFE) is written as FE FF.
  const auto player = static_cast<std::uint16_t>(playerId_);
  out[5] = static_cast<std::uint8_t>(player & 0xFF);
  out[6] = static_cast<std::uint8_t>(player >> 8);
  if (!payload_.empty())
    std::memcpy(out.data() + kPxRelayHeaderSize, payload_.data(), payload_.size());
  return true;
}

bool PxRelayMessage::Parse(const std::uint8_t* frame, int length) {
  // More than six bytes means the seven-byte header is complete. A frame of exactly seven bytes is
  // valid and has an empty payload.
  if (length <= 6 || ReadFrameLength(frame) != length || length > kPxMaxFrameSize) return false;
  flags_ = frame[3] & 0x3F;
  id_ = frame[4];
  // The narrowing cast restores the sign: FE FF joins to 65534 and becomes -2.
  playerId_ = static_cast<std::int16_t>(frame[5] | (frame[6] << 8));
  payload_.assign(frame + kPxRelayHeaderSize, frame + length);
  return true;
}

// The first payload byte appears twice, as the event name and again in the byte list. Bytes are
// printed in decimal, each followed by a dash, so 239 and 5 give "239-5-". Nothing is hidden here.
void PxRelayMessage::DumpTo(std::string& out) const {
  out += PxSendTargetName(id_) + ":";
  out += (payload_.empty() ? std::string("-") : PxRelayEventName(payload_[0])) + ":   ";
  out += "  Sender=" + std::to_string(playerId_) + "  Message=";
  for (std::uint8_t b : payload_)
    out += std::to_string(b) + "-";
  out += "\n";
}

std::unique_ptr<PxWireMessage> PxRelayMessage::Clone() const {
  return std::make_unique<PxRelayMessage>(crypto_, playerId_, id_, flags_, payload_.data(),
                                          payload_.size());
}

std::unique_ptr<PxWireMessage> PxMakeMessage(int kind, PxBodyCrypto* crypto) {
  switch (kind) {
    case kPxListKind:
      return std::make_unique<PxListMessage>(crypto);
    case kPxRelayKind:
      return std::make_unique<PxRelayMessage>(crypto);
    case kPxSecureKind:
      return std::make_unique<PxSecureListMessage>(crypto);
    default:
      return nullptr;
  }
}

std::unique_ptr<PxWireMessage> PxReadFrame(PxBodyCrypto* crypto, const std::uint8_t* frame,
                                           int length) {
  // The signed comparison comes before the cast; a negative length would otherwise turn into a
  // huge size and pass the header check.
  if (length < kPxHeaderSize || !IsValidFrameHeader(frame, static_cast<std::size_t>(length)))
    return nullptr;
  auto message = PxMakeMessage(ReadFrameKind(frame), crypto);
  if (!message || !message->Parse(frame, length)) return nullptr;
  return message;
}

}  // namespace qv
