// The analysis sandbox, while it runs on a game, plays both of its sides: it
// takes every move into its own line, keeps its sides around each take-back
// and times its moves by its own stopwatch, not by the game's clocks. (It
// seats a person on both sides when it starts and puts the players back
// when it ends.)
#pragma once

#include "game/players/player_overlay.h"

namespace qv {

class SandboxPlayer final : public PlayerOverlay {
 public:
  using PlayerOverlay::PlayerOverlay;
  std::optional<int> TakeOverMove(GameRecord& game, const MoveRecord& move) const override;
  void BeforeTakeBack(GameRecord& game) const override;
  void AfterTakeBack(GameRecord& game) const override;
  bool TimedByGameClocks() const override { return false; }
};

}  // namespace qv
