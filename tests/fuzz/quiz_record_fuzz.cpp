// A lesson quiz's question record as a student's program receives it; an
// accepted record writes back to the same question.
#include "drills/quiz_record.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::QuizRecord record;
  if (!qv::ReadQuizRecord(std::span(data, size), record)) return 0;
  FuzzCheck(record.correct >= 0 && record.correct < 4);
  FuzzCheck(!record.answers[static_cast<std::size_t>(record.correct)].empty());
  FuzzCheck(record.seconds >= qv::kQuizMinSeconds && record.seconds <= qv::kQuizMaxSeconds);
  qv::QuizRecord again;
  FuzzCheck(qv::ReadQuizRecord(qv::WriteQuizRecord(record), again) && again == record);
  return 0;
}
