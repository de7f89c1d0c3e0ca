// The frame of every message between a LAN game client and its game server,
// and between two clients talking directly: a 12-byte header and at most 4084
// payload bytes. On the wire (multi-byte fields big-endian):
//   0 length L (12..4096), 2 check word, 4 random value, 6 sender id, 8 op,
//   9 target byte (kind 1..9 in the low nibble; bits 4-5 00 on the stream
//   connection, 11 in a datagram), 10 target id, 12 payload.
// The check word is the 16-bit sum of the frame read as little-endian words
// (check field 0, an odd last byte on its own) XOR the shared constant;
// bytes 2..L-1 are then scrambled (simple_crypt.h).
// In memory a frame is an SGameMessage; CStaticMessage is the one to make.
// The payloads of the library's own ops are built and read by
// game_message_codec.h; ops below 206 belong to the application.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

class CSimpleCrypt;

inline constexpr int kFrameHeaderSize = 12;
inline constexpr int kFrameMaxPayload = 4084;
inline constexpr int kFrameMaxSize = kFrameHeaderSize + kFrameMaxPayload;

// Target kinds: who a frame is for.
enum TargetKind : std::uint8_t {
  kTargetOthers = 1,
  kTargetGroup = 2,
  kTargetOne = 3,
  kTargetServer = 4,
  kTargetAll = 5,
  kTargetAllPlayers = 6,
  kTargetAllSpectators = 7,
  kTargetOtherPlayers = 8,
  kTargetGameSys = 9,
};

// The library's own ops; below kFirstSystemOp the application's.
enum SystemOp : std::uint8_t {
  kFirstSystemOp = 206,
  kOpServerFlag = 206,
  kOpGameResult = 207,
  kOpPlayerPingReply = 208,
  kOpPlayerPing = 209,
  kOpUdpReply = 210,
  kOpUdpCheck = 211,
  kOpUdpAddress = 212,
  kOpEnableMaster = 213,
  kOpServerText = 214,
  kOpStartGame = 215,
  kOpPlayerData = 216,
  kOpKick = 217,
  kOpSessionInfo = 218,
  kOpLockSession = 219,
  kOpDisconnect = 220,
  kOpServerPing = 221,
  kOpUdpConnect = 237,
  kOpCancelDatabase = 238,
  kOpPlayerInfos = 239,
  kOpServerTime = 240,
  kOpNewMaster = 241,
  kOpPlayerLeft = 242,
  kOpNewPlayer = 243,
  kOpRemoveFromGroup = 244,
  kOpAddInGroup = 245,
  kOpEmptyGroup = 246,
  kOpDeleteGroup = 247,
  kOpCreateGroup = 248,
  kOpMyId = 249,
  kOpRegister = 250,
};

// Read's answers besides the frame length; 0 means more bytes are needed.
enum FrameReadError : int {
  kFrameNoInput = -1,
  kFrameTooLong = -3,
  kFrameBadKind = -4,
  kFrameBadCheck = -5,
  kFrameTooShort = -6,
};
// Write's answers besides the frame length.
enum FrameWriteError : int {
  kFrameNoOutput = -1,
  kFrameNoRoom = -2,
};

// The trace names: "INVALID" for a kind outside 1..9, "UNKNOWN" for an op
// without a name (the two nameless system ops print empty).
const char* TargetKindName(int kind);
const char* SystemOpName(int op);

// Seeds the frame random generator from the clock; the network start-up calls
// it for its first user.
void SeedFrameRandom();
// The next frame random value: rand() XOR the last value's low byte shifted
// left by 8.
int NextFrameRandom();

// The 16-bit sum of the check word over a frame whose check field is 0.
std::uint16_t FrameWordSum(const std::uint8_t* frame, int length);

class SGameMessage {
 public:
  SGameMessage(const SGameMessage&) = delete;
  SGameMessage& operator=(const SGameMessage&) = delete;
  virtual ~SGameMessage() = default;

  void Clear();
  // False (the message cleared) when length > 4084.
  bool Init(std::uint16_t sender, std::uint8_t opCode, std::uint8_t kind, std::uint16_t target,
            const void* data, int length, bool onStream);
  // The frame length, kFrameNoOutput or kFrameNoRoom.
  int Write(std::uint8_t* out, int capacity, bool onStream, CSimpleCrypt& crypt) const;
  // The frame length used, 0 while more bytes are needed, or a FrameReadError
  // (the message then cleared). The input is not changed; the scrambler moves
  // on once a whole frame is there, whether it reads or not.
  int Read(const std::uint8_t* in, int available, bool onStream, CSimpleCrypt& crypt);
  // The one-line trace text of the message.
  const char* Dump();

  std::uint8_t targetKind = 0;
  std::uint16_t targetId = 0;
  std::uint16_t senderId = 0;
  std::uint8_t op = 0;
  std::uint8_t stream = 0;  // 1: on the stream connection, 0: a datagram
  int payloadLength = 0;
  std::array<std::uint8_t, kFrameMaxPayload> payload{};

 protected:
  SGameMessage() = default;

 private:
  std::array<char, 1024> dumpText_{};
  std::array<char, 512> hexText_{};
};

class CStaticMessage final : public SGameMessage {
 public:
  CStaticMessage() = default;
};

}  // namespace qv
