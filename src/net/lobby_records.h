// What the LAN lobby knows of a hosted session and of a player present in
// the lobby, as fixed records, with their wire bodies (the bodies of the
// discovery replies) and the lobby's lists of them. A game server keeps one
// session record as the description of its own session.
//
// Session body (5137 bytes, integers big-endian, texts zero-filled): name 32,
// host text 16, stream port u16, change counter u32, master 16, player and
// spectator limits and counts u32 each, password and locked flags, seconds
// since creation u32, started flag, seconds since the start u32, version 16,
// information 512, then at offset 625 up to 16 player entries of 289 bytes
// (name 16, address text 16, data 256, spectator flag). A field is written
// and read only where it fits the 5137 bytes, so a 16th entry carries its
// name, address and flag but no data block.
//
// Player body (286 bytes): name 16, change counter u32, data 256, 10 zeros.
#pragma once

#include <array>
#include <cstdint>

#include "net/mux_buffers.h"

namespace qv {

inline constexpr int kLobbyTablePlayers = 100;
inline constexpr int kSessionBodySize = 5137;
inline constexpr int kSessionBodyEntries = 16;
inline constexpr int kPlayerBodySize = 286;
inline constexpr int kLobbyDataSize = 256;
inline constexpr int kLobbySessionCapacity = 64;
inline constexpr int kLobbyPlayerCapacity = 128;

// Body readers' and writers' failures.
inline constexpr int kBodyNoBuffer = -1;
inline constexpr int kBodyTooSmall = -2;
inline constexpr int kBodyTooManyPlayers = -3;

struct LobbyTableEntry {
  char name[16] = {};
  std::array<std::uint8_t, kLobbyDataSize> data{};
  char address[16] = {};
  bool spectator = false;
};

struct SLobbySession {
  int id = 0;
  char name[32] = {};
  char master[16] = {};
  char host[16] = {};
  std::uint16_t port = 0;
  int roundTrip = 0;
  int maxPlayers = 0;
  int maxSpectators = 0;
  int players = 0;
  int spectators = 0;
  bool hasPassword = false;
  bool locked = false;
  int age = 0;
  int timeToStart = 0;
  int started = 0;
  char version[16] = {};
  char info[512] = {};
  std::array<LobbyTableEntry, kLobbyTablePlayers> table{};
  std::uint32_t created = 0;  // wall clock, seconds
  std::uint32_t startTime = 0;
  std::uint32_t endTime = 0;
  char password[16] = {};
  std::uint32_t changes = 0;
  std::uint32_t lastSeen = 0;  // ms of the lobby's clock
  int alive = 1;
};

class CLobbySession : public SLobbySession {
 public:
  CLobbySession() = default;
  CLobbySession(const CLobbySession&) = default;
  CLobbySession& operator=(const CLobbySession&) = default;
  virtual ~CLobbySession() = default;

  void Reset() { static_cast<SLobbySession&>(*this) = SLobbySession(); }
  void Copy(const CLobbySession& other) {
    if (&other != this) *this = other;
  }
  int Members() const { return players + spectators; }

  // Refused when the name and address are listed or the table is full.
  bool AddPlayer(const char* playerName, const char* address, const std::uint8_t* data256,
                 bool spectator);
  bool RemovePlayer(const char* playerName, const char* address);
  bool SetPlayerData(const char* playerName, const char* address, const std::uint8_t* data256);
  int FindPlayer(const char* playerName, const char* address) const;

  // 257 + 305 x members, or a kBody failure. nowSeconds: the wall clock.
  int WriteBody(std::uint8_t* buffer, int size, std::uint32_t nowSeconds) const;
  int ReadBody(const std::uint8_t* buffer, int size, std::uint32_t nowSeconds);
};

struct SLobbyPlayer {
  std::uint16_t id = 0;
  char name[16] = {};
  CInetMuxAddr address{nullptr};
  CInetMuxAddr spare{nullptr};
  int roundTrip = 0;
  std::array<std::uint8_t, kLobbyDataSize> data{};
  std::uint32_t changes = 0;
  std::uint32_t lastSeen = 0;
  int alive = 1;
};

class CLobbyPlayer : public SLobbyPlayer {
 public:
  CLobbyPlayer() = default;
  CLobbyPlayer(const CLobbyPlayer&) = default;
  CLobbyPlayer& operator=(const CLobbyPlayer&) = default;
  virtual ~CLobbyPlayer() = default;

  void Reset() { static_cast<SLobbyPlayer&>(*this) = SLobbyPlayer(); }
  void Copy(const CLobbyPlayer& other) {
    if (&other != this) *this = other;
  }
  // 286, or a kBody failure.
  int WriteBody(std::uint8_t* buffer, int size) const;
  int ReadBody(const std::uint8_t* buffer, int size);
};

class CLobbySessionList {
 public:
  virtual ~CLobbySessionList() = default;
  void Reset();
  CLobbySession* Find(const char* name, const char* host);
  // False for none, a full list or a session already listed; else a copy is kept.
  bool Add(const CLobbySession* session);
  CLobbySession* Get(int index);
  // Each entry whose alive flag is 0 gives its place to the last entry.
  void RemoveStale();
  int Count() const { return count_; }
  // The id the next new entry gets (1 after a reset); TakeId moves it on.
  int NextId() const { return nextId_; }
  void TakeId() { ++nextId_; }

 private:
  int count_ = 0;
  int nextId_ = 1;
  std::array<CLobbySession, kLobbySessionCapacity> entries_{};
};

class CLobbyPlayerList {
 public:
  virtual ~CLobbyPlayerList() = default;
  void Reset();
  CLobbyPlayer* Find(const char* name, const char* address);
  CLobbyPlayer* FindByAddress(const char* address);
  CLobbyPlayer* FindById(std::uint16_t id);
  bool Add(const CLobbyPlayer* player);
  CLobbyPlayer* Get(int index);
  void RemoveStale();
  int Count() const { return count_; }
  int NextId() const { return nextId_; }
  void TakeId() { ++nextId_; }

 private:
  int count_ = 0;
  int nextId_ = 1;
  std::array<CLobbyPlayer, kLobbyPlayerCapacity> entries_{};
};

}  // namespace qv
