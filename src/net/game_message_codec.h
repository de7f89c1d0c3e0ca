// Builds and reads the payloads of the LAN library's own ops (206-250) in
// SGameMessage objects. The game client and the game server each own one
// codec; it stamps its owner's player id as the sender of every message it
// builds, with kind GAMESYS and target id 0. Fields follow field_cursor.h:
// zero-filled texts of fixed width, booleans and bytes of one byte, big-endian
// u16 and u32.
//
// A builder answers false (the message cleared) when the payload would not
// fit. A parser answers false unless the message has its op and, but for
// GAMERESULT and the server text, kind GAMESYS, and when the payload runs out
// before its last field; its outputs may then be partly written.
#pragma once

#include <array>
#include <cstdint>

#include "net/field_cursor.h"
#include "net/game_result_record.h"
#include "net/server_message.h"

namespace qv {

inline constexpr int kPlayerDataSize = 256;
inline constexpr int kPlayerExtraSize = 64;
inline constexpr int kRegisterUserDataSize = 20;
inline constexpr int kSessionInfoTextSize = 512;
inline constexpr int kServerTextMax = 250;  // characters of the server text

// REGISTER, client to server.
struct RegisterRequest {
  char name[16] = {};
  bool spectator = false;
  char password[16] = {};
  char version[16] = {};
  char firstAddress[16] = {};
  char secondAddress[16] = {};
  std::array<std::uint8_t, kRegisterUserDataSize> userData{};
  std::uint32_t userValue = 0;
};

// REGISTER, the server's reply.
struct RegisterReply {
  std::uint16_t playerId = 0;
  std::uint32_t maxPlayers = 0;
  std::uint32_t maxSpectators = 0;
  char name[16] = {};
  char sessionName[32] = {};
  bool masterExists = false;
  bool directMode = false;
  char firstAddress[16] = {};
  char secondAddress[16] = {};
};

struct NewPlayerNotice {
  std::uint16_t playerId = 0;
  char name[16] = {};
  bool spectator = false;
  char firstAddress[16] = {};
  char secondAddress[16] = {};
};

struct ServerTimeReply {
  std::uint16_t number = 0;
  std::uint32_t stamp = 0;
  std::uint32_t serverTime = 0;
};

struct SessionInfoNotice {
  std::uint16_t event = 0;
  std::uint32_t value = 0;
  char text[kSessionInfoTextSize] = {};
};

struct PlayerDataBlock {
  std::uint16_t playerId = 0;  // only in the server's copy
  std::array<std::uint8_t, kPlayerDataSize> data{};
  std::array<std::uint8_t, kPlayerExtraSize> extra{};
};

struct UdpAddressNotice {
  std::uint16_t playerId = 0;
  std::uint32_t externalIp = 0;  // host values
  std::uint16_t externalPort = 0;
  std::uint32_t internalIp = 0;
  std::uint16_t internalPort = 0;
};

// UDPCHECK (player id: the target) and UDPREPLY (player id: the replier).
struct UdpCheckNotice {
  std::uint16_t playerId = 0;
  std::uint32_t value = 0;
  bool external = false;
};

class CGameMessageCodec {
 public:
  CGameMessageCodec() = default;
  CGameMessageCodec(const CGameMessageCodec&) = delete;
  CGameMessageCodec& operator=(const CGameMessageCodec&) = delete;
  virtual ~CGameMessageCodec() = default;

  std::uint16_t OwnId() const { return ownId_; }
  void SetOwnId(std::uint16_t id) { ownId_ = id; }

  bool MakeRegister(SGameMessage& m, const char* name, const char* password, bool spectator,
                    const char* version, const char* firstAddress, const char* secondAddress,
                    const std::uint8_t* userData20, std::uint32_t userValue);
  bool MakeRegisterReply(SGameMessage& m, std::uint16_t playerId, const char* name,
                         const char* sessionName, std::uint32_t maxPlayers,
                         std::uint32_t maxSpectators, bool masterExists, bool directMode,
                         const char* firstAddress, const char* secondAddress);
  bool MakeNewPlayer(SGameMessage& m, std::uint16_t playerId, const char* name, bool spectator,
                     const char* firstAddress, const char* secondAddress);
  bool MakePlayerLeft(SGameMessage& m, std::uint16_t playerId);
  bool MakeNewMaster(SGameMessage& m, std::uint16_t playerId);
  bool MakeServerTimeRequest(SGameMessage& m, std::uint32_t stamp, std::uint16_t number);
  bool MakeServerTimeReply(SGameMessage& m, std::uint32_t serverTime, std::uint32_t stamp,
                           std::uint16_t number);
  bool MakeUdpConnect(SGameMessage& m);
  bool MakeServerPing(SGameMessage& m, std::uint32_t number, std::uint32_t time);
  bool MakeDisconnect(SGameMessage& m, std::uint8_t reason);
  bool MakeLockSession(SGameMessage& m, bool locked);
  bool MakeSessionInfo(SGameMessage& m, std::uint16_t event, std::uint32_t value, const char* text);
  bool MakeKick(SGameMessage& m, std::uint16_t playerId);
  bool MakePlayerData(SGameMessage& m, const std::uint8_t* data256, const std::uint8_t* data64);
  bool MakePlayerData(SGameMessage& m, std::uint16_t playerId, const std::uint8_t* data256,
                      const std::uint8_t* data64);
  bool MakeStartGame(SGameMessage& m, bool started);
  bool MakeEnableMaster(SGameMessage& m, bool first, bool second);
  bool MakeUdpAddress(SGameMessage& m, std::uint16_t playerId, std::uint32_t externalIp,
                      std::uint16_t externalPort, std::uint32_t internalIp,
                      std::uint16_t internalPort);
  bool MakeUdpCheck(SGameMessage& m, std::uint16_t targetId, std::uint32_t value, bool external);
  bool MakeUdpReply(SGameMessage& m, std::uint16_t playerId, std::uint32_t value, bool external);
  // Fails for more than 100 entries.
  bool MakeGameResult(SGameMessage& m, const GameResultRecord& result);

  bool ParseRegister(const SGameMessage& m, RegisterRequest& out);
  bool ParseRegisterReply(const SGameMessage& m, RegisterReply& out);
  bool ParseNewPlayer(const SGameMessage& m, NewPlayerNotice& out);
  bool ParsePlayerLeft(const SGameMessage& m, std::uint16_t& playerId);
  bool ParseNewMaster(const SGameMessage& m, std::uint16_t& playerId);
  bool ParseServerTimeRequest(const SGameMessage& m, std::uint16_t& number, std::uint32_t& stamp);
  bool ParseServerTimeReply(const SGameMessage& m, ServerTimeReply& out);
  bool ParseUdpConnect(const SGameMessage& m) { return IsUdpConnect(m); }
  bool ParseServerPing(const SGameMessage& m, std::uint32_t& number, std::uint32_t& time);
  bool ParseDisconnect(const SGameMessage& m, std::uint8_t& reason);
  bool ParseLockSession(const SGameMessage& m, bool& locked);
  bool ParseSessionInfo(const SGameMessage& m, SessionInfoNotice& out);
  bool ParseKick(const SGameMessage& m, std::uint16_t& playerId);
  // The client's copy (no player id) and the server's.
  bool ParsePlayerData(const SGameMessage& m, PlayerDataBlock& out);
  bool ParsePlayerDataFromServer(const SGameMessage& m, PlayerDataBlock& out);
  bool ParseStartGame(const SGameMessage& m, bool& started);
  // The text holds kServerTextMax + 1 characters.
  bool ParseServerText(const SGameMessage& m, char* text);
  bool ParseEnableMaster(const SGameMessage& m, bool& first, bool& second);
  bool ParseUdpAddress(const SGameMessage& m, UdpAddressNotice& out);
  bool ParseUdpCheck(const SGameMessage& m, UdpCheckNotice& out);
  bool ParseUdpReply(const SGameMessage& m, UdpCheckNotice& out);
  // The count must be at most 100 and match the payload's length exactly.
  bool ParseGameResult(const SGameMessage& m, GameResultRecord& out);
  bool ParseServerFlag(const SGameMessage& m, bool& flag);

  static bool IsSystemOp(const SGameMessage& m, std::uint8_t op);
  static bool IsUdpConnect(const SGameMessage& m) { return IsSystemOp(m, kOpUdpConnect); }

 private:
  void BeginPayload();
  bool Finish(SGameMessage& m, std::uint8_t op, bool written, bool onStream);
  bool BeginParse(const SGameMessage& m, std::uint8_t op, bool needGameSys);

  std::uint16_t ownId_ = 0;
  // Payloads are assembled here before they go into their message; room for
  // the largest one a frame carries.
  std::array<std::uint8_t, kFrameMaxPayload> scratch_{};
  FieldCursor cursor_;
};

}  // namespace qv
