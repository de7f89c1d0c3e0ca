/*
 * Turns lobby records into `CSession` objects and keeps them in a list sorted by name, each with
 * its own sorted player list. A record is decoded completely before it enters or replaces anything
 * in the list; later joins and leaves change the player list and the matching counter together.
 * The selection is carried over changes by session id, because positions shift. `CPlayerList`
 * handles the players' ready and synchronised flags by passing commands through the list's
 * `RemoveIf` walk.
 */
#include "online/front/session.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/lobby_records.h"
#include "online/front/network_message.h"

namespace qv {
namespace {

// Copies a text field that may fill its source without a terminator into a
// field of N bytes: at most N - 1 characters, always terminated.
template <std::size_t N>
void CopyField(char (&field)[N], const char* source, std::size_t sourceSize) {
  // An 8-byte field takes 7 characters from a full 8-byte source, and all 4 from a full 4-byte
  // one; `strnlen` never reads past the source.
  const std::size_t length = strnlen(source, sourceSize < N - 1 ? sourceSize : N - 1);
  std::memcpy(field, source, length);
  field[length] = '\0';
}

}  // namespace

std::int32_t LocalSecondsOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Backward gives the seconds since a time of day, across midnight if needed: 86100 (23:55) seen at
// 300 (00:05) is 300 - 86100 + 86400 = 600. Forward treats the first value as an offset from now:
// 3600 at 84600 (23:30) gives 1800 (00:30).
std::int32_t TimeOfDayDelta(std::int32_t secondsOfDay, bool forward, std::int32_t now) {
  // Negative times of day count from midnight backwards; a start at this
  // very second is 0 seconds ago, not a day.
  std::int32_t ofDay = secondsOfDay % kSecondsPerDay;
  // The C++ remainder keeps the sign, so -3600 is still negative here and becomes 82800 (23:00).
  if (ofDay < 0) ofDay += kSecondsPerDay;
  now %= kSecondsPerDay;
  if (now < 0) now += kSecondsPerDay;
  if (forward) return (ofDay + now) % kSecondsPerDay;
  return ofDay <= now ? now - ofDay : now - ofDay + kSecondsPerDay;
}

void CSessionPlayerList::AddPlayer(const LobbyTableEntry& entry) {
  auto* player = new SessionPlayerEntry;
  CopyField(player->name, entry.name, sizeof entry.name);
  // The copy is as long as the destination, so the table entry's data must be at least that big.
  std::memcpy(player->data, entry.data.data(), sizeof player->data);
  CopyField(player->address1, entry.address, sizeof entry.address);
  player->address2[0] = '\0';
  player->spectator = entry.spectator ? 1 : 0;
  AddSorted(player);
}

bool CSession::LoadFromLobbyRecord(const CLobbySession& record) {
  // Parsing goes into a copy, so a record that does not parse leaves the session as it was.
  // Nothing after this step can fail.
  CSessionInfo description = info;
  if (!description.Parse(reinterpret_cast<const std::uint8_t*>(record.info),
                         static_cast<int>(sizeof record.info)))
    return false;
  info = description;
  params.id = record.id;
  CopyField(params.name, record.name, sizeof record.name);
  CopyField(params.creator, record.master, sizeof record.master);
  CopyField(params.address1, record.host, sizeof record.host);
  params.address2[0] = '\0';
  params.port = record.port;
  params.maxPlayers = record.maxPlayers;
  params.maxSpectators = record.maxSpectators;
  params.timed = record.startTime != 0 ? 1 : 0;
  params.secondsSinceStart = 0;
  if (params.timed != 0) {
    // The start as a local time of day.
    const std::time_t start = static_cast<std::time_t>(record.startTime);
    // Only the start's time of day is used, so whole days drop out and the result stays below one
    // day. If the conversion fails, the 0 set above remains.
    std::tm local{};
    if (localtime_r(&start, &local) != nullptr)
      params.secondsSinceStart =
          TimeOfDayDelta(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, false);
  }
  params.passwordFlag = record.hasPassword ? 1 : 0;
  params.password[0] = '\0';
  params.lobbyValue = record.roundTrip;
  // Loading into a session already filled must not double its players, so the list and both
  // counters start empty.
  players.Reset();
  params.playerCount = 0;
  params.spectatorCount = 0;
  // The record's counts say how many entries it carries, but never more
  // than its table holds.
  int members = record.Members();
  if (members < 0) members = 0;
  if (members > static_cast<int>(record.table.size()))
    members = static_cast<int>(record.table.size());
  for (int i = 0; i < members; ++i) {
    const LobbyTableEntry& entry = record.table[static_cast<std::size_t>(i)];
    players.AddPlayer(entry);
    // The counters follow the entries really added, so they agree with the list even when the
    // record claims more than its table holds.
    ++(entry.spectator ? params.spectatorCount : params.playerCount);
  }
  return true;
}

std::int32_t CSessionPlayerList::Compare(const void* a, const void* b) const {
  return strcasecmp(static_cast<const SessionPlayerEntry*>(a)->name,
                    static_cast<const SessionPlayerEntry*>(b)->name);
}

// The key is a pointer to a terminated name carried as an integer. Case is ignored here as in
// `Compare`, so "Anna" and "ANNA" are one player.
bool CSessionPlayerList::Match(const void* item, std::intptr_t key) const {
  return strcasecmp(static_cast<const SessionPlayerEntry*>(item)->name,
                    reinterpret_cast<const char*>(key)) == 0;
}

CSession::CSession() {
  params.Clear();
  std::strcpy(params.name, " ");
  std::strcpy(params.creator, " ");
  std::strcpy(params.address1, " ");
  std::strcpy(params.password, " ");
}

std::int32_t CSessionList::Compare(const void* a, const void* b) const {
  return strcasecmp(static_cast<const CSession*>(a)->params.name,
                    static_cast<const CSession*>(b)->params.name);
}

// Sessions are sorted by name but found by id, so two with the same name stay distinct.
bool CSessionList::Match(const void* item, std::intptr_t key) const {
  return static_cast<const CSession*>(item)->params.id == static_cast<std::int32_t>(key);
}

void CSessionList::AddSession(std::unique_ptr<CSession> session) {
  if (session == nullptr) return;
  // The list holds raw pointers; from here on the session belongs to it.
  AddSorted(session.release());
}

CSession* CSessionList::AddSession(const CLobbySession& record, std::int32_t selectId) {
  auto session = std::make_unique<CSession>();
  if (!session->LoadFromLobbyRecord(record)) return nullptr;
  // Taken before the move, which empties `session`. The list owns the object the caller gets back.
  CSession* added = session.get();
  AddSession(std::move(session));
  // The new session may have pushed others down, so the selection is set again by id. An id that
  // is not listed leaves the selection alone.
  const int selected = Find(selectId);
  if (selected >= 0) Select(selected);
  return added;
}

// Replaces a listed session and never adds one: an unknown id returns false and the decoded object
// is freed. The new object is sorted in afresh, since its name may have changed.
bool CSessionList::UpdateSession(const CLobbySession& record) {
  auto session = std::make_unique<CSession>();
  if (!session->LoadFromLobbyRecord(record)) return false;
  // The id must be read before the removal, because the selected session may be the one replaced.
  // Its successor has the same id and is selected again.
  const auto* before = static_cast<const CSession*>(GetSelected());
  const std::int32_t selectedId = before != nullptr ? before->params.id : -1;
  if (!RemoveSession(record.id)) return false;
  AddSession(std::move(session));
  const int selected = Find(selectedId);
  if (selected >= 0) Select(selected);
  return true;
}

bool CSessionList::AddSessionPlayer(std::int32_t sessionId, const SessionPlayerEntry& entry) {
  CSession* session = FindSession(sessionId);
  // A name already in the session is refused, which keeps a repeated join from raising the counter
  // twice.
  if (session == nullptr || session->players.Find(entry.name) != nullptr) return false;
  ++(entry.spectator != 0 ? session->params.spectatorCount : session->params.playerCount);
  session->players.AddPlayer(entry);
  return true;
}

bool CSessionList::RemoveSessionPlayer(std::int32_t sessionId, const char* name) {
  CSession* session = FindSession(sessionId);
  if (session == nullptr) return false;
  const SessionPlayerEntry* entry = session->players.Find(name);
  // A player who is already gone counts as success; false means only that the session is unknown.
  if (entry == nullptr) return true;
  // The counter is chosen while the entry still exists; `entry` must not be used after
  // `RemovePlayer`.
  std::int32_t& count =
      entry->spectator != 0 ? session->params.spectatorCount : session->params.playerCount;
  if (count > 0) --count;
  session->players.RemovePlayer(name);
  return true;
}

bool CSessionList::SetSessionText(std::int32_t sessionId, const std::uint8_t* data, int length,
                                  bool timed) {
  CSession* session = FindSession(sessionId);
  if (session == nullptr || !session->info.Parse(data, length)) return false;
  session->params.timed = timed ? 1 : 0;
  return true;
}

// The first session holding the name decides: if its data does not decode, the result is 0 and no
// later session is tried. 0 also stands for not found.
std::int32_t CSessionList::FindPlayerRecord(const char* name, PlayerInfoRecord& record) const {
  for (Node* n = Head(); n != nullptr; n = n->next) {
    auto* session = static_cast<CSession*>(n->item);
    const SessionPlayerEntry* entry = session->players.Find(name);
    if (entry == nullptr) continue;
    return record.Decode(entry->data, kPlayerBlockSize, PlayerFormMode::kLan) ? session->params.id
                                                                              : 0;
  }
  return 0;
}

// Searches by the uid in the parsed description, which is separate from the `params.id` that
// `Match` uses.
CSession* CSessionList::FindByUid(std::int32_t uid) const {
  for (Node* n = Head(); n != nullptr; n = n->next) {
    auto* session = static_cast<CSession*>(n->item);
    if (session->info.uid == uid) return session;
  }
  return nullptr;
}

// Reports no session as -1, unlike `FindPlayerRecord`, which uses 0.
std::int32_t CSessionList::FindSessionOfPlayer(const char* name) const {
  for (Node* n = Head(); n != nullptr; n = n->next) {
    auto* session = static_cast<CSession*>(n->item);
    if (session->players.Find(name) != nullptr) return session->params.id;
  }
  return -1;
}

// Runs one command on one player. `out` depends on the command: the address of an int for the two
// tests, the start time itself for `kSendStartTime`, unused otherwise. The constant 1 keeps every
// player in the list.
std::int32_t CPlayerList::KeepItem(void* item, std::intptr_t command, std::intptr_t out) {
  auto* player = static_cast<CPlayer*>(item);
  switch (command) {
    case kAllReady:
      // The flag is only ever cleared, so the caller must set it to 1 first; one player who is not
      // ready decides the result.
      if (player->ready == 0) *reinterpret_cast<int*>(out) = 0;
      break;
    case kAllSynchronised:
      if (player->synchronised == 0) *reinterpret_cast<int*>(out) = 0;
      break;
    case kClearAll:
      player->ready = 0;
      player->synchronised = 0;
      player->moveReceiver = nullptr;
      break;
    case kClearSync:
    case kClearSyncAlso:
      player->synchronised = 0;
      break;
    case kSendStartTime:
      // Players not yet synchronised get neither the message nor the ready mark. Each message is
      // addressed to one player's id.
      if (player->synchronised != 0) {
        player->ready = 1;
        CSynchFinishedMessage message;
        message.SetStartTime(static_cast<std::uint32_t>(out));
        message.Init(player->id);
        message.Send(false);
      }
      break;
    case kMarkSynchronised:
      // Makes synchronised players ready as `kSendStartTime` does, but sends nothing.
      if (player->synchronised != 0 && player->ready == 0) player->ready = 1;
      break;
    default:
      break;
  }
  return 1;
}

// Null texts are stored as empty and long ones are cut to their field. The list owns the player
// returned.
CPlayer* CPlayerList::AddPlayer(std::uint16_t id, const char* name, const char* text1,
                                const char* text2) {
  auto* player = new CPlayer;
  player->id = id;
  std::snprintf(player->name, sizeof player->name, "%s", name != nullptr ? name : "");
  std::snprintf(player->text1, sizeof player->text1, "%s", text1 != nullptr ? text1 : "");
  std::snprintf(player->text2, sizeof player->text2, "%s", text2 != nullptr ? text2 : "");
  AddSorted(player);
  return player;
}

// Nobody is removed; `RemoveIf` serves only to visit the players. An empty list counts as ready.
bool CPlayerList::AllReady() {
  int all = 1;
  RemoveIf(kAllReady, reinterpret_cast<std::intptr_t>(&all));
  return all != 0;
}

// Works like `AllReady`, so it too is true for an empty list.
bool CPlayerList::AllSynchronised() {
  int all = 1;
  RemoveIf(kAllSynchronised, reinterpret_cast<std::intptr_t>(&all));
  return all != 0;
}

}  // namespace qv
