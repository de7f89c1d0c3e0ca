// A player at another computer. Its moves arrive from the network and get no
// time comment here. The online service's player (kInternetPlayer) is sent
// every move made at this computer, played or replayed; the other remote
// kind is sent nothing.
#pragma once

#include "game/players/player.h"

namespace qv {

class RemotePlayer final : public Player {
 public:
  explicit RemotePlayer(bool sentLocalMoves) : sentLocalMoves_(sentLocalMoves) {}
  bool MovesFromAfar() const override { return true; }
  bool ReceiveLocalMove(const MoveRecord& move) const override;
  void HearReplayedMove(GameRecord& game, const MoveRecord& move, bool lineEnds) const override;

 private:
  bool sentLocalMoves_;
};

}  // namespace qv
