/*
 * Lets the variant rules read and change a game record through the VariantGame interface. Each
 * call goes straight to the record or to a game function, so nothing is cached here. The view does
 * not own the record, which must outlive it.
 */
#include "game/variant_game.h"

#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"

namespace qv {

Board88& GameVariantView::GameBoard() {
  return game_->board;
}

int GameVariantView::SideToMove() const {
  return game_->sideToMove;
}

void GameVariantView::SetSideToMove(int side) {
  game_->sideToMove = static_cast<std::uint8_t>(side);
}

int GameVariantView::StartSide() const {
  return game_->startSide;
}

void GameVariantView::SetStartSide(int side) {
  game_->startSide = static_cast<std::uint8_t>(side);
}

int GameVariantView::MainLineMoveCount() const {
  return MoveCount(game_);
}

int GameVariantView::CurrentPly() const {
  // The qv:: is needed: inside the class the plain name finds this method.
  return qv::CurrentPly(game_);
}

int GameVariantView::Result() const {
  return game_->result;
}

void GameVariantView::SetResult(int result) {
  game_->result = result;
}

void GameVariantView::RearmClocks() {
  if ((game_->flags & (kNoClockNoResult | kBrowsingGame)) != 0) return;
  RestoreClockAfterTakeBack(*game_);
  SwitchClock(*game_);
}

std::uint32_t GameVariantView::MoverElapsedTime() const {
  const std::int32_t elapsed = MoveTimeElapsed(*game_);
  // A negative time counts as 0; cast directly, -1 would become 4294967295.
  return elapsed > 0 ? static_cast<std::uint32_t>(elapsed) : 0;
}

int GameVariantView::Submit(MoveRecord& move) {
  return SubmitMove(game_, &move, false, true);
}

bool GameVariantView::TakeBackOne() {
  return TakeBackMove(game_) == 0;
}

}  // namespace qv
