#include "net/server_message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "net/frame_tables.h"
#include "net/simple_crypt.h"

namespace qv {
namespace {

// The last frame random value, process-wide. The hosted server's thread and
// the client's both write frames, so it is read and replaced under its lock.
struct FrameRandom {
  std::mutex lock;
  int last = 0;
};

FrameRandom& LastFrameRandom() {
  static FrameRandom random;
  return random;
}

constexpr std::uint8_t kFrameDatagramBits = 0x30;

void PutFrameU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t GetFrameU16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

}  // namespace

const char* TargetKindName(int kind) {
  static const char* const kNames[] = {"OTHERS",        "GROUP",        "ONE",
                                       "SERVER",        "ALL",          "ALLPLAYERS",
                                       "ALLSPECTATORS", "OTHERPLAYERS", "GAMESYS"};
  return kind >= 1 && kind <= 9 ? kNames[kind - 1] : "INVALID";
}

const char* SystemOpName(int op) {
  switch (op) {
    case kOpServerFlag:
      return "";
    case kOpGameResult:
      return "GAMERESULT";
    case kOpPlayerPingReply:
      return "PLAYERPINGREPLY";
    case kOpPlayerPing:
      return "PLAYERPING";
    case kOpUdpReply:
      return "UDPREPLY";
    case kOpUdpCheck:
      return "UDPCHECK";
    case kOpUdpAddress:
      return "UDPADDRESS";
    case kOpEnableMaster:
      return "ENABLEMASTER";
    case kOpServerText:
      return "";
    case kOpStartGame:
      return "STARTGAME";
    case kOpPlayerData:
      return "PLAYERDATA";
    case kOpKick:
      return "KICK";
    case kOpSessionInfo:
      return "SESSIONINFO";
    case kOpLockSession:
      return "LOCKSESSION";
    case kOpDisconnect:
      return "DISCONNECT";
    case kOpServerPing:
      return "SERVERPING";
    case kOpUdpConnect:
      return "UDPCONNECT";
    case kOpCancelDatabase:
      return "CANCELDATABASE";
    case kOpPlayerInfos:
      return "PLAYERINFOS";
    case kOpServerTime:
      return "SERVERTIME";
    case kOpNewMaster:
      return "NEWMASTER";
    case kOpPlayerLeft:
      return "PLAYERLEFT";
    case kOpNewPlayer:
      return "NEWPLAYER";
    case kOpRemoveFromGroup:
      return "REMOVEFROMGROUP";
    case kOpAddInGroup:
      return "ADDINGROUP";
    case kOpEmptyGroup:
      return "EMPTYGROUP";
    case kOpDeleteGroup:
      return "DELETEGROUP";
    case kOpCreateGroup:
      return "CREATEGROUP";
    case kOpMyId:
      return "MYID";
    case kOpRegister:
      return "REGISTER";
    default:
      return "UNKNOWN";
  }
}

void SeedFrameRandom() {
  FrameRandom& random = LastFrameRandom();
  const std::lock_guard<std::mutex> hold(random.lock);
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  random.last = std::rand();
}

int NextFrameRandom() {
  FrameRandom& random = LastFrameRandom();
  const std::lock_guard<std::mutex> hold(random.lock);
  random.last = std::rand() ^ ((random.last & 0xFF) << 8);
  return random.last;
}

std::uint16_t FrameWordSum(const std::uint8_t* frame, int length) {
  std::uint32_t sum = 0;
  int i = 0;
  for (; i + 1 < length; i += 2)
    sum += static_cast<std::uint32_t>(frame[i] | (frame[i + 1] << 8));
  if (i < length) sum += frame[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void SGameMessage::Clear() {
  targetKind = 0;
  targetId = 0;
  senderId = 0;
  op = 0;
  stream = 0;
  payloadLength = 0;
}

bool SGameMessage::Init(std::uint16_t sender, std::uint8_t opCode, std::uint8_t kind,
                        std::uint16_t target, const void* data, int length, bool onStream) {
  Clear();
  if (length < 0 || length > kFrameMaxPayload || (data == nullptr && length > 0)) return false;
  senderId = sender;
  op = opCode;
  targetKind = kind;
  targetId = target;
  stream = onStream ? 1 : 0;
  payloadLength = length;
  if (length > 0) std::memcpy(payload.data(), data, static_cast<std::size_t>(length));
  return true;
}

int SGameMessage::Write(std::uint8_t* out, int capacity, bool onStream, CSimpleCrypt& crypt) const {
  if (out == nullptr) return kFrameNoOutput;
  int length = payloadLength + kFrameHeaderSize;
  if (capacity < length) return kFrameNoRoom;
  PutFrameU16(out, static_cast<std::uint16_t>(length));
  PutFrameU16(out + 2, 0);
  PutFrameU16(out + 4, static_cast<std::uint16_t>(NextFrameRandom() & 0xFFFF));
  PutFrameU16(out + 6, senderId);
  out[8] = op;
  out[9] = static_cast<std::uint8_t>((targetKind & 0x0F) | (onStream ? 0 : kFrameDatagramBits));
  PutFrameU16(out + 10, targetId);
  if (payloadLength > 0) {
    std::memcpy(out + kFrameHeaderSize, payload.data(), static_cast<std::size_t>(payloadLength));
  }
  PutFrameU16(out + 2,
              static_cast<std::uint16_t>(FrameWordSum(out, length) ^ ActiveFrameTables().check));
  crypt.Scramble(out + 2, length - 2,
                 onStream ? CSimpleCrypt::kStreamMode : CSimpleCrypt::kDatagramMode);
  return length;
}

int SGameMessage::Read(const std::uint8_t* in, int available, bool onStream, CSimpleCrypt& crypt) {
  Clear();
  if (in == nullptr) return kFrameNoInput;
  if (available < kFrameHeaderSize) return 0;
  int length = GetFrameU16(in);
  if (available < length) return 0;
  if (length > kFrameMaxSize) return kFrameTooLong;
  if (length < kFrameHeaderSize) return kFrameTooShort;

  std::uint8_t frame[kFrameMaxSize];
  std::memcpy(frame, in, static_cast<std::size_t>(length));
  crypt.Unscramble(frame + 2, length - 2,
                   onStream ? CSimpleCrypt::kStreamMode : CSimpleCrypt::kDatagramMode);
  std::uint16_t check = GetFrameU16(frame + 2);
  PutFrameU16(frame + 2, 0);
  if (static_cast<std::uint16_t>(FrameWordSum(frame, length) ^ ActiveFrameTables().check) !=
      check) {
    return kFrameBadCheck;
  }
  std::uint8_t kind = frame[9] & 0x0F;
  if (kind > kTargetGameSys) return kFrameBadKind;
  std::uint8_t pathBits = frame[9] & 0x30;
  if ((frame[9] & 0xC0) != 0 || (pathBits != 0 && pathBits != kFrameDatagramBits)) {
    return kFrameBadCheck;
  }
  senderId = GetFrameU16(frame + 6);
  op = frame[8];
  targetKind = kind;
  targetId = GetFrameU16(frame + 10);
  stream = pathBits == 0 ? 1 : 0;
  payloadLength = length - kFrameHeaderSize;
  if (payloadLength > 0) {
    std::memcpy(payload.data(), frame + kFrameHeaderSize, static_cast<std::size_t>(payloadLength));
  }
  return length;
}

const char* SGameMessage::Dump() {
  int shown = payloadLength < 64 ? payloadLength : 64;
  if (shown < 0) shown = 0;
  char* hex = hexText_.data();
  hex[0] = '\0';
  for (int i = 0; i < shown; ++i) {
    std::snprintf(hex + 3 * i, hexText_.size() - static_cast<std::size_t>(3 * i), " %02X",
                  payload[static_cast<std::size_t>(i)]);
  }
  std::snprintf(dumpText_.data(), dumpText_.size(), "%s(%2d+%2d) S:%2d T:%6s R:%2d E:%12s(%d) [%s]",
                stream != 0 ? "TCP" : "UDP", kFrameHeaderSize, payloadLength, senderId,
                TargetKindName(targetKind), targetId, SystemOpName(op), op, hex);
  return dumpText_.data();
}

}  // namespace qv
