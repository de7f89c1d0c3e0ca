// Game messages: what the players of one network game say to each other
// (moves, chat, game commands, readiness, the session description). Each is
// an object derived from `CNetworkMessage` that knows its type, its payload
// and whom it is for, sends itself as a `GameMessageFrame` and acts on itself
// when received.
//
// Frame: type byte, the sender's session clock as a little-endian u32 (0 for
// an untimed message), then the payload; it travels as transport op 100. A
// message goes either through the game client of the running session to one
// of seven target groups, or through the current connection's lobby (LAN) or
// chat engine (online service). What a message needs of the network front to
// travel is the `IMessageRoute` the front registers.
//
// Receiving is bounded: a frame under 5 bytes, or whose payload exceeds the
// receiving object's storage, is refused, and each receipt starts from zeroed
// storage so that no byte of an earlier frame survives. A class's `Decode`
// may refuse a payload too; a refused frame is not executed.
//
// The five session messages here (types 1-4 and 13) act on the active
// session through `ISessionMessageSink`. The chess messages (types 5-12 and
// 14-17) are the session control's, on the same base.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

class IGameClient;
class CNetworkMessage;

inline constexpr int kGameFrameHeader = 5;
inline constexpr std::uint8_t kGameMessageOp = 100;
inline constexpr std::uint16_t kNoPlayer = 0xFFFF;
// The largest payload a frame carries: its length travels in 16 bits.
inline constexpr int kMaxGamePayload = 0xFFFF - kGameFrameHeader;

enum GameMessageType : int {
  kMsgPlayerReady = 1,
  kMsgSynchronization = 2,
  kMsgLoadRace = 3,
  kMsgSynchFinished = 4,
  kMsgMove = 5,
  kMsgTeachMove = 6,
  kMsgChat = 7,
  kMsgChessGame = 8,
  kMsgSpectatorInfo = 9,
  kMsgChallenge = 10,
  kMsgQuiz = 11,
  kMsgClanInvite = 12,
  kMsgKeepAlive = 13,
  kMsgResumeGame = 14,
  kMsgResumeGameInfo = 15,
  kMsgSwitchToAI = 16,
  kMsgQuizAnswer = 17,
};
inline constexpr int kMaxMessageType = 17;

// Whom a message is for (`MessageTargetKind`).
enum MessageTargetKind : int {
  kKindOthers = 0,         // everyone else in the session
  kKindAll = 1,            // everyone, the sender included
  kKindMaster = 2,         // the session's master (host)
  kKindOne = 3,            // the player named by the target id
  kKindOtherPlayers = 4,   // the other players, spectators excluded
  kKindAllPlayers = 5,     // all players, spectators excluded
  kKindAllSpectators = 6,  // every spectator
};

// A frame as read: refused under kGameFrameHeader bytes.
struct GameMessageFrame {
  std::uint8_t type = 0;
  std::uint32_t stamp = 0;
  const std::uint8_t* payload = nullptr;
  int payloadLength = 0;

  static bool Read(const std::uint8_t* frame, int length, GameMessageFrame& out);
  // Header and payload into out; false for a payload longer than
  // kMaxGamePayload.
  static bool Build(std::uint8_t type, std::uint32_t stamp, const std::uint8_t* payload,
                    int payloadLength, std::vector<std::uint8_t>& out);
};

// What a message needs of the network front; the front registers itself.
class IMessageRoute {
 public:
  virtual ~IMessageRoute() = default;
  // A network game session runs (in-game state not 0).
  virtual bool SessionRunning() = 0;
  // A connection exists and its state is not 0.
  virtual bool ConnectionOpen() = 0;
  virtual bool ServiceMode() = 0;
  // The session clock in ms, read even while it is not synchronised; 0 none.
  virtual std::uint32_t SessionClock() = 0;
  virtual IGameClient* SessionClient() = 0;
  virtual std::uint16_t SessionMasterId() = 0;
  // The LAN lobby: to every other member, or to one player.
  virtual void SendToLobby(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                           int length) = 0;
  // The online service's chat engine takes the whole message.
  virtual bool SendThroughChat(CNetworkMessage& message) = 0;
};

// The front's route; none until the front is built. User-interface thread.
void SetMessageRoute(IMessageRoute* route);
IMessageRoute* MessageRoute();

class CNetworkMessage {
 public:
  CNetworkMessage() = default;
  CNetworkMessage(const CNetworkMessage&) = delete;
  CNetworkMessage& operator=(const CNetworkMessage&) = delete;
  virtual ~CNetworkMessage() = default;

  // Sets target, type, timed and target kind for sending.
  virtual void Init(std::uint16_t targetPlayerId) = 0;
  // After the payload is copied in; false refuses the payload.
  virtual bool Decode() { return true; }
  // Before the payload is copied in; a class with a variable payload sizes
  // its storage here (false refuses the length).
  virtual bool PrepareReceive(std::uint16_t senderPlayerId, int payloadLength);
  virtual void Execute() = 0;
  // false when the route is not available (no connection for viaConnection,
  // no running session otherwise); a failure inside the transport is not
  // reported.
  virtual bool Send(bool viaConnection);
  // Text chunks when the message travels as chat lines (online service).
  virtual int GetChunkCount() { return 1; }
  virtual const std::uint8_t* GetChunk(int /*index*/) { return payload_; }

  // The receive entry: refuses a frame shorter than its header or longer
  // than the storage, and one that Decode refuses; true when executed.
  bool Receive(std::uint16_t senderPlayerId, const std::uint8_t* frame, int frameLength);

  const std::uint8_t* Payload() const { return payload_; }
  int PayloadLength() const { return payloadLength_; }
  int Capacity() const { return capacity_; }
  int Type() const { return type_; }
  bool Timed() const { return timed_; }
  int TargetKind() const { return targetKind_; }
  // How a received lobby chat line was addressed (kKindOne: to this player).
  void SetTargetKind(int kind) { targetKind_ = kind; }
  std::uint16_t TargetPlayerId() const { return targetPlayerId_; }
  std::uint16_t SenderPlayerId() const { return senderPlayerId_; }
  std::uint32_t Age() const { return age_; }

 protected:
  // Points the payload at storage of capacity bytes inside the object.
  void SetStorage(std::uint8_t* storage, int capacity, int length);
  void SetHeader(std::uint16_t target, int type, bool timed, int kind);
  void SetPayloadLength(int length) { payloadLength_ = length; }
  std::uint8_t* MutablePayload() { return payload_; }

 private:
  std::uint8_t* payload_ = nullptr;
  int payloadLength_ = 0;
  int capacity_ = 0;
  std::uint16_t targetPlayerId_ = kNoPlayer;
  std::uint16_t senderPlayerId_ = kNoPlayer;
  int type_ = 0;
  bool timed_ = false;
  int targetKind_ = kKindOthers;
  std::uint8_t direct_ = 0;
  std::uint32_t age_ = 0;
};

// What the session messages do to the active session.
class ISessionMessageSink {
 public:
  virtual ~ISessionMessageSink() = default;
  virtual void OnPlayerReady(std::uint16_t senderId, bool ready) = 0;
  virtual void OnSynchronization(std::uint16_t senderId) = 0;
  // The session description, kSessionTextSize bytes.
  virtual void OnLoadRace(std::uint16_t senderId, const std::uint8_t* text, int length) = 0;
  // The description the load-race message carries, into kSessionTextSize
  // bytes; false when it does not serialise.
  virtual bool SessionText(std::uint8_t* text) = 0;
};

void SetSessionMessageSink(ISessionMessageSink* sink);
ISessionMessageSink* SessionMessageSink();

// A message whose payload lives inside it, N bytes; a receipt must fill it
// exactly.
template <int N>
class CFixedMessage : public CNetworkMessage {
 public:
  CFixedMessage() { SetStorage(storage_.data(), N, N); }
  bool Decode() override { return PayloadLength() == N; }

 protected:
  std::array<std::uint8_t, N> storage_{};
};

class CPlayerReadyMessage final : public CFixedMessage<1> {
 public:
  void SetReady(bool ready) { storage_[0] = ready ? 1 : 0; }
  void Init(std::uint16_t target) override;
  void Execute() override;
};

class CSynchronizationMessage final : public CFixedMessage<1> {
 public:
  void Init(std::uint16_t target) override;
  void Execute() override;
};

class CLoadRaceMessage final : public CFixedMessage<512> {
 public:
  // Fills the payload from the session sink's description.
  void Init(std::uint16_t target) override;
  void Execute() override;
  bool Filled() const { return filled_; }

 private:
  bool filled_ = false;
};

class CSynchFinishedMessage final : public CFixedMessage<4> {
 public:
  void SetStartTime(std::uint32_t time);
  std::uint32_t StartTime() const;
  void Init(std::uint16_t target) override;
  void Execute() override {}
};

class CKeepAliveMessage final : public CFixedMessage<1> {
 public:
  void Init(std::uint16_t target) override;
  void Execute() override {}
};

// The objects that received frames reach, one slot per type.
class CMessageReceivers {
 public:
  // Types 6, 7, 8, 9, 11, 15, 16 and 17 on the session; 7, 10, 12 and 14 on
  // the lobby. Other types are not registered (false).
  bool RegisterSession(int type, CNetworkMessage* receiver);
  bool RegisterLobby(int type, CNetworkMessage* receiver);
  CNetworkMessage* SessionReceiver(int type) const;
  CNetworkMessage* LobbyReceiver(int type) const;
  void ClearSession() { session_.fill(nullptr); }
  void ClearLobby() { lobby_.fill(nullptr); }

  // A frame from the game client: types 1-4 to a temporary object of their
  // class, 5 to the sender's move receiver (none: dropped), the registered
  // types to their receiver, the rest dropped. True when executed.
  bool DispatchSession(std::uint16_t senderId, const std::uint8_t* frame, int length,
                       CNetworkMessage* senderMoveReceiver) const;
  // A frame from the lobby: types 7, 10, 12 and 14 to their receiver.
  bool DispatchLobby(std::uint16_t senderId, const std::uint8_t* frame, int length) const;

 private:
  std::array<CNetworkMessage*, kMaxMessageType + 1> session_{};
  std::array<CNetworkMessage*, kMaxMessageType + 1> lobby_{};
};

}  // namespace qv
