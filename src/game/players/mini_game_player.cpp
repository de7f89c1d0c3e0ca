/*
 * Routes moves to a running mini-game through service hooks that may be unset, and seats people on
 * both sides.
 */
#include "game/players/mini_game_player.h"

#include "game/game_record.h"
#include "game/game_services.h"

namespace qv {

bool MiniGameRuns() {
  return Services().MiniGameRunning && Services().MiniGameRunning();
}

std::optional<int> MiniGameTakesMove(GameRecord& game, const MoveRecord& move) {
  // An empty optional, unlike a code of 0, means no mini-game judged the move.
  if (!MiniGameRuns() || !Services().MiniGameHandleMove) return std::nullopt;
  return Services().MiniGameHandleMove(&game, move);
}

std::optional<int> MiniGamePlayer::TakeOverMove(GameRecord& game, const MoveRecord& move) const {
  return MiniGameTakesMove(game, move);
}

void SeatMiniGamePlayers(GameRecord& game) {
  if (MiniGameRuns()) game.white.kind = game.black.kind = kHumanPlayer;
}

}  // namespace qv
