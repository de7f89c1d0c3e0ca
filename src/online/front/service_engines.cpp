/*
 * Runs the stored-statistics, ladder, chat, friends and NAT modules as engines of one connection.
 * CEngine::Start connects and registers callbacks, and Poll pumps the module and restarts the
 * engine when Pump returns 0. The modules answer through free functions, which find the connection
 * with Owner() and pass the answer to the engine's On... method. The engines meet in the
 * connection's own record and player list: they change these, then publish the record or raise
 * events. Chat also translates between game messages and chat lines in both directions.
 */
#include "online/front/service_engines.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "net/inet_socket.h"
#include "net/net_startup.h"
#include "net/udp_mux_layer.h"
#include "online/front/network_interface.h"
#include "online/front/network_message.h"
#include "online/front/px_connection.h"
#include "online/service/px_account_module.h"
#include "online/service/px_chat_client.h"
#include "online/service/px_facade.h"
#include "online/service/px_nat.h"
#include "online/service/px_service_modules.h"

namespace qv {
namespace {

inline constexpr int kEnginePumpDrain = 500;
inline constexpr int kEnginePumpDispatch = 800;
inline constexpr std::uint32_t kRelogMs = 3000;
inline constexpr std::uint32_t kChatLoginMs = 15000;
inline constexpr int kChallengePayload = 512;
inline constexpr int kResumePayload = 256;
inline constexpr int kActionWordLength = 9;
inline constexpr int kNatKeepAliveSeconds = 120;

// Shifting makes the stored order little-endian on any host: 0x01020304 becomes the bytes 04 03 02
// 01.
void BlockPutU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t BlockGetU32(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
         std::uint32_t{in[3]} << 24;
}

// The callbacks get no pointer to their engine, so they look the connection up here at the time of
// the answer. With no current connection the answer is dropped.
CPXConnection* Owner() {
  return CurrentServiceConnection();
}

// The library's slots for the engines.
void DataConnected(int status, int) {
  if (CPXConnection* c = Owner()) c->Stats().OnConnectAnswer(status);
}
void DataLost() {
  if (CPXConnection* c = Owner()) c->Stats().OnModuleLost();
}
void DataWritten(int status, int, int tag) {
  if (CPXConnection* c = Owner()) c->Stats().OnWriteAnswer(status, tag);
}
void DataRead(int status, int error, int tag, const std::uint8_t* data, int length) {
  if (CPXConnection* c = Owner()) c->Stats().OnReadAnswer(status, error, tag, data, length);
}
void LadderDone(int status, int error, int query) {
  if (CPXConnection* c = Owner()) c->Ladder().OnAnswer(status, error, query);
}
void FriendsLoggedIn(int status, int) {
  if (CPXConnection* c = Owner()) c->Friends().OnConnectResult(status);
}
void FriendRemoved(int status, int, const char* name) {
  if (CPXConnection* c = Owner()) c->Friends().OnRemoved(status, name);
}
void FriendUpdated(const char* name, std::int32_t, const char* group, std::int32_t, int,
                   const char*) {
  if (CPXConnection* c = Owner()) c->Friends().OnUpdate(name, group);
}
// The empty handlers fill callback slots whose answers change nothing in the engines.
void FriendsIgnoreAnswer(int, int) {}
void FriendsIgnoreName(int, int, const char*) {}
void FriendsPager(const char*, const char*, const char*) {}
void FriendsPeer(const char*, const std::uint8_t*, int) {}
void FriendsSearch(int, int, const char*, std::int32_t, const char*) {}
void FriendsDetails(int, int, const char*, const char*, const char*) {}

void ChatRaw(const char*, const char* line) {
  if (CPXConnection* c = Owner()) c->Chat().OnRawLine(line);
}
void ChatConnected() {
  if (CPXConnection* c = Owner()) c->Chat().OnConnected();
}
void ChatGroupJoin(const char* nick, int, int) {
  if (CPXConnection* c = Owner()) c->Chat().OnGroupJoin(nick);
}
void ChatGroupLine(const char*, const char* name, int, int, const char* text, int, int, int, int,
                   const char*) {
  if (CPXConnection* c = Owner()) c->Chat().OnLine(ChatLineKind::kGroup, name, text);
}
void ChatPrivateLine(const char*, const char* name, const char* text, int, int, int, int,
                     const char*) {
  if (CPXConnection* c = Owner()) c->Chat().OnLine(ChatLineKind::kPrivate, name, text);
}
void ChatPrivateAction(const char*, const char* name, const char* text, int, int, int, int,
                       const char*) {
  if (CPXConnection* c = Owner()) c->Chat().OnLine(ChatLineKind::kAction, name, text);
}
void ChatIgnoreText(const char*) {}
void ChatIgnoreQuit(const char*, const char*) {}
void ChatIgnoreLeave(const char*, int, int, const char*) {}
void ChatIgnoreMembers(int, int, const char* const*, int) {}
void ChatIgnoreGroupAction(const char*, const char*, int, int, const char*, int, int, int, int,
                           const char*) {}
void ChatIgnoreAway(const char*, const char*) {}

void NatDatagram(int, void*, const std::uint8_t* data, int length,
                 const PxNatAddress* destination) {
  // A NAT datagram goes out through the shared UDP layer, and is dropped while that layer is
  // closed. The address arrives in host order and is turned to network order for CInetAddr; the
  // port is passed as it is.
  if (destination == nullptr || data == nullptr || length <= 0) return;
  UdpMuxLayer& layer = TheUdpMuxLayer();
  if (!layer.IsOpen()) return;
  CInetAddr to;
  to.SetAddress(htonl(destination->address), destination->port);
  layer.SendRaw(data, length, to);
}
void NatResult(int clientId, std::int32_t result, void*, const PxNatAddress* answer) {
  if (CPXConnection* c = Owner())
    c->Nat().OnResult(clientId, result, answer != nullptr ? answer->port : 0);
}

// Zero is drawn again because CPSEngine reads a writerId_ of 0 as "not drawn yet".
std::uint32_t DrawWriterId() {
  std::random_device device;
  std::uint32_t id = 0;
  while (id == 0)
    id = device();
  return id;
}

}  // namespace

// The engine base.

bool CEngine::Start() {
  // State 1 means connected but not yet confirmed; OnConnectResult raises it to 2. When Connect
  // fails, state_ stays as it was and no callbacks are registered, yet the result is true all the
  // same.
  if (Connect()) {
    state_ = 1;
    RegisterCallbacks();
  }
  return true;
}

void CEngine::Stop() {
  Disconnect();
  state_ = 0;
}

void CEngine::OnConnectResult(int result) {
  if (result == kPxAnswerOk) {
    state_ = 2;
    return;
  }
  // A refused connection is torn down and tried again at once, which leaves state_ at 1, or at 0
  // when the new Connect fails.
  Stop();
  Start();
}

bool CEngine::Poll() {
  // A stopped engine is not pumped and does not restart from here; it needs a call of Start. For a
  // running one, a Pump result of 0 means the module is lost and leads to a full restart.
  if (state_ == 0) return false;
  const int result = Pump();
  if (result == 0) {
    Stop();
    Start();
  }
  return result == 1;
}

// The stored block.

// The record inside the block is the plain 164-byte record, little-endian,
// each field at its aligned place: five rating rows of seven 16-bit values
// (0-69), entryCount (70), state (71), text17 (72-88), chatPresence (89),
// chatName (90-99), status (100), stat1 (102), stat2 (104), stat3 (106), port
// (108), value (112) and extra (116-163). Reader and writer use this one form.
namespace {

constexpr int kRecordEntryCount = 70;
constexpr int kRecordState = 71;
constexpr int kRecordText17 = 72;
constexpr int kRecordChatPresence = 89;
constexpr int kRecordChatName = 90;
constexpr int kRecordStatus = 100;
constexpr int kRecordStat1 = 102;
constexpr int kRecordStat2 = 104;
constexpr int kRecordStat3 = 106;
constexpr int kRecordPort = 108;
constexpr int kRecordValue = 112;
constexpr int kRecordExtra = 116;
// Ties the last field to the record size: 116 + 48 = 164.
static_assert(kRecordExtra + 48 == kStoredRecordSize);

void BlockPutU16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t BlockGetU16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

// The order of these pointers is the stored order of a row. Reader and writer both go through it,
// so a change here changes the meaning of blocks already stored.
std::array<std::uint16_t*, 7> RowValues(RatingEntry& e) {
  return {&e.rating,      &e.winsWhite,  &e.winsBlack, &e.lossesWhite,
          &e.lossesBlack, &e.drawsWhite, &e.drawsBlack};
}

}  // namespace

bool WriteStoredBlock(const ProvisionalGame& game, const PlayerInfoRecord& record,
                      std::uint32_t writerId, std::uint8_t (&out)[kStoredBlockSize]) {
  // Bytes that no field covers, such as record byte 107 after the one-byte stat3, go out as zero
  // instead of stack contents.
  std::memset(out, 0, sizeof out);
  BlockPutU32(out, static_cast<std::uint32_t>(game.colourFlag));
  BlockPutU32(out + 4, static_cast<std::uint32_t>(game.category));
  BlockPutU32(out + 8, static_cast<std::uint32_t>(game.rating));
  BlockPutU32(out + 12, static_cast<std::uint32_t>(game.gameId));
  std::uint8_t* r = out + kStoredRecordOffset;
  // RowValues hands out writable pointers, so the const record is copied first.
  PlayerInfoRecord copy = record;
  for (std::size_t row = 0; row < copy.entries.size(); ++row) {
    const auto values = RowValues(copy.entries[row]);
    // Rows are 14 bytes apart and values 2 bytes: value 3 of row 2 lands at 14 * 2 + 2 * 3 = 34.
    for (std::size_t k = 0; k < values.size(); ++k)
      BlockPutU16(r + 14 * row + 2 * k, *values[k]);
  }
  r[kRecordEntryCount] = record.entryCount;
  r[kRecordState] = record.state;
  std::memcpy(r + kRecordText17, record.text17, sizeof record.text17);
  // The last byte of both texts is forced to zero, so the stored form is terminated even when the
  // array in memory is not.
  r[kRecordText17 + sizeof record.text17 - 1] = 0;
  r[kRecordChatPresence] = record.chatPresence;
  std::memcpy(r + kRecordChatName, record.chatName, sizeof record.chatName);
  r[kRecordChatName + sizeof record.chatName - 1] = 0;
  BlockPutU16(r + kRecordStatus, record.status);
  BlockPutU16(r + kRecordStat1, record.stat1);
  BlockPutU16(r + kRecordStat2, record.stat2);
  r[kRecordStat3] = record.stat3;
  BlockPutU32(r + kRecordPort, record.port);
  BlockPutU32(r + kRecordValue, static_cast<std::uint32_t>(record.value));
  std::memcpy(r + kRecordExtra, record.extra.data(), record.extra.size());
  BlockPutU32(out + kStoredWriterOffset, writerId);
  return true;
}

bool ReadStoredBlock(const std::uint8_t* data, int length, ProvisionalGame& game,
                     PlayerInfoRecord& record, std::uint32_t& writerId) {
  // Only a block of the exact size is read. The record is built in a local and the outputs are set
  // after the last check, so a refused block leaves the caller's values as they were.
  if (data == nullptr || length != kStoredBlockSize) return false;
  const std::uint8_t* r = data + kStoredRecordOffset;
  // A count above the number of rating rows refuses the whole block.
  if (r[kRecordEntryCount] > kRatingEntries) return false;
  PlayerInfoRecord read;
  for (std::size_t row = 0; row < read.entries.size(); ++row) {
    const auto values = RowValues(read.entries[row]);
    for (std::size_t k = 0; k < values.size(); ++k)
      *values[k] = BlockGetU16(r + 14 * row + 2 * k);
  }
  read.entryCount = r[kRecordEntryCount];
  read.state = r[kRecordState];
  std::memcpy(read.text17, r + kRecordText17, sizeof read.text17);
  read.text17[sizeof read.text17 - 1] = 0;
  read.chatPresence = r[kRecordChatPresence];
  std::memcpy(read.chatName, r + kRecordChatName, sizeof read.chatName);
  read.chatName[sizeof read.chatName - 1] = 0;
  read.status = BlockGetU16(r + kRecordStatus);
  read.stat1 = BlockGetU16(r + kRecordStat1);
  read.stat2 = BlockGetU16(r + kRecordStat2);
  read.stat3 = r[kRecordStat3];
  read.port = BlockGetU32(r + kRecordPort);
  read.value = static_cast<std::int32_t>(BlockGetU32(r + kRecordValue));
  std::memcpy(read.extra.data(), r + kRecordExtra, read.extra.size());
  game.colourFlag = static_cast<std::int32_t>(BlockGetU32(data));
  game.category = static_cast<std::int32_t>(BlockGetU32(data + 4));
  game.rating = static_cast<std::int32_t>(BlockGetU32(data + 8));
  game.gameId = static_cast<std::int32_t>(BlockGetU32(data + 12));
  writerId = BlockGetU32(data + kStoredWriterOffset);
  record = read;
  return true;
}

void CountProvisionalLoss(const ProvisionalGame& game, PlayerInfoRecord& record) {
  // The loss goes to the row of the game's category, and a category outside the rows is ignored.
  // The colour flag chooses between the white and black counters.
  if (game.category < 0 || game.category >= kRatingEntries) return;
  RatingEntry& row = record.entries[static_cast<std::size_t>(game.category)];
  if (game.colourFlag != 0)
    ++row.lossesWhite;
  else
    ++row.lossesBlack;
  // The game's own rating replaces the row's, held to 16 bits: -20 is stored as 0 and 70000 as
  // 65535.
  row.rating = static_cast<std::uint16_t>(std::clamp(game.rating, 0, 0xFFFF));
}

// Stored statistics.

bool CPSEngine::Connect() {
  // Pump returns 0 while this flag is set, so leaving it set would make Poll restart the engine
  // again and again.
  moduleLost_ = false;
  return pxDataOpen(owner_.Identity().gameIdentifier.c_str(), 0, 0);
}

void CPSEngine::Disconnect() {
  pxDataClose();
  // With the id at zero, a late answer to the closed session's request matches nothing.
  requestId_ = 0;
  inFlight_ = false;
}

void CPSEngine::RegisterCallbacks() {
  pxDataSetCallback1(DataConnected);
  pxDataSetCallback2(DataLost);
  pxDataSetCallback3(DataWritten);
  pxDataSetCallback4(DataRead);
}

bool CPSEngine::SendRead() {
  requestId_ = pxDataRead(owner_.Identity().gameIdentifier.c_str(), 0, 0, owner_.nickname);
  // An id of zero means the read was not taken; inFlight_ then stays false and a later Pump may
  // try again.
  inFlight_ = requestId_ != 0;
  return inFlight_;
}

int CPSEngine::Pump() {
  // OnModuleLost has no part in the restart itself: the loss is seen here, and Poll does the
  // stopping and starting.
  if (moduleLost_) return 0;
  const bool pumped = pxDataPump(kEnginePumpDrain, kEnginePumpDispatch);
  const std::uint32_t now = now_ != nullptr ? now_() : owner_.Front().Timers().Now();
  // Retries a failed read until one has succeeded, and not before more than kStatsRetryMs have
  // passed since the failure that OnReadAnswer noted.
  if (state_ == 2 && !recordRead_ && !inFlight_ && now - lastFailure_ > kStatsRetryMs) SendRead();
  return pumped ? 1 : 0;
}

void CPSEngine::OnConnectAnswer(int status) {
  OnConnectResult(status);
  // OnConnectResult may just have restarted the engine after a refusal; a read makes sense only on
  // a confirmed connection.
  if (state_ != 2) return;
  // The id is drawn once and kept through reconnects, so all blocks this engine writes carry the
  // same one.
  if (writerId_ == 0) writerId_ = DrawWriterId();
  SendRead();
}

void CPSEngine::OnReadAnswer(int status, int error, int requestId, const std::uint8_t* data,
                             int length) {
  // A player new to the service has nothing stored: that read found the
  // (empty) record, and the write that follows makes it.
  const bool absent = status != kPxAnswerOk && error == kPxNoSuchData;
  // The id must match the open request, which keeps out answers to earlier ones. Zero is excluded
  // because requestId_ is zero when nothing is open.
  if ((status == kPxAnswerOk || absent) && requestId == requestId_ && requestId != 0) {
    recordRead_ = true;
    // Cleared before WriteStats, which refuses to send while a request is open.
    requestId_ = 0;
    // Data of another length is not applied; the own record stays as it is and the write below
    // stores it.
    if (length == kStoredBlockSize) ApplyStoredData(data, length);
    inFlight_ = false;
    WriteStats();
    return;
  }
  // The failure time starts the wait after which Pump reads again.
  lastFailure_ = now_ != nullptr ? now_() : owner_.Front().Timers().Now();
  if (requestId == requestId_) requestId_ = 0;
  inFlight_ = false;
}

bool CPSEngine::WriteStats() {
  // Reads and writes share requestId_, so one request is open at a time. A call during a read
  // sends nothing; the write that follows a successful read then carries the current provisional_.
  if (state_ != 2 || requestId_ != 0) return false;
  std::uint8_t block[kStoredBlockSize];
  if (!WriteStoredBlock(provisional_, owner_.ownRecord, writerId_, block)) return false;
  requestId_ = pxDataWrite(owner_.Identity().gameIdentifier.c_str(), 0, 0, block, kStoredBlockSize);
  return requestId_ != 0;
}

void CPSEngine::OnWriteAnswer(int status, int requestId) {
  if (status == kPxAnswerOk && requestId == requestId_ && requestId != 0) {
    requestId_ = 0;
    ReportStored();
    return;
  }
  // An answer that did not complete the open write leads to a new write, built from the values of
  // this moment. Before the record has been read nothing is written again, so unread stored data
  // is not replaced.
  if (recordRead_) {
    requestId_ = 0;
    WriteStats();
  }
}

void CPSEngine::ReportStored() {
  // Set before publishing, so that the published record carries it.
  owner_.ownRecord.entryCount = 1;
  owner_.PublishOwnRecord();
  if (INetMenuInterface* observer = owner_.Front().Observer()) observer->CopyProfileToUser();
}

void CPSEngine::ApplyStoredData(const std::uint8_t* block, int length) {
  // The game and writer id inside the block are read but not taken over: provisional_ and
  // writerId_ belong to this session.
  ProvisionalGame ignored;
  PlayerInfoRecord record;
  std::uint32_t writer = 0;
  if (!ReadStoredBlock(block, length, ignored, record, writer)) return;
  std::memset(record.text17, 0, sizeof record.text17);
  // The chat presence and name are this session's, not the stored ones.
  record.chatPresence = owner_.ownRecord.chatPresence;
  std::memcpy(record.chatName, owner_.ownRecord.chatName, sizeof record.chatName);
  owner_.ownRecord = record;
  owner_.PublishOwnRecord();
}

std::uint32_t CPSEngine::SetGameResult(std::int32_t colourFlag, std::int32_t category,
                                       std::int32_t rating, std::int32_t gameId) {
  // Starting another game while one is still provisional counts the earlier one as lost. With game
  // 41 held, a call for 42 adds the loss to 41's category first, and so does a call with id 0; a
  // second call for 41 just replaces the values. With id 0 held, nothing is counted.
  if (provisional_.gameId != 0 && gameId != provisional_.gameId) {
    CountProvisionalLoss(provisional_, owner_.ownRecord);
    owner_.PublishOwnRecord();
  }
  provisional_ = {colourFlag, category, rating, gameId};
  // The block goes out at once with the game inside it, unless a request is open or the connection
  // is not confirmed.
  WriteStats();
  return writerId_;
}

// Ladder queries.

bool CLadderSystemQueryEngine::Connect() {
  return pxLadderInit();
}

void CLadderSystemQueryEngine::Disconnect() {
  entries_.clear();
  pxDataClose();
}

int CLadderSystemQueryEngine::Pump() {
  return pxLadderPump(kEnginePumpDrain, kEnginePumpDispatch) ? 1 : 0;
}

void CLadderSystemQueryEngine::RegisterCallbacks() {
  pxLadderSetCallback(LadderDone);
}

void CLadderSystemQueryEngine::AddPlayer(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  Entry entry;
  entry.name = name;
  const char* const names[1] = {name};
  // One query for each of the five rating rows. Number n is kept in slot n - 1, and that slot is
  // also the rating row its answer fills: query 3 fills entries[2]. A step that fails skips its
  // own row alone.
  for (int n = 1; n <= 5; ++n) {
    if (!pxDataOpen(owner_.Identity().gameIdentifier.c_str(), 0, n)) continue;
    if (!pxLadderSetNames(names, 1, 1, 0)) continue;
    const int query = pxLadderSendQuery();
    if (query == 0) continue;
    entry.queries[static_cast<std::size_t>(n - 1)] = query;
    ++entry.open;
  }
  // An entry without open queries would never be erased, since ClearQuery removes one when its
  // last answer arrives.
  if (entry.open > 0) entries_.push_back(std::move(entry));
}

int CLadderSystemQueryEngine::QueryIndexOf(int queryId) const {
  // 255 stands for "not found". Zero is turned away first because it marks a slot whose query is
  // answered.
  if (queryId == 0) return 255;
  for (const Entry& entry : entries_)
    for (int i = 0; i < 5; ++i)
      if (entry.queries[static_cast<std::size_t>(i)] == queryId) return i;
  return 255;
}

bool CLadderSystemQueryEngine::ClearQuery(int queryId, std::string* name) {
  if (queryId == 0) return false;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    for (int& query : it->queries) {
      if (query != queryId) continue;
      query = 0;
      // True comes with the player's last answer alone. With five queries open, four calls return
      // false and the fifth hands out the name and erases the entry.
      if (--it->open > 0) return false;
      if (name != nullptr) *name = it->name;
      entries_.erase(it);
      // Returning straight away matters, because the erase has made the iterator and the query
      // reference invalid.
      return true;
    }
  }
  return false;
}

void CLadderSystemQueryEngine::OnAnswer(int status, int, int queryId) {
  if (status != kPxAnswerOk) {
    owner_.Status(89, 8);
    return;
  }
  // Looked up before ClearQuery sets the slot to zero, after which the row could no longer be
  // found.
  const int row = QueryIndexOf(queryId);
  int count = 0;
  if (!pxLadderGetRowCount(queryId, &count)) return;
  // The reported count bounds the walk as well as pxLadderNextRow does. An id that belongs to no
  // entry gives row 255, and no result row is read.
  for (bool more = count > 0 && pxLadderFirstRow(queryId, 0); more && row != 255 && count-- > 0;
       more = pxLadderNextRow(queryId)) {
    char alias[kPxLadderValueLength + 1] = {};
    if (!pxLadderGetText(queryId, "ALIAS", alias)) continue;
    CLPlayer* player = owner_.PlayerByName(alias);
    // The player may have left the list since the query was sent.
    if (player == nullptr) continue;
    static const char* const kColumns[7] = {"RATING",     "WON_WHITE",  "WON_BLACK", "LOST_WHITE",
                                            "LOST_BLACK", "DRAW_WHITE", "DRAW_BLACK"};
    std::int32_t values[7] = {};
    for (int i = 0; i < 7; ++i)
      pxLadderGetLong(queryId, kColumns[i], &values[i]);
    RatingEntry& entry = player->record.entries[static_cast<std::size_t>(row)];
    // In the fifth row a rating that is already set is kept, together with its counters.
    if (row == 4 && entry.rating != 0) continue;
    const auto u16 = [](std::int32_t v) {
      return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF));
    };
    // A rating of 0 becomes kServiceStartRating; the other values are held to 16 bits, so 70000
    // becomes 65535.
    entry.rating = values[0] == 0 ? kServiceStartRating : u16(values[0]);
    entry.winsWhite = u16(values[1]);
    entry.winsBlack = u16(values[2]);
    entry.lossesWhite = u16(values[3]);
    entry.lossesBlack = u16(values[4]);
    entry.drawsWhite = u16(values[5]);
    entry.drawsBlack = u16(values[6]);
  }
  std::string name;
  // The announcements wait until all queries of the player are answered, so observers are not told
  // once per row.
  if (ClearQuery(queryId, &name)) {
    if (CLPlayer* player = owner_.PlayerByName(name.c_str())) {
      player->record.entryCount = 1;
      owner_.Event(1003, player->id);
      const std::int32_t session = owner_.sessions.FindSessionOfPlayer(player->name);
      if (session != -1) owner_.Event(1006, session);
      if (player->id == owner_.OwnPlayerId()) {
        // The own player's ladder rows replace those in ownRecord, which is the record WriteStats
        // stores.
        owner_.ownRecord.entries = player->record.entries;
        owner_.ownRecord.entryCount = 1;
        owner_.PublishOwnRecord();
        if (INetMenuInterface* observer = owner_.Front().Observer()) observer->UploadPlayerStats();
      }
    }
  }
  // Comes last because the rows above are read from this result.
  pxLadderReleaseResult(queryId);
}

// Chat.

bool ChatLineFrame(ChatLineKind kind, const char* text, std::vector<std::uint8_t>& frame,
                   int& targetKind) {
  frame.clear();
  if (text == nullptr) return false;
  // Turns a received chat line into the frame a game message would have. Group lines go to the
  // others, private lines and actions to one player.
  const std::size_t length = std::strlen(text);
  targetKind = kind == ChatLineKind::kGroup ? kKindOthers : kKindOne;
  // Five bytes: the type, then four zeros.
  const auto header = [&frame](std::uint8_t type) { frame = {type, 0, 0, 0, 0}; };
  if (kind != ChatLineKind::kAction) {
    header(kMsgChat);
    // The terminator is part of the payload: "hi" gives 5 + 3 = 8 bytes.
    frame.insert(frame.end(), text, text + length + 1);
    return true;
  }
  // An action begins with a nine-character word that names the message; a shorter line cannot hold
  // one.
  if (length < static_cast<std::size_t>(kActionWordLength)) return false;
  // The blank between the word and its text belongs to neither: the
  // receivers read the text from its first number.
  const char* rest = text + kActionWordLength;
  if (*rest == ' ') ++rest;
  if (std::strncmp(text, "challenge", 9) == 0) {
    header(kMsgChallenge);
    frame.resize(kGameFrameHeader + kChallengePayload, 0);
    // At most 511 bytes are copied into the zero-filled 512, so the payload always ends in a zero.
    const std::size_t copied = std::min(std::strlen(rest), std::size_t{kChallengePayload - 1});
    std::memcpy(frame.data() + kGameFrameHeader, rest, copied);
    return true;
  }
  if (std::strncmp(text, "clan_invt", 9) == 0) {
    header(kMsgClanInvite);
    frame.resize(kGameFrameHeader + 4, 0);
    // The number travels as text and is put back into four little-endian bytes; text without a
    // number gives 0.
    BlockPutU32(frame.data() + kGameFrameHeader, static_cast<std::uint32_t>(std::atoi(rest)));
    return true;
  }
  // An action with neither of the two words above is taken as a resume-game line.
  header(kMsgResumeGame);
  frame.resize(kGameFrameHeader + kResumePayload, 0);
  const std::size_t copied = std::min(std::strlen(rest), std::size_t{kResumePayload - 1});
  std::memcpy(frame.data() + kGameFrameHeader, rest, copied);
  return true;
}

std::string AlternateChatName(const std::string& name) {
  std::string alternate = name;
  // The first character moves down by one, so "Bob" becomes "Aob". An empty name stays empty.
  if (!alternate.empty()) alternate[0] = static_cast<char>(alternate[0] - 1);
  return alternate;
}

bool IsNicknameClash(const char* line, const char* name) {
  if (line == nullptr || name == nullptr || name[0] == '\0') return false;
  if (std::strncmp(line, "433 ", 4) != 0) return false;
  // "433 <who> <name> Nickname is already in use"
  const std::string text(line);
  // The blank before the name keeps a longer name from matching: "joann" in the line is no clash
  // for "ann".
  const std::string wanted = std::string(" ") + name + " Nickname is already in use";
  return text.find(wanted) != std::string::npos;
}

CChatEngine::CChatEngine(CPXConnection& owner) : owner_(owner) {
  relogTimer_.Init(true, kRelogMs);
  connectTimer_.Init(true, kChatLoginMs);
}

CChatEngine::~CChatEngine() {
  // The front holds pointers to these member timers, so they must be taken off before the engine
  // goes away.
  DisarmBoth();
}

bool CChatEngine::RelogTimer::OnTimer() {
  // The timer only leaves a request. Pump sees it, returns 0, and Poll then restarts the engine
  // outside the timer call.
  owner_.reconnectRequested_ = true;
  return true;
}

void CChatEngine::Arm(CNetworkTimer& timer) {
  // Removing a running timer first keeps it from being registered twice and starts its time anew.
  if (timer.Registered()) owner_.Front().RemoveTimer(timer.Handle());
  owner_.Front().AddTimer(&timer);
}

void CChatEngine::Disarm(CNetworkTimer& timer) {
  if (timer.Registered()) owner_.Front().RemoveTimer(timer.Handle());
}

void CChatEngine::DisarmBoth() {
  Disarm(relogTimer_);
  Disarm(connectTimer_);
}

void CChatEngine::SetChatName(const char* name) {
  CopyBounded(chatName_, name != nullptr ? name : "", sizeof chatName_);
  // The alternate is made from the bounded copy, so both names come from the same text.
  CopyBounded(alternateName_, AlternateChatName(chatName_).c_str(), sizeof alternateName_);
  reconnectRequested_ = false;
  DisarmBoth();
}

void CChatEngine::OnNicknameInUse() {
  // After 3000 ms the timer asks for a reconnect, Poll restarts the engine, and the next login in
  // Pump uses the alternate name because the flag below is set.
  Arm(relogTimer_);
  nicknameClash_ = true;
}

bool CChatEngine::Connect() {
  if (!pxChatCreate(owner_.nickname)) return false;
  // This only creates the client; the connection and login happen in Pump. chatState_ runs from 1
  // (created) through 2 (login sent) and 3 (connection lost) to 4 (destroyed).
  chatState_ = 1;
  return true;
}

void CChatEngine::Disconnect() {
  // Leaving and quitting need a live connection, so they are for state 2. In state 3 Pump has
  // already disconnected, and just the client remains to be destroyed.
  if (chatState_ == 2) {
    pxChatLeaveGroup(owner_.GroupId(), owner_.LobbyServerId(), "");
    pxChatQuit("");
    pxChatDisconnect();
    owner_.SetChatPresence(0);
  }
  if (chatState_ >= 1 && chatState_ <= 3) pxChatDestroy();
  DisarmBoth();
  chatState_ = 4;
}

int CChatEngine::Pump() {
  if (chatState_ == 1) {
    const ServiceServers& servers = owner_.Servers();
    for (int i = 0; i < servers.chatCount; ++i) {
      const ServiceServer& server = servers.chatServers[i];
      if (server.address[0] == '\0' || std::strcmp(server.address, "0.0.0.0") == 0) continue;
      if (!pxChatConnect(server.address, static_cast<std::uint32_t>(server.port) & 0xFFFF))
        continue;
      // The callbacks are in place before the login, so no answer to it is missed.
      pxChatSetCallback1(ChatIgnoreText);
      pxChatSetCallback2(ChatRaw);
      pxChatSetCallback3(ChatIgnoreText);
      pxChatSetCallback4(ChatConnected);
      pxChatSetCallback5(ChatIgnoreQuit);
      pxChatSetCallback6(ChatGroupJoin);
      pxChatSetCallback7(ChatIgnoreLeave);
      pxChatSetCallback8(ChatIgnoreMembers);
      pxChatSetCallback9(ChatGroupLine);
      pxChatSetCallback10(ChatPrivateLine);
      pxChatSetCallback11(ChatIgnoreGroupAction);
      pxChatSetCallback12(ChatPrivateAction);
      pxChatSetCallback13(ChatIgnoreAway);
      const std::string& game = owner_.Identity().gameIdentifier;
      if (nicknameClash_) {
        pxChatLogin(alternateName_, game.c_str(), game.c_str());
        // The alternate name serves for one login. The relog timer then asks for a return to
        // chatName_, unless OnGroupJoin disarms it first.
        nicknameClash_ = false;
        Arm(relogTimer_);
      } else {
        pxChatLogin(chatName_, game.c_str(), game.c_str());
        Arm(connectTimer_);
      }
      chatState_ = 2;
      return 1;
    }
    // No server took the connection; 0 makes Poll restart the engine.
    return 0;
  }
  if (chatState_ != 2) return 1;
  PxChatClient* client = pxChatClient();
  // The client is pumped before IsConnected is asked, so a loss found while pumping counts in this
  // same call.
  const bool alive = client != nullptr && pxChatPump() && client->IsConnected();
  if (alive) {
    if (!reconnectRequested_) return 1;
    reconnectRequested_ = false;
    // chatState_ is still 2 here, so the Stop that follows leaves the group and quits in the
    // regular way.
    return 0;
  }
  if (client != nullptr) pxChatDisconnect();
  DisarmBoth();
  reconnectRequested_ = false;
  const std::uint16_t own = owner_.OwnPlayerId();
  // The loss is reported twice, once with 0xFFFF and once for the own player; OnGroupJoin reports
  // the return in the same two steps.
  owner_.ConnectionEvent(2, 0xFFFF);
  owner_.ConnectionEvent(0, 0xFFFF);
  owner_.ConnectionEvent(2, own);
  owner_.ConnectionEvent(0, own);
  owner_.SetChatPresence(0);
  // State 3 keeps Disconnect from leaving and quitting over a connection that is gone.
  chatState_ = 3;
  return 0;
}

void CChatEngine::OnRawLine(const char* line) {
  // The comparison is with chatName_, so a refusal of the alternate name does not count as a
  // clash.
  if (IsNicknameClash(line, chatName_)) OnNicknameInUse();
}

void CChatEngine::OnConnected() {
  // A finished login leads to joining the lobby group. The engine counts as connected once
  // OnGroupJoin sees its own name.
  pxChatJoinGroup(owner_.GroupId(), owner_.LobbyServerId());
}

void CChatEngine::OnGroupJoin(const char* nick) {
  if (nick == nullptr) return;
  const char* own = owner_.ownRecord.chatName;
  // Joins of other people are ignored. The own name may be either of the two, depending on which
  // login was used.
  if (strcasecmp(nick, own) != 0 && strcasecmp(nick, alternateName_) != 0) return;
  OnConnectResult(kPxAnswerOk);
  owner_.ConnectionEvent(1, 0xFFFF);
  owner_.ConnectionEvent(1, owner_.OwnPlayerId());
  owner_.SetChatPresence(1);
  // A timer left running would ask for a reconnect although the login has succeeded.
  DisarmBoth();
}

void CChatEngine::OnLine(ChatLineKind kind, const char* name, const char* text) {
  // The sender must be a known player, since receivers work with player ids; lines from other
  // names are dropped.
  const std::uint16_t sender = owner_.players.FindIdByName(name != nullptr ? name : "");
  if (sender == 0xFFFF) return;
  std::vector<std::uint8_t> frame;
  int targetKind = kKindOthers;
  if (!ChatLineFrame(kind, text, frame, targetKind)) return;
  // The first frame byte is the message type, and it chooses the receiver.
  CNetworkMessage* receiver = owner_.receivers.LobbyReceiver(frame[0]);
  if (receiver == nullptr) return;
  receiver->SetTargetKind(targetKind);
  receiver->Receive(sender, frame.data(), static_cast<int>(frame.size()));
}

bool CChatEngine::SendGameMessage(CNetworkMessage& message) {
  // The counterpart of ChatLineFrame: a game message becomes a chat line, or a local event where
  // no line is needed.
  if (chatState_ != 2) return false;
  CLPlayer* target = owner_.players.FindById(message.TargetPlayerId());
  const auto inChat = [target] { return target != nullptr && target->record.chatPresence != 0; };
  switch (message.Type()) {
    case kMsgChat: {
      const char* text = reinterpret_cast<const char*>(message.Payload());
      // A chat payload that begins with byte 3 is not text. It raises a connection event here and
      // is not sent.
      const bool marker = message.PayloadLength() > 0 && message.Payload()[0] == 3;
      if (message.TargetKind() != kKindOthers) {
        if (target == nullptr) return false;
        if (marker) {
          owner_.ConnectionEvent(inChat() ? 1 : 0, target->id);
          return true;
        }
        return inChat() && pxChatSayPrivate(target->record.chatName, text);
      }
      if (marker) {
        owner_.ConnectionEvent(1, message.TargetPlayerId());
        return true;
      }
      return pxChatSayGroup(owner_.GroupId(), owner_.LobbyServerId(), text);
    }
    case kMsgChallenge: {
      // A missing target counts as handled, whereas one outside the chat makes the call fail.
      if (target == nullptr) return true;
      if (!inChat()) return false;
      // The text comes from the active session, not from the message's payload.
      std::string line =
          "challenge " + CNetworkInterface::ChallengeText(&owner_.Front().GetActiveSessionInfo());
      // The limit covers the whole line: "challenge " takes 10 of the 512 characters and leaves
      // 502 for the text.
      if (line.size() > static_cast<std::size_t>(kChallengePayload)) line.resize(kChallengePayload);
      return pxChatActionPrivate(target->record.chatName, line.c_str());
    }
    case kMsgClanInvite: {
      if (target == nullptr || message.PayloadLength() < 4) return true;
      const auto clan = static_cast<std::int32_t>(BlockGetU32(message.Payload()));
      if (inChat()) {
        const std::string line = "clan_invt " + std::to_string(clan);
        return pxChatActionPrivate(target->record.chatName, line.c_str());
      }
      // A target outside the chat cannot get the line, so the clan number is kept in its player
      // entry.
      target->statusValue = clan;
      return true;
    }
    case kMsgResumeGame: {
      if (target == nullptr) return false;
      bool all = true;
      // Every chunk becomes a line of its own, cut to 256 characters, of which "resume_gm " takes
      // 10.
      for (int i = 0; i < message.GetChunkCount(); ++i) {
        const char* chunk = reinterpret_cast<const char*>(message.GetChunk(i));
        std::string line = std::string("resume_gm ") + (chunk != nullptr ? chunk : "");
        if (line.size() > static_cast<std::size_t>(kResumePayload)) line.resize(kResumePayload);
        // The send stands before the &&, so later chunks still go out after one has failed.
        all = pxChatActionPrivate(target->record.chatName, line.c_str()) && all;
      }
      return all;
    }
    default:
      return true;
  }
}

// Friends.

bool CFriendsEngine::Connect() {
  // Both lists start empty on each connection and fill again through OnUpdate.
  buddies_.clear();
  ignored_.clear();
  return pxFriendsConnect(0, 0);
}

void CFriendsEngine::Disconnect() {
  pxFriendsDisconnect();
}

int CFriendsEngine::Pump() {
  return pxFriendsPump(kEnginePumpDrain, kEnginePumpDispatch) ? 1 : 0;
}

void CFriendsEngine::RegisterCallbacks() {
  // Slots 1, 3 and 10 lead into the engine; the rest are empty handlers.
  pxFriendsSetCallback1(FriendsLoggedIn);
  pxFriendsSetCallback2(FriendsIgnoreName);
  pxFriendsSetCallback3(FriendRemoved);
  pxFriendsSetCallback4(FriendsPager);
  pxFriendsSetCallback5(FriendsIgnoreName);
  pxFriendsSetCallback6(FriendsPeer);
  pxFriendsSetCallback7(FriendsIgnoreName);
  pxFriendsSetCallback8(FriendsIgnoreAnswer);
  pxFriendsSetCallback9(FriendsIgnoreAnswer);
  pxFriendsSetCallback10(FriendUpdated);
  pxFriendsSetCallback11(FriendsSearch);
  pxFriendsSetCallback12(FriendsDetails);
}

namespace {
bool Holds(const std::vector<std::string>& group, const char* name) {
  // Names compare without regard to case, and a null name is in no list.
  return name != nullptr && std::any_of(group.begin(), group.end(), [name](const std::string& n) {
           return strcasecmp(n.c_str(), name) == 0;
         });
}
}  // namespace

bool CFriendsEngine::IsBuddy(const char* name) const {
  return Holds(buddies_, name);
}

bool CFriendsEngine::IsIgnored(const char* name) const {
  return Holds(ignored_, name);
}

bool CFriendsEngine::MoveTo(const char* name, const char* group, bool inOther) {
  if (state_ != 2) return false;
  // A name already in the other list is changed to the new group instead of added. The local lists
  // do not move here; they follow when OnUpdate brings the answer.
  return inOther ? pxFriendsChange(name, group, 0) : pxFriendsAdd(name, group, 0);
}

bool CFriendsEngine::AddBuddy(const char* name) {
  if (IsBuddy(name)) return true;
  return MoveTo(name, "buddy", IsIgnored(name));
}

bool CFriendsEngine::AddIgnored(const char* name) {
  if (IsIgnored(name)) return true;
  return MoveTo(name, "ignore", IsBuddy(name));
}

bool CFriendsEngine::RemoveBuddy(const char* name) {
  if (!IsBuddy(name) || state_ != 2) return IsBuddy(name);
  return pxFriendsRemove(name);
}

bool CFriendsEngine::RemoveIgnored(const char* name) {
  if (!IsIgnored(name) || state_ != 2) return IsIgnored(name);
  return pxFriendsRemove(name);
}

void CFriendsEngine::AddLocal(std::vector<std::string>& group, int event, const char* name) {
  // A null name, a full list or a name already held changes nothing and tells the observer
  // nothing.
  if (name == nullptr || group.size() >= static_cast<std::size_t>(kFriendsCapacity) ||
      Holds(group, name))
    return;
  // At most 29 characters of the name are kept.
  group.emplace_back(name, strnlen(name, 29));
  if (INetMenuInterface* observer = owner_.Front().Observer())
    observer->OnPlayersChanged(event, 1, reinterpret_cast<std::intptr_t>(name), {});
}

bool CFriendsEngine::RemoveLocal(std::vector<std::string>& group, int event, const char* name) {
  const auto found = std::find_if(group.begin(), group.end(), [name](const std::string& n) {
    return name != nullptr && strcasecmp(n.c_str(), name) == 0;
  });
  // A name that is not in the list is no error, which lets OnRemoved and OnUpdate call this
  // without checking.
  if (found == group.end()) return false;
  group.erase(found);
  if (INetMenuInterface* observer = owner_.Front().Observer())
    observer->OnPlayersChanged(event, 0, reinterpret_cast<std::intptr_t>(name), {});
  return true;
}

void CFriendsEngine::OnRemoved(int status, const char* name) {
  if (status != kPxAnswerOk || name == nullptr) return;
  // The answer does not say which list held the name, so both are tried.
  RemoveBuddyLocal(name);
  RemoveIgnoredLocal(name);
  const std::uint16_t id = owner_.players.FindIdByName(name);
  if (id != 0xFFFF) owner_.Event(1003, id);
}

void CFriendsEngine::OnUpdate(const char* name, const char* group) {
  if (name == nullptr || group == nullptr) return;
  if (std::strcmp(group, "buddy") == 0) {
    // Adding to one list and removing from the other keeps a name from being buddy and ignored at
    // once. Other group names are left alone.
    AddBuddyLocal(name);
    RemoveIgnoredLocal(name);
  } else if (std::strcmp(group, "ignore") == 0) {
    AddIgnoredLocal(name);
    RemoveBuddyLocal(name);
  } else {
    return;
  }
  const std::uint16_t id = owner_.players.FindIdByName(name);
  if (id != 0xFFFF) owner_.Event(1003, id);
}

// NAT.

bool CNATEngine::StartClient() {
  int id = -1;
  if (PxNatStart(&id, NatDatagram, nullptr, NatResult, nullptr) < 0) return false;
  // The id is taken over after a successful start alone; OnResult uses it to recognise this
  // client's answers.
  clientId_ = id;
  return true;
}

bool CNATEngine::Connect() {
  const ServiceServers& servers = owner_.Servers();
  // Without NAT servers the registration is skipped and the client starts directly. Otherwise the
  // servers are tried in order until one accepts, and if none does, no client is started.
  bool accepted = servers.natCount == 0;
  for (int i = 0; i < servers.natCount && !accepted; ++i) {
    PxNatServer server;
    CopyBounded(server.host, servers.natServers[i].address, sizeof server.host);
    server.port = static_cast<std::uint16_t>(servers.natServers[i].port & 0xFFFF);
    accepted = PxNatRegister(&server, 0, owner_.nickname, owner_.Identity().gameIdentifier.c_str(),
                             owner_.Identity().gameKey.c_str(), kNatKeepAliveSeconds) >= 0;
  }
  return accepted && StartClient();
}

void CNATEngine::Disconnect() {
  PxNatStop();
  // No longer matches the stopped client's id, so its late results are ignored.
  clientId_ = -1;
}

int CNATEngine::Pump() {
  return PxNatStep() < 0 ? 0 : 1;
}

void CNATEngine::OnResult(int clientId, std::int32_t result, std::uint16_t answerPort) {
  if (clientId != clientId_) return;
  // A failed attempt is replaced by a new client with a new id, and the port known so far stays.
  if (result < 0) {
    StartClient();
    return;
  }
  gamePort_ = answerPort;
  // The port goes into the own record so that publishing passes it on.
  owner_.ownRecord.port = answerPort;
  owner_.PublishOwnRecord();
}

}  // namespace qv
