/*
 * Keeps the lobby's folders, rooms, players and open matches in memory and turns each client
 * request into deliveries, pairs of recipient and message body, appended to the caller's list. A
 * player is entered first, then his requests pass through one dispatcher, and dropping him clears
 * him out of every place. Rooms hang under a folder, and whoever is in a room must be in its
 * folder as well. Starting a room opens a numbered match, which lives apart from the room,
 * collects its two players' reports and is settled through the result book. Refusals go back to
 * the asker as failure bodies; changes are also told to the members concerned.
 */
#include "qvservice/host_lobby.h"

#include <algorithm>
#include <climits>

#include "online/service/px_frame.h"
#include "qvservice/service_requests.h"

namespace qv {
namespace {

// The core of each message is the kind followed by one nested list of fields. Unasked notices go
// out in this bare form; answers and failures wrap it with a status in front.
PxList Event(std::int32_t kind, const PxList& fields) {
  PxList body;
  body.AddInt(kind);
  body.AddList(fields);
  return body;
}

PxList One(std::int32_t value) {
  PxList list;
  list.AddInt(value);
  return list;
}

}  // namespace

// The body becomes [kPxSuccess, [kind, [fields]]], so a client can match the answer to its request
// by the kind.
PxList LobbyAnswer(std::int32_t kind, const PxList& fields) {
  PxList body;
  body.AddInt(kPxSuccess);
  body.AddList(Event(kind, fields));
  return body;
}

// The error code leads the fields and rest follows it: a full room 7 gives [kPxFail, [kind,
// [kHostGroupFull, 7]]]. The items are cloned because rest stays the caller's and is read-only
// here.
PxList LobbyFailure(std::int32_t kind, std::int32_t error, const PxList& rest) {
  PxList fields = One(error);
  for (int i = 0; i < rest.Count(); ++i)
    fields.AddValue(rest.Item(i)->Clone());
  PxList body;
  body.AddInt(kPxFail);
  body.AddList(Event(kind, fields));
  return body;
}

// Adding a known id again rewrites its record and keeps the members already inside.
void HostLobby::AddFolder(std::int32_t id, const std::string& name,
                          const std::string& description) {
  Place& folder = folders_[id];
  // Type 0 marks a folder's record; CreateRoom gives rooms type 1.
  folder.record.type = 0;
  folder.record.name = name;
  folder.record.id = id;
  folder.record.server = serverId_;
  folder.record.description = description;
  folder.record.capacity = static_cast<std::int32_t>(kHostGroupMembers);
}

// Must come before any request, since Handle ignores numbers it does not know. The name matters
// beyond display: matches remember their players and maker by name, not by number.
void HostLobby::Enter(int who, const std::string& name, const std::string& address,
                      const std::string& gameName) {
  Player& player = players_[who];
  player.name = name;
  player.address = address;
  player.gameName = gameName;
}

void HostLobby::Welcome(int who, std::vector<LobbyDelivery>& out) const {
  for (const auto& [id, folder] : folders_) {
    // The stored record does not keep its member count up to date, so the live count is put into a
    // copy just before sending. Refresh and ChangeRoom do the same.
    PxLobbyRecord record = folder.record;
    record.members = static_cast<std::int32_t>(folder.members.size());
    out.push_back({who, Event(kPxLobbyKindAnnounce, PxLobbyRecordList(record))});
  }
}

// Folders are looked up before rooms, here and in Find, so a folder would hide a room with the
// same id. The two must not share ids.
bool HostLobby::InGroup(int who, std::int32_t id) const {
  auto folder = folders_.find(id);
  if (folder != folders_.end()) return folder->second.members.count(who) != 0;
  auto room = rooms_.find(id);
  return room != rooms_.end() && room->second.members.count(who) != 0;
}

// Joins the members of every room the player is in. The result includes the player himself, and is
// empty when he is in no room.
std::set<int> HostLobby::RoomMates(int who) const {
  std::set<int> mates;
  for (const auto& room : rooms_)
    if (room.second.members.count(who))
      mates.insert(room.second.members.begin(), room.second.members.end());
  return mates;
}

// An unknown room and a room the player is not in both give the empty set, so the caller cannot
// tell the two apart.
std::set<int> HostLobby::RoomMembers(int who, std::int32_t id) const {
  auto room = rooms_.find(id);
  if (room == rooms_.end() || !room->second.members.count(who)) return {};
  return room->second.members;
}

bool HostLobby::ShareRoom(int a, int b) const {
  for (const auto& room : rooms_)
    if (room.second.members.count(a) && room.second.members.count(b)) return true;
  return false;
}

// Returns null for an unknown id. The pointer leads into the stored place, so it must not be used
// after that room is erased.
HostLobby::Place* HostLobby::Find(std::int32_t id) {
  auto folder = folders_.find(id);
  if (folder != folders_.end()) return &folder->second;
  auto room = rooms_.find(id);
  return room != rooms_.end() ? &room->second : nullptr;
}

// Queues one copy of the body per member; skip leaves out the member who caused the event, who
// usually has an answer of his own.
void HostLobby::Tell(const std::set<int>& members, int skip, const PxList& body,
                     std::vector<LobbyDelivery>& out) const {
  for (int member : members)
    if (member != skip) out.push_back({member, body});
}

// Joining twice is harmless: the answer is repeated, but nobody else is told and the role of
// player or watcher stays as it was at the first joining. Limits and rights are the caller's to
// check before this call.
void HostLobby::Admit(int who, std::int32_t kind, std::int32_t id, Place& place,
                      const std::set<int>& audience, std::vector<LobbyDelivery>& out,
                      bool watcher) {
  // For a folder the audience is this very member set, so from here on it holds the newcomer too,
  // and the Tell at the end has to skip him.
  const bool fresh = place.members.insert(who).second;
  if (fresh && watcher) place.watchers.insert(who);
  PxList answer = One(id);
  answer.AddStdString(place.record.name);
  out.push_back({who, LobbyAnswer(kind, answer)});
  if (!fresh) return;
  const Player& player = players_[who];
  PxList joined;
  joined.AddStdString(player.name);
  // The room's maker tells a watcher from a player by this flag: a player's
  // coming starts its game, a watcher is only handed the game.
  joined.AddInt(place.watchers.count(who) ? 1 : 0);
  joined.AddInt(id);
  joined.AddStdString(player.address);
  joined.AddStdString("");
  joined.AddBinary(player.data.data(), player.data.size());
  joined.AddInt(0);
  // A room's new member is told his own entry after the answer, as everyone
  // else is: that is how his copy counts itself among the room's players
  // (the host of an exhibition waits for all of them). A folder's joiner
  // is listed in the folder's listing instead.
  Tell(audience, kind == kPxLobbyKindJoinRoom ? -1 : who, Event(kPxLobbyKindMemberJoined, joined),
       out);
}

// Describes a member as seen from one folder: which of its rooms he is in, and whether he watches
// in at least one. A player in rooms 12 and 15 of folder 3, watching in 15, gets flag 1 and both
// ids.
PxList HostLobby::MemberEntry(int who, std::int32_t group) const {
  // at() throws for an unknown number, so a member must have his player entry for as long as he is
  // in a place. Drop keeps to this by removing him from the places first.
  const Player& player = players_.at(who);
  bool watching = false;
  for (const auto& room : rooms_)
    if (room.second.parent == group && room.second.watchers.count(who)) watching = true;
  PxList entry;
  entry.AddStdString(player.name);
  entry.AddInt(watching ? 1 : 0);
  entry.AddStdString(player.address);
  entry.AddStdString("");
  entry.AddBinary(player.data.data(), player.data.size());
  PxList ids;  // the rooms of the folder the player is in
  for (const auto& room : rooms_)
    if (room.second.parent == group && room.second.members.count(who)) ids.AddInt(room.first);
  entry.AddList(ids);
  entry.AddInt(0xFFFF);
  entry.AddInt(0);
  return entry;
}

void HostLobby::Handle(int who, std::int32_t kind, const PxList& fields,
                       std::vector<LobbyDelivery>& out) {
  // Requests from numbers not entered are dropped without an answer. The methods below rely on
  // this check: they use players_[who], which would otherwise create an empty player.
  if (!players_.count(who)) return;
  switch (kind) {
    case kPxLobbyKindRefresh:
      Refresh(who, fields, out);
      return;
    case kPxLobbyKindJoinGroup:
      JoinGroup(who, fields, out);
      return;
    case kPxLobbyKindJoinRoom:
      JoinRoom(who, fields, out);
      return;
    case kPxLobbyKindCreateRoom:
      CreateRoom(who, fields, out);
      return;
    case kPxLobbyKindLeaveGroup:
      Leave(who, fields, out);
      return;
    case kPxLobbyKindPlayerInfo:
      PlayerData(who, fields, out);
      return;
    case kPxLobbyKindRoomInfo:
      ChangeRoom(who, fields, out);
      return;
    case kPxLobbyKindRoomData:
      SetStartData(who, fields, out);
      return;
    case kPxLobbyKindStartGame:
      StartGame(who, fields, out);
      return;
    case kHostLobbyRoomLadder:
      ChooseLadder(who, fields, out);
      return;
    case kPxLobbyKindReport:
      TakeReport(who, fields, out);
      return;
    case kHostLobbyCloseMatch:
      CloseMatch(who, fields, out);
      return;
    // These three notices change nothing here. One that names a room the sender is in is accepted
    // without an answer; otherwise it is refused like an unknown kind.
    case kHostLobbyGameStarted:
    case kHostLobbyMatchTaken:
    case kHostLobbyUploadDone: {
      std::int32_t id = 0;
      if (ReadLobbyId(fields, id) && rooms_.count(id) && rooms_.at(id).members.count(who)) return;
      out.push_back({who, LobbyFailure(kind, kHostLobbyBadRequest, PxList())});
      return;
    }
    default:
      // Kinds this lobby does not serve are refused, so the client hears back.
      out.push_back({who, LobbyFailure(kind, kHostLobbyBadRequest, PxList())});
      return;
  }
}

// Sends the place's own record, the rooms below it and its members as one listing. The asker need
// not be a member.
void HostLobby::Refresh(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  std::int32_t id = 0, parts = 0;
  if (!ReadRefresh(fields, id, parts)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindRefresh, kHostLobbyBadRequest, PxList())});
    return;
  }
  Place* place = Find(id);
  if (!place) {
    out.push_back({who, LobbyFailure(kPxLobbyKindRefresh, kHostNoSuchGroup, One(id))});
    return;
  }
  // Unknown bits are cleared before the mask is echoed. The three lists below are filled whichever
  // bits are set.
  parts &= kPxListOwnRecord | kPxListMembers | kPxListContents;
  PxList listing = One(id);
  listing.AddInt(parts);
  PxLobbyRecord own = place->record;
  own.members = static_cast<std::int32_t>(place->members.size());
  listing.AddList(PxLobbyRecordList(own));
  PxList contents;
  // Only a folder can be a room's parent, so the contents list of a room comes out empty.
  for (const auto& room : rooms_) {
    if (room.second.parent != id) continue;
    PxLobbyRecord record = room.second.record;
    record.members = static_cast<std::int32_t>(room.second.members.size());
    contents.AddList(PxLobbyRecordList(record));
  }
  listing.AddList(contents);
  PxList members;
  for (int member : place->members)
    members.AddList(MemberEntry(member, id));
  listing.AddList(members);
  out.push_back({who, Event(kPxLobbyKindListing, listing)});
}

void HostLobby::JoinGroup(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  LobbyJoin join;
  if (!ReadJoinGroup(fields, join)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindJoinGroup, kHostLobbyBadRequest, PxList())});
    return;
  }
  auto folder = folders_.find(join.id);
  if (folder == folders_.end()) {
    out.push_back({who, LobbyFailure(kPxLobbyKindJoinGroup, kHostNoSuchGroup, One(join.id))});
    return;
  }
  Place& place = folder->second;
  // Someone already inside is let through even when the folder is full, since he takes no new
  // place; Admit then just repeats the answer.
  if (!place.members.count(who) && place.members.size() >= kHostGroupMembers) {
    out.push_back({who, LobbyFailure(kPxLobbyKindJoinGroup, kHostGroupFull, One(join.id))});
    return;
  }
  Admit(who, kPxLobbyKindJoinGroup, join.id, place, place.members, out);
}

void HostLobby::JoinRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  LobbyJoin join;
  if (!ReadJoinRoom(fields, join)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindJoinRoom, kHostLobbyBadRequest, PxList())});
    return;
  }
  auto room = rooms_.find(join.id);
  if (room == rooms_.end()) {
    out.push_back({who, LobbyFailure(kPxLobbyKindJoinRoom, kHostNoSuchGroup, One(join.id))});
    return;
  }
  Place& place = room->second;
  // Being in the folder is a condition for entering its rooms. Together with Remove, which empties
  // the rooms before the folder, this keeps a room's members a subset of its folder's.
  if (!folders_[place.parent].members.count(who)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindJoinRoom, kHostNotInGroup, One(join.id))});
    return;
  }
  // Has to be read before Admit, which puts the player into the set; afterwards a newcomer and a
  // returning member look alike.
  const bool fresh = !place.members.count(who);
  if (fresh && !HasPlace(place, join.watcher)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindJoinRoom, kHostGroupFull, One(join.id))});
    return;
  }
  // The folder sees who is in its rooms too.
  Admit(who, kPxLobbyKindJoinRoom, join.id, place, folders_[place.parent].members, out,
        join.watcher);
  // A watcher who comes after the start is told it at once, so that he
  // reaches the maker's game (he would otherwise wait for a start that was).
  if (fresh && join.watcher && place.match != 0 && place.startTold)
    out.push_back({who, Event(kHostLobbyGameStart, StartNotice(place))});
}

// Without a player limit, players and watchers share the one bound kHostRoomMembers. With a limit
// they are counted apart: for 2 players and 1 watcher allowed, a room of 2 members with 1 watching
// still takes a player but no further watcher.
bool HostLobby::HasPlace(const Place& room, bool watcher) {
  if (room.maxPlayers <= 0) return room.members.size() < kHostRoomMembers;
  const auto watchers = static_cast<std::int32_t>(room.watchers.size());
  const auto players = static_cast<std::int32_t>(room.members.size()) - watchers;
  return watcher ? watchers < room.maxWatchers : players < room.maxPlayers;
}

// Makes an empty room and announces it to the folder. The maker becomes its owner but not a
// member; he has to join like the others.
void HostLobby::CreateRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  LobbyNewRoom request;
  if (!ReadCreateRoom(fields, request)) {
    // The other refusals carry the requested name after the error. When the request cannot be read
    // an empty string takes that slot, so the failure keeps one shape.
    PxList rest;
    rest.AddString("");
    out.push_back({who, LobbyFailure(kPxLobbyKindCreateRoom, kHostLobbyBadRequest, rest)});
    return;
  }
  PxList named;
  named.AddStdString(request.name);
  auto folder = folders_.find(request.group);
  if (folder == folders_.end() || !folder->second.members.count(who)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindCreateRoom, kHostNotInGroup, named)});
    return;
  }
  // The rooms are counted afresh per request, as no counter is kept for a folder.
  std::size_t inFolder = 0;
  for (const auto& room : rooms_)
    if (room.second.parent == request.group) ++inFolder;
  // Refusing at INT32_MAX keeps the increment below from overflowing. Room ids are not reused, so
  // once that value is reached no further room can be made.
  if (inFolder >= kHostRoomsPerGroup || nextRoom_ == INT32_MAX) {
    out.push_back({who, LobbyFailure(kPxLobbyKindCreateRoom, kHostTooManyRooms, named)});
    return;
  }
  const std::int32_t id = nextRoom_++;
  Place& room = rooms_[id];
  room.parent = request.group;
  room.owner = who;
  // The maker's player and watcher numbers (the room's kind comes first).
  room.maxPlayers =
      std::min<std::int32_t>(request.values[1], static_cast<std::int32_t>(kHostRoomMembers));
  // A negative watcher number becomes 0, which shuts watchers out of a room that has a player
  // limit.
  room.maxWatchers = std::clamp<std::int32_t>(request.values[2], 0, kHostRoomWatchers);
  PxLobbyRecord& r = room.record;
  r.type = 1;
  r.name = request.name;
  r.id = id;
  r.server = serverId_;
  r.description = request.description;
  r.gameName = players_[who].gameName;
  r.text7 = players_[who].name;
  r.data = request.data1;
  r.capacity = static_cast<std::int32_t>(kHostRoomMembers);
  // The record's two numbers are the room's player and watcher limits (the
  // request's first number is the room's kind); who is in the room the
  // clients count from the member entries.
  r.value14 = room.maxPlayers > 0 ? room.maxPlayers : static_cast<std::int32_t>(kHostRoomMembers);
  r.value15 = room.maxWatchers;
  r.version = request.version;
  // Cuts the text to its first 32 bytes; a shorter one is kept whole.
  r.text17 = request.text1.substr(0, 32);
  // The maker's address as the lobby sees it: the others' pingers probe it
  // to tell whether the room can be reached (the internal one is not known
  // here).
  r.text18 = players_[who].address;
  PxList answer = One(id);
  answer.AddStdString(request.name);
  answer.AddInt(serverId_);
  out.push_back({who, LobbyAnswer(kPxLobbyKindCreateRoom, answer)});
  Tell(folder->second.members, 0, Event(kPxLobbyKindAnnounce, PxLobbyRecordList(r)), out);
}

// Stores the player's data block, which later join notices and member entries hand on, and passes
// it to those around him.
void HostLobby::PlayerData(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  Player& player = players_[who];
  if (!ReadPlayerData(fields, player.data)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindPlayerInfo, kHostLobbyBadRequest, PxList())});
    return;
  }
  out.push_back({who, LobbyAnswer(kPxLobbyKindPlayerInfo, PxList())});
  // Everyone who shares a folder or room with the player sees the new data.
  std::set<int> audience;
  // Both maps have the same type, so one loop over their addresses serves folders and rooms. The
  // set merges the members: someone who shares both a folder and a room with the player is told
  // once.
  for (const auto* places : {&folders_, &rooms_})
    for (const auto& place : *places)
      if (place.second.members.count(who))
        audience.insert(place.second.members.begin(), place.second.members.end());
  PxList notice;
  notice.AddStdString(player.name);
  notice.AddBinary(player.data.data(), player.data.size());
  Tell(audience, who, Event(kHostLobbyPlayerData, notice), out);
}

// Finds a room for a request that is the owner's alone. On null the refusal is already queued, so
// the caller just returns; adding another would answer twice. Ownership goes by the player's
// number and does not depend on his being in the room.
HostLobby::Place* HostLobby::OwnRoom(int who, std::int32_t kind, std::int32_t id,
                                     std::vector<LobbyDelivery>& out) {
  auto room = rooms_.find(id);
  if (room == rooms_.end()) {
    out.push_back({who, LobbyFailure(kind, kHostNoSuchGroup, One(id))});
    return nullptr;
  }
  if (room->second.owner != who) {
    out.push_back({who, LobbyFailure(kind, kHostNotRoomOwner, One(id))});
    return nullptr;
  }
  return &room->second;
}

// Applies the parts of the room's record that the mask names, then announces the record again to
// the folder. Parts not named keep their values.
void HostLobby::ChangeRoom(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  RoomSettings settings;
  if (!ReadRoomSettings(fields, settings)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindRoomInfo, kHostLobbyBadRequest, PxList())});
    return;
  }
  Place* room = OwnRoom(who, kPxLobbyKindRoomInfo, settings.room, out);
  if (!room) return;
  // The parts mirror the room's making: the values, the text and the data
  // block given then; the switches named by the mask replace their bits.
  PxLobbyRecord& r = room->record;
  // Translates the mask's switch bits into the record's flag bits, so that the next line touches
  // just those.
  const std::int32_t named = ((settings.mask & kRoomSwitchA) ? 0x4000 : 0) |
                             ((settings.mask & kRoomSwitchB) ? 0x10 : 0) |
                             ((settings.mask & kRoomSwitchC) ? 0x800 : 0);
  // With flags 0x4810, a mask naming only switch B and switches 0x4000, named is 0x10: that bit is
  // cleared, and 0x4000 is ignored as not named, leaving 0x4800.
  r.flags = (r.flags & ~named) | (settings.switches & named);
  if (settings.mask & kRoomNumberD) r.value14 = settings.numberD;
  if (settings.mask & kRoomNumberE) r.value15 = settings.numberE;
  if (settings.mask & kRoomTextF) r.text17 = settings.textF;
  if (settings.mask & kRoomDataG) r.data = settings.dataG;
  out.push_back({who, LobbyAnswer(kPxLobbyKindRoomInfo, One(settings.room))});
  PxLobbyRecord record = r;
  record.members = static_cast<std::int32_t>(room->members.size());
  Tell(folders_[room->parent].members, 0, Event(kPxLobbyKindAnnounce, PxLobbyRecordList(record)),
       out);
}

// Keeps what StartNotice later sends. It may come before or after the start: before it, the data
// waits for StartGame; after it, this call sends the start itself.
void HostLobby::SetStartData(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  RoomStart start;
  if (!ReadRoomStart(fields, start)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindRoomData, kHostLobbyBadRequest, PxList())});
    return;
  }
  Place* room = OwnRoom(who, kPxLobbyKindRoomData, start.room, out);
  if (!room) return;
  room->startData = std::move(start.data);
  room->startValue = start.value;
  room->startText = std::move(start.text);
  out.push_back({who, LobbyAnswer(kPxLobbyKindRoomData, One(start.room))});
  // The maker's game server may come up only after the start: its data then
  // completes the start for the members.
  if (room->match != 0 && !room->startTold) TellStart(*room, out);
}

// Marks the start as told, so that new start data does not announce the same match again and a
// late watcher is given the notice by JoinRoom. The maker gets the notice too if he is in the
// room.
void HostLobby::TellStart(Place& room, std::vector<LobbyDelivery>& out) {
  room.startTold = true;
  Tell(room.members, -1, Event(kHostLobbyGameStart, StartNotice(room)), out);
}

// Built from the room's present state on each call, so a late watcher gets the newest data. The
// room can outlive its maker's connection while others are in it; the address is then empty.
PxList HostLobby::StartNotice(const Place& room) const {
  PxList start = One(room.record.id);
  start.AddBinary(room.startData.data(), room.startData.size());
  start.AddInt(room.startValue);
  const auto maker = players_.find(room.owner);
  start.AddStdString(maker != players_.end() ? maker->second.address : std::string());
  start.AddStdString(room.startText);
  return start;
}

// Opens a new match for the room, tells the members its number, and then the start itself if the
// start data is already there. Starting again gives a new number.
void HostLobby::StartGame(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  std::int32_t id = 0;
  if (!ReadLobbyId(fields, id)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindStartGame, kHostLobbyBadRequest, PxList())});
    return;
  }
  Place* room = OwnRoom(who, kPxLobbyKindStartGame, id, out);
  if (!room) return;
  out.push_back({who, LobbyAnswer(kPxLobbyKindStartGame, One(id))});
  // Numbers run from 1 to INT32_MAX and then begin again at 1. Zero is skipped because a room's
  // match value of 0 means it has not been started.
  lastMatch_ = lastMatch_ == INT32_MAX ? 1 : lastMatch_ + 1;
  // The match waits for its players' reports.
  room->match = lastMatch_;
  // After the numbers have wrapped, an old match may still hold this one; its reports must not
  // pass to the new match.
  matches_.erase(lastMatch_);
  // Makes space by discarding matches from the front of the map, decided or not. Their players are
  // not told, and a later report on one is answered with kHostNoSuchMatch.
  while (matches_.size() >= kHostOpenMatches)
    matches_.erase(matches_.begin());
  // The match copies what it needs from the room, because the room may change or vanish before the
  // reports arrive.
  Match& started = matches_[lastMatch_];
  started.room = id;
  started.game = room->record.gameName;
  started.ladder = room->ladder;
  started.maker = players_[who].name;
  // Watchers are no players of it: they report nothing.
  for (int member : room->members)
    if (!room->watchers.count(member)) started.players.insert(players_[member].name);
  PxList match = One(id);
  match.AddInt(lastMatch_);
  Tell(room->members, -1, Event(kHostLobbyMatchNumber, match), out);
  // Cleared for the new match, so that start data arriving later is told even if an earlier match
  // of this room had its notice.
  room->startTold = false;
  if (!room->startData.empty()) TellStart(*room, out);
}

// Sets the ladder for the room's coming matches and, within limits, for the current one. Ladder 0
// means unrated: TakeReport refuses reports on such a match.
void HostLobby::ChooseLadder(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  std::int32_t id = 0;
  std::int32_t ladder = 0;
  if (!ReadRoomLadder(fields, id, ladder)) {
    out.push_back({who, LobbyFailure(kHostLobbyRoomLadder, kHostLobbyBadRequest, PxList())});
    return;
  }
  Place* room = OwnRoom(who, kHostLobbyRoomLadder, id, out);
  if (!room) return;
  room->ladder = ladder;
  // Named after the start, the ladder still goes to a match nobody has reported yet.
  auto match = matches_.find(room->match);
  // The room is compared as well because match numbers can come round again. Once a report is in,
  // the ladder is fixed, so both players report under the same terms.
  if (match != matches_.end() && match->second.room == id && match->second.reports.empty())
    match->second.ladder = ladder;
  out.push_back({who, LobbyAnswer(kHostLobbyRoomLadder, One(ladder))});
}

// Goes by name through the players now present, so someone who has left the room, or come back
// under another number, still hears of his match.
void HostLobby::TellMatch(const Match& match, const PxList& body,
                          std::vector<LobbyDelivery>& out) const {
  for (const auto& player : players_)
    if (match.players.count(player.second.name)) out.push_back({player.first, body});
}

// Has the layout of a successful result, [number, status, list], with kPxFail as the status and
// the error in place of the entries.
void HostLobby::TellFailure(std::int32_t number, const Match& match, std::int32_t error,
                            std::vector<LobbyDelivery>& out) const {
  PxList results = One(number);
  results.AddInt(kPxFail);
  results.AddList(One(error));
  TellMatch(match, Event(kHostLobbyResults, results), out);
}

// Takes one player's account of a match. The first report waits; the second leads straight to
// Decide. All refusals are worked out first, so a refused report leaves the match untouched.
void HostLobby::TakeReport(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  MatchClaim claim;
  if (!ReadMatchReport(fields, claim)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindReport, kHostLobbyBadRequest, One(0))});
    return;
  }
  const std::string& reporter = players_[who].name;
  auto found = matches_.find(claim.match);
  std::int32_t error = 0;
  // Without a result book no match can be reported. A decided match stays in the map until it is
  // closed or displaced, but counts as unknown here.
  if (!book_ || found == matches_.end() || found->second.decided) {
    error = kHostNoSuchMatch;
  } else {
    const Match& match = found->second;
    // Only the game's two players report, each naming the players who were
    // in the room when it started; a second report comes from the other one.
    const bool named = reporter == claim.white || reporter == claim.black;
    const bool present = match.players.count(claim.white) && match.players.count(claim.black);
    // The first report fixes the pair. With A, B and C in the room, after A has reported A against
    // B, a report by C naming C against B is refused, although both players it names were present.
    const MatchClaim* first = match.reports.empty() ? nullptr : &match.reports.begin()->second;
    if (!named || !present || !match.players.count(reporter) ||
        (first && reporter != first->white && reporter != first->black))
      error = kHostNotInMatch;
    else if (match.reports.count(reporter))
      error = kHostAlreadyReported;
    else if (match.ladder == 0)
      error = kHostNotRated;
  }
  if (error != 0) {
    out.push_back({who, LobbyFailure(kPxLobbyKindReport, error, One(claim.match))});
    return;
  }
  Match& match = found->second;
  match.reports[reporter] = claim;
  // The order is the reporter's answer, then the notice with the count of reports, then any
  // results, so the clients see the report before the outcome it brings.
  out.push_back({who, LobbyAnswer(kPxLobbyKindReport, One(claim.match))});
  PxList seen;
  seen.AddStdString(reporter);
  seen.AddInt(static_cast<std::int32_t>(match.reports.size()));
  TellMatch(match, Event(kHostLobbyReportSeen, seen), out);
  if (match.reports.size() == 2) Decide(claim.match, match, out);
}

// Compares the two reports and settles the match; needs exactly two of them and a result book,
// both of which TakeReport has checked.
void HostLobby::Decide(std::int32_t number, Match& match, std::vector<LobbyDelivery>& out) {
  // Set before the outcome is known and not taken back, so a match that is disputed or could not
  // be kept cannot be reported again.
  match.decided = true;
  // The reports are keyed by reporter, so a and b stand in order of name, not of arrival. In a
  // dispute it is a's version that is handed to the book.
  const MatchClaim& a = match.reports.begin()->second;
  const MatchClaim& b = match.reports.rbegin()->second;
  MatchOutcome outcome;
  outcome.match = number;
  outcome.game = match.game;
  outcome.ladder = match.ladder;
  outcome.white = a.white;
  outcome.black = a.black;
  outcome.whitePoints = a.whitePoints;
  // Colours and points must all agree. If one report gives whitePoints 2 and the other 0, the
  // match is marked disputed and nothing is counted.
  if (a.white != b.white || a.black != b.black || a.whitePoints != b.whitePoints) {
    book_->MarkMatch(outcome, MatchMark::kDisputed);
    TellFailure(number, match, kHostReportsDisagree, out);
    return;
  }
  std::array<LadderGain, 2> gains;
  // The book does the counting and fills in the gains for both players; if it fails, they are told
  // that the result was not kept.
  if (!book_->CountMatch(outcome, gains)) {
    TellFailure(number, match, kHostResultNotKept, out);
    return;
  }
  PxList entries;
  for (const LadderGain& gain : gains) {
    PxList values;
    for (std::int32_t value : gain.values)
      values.AddInt(value);
    PxList entry;
    entry.AddStdString(gain.name);
    entry.AddList(values);
    entries.AddList(entry);
  }
  PxList results = One(number);
  results.AddInt(kPxSuccess);
  results.AddList(entries);
  TellMatch(match, Event(kHostLobbyResults, results), out);
}

// Ends a match on its maker's word. It looks among the matches rather than the rooms, so it still
// works when the room is already gone.
void HostLobby::CloseMatch(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  std::int32_t id = 0;
  if (!ReadLobbyId(fields, id)) {
    out.push_back({who, LobbyFailure(kHostLobbyCloseMatch, kHostLobbyBadRequest, One(0))});
    return;
  }
  // The room's latest match, closed by the player who started it.
  auto found = matches_.end();
  for (auto it = matches_.begin(); it != matches_.end(); ++it)
    if (it->second.room == id) found = it;
  if (found == matches_.end()) {
    out.push_back({who, LobbyFailure(kHostLobbyCloseMatch, kHostNoSuchMatch, One(id))});
    return;
  }
  // The maker is known by name, so he can still close the match after returning under a new
  // number.
  if (found->second.maker != players_[who].name) {
    out.push_back({who, LobbyFailure(kHostLobbyCloseMatch, kHostNotRoomOwner, One(id))});
    return;
  }
  const std::int32_t number = found->first;
  Match& match = found->second;
  // An undecided match with reports holds exactly one, since a second would have decided it. A
  // match without reports is closed without a mark or a failure notice.
  if (!match.decided && book_ && !match.reports.empty() && match.ladder != 0) {
    // One report alone counts nothing: the other player never agreed.
    const MatchClaim& only = match.reports.begin()->second;
    MatchOutcome outcome;
    outcome.match = number;
    outcome.game = match.game;
    outcome.ladder = match.ladder;
    outcome.white = only.white;
    outcome.black = only.black;
    outcome.whitePoints = only.whitePoints;
    book_->MarkMatch(outcome, MatchMark::kUnconfirmed);
    TellFailure(number, match, kHostReportMissing, out);
  }
  // The request names the room, but the answer carries the number of the match that was closed.
  out.push_back({who, LobbyAnswer(kHostLobbyCloseMatch, One(number))});
  matches_.erase(found);
}

void HostLobby::Leave(int who, const PxList& fields, std::vector<LobbyDelivery>& out) {
  std::int32_t id = 0;
  if (!ReadLobbyId(fields, id)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindLeaveGroup, kHostLobbyBadRequest, PxList())});
    return;
  }
  if (!InGroup(who, id)) {
    out.push_back({who, LobbyFailure(kPxLobbyKindLeaveGroup, kHostNotInGroup, One(id))});
    return;
  }
  // Remove leaves the player out of its notices, so this answer is his only word that he has left.
  out.push_back({who, LobbyAnswer(kPxLobbyKindLeaveGroup, One(id))});
  Remove(who, id, out);
}

// Takes a player out of a folder or room and tells the folder's remaining members; a room that
// becomes empty ends. Does nothing when he is not inside.
void HostLobby::Remove(int who, std::int32_t id, std::vector<LobbyDelivery>& out) {
  auto folder = folders_.find(id);
  if (folder != folders_.end()) {
    // Leaving a folder leaves its rooms first.
    std::vector<std::int32_t> inside;
    // The ids are collected first because removing him can erase a room, which must not happen
    // while rooms_ is being walked. The recursion goes one level deep, as rooms hold no rooms.
    for (const auto& room : rooms_)
      if (room.second.parent == id && room.second.members.count(who)) inside.push_back(room.first);
    for (std::int32_t room : inside)
      Remove(who, room, out);
  }
  Place* place = Find(id);
  if (!place || !place->members.erase(who)) return;
  place->watchers.erase(who);
  PxList left;
  left.AddStdString(players_[who].name);
  left.AddInt(id);
  if (folder != folders_.end()) {
    Tell(place->members, who, Event(kPxLobbyKindMemberLeft, left), out);
    return;
  }
  // Copied because erasing the room below destroys the place it is read from, and the parent is
  // still needed for the last notice.
  const std::int32_t parent = place->parent;
  Tell(folders_[parent].members, who, Event(kPxLobbyKindMemberLeft, left), out);
  // Just the room goes. Its match stays open, so players can report after everyone has left.
  if (place->members.empty()) {
    rooms_.erase(id);
    Tell(folders_[parent].members, who, Event(kPxLobbyKindGone, One(id)), out);
  }
}

// Clears out a player who is gone. Rooms he made that still have members live on with his number
// as owner, and his matches stay as they are.
void HostLobby::Drop(int who, std::vector<LobbyDelivery>& out) {
  if (!players_.count(who)) return;
  std::vector<std::int32_t> places;
  for (const auto& folder : folders_)
    if (folder.second.members.count(who)) places.push_back(folder.first);
  for (std::int32_t id : places)
    Remove(who, id, out);
  // Rooms outside the folders the player was in cannot hold them; still, be sure.
  std::vector<std::int32_t> rooms;
  for (const auto& room : rooms_)
    if (room.second.members.count(who)) rooms.push_back(room.first);
  for (std::int32_t id : rooms)
    Remove(who, id, out);
  // Rooms the player made and nobody entered end with the player.
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    // Erasing returns the next position, so the loop moves on by itself only for rooms it keeps.
    if (it->second.owner != who || !it->second.members.empty()) {
      ++it;
      continue;
    }
    PxList gone;
    gone.AddInt(it->first);
    Tell(folders_[it->second.parent].members, who, Event(kPxLobbyKindGone, gone), out);
    it = rooms_.erase(it);
  }
  // Must come last: Remove reads the player's name for its notices, and looking him up after the
  // erase would create an empty player under his number.
  players_.erase(who);
}

}  // namespace qv
