// The ladder query module ("ladderquery"): one query at a time is described
// (a name, two words, a filter), submitted as module message 1281, and its
// answer -- a table of named columns and rows of texts -- kept under the
// query's request id until Stop, to be walked row by row.
//
//   request  [1, [N id, S name, N word 1, N word 2, filter, options]]
//   filter   [N kind, kind list]   kinds 1, 7: [S first name, N count]
//                                  kinds 3, 5: [N start, N count]
//                                  others:     [S name, ...]
//   options  [[column names], [sort column, N sort byte], [44-byte items]]
//   answer   module envelope whose inner[1] is the result list
//            [N 1, [N id, N word, [[S column, S type], ...], [[S value, ...], ...]]]
//            and inner[2] the request's tag
//
// Queries submitted before the module is joined wait and go out at the next
// Poll after the join; a module idle for more than 120 seconds is left.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_message.h"

namespace qv {

inline constexpr int kPxLadderRequest = 1281;
inline constexpr int kPxLadderIdleSeconds = 120;
inline constexpr int kPxLadderSendsPerPoll = 24;
inline constexpr std::size_t kPxLadderNameLength = 32;
inline constexpr std::size_t kPxLadderValueLength = 128;

// Table parse results.
enum PxLadderParse {
  kPxLadderParsed = 0,
  kPxLadderMissing = 1,
  kPxLadderDuplicateColumn = 2,
  kPxLadderRowCount = 3,
  kPxLadderFormat = 7,
};

// Field access codes.
enum PxLadderField {
  kPxLadderFieldOk = 0,
  kPxLadderNotANumber = 4,
  kPxLadderNoRow = 5,
  kPxLadderNoColumn = 6,
};

// Errors the done callback reports with status 39.
inline constexpr std::int32_t kPxLadderNotJoined = 55;
inline constexpr std::int32_t kPxLadderMalformed = 64;
inline constexpr std::int32_t kPxLadderUnknownFormat = 63;

struct LadderResultSet {
  std::int32_t requestId = 0;
  std::int32_t word = 0;
  std::vector<std::string> columns;
  std::map<std::string, std::string> types;
  std::vector<std::map<std::string, std::string>> rows;
  std::size_t cursor = 0;  // rows.size() is past the end
};

// Reads the result list into the set; one of PxLadderParse.
int PxParseLadderTable(const PxList& result, LadderResultSet& set);

// What the query needs of the module link.
struct PxLadderPort {
  // Sends module message 1281; the tag of the sent message, 0 when not sent.
  std::function<int(const PxList& body)> send;
  std::function<void()> join;
  std::function<void()> leave;
  std::function<bool()> connected;
  std::function<long long()> seconds;
};

using PxLadderDoneFn = void (*)(int status, int error, int requestId);

class PxLadderQuery {
 public:
  explicit PxLadderQuery(PxLadderPort port) : port_(std::move(port)) {}

  void SetCallback(PxLadderDoneFn done) { done_ = done; }
  void CreateQuery(const std::string& name, std::int32_t word1, std::int32_t word2);
  bool SetNames(const char* const* names, int count, bool byName, bool byRank);
  // The new request id; 0 when the query could not be queued.
  int Submit();
  void Poll();
  void Stop();
  void Leave();

  void JoinAnswer(bool joined);
  void ModuleGone();
  // A module answer with code 1281; false when it was dropped.
  bool HandleAnswer(const PxMessage& message);

  bool RowCount(int id, int& count) const;
  bool SeekRow(int id, int index);
  bool NextRow(int id);
  int GetNumber(int id, const std::string& column, std::int32_t& value) const;
  int GetText(int id, const std::string& column, char (&text)[kPxLadderValueLength + 1]) const;
  void Release(int id) { results_.erase(id); }

  int State() const { return state_; }
  bool HasQuery() const { return query_ != nullptr; }
  int PendingCount() const { return static_cast<int>(pending_.size()); }

 private:
  struct Query {
    std::string name;
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    std::int32_t kind = 3;
    std::int32_t count = 10;
    std::int32_t start = 0;
    std::vector<std::string> names;
  };
  PxList RequestBody(int id) const;
  void Report(int status, int error, int id) const;
  int Field(int id, const std::string& column, const std::string*& value) const;

  PxLadderPort port_;
  PxLadderDoneFn done_ = nullptr;
  std::unique_ptr<Query> query_;
  int state_ = 1;  // 1 idle, 2 joining, 3 joined
  int counter_ = 0;
  long long lastSubmit_ = 0;
  std::map<int, PxList> pending_;
  std::map<int, int> sent_;  // tag -> request id
  std::map<int, LadderResultSet> results_;
};

}  // namespace qv
