#include "game/players/game_end_processing.h"

namespace qv {

bool UpdatePlayerRecordAfterGame(GameRecord* /*game*/) {
  return false;
}

bool IsEvaluatedGame(GameRecord* /*game*/) {
  return false;
}

void EndOfGame(GameRecord* /*game*/, int /*option*/, int /*code*/) {}

}  // namespace qv
