/*
 * Collects the teacher's board steps, sends them to students in chunks, replays received steps on
 * a student's board and saves the lesson text. One session object, used on the GUI thread, holds
 * the state and the hooks that reach the board and the network. Steps enter pending through the
 * callback and move to sent when SendTeachBoard runs for every student. The sent list is kept for
 * the whole game because a late student needs it from the start.
 */
#include "online/teach_lesson.h"
#include "platform/gui_thread.h"

#include <algorithm>
#include <cstdio>

namespace qv {
namespace {

std::vector<TeachStepWire> Wire(const std::vector<TeachStep>& steps) {
  std::vector<TeachStepWire> out(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    out[i].action = static_cast<std::int8_t>(steps[i][0]);
    for (std::size_t b = 0; b < 4; ++b)
      out[i].data[b] = steps[i][b + 1];
  }
  return out;
}

void SendPending(TeachLessonSession& session) {
  if (session.pending.empty()) return;
  SendTeachBoard(0xFFFF);
}

}  // namespace

TeachLessonSession& TheTeachLesson() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TeachLessonSession session;
  return session;
}

void ResetTeachLesson(bool hosting) {
  TeachLessonSession& session = TheTeachLesson();
  session.hosting = hosting;
  session.autoSend = false;
  session.pending.clear();
  session.sent.clear();
  session.quizRequests = 0;
  session.lessonText.clear();
}

int TeachBoardStepCallback(int code, const std::uint8_t* args, std::string*) {
  TeachLessonSession& session = TheTeachLesson();
  if (!session.hosting) return 0;
  switch (code) {
    case -3:
      // This case goes on to the check below the switch, so turning automatic sending on at once
      // sends the steps that piled up while it was off.
      session.autoSend = !session.autoSend;
      break;
    case -2:
      ++session.quizRequests;
      if (session.openQuiz) session.openQuiz();
      return 0;
    case -1:
      SendPending(session);
      return 0;
    default: {
      TeachStep step{static_cast<std::uint8_t>(code)};
      // Without arguments the four remaining bytes stay zero from the initialisation.
      if (args != nullptr)
        for (int i = 0; i < 4; ++i)
          step[static_cast<std::size_t>(i) + 1] = args[i];
      session.pending.push_back(step);
      break;
    }
  }
  if (session.autoSend) SendPending(session);
  return 0;
}

int ForEachTeachChunk(std::uint16_t target, std::span<const TeachStepWire> steps, int first,
                      const std::function<void(int first, int count, bool restart)>& send) {
  const int total = static_cast<int>(steps.size());
  const bool one = target != 0xFFFF;
  int calls = 0;
  // For 450 steps from 0 the chunks are 200, 200 and 50, starting at 0, 200 and 400. Only a chunk
  // at 0 for one student restarts the board; a broadcast never does, as it would wipe what the
  // students have.
  for (int at = std::max(first, 0); at < total; at += kMaxTeachSteps, ++calls)
    send(at, std::min(total - at, kMaxTeachSteps), one && at == 0);
  // A student who joins before the first step still needs the message that
  // begins the board and completes the join.
  if (one && calls == 0) {
    send(0, 0, true);
    ++calls;
  }
  return calls;
}

int SendTeachBoard(std::uint16_t target) {
  TeachLessonSession& session = TheTeachLesson();
  if (!session.hosting) return 0;
  const bool all = target == 0xFFFF;
  std::vector<TeachStep> list = session.sent;
  // Pending steps are left out for a single student: they come with the next broadcast, and
  // sending them here too would deliver them twice.
  if (all) list.insert(list.end(), session.pending.begin(), session.pending.end());
  const std::vector<TeachStepWire> steps = Wire(list);
  // The index counts within the whole list, not within the new part: with 300 sent and 50 pending,
  // the broadcast is one chunk starting at 300.
  const int first = all ? static_cast<int>(session.sent.size()) : 0;
  const int messages = ForEachTeachChunk(target, steps, first, [&](int at, int, bool) {
    if (session.sendChunk) session.sendChunk(target, steps, at);
  });
  if (all) {
    // Done even when no sendChunk hook is set, so the steps are still there for a student who
    // joins later.
    session.sent = std::move(list);
    session.pending.clear();
  }
  return messages;
}

void ApplyTeachSteps(const TeachSteps& steps) {
  TeachLessonSession& session = TheTeachLesson();
  // The board has to begin anew before the steps are applied, or they would land on the old
  // position.
  if (steps.restart && session.beginBoard) session.beginBoard();
  if (!session.applyStep) return;
  for (const TeachStepWire& step : steps.steps)
    session.applyStep(step);
}

int SaveLessonScript(const std::string& path) {
  TeachLessonSession& session = TheTeachLesson();
  // The hook's return value is not used; whether lessonText is still empty afterwards decides.
  // Text kept from a failed save is written again without asking the board.
  if (session.lessonText.empty() && session.takeTeachScript) session.takeTeachScript();
  if (session.lessonText.empty()) return 305;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 303;
  const std::size_t written =
      std::fwrite(session.lessonText.data(), 1, session.lessonText.size(), file);
  // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
  // write.
  const bool closed = std::fclose(file) == 0;
  if (written != session.lessonText.size() || !closed) return 305;
  session.lessonText.clear();
  return 0;
}

}  // namespace qv
