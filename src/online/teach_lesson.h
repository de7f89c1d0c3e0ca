// The lesson side of the online session controller, as far as the teaching
// board needs it: the owner of the board's steps and of the recorded lesson
// text. The session itself (hosting, sending to the students, the quiz) is
// not built yet; this keeps what the teaching board hands over.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

using TeachStep = std::array<std::uint8_t, 5>;  // the code, then the four argument bytes

struct TeachLessonSession {
  bool hosting = true;  // only the session host forwards the teacher's steps
  bool autoSend = false;
  std::vector<TeachStep> pending;  // steps not sent yet
  std::vector<TeachStep> sent;     // what the students were sent
  int quizRequests = 0;
  std::string lessonText;  // the owner's text slot; empty: no lesson text held
  // Takes the text from the teaching board into lessonText; empty: no board.
  std::function<bool()> takeTeachScript;
};
TeachLessonSession& TheTeachLesson();

// The teaching board's owner callback (its text slot is the session's):
// -3 switches automatic sending, -2 asks for the multiple-answer quiz, -1
// sends the pending steps, any other code appends a five-byte step. Does
// nothing unless this player hosts. Always 0.
int TeachBoardStepCallback(int code, const std::uint8_t* args, std::string* textSlot);

// Writes the lesson text (taken from the teaching board when none is held)
// to the file, created anew, and lets the text go: 0, 303 when the file
// cannot be created, 305 when there is no lesson or the write fell short.
int SaveLessonScript(const std::string& path);

}  // namespace qv
