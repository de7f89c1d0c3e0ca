#include "game/engine/mentor_tasks.h"

#include "game/game_record.h"

namespace qv {

void CancelBlunderCheck(GameRecord* game) {
  if (game != nullptr) game->blunderCheck = nullptr;
}

void CheckForBlunder(GameRecord* /*game*/) {}

}  // namespace qv
