#include "shell/game/modal_game_pause.h"

#include "game/chess_clock.h"
#include "game/engine_answer.h"
#include "game/game_flags.h"
#include "game/game_record.h"

namespace qv {

namespace {

// Whether the clock of the game's side to move stops while the window is up:
// whoever is to move, the time a window holds the user is nobody's; an online
// game's clocks run on the other computer too and are left alone.
bool MayPauseClock(GameRecord& game) {
  return (game.flags & kOnlineGame) == 0 && !IsClockPaused(game);
}

}  // namespace

std::function<void()> PauseCurrentGame(ModalPauseRule rule) {
  GameRecord* game = CurrentGame();
  const bool pauseClock = game != nullptr && MayPauseClock(*game);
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
