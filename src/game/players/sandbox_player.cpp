#include "game/players/sandbox_player.h"

#include "game/game_services.h"
#include "game/players/mini_game_player.h"

namespace qv {

std::optional<int> SandboxPlayer::TakeOverMove(GameRecord& game, const MoveRecord& move) const {
  GameServices& services = Services();
  if (services.SandboxHandleMove) return services.SandboxHandleMove(move, &game);
  // Without the sandbox's window the move goes where any other would.
  return MiniGameTakesMove(game, move);
}

void SandboxPlayer::BeforeTakeBack(GameRecord& /*game*/) const {
  if (Services().SandboxSaveSides) Services().SandboxSaveSides();
}

void SandboxPlayer::AfterTakeBack(GameRecord& /*game*/) const {
  if (Services().SandboxRestoreSides) Services().SandboxRestoreSides();
}

}  // namespace qv
