/*
 * Keeps a queue of moves and signals both in memory and in a text file, and sends it on one entry
 * at a time: the caller asks what is due, marks it sent and hands in the answer. A change to the
 * queue is saved first and taken into memory only when the save succeeded. Due, MarkSent and
 * OnAnswer share the in-flight flag, the send number and the pause. Load replaces the queue held,
 * so it belongs before the first Add.
 */
#include "competition/cc_outbox.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "online/front/web_codec.h"

namespace qv {

namespace {

constexpr const char* kOutboxHead = "QVCCOUTBOX 1";
constexpr std::size_t kMaxMoveText = 32;
constexpr std::size_t kMaxLine = 80;

// A whole decimal number of at most nine digits, sign allowed.
bool ReadNumber(const std::string& text, int& out) {
  // Ten characters leave room for a sign and nine digits.
  if (text.empty() || text.size() > 10) return false;
  std::size_t at = text[0] == '-' ? 1 : 0;
  if (at == text.size()) return false;
  long value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    value = value * 10 + (text[at] - '0');
  }
  // out can be written even when the answer is false, so a caller has to drop it then.
  out = static_cast<int>(text[0] == '-' ? -value : value);
  return value <= 999999999;
}

// A move text the file can hold: printable, no blank.
bool PlainMove(const std::string& move) {
  // The reader splits a line at blanks, so a blank inside a move would make a sixth word and the
  // whole file would be refused.
  return !move.empty() && move.size() <= kMaxMoveText &&
         std::all_of(move.begin(), move.end(), [](char c) { return c > ' ' && c < 127; });
}

}  // namespace

std::string WriteCCOutbox(const std::vector<CCOutboxEntry>& entries) {
  std::string text = std::string(kOutboxHead) + "\n";
  for (const CCOutboxEntry& e : entries) {
    if (e.kind == CCOutboxEntry::Kind::kMove)
      text += "M " + std::to_string(e.gameId) + " " + std::to_string(e.ply) + " " +
              (e.offerDraw ? "1" : "0") + " " + e.move + "\n";
    else
      text += "S " + std::to_string(e.gameId) + " " + std::to_string(e.event) + "\n";
  }
  return text;
}

bool ReadCCOutbox(const std::string& text, std::vector<CCOutboxEntry>& out) {
  out.clear();
  std::size_t at = 0;
  bool head = true;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // A move line with two nine-digit numbers and a 32-character move has 56 characters, so it
    // fits the limit.
    if (line.size() > kMaxLine) return false;
    if (head) {
      if (line != kOutboxHead) return false;
      head = false;
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> words;
    std::istringstream split(line);
    for (std::string word; split >> word;)
      words.push_back(word);
    CCOutboxEntry e;
    int draw = 0;
    // The word count and the letter together choose the form. A move line with a bad number cannot
    // pass as a signal, which has three words, and ends the reading.
    if (words.size() == 5 && words[0] == "M" && ReadNumber(words[1], e.gameId) &&
        ReadNumber(words[2], e.ply) && ReadNumber(words[3], draw) && (draw == 0 || draw == 1) &&
        e.gameId > 0 && e.ply >= 0 && PlainMove(words[4])) {
      e.kind = CCOutboxEntry::Kind::kMove;
      e.offerDraw = draw == 1;
      e.move = words[4];
    } else if (words.size() == 3 && words[0] == "S" && ReadNumber(words[1], e.gameId) &&
               ReadNumber(words[2], e.event) && e.gameId > 0) {
      e.kind = CCOutboxEntry::Kind::kSignal;
    } else {
      return false;
    }
    if (out.size() >= kCCOutboxMaxEntries) return false;
    out.push_back(std::move(e));
  }
  // Only an empty text gets here with the head line unread, and it counts as an empty outbox.
  return !head || text.empty();
}

CCOutbox::CCOutbox(std::string path) : path_(std::move(path)) {}

bool CCOutbox::Load() {
  entries_.clear();
  // Nothing just read counts as sent, so the first entry can become due again.
  inFlight_ = false;
  std::ifstream in(path_, std::ios::binary);
  if (!in) return true;
  std::ostringstream text;
  text << in.rdbuf();
  return ReadCCOutbox(text.str(), entries_);
}

bool CCOutbox::Save(const std::vector<CCOutboxEntry>& entries) {
  // Written aside and renamed over the old file: a crash leaves one or the other.
  const std::string aside = path_ + ".new";
  {
    // The stream lives in its own block so that the file is closed before it is renamed.
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << WriteCCOutbox(entries);
    // Flushing brings a write error out before the check below. Otherwise a full disk might show
    // only at closing, and a cut file would replace the good one.
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(aside, path_, error);
  return !error;
}

bool CCOutbox::Add(const CCOutboxEntry& entry) {
  if (entries_.size() >= kCCOutboxMaxEntries) return false;
  if (entry.kind == CCOutboxEntry::Kind::kMove && !PlainMove(entry.move)) return false;
  std::vector<CCOutboxEntry> next = entries_;
  next.push_back(entry);
  if (!Save(next)) return false;
  entries_ = std::move(next);
  return true;
}

// An entry on its way counts as well, since it stays in the queue until it is answered.
bool CCOutbox::HasMove(int gameId) const {
  return std::any_of(entries_.begin(), entries_.end(), [gameId](const CCOutboxEntry& e) {
    return e.kind == CCOutboxEntry::Kind::kMove && e.gameId == gameId;
  });
}

bool CCOutbox::HasSignal(int gameId) const {
  return std::any_of(entries_.begin(), entries_.end(), [gameId](const CCOutboxEntry& e) {
    return e.kind == CCOutboxEntry::Kind::kSignal && e.gameId == gameId;
  });
}

const CCOutboxEntry* CCOutbox::Due(std::int64_t nowMs) const {
  if (entries_.empty()) return nullptr;
  // A send whose answer never came is given up on and made again.
  if (inFlight_) return nowMs - sentMs_ >= kCCOutboxAnswerWaitMs ? &entries_.front() : nullptr;
  // The pointer leads into entries_, so it must not be kept past an Add, a Load or an answer that
  // removes the entry.
  return nowMs < nextTryMs_ ? nullptr : &entries_.front();
}

int CCOutbox::MarkSent(std::int64_t nowMs) {
  inFlight_ = !entries_.empty();
  sentMs_ = nowMs;
  // Each send gets a new number, also for the same entry. If send 5 is given up on and made again
  // as 6, a late answer to 5 no longer matches sends_ and is dropped as stale.
  return ++sends_;
}

CCOutbox::Answer CCOutbox::OnAnswer(int firstField, std::int64_t nowMs, CCOutboxEntry* refused,
                                    int send) {
  if (send != kLatestSend && send != sends_) return Answer::kStale;
  if (!inFlight_ || entries_.empty()) return Answer::kRetry;
  inFlight_ = false;
  // -1 is a time-out or a failed request: the host may not have seen it.
  if (firstField == -1 || firstField == -999) {
    // The pause is used first and doubled afterwards, so repeated failures wait 2, 4, 8, 16, 32
    // and then 60 seconds each time.
    nextTryMs_ = nowMs + pauseMs_;
    pauseMs_ = std::min(pauseMs_ * 2, kCCOutboxLastPauseMs);
    return Answer::kRetry;
  }
  std::vector<CCOutboxEntry> rest(entries_.begin() + 1, entries_.end());
  if (!Save(rest)) {
    // Kept until the file says it is gone; sent again, the host lands it once.
    nextTryMs_ = nowMs + pauseMs_;
    return Answer::kRetry;
  }
  // Copied before the queue moves on, and filled for a confirmed entry as well as for a refused
  // one.
  if (refused != nullptr) *refused = entries_.front();
  entries_ = std::move(rest);
  pauseMs_ = kCCOutboxFirstPauseMs;
  // After an answer the next entry is due at once, and the pause starts again from its shortest.
  nextTryMs_ = 0;
  // A first field of 0 counts as a refusal too, and the entry has left the queue either way.
  return firstField > 0 ? Answer::kConfirmed : Answer::kRefused;
}

std::string CCOutboxQuery(const CCOutboxEntry& entry, const std::string& player) {
  WebQuery query;
  query.Text("player", player).Int("gid", entry.gameId);
  if (entry.kind == CCOutboxEntry::Kind::kSignal) return query.Int("event", entry.event).Str();
  query.Text("move", entry.move).Int("ply", entry.ply);
  // Without an offer the field is left out altogether, not sent as 0.
  if (entry.offerDraw) query.Raw("draw=1");
  return query.Str();
}

std::string CCRefusalText(int code) {
  switch (code) {
    case -1:
      return "Time limit expired. Please retry!";
    case -2:
      return "You are not registered to the data base.";
    case -3:
      return "The server does not know this correspondence game or challenge.";
    case -4:
      return "The server refused: it is not your turn, or the game is over.";
    case -5:
      return "The server refused the move: it is not legal in the game's position.";
    case -6:
      return "The server refused: the settings are out of range, or your rating is outside the "
             "challenge's range.";
    case -25:
      return "You have created too many challenges; please wait before creating another.";
    default:
      return "The server refused the request (code " + std::to_string(code) + ").";
  }
}

}  // namespace qv
