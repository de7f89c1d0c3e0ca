/*
 * Builds, sends, receives and dispatches game messages. A frame is a type byte, a four-byte time
 * stamp and the payload. Send wraps the payload a message has stored and hands the frame to the
 * route's session client or lobby, except that in service mode a lobby message goes whole to the
 * chat. On arrival CMessageReceivers picks an object by the type byte, and that object's Receive
 * copies the payload, decodes it and executes it. The start-up handshake messages run in temporary
 * objects and report to the shared sink; others need a registered receiver or the sender's own
 * move receiver.
 */
#include "online/front/network_message.h"

#include <cstring>
#include <memory>

#include "net/game_client.h"
#include "online/front/session_records.h"

namespace qv {
namespace {

// The front's route and the active session, set once at start-up; read on
// the user-interface thread only.
IMessageRoute* gRoute = nullptr;
ISessionMessageSink* gSink = nullptr;

// These types alone have a usable slot in the session table. Handshake types and moves are left
// out because DispatchSession routes them itself, so registering a receiver for them is refused.
bool IsSessionReceiverType(int type) {
  switch (type) {
    case kMsgTeachMove:
    case kMsgChat:
    case kMsgChessGame:
    case kMsgSpectatorInfo:
    case kMsgQuiz:
    case kMsgResumeGameInfo:
    case kMsgSwitchToAI:
    case kMsgQuizAnswer:
      return true;
    default:
      return false;
  }
}

// Chat is in both lists, so the session and the lobby can each have their own chat receiver at the
// same time.
bool IsLobbyReceiverType(int type) {
  return type == kMsgChat || type == kMsgChallenge || type == kMsgClanInvite ||
         type == kMsgResumeGame;
}

// Runs a frame of types 1-4 through a fresh object of its class.
template <class Message>
bool ReceiveWithTemporary(std::uint16_t senderId, const std::uint8_t* frame, int length) {
  // The object is gone once Receive returns, so whatever the sink gets from it, such as the text
  // pointer of OnLoadRace, holds only during that call.
  auto message = std::make_unique<Message>();
  return message->Receive(senderId, frame, length);
}

}  // namespace

// The payload is not copied: out.payload points into the caller's frame and lasts only as long as
// that does. A frame of just the header is valid and gives a payload length of 0.
bool GameMessageFrame::Read(const std::uint8_t* frame, int length, GameMessageFrame& out) {
  if (frame == nullptr || length < kGameFrameHeader) return false;
  out.type = frame[0];
  out.stamp = static_cast<std::uint32_t>(frame[1]) | static_cast<std::uint32_t>(frame[2]) << 8 |
              static_cast<std::uint32_t>(frame[3]) << 16 |
              static_cast<std::uint32_t>(frame[4]) << 24;
  out.payload = frame + kGameFrameHeader;
  out.payloadLength = length - kGameFrameHeader;
  return true;
}

// Every check comes before out is touched, so a refused payload leaves the caller's buffer as it
// was. A null payload is accepted only with length 0.
bool GameMessageFrame::Build(std::uint8_t type, std::uint32_t stamp, const std::uint8_t* payload,
                             int payloadLength, std::vector<std::uint8_t>& out) {
  if (payloadLength < 0 || payloadLength > kMaxGamePayload) return false;
  if (payloadLength > 0 && payload == nullptr) return false;
  out.resize(static_cast<std::size_t>(payloadLength + kGameFrameHeader));
  out[0] = type;
  // The stamp goes low byte first, as Read expects: 10000 (0x2710) is written as 10 27 00 00 in
  // hex.
  for (int i = 0; i < 4; ++i)
    out[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(stamp >> (8 * i));
  if (payloadLength > 0)
    std::memcpy(out.data() + kGameFrameHeader, payload, static_cast<std::size_t>(payloadLength));
  return true;
}

void SetMessageRoute(IMessageRoute* route) {
  gRoute = route;
}
IMessageRoute* MessageRoute() {
  return gRoute;
}
void SetSessionMessageSink(ISessionMessageSink* sink) {
  gSink = sink;
}
ISessionMessageSink* SessionMessageSink() {
  return gSink;
}

// Only the pointer is kept, so the storage must outlive its use by this message. The capacity
// limits what Receive accepts, while the length is what Send puts in the frame.
void CNetworkMessage::SetStorage(std::uint8_t* storage, int capacity, int length) {
  payload_ = storage;
  capacity_ = capacity;
  payloadLength_ = length;
}

void CNetworkMessage::SetHeader(std::uint16_t target, int type, bool timed, int kind) {
  targetPlayerId_ = target;
  type_ = type;
  timed_ = timed;
  targetKind_ = kind;
}

bool CNetworkMessage::PrepareReceive(std::uint16_t /*senderPlayerId*/, int /*payloadLength*/) {
  return true;
}

// False means the message was refused: no route, a closed connection, no running session, a
// payload Build rejects, or a refusal by the chat. True is no proof of delivery, since a missing
// session client also gives true.
bool CNetworkMessage::Send(bool viaConnection) {
  IMessageRoute* route = gRoute;
  if (route == nullptr) return false;
  if (viaConnection) {
    if (!route->ConnectionOpen()) return false;
    if (route->ServiceMode()) return route->SendThroughChat(*this);
  } else if (!route->SessionRunning()) {
    return false;
  }
  // A stamp of 0 marks an untimed message, for which the receiver works out no age.
  const std::uint32_t stamp = timed_ ? route->SessionClock() : 0;
  std::vector<std::uint8_t> frame;
  if (!GameMessageFrame::Build(static_cast<std::uint8_t>(type_), stamp, payload_, payloadLength_,
                               frame))
    return false;
  const int length = static_cast<int>(frame.size());
  if (viaConnection) {
    if (targetKind_ == kKindOthers)
      route->SendToLobby(false, kNoPlayer, frame.data(), length);
    else if (targetKind_ == kKindOne)
      route->SendToLobby(true, targetPlayerId_, frame.data(), length);
    return true;
  }
  IGameClient* client = route->SessionClient();
  if (client == nullptr) return true;
  // Timed messages are sent with the datagram flag off, untimed ones with it on.
  const bool datagram = !timed_;
  const bool direct = direct_ != 0;
  switch (targetKind_) {
    case kKindOthers:
      client->SendToOthers(kGameMessageOp, frame.data(), length, datagram, direct);
      break;
    case kKindAll:
      client->SendToAll(kGameMessageOp, frame.data(), length, datagram, direct);
      break;
    case kKindMaster:
      client->SendToPlayer(route->SessionMasterId(), kGameMessageOp, frame.data(), length, datagram,
                           direct);
      break;
    case kKindOne:
      client->SendToPlayer(targetPlayerId_, kGameMessageOp, frame.data(), length, datagram, direct);
      break;
    case kKindOtherPlayers:
      client->SendToOtherPlayers(kGameMessageOp, frame.data(), length, datagram, direct);
      break;
    case kKindAllPlayers:
      client->SendToAllPlayers(kGameMessageOp, frame.data(), length, datagram, direct);
      break;
    case kKindAllSpectators:
      client->SendToAllSpectators(kGameMessageOp, frame.data(), length, datagram, direct);
      break;
    default:
      break;
  }
  return true;
}

// A frame refused before the copying starts leaves the stored payload, sender and age alone. When
// Decode refuses, those are already replaced, but Execute does not run.
bool CNetworkMessage::Receive(std::uint16_t senderPlayerId, const std::uint8_t* frame,
                              int frameLength) {
  GameMessageFrame read;
  if (!GameMessageFrame::Read(frame, frameLength, read)) return false;
  // This runs before the capacity test, so storage that is set here is what the test measures.
  if (!PrepareReceive(senderPlayerId, read.payloadLength)) return false;
  if (read.payloadLength > capacity_ || (read.payloadLength > 0 && payload_ == nullptr))
    return false;
  // Clearing the whole capacity keeps bytes of an earlier, longer message from showing through:
  // with 10 bytes of capacity and 4 received, the last 6 are zero.
  if (capacity_ > 0) std::memset(payload_, 0, static_cast<std::size_t>(capacity_));
  senderPlayerId_ = senderPlayerId;
  payloadLength_ = read.payloadLength;
  age_ = 0;
  if (read.stamp != 0 && gRoute != nullptr) {
    const std::uint32_t now = gRoute->SessionClock();
    // The age stays 0 when the session clock reads 0 or the stamp is ahead of it, as the unsigned
    // difference would wrap to a huge value. A clock of 5000 and a stamp of 4800 give 200.
    if (now != 0 && now > read.stamp) age_ = now - read.stamp;
  }
  if (read.payloadLength > 0)
    std::memcpy(payload_, read.payload, static_cast<std::size_t>(read.payloadLength));
  type_ = static_cast<std::int8_t>(read.type);
  if (!Decode()) return false;
  Execute();
  return true;
}

void CPlayerReadyMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgPlayerReady, true, kKindAll);
}

void CPlayerReadyMessage::Execute() {
  if (gSink != nullptr) gSink->OnPlayerReady(SenderPlayerId(), storage_[0] != 0);
}

void CSynchronizationMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgSynchronization, true, kKindOtherPlayers);
}

void CSynchronizationMessage::Execute() {
  if (gSink != nullptr) gSink->OnSynchronization(SenderPlayerId());
}

void CLoadRaceMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgLoadRace, true, kKindAll);
  storage_.fill(0);
  // filled_ stays false when there is no sink or the sink supplies no text; the storage was zeroed
  // just before.
  filled_ = gSink != nullptr && gSink->SessionText(storage_.data());
}

void CLoadRaceMessage::Execute() {
  if (gSink != nullptr) gSink->OnLoadRace(SenderPlayerId(), storage_.data(), PayloadLength());
}

// Stored byte by byte, low byte first, so that StartTime reads the same value on any machine:
// 0x01020304 becomes 04 03 02 01.
void CSynchFinishedMessage::SetStartTime(std::uint32_t time) {
  for (int i = 0; i < 4; ++i)
    storage_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(time >> (8 * i));
}

std::uint32_t CSynchFinishedMessage::StartTime() const {
  return static_cast<std::uint32_t>(storage_[0]) | static_cast<std::uint32_t>(storage_[1]) << 8 |
         static_cast<std::uint32_t>(storage_[2]) << 16 |
         static_cast<std::uint32_t>(storage_[3]) << 24;
}

// With kNoPlayer as target the message goes to all players, otherwise to that one player.
void CSynchFinishedMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgSynchFinished, true, target == kNoPlayer ? kKindAllPlayers : kKindOne);
}

void CKeepAliveMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgKeepAlive, true, kKindOne);
}

// A new receiver replaces the earlier one of its type, and null removes it. The table does not own
// receivers, so one must be unregistered before it is destroyed.
bool CMessageReceivers::RegisterSession(int type, CNetworkMessage* receiver) {
  if (!IsSessionReceiverType(type)) return false;
  session_[static_cast<std::size_t>(type)] = receiver;
  return true;
}

bool CMessageReceivers::RegisterLobby(int type, CNetworkMessage* receiver) {
  if (!IsLobbyReceiverType(type)) return false;
  lobby_[static_cast<std::size_t>(type)] = receiver;
  return true;
}

// The type is tested before it is used as an index, so an arbitrary byte from a frame cannot reach
// outside the table.
CNetworkMessage* CMessageReceivers::SessionReceiver(int type) const {
  return IsSessionReceiverType(type) ? session_[static_cast<std::size_t>(type)] : nullptr;
}

CNetworkMessage* CMessageReceivers::LobbyReceiver(int type) const {
  return IsLobbyReceiverType(type) ? lobby_[static_cast<std::size_t>(type)] : nullptr;
}

// The length is checked first because the type byte is read here, before Receive makes its own
// check. False means that nobody took the frame or that its receiver refused it; a keep-alive
// frame ends that way, having neither a case nor a slot.
bool CMessageReceivers::DispatchSession(std::uint16_t senderId, const std::uint8_t* frame,
                                        int length, CNetworkMessage* senderMoveReceiver) const {
  if (frame == nullptr || length < kGameFrameHeader) return false;
  const int type = frame[0];
  switch (type) {
    case kMsgPlayerReady:
      return ReceiveWithTemporary<CPlayerReadyMessage>(senderId, frame, length);
    case kMsgSynchronization:
      return ReceiveWithTemporary<CSynchronizationMessage>(senderId, frame, length);
    case kMsgLoadRace:
      return ReceiveWithTemporary<CLoadRaceMessage>(senderId, frame, length);
    case kMsgSynchFinished:
      return ReceiveWithTemporary<CSynchFinishedMessage>(senderId, frame, length);
    // Moves go to the receiver the caller passes for this sender, not to one registered by type;
    // with null the move is dropped.
    case kMsgMove:
      return senderMoveReceiver != nullptr && senderMoveReceiver->Receive(senderId, frame, length);
    default: {
      CNetworkMessage* receiver = SessionReceiver(type);
      return receiver != nullptr && receiver->Receive(senderId, frame, length);
    }
  }
}

// The lobby has no temporary objects, so handshake and move frames arriving this way find no
// receiver and give false.
bool CMessageReceivers::DispatchLobby(std::uint16_t senderId, const std::uint8_t* frame,
                                      int length) const {
  if (frame == nullptr || length < kGameFrameHeader) return false;
  CNetworkMessage* receiver = LobbyReceiver(frame[0]);
  return receiver != nullptr && receiver->Receive(senderId, frame, length);
}

}  // namespace qv
