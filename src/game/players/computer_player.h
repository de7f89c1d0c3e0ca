// A side an engine plays (the program's own or an imported one). The engine
// itself, its connection and what it last said live in the side's EngineSlot
// (engine_player.h drives it); this player decides when it hears a move, when
// it thinks and when it waits for the user.
#pragma once

#include "game/players/player.h"

namespace qv {

class ComputerPlayer final : public Player {
 public:
  bool Thinks() const override { return true; }
  bool PlaysHere() const override { return true; }
  void HearOpponentMove(GameRecord& game, EngineSlot& slot, const MoveRecord& move,
                        bool answer) const override;
  void HearReplayedMove(GameRecord& game, const MoveRecord& move, bool lineEnds) const override;
  int Start(GameRecord& game, EngineSlot& slot) const override;
  int TakeTurn(GameRecord& game) const override;
  void WaitAfterTakeBack(GameRecord& game) const override;
};

}  // namespace qv
