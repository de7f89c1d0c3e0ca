// The engine answer queue as the shell uses it. Kept apart from the game
// record's headers, whose slot records still stand in for the engine records
// of the queue's header.
#pragma once

namespace qv::answers {

bool CreateQueue();
void DestroyQueue();
// Sets the pause flag; answers the previous value.
bool SetPause(bool on);
bool Paused();

}  // namespace qv::answers
