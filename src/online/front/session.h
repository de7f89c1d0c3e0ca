// A network game session as the front knows it: its description
// (`CSessionInfo`), its parameter record (`SessionParams`) and its player
// entries. The connections keep one `CSession` per listed session in a
// `CSessionList`; the running session's members are `CPlayer`s in
// `CPlayerList`s (see active_session.h).
#pragma once

#include <cstdint>
#include <memory>

#include "online/front/generic_list.h"
#include "online/front/session_records.h"

namespace qv {

class CNetworkMessage;

// A player entry of a listed session.
struct SessionPlayerEntry {
  char name[30] = " ";
  std::uint8_t data[kPlayerBlockSize] = {' '};
  char address1[kAddressTextSize] = " ";
  char address2[kAddressTextSize] = {};
  std::uint8_t spectator = 0;
};

// Sorted by name; keys are names, compared without case.
class CSessionPlayerList final : public CGenericSelectableList {
 public:
  CSessionPlayerList() { Reset(); }
  ~CSessionPlayerList() override { RemoveAll(); }
  std::int32_t Compare(const void* a, const void* b) const override;
  bool Match(const void* item, std::intptr_t key) const override;
  void FreeItem(void* item) override { delete static_cast<SessionPlayerEntry*>(item); }
  void AddPlayer(const SessionPlayerEntry& entry) { AddSorted(new SessionPlayerEntry(entry)); }
  bool RemovePlayer(const char* name) { return RemoveByKey(reinterpret_cast<std::intptr_t>(name)); }
  SessionPlayerEntry* Find(const char* name) const {
    return static_cast<SessionPlayerEntry*>(Lookup(reinterpret_cast<std::intptr_t>(name)));
  }
};

class CSession {
 public:
  CSession();
  virtual ~CSession() = default;
  CSessionPlayerList players;
  CSessionInfo info{4};
  SessionParams params;
};

// The listed sessions of a connection, sorted by name, keyed by id.
class CSessionList final : public CGenericSelectableList {
 public:
  CSessionList() { Reset(); }
  ~CSessionList() override { RemoveAll(); }
  std::int32_t Compare(const void* a, const void* b) const override;
  bool Match(const void* item, std::intptr_t key) const override;
  void FreeItem(void* item) override { delete static_cast<CSession*>(item); }

  void AddSession(std::unique_ptr<CSession> session);
  bool RemoveSession(std::int32_t id) { return RemoveByKey(id); }
  CSession* FindSession(std::int32_t id) const { return static_cast<CSession*>(Lookup(id)); }
  CSession* FindByUid(std::int32_t uid) const;
  // -1 when no session lists the name.
  std::int32_t FindSessionOfPlayer(const char* name) const;
};

// A member of the running session.
class CPlayer {
 public:
  virtual ~CPlayer() = default;
  char name[30] = {};
  char text1[kAddressTextSize] = {};
  char text2[kAddressTextSize] = {};
  PlayerInfoRecord record;
  std::uint8_t ready = 0;
  std::uint8_t isMaster = 0;
  std::uint8_t synchronised = 0;
  std::uint16_t id = 0xFFFF;
  std::int32_t mark = -1;
  CNetworkMessage* moveReceiver = nullptr;
};

// What `CPlayerList::RemoveIf` does to each member (it never removes one).
enum PlayerListCommand : int {
  kAllReady = 0,         // *out = 0 when a member is not ready
  kAllSynchronised = 1,  // *out = 0 when a member is not synchronised
  kClearAll = 2,         // ready, synchronised and the move receiver cleared
  kClearSync = 3,
  kClearSyncAlso = 4,
  kSendStartTime = 5,     // synchronised members: ready, and the start time *out sent
  kMarkSynchronised = 6,  // synchronised and not ready: ready
};

// Members in arrival order, keyed by id.
class CPlayerList final : public CGenericSelectableList {
 public:
  CPlayerList() { Reset(); }
  ~CPlayerList() override { RemoveAll(); }
  std::int32_t Compare(const void*, const void*) const override { return 1; }
  bool Match(const void* item, std::intptr_t key) const override {
    return static_cast<const CPlayer*>(item)->id == static_cast<std::uint16_t>(key);
  }
  void FreeItem(void* item) override { delete static_cast<CPlayer*>(item); }
  std::int32_t KeepItem(void* item, std::intptr_t command, std::intptr_t out) override;

  CPlayer* AddPlayer(std::uint16_t id, const char* name, const char* text1, const char* text2);
  CPlayer* FindById(std::uint16_t id) const { return static_cast<CPlayer*>(Lookup(id)); }
  CPlayer* At(int index) const { return static_cast<CPlayer*>(GetAt(index)); }
  bool AllReady();
  bool AllSynchronised();
  void Broadcast(PlayerListCommand command, std::intptr_t out = 0) { RemoveIf(command, out); }
};

}  // namespace qv
