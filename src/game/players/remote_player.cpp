/*
 * Hands a move made here to the service's send hook, if the player was built to be sent local
 * moves; replayed moves take the same path.
 */
#include "game/players/remote_player.h"

#include "game/game_services.h"

namespace qv {

bool RemotePlayer::ReceiveLocalMove(const MoveRecord& move) const {
  if (!sentLocalMoves_) return false;
  if (Services().SendLocalMove) Services().SendLocalMove(move);
  return true;
}

void RemotePlayer::HearReplayedMove(GameRecord& /*game*/, const MoveRecord& move,
                                    bool /*lineEnds*/) const {
  ReceiveLocalMove(move);
}

}  // namespace qv
