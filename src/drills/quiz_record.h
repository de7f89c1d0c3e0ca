// The multiple-answers quiz of an online lesson: the 188-byte question
// record that travels from the teacher to every student, the teacher's
// table of the students' answers and the summary the teacher's program posts
// into the game's chat when the countdown ends.
//
// Record (little-endian): the question (100 bytes, zero-terminated), answers
// A to D (20 bytes each, zero-terminated; the filled ones first), the index
// of the correct answer among them (i32) and the seconds to answer (i32).
// Texts are cut to leave room for their terminator, so a record written
// here always reads back.
//
// The answer table holds at most 100 players, each name cut to 29
// characters; a larger session or a longer name is cut, never overflows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr std::size_t kQuizRecordBytes = 188;
inline constexpr std::size_t kQuizQuestionChars = 99;
inline constexpr std::size_t kQuizAnswerChars = 19;
inline constexpr int kQuizMinSeconds = 5;
inline constexpr int kQuizMaxSeconds = 60;
inline constexpr std::size_t kQuizMaxPlayers = 100;
inline constexpr std::size_t kQuizNameChars = 29;

using QuizRecordBytes = std::array<std::uint8_t, kQuizRecordBytes>;

struct QuizRecord {
  std::string question;
  std::array<std::string, 4> answers;
  std::int32_t correct = 0;  // index 0..3 among the filled answers
  std::int32_t seconds = kQuizMinSeconds;
  bool operator==(const QuizRecord&) const = default;
};

QuizRecordBytes WriteQuizRecord(const QuizRecord& record);
// False for a record of another size, a text without its terminator, a
// correct index outside 0..3 or pointing at an empty answer, or fewer than
// two answers; out is left alone then.
bool ReadQuizRecord(std::span<const std::uint8_t> bytes, QuizRecord& out);

// The teacher's question as sent: the filled answers moved to the front in
// A..D order, the correct index following the checked answer (0 when none is
// checked), the countdown held to 5..60 seconds.
QuizRecord PackQuizAnswers(const QuizRecord& written, int checked, int seconds);
// The teacher may send: a question, two answers or more, the checked one filled.
bool QuizSendable(const QuizRecord& written, int checked);

// The letter of an answer index, '?' outside 0..3.
char QuizLetter(int index);

struct QuizPlayer {
  std::int16_t id = -1;
  std::string name;
};

struct QuizAnswerEntry {
  std::string name;
  std::int16_t id = -1;      // -1: no player in this slot
  std::int32_t answer = -1;  // -1: none yet
  bool correct = false;
};

class QuizAnswerTable {
 public:
  // A new question: one entry a player, every answer none yet.
  void Reset(std::span<const QuizPlayer> players, std::int32_t correct);
  // A student's answer: stored on the first entry with that id when it is
  // 0..3; false (nothing stored) otherwise.
  bool Store(std::int16_t id, std::int32_t answer);
  const std::vector<QuizAnswerEntry>& Entries() const { return entries_; }
  // The chat lines of the summary: the question, the correct answer, each
  // player's answer and the answers' percentages of those who answered.
  std::vector<std::string> Summary(const QuizRecord& record) const;

 private:
  std::vector<QuizAnswerEntry> entries_;
  std::int32_t correct_ = 0;
};

}  // namespace qv
