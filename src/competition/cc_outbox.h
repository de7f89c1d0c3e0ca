// The correspondence outbox: the moves and signals the user made that the
// web host has not confirmed yet, kept in a file of the user folder, so
// that neither quitting, a lost connection nor a change of room loses one.
// An entry is written to the file before it is first sent and leaves it
// only when the host has answered: confirmed (a positive first field) or
// refused (a refusal code, handed back for the user to see). A failed
// request (-1, no answer) keeps it; it is sent again after a pause that
// grows from 2 to 60 seconds; so is a request that got no answer at all
// within two minutes (its answer dropped with the connection, say), and an
// answer that comes after that is not taken for the new one's. The entries
// go one at a time, in the order
// they were made, so a signal never overtakes its game's move. A move
// carries the ply it was made at: the host lands a move that comes twice
// (its first answer lost) once. Pure; the caller sends and says when.
//
// The file: the line "QVCCOUTBOX 1", then one line per entry,
// "M <game> <ply> <draw 0|1> <move>" or "S <game> <event>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct CCOutboxEntry {
  enum class Kind { kMove, kSignal };
  Kind kind = Kind::kMove;
  int gameId = 0;
  int ply = 0;             // moves: the plies before the move
  bool offerDraw = false;  // moves: a draw offered with it
  std::string move;        // moves: the long algebraic text
  int event = 0;           // signals

  bool operator==(const CCOutboxEntry&) const = default;
};

inline constexpr std::size_t kCCOutboxMaxEntries = 1000;
inline constexpr std::int64_t kCCOutboxFirstPauseMs = 2000;
inline constexpr std::int64_t kCCOutboxLastPauseMs = 60000;
// How long a sent entry waits for its answer before it is sent again.
inline constexpr std::int64_t kCCOutboxAnswerWaitMs = 120000;

// The file's text for the entries, and back: false for a text that is not
// an outbox (entries read before the first bad line are kept in out).
std::string WriteCCOutbox(const std::vector<CCOutboxEntry>& entries);
bool ReadCCOutbox(const std::string& text, std::vector<CCOutboxEntry>& out);

class CCOutbox {
 public:
  explicit CCOutbox(std::string path);

  // Reads the file (a missing one is an empty outbox).
  bool Load();
  // Appends the entry and saves; false (and nothing kept) when the file
  // cannot be written or the outbox is full.
  bool Add(const CCOutboxEntry& entry);
  const std::vector<CCOutboxEntry>& Entries() const { return entries_; }
  bool HasMove(int gameId) const;
  bool HasSignal(int gameId) const;

  // The entry to send now: the first one, unless it is on its way (and not
  // waiting longer than kCCOutboxAnswerWaitMs for its answer) or waiting
  // for its pause to end.
  const CCOutboxEntry* Due(std::int64_t nowMs) const;
  // The first entry is on its way; the send's number, for its answer.
  int MarkSent(std::int64_t nowMs);

  static constexpr int kLatestSend = -1;
  enum class Answer { kConfirmed, kRefused, kRetry, kStale };
  // The host's first field for the entry on its way (-1 also for a failed
  // request), answering send number `send` (kLatestSend: whichever is on its
  // way); an answer to an earlier send, given up on, is kStale and changes
  // nothing. refused gets the entry the host answered.
  Answer OnAnswer(int firstField, std::int64_t nowMs, CCOutboxEntry* refused = nullptr,
                  int send = kLatestSend);

 private:
  bool Save(const std::vector<CCOutboxEntry>& entries);

  std::string path_;
  std::vector<CCOutboxEntry> entries_;
  bool inFlight_ = false;
  std::int64_t sentMs_ = 0;
  int sends_ = 0;
  std::int64_t nextTryMs_ = 0;
  std::int64_t pauseMs_ = kCCOutboxFirstPauseMs;
};

// The script and the query (without the verification pair, which the web
// client puts first) an entry is sent with: submitmove with "ply" and, for
// a move that offers a draw, "draw=1"; signalend with the event.
inline constexpr const char* kCCSubmitScript = "requests/correspondance/submitmove.php";
inline constexpr const char* kCCSignalScript = "requests/correspondance/signalend.php";
std::string CCOutboxQuery(const CCOutboxEntry& entry, const std::string& player);

// The text shown for a refusal of the web host's correspondence scripts.
std::string CCRefusalText(int code);

}  // namespace qv
