#include "gui/dialogs/modal_game_pause.h"

#include "game/chess_clock.h"
#include "game/engine_answer.h"
#include "game/game_flags.h"
#include "game/game_record.h"

namespace qv {

namespace {

// Whether the rule lets the clock of the game's side to move stop.
bool MayPauseClock(GameRecord& game, ModalPauseRule rule) {
  if ((game.flags & kOnlineGame) != 0 || IsClockPaused(game)) return false;
  if (rule == ModalPauseRule::kMessageBox && (game.flags & (kBindingClock | kRatedGame)) != 0) {
    const EngineSlot* slot = SideToMoveSlot(&game);
    return slot != nullptr && slot->kind == kEnginePlayer;
  }
  return true;
}

}  // namespace

std::function<void()> PauseCurrentGame(ModalPauseRule rule) {
  GameRecord* game = CurrentGame();
  const bool pauseClock = game != nullptr && MayPauseClock(*game, rule);
  // A dialog leaves the answers alone when it leaves the clock alone.
  if (!pauseClock && rule == ModalPauseRule::kDialog) return {};
  const bool previous = SetEngineAnswerPause(true);
  if (!pauseClock) return [previous] { SetEngineAnswerPause(previous); };
  const GameGuid guid = game->guid;
  PauseClock(*game);
  return [guid, previous] {
    if (GameRecord* again = GameByGuid(guid)) ResumeClock(*again);
    SetEngineAnswerPause(previous);
  };
}

void InstallModalGamePause() {
  SetModalPauseHook(PauseCurrentGame);
}

}  // namespace qv
