// The game record as the variant rules see it.
#pragma once

#include "chess/variants.h"

namespace qv {

struct GameRecord;

class GameVariantView final : public VariantGame {
 public:
  explicit GameVariantView(GameRecord* game) : game_(game) {}

  Board88& GameBoard() override;
  int SideToMove() const override;
  void SetSideToMove(int side) override;
  int StartSide() const override;
  void SetStartSide(int side) override;
  int MainLineMoveCount() const override;
  int CurrentPly() const override;
  int Result() const override;
  void SetResult(int result) override;
  // The take-back restore, then the clock switch: the mover's clock runs on.
  void RearmClocks() override;
  std::uint32_t MoverElapsedTime() const override;
  // Through SubmitMove, as a move the user made on the board.
  int Submit(MoveRecord& move) override;
  bool TakeBackOne() override;

 private:
  GameRecord* game_;
};

}  // namespace qv
