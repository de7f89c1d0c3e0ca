#include "net/lobby_records.h"

#include <algorithm>
#include <cstring>

#include "net/field_cursor.h"
#include "net/inet_socket.h"

namespace qv {
namespace {

constexpr int kBodyHeaderNominal = 257;
constexpr int kBodyEntryNominal = 305;

bool Same(const char* a, const char* b, std::size_t width) {
  return std::strncmp(a, b, width) == 0;
}

// A stale entry gives its place to the last one, which is reset; the order
// of the others is kept otherwise.
template <typename Entry, std::size_t N>
void RemoveStaleEntries(std::array<Entry, N>& entries, int& count) {
  for (int i = 0; i < count;) {
    if (entries[static_cast<std::size_t>(i)].alive != 0) {
      ++i;
      continue;
    }
    --count;
    if (i != count) entries[static_cast<std::size_t>(i)] = entries[static_cast<std::size_t>(count)];
    entries[static_cast<std::size_t>(count)].Reset();
  }
}

}  // namespace

int CLobbySession::FindPlayer(const char* playerName, const char* address) const {
  for (int i = 0; i < std::min(Members(), kLobbyTablePlayers); ++i) {
    const LobbyTableEntry& entry = table[static_cast<std::size_t>(i)];
    if (Same(entry.name, playerName, 16) && Same(entry.address, address, 16)) return i;
  }
  return -1;
}

bool CLobbySession::AddPlayer(const char* playerName, const char* address,
                              const std::uint8_t* data256, bool spectator) {
  if (Members() >= kLobbyTablePlayers || FindPlayer(playerName, address) >= 0) return false;
  LobbyTableEntry& entry = table[static_cast<std::size_t>(Members())];
  entry = LobbyTableEntry();
  CopyBounded(entry.name, playerName, sizeof entry.name);
  CopyBounded(entry.address, address, sizeof entry.address);
  if (data256 != nullptr) std::memcpy(entry.data.data(), data256, kLobbyDataSize);
  entry.spectator = spectator;
  ++(spectator ? spectators : players);
  return true;
}

bool CLobbySession::RemovePlayer(const char* playerName, const char* address) {
  const int at = FindPlayer(playerName, address);
  if (at < 0) return false;
  const int last = Members() - 1;
  --(table[static_cast<std::size_t>(at)].spectator ? spectators : players);
  table[static_cast<std::size_t>(at)] = table[static_cast<std::size_t>(last)];
  table[static_cast<std::size_t>(last)] = LobbyTableEntry();
  return true;
}

bool CLobbySession::SetPlayerData(const char* playerName, const char* address,
                                  const std::uint8_t* data256) {
  const int at = FindPlayer(playerName, address);
  if (at < 0 || data256 == nullptr) return false;
  std::memcpy(table[static_cast<std::size_t>(at)].data.data(), data256, kLobbyDataSize);
  return true;
}

int CLobbySession::WriteBody(std::uint8_t* buffer, int size, std::uint32_t nowSeconds) const {
  if (buffer == nullptr) return kBodyNoBuffer;
  if (size < kSessionBodySize) return kBodyTooSmall;
  if (players < 0 || spectators < 0 || Members() > kLobbyTablePlayers) return kBodyTooManyPlayers;
  std::memset(buffer, 0, kSessionBodySize);
  FieldCursor cursor;
  cursor.BeginWrite(buffer, kSessionBodySize);
  // Each field goes in only where it fits; the cursor skips the others.
  cursor.PutText(name, 32);
  cursor.PutText(host, 16);
  cursor.PutU16(port);
  cursor.PutU32(changes);
  cursor.PutText(master, 16);
  cursor.PutU32(static_cast<std::uint32_t>(maxPlayers));
  cursor.PutU32(static_cast<std::uint32_t>(maxSpectators));
  cursor.PutU32(static_cast<std::uint32_t>(players));
  cursor.PutU32(static_cast<std::uint32_t>(spectators));
  cursor.PutBool(hasPassword);
  cursor.PutBool(locked);
  cursor.PutU32(nowSeconds - created);
  cursor.PutBool(startTime != 0);
  cursor.PutU32(nowSeconds - startTime);
  cursor.PutText(version, 16);
  cursor.PutText(info, 512);
  for (int i = 0; i < std::min(Members(), kSessionBodyEntries); ++i) {
    const LobbyTableEntry& entry = table[static_cast<std::size_t>(i)];
    cursor.PutText(entry.name, 16);
    cursor.PutText(entry.address, 16);
    cursor.PutBytes(entry.data.data(), kLobbyDataSize);
    cursor.PutBool(entry.spectator);
  }
  return kBodyHeaderNominal + kBodyEntryNominal * Members();
}

int CLobbySession::ReadBody(const std::uint8_t* buffer, int size, std::uint32_t nowSeconds) {
  if (buffer == nullptr) return kBodyNoBuffer;
  if (size < kSessionBodySize) return kBodyTooSmall;
  FieldCursor cursor;
  cursor.BeginRead(buffer, kSessionBodySize);
  std::uint32_t maxP = 0, maxS = 0, countP = 0, countS = 0, since = 0, sinceStart = 0;
  bool isStarted = false;
  cursor.GetText(name, 32);
  cursor.GetText(host, 16);
  cursor.GetU16(port);
  cursor.GetU32(changes);
  cursor.GetText(master, 16);
  cursor.GetU32(maxP);
  cursor.GetU32(maxS);
  cursor.GetU32(countP);
  cursor.GetU32(countS);
  cursor.GetBool(hasPassword);
  cursor.GetBool(locked);
  cursor.GetU32(since);
  cursor.GetBool(isStarted);
  cursor.GetU32(sinceStart);
  cursor.GetText(version, 16);
  cursor.GetText(info, 512);
  maxPlayers = static_cast<int>(maxP);
  maxSpectators = static_cast<int>(maxS);
  created = nowSeconds - since;
  startTime = isStarted ? nowSeconds - sinceStart : 0;
  // Both counts are checked as sent, before they can overflow an int.
  if (countP > static_cast<std::uint32_t>(kLobbyTablePlayers) ||
      countS > static_cast<std::uint32_t>(kLobbyTablePlayers) ||
      countP + countS > static_cast<std::uint32_t>(kLobbyTablePlayers))
    return kBodyTooManyPlayers;
  players = spectators = 0;
  const int entries = std::min(static_cast<int>(countP + countS), kSessionBodyEntries);
  for (int i = 0; i < entries; ++i) {
    LobbyTableEntry& entry = table[static_cast<std::size_t>(i)];
    entry = LobbyTableEntry();
    cursor.GetText(entry.name, 16);
    cursor.GetText(entry.address, 16);
    cursor.GetBytes(entry.data.data(), kLobbyDataSize);
    cursor.GetBool(entry.spectator);
    ++(entry.spectator ? spectators : players);
  }
  for (int i = entries; i < kLobbyTablePlayers; ++i)
    table[static_cast<std::size_t>(i)] = LobbyTableEntry();
  return kBodyHeaderNominal + kBodyEntryNominal * static_cast<int>(countP + countS);
}

int CLobbyPlayer::WriteBody(std::uint8_t* buffer, int size) const {
  if (buffer == nullptr) return kBodyNoBuffer;
  if (size < kPlayerBodySize) return kBodyTooSmall;
  std::memset(buffer, 0, kPlayerBodySize);
  FieldCursor cursor;
  cursor.BeginWrite(buffer, kPlayerBodySize);
  cursor.PutText(name, 16);
  cursor.PutU32(changes);
  cursor.PutBytes(data.data(), kLobbyDataSize);
  return kPlayerBodySize;
}

int CLobbyPlayer::ReadBody(const std::uint8_t* buffer, int size) {
  if (buffer == nullptr) return kBodyNoBuffer;
  if (size < kPlayerBodySize) return kBodyTooSmall;
  FieldCursor cursor;
  cursor.BeginRead(buffer, kPlayerBodySize);
  cursor.GetText(name, 16);
  cursor.GetU32(changes);
  cursor.GetBytes(data.data(), kLobbyDataSize);
  return kPlayerBodySize;
}

void CLobbySessionList::Reset() {
  for (CLobbySession& entry : entries_)
    entry.Reset();
  count_ = 0;
  nextId_ = 1;
}

CLobbySession* CLobbySessionList::Find(const char* name, const char* host) {
  for (int i = 0; i < count_; ++i) {
    CLobbySession& entry = entries_[static_cast<std::size_t>(i)];
    if (Same(entry.name, name, 32) && Same(entry.host, host, 16)) return &entry;
  }
  return nullptr;
}

bool CLobbySessionList::Add(const CLobbySession* session) {
  if (session == nullptr || count_ >= kLobbySessionCapacity ||
      Find(session->name, session->host) != nullptr)
    return false;
  entries_[static_cast<std::size_t>(count_++)].Copy(*session);
  return true;
}

CLobbySession* CLobbySessionList::Get(int index) {
  return index >= 0 && index < count_ ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

void CLobbySessionList::RemoveStale() {
  RemoveStaleEntries(entries_, count_);
}

void CLobbyPlayerList::Reset() {
  for (CLobbyPlayer& entry : entries_)
    entry.Reset();
  count_ = 0;
  nextId_ = 1;
}

CLobbyPlayer* CLobbyPlayerList::Find(const char* name, const char* address) {
  for (int i = 0; i < count_; ++i) {
    CLobbyPlayer& entry = entries_[static_cast<std::size_t>(i)];
    if (Same(entry.name, name, 16) && Same(entry.address.GetText(), address, 16)) return &entry;
  }
  return nullptr;
}

CLobbyPlayer* CLobbyPlayerList::FindByAddress(const char* address) {
  for (int i = 0; i < count_; ++i) {
    CLobbyPlayer& entry = entries_[static_cast<std::size_t>(i)];
    if (Same(entry.address.GetText(), address, 16)) return &entry;
  }
  return nullptr;
}

CLobbyPlayer* CLobbyPlayerList::FindById(std::uint16_t id) {
  for (int i = 0; i < count_; ++i)
    if (entries_[static_cast<std::size_t>(i)].id == id)
      return &entries_[static_cast<std::size_t>(i)];
  return nullptr;
}

bool CLobbyPlayerList::Add(const CLobbyPlayer* player) {
  if (player == nullptr || count_ >= kLobbyPlayerCapacity ||
      Find(player->name, player->address.GetText()) != nullptr)
    return false;
  entries_[static_cast<std::size_t>(count_++)].Copy(*player);
  return true;
}

CLobbyPlayer* CLobbyPlayerList::Get(int index) {
  return index >= 0 && index < count_ ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

void CLobbyPlayerList::RemoveStale() {
  RemoveStaleEntries(entries_, count_);
}

}  // namespace qv
