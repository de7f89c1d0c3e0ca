/*
 * Forwards the shell's queue calls unchanged to the game layer's engine-answer functions and keeps
 * no state itself.
 */
#include "app/shell/answer_queue_link.h"

#include "game/engine_answer.h"

namespace qv::answers {

bool CreateQueue() {
  return CreateEngineAnswerQueue();
}

void DestroyQueue() {
  DestroyEngineAnswerQueue();
}

bool SetPause(bool on) {
  return SetEngineAnswerPause(on);
}

bool Paused() {
  return EngineAnswersPaused();
}

}  // namespace qv::answers
