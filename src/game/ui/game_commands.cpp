// Stand-in until the game-room commands land: no command is handled and a
// loaded game is dropped.
#include "game/ui/game_commands.h"

#include "game/game_record.h"

namespace qv {

int HandleGameCommand(QWidget*, int, std::intptr_t) {
  return 0;
}
void LoadGameIntoRoom(GameRecord* source) {
  DestroyGame(source);
}

}  // namespace qv
