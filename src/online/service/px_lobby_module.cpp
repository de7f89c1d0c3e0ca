/*
 * Turns keyed lobby messages into sink_ callbacks and passes requests on to the link table. Handle
 * picks a handler by key; the handler moves the message from the queue into held_ with Take,
 * checks it as an answer through CheckAnswer or AnswerFields, or as an event through EventFields,
 * reads the fields by position and calls its slot if one is set. Field pointers lead into held_
 * and end with the next Take. Ids learned from listings, announcements and new rooms are noted in
 * links_, so that later requests find a link for their server.
 */
#include "online/service/px_lobby_module.h"

#include <cstring>

#include "online/service/px_frame.h"

namespace qv {
namespace {

constexpr std::size_t kLobbyNameLength = 32;
constexpr std::size_t kLobbyShortName = 15;
constexpr std::size_t kLobbyLongText = 131;
constexpr std::size_t kLobbyText = 128;
constexpr std::size_t kGameNamesRead = 1023;

// Shortens an overlong text and accepts it; false only when the element is not a text. FitText
// below refuses an overlong text instead, so choosing between them decides whether a message is
// trimmed or dropped.
bool CutText(const PxList& list, int index, std::size_t limit, std::string& text) {
  if (!list.GetStdString(index, text)) return false;
  if (text.size() > limit) text.resize(limit);
  return true;
}

// On a refusal for length the text already holds the full overlong string, so callers must not use
// it after false.
bool FitText(const PxList& list, int index, std::size_t limit, std::string& text) {
  return list.GetStdString(index, text) && text.size() <= limit;
}

// An optional text: empty when the element is absent.
bool OptionalText(const PxList& list, int index, std::size_t limit, std::string& text) {
  // Cleared first so that an absent element leaves no earlier contents behind. An element that is
  // present but no text still fails.
  text.clear();
  return !list.Item(index) || CutText(list, index, limit, text);
}

std::vector<std::uint8_t> BytesOf(const PxList& list, int index) {
  const PxBinary* binary = list.GetBinaryValue(index);
  return binary ? binary->Bytes() : std::vector<std::uint8_t>();
}

// The data with a zero byte past its end, as the slots hand it over.
std::vector<std::uint8_t> Terminated(const std::vector<std::uint8_t>& data) {
  // The result is never empty, so its data pointer can be dereferenced. Callers pass size minus
  // one: 3 bytes become 4 and are reported as 3.
  std::vector<std::uint8_t> copy(data);
  copy.push_back(0);
  return copy;
}

// Reads [name, flag, address1, address2, data, [ids], valueA, valueB], the last two optional. The
// server is not in the entry and is left for the caller to set. On false the member may be half
// filled and must be discarded.
bool ReadMember(const PxList& entry, std::int32_t group, PxLobbyMember& member) {
  std::uint8_t flag = 0;
  if (!CutText(entry, 0, kLobbyNameLength, member.name) || !entry.GetByte(1, flag) ||
      !CutText(entry, 2, kLobbyLongText, member.address1) ||
      !CutText(entry, 3, kLobbyLongText, member.address2))
    return false;
  member.flag = flag != 0;
  const PxBinary* data = entry.GetBinaryValue(4);
  if (!data) return false;
  member.data = data->Bytes();
  const PxList* ids = entry.GetList(5);
  if (!ids) return false;
  // The listed group comes first: group 7 with [8, 9] gives 7, 8, 9.
  member.ids.assign(1, group);
  for (int i = 0; i < ids->Count(); ++i) {
    std::int32_t id = 0;
    if (!ids->GetInt(i, id)) return false;
    member.ids.push_back(id);
  }
  std::int16_t value = 0;
  // The value is read as a signed short; the cast keeps the bits, so -2 becomes 65534. An absent
  // value becomes 0xFFFF here but 0 for valueB.
  member.valueA = entry.GetShort(6, value) ? static_cast<std::uint16_t>(value) : 0xFFFF;
  member.valueB = entry.GetShort(7, value) ? static_cast<std::uint16_t>(value) : 0;
  member.joined = false;
  return true;
}

}  // namespace

// Group records end at element 13, and room records carry six more. An overlong text among
// elements 1 to 9 rejects the record, while those from 16 on are cut. On false the record may be
// partly filled, and callers drop it.
bool PxReadLobbyRecord(const PxList& list, PxLobbyRecord& r) {
  if (!list.GetShort(0, r.type) || !FitText(list, 1, kLobbyNameLength, r.name) ||
      !list.GetInt(2, r.id) || !list.GetInt(3, r.server) || !list.GetInt(4, r.value4) ||
      !list.GetInt(5, r.flags) || !list.GetShort(6, r.value6) ||
      !FitText(list, 7, kLobbyShortName, r.text7) ||
      !FitText(list, 8, kLobbyLongText, r.description) || !FitText(list, 9, 98, r.gameName))
    return false;
  // Element 10 that is no binary counts as no data.
  r.data = BytesOf(list, 10);
  if (!list.GetInt(11, r.value11) || !list.GetInt(12, r.capacity) || !list.GetInt(13, r.members))
    return false;
  if (r.IsGroup()) return true;
  return list.GetInt(14, r.value14) && list.GetInt(15, r.value15) &&
         CutText(list, 16, kLobbyNameLength, r.version) &&
         CutText(list, 17, kLobbyNameLength, r.text17) &&
         CutText(list, 18, kLobbyLongText, r.text18) && CutText(list, 19, kLobbyLongText, r.text19);
}

// Writes the elements at the positions PxReadLobbyRecord reads, so the two must change together.
PxList PxLobbyRecordList(const PxLobbyRecord& r) {
  PxList list;
  list.AddInt(r.type);
  list.AddStdString(r.name);
  list.AddInt(r.id);
  list.AddInt(r.server);
  list.AddInt(r.value4);
  list.AddInt(r.flags);
  list.AddInt(r.value6);
  list.AddStdString(r.text7);
  list.AddStdString(r.description);
  list.AddStdString(r.gameName);
  list.AddBinary(r.data.data(), r.data.size());
  list.AddInt(r.value11);
  list.AddInt(r.capacity);
  list.AddInt(r.members);
  if (!r.IsGroup()) {
    list.AddInt(r.value14);
    list.AddInt(r.value15);
    list.AddStdString(r.version);
    list.AddStdString(r.text17);
    list.AddStdString(r.text18);
    list.AddStdString(r.text19);
  }
  return list;
}

// Sends only the settings that are given: a negative switch or number, a null pointer or a
// negative length leaves its mask bit clear. switchA 1, switchB 0 and numberD 8 with nothing else
// give [room, 0x20A, 0x4000, 8].
PxList PxRoomSettingsFields(std::int32_t room, const PxRoomSettings& s) {
  std::int32_t mask = 0;
  std::int32_t word = 0;
  if (s.switchA >= 0) {
    mask |= 0x200;
    if (s.switchA) word |= 0x4000;
  }
  if (s.switchB >= 0) {
    mask |= 0x002;
    if (s.switchB) word |= 0x0010;
  }
  if (s.switchC >= 0) {
    mask |= 0x004;
    if (s.switchC) word |= 0x0800;
  }
  if (s.numberD >= 0) mask |= 0x008;
  if (s.numberE >= 0) mask |= 0x010;
  if (s.textF) mask |= 0x020;
  if (s.dataG && s.lengthG >= 0) mask |= 0x040;
  if (s.dataH && s.lengthH >= 0) mask |= 0x400;
  PxList fields;
  fields.AddInt(room);
  fields.AddInt(mask);
  // 0x206 joins the mask bits of the three switches, which share one word. The order below is
  // fixed, since only the mask tells a reader which elements follow.
  if (mask & 0x206) fields.AddInt(word);
  if (mask & 0x008) fields.AddInt(s.numberD);
  if (mask & 0x010) fields.AddInt(s.numberE);
  if (mask & 0x020) fields.AddString(s.textF);
  if (mask & 0x040) fields.AddBinary(s.dataG, static_cast<std::size_t>(s.lengthG));
  if (mask & 0x400) fields.AddBinary(s.dataH, static_cast<std::size_t>(s.lengthH));
  return fields;
}

PxLobbyModule::PxLobbyModule(PxKeyedQueue* queue, std::unique_ptr<PxLobbyLinks> links)
    : queue_(queue), links_(std::move(links)) {}

void PxLobbyModule::SetGameNames(const char* text) {
  gameNames_.clear();
  std::string copy = text ? std::string(text).substr(0, kGameNamesRead) : std::string();
  std::string piece;
  // The added separator ends the last piece, so no step is needed after the loop. "chess|go,
  // chess" gives chess and go; null or a text of separators alone gives an empty set, which Passes
  // takes as no filter.
  for (char ch : copy + '|') {
    if (std::strchr("|;, \t\n", ch)) {
      if (!piece.empty()) gameNames_.insert(piece);
      piece.clear();
    } else {
      piece += ch;
    }
  }
}

bool PxLobbyModule::Login(PxModuleClient* router, const char* gameNames, std::uint8_t value1,
                          std::uint16_t value2) {
  // Null or empty names keep the filter already set, though the request then carries an empty
  // text.
  if (gameNames && gameNames[0]) SetGameNames(gameNames);
  // Kept for the lobby servers' log-ins, which HandleLinkAnswer starts later; this request does
  // not carry them.
  loginValue1_ = value1;
  loginValue2_ = value2;
  PxList names;
  names.AddString(gameNames ? gameNames : "");
  return router && router->SendRequest(kPxLobbyMessage, 0, PxLobbyBody(kPxLobbyKindLogin, names));
}

void PxLobbyModule::Close() {
  held_.reset();
  if (links_) links_->CloseAll();
  loggedIn_ = false;
}

bool PxLobbyModule::Request(std::int32_t target, std::int32_t server, std::int32_t kind,
                            const PxList& fields) {
  return links_ && links_->SendRequest(target, server, kind, 2, fields);
}

bool PxLobbyModule::SendReport(std::int32_t group, std::int32_t server, const PxList& report) {
  return Request(group, server, kPxLobbyKindReport, report);
}

bool PxLobbyModule::RequestToAll(std::int32_t kind, const PxList& fields) {
  return links_ && links_->SendToAll(kind, fields);
}

// Moves the next message under the key into held_. The old one is released first, so field
// pointers from an earlier handler end here. The message leaves the queue even if the handler then
// rejects it.
bool PxLobbyModule::Take(std::uint16_t key) {
  held_.reset();
  if (queue_) held_ = queue_->Take(key);
  return held_ != nullptr;
}

// Accepts [status, [kind, [fields]]]. A failure must carry the error as its first field; a success
// is accepted without any fields, which HandleStatusOnly relies on. The code and error are set
// once the kind matches.
bool PxLobbyModule::CheckAnswer(std::int32_t kind, int& code, std::int32_t& error) const {
  if (!held_ || held_->id != kPxLobbyMessage) return false;
  std::int16_t status = 0;
  if (!held_->body.GetShort(0, status) || (status != kPxSuccess && status != kPxFail)) return false;
  const PxList* answer = held_->body.GetList(1);
  std::int32_t answered = 0;
  if (!answer || !answer->GetInt(0, answered) || answered != kind) return false;
  code = status;
  error = 0;
  if (status == kPxSuccess) return true;
  const PxList* fields = answer->GetList(1);
  return fields && fields->GetInt(0, error);
}

// The offset in first skips the error that leads a failure's fields: with [5] on success it is 0,
// with [16, 5] on failure it is 1, and both read 5.
bool PxLobbyModule::AnswerFields(std::int32_t kind, int& code, std::int32_t& error,
                                 const PxList*& fields, int& first) const {
  if (!CheckAnswer(kind, code, error)) return false;
  fields = held_->body.GetList(1)->GetList(1);
  first = code == kPxSuccess ? 0 : 1;
  return fields != nullptr;
}

// Events have the shape [kind, [fields]], with no status. The pointer leads into held_ and lasts
// until the next Take.
const PxList* PxLobbyModule::EventFields(std::int32_t kind) const {
  std::int32_t code = 0;
  if (!held_ || held_->id != kPxLobbyMessage || !held_->body.GetInt(0, code) || code != kind)
    return nullptr;
  return held_->body.GetList(1);
}

bool PxLobbyModule::Passes(const PxLobbyRecord& record) const {
  return gameNames_.empty() || gameNames_.count(record.gameName) != 0;
}

bool PxLobbyModule::HandleLinkAnswer() {
  int code = 0;
  std::int32_t error = 0;
  const PxList* f = nullptr;
  int first = 0;
  if (!Take(kPxLobbyLinkRequest) || !links_ ||
      !AnswerFields(kPxLobbyLinkRequest, code, error, f, first))
    return false;
  std::int32_t server = 0;
  if (!f->GetInt(first, server)) return false;
  if (code != kPxSuccess) {
    links_->FailPending(server, error);
    return true;
  }
  std::string address;
  std::int32_t port = 0;
  // Success is [server, address, port], hence the fixed positions. The range is tested before the
  // cast to 16 bits, where 65537 would turn into port 1.
  if (!FitText(*f, 1, kLobbyText, address) || !f->GetInt(2, port) || port <= 0 || port > 0xFFFF)
    return false;
  links_->SetLinkAddress(server, address, static_cast<std::uint16_t>(port), loginValue1_ != 0,
                         loginValue2_);
  return true;
}

bool PxLobbyModule::HandleServerDown() {
  if (!Take(19) || !links_) return false;
  const PxList* f = EventFields(19);
  std::int32_t server = 0;
  if (!f || !f->GetInt(0, server)) return false;
  // Failing the queued requests first puts their answers ahead of the records CloseLink posts;
  // CloseLink itself leaves outgoing_ alone.
  links_->FailPending(server, kPxLobbyNoLink);
  links_->CloseLink(server);
  return true;
}

bool PxLobbyModule::HandleServerLogin() {
  if (!Take(kPxLobbyServerLogin) || !links_) return false;
  // Here the status is the message id, not a field: the body is [210, [server]] on success and
  // [210, [error, server]] on failure, so CheckAnswer does not fit.
  if (held_->id != kPxSuccess && held_->id != kPxFail) return false;
  std::int32_t answered = 0;
  const PxList* f = held_->body.GetList(1);
  if (!held_->body.GetInt(0, answered) || answered != kPxLobbyServerLogin || !f) return false;
  if (held_->id == kPxSuccess) {
    std::int32_t server = 0;
    if (!f->GetInt(0, server)) return false;
    links_->LinkUp(server);
    loggedIn_ = true;
    return true;
  }
  std::int32_t error = 0, server = 0;
  if (!f->GetInt(0, error) || !f->GetInt(1, server)) return false;
  links_->FailPending(server, error);
  // A link still waiting for its log-in is in state 1, so CloseLink posts no link-closed record
  // for it, only its ids and, for the last link, the final record.
  links_->CloseLink(server);
  return true;
}

void PxLobbyModule::CheckLost() {
  // Tests the table as it is now: a link made since the last-link record was posted, or a record
  // still to deliver, keeps the lobby.
  if (!links_ || links_->HasIncoming() || links_->LinkCount() > 0) return;
  if (sink_.lost) sink_.lost();
  loggedIn_ = false;
}

bool PxLobbyModule::HandleStatusOnly(std::int32_t kind, void (*slot)(int, int)) {
  int code = 0;
  std::int32_t error = 0;
  if (!Take(static_cast<std::uint16_t>(kind)) || !CheckAnswer(kind, code, error)) return false;
  if (slot) slot(code, error);
  return true;
}

// [value] -> (code, error, value, server)
bool PxLobbyModule::HandleValueAnswer(std::int32_t kind,
                                      void (*slot)(int, int, std::int32_t, std::int32_t)) {
  int code = 0, first = 0;
  std::int32_t error = 0, value = 0;
  const PxList* f = nullptr;
  if (!Take(static_cast<std::uint16_t>(kind)) || !AnswerFields(kind, code, error, f, first) ||
      !f->GetInt(first, value))
    return false;
  if (slot) slot(code, error, value, held_->origin);
  return true;
}

// [name, value] (nameFirst) or [value, name?] -> (code, error, name, value, server)
bool PxLobbyModule::HandleNamedAnswer(std::int32_t kind, bool nameFirst, std::size_t limit,
                                      void (*slot)(int, int, const char*, std::int32_t,
                                                   std::int32_t)) {
  int code = 0, first = 0;
  std::int32_t error = 0, value = 0;
  const PxList* f = nullptr;
  std::string name;
  if (!Take(static_cast<std::uint16_t>(kind)) || !AnswerFields(kind, code, error, f, first))
    return false;
  // With the name first both elements are required; with the value first the name may be missing
  // and is passed as an empty text.
  const bool read = nameFirst ? CutText(*f, first, limit, name) && f->GetInt(first + 1, value)
                              : f->GetInt(first, value) && OptionalText(*f, first + 1, limit, name);
  if (!read) return false;
  // The name lives in this frame, so a callback that needs it later must copy it. The same holds
  // for the texts, data and records the other handlers pass.
  if (slot) slot(code, error, name.c_str(), value, held_->origin);
  return true;
}

// [value, name] -> (code, error, value, server, name)
bool PxLobbyModule::HandleValueNameAnswer(std::int32_t kind,
                                          void (*slot)(int, int, std::int32_t, std::int32_t,
                                                       const char*)) {
  int code = 0, first = 0;
  std::int32_t error = 0, value = 0;
  const PxList* f = nullptr;
  std::string name;
  if (!Take(static_cast<std::uint16_t>(kind)) || !AnswerFields(kind, code, error, f, first) ||
      !f->GetInt(first, value) || !OptionalText(*f, first + 1, kLobbyShortName, name))
    return false;
  if (slot) slot(code, error, value, held_->origin, name.c_str());
  return true;
}

bool PxLobbyModule::HandleLeave() {
  return HandleValueAnswer(kPxLobbyKindLeaveGroup, sink_.groupLeft);
}

bool PxLobbyModule::HandleRefreshFailed() {
  int code = 0, first = 0;
  std::int32_t error = 0, id = 0;
  const PxList* f = nullptr;
  if (!Take(kPxLobbyKindRefresh) || !AnswerFields(kPxLobbyKindRefresh, code, error, f, first) ||
      !f->GetInt(first, id))
    return false;
  if (sink_.refreshFailed) sink_.refreshFailed(kPxFail, error, id);
  return true;
}

bool PxLobbyModule::HandleCreateRoom() {
  int code = 0, first = 0;
  std::int32_t error = 0, room = 0, server = 0;
  const PxList* f = nullptr;
  std::string name;
  if (!Take(kPxLobbyKindCreateRoom) || !AnswerFields(kPxLobbyKindCreateRoom, code, error, f, first))
    return false;
  if (code == kPxSuccess) {
    // Success is [room, name, server]; failure is [error, name], the name optional, and leaves
    // room and server 0.
    if (!f->GetInt(0, room) || !CutText(*f, 1, kLobbyNameLength, name) || !f->GetInt(2, server))
      return false;
    // The server comes from the answer, not from origin. NoteId makes a link record if there is
    // none, which later requests to the room need.
    if (links_) links_->NoteId(room, server);
  } else if (!OptionalText(*f, 1, kLobbyNameLength, name)) {
    return false;
  }
  if (sink_.roomCreated) sink_.roomCreated(code, error, name.c_str(), room, server);
  return true;
}

bool PxLobbyModule::HandleAnswer14() {
  int code = 0, first = 0;
  std::int32_t error = 0, value1 = 0, value2 = 0;
  const PxList* f = nullptr;
  if (!Take(14) || !AnswerFields(14, code, error, f, first) || !f->GetInt(first, value1))
    return false;
  // Success is [value1, value2] and failure [error, value1], so value2 stays 0 on failure.
  if (code == kPxSuccess && !f->GetInt(1, value2)) return false;
  if (sink_.answer14) sink_.answer14(code, error, value1, held_->origin, value2);
  return true;
}

bool PxLobbyModule::HandleAnswer46() {
  int code = 0, first = 0;
  std::int32_t error = 0, value = 0;
  const PxList* f = nullptr;
  if (!Take(46) || !AnswerFields(46, code, error, f, first) || !f->GetInt(first, value))
    return false;
  std::vector<std::uint8_t> data;
  if (code == kPxSuccess) {
    const PxBinary* binary = f->GetBinaryValue(1);
    if (!binary) return false;
    data = Terminated(binary->Bytes());
  }
  // Failure leaves data empty and passes null with length 0. On success the zero byte keeps data
  // non-empty, so even an empty binary passes a real pointer with length 0.
  const int length = data.empty() ? 0 : static_cast<int>(data.size()) - 1;
  if (sink_.answer46)
    sink_.answer46(code, error, data.empty() ? nullptr : data.data(), length, value, held_->origin);
  return true;
}

bool PxLobbyModule::HandleReport() {
  int code = 0, first = 0;
  std::int32_t error = 0, value = 0;
  const PxList* f = nullptr;
  if (!Take(kPxLobbyKindReport) || !AnswerFields(kPxLobbyKindReport, code, error, f, first) ||
      !f->GetInt(first, value))
    return false;
  if (sink_.reportSent) sink_.reportSent(code, error, value);
  return true;
}

bool PxLobbyModule::HandleLinkClosed() {
  if (!Take(kPxLobbyLinkClosed) || !EventFields(kPxLobbyLinkClosed)) return false;
  // The record is consumed but not reported unless a lobby log-in has succeeded since Close or
  // CheckLost last cleared the flag.
  if (!loggedIn_) return false;
  if (sink_.linkClosed) sink_.linkClosed(held_->origin);
  return true;
}

bool PxLobbyModule::HandleEvent6() {
  if (!Take(6) || held_->id != kPxLobbyMessage) return false;
  if (sink_.event6) sink_.event6(held_->origin);
  return true;
}

bool PxLobbyModule::HandleEvent32() {
  const PxList* f = nullptr;
  std::int32_t value = 0;
  if (!Take(32) || !(f = EventFields(32)) || !f->GetInt(0, value)) return false;
  // The list ends at the first element that is no list. A bad entry gives false, but the entries
  // before it have already been reported.
  for (int i = 1; f->GetList(i); ++i) {
    const PxList* entry = f->GetList(i);
    std::string name;
    std::int16_t number = 0;
    if (!CutText(*entry, 0, kLobbyShortName, name) || !entry->GetShort(1, number)) return false;
    if (sink_.event32) sink_.event32(value, held_->origin, name.c_str(), number);
  }
  return true;
}

bool PxLobbyModule::HandleMemberJoined() {
  const PxList* f = nullptr;
  PxLobbyMember m;
  std::uint8_t flag = 0;
  std::int32_t id = 0;
  // The layout differs from a listing entry: one id stands at element 2 in place of a list of ids,
  // which shifts the addresses and data by one.
  if (!Take(kPxLobbyKindMemberJoined) || !(f = EventFields(kPxLobbyKindMemberJoined)) ||
      !CutText(*f, 0, kLobbyNameLength, m.name) || !f->GetByte(1, flag) || !f->GetInt(2, id) ||
      !CutText(*f, 3, kLobbyLongText, m.address1) || !CutText(*f, 4, kLobbyLongText, m.address2))
    return false;
  const PxBinary* data = f->GetBinaryValue(5);
  if (!data) return false;
  m.data = data->Bytes();
  std::int16_t valueB = 0;
  m.valueB = f->GetShort(6, valueB) ? static_cast<std::uint16_t>(valueB) : 0;
  m.flag = flag != 0;
  m.ids.assign(1, id);
  m.server = held_->origin;
  m.valueA = 0xFFFF;
  m.joined = true;
  if (sink_.member) sink_.member(m);
  return true;
}

bool PxLobbyModule::HandleMemberLeft() {
  const PxList* f = nullptr;
  std::string name;
  if (!Take(kPxLobbyKindMemberLeft) || !(f = EventFields(kPxLobbyKindMemberLeft)) ||
      !CutText(*f, 0, kLobbyNameLength, name) || f->Count() < 2)
    return false;
  // One message can name several ids: [name, 5, 9] gives two calls. An element that is no number
  // ends the list without failing the event.
  for (int i = 1; i < f->Count(); ++i) {
    std::int32_t id = 0;
    if (!f->GetInt(i, id)) break;
    if (sink_.memberLeft) sink_.memberLeft(name.c_str(), id, held_->origin);
  }
  return true;
}

// The positions are fixed whatever the flags say: own record at 2, contents at 3, members at 4.
// Unreadable records are passed over, whereas an unreadable member ends the handler with false
// after the earlier callbacks have been made.
bool PxLobbyModule::HandleListing() {
  const PxList* s = nullptr;
  std::int32_t group = 0, flags = 0;
  if (!Take(kPxLobbyKindListing) || !(s = EventFields(kPxLobbyKindListing)) ||
      !s->GetInt(0, group) || !s->GetInt(1, flags))
    return false;
  if (flags & kPxListOwnRecord) {
    const PxList* own = s->GetList(2);
    PxLobbyRecord record;
    if (own && PxReadLobbyRecord(*own, record)) {
      // Noting the id makes sure a link record exists for the record's server, without which
      // SendRequest answers with kPxLobbyNoLink.
      if (links_) links_->NoteId(record.id, record.server);
      if (record.IsGroup() && sink_.listedGroup) sink_.listedGroup(record);
      if (!record.IsGroup() && sink_.listedRoom) sink_.listedRoom(record);
    }
  }
  if (flags & kPxListContents) {
    const PxList* records = s->GetList(3);
    for (int i = 0; records && i < records->Count(); ++i) {
      const PxList* item = records->GetList(i);
      PxLobbyRecord record;
      if (!item || !PxReadLobbyRecord(*item, record)) continue;
      if (links_) links_->NoteId(record.id, record.server);
      if (record.IsGroup() && sink_.group) sink_.group(record);
      if (!record.IsGroup() && sink_.room) sink_.room(record);
    }
  }
  if (flags & kPxListMembers) {
    const PxList* members = s->GetList(4);
    if (!members) return false;
    for (int i = 0; i < members->Count(); ++i) {
      const PxList* entry = members->GetList(i);
      PxLobbyMember member;
      if (!entry || !ReadMember(*entry, group, member)) return false;
      // Records name their own server, but a member entry does not, so the message's origin is
      // used.
      member.server = held_->origin;
      if (sink_.member) sink_.member(member);
    }
  }
  return true;
}

bool PxLobbyModule::HandleAnnounce() {
  const PxList* f = nullptr;
  PxLobbyRecord record;
  if (!Take(kPxLobbyKindAnnounce) || !(f = EventFields(kPxLobbyKindAnnounce)) ||
      !PxReadLobbyRecord(*f, record))
    return false;
  // Noted before the filter, so a room that Passes rejects still keeps its link from counting as
  // idle. Such a room returns true without a callback.
  if (links_) links_->NoteId(record.id, record.server);
  if (record.IsGroup()) {
    if (sink_.group) sink_.group(record);
  } else if (Passes(record)) {
    if (sink_.room) sink_.room(record);
  }
  return true;
}

bool PxLobbyModule::HandleGone() {
  const PxList* f = nullptr;
  std::int32_t id = 0;
  if (!Take(kPxLobbyKindGone) || !(f = EventFields(kPxLobbyKindGone)) || !f->GetInt(0, id))
    return false;
  if (links_) links_->ForgetId(id, held_->origin);
  if (sink_.gone) sink_.gone(id, held_->origin);
  return true;
}

bool PxLobbyModule::HandleGameStart() {
  const PxList* f = nullptr;
  std::int32_t room = 0;
  std::int16_t value = 0;
  std::string textA, textB;
  if (!Take(56) || !(f = EventFields(56)) || !f->GetInt(0, room) || !f->GetBinaryValue(1) ||
      !f->GetShort(2, value) || !CutText(*f, 3, kLobbyLongText, textA) ||
      !CutText(*f, 4, kLobbyLongText, textB))
    return false;
  // The condition above has found the binary, so it can be dereferenced. An empty one still gives
  // a pointer, to the zero byte, with length 0.
  const std::vector<std::uint8_t> data = Terminated(f->GetBinaryValue(1)->Bytes());
  if (sink_.gameStart)
    sink_.gameStart(room, held_->origin, data.data(), static_cast<int>(data.size()) - 1,
                    textA.c_str(), textB.c_str(), value);
  return true;
}

// [value 1, value 2] -> (value 1, server, value 2)
bool PxLobbyModule::HandlePair(std::int32_t kind,
                               void (*slot)(std::int32_t, std::int32_t, std::int32_t)) {
  const PxList* f = nullptr;
  std::int32_t first = 0, second = 0;
  if (!Take(static_cast<std::uint16_t>(kind)) || !(f = EventFields(kind)) || !f->GetInt(0, first) ||
      !f->GetInt(1, second))
    return false;
  if (slot) slot(first, held_->origin, second);
  return true;
}

bool PxLobbyModule::HandleEvent59() {
  const PxList* f = nullptr;
  std::int32_t value = 0;
  std::string name, text1, text2;
  if (!Take(59) || !(f = EventFields(59)) || !f->GetInt(0, value) ||
      !CutText(*f, 1, kLobbyShortName, name) || !OptionalText(*f, 2, kLobbyText, text1) ||
      !OptionalText(*f, 3, kLobbyText, text2))
    return false;
  if (sink_.event59)
    sink_.event59(value, held_->origin, name.c_str(), text1.c_str(), text2.c_str());
  return true;
}

// [value, text]; a text over the limit drops the event.
bool PxLobbyModule::HandleTextEvent(std::int32_t kind,
                                    void (*slot)(std::int32_t, std::int32_t, const char*)) {
  const PxList* f = nullptr;
  std::int32_t value = 0;
  std::string text;
  if (!Take(static_cast<std::uint16_t>(kind)) || !(f = EventFields(kind)) || !f->GetInt(0, value) ||
      !FitText(*f, 1, kLobbyText, text))
    return false;
  if (slot) slot(value, held_->origin, text.c_str());
  return true;
}

bool PxLobbyModule::HandleEvent64() {
  const PxList* f = nullptr;
  std::int32_t value = 0;
  if (!Take(64) || !(f = EventFields(64)) || !f->GetInt(0, value)) return false;
  std::string name;
  // CutText fails past the end or at an element that is no text, which ends the list; with no
  // names there is no callback and the result is still true.
  for (int i = 1; CutText(*f, i, kLobbyShortName, name); ++i)
    if (sink_.event64) sink_.event64(value, held_->origin, name.c_str());
  return true;
}

bool PxLobbyModule::HandleEvent65() {
  const PxList* f = nullptr;
  std::int32_t value = 0;
  if (!Take(65) || !(f = EventFields(65)) || !f->GetInt(0, value)) return false;
  if (sink_.event65) sink_.event65(value, held_->origin);
  return true;
}

bool PxLobbyModule::HandlePlayerData() {
  const PxList* f = nullptr;
  std::string name;
  if (!Take(66) || !(f = EventFields(66)) || !CutText(*f, 0, kLobbyShortName, name) ||
      !f->GetBinaryValue(1))
    return false;
  const std::vector<std::uint8_t>& bytes = f->GetBinaryValue(1)->Bytes();
  const std::vector<std::uint8_t> data = Terminated(bytes);
  if (sink_.playerData)
    sink_.playerData(name.c_str(), bytes.empty() ? nullptr : data.data(),
                     static_cast<int>(bytes.size()));
  return true;
}

bool PxLobbyModule::HandleResultEntry() {
  const PxList* f = nullptr;
  std::string name;
  std::int16_t value = 0;
  if (!Take(69) || !(f = EventFields(69)) || !FitText(*f, 0, kLobbyShortName, name) ||
      !f->GetShort(1, value))
    return false;
  if (sink_.resultEntry) sink_.resultEntry(name.c_str(), value);
  return true;
}

// Fields are [value, code, entries]. On success entries hold [name, [numbers]] pairs, otherwise
// entries is [status]. One bad entry voids the whole set, which is then reported as kPxFail with
// status 65 and no records.
bool PxLobbyModule::HandleResults() {
  const PxList* f = nullptr;
  std::int32_t value = 0;
  std::uint8_t code = 0;
  if (!Take(71) || !(f = EventFields(71)) || !f->GetInt(0, value) || !f->GetByte(1, code))
    return false;
  const PxList* entries = f->GetList(2);
  std::vector<PxLobbyResult> records;
  std::int32_t status = 0;
  int reported = code;
  if (code == kPxSuccess) {
    bool good = entries && entries->Count() > 0;
    for (int i = 0; good && i < entries->Count(); ++i) {
      const PxList* entry = entries->GetList(i);
      const PxList* numbers = entry ? entry->GetList(1) : nullptr;
      std::string name;
      good = numbers && FitText(*entry, 0, kLobbyNameLength, name);
      PxLobbyResult record;
      for (int k = 0; good && k < numbers->Count(); ++k) {
        std::int32_t number = 0;
        good = numbers->GetInt(k, number);
        record.values.push_back(number);
      }
      // Must come before the copy: a name FitText refused is still here at full length. Up to 32
      // characters plus the zero byte are copied, so record.name needs at least 33 bytes.
      if (!good) break;
      std::memcpy(record.name, name.c_str(), name.size() + 1);
      records.push_back(std::move(record));
    }
    if (!good) {
      records.clear();
      reported = kPxFail;
      status = 65;
    }
  } else if (!entries || !entries->GetInt(0, status)) {
    return false;
  }
  if (sink_.results)
    sink_.results(value, reported, status, records.empty() ? nullptr : records.data(),
                  static_cast<int>(records.size()));
  return true;
}

bool PxLobbyModule::HandleEvent106() {
  const PxList* f = nullptr;
  std::string name;
  if (!Take(106) || !(f = EventFields(106)) || !CutText(*f, 0, kLobbyShortName, name)) return false;
  for (int i = 1; f->GetList(i); ++i) {
    std::int32_t a = 0, b = 0;
    if (!f->GetList(i)->GetInt(0, a) || !f->GetList(i)->GetInt(1, b)) return false;
    // The pair is passed in reverse: [3, 8] reaches the callback as 8, 3.
    if (sink_.event106) sink_.event106(name.c_str(), b, a);
  }
  // A call with 0, 0 closes the list, also when there were no entries; a bad entry returns before
  // it.
  if (sink_.event106) sink_.event106(name.c_str(), 0, 0);
  return true;
}

bool PxLobbyModule::HandleEvent151() {
  const PxList* f = nullptr;
  std::int32_t value = 0;
  if (!Take(151) || !(f = EventFields(151)) || !f->GetInt(0, value)) return false;
  for (int i = 1; f->GetList(i); ++i) {
    std::string name;
    std::uint8_t flag = 0;
    if (!CutText(*f->GetList(i), 0, kLobbyNameLength, name) || !f->GetList(i)->GetByte(1, flag))
      return false;
    if (sink_.event151) sink_.event151(value, held_->origin, name.c_str(), flag ? 1 : 0);
  }
  return true;
}

// Hands the message under the key to its handler. Apart from the last-link case, true means the
// message was accepted, whether or not a callback is set. Link answers, server-down notices and
// server log-ins have handlers of their own that are not called from here.
bool PxLobbyModule::Handle(std::uint16_t key) {
  switch (key) {
    case 6:
      return HandleEvent6();
    case kPxLobbyKindLeaveGroup:
      return HandleLeave();
    case kPxLobbyKindRefresh:
      return HandleRefreshFailed();
    case 10:
      return HandleNamedAnswer(10, false, kLobbyShortName, sink_.answer10);
    case kPxLobbyKindCreateRoom:
      return HandleCreateRoom();
    case 14:
      return HandleAnswer14();
    case kPxLobbyKindStartGame:
      return HandleValueAnswer(kPxLobbyKindStartGame, sink_.gameStarted);
    case 17:
      return HandleValueAnswer(17, sink_.answer17);
    case kPxLobbyLinkClosed:
      return HandleLinkClosed();
    case kPxLobbyKindLogin:
      return HandleStatusOnly(kPxLobbyKindLogin, sink_.login);
    case kPxLobbyKindJoinGroup:
      return HandleNamedAnswer(kPxLobbyKindJoinGroup, false, kLobbyText, sink_.groupJoined);
    case kPxLobbyKindJoinRoom:
      return HandleNamedAnswer(kPxLobbyKindJoinRoom, false, kLobbyText, sink_.roomJoined);
    case 27:
      return HandleNamedAnswer(27, true, kLobbyShortName, sink_.answer27);
    case kPxLobbyKindReport:
      return HandleReport();
    case kPxLobbyKindRoomInfo:
      return HandleValueAnswer(kPxLobbyKindRoomInfo, sink_.roomInfoSet);
    case 32:
      return HandleEvent32();
    case kPxLobbyKindRoomData:
      return HandleValueAnswer(kPxLobbyKindRoomData, sink_.roomDataSet);
    case 36:
      return HandleValueNameAnswer(36, sink_.answer36);
    case 40:
      return HandleValueNameAnswer(40, sink_.answer40);
    case 41:
      return HandleValueAnswer(41, sink_.answer41);
    case kPxLobbyKindPlayerInfo:
      return HandleStatusOnly(kPxLobbyKindPlayerInfo, sink_.playerInfoSet);
    case kPxLobbyAllGone:
      // The body is not read; taking the message only clears it from the queue, before CheckLost
      // looks at the table.
      Take(kPxLobbyAllGone);
      CheckLost();
      return true;
    case 45:
      return HandleValueAnswer(45, sink_.answer45);
    case 46:
      return HandleAnswer46();
    case kPxLobbyKindMemberJoined:
      return HandleMemberJoined();
    case kPxLobbyKindMemberLeft:
      return HandleMemberLeft();
    case kPxLobbyKindListing:
      return HandleListing();
    case kPxLobbyKindAnnounce:
      return HandleAnnounce();
    case kPxLobbyKindGone:
      return HandleGone();
    case 56:
      return HandleGameStart();
    case 57:
      return HandlePair(57, sink_.event57);
    case 59:
      return HandleEvent59();
    case 61:
      return HandleTextEvent(61, sink_.event61);
    case 62:
      return HandlePair(62, sink_.matchNumber);
    case 63:
      return HandleTextEvent(63, sink_.event63);
    case 64:
      return HandleEvent64();
    case 65:
      return HandleEvent65();
    case 66:
      return HandlePlayerData();
    case 69:
      return HandleResultEntry();
    case 71:
      return HandleResults();
    case 106:
      return HandleEvent106();
    case 151:
      return HandleEvent151();
    default:
      // Messages with an unlisted key are taken out so they do not stay in the queue; held_ is
      // left as it was.
      if (queue_) queue_->Take(key);
      return false;
  }
}

}  // namespace qv
