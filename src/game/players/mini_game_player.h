// A running mini-game plays every side of every game: it takes each move
// submitted for a game and judges it by its own rules. The game that starts
// while it runs has a person on both sides.
#pragma once

#include <optional>

#include "game/players/player_overlay.h"

namespace qv {

class MiniGamePlayer final : public PlayerOverlay {
 public:
  using PlayerOverlay::PlayerOverlay;
  std::optional<int> TakeOverMove(GameRecord& game, const MoveRecord& move) const override;
};

// A mini-game runs now.
bool MiniGameRuns();
// The running mini-game's code for the move, or none when no mini-game runs.
std::optional<int> MiniGameTakesMove(GameRecord& game, const MoveRecord& move);
// While a mini-game runs, a game whose engines start is played by a person on
// both sides.
void SeatMiniGamePlayers(GameRecord& game);

}  // namespace qv
