/*
 * Converts a quiz question to and from a fixed byte layout, prepares it for sending, and collects
 * and sums up the answers. PackQuizAnswers closes gaps between answers and cuts the texts to the
 * field sizes WriteQuizRecord fills, while ReadQuizRecord validates everything it decodes before
 * handing it over. In the answer table, Reset has to come before Store: Store only updates entries
 * that Reset created and judges them against the correct index kept there. Summary then reads
 * those entries, but takes the question and answer texts from the record passed to it.
 */
#include "drills/quiz_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv {
namespace {

constexpr std::size_t kQuestionWidth = 100;
constexpr std::size_t kAnswerWidth = 20;
constexpr std::size_t kAnswersAt = 100;
constexpr std::size_t kCorrectAt = 180;
constexpr std::size_t kSecondsAt = 184;

// Writes no terminator itself: it copies at most width - 1 bytes and relies on the zeroed buffer
// of WriteQuizRecord for the zero that follows.
void PutText(std::uint8_t* out, std::size_t width, const std::string& text) {
  std::memcpy(out, text.data(), std::min(text.size(), width - 1));
}

// Goes through unsigned so that shifting a negative value is well defined; the low byte comes
// first, so 258 becomes 2, 1, 0, 0.
void Put32(std::uint8_t* out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t Get32(const std::uint8_t* in) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
      static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24);
}

// A field's text up to its terminator; false when the field holds none.
bool GetText(const std::uint8_t* in, std::size_t width, std::string& out) {
  // The search stops at the field's width, so a text without a terminator cannot run on into the
  // next field.
  const void* zero = std::memchr(in, 0, width);
  if (zero == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(in),
             static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - in));
  return true;
}

std::string Cut(const std::string& text, std::size_t chars) {
  return text.substr(0, chars);
}

}  // namespace

QuizRecordBytes WriteQuizRecord(const QuizRecord& record) {
  QuizRecordBytes out{};
  PutText(out.data(), kQuestionWidth, record.question);
  for (std::size_t i = 0; i < 4; ++i)
    PutText(out.data() + kAnswersAt + kAnswerWidth * i, kAnswerWidth, record.answers[i]);
  Put32(out.data() + kCorrectAt, record.correct);
  Put32(out.data() + kSecondsAt, record.seconds);
  return out;
}

bool ReadQuizRecord(std::span<const std::uint8_t> bytes, QuizRecord& out) {
  // This exact size is what keeps every fixed offset below in range; the last field ends at 184 +
  // 4 = 188.
  if (bytes.size() != kQuizRecordBytes) return false;
  QuizRecord record;
  if (!GetText(bytes.data(), kQuestionWidth, record.question)) return false;
  int filled = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!GetText(bytes.data() + kAnswersAt + kAnswerWidth * i, kAnswerWidth, record.answers[i]))
      return false;
    if (!record.answers[i].empty()) ++filled;
  }
  record.correct = Get32(bytes.data() + kCorrectAt);
  // An odd countdown is pulled into range, not refused: 0 becomes 5 and 600 becomes 60.
  record.seconds = std::clamp(Get32(bytes.data() + kSecondsAt), kQuizMinSeconds, kQuizMaxSeconds);
  // The range tests must stay ahead of the lookup, since correct comes straight from the bytes and
  // indexes the answers.
  if (filled < 2 || record.correct < 0 || record.correct > 3 ||
      record.answers[static_cast<std::size_t>(record.correct)].empty())
    return false;
  out = std::move(record);
  return true;
}

// With A and C filled and C checked (2), C moves to slot 1 and correct becomes 1. If the checked
// slot is empty, correct stays 0.
QuizRecord PackQuizAnswers(const QuizRecord& written, int checked, int seconds) {
  QuizRecord packed;
  packed.question = Cut(written.question, kQuizQuestionChars);
  packed.correct = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (written.answers[i].empty()) continue;
    if (static_cast<int>(i) == checked) packed.correct = static_cast<std::int32_t>(at);
    packed.answers[at++] = Cut(written.answers[i], kQuizAnswerChars);
  }
  packed.seconds = std::clamp(seconds, kQuizMinSeconds, kQuizMaxSeconds);
  return packed;
}

bool QuizSendable(const QuizRecord& written, int checked) {
  const auto filled = std::count_if(written.answers.begin(), written.answers.end(),
                                    [](const std::string& a) { return !a.empty(); });
  return !written.question.empty() && filled >= 2 && checked >= 0 && checked < 4 &&
         !written.answers[static_cast<std::size_t>(checked)].empty();
}

char QuizLetter(int index) {
  return index >= 0 && index < 4 ? static_cast<char>('A' + index) : '?';
}

void QuizAnswerTable::Reset(std::span<const QuizPlayer> players, std::int32_t correct) {
  entries_.clear();
  correct_ = correct;
  // first() must not be asked for more players than there are, hence the smaller of the two
  // counts.
  for (const QuizPlayer& player : players.first(std::min(players.size(), kQuizMaxPlayers))) {
    QuizAnswerEntry entry;
    entry.name = Cut(player.name, kQuizNameChars);
    entry.id = player.id;
    entries_.push_back(std::move(entry));
  }
}

// A second answer from the same id replaces the first. Negative ids are refused because -1 marks a
// slot without a player.
bool QuizAnswerTable::Store(std::int16_t id, std::int32_t answer) {
  if (answer < 0 || answer > 3 || id < 0) return false;
  for (QuizAnswerEntry& entry : entries_) {
    if (entry.id != id) continue;
    entry.answer = answer;
    entry.correct = answer == correct_;
    return true;
  }
  return false;
}

std::vector<std::string> QuizAnswerTable::Summary(const QuizRecord& record) const {
  const std::string rule(48, '-');
  std::vector<std::string> lines = {rule, "Question:", record.question, " ", "Correct answer:"};
  // Clamped only for the lookup; the letter uses the raw index and shows '?' when it is out of
  // range.
  const std::size_t correct = static_cast<std::size_t>(std::clamp(record.correct, 0, 3));
  lines.push_back(std::string(1, QuizLetter(record.correct)) + " [" + record.answers[correct] +
                  "]");
  lines.push_back(" ");
  std::array<int, 4> tally{};
  int answered = 0;
  for (const QuizAnswerEntry& entry : entries_) {
    if (entry.id < 0) continue;
    if (entry.answer < 0 || entry.answer > 3) {
      lines.push_back(entry.name + "'s time has expired.");
      continue;
    }
    std::string line = entry.name + "'s answer was " + QuizLetter(entry.answer) + ". ";
    if (entry.correct) line += "Correct!";
    lines.push_back(line);
    ++tally[static_cast<std::size_t>(entry.answer)];
    ++answered;
  }
  lines.push_back(" ");
  lines.push_back("Answer percentages:");
  std::array<double, 4> percent{};
  // Shares are of those who answered, not of all players: one A and two B give 33.33 and 66.67
  // whoever else ran out of time. With no answers the division is skipped.
  for (std::size_t i = 0; i < 4; ++i)
    percent[i] = answered == 0 ? 0.0 : 100.0 * tally[i] / answered;
  char text[96];
  std::snprintf(text, sizeof text, "A: %02.2f%%, B:%02.2f%%, C:%02.2f%%, D: %02.2f%%", percent[0],
                percent[1], percent[2], percent[3]);
  lines.emplace_back(text);
  lines.push_back(rule);
  return lines;
}

}  // namespace qv
