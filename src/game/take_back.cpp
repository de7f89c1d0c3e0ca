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

namespace qv {
namespace {

// A take back leaves an engine to move waiting in force mode: the user is
// told how to let it think, or it would look as if the engine hung.
void TellEngineWaits(GameRecord* game) {
  if (HasGameFlag(game, kBrowsingGame) || IsGameOver(game) || !IsEngineToMove(game)) return;
  ShowEngineWaitingHint(
      game, SideToMoveSlot(game)->name + " is waiting: choose Game > Wake Up! to let it move.");
}

}  // namespace

int TakeBackMove(GameRecord* game) {
  if (game == nullptr) return -1;
  if (game->sandbox != 0 && Services().SandboxSaveSides) Services().SandboxSaveSides();
  CancelBlunderCheck(game);
  const bool clocks = !RecordsMovesOnly(game);
  const std::int32_t spent = clocks ? TurnTimeSpent(*game) : 0;
  if (clocks) RestoreClockAfterTakeBack(*game);
  if (StepBack(game, InNetworkRoom()) == nullptr) {
    if (game->sandbox != 0 && Services().SandboxRestoreSides) Services().SandboxRestoreSides();
    return -1;
  }
  if (clocks) KeepTurnTimeAfterTakeBack(*game, spent);
  if (!HasGameFlag(game, kBrowsingGame)) UpdateGameStatusText(game, kEventMoveTakenBack);
  if (!RecordsMovesOnly(game) &&
      (SideToMoveSlot(game)->kind == kEnginePlayer || CurrentPly(game) == 0))
    PauseClock(*game);
  BroadcastGameChange(game, kEventMoveTakenBack);
  SetUpEnginesFromMainLine(game);
  TellEngineWaits(game);
  if (game->sandbox != 0 && Services().SandboxRestoreSides) Services().SandboxRestoreSides();
  return 0;
}

int TakeBackAndDeleteMove(GameRecord* game) {
  if (game == nullptr) return -1;
  CancelBlunderCheck(game);
  if (!RecordsMovesOnly(game) && game->sandbox == 0) RestoreClockAfterTakeBack(*game);
  if (StepBack(game, InNetworkRoom()) == nullptr) return -1;
  game->result = 0;
  ClearGameStatus(0);
  if (!HasGameFlag(game, kBrowsingGame)) UpdateGameStatusText(game, kEventMoveTakenBack);
  if (!RecordsMovesOnly(game) && game->sandbox == 0 &&
      (SideToMoveSlot(game)->kind == kEnginePlayer || CurrentPly(game) == 0))
    PauseClock(*game);
  BroadcastGameChange(game, kEventMoveTakenBack);
  StepForward(game);
  if (UndoAndDeleteMove(game) != 0) game->unsavedMoves = true;
  SendToWindowSlot(kGameStatusSlot, WM_QV_GAMECHANGED, kEventGameReplaced,
                   reinterpret_cast<std::intptr_t>(game));
  SetUpEnginesFromMainLine(game);
  TellEngineWaits(game);
  return 0;
}

int TakeBackTurn(GameRecord* game, int (*takeBack)(GameRecord*)) {
  if (takeBack(game) != 0) return -1;
  const EngineSlot* now = SideToMoveSlot(game);
  const EngineSlot* other = OtherSideSlot(game);
  if (now->kind == kEnginePlayer && other->kind == kHumanPlayer && CurrentPly(game) > 0 &&
      takeBack(game) == 0)
    ClearEngineWaitingHint();
  return 0;
}

}  // namespace qv
