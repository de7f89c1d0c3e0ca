#include "net/game_message_codec.h"

namespace qv {
namespace {

constexpr int kResultHeaderSize = 18;  // four values and the count
constexpr int kResultEntrySize = 32;   // a name and four values

}  // namespace

void CGameMessageCodec::BeginPayload() {
  cursor_.BeginWrite(scratch_.data(), static_cast<int>(scratch_.size()));
}

bool CGameMessageCodec::Finish(SGameMessage& m, std::uint8_t op, bool written, bool onStream) {
  if (!written) {
    m.Clear();
    return false;
  }
  return m.Init(ownId_, op, kTargetGameSys, 0, scratch_.data(), cursor_.position, onStream);
}

bool CGameMessageCodec::BeginParse(const SGameMessage& m, std::uint8_t op, bool needGameSys) {
  if (m.op != op || (needGameSys && m.targetKind != kTargetGameSys)) return false;
  if (m.payloadLength < 0 || m.payloadLength > kFrameMaxPayload) return false;
  cursor_.BeginRead(m.payload.data(), m.payloadLength);
  return true;
}

bool CGameMessageCodec::IsSystemOp(const SGameMessage& m, std::uint8_t op) {
  return m.op == op && m.targetKind == kTargetGameSys;
}

bool CGameMessageCodec::MakeRegister(SGameMessage& m, const char* name, const char* password,
                                     bool spectator, const char* version, const char* firstAddress,
                                     const char* secondAddress, const std::uint8_t* userData20,
                                     std::uint32_t userValue) {
  static const std::uint8_t kNoUserData[kRegisterUserDataSize] = {};
  BeginPayload();
  bool ok =
      cursor_.PutText(name, 16) && cursor_.PutBool(spectator) && cursor_.PutText(password, 16) &&
      cursor_.PutText(version, 16) && cursor_.PutText(firstAddress, 16) &&
      cursor_.PutText(secondAddress, 16) &&
      cursor_.PutBytes(userData20 != nullptr ? userData20 : kNoUserData, kRegisterUserDataSize) &&
      cursor_.PutU32(userValue);
  return Finish(m, kOpRegister, ok, true);
}

bool CGameMessageCodec::MakeRegisterReply(SGameMessage& m, std::uint16_t playerId, const char* name,
                                          const char* sessionName, std::uint32_t maxPlayers,
                                          std::uint32_t maxSpectators, bool masterExists,
                                          bool directMode, const char* firstAddress,
                                          const char* secondAddress) {
  BeginPayload();
  bool ok = cursor_.PutU16(playerId) && cursor_.PutU32(maxPlayers) &&
            cursor_.PutU32(maxSpectators) && cursor_.PutText(name, 16) &&
            cursor_.PutText(sessionName, 32) && cursor_.PutBool(masterExists) &&
            cursor_.PutBool(directMode) && cursor_.PutText(firstAddress, 16) &&
            cursor_.PutText(secondAddress, 16);
  return Finish(m, kOpRegister, ok, true);
}

bool CGameMessageCodec::MakeNewPlayer(SGameMessage& m, std::uint16_t playerId, const char* name,
                                      bool spectator, const char* firstAddress,
                                      const char* secondAddress) {
  BeginPayload();
  bool ok = cursor_.PutU16(playerId) && cursor_.PutText(name, 16) && cursor_.PutBool(spectator) &&
            cursor_.PutText(firstAddress, 16) && cursor_.PutText(secondAddress, 16);
  return Finish(m, kOpNewPlayer, ok, true);
}

bool CGameMessageCodec::MakePlayerLeft(SGameMessage& m, std::uint16_t playerId) {
  BeginPayload();
  return Finish(m, kOpPlayerLeft, cursor_.PutU16(playerId), true);
}

bool CGameMessageCodec::MakeNewMaster(SGameMessage& m, std::uint16_t playerId) {
  BeginPayload();
  return Finish(m, kOpNewMaster, cursor_.PutU16(playerId), true);
}

bool CGameMessageCodec::MakeServerTimeRequest(SGameMessage& m, std::uint32_t stamp,
                                              std::uint16_t number) {
  BeginPayload();
  bool ok = cursor_.PutU16(number) && cursor_.PutU32(stamp);
  return Finish(m, kOpServerTime, ok, false);
}

bool CGameMessageCodec::MakeServerTimeReply(SGameMessage& m, std::uint32_t serverTime,
                                            std::uint32_t stamp, std::uint16_t number) {
  BeginPayload();
  bool ok = cursor_.PutU16(number) && cursor_.PutU32(stamp) && cursor_.PutU32(serverTime);
  return Finish(m, kOpServerTime, ok, false);
}

bool CGameMessageCodec::MakeUdpConnect(SGameMessage& m) {
  BeginPayload();
  return Finish(m, kOpUdpConnect, true, false);
}

bool CGameMessageCodec::MakeServerPing(SGameMessage& m, std::uint32_t number, std::uint32_t time) {
  BeginPayload();
  bool ok = cursor_.PutU32(number) && cursor_.PutU32(time);
  return Finish(m, kOpServerPing, ok, true);
}

bool CGameMessageCodec::MakeDisconnect(SGameMessage& m, std::uint8_t reason) {
  BeginPayload();
  return Finish(m, kOpDisconnect, cursor_.PutByte(reason), true);
}

bool CGameMessageCodec::MakeLockSession(SGameMessage& m, bool locked) {
  BeginPayload();
  return Finish(m, kOpLockSession, cursor_.PutBool(locked), true);
}

bool CGameMessageCodec::MakeSessionInfo(SGameMessage& m, std::uint16_t event, std::uint32_t value,
                                        const char* text) {
  BeginPayload();
  bool ok =
      cursor_.PutU16(event) && cursor_.PutU32(value) && cursor_.PutText(text, kSessionInfoTextSize);
  return Finish(m, kOpSessionInfo, ok, true);
}

bool CGameMessageCodec::MakeKick(SGameMessage& m, std::uint16_t playerId) {
  BeginPayload();
  return Finish(m, kOpKick, cursor_.PutU16(playerId), true);
}

bool CGameMessageCodec::MakePlayerData(SGameMessage& m, const std::uint8_t* data256,
                                       const std::uint8_t* data64) {
  BeginPayload();
  bool ok =
      cursor_.PutBytes(data256, kPlayerDataSize) && cursor_.PutBytes(data64, kPlayerExtraSize);
  return Finish(m, kOpPlayerData, ok, true);
}

bool CGameMessageCodec::MakePlayerData(SGameMessage& m, std::uint16_t playerId,
                                       const std::uint8_t* data256, const std::uint8_t* data64) {
  BeginPayload();
  bool ok = cursor_.PutU16(playerId) && cursor_.PutBytes(data256, kPlayerDataSize) &&
            cursor_.PutBytes(data64, kPlayerExtraSize);
  return Finish(m, kOpPlayerData, ok, true);
}

bool CGameMessageCodec::MakeStartGame(SGameMessage& m, bool started) {
  BeginPayload();
  return Finish(m, kOpStartGame, cursor_.PutBool(started), true);
}

bool CGameMessageCodec::MakeEnableMaster(SGameMessage& m, bool first, bool second) {
  BeginPayload();
  bool ok = cursor_.PutBool(first) && cursor_.PutBool(second);
  return Finish(m, kOpEnableMaster, ok, true);
}

bool CGameMessageCodec::MakeUdpAddress(SGameMessage& m, std::uint16_t playerId,
                                       std::uint32_t externalIp, std::uint16_t externalPort,
                                       std::uint32_t internalIp, std::uint16_t internalPort) {
  BeginPayload();
  bool ok = cursor_.PutU16(playerId) && cursor_.PutU32(externalIp) &&
            cursor_.PutU16(externalPort) && cursor_.PutU32(internalIp) &&
            cursor_.PutU16(internalPort);
  return Finish(m, kOpUdpAddress, ok, true);
}

bool CGameMessageCodec::MakeUdpCheck(SGameMessage& m, std::uint16_t targetId, std::uint32_t value,
                                     bool external) {
  BeginPayload();
  bool ok = cursor_.PutU16(targetId) && cursor_.PutU32(value) && cursor_.PutBool(external);
  return Finish(m, kOpUdpCheck, ok, false);
}

bool CGameMessageCodec::MakeUdpReply(SGameMessage& m, std::uint16_t playerId, std::uint32_t value,
                                     bool external) {
  BeginPayload();
  bool ok = cursor_.PutU16(playerId) && cursor_.PutU32(value) && cursor_.PutBool(external);
  return Finish(m, kOpUdpReply, ok, false);
}

bool CGameMessageCodec::MakeGameResult(SGameMessage& m, const GameResultRecord& result) {
  if (result.count > kMaxResultEntries) {
    m.Clear();
    return false;
  }
  BeginPayload();
  bool ok = true;
  for (std::uint32_t value : result.globals)
    ok = ok && cursor_.PutU32(value);
  ok = ok && cursor_.PutU16(result.count);
  for (int i = 0; ok && i < result.count; ++i) {
    const GameResultEntry& entry = result.entries[static_cast<std::size_t>(i)];
    char name[17] = {};
    std::string_view held = entry.Name();
    held.copy(name, 16);
    ok = cursor_.PutText(name, 16);
    for (std::uint32_t value : entry.values)
      ok = ok && cursor_.PutU32(value);
  }
  return Finish(m, kOpGameResult, ok, true);
}

bool CGameMessageCodec::ParseRegister(const SGameMessage& m, RegisterRequest& out) {
  return BeginParse(m, kOpRegister, true) && cursor_.GetText(out.name, 16) &&
         cursor_.GetBool(out.spectator) && cursor_.GetText(out.password, 16) &&
         cursor_.GetText(out.version, 16) && cursor_.GetText(out.firstAddress, 16) &&
         cursor_.GetText(out.secondAddress, 16) &&
         cursor_.GetBytes(out.userData.data(), kRegisterUserDataSize) &&
         cursor_.GetU32(out.userValue);
}

bool CGameMessageCodec::ParseRegisterReply(const SGameMessage& m, RegisterReply& out) {
  return BeginParse(m, kOpRegister, true) && cursor_.GetU16(out.playerId) &&
         cursor_.GetU32(out.maxPlayers) && cursor_.GetU32(out.maxSpectators) &&
         cursor_.GetText(out.name, 16) && cursor_.GetText(out.sessionName, 32) &&
         cursor_.GetBool(out.masterExists) && cursor_.GetBool(out.directMode) &&
         cursor_.GetText(out.firstAddress, 16) && cursor_.GetText(out.secondAddress, 16);
}

bool CGameMessageCodec::ParseNewPlayer(const SGameMessage& m, NewPlayerNotice& out) {
  return BeginParse(m, kOpNewPlayer, true) && cursor_.GetU16(out.playerId) &&
         cursor_.GetText(out.name, 16) && cursor_.GetBool(out.spectator) &&
         cursor_.GetText(out.firstAddress, 16) && cursor_.GetText(out.secondAddress, 16);
}

bool CGameMessageCodec::ParsePlayerLeft(const SGameMessage& m, std::uint16_t& playerId) {
  return BeginParse(m, kOpPlayerLeft, true) && cursor_.GetU16(playerId);
}

bool CGameMessageCodec::ParseNewMaster(const SGameMessage& m, std::uint16_t& playerId) {
  return BeginParse(m, kOpNewMaster, true) && cursor_.GetU16(playerId);
}

bool CGameMessageCodec::ParseServerTimeRequest(const SGameMessage& m, std::uint16_t& number,
                                               std::uint32_t& stamp) {
  return BeginParse(m, kOpServerTime, true) && cursor_.GetU16(number) && cursor_.GetU32(stamp);
}

bool CGameMessageCodec::ParseServerTimeReply(const SGameMessage& m, ServerTimeReply& out) {
  return BeginParse(m, kOpServerTime, true) && cursor_.GetU16(out.number) &&
         cursor_.GetU32(out.stamp) && cursor_.GetU32(out.serverTime);
}

bool CGameMessageCodec::ParseServerPing(const SGameMessage& m, std::uint32_t& number,
                                        std::uint32_t& time) {
  return BeginParse(m, kOpServerPing, true) && cursor_.GetU32(number) && cursor_.GetU32(time);
}

bool CGameMessageCodec::ParseDisconnect(const SGameMessage& m, std::uint8_t& reason) {
  return BeginParse(m, kOpDisconnect, true) && cursor_.GetByte(reason);
}

bool CGameMessageCodec::ParseLockSession(const SGameMessage& m, bool& locked) {
  return BeginParse(m, kOpLockSession, true) && cursor_.GetBool(locked);
}

bool CGameMessageCodec::ParseSessionInfo(const SGameMessage& m, SessionInfoNotice& out) {
  return BeginParse(m, kOpSessionInfo, true) && cursor_.GetU16(out.event) &&
         cursor_.GetU32(out.value) && cursor_.GetText(out.text, kSessionInfoTextSize);
}

bool CGameMessageCodec::ParseKick(const SGameMessage& m, std::uint16_t& playerId) {
  return BeginParse(m, kOpKick, true) && cursor_.GetU16(playerId);
}

bool CGameMessageCodec::ParsePlayerData(const SGameMessage& m, PlayerDataBlock& out) {
  return BeginParse(m, kOpPlayerData, true) && cursor_.GetBytes(out.data.data(), kPlayerDataSize) &&
         cursor_.GetBytes(out.extra.data(), kPlayerExtraSize);
}

bool CGameMessageCodec::ParsePlayerDataFromServer(const SGameMessage& m, PlayerDataBlock& out) {
  return BeginParse(m, kOpPlayerData, true) && cursor_.GetU16(out.playerId) &&
         cursor_.GetBytes(out.data.data(), kPlayerDataSize) &&
         cursor_.GetBytes(out.extra.data(), kPlayerExtraSize);
}

bool CGameMessageCodec::ParseStartGame(const SGameMessage& m, bool& started) {
  return BeginParse(m, kOpStartGame, true) && cursor_.GetBool(started);
}

bool CGameMessageCodec::ParseServerText(const SGameMessage& m, char* text) {
  if (text == nullptr || !BeginParse(m, kOpServerText, false) || m.payloadLength <= 2) {
    return false;
  }
  std::uint8_t length = 0;
  if (!cursor_.GetByte(length)) return false;
  int n = length < kServerTextMax ? length : kServerTextMax;
  return m.payloadLength == n + 2 && cursor_.GetText(text, n + 1);
}

bool CGameMessageCodec::ParseEnableMaster(const SGameMessage& m, bool& first, bool& second) {
  return BeginParse(m, kOpEnableMaster, true) && cursor_.GetBool(first) && cursor_.GetBool(second);
}

bool CGameMessageCodec::ParseUdpAddress(const SGameMessage& m, UdpAddressNotice& out) {
  return BeginParse(m, kOpUdpAddress, true) && cursor_.GetU16(out.playerId) &&
         cursor_.GetU32(out.externalIp) && cursor_.GetU16(out.externalPort) &&
         cursor_.GetU32(out.internalIp) && cursor_.GetU16(out.internalPort);
}

bool CGameMessageCodec::ParseUdpCheck(const SGameMessage& m, UdpCheckNotice& out) {
  return BeginParse(m, kOpUdpCheck, true) && cursor_.GetU16(out.playerId) &&
         cursor_.GetU32(out.value) && cursor_.GetBool(out.external);
}

bool CGameMessageCodec::ParseUdpReply(const SGameMessage& m, UdpCheckNotice& out) {
  return BeginParse(m, kOpUdpReply, true) && cursor_.GetU16(out.playerId) &&
         cursor_.GetU32(out.value) && cursor_.GetBool(out.external);
}

bool CGameMessageCodec::ParseGameResult(const SGameMessage& m, GameResultRecord& out) {
  if (!BeginParse(m, kOpGameResult, false) || m.payloadLength < kResultHeaderSize) return false;
  out.Clear();
  std::uint16_t count = 0;
  for (std::uint32_t& value : out.globals) {
    if (!cursor_.GetU32(value)) return false;
  }
  if (!cursor_.GetU16(count)) return false;
  // The count is checked against the length before any entry is read.
  if (count > kMaxResultEntries ||
      m.payloadLength != kResultHeaderSize + kResultEntrySize * count) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    GameResultEntry entry;
    char name[16] = {};
    if (!cursor_.GetText(name, 16)) return false;
    entry.SetName(name);
    for (std::uint32_t& value : entry.values) {
      if (!cursor_.GetU32(value)) return false;
    }
    if (!out.Add(entry)) return false;
  }
  return true;
}

bool CGameMessageCodec::ParseServerFlag(const SGameMessage& m, bool& flag) {
  return BeginParse(m, kOpServerFlag, true) && cursor_.GetBool(flag);
}

}  // namespace qv
