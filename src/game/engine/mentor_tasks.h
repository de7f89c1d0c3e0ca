// The mentor's blunder check. Until the mentor tasks land no check ever runs.
#pragma once

namespace qv {

struct GameRecord;

void CancelBlunderCheck(GameRecord* game);
void CheckForBlunder(GameRecord* game);

}  // namespace qv
