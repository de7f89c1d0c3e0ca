#include "game/engine/answer_queue.h"

#include <atomic>

namespace qv {
namespace {
std::atomic<bool> g_answersPaused{false};
}

bool SetEngineAnswerPause(bool paused) {
  return g_answersPaused.exchange(paused);
}

bool EngineAnswerPaused() {
  return g_answersPaused.load();
}

void PurgeEngineAnswers(GameRecord* /*game*/) {}

}  // namespace qv
