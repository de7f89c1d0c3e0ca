// Game-server frames as a peer's stream or datagrams deliver them, and the
// payloads of the library's own ops in the frames that read. The first byte
// picks the path (bit 0: datagram) and whether the rest is taken as plain
// frames that are sealed here first (bit 1: check word and scrambling as a
// sending peer makes them), so that the campaign reaches the header and
// payload readers behind the check word.
#include <cstring>

#include "fuzz_entry.h"
#include "net/frame_tables.h"
#include "net/game_message_codec.h"
#include "net/server_message.h"
#include "net/simple_crypt.h"

namespace {

// Every parser on one frame; what they accept must keep its bounds.
void ParseEveryPayload(const qv::SGameMessage& m) {
  qv::CGameMessageCodec codec;
  qv::RegisterRequest request;
  qv::RegisterReply reply;
  qv::NewPlayerNotice player;
  qv::ServerTimeReply time;
  qv::SessionInfoNotice info;
  qv::PlayerDataBlock data;
  qv::UdpAddressNotice address;
  qv::UdpCheckNotice check;
  qv::GameResultRecord result;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  std::uint32_t other32 = 0;
  std::uint8_t byte = 0;
  bool flag = false;
  bool other = false;
  char text[qv::kServerTextMax + 1];
  std::memset(text, 'x', sizeof text);
  if (codec.ParseRegister(m, request)) FuzzCheck(std::strlen(request.name) < 16);
  if (codec.ParseRegisterReply(m, reply)) FuzzCheck(std::strlen(reply.sessionName) < 32);
  codec.ParseNewPlayer(m, player);
  codec.ParsePlayerLeft(m, u16);
  codec.ParseNewMaster(m, u16);
  codec.ParseServerTimeRequest(m, u16, u32);
  codec.ParseServerTimeReply(m, time);
  codec.ParseServerPing(m, u32, other32);
  codec.ParseDisconnect(m, byte);
  codec.ParseLockSession(m, flag);
  if (codec.ParseSessionInfo(m, info)) FuzzCheck(std::strlen(info.text) < 512);
  codec.ParseKick(m, u16);
  codec.ParsePlayerData(m, data);
  codec.ParsePlayerDataFromServer(m, data);
  codec.ParseStartGame(m, flag);
  if (codec.ParseServerText(m, text)) FuzzCheck(std::strlen(text) <= qv::kServerTextMax);
  codec.ParseEnableMaster(m, flag, other);
  codec.ParseUdpAddress(m, address);
  codec.ParseUdpCheck(m, check);
  codec.ParseUdpReply(m, check);
  codec.ParseServerFlag(m, flag);
  if (codec.ParseGameResult(m, result)) {
    FuzzCheck(result.count <= qv::kMaxResultEntries);
    FuzzCheck(m.payloadLength == 18 + 32 * result.count);
  }
}

// A frame that reads writes back to the same fields.
void CheckRoundTrip(const qv::SGameMessage& m) {
  qv::CSimpleCrypt writer;
  qv::CSimpleCrypt reader;
  static std::uint8_t frame[qv::kFrameMaxSize];
  bool onStream = m.stream != 0;
  int length = m.Write(frame, sizeof frame, onStream, writer);
  FuzzCheck(length == m.payloadLength + qv::kFrameHeaderSize);
  qv::CStaticMessage back;
  FuzzCheck(back.Read(frame, length, onStream, reader) == length);
  FuzzCheck(back.senderId == m.senderId && back.op == m.op && back.targetKind == m.targetKind &&
            back.targetId == m.targetId && back.stream == m.stream);
  FuzzCheck(back.payloadLength == m.payloadLength &&
            std::memcmp(back.payload.data(), m.payload.data(),
                        static_cast<std::size_t>(m.payloadLength)) == 0);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool onStream = (data[0] & 1) == 0;
  const bool seal = (data[0] & 2) != 0;
  const std::uint8_t* rest = data + 1;
  int left = static_cast<int>(size - 1);
  qv::CSimpleCrypt sender;
  qv::CSimpleCrypt receiver;
  static std::uint8_t sealed[qv::kFrameMaxSize];
  static qv::CStaticMessage message;
  for (int frames = 0; left > 0 && frames < 64; ++frames) {
    const std::uint8_t* in = rest;
    int available = left;
    if (seal && left >= qv::kFrameHeaderSize) {
      // The plain frame as a sending peer would scramble it, as far as the
      // input holds it.
      int length = (rest[0] << 8) | rest[1];
      if (length > left) length = left;
      if (length > qv::kFrameMaxSize) length = qv::kFrameMaxSize;
      std::memcpy(sealed, rest, static_cast<std::size_t>(length));
      if (length >= qv::kFrameHeaderSize) {
        sealed[2] = sealed[3] = 0;
        std::uint16_t check = qv::FrameWordSum(sealed, length) ^ qv::ActiveFrameTables().check;
        sealed[2] = static_cast<std::uint8_t>(check >> 8);
        sealed[3] = static_cast<std::uint8_t>(check);
        sender.Scramble(sealed + 2, length - 2,
                        onStream ? qv::CSimpleCrypt::kStreamMode : qv::CSimpleCrypt::kDatagramMode);
      }
      in = sealed;
      available = length;
    }
    int used = message.Read(in, available, onStream, receiver);
    FuzzCheck(used <= available);
    if (used <= 0) {
      FuzzCheck(message.payloadLength == 0);
      break;
    }
    FuzzCheck(used == message.payloadLength + qv::kFrameHeaderSize);
    FuzzCheck(message.targetKind <= qv::kTargetGameSys);
    message.Dump();
    ParseEveryPayload(message);
    CheckRoundTrip(message);
    rest += used;
    left -= used;
  }
  return 0;
}
