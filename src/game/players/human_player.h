// The person at this computer: moves by the board, thinks for no engine.
#pragma once

#include "game/players/player.h"

namespace qv {

class HumanPlayer final : public Player {
 public:
  bool MovesByBoard() const override { return true; }
  bool PlaysHere() const override { return true; }
};

}  // namespace qv
