#include "game/engine/answer_queue.h"

#include "game/engine_answer.h"

namespace qv {

// The pause flag itself lives with the engine answer queue (engine_answer.cpp).
bool EngineAnswerPaused() {
  return EngineAnswersPaused();
}

void PurgeEngineAnswers(GameRecord* /*game*/) {}

}  // namespace qv
