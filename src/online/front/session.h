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
class CLobbySession;
struct LobbyTableEntry;

// Seconds of a day.
inline constexpr std::int32_t kSecondsPerDay = 86400;
// The local time of day, in seconds.
std::int32_t LocalSecondsOfDay();
// forward: the time of day secondsOfDay after now, (secondsOfDay + now) mod
// one day. Otherwise the seconds elapsed from the time of day secondsOfDay
// to now, wrapping over midnight.
std::int32_t TimeOfDayDelta(std::int32_t secondsOfDay, bool forward, std::int32_t now);
inline std::int32_t TimeOfDayDelta(std::int32_t secondsOfDay, bool forward) {
  return TimeOfDayDelta(secondsOfDay, forward, LocalSecondsOfDay());
}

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
  // An entry of a lobby's session record; its texts are read within their
  // fields whether or not they end there.
  void AddPlayer(const LobbyTableEntry& entry);
  bool RemovePlayer(const char* name) { return RemoveByKey(reinterpret_cast<std::intptr_t>(name)); }
  SessionPlayerEntry* Find(const char* name) const {
    return static_cast<SessionPlayerEntry*>(Lookup(reinterpret_cast<std::intptr_t>(name)));
  }
};

class CSession {
 public:
  CSession();
  virtual ~CSession() = default;
  // The session as the LAN lobby describes it (id, texts within their
  // fields, counts, start time, description and the listed members). The
  // members come from the record's table, never more than it holds, and the
  // counts are those of the members read. False, the session unchanged, when
  // the description does not parse.
  bool LoadFromLobbyRecord(const CLobbySession& record);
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
  // A session loaded from a lobby record; then the session of selectId, when
  // listed, is selected. Null when the record does not load.
  CSession* AddSession(const CLobbySession& record, std::int32_t selectId);
  // Replaces the listed session of the record's id, keeping the selection on
  // the id that was selected; false when none is listed or the record does
  // not load.
  bool UpdateSession(const CLobbySession& record);
  bool RemoveSession(std::int32_t id) { return RemoveByKey(id); }
  // False when the session is unknown or already lists the name.
  bool AddSessionPlayer(std::int32_t sessionId, const SessionPlayerEntry& entry);
  // False when the session is unknown; true when the name is not listed.
  bool RemoveSessionPlayer(std::int32_t sessionId, const char* name);
  // Parses the text into the listed session's description and stores the
  // timed mark; false when the session is unknown or the text does not parse.
  bool SetSessionText(std::int32_t sessionId, const std::uint8_t* data, int length, bool timed);
  // Decodes the first listed entry of that name into record (LAN form); the
  // id of its session, 0 when none (or its data does not decode).
  std::int32_t FindPlayerRecord(const char* name, PlayerInfoRecord& record) const;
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
