#include "app/modal_dialog.h"

namespace qv {

namespace {
ModalGameHooks* g_hooks = nullptr;
}  // namespace

void SetModalGameHooks(ModalGameHooks* hooks) {
  g_hooks = hooks;
}
ModalGameHooks* TheModalGameHooks() {
  return g_hooks;
}

ModalPause::ModalPause(bool holdGame, Rule rule) : hooks_(g_hooks), holdGame_(holdGame) {
  if (hooks_ == nullptr) return;
  hooks_->SetModalState(0);
  if (!holdGame_) return;
  previousAnswerPause_ = hooks_->SetEngineAnswerPause(true);
  ModalGameInfo game;
  if (!hooks_->CurrentGame(game) || game.clockPaused || (game.flags & kModalOnlineFlag) != 0) {
    return;
  }
  if (rule == Rule::kMessageBox && (game.flags & kModalRatedFlags) != 0 && !game.engineToMove) {
    return;  // a human to move in a rated game keeps the clock running
  }
  hooks_->PauseClock(game.id);
  pausedClock_ = true;
  game_ = game.id;
}

ModalPause::~ModalPause() {
  if (hooks_ == nullptr) return;
  hooks_->SetModalState(1);
  if (!holdGame_) return;
  if (pausedClock_) hooks_->ResumeClock(game_);
  hooks_->SetEngineAnswerPause(previousAnswerPause_);
}

int RunModalDialog(const std::function<int()>& run, bool pauseGame) {
  ModalPause pause(pauseGame, ModalPause::Rule::kDialog);
  return run ? run() : 0;
}

}  // namespace qv
