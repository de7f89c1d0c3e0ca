#include "minigames/install_mini_games.h"

#include "game/game_services.h"
#include "minigames/mini_game.h"

namespace qv {

void InstallMiniGames() {
  GameServices& services = Services();
  services.MiniGameRunning = [] { return BoardRuleMode() == kMiniGameRules; };
  services.MiniGameHandleMove = [](GameRecord* game, const MoveRecord& move) {
    return TheMiniGame().RouteMove(game, move);
  };
  services.MiniGameStartPosition = [](Board88& board, int tutorial) {
    TheMiniGame().SetupLevel(board, tutorial != 0);
  };
  services.MiniGameTimerStep = [] { MiniGameTimerStep(); };
}

}  // namespace qv
