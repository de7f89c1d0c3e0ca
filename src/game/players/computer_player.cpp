#include "game/players/computer_player.h"

#include "game/engine/engine_player.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_status_text.h"
#include "game/move_flow.h"

namespace qv {

void ComputerPlayer::HearOpponentMove(GameRecord& game, EngineSlot& slot, const MoveRecord& move,
                                      bool answer) const {
  const bool white = &slot == &game.white;
  TellEngineMove(&slot, &move, ClockTimeLeft(game, white ? 1 : 0),
                 ClockTimeLeft(game, white ? 0 : 1));
  if (answer) EngineGo(&game);
}

void ComputerPlayer::HearReplayedMove(GameRecord& game, const MoveRecord& /*move*/,
                                      bool lineEnds) const {
  // Its engine heard the move with the others; it thinks only at the end of
  // the line, where the game goes on.
  if (lineEnds) EngineGo(&game);
}

int ComputerPlayer::Start(GameRecord& game, EngineSlot& slot) const {
  return StartEnginePlayer(&slot, &game) > 0 ? 1 : 0;
}

int ComputerPlayer::TakeTurn(GameRecord& game) const {
  return PrepareEngineTurn(&game);
}

void ComputerPlayer::WaitAfterTakeBack(GameRecord& game) const {
  // Held in force mode, the engine waits: the user is told how to let it
  // think, or it would look as if the engine hung.
  if (HasGameFlag(&game, kBrowsingGame) || IsGameOver(&game) || !IsEngineToMove(&game)) return;
  ShowEngineWaitingHint(
      &game, SideToMoveSlot(&game)->name + " is waiting: choose Game > Wake Up! to let it move.");
}

}  // namespace qv
