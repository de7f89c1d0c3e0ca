/*
 * Steps a game back by a move and brings the clocks, status line, panels and engines after it.
 * Both take-backs cancel the blunder check and restore the clock before they step, and publish the
 * event only once the step has succeeded. One leaves the move in the record, the other deletes it
 * too. TakeBackTurn runs whichever it is given, once or twice.
 */
#include "game/take_back.h"

#include "app/window_table.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_engines.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/game_status_text.h"
#include "game/move_flow.h"
#include "game/players/player.h"

namespace qv {

int TakeBackMove(GameRecord* game) {
  if (game == nullptr) return -1;
  // Fetched before the step changes the side to move, so that BeforeTakeBack and AfterTakeBack
  // reach the same player, on the failing path as well.
  const Player& player = PlayerToMove(*game);
  player.BeforeTakeBack(*game);
  CancelBlunderCheck(game);
  const bool clocks = !RecordsMovesOnly(game);
  const std::int32_t spent = clocks ? TurnTimeSpent(*game) : 0;
  if (clocks) RestoreClockAfterTakeBack(*game);
  if (StepBack(game, InNetworkRoom()) == nullptr) {
    player.AfterTakeBack(*game);
    return -1;
  }
  if (clocks) KeepTurnTimeAfterTakeBack(*game, spent);
  if (!HasGameFlag(game, kBrowsingGame)) UpdateGameStatusText(game, kEventMoveTakenBack);
  if (!RecordsMovesOnly(game) && (PlayerToMove(*game).Thinks() || CurrentPly(game) == 0))
    PauseClock(*game);
  PublishGameEvent(game, kEventMoveTakenBack);
  SetUpEnginesFromMainLine(game);
  PlayerToMove(*game).WaitAfterTakeBack(*game);
  player.AfterTakeBack(*game);
  return 0;
}

int TakeBackAndDeleteMove(GameRecord* game) {
  if (game == nullptr) return -1;
  CancelBlunderCheck(game);
  const bool clocks = !RecordsMovesOnly(game) && PlayerToMove(*game).TimedByGameClocks();
  if (clocks) RestoreClockAfterTakeBack(*game);
  if (StepBack(game, InNetworkRoom()) == nullptr) return -1;
  game->result = 0;
  ClearGameStatus(0);
  if (!HasGameFlag(game, kBrowsingGame)) UpdateGameStatusText(game, kEventMoveTakenBack);
  if (clocks && (PlayerToMove(*game).Thinks() || CurrentPly(game) == 0)) PauseClock(*game);
  PublishGameEvent(game, kEventMoveTakenBack);
  // The listeners have now seen the position before the move. The game goes forward over it again
  // because UndoAndDeleteMove undoes the move itself before deleting it.
  StepForward(game);
  if (UndoAndDeleteMove(game) != 0) game->unsavedMoves = true;
  PublishGameEventTo(kGameStatusSlot, game, kEventGameReplaced);
  SetUpEnginesFromMainLine(game);
  PlayerToMove(*game).WaitAfterTakeBack(*game);
  return 0;
}

int TakeBackTurn(GameRecord* game, int (*takeBack)(GameRecord*)) {
  if (takeBack(game) != 0) return -1;
  // Against the computer its reply goes back too.
  if (PlayerToMove(*game).Thinks() && PlayerOfSlot(*game, *OtherSideSlot(game)).MovesByBoard() &&
      CurrentPly(game) > 0 && takeBack(game) == 0)
    ClearEngineWaitingHint();
  return 0;
}

}  // namespace qv
