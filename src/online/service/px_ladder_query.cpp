/*
 * Builds ladder queries, sends them through the port's callbacks and keeps the parsed answer
 * tables for reading row by row. CreateQuery comes first, then optionally SetNames, then Submit,
 * which sends at once when joined and otherwise starts a join and parks the body in pending_ for
 * Poll. A sent request moves to sent_ under its tag, HandleAnswer matches the tag and stores the
 * table in results_, and the done callback reports the outcome. Reading needs the request id and a
 * cursor on a row.
 */
#include "online/service/px_ladder_query.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "online/service/px_account_module.h"
#include "online/service/px_frame.h"
#include "online/service/px_service_modules.h"

namespace qv {
namespace {

// State() hands these numbers out, and the class starts state_ with a bare 1, so that value must
// stay equal to kIdle.
constexpr int kIdle = 1;
constexpr int kJoining = 2;
constexpr int kJoined = 3;

}  // namespace

// The set may be partly filled when the result is not kPxLadderParsed, so use it only on success.
int PxParseLadderTable(const PxList& result, LadderResultSet& set) {
  std::int32_t format = 0;
  if (!result.GetInt(0, format)) return kPxLadderMissing;
  if (format != 1) return kPxLadderFormat;
  const PxList* body = result.GetList(1);
  if (!body || !body->GetInt(0, set.requestId) || !body->GetInt(1, set.word))
    return kPxLadderMissing;
  const PxList* columns = body->GetList(2);
  const PxList* rows = body->GetList(3);
  if (!columns || !rows) return kPxLadderMissing;
  for (int i = 0; i < columns->Count(); ++i) {
    const PxList* column = columns->GetList(i);
    std::string name, type;
    if (!column || !column->GetStdString(0, name) || !column->GetStdString(1, type))
      return kPxLadderMissing;
    // Names are cut before the duplicate check, so two columns that differ only after their 32nd
    // character count as duplicates.
    name.resize(std::min(name.size(), kPxLadderNameLength));
    type.resize(std::min(type.size(), kPxLadderNameLength));
    if (set.types.count(name)) return kPxLadderDuplicateColumn;
    set.columns.push_back(name);
    set.types[name] = type;
  }
  for (int i = 0; i < rows->Count(); ++i) {
    const PxList* row = rows->GetList(i);
    if (!row) return kPxLadderMissing;
    std::map<std::string, std::string> values;
    std::size_t taken = 0;
    for (int k = 0; k < row->Count() && taken < set.columns.size(); ++k) {
      std::string value;
      if (!row->GetStdString(k, value)) return kPxLadderMissing;
      // A value over the limit ends the row here; the count check fails it.
      if (value.size() > kPxLadderValueLength) break;
      values[set.columns[taken++]] = value;
    }
    // Catches both short and long rows. With 3 columns, a row of 2 values stops at taken 2, and a
    // row of 4 stops at taken 3 while its count is 4.
    if (taken != set.columns.size() || static_cast<std::size_t>(row->Count()) != taken)
      return kPxLadderRowCount;
    set.rows.push_back(std::move(values));
  }
  set.cursor = 0;
  return kPxLadderParsed;
}

// Starts afresh, dropping earlier names and filter: until SetNames is called the query has kind 3,
// start 0 and count 10.
void PxLadderQuery::CreateQuery(const std::string& name, std::int32_t word1, std::int32_t word2) {
  query_ = std::make_unique<Query>();
  query_->name = name.substr(0, kPxLadderNameLength);
  query_->word1 = word1;
  query_->word2 = word2;
}

bool PxLadderQuery::SetNames(const char* const* names, int count, bool byName, bool byRank) {
  if (!query_ || count <= 0 || !names) return false;
  // byRank wins when both flags are set.
  query_->kind = byRank ? 6 : byName ? 4 : 2;
  query_->names.clear();
  for (int i = 0; i < count; ++i)
    query_->names.push_back(std::string(names[i] ? names[i] : "").substr(0, kPxLadderNameLength));
  query_->count = count;
  return true;
}

// Needs a query, which Submit checks. The body is a snapshot, so a later CreateQuery does not
// alter requests already waiting. An unfiltered query carries the filter [3, [0, 10]].
PxList PxLadderQuery::RequestBody(int id) const {
  PxList filterList;
  if (query_->kind == 1 || query_->kind == 7) {
    filterList.AddStdString(query_->names.empty() ? std::string() : query_->names[0]);
    filterList.AddInt(query_->count);
  } else if (query_->kind == 3 || query_->kind == 5) {
    filterList.AddInt(query_->start);
    filterList.AddInt(query_->count);
  } else {
    for (const std::string& name : query_->names)
      filterList.AddStdString(name);
  }
  PxList filter;
  filter.AddInt(query_->kind);
  filter.AddList(filterList);
  PxList options;
  options.AddList(PxList());
  options.AddList(PxList());
  options.AddList(PxList());
  PxList inner;
  inner.AddInt(id);
  inner.AddStdString(query_->name);
  inner.AddInt(query_->word1);
  inner.AddInt(query_->word2);
  inner.AddList(filter);
  inner.AddList(options);
  PxList body;
  body.AddInt(1);
  body.AddList(inner);
  return body;
}

int PxLadderQuery::Submit() {
  if (!query_) return 0;
  // Raised before use, so the first id is 1 and 0 stays free to mean failure. A failed send still
  // uses up its id.
  const int id = ++counter_;
  lastSubmit_ = port_.seconds ? port_.seconds() : 0;
  PxList body = RequestBody(id);
  if (state_ == kJoined) {
    const int tag = port_.send ? port_.send(body) : 0;
    if (tag == 0) return 0;
    sent_[tag] = id;
    return id;
  }
  if (state_ == kIdle) {
    // Set before join() so that a JoinAnswer made from inside the call is not overwritten.
    state_ = kJoining;
    if (port_.join) port_.join();
  }
  if (pending_.count(id)) return 0;
  pending_.emplace(id, std::move(body));
  return id;
}

void PxLadderQuery::Poll() {
  if (state_ != kJoined) return;
  // At most 24 waiting requests go out per call, lowest id first; 30 of them take two calls. A
  // failed send ends the round and keeps that request for the next Poll.
  if (!pending_.empty()) {
    int sent = 0;
    for (auto it = pending_.begin(); it != pending_.end() && sent < kPxLadderSendsPerPoll;) {
      const int tag = port_.send ? port_.send(it->second) : 0;
      if (tag == 0) break;
      sent_[tag] = it->first;
      it = pending_.erase(it);
      ++sent;
    }
    return;
  }
  const long long now = port_.seconds ? port_.seconds() : 0;
  // Counts from the last Submit, not the last answer: 120 seconds still stays, 121 leaves. Without
  // a clock both times are 0 and the module is never left for idleness.
  if (now - lastSubmit_ > kPxLadderIdleSeconds) Leave();
}

void PxLadderQuery::Leave() {
  if (port_.connected && port_.connected() && port_.leave) port_.leave();
  state_ = kIdle;
}

// Drops the query, the waiting requests and all results without reporting them; the state turns
// idle only if the link is connected.
void PxLadderQuery::Stop() {
  query_.reset();
  pending_.clear();
  results_.clear();
  if (port_.connected && port_.connected()) {
    if (port_.leave) port_.leave();
    state_ = kIdle;
  }
}

void PxLadderQuery::Report(int status, int error, int id) const {
  if (done_) done_(status, error, id);
}

void PxLadderQuery::JoinAnswer(bool joined) {
  if (joined) {
    state_ = kJoined;
    return;
  }
  state_ = kIdle;
  std::map<int, PxList> failed;
  // The list is swapped out first, so a done callback may call Submit again without disturbing
  // this loop. As the state is already idle, that Submit starts a new join.
  failed.swap(pending_);
  for (const auto& entry : failed)
    Report(kPxFail, kPxLadderNotJoined, entry.first);
}

// Requests already sent fail too, since their answers can no longer be expected. In sent_ the
// request id is the value, the tag only the key.
void PxLadderQuery::ModuleGone() {
  state_ = kIdle;
  std::map<int, PxList> failed;
  failed.swap(pending_);
  for (const auto& entry : failed)
    Report(kPxFail, kPxLadderNotJoined, entry.first);
  std::map<int, int> sent;
  sent.swap(sent_);
  for (const auto& entry : sent)
    Report(kPxFail, kPxLadderNotJoined, entry.second);
}

bool PxLadderQuery::HandleAnswer(const PxMessage& message) {
  PxModuleAnswer answer;
  std::int32_t tag = 0;
  if (!PxReadModuleAnswer(message, answer) || answer.code != kPxLadderRequest ||
      !answer.inner->GetInt(2, tag))
    return false;
  auto found = sent_.find(tag);
  if (found == sent_.end()) return false;
  int id = found->second;
  // Erased before reporting, so a repeated answer with the same tag is dropped.
  sent_.erase(found);
  int status = answer.status == kPxAnswerOk ? kPxSuccess : kPxFail;
  int error = answer.error;
  if (status == kPxSuccess) {
    const PxList* result = answer.inner->GetList(1);
    LadderResultSet set;
    const int parsed = result ? PxParseLadderTable(*result, set) : kPxLadderMissing;
    if (parsed == kPxLadderParsed) {
      // On success the id reported is the one inside the table; on failure it is the one
      // remembered for the tag.
      id = set.requestId;
      results_.emplace(id, std::move(set));  // a second set for an id is not kept
    } else {
      status = kPxFail;
      error = parsed == kPxLadderMissing  ? kPxLadderMalformed
              : parsed == kPxLadderFormat ? kPxLadderUnknownFormat
                                          : 0;
    }
  }
  Report(status, error, id);
  return true;
}

bool PxLadderQuery::RowCount(int id, int& count) const {
  auto found = results_.find(id);
  if (found == results_.end()) return false;
  count = static_cast<int>(found->second.rows.size());
  return true;
}

bool PxLadderQuery::SeekRow(int id, int index) {
  auto found = results_.find(id);
  if (found == results_.end() || index < 0 ||
      static_cast<std::size_t>(index) >= found->second.rows.size())
    return false;
  found->second.cursor = static_cast<std::size_t>(index);
  return true;
}

// May step just past the last row and still return true. With 2 rows, two calls succeed, after
// which Field gives kPxLadderNoRow and a third call returns false.
bool PxLadderQuery::NextRow(int id) {
  auto found = results_.find(id);
  if (found == results_.end() || found->second.cursor >= found->second.rows.size()) return false;
  ++found->second.cursor;
  return true;
}

// The pointer refers into the stored set and is valid only until Release or Stop removes it.
int PxLadderQuery::Field(int id, const std::string& column, const std::string*& value) const {
  auto found = results_.find(id);
  if (found == results_.end() || found->second.cursor >= found->second.rows.size())
    return kPxLadderNoRow;
  const auto& row = found->second.rows[found->second.cursor];
  auto cell = row.find(column);
  if (cell == row.end()) return kPxLadderNoColumn;
  value = &cell->second;
  return kPxLadderFieldOk;
}

int PxLadderQuery::GetNumber(int id, const std::string& column, std::int32_t& value) const {
  const std::string* text = nullptr;
  const int code = Field(id, column, text);
  if (code != kPxLadderFieldOk) return code;
  // An empty text would pass the end check below and read as 0, so it is refused here.
  if (text->empty()) return kPxLadderNotANumber;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would fail a good
  // number.
  errno = 0;
  const long long number = std::strtoll(text->c_str(), &end, 10);
  // The whole text must be a number within 32 bits: "12x" and "2147483648" are both refused, and
  // value is left unchanged.
  if (*end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
    return kPxLadderNotANumber;
  value = static_cast<std::int32_t>(number);
  return kPxLadderFieldOk;
}

int PxLadderQuery::GetText(int id, const std::string& column,
                           char (&text)[kPxLadderValueLength + 1]) const {
  const std::string* value = nullptr;
  const int code = Field(id, column, value);
  if (code != kPxLadderFieldOk) return code;
  // Leaves room for the terminator: at most 128 characters go into the 129-byte buffer.
  const std::size_t n = std::min(value->size(), kPxLadderValueLength);
  std::memcpy(text, value->data(), n);
  text[n] = '\0';
  return kPxLadderFieldOk;
}

}  // namespace qv
