/*
 * Builds the payloads of moves, game commands, chat lines and resumed games, and turns received
 * payloads back into calls on the owning menu interface or its display hooks. To send, a setter
 * fills the storage and `Init` sets the header, whose kind decides how the target is read. On
 * receipt, each `Execute` takes the same path: do nothing without an owner, get a context for the
 * sender, decode the payload against it, and act only on `kAccepted`. Any other verdict just
 * counts the frame as refused.
 */
#include "online/chess_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "online/front/network_connection.h"
#include "online/front/network_interface.h"
#include "online/front/session.h"
#include "online/net_menu_interface.h"

namespace qv {

namespace {

// Bounds both directions: `SetMoves` cuts a longer list to this, and `PrepareReceive` refuses a
// payload with room for more. It must stay below 65536, because the count travels in two bytes.
constexpr int kMaxResumeInfoMoves = 4000;

}  // namespace

// --- move ---

void CMoveMessage::SetMove(const MoveWire& move) {
  move.Write(storage_.data());
}

void CMoveMessage::Init(std::uint16_t target) {
  // The kind is `kKindOthers` whatever the target, unlike the game command below, which chooses
  // its kind by target.
  SetHeader(target, kMsgMove, true, kKindOthers);
}

void CMoveMessage::Execute() {
  if (owner_ == nullptr) return;
  MoveWire move;
  const MessageSenderContext context = owner_->SenderContext(SenderPlayerId());
  if (DecodeMove(Payload(), PayloadLength(), context, move) != MessageVerdict::kAccepted) {
    owner_->CountRefusedFrame();
    return;
  }
  owner_->OnMoveReceived(move, SenderPlayerId(), Age());
}

// --- game command ---

void CChessGameMessage::SetCommand(std::int32_t command, std::uint8_t colour, std::uint16_t id) {
  // Low byte first, whatever the host's byte order: command 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i)
    storage_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(command >> (8 * i));
  storage_[4] = colour;
  // Written on each call so that the unused byte has a fixed value. The id follows low byte first:
  // 0x1234 becomes 34 12.
  storage_[5] = 0;
  storage_[6] = static_cast<std::uint8_t>(id);
  storage_[7] = static_cast<std::uint8_t>(id >> 8);
}

void CChessGameMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgChessGame, true, target == kNoPlayer ? kKindAll : kKindOne);
}

void CChessGameMessage::Execute() {
  if (owner_ == nullptr) return;
  GameCommand command;
  const MessageSenderContext context = owner_->SenderContext(SenderPlayerId());
  if (DecodeGameCommand(Payload(), PayloadLength(), context, command) !=
      MessageVerdict::kAccepted) {
    owner_->CountRefusedFrame();
    return;
  }
  owner_->OnGameCommand(command, SenderPlayerId());
}

// --- in-game chat ---

CInGameChatMessage::CInGameChatMessage(CNetMenuInterface* owner) : owner_(owner) {
  SetStorage(storage_, kChatPayload, 2);
}

void CInGameChatMessage::SetText(std::uint8_t kind, const std::string& text) {
  // Clearing first supplies the zero that ends the text and removes the rest of a longer earlier
  // line. Text beyond `kMaxChatText` bytes is cut silently. "Hi" gives a payload of 4: the kind,
  // two characters and the closing zero.
  std::memset(storage_, 0, sizeof storage_);
  storage_[0] = kind;
  const std::size_t length = std::min<std::size_t>(text.size(), kMaxChatText);
  std::memcpy(storage_ + 1, text.data(), length);
  SetPayloadLength(static_cast<int>(length) + 2);
}

void CInGameChatMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgChat, true, target == kNoPlayer ? kKindAll : kKindAllPlayers);
}

void CInGameChatMessage::Execute() {
  if (owner_ == nullptr) return;
  ChatLine line;
  const MessageSenderContext context = owner_->SenderContext(SenderPlayerId());
  if (DecodeChat(Payload(), PayloadLength(), MessageChannel::kSession, context, line) !=
      MessageVerdict::kAccepted) {
    owner_->CountRefusedFrame();
    return;
  }
  // The detailed hook wins; the plain one gets the bare text only when the first is not set.
  const NetMenuServices& hooks = owner_->Hooks();
  if (hooks.showGameChatLine) {
    ChatLineEvent event;
    // A sender not found in the session still has the line shown, with empty names and only the
    // id.
    if (const CPlayer* sender = owner_->Front().FindSessionPlayer(SenderPlayerId())) {
      event.name = sender->name;
      event.secondName = sender->text1;
    }
    event.senderId = SenderPlayerId();
    event.text = line.text;
    event.info = line.kind == 2;
    hooks.showGameChatLine(event);
  } else if (hooks.showChatLine) {
    hooks.showChatLine(line.text);
  }
}

// --- lobby chat ---

CLobbyChatMessage::CLobbyChatMessage(CNetMenuInterface* owner) : owner_(owner) {
  SetStorage(storage_, kChatPayload, 2);
}

void CLobbyChatMessage::SetText(std::uint8_t kind, const std::string& text) {
  std::memset(storage_, 0, sizeof storage_);
  storage_[0] = kind;
  const std::size_t length = std::min<std::size_t>(text.size(), kMaxChatText);
  std::memcpy(storage_ + 1, text.data(), length);
  SetPayloadLength(static_cast<int>(length) + 2);
}

void CLobbyChatMessage::Init(std::uint16_t target) {
  // No target, or our own id as target, means the whole lobby; any other id makes the line a
  // private tell. Without an owner only `kNoPlayer` counts as the lobby.
  const bool lobby =
      target == kNoPlayer ||
      (owner_ != nullptr && target == static_cast<std::uint16_t>(owner_->Front().GetOwnPlayerId()));
  SetHeader(target, kMsgChat, false, lobby ? kKindOthers : kKindOne);
}

void CLobbyChatMessage::Execute() {
  if (owner_ == nullptr) return;
  ChatLine line;
  const MessageSenderContext context = owner_->SenderContext(SenderPlayerId());
  if (DecodeChat(Payload(), PayloadLength(), MessageChannel::kLobby, context, line) !=
      MessageVerdict::kAccepted) {
    owner_->CountRefusedFrame();
    return;
  }
  const NetMenuServices& hooks = owner_->Hooks();
  if (!hooks.showLobbyChatLine) return;
  ChatLineEvent event;
  if (const CLPlayer* sender = owner_->Front().GetPlayer(SenderPlayerId())) {
    event.name = sender->name;
    event.secondName = sender->externalAddress;
  }
  event.senderId = SenderPlayerId();
  event.text = line.text;
  event.info = line.kind == 2;
  // Read back from the kind that the sender's `Init` chose, so the two must change together.
  event.privateTell = TargetKind() == kKindOne;
  hooks.showLobbyChatLine(event);
}

// --- resume request and answers ---

CResumeGameMessage::CResumeGameMessage(CNetMenuInterface* owner) : owner_(owner) {
  SetStorage(storage_, kResumeSize, kResumeSize);
}

// False when the text was cut. The prefix takes 5 characters and the closing zero one, so at most
// `kResumeSize` - 6 characters fit. The payload is set even then, so the caller must check the
// result before sending.
bool CResumeGameMessage::SetText(const std::string& text) {
  std::memset(storage_, 0, sizeof storage_);
  const int written =
      std::snprintf(reinterpret_cast<char*>(storage_), sizeof storage_, "0 1 |%s", text.c_str());
  SetPayloadLength(kResumeSize);
  return written > 0 && written < kResumeSize;
}

void CResumeGameMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgResumeGame, false, kKindOne);
}

void CResumeGameMessage::Execute() {
  if (owner_ == nullptr) return;
  ResumeText chunk;
  MessageSenderContext context = owner_->SenderContext(SenderPlayerId());
  // This handler hands on one text and keeps nothing between messages to join pieces with, so the
  // decoder is limited to a single chunk.
  context.maxResumeChunks = 1;
  if (DecodeResumeText(Payload(), PayloadLength(), context, chunk) != MessageVerdict::kAccepted) {
    owner_->CountRefusedFrame();
    return;
  }
  owner_->OnResumeText(chunk.text, SenderPlayerId());
}

// --- the moves of a resumed game ---

CResumeGameInfoMessage::CResumeGameInfoMessage(CNetMenuInterface* owner) : owner_(owner) {
  // Two zero bytes are a complete payload with a move count of 0.
  storage_.assign(2, 0);
  SetStorage(storage_.data(), 2, 2);
}

// Layout: the count in two bytes, low byte first, then the moves at `kMoveWireSize` each. 300
// moves start with 2C 01, and move i lies at 2 + `kMoveWireSize` * i.
void CResumeGameInfoMessage::SetMoves(const std::vector<MoveWire>& moves) {
  const std::size_t count = std::min<std::size_t>(moves.size(), kMaxResumeInfoMoves);
  storage_.assign(2 + kMoveWireSize * count, 0);
  storage_[0] = static_cast<std::uint8_t>(count);
  storage_[1] = static_cast<std::uint8_t>(count >> 8);
  for (std::size_t i = 0; i < count; ++i)
    moves[i].Write(storage_.data() + 2 + kMoveWireSize * i);
  // `assign` may have moved the vector's memory, so the pointer must be registered again after
  // every resize.
  SetStorage(storage_.data(), static_cast<int>(storage_.size()), static_cast<int>(storage_.size()));
}

void CResumeGameInfoMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgResumeGameInfo, true, kKindOne);
}

bool CResumeGameInfoMessage::PrepareReceive(std::uint16_t /*senderPlayerId*/, int payloadLength) {
  // Checked before allocating, so the length a sender announces cannot make the storage grow past
  // the move limit. Below 2 there is no room for the count.
  if (payloadLength < 2 || payloadLength > 2 + kMoveWireSize * kMaxResumeInfoMoves) return false;
  storage_.assign(static_cast<std::size_t>(payloadLength), 0);
  SetStorage(storage_.data(), payloadLength, payloadLength);
  return true;
}

void CResumeGameInfoMessage::Execute() {
  if (owner_ == nullptr) return;
  std::vector<MoveWire> moves;
  const MessageSenderContext context = owner_->SenderContext(SenderPlayerId());
  if (DecodeResumeInfo(Payload(), PayloadLength(), context, moves) != MessageVerdict::kAccepted) {
    owner_->CountRefusedFrame();
    return;
  }
  owner_->OnResumeMoves(moves, SenderPlayerId());
}

}  // namespace qv
