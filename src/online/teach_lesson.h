// The lesson side of the online session controller: the owner of the
// teacher's board steps, of their sending to the students and of the
// recorded lesson text. On the teacher's side every step the teaching board
// hands over is kept; steps go to the students in messages of at most 200
// steps (`CTeachMoveMessage`), and a student who joins later is sent every
// step sent so far, the first message telling the student's board to begin
// anew. On a student's side the received steps are applied to the student's
// teaching board in order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "online/front/chess_message_rules.h"

namespace qv {

using TeachStep = std::array<std::uint8_t, 5>;  // the code, then the four argument bytes

struct TeachLessonSession {
  bool hosting = true;  // only the session host forwards the teacher's steps
  bool autoSend = false;
  std::vector<TeachStep> pending;  // steps not sent yet
  std::vector<TeachStep> sent;     // what the students were sent
  int quizRequests = 0;
  // The teacher asked for the multiple-answer quiz; none: only counted.
  std::function<void()> openQuiz;
  std::string lessonText;  // the owner's text slot; empty: no lesson text held
  // Takes the text from the teaching board into lessonText; empty: no board.
  std::function<bool()> takeTeachScript;
  // Sends one chunk of steps (restart: the student's board begins anew) to
  // target, 0xFFFF every student; none: the steps are only kept.
  std::function<void(std::uint16_t target, std::span<const TeachStepWire> steps, int first)>
      sendChunk;
  // A student's teaching board takes one received step.
  std::function<void(const TeachStepWire& step)> applyStep;
  // A received first chunk: the student's teaching board begins anew.
  std::function<void()> beginBoard;
};
TeachLessonSession& TheTeachLesson();

// A new game of the session: the steps, the sent count, automatic sending
// and the lesson text start over; only the session host (hosting) forwards
// steps. The hooks stay.
void ResetTeachLesson(bool hosting);

// The teaching board's owner callback (its text slot is the session's):
// -3 switches automatic sending, -2 asks for the multiple-answer quiz, -1
// sends the pending steps, any other code appends a five-byte step. Does
// nothing unless this player hosts. Always 0.
int TeachBoardStepCallback(int code, const std::uint8_t* args, std::string* textSlot);

// Sends the steps: to every student (0xFFFF) those not sent yet, which then
// count as sent; to one newly joined student every step sent so far. Returns
// the number of messages, each of at most 200 steps.
int SendTeachBoard(std::uint16_t target);

// The chunks SendTeachBoard makes of steps from first on, through send
// (steps, first, restart): each call takes at most 200 steps, and only a
// single student's first chunk restarts the board; a single student is sent
// one chunk even when there are no steps. Returns the calls made.
int ForEachTeachChunk(std::uint16_t target, std::span<const TeachStepWire> steps, int first,
                      const std::function<void(int first, int count, bool restart)>& send);

// A student applies received steps (a restarting chunk first begins the
// board anew).
void ApplyTeachSteps(const TeachSteps& steps);

// Writes the lesson text (taken from the teaching board when none is held)
// to the file, created anew, and lets the text go once it is written: 0, 303
// when the file cannot be created, 305 when there is no lesson or the write
// fell short (the text is kept then, so that it can be saved elsewhere).
int SaveLessonScript(const std::string& path);

}  // namespace qv
