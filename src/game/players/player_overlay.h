// A player that takes over a game for a while (the analysis sandbox, a
// mini-game) over the player seated in the slot: it answers what it changes
// and leaves every other question to the seated player.
#pragma once

#include "game/players/player.h"

namespace qv {

class PlayerOverlay : public Player {
 public:
  explicit PlayerOverlay(const Player& seated) : seated_(seated) {}

  bool MovesByBoard() const override { return seated_.MovesByBoard(); }
  bool Thinks() const override { return seated_.Thinks(); }
  bool PlaysHere() const override { return seated_.PlaysHere(); }
  bool MovesFromAfar() const override { return seated_.MovesFromAfar(); }
  std::optional<int> TakeOverMove(GameRecord& game, const MoveRecord& move) const override {
    return seated_.TakeOverMove(game, move);
  }
  void HearOpponentMove(GameRecord& game, EngineSlot& slot, const MoveRecord& move,
                        bool answer) const override {
    seated_.HearOpponentMove(game, slot, move, answer);
  }
  bool ReceiveLocalMove(const MoveRecord& move) const override {
    return seated_.ReceiveLocalMove(move);
  }
  void HearReplayedMove(GameRecord& game, const MoveRecord& move, bool lineEnds) const override {
    seated_.HearReplayedMove(game, move, lineEnds);
  }
  int Start(GameRecord& game, EngineSlot& slot) const override { return seated_.Start(game, slot); }
  int TakeTurn(GameRecord& game) const override { return seated_.TakeTurn(game); }
  void BeforeTakeBack(GameRecord& game) const override { seated_.BeforeTakeBack(game); }
  void AfterTakeBack(GameRecord& game) const override { seated_.AfterTakeBack(game); }
  void WaitAfterTakeBack(GameRecord& game) const override { seated_.WaitAfterTakeBack(game); }
  bool TimedByGameClocks() const override { return seated_.TimedByGameClocks(); }

 private:
  const Player& seated_;
};

}  // namespace qv
