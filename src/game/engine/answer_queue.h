// The engine answer queue's pause flag and purge. Until the queue lands there
// are no queued answers.
#pragma once

namespace qv {

struct GameRecord;

// Sets the process-wide pause flag; returns the previous value.
bool SetEngineAnswerPause(bool paused);
bool EngineAnswerPaused();
void PurgeEngineAnswers(GameRecord* game);

}  // namespace qv
