#include "online/teach_lesson.h"
#include "platform/gui_thread.h"

#include <cstdio>

namespace qv {
namespace {

void SendPending(TeachLessonSession& session) {
  session.sent.insert(session.sent.end(), session.pending.begin(), session.pending.end());
  session.pending.clear();
}

}  // namespace

TeachLessonSession& TheTeachLesson() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TeachLessonSession session;
  return session;
}

int TeachBoardStepCallback(int code, const std::uint8_t* args, std::string*) {
  TeachLessonSession& session = TheTeachLesson();
  if (!session.hosting) return 0;
  switch (code) {
    case -3:
      session.autoSend = !session.autoSend;
      break;
    case -2:
      ++session.quizRequests;
      return 0;
    case -1:
      SendPending(session);
      return 0;
    default: {
      TeachStep step{static_cast<std::uint8_t>(code)};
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

int SaveLessonScript(const std::string& path) {
  TeachLessonSession& session = TheTeachLesson();
  if (session.lessonText.empty() && session.takeTeachScript) session.takeTeachScript();
  if (session.lessonText.empty()) return 305;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 303;
  const std::size_t written =
      std::fwrite(session.lessonText.data(), 1, session.lessonText.size(), file);
  const bool closed = std::fclose(file) == 0;
  const bool whole = written == session.lessonText.size() && closed;
  session.lessonText.clear();
  return whole ? 0 : 305;
}

}  // namespace qv
