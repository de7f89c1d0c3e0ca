#include "mentor/mentor_standins.h"

#include <algorithm>

#include "game/game_record.h"

namespace qv {

void KeepMoveEvaluation(GameRecord* game, int ply, int colour, int score) {
  if (game == nullptr || game->pgaList == nullptr) return;
  std::vector<MoveEvaluation>& list = *game->pgaList;
  const auto same = std::find_if(list.begin(), list.end(),
                                 [ply](const MoveEvaluation& e) { return e.ply == ply; });
  if (same != list.end()) {
    *same = {ply, colour, score};
    return;
  }
  list.push_back({ply, colour, score});
}

}  // namespace qv
