// The chess messages of a LAN game that the session controller sends and
// receives: a move (type 5), a game command (8), an in-game chat line (7),
// the lobby's resume request and answers (14) and the moves of a resumed
// game (15). A sender fills one on the stack, calls Init and Send; the
// controller owns one receiving object of each. A receiver runs the front's
// strict decoder with what the controller knows of the sender, and hands
// only an accepted message to the controller; a refused one is counted and
// changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "online/front/chess_message_rules.h"
#include "online/front/network_message.h"

namespace qv {

class CNetMenuInterface;

class CMoveMessage final : public CFixedMessage<kMoveWireSize> {
 public:
  explicit CMoveMessage(CNetMenuInterface* owner = nullptr) : owner_(owner) {}
  void SetMove(const MoveWire& move);
  MoveWire Move() const { return MoveWire::Read(storage_.data()); }
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  CNetMenuInterface* owner_;
};

class CChessGameMessage final : public CFixedMessage<8> {
 public:
  explicit CChessGameMessage(CNetMenuInterface* owner = nullptr) : owner_(owner) {}
  void SetCommand(std::int32_t command, std::uint8_t colour, std::uint16_t id);
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  CNetMenuInterface* owner_;
};

inline constexpr int kChatPayload = 256;

class CInGameChatMessage final : public CNetworkMessage {
 public:
  explicit CInGameChatMessage(CNetMenuInterface* owner = nullptr);
  // kind 1 a player's line, 2 an information line; the text is cut to fit.
  void SetText(std::uint8_t kind, const std::string& text);
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  CNetMenuInterface* owner_;
  std::uint8_t storage_[kChatPayload] = {};
};

// A line of the lobby channel: to the whole lobby (target 0xFFFF or the own
// id) or a private tell to one player. Untimed.
class CLobbyChatMessage final : public CNetworkMessage {
 public:
  explicit CLobbyChatMessage(CNetMenuInterface* owner = nullptr);
  // kind 1 a player's line, 2 an information line; the text is cut to fit.
  void SetText(std::uint8_t kind, const std::string& text);
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  CNetMenuInterface* owner_;
  std::uint8_t storage_[kChatPayload] = {};
};

// LAN form: one chunk "index count |text", zero-padded to kResumeSize bytes.
class CResumeGameMessage final : public CNetworkMessage {
 public:
  explicit CResumeGameMessage(CNetMenuInterface* owner = nullptr);
  // The text behind the chunk head: "flags moves value {session" or "flags".
  bool SetText(const std::string& text);
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  CNetMenuInterface* owner_;
  std::uint8_t storage_[kResumeSize] = {};
};

class CResumeGameInfoMessage final : public CNetworkMessage {
 public:
  explicit CResumeGameInfoMessage(CNetMenuInterface* owner = nullptr);
  void SetMoves(const std::vector<MoveWire>& moves);
  void Init(std::uint16_t target) override;
  bool PrepareReceive(std::uint16_t senderPlayerId, int payloadLength) override;
  void Execute() override;

 private:
  CNetMenuInterface* owner_;
  std::vector<std::uint8_t> storage_;
};

}  // namespace qv
