#include "game/engine/answer_queue.h"

#include "game/engine_answer.h"

namespace qv {

// The pause flag itself lives with the answer queue (game/engine_answer.h).

bool EngineAnswerPaused() {
  return EngineAnswersPaused();
}

void PurgeEngineAnswers(GameRecord* /*game*/) {}

}  // namespace qv
