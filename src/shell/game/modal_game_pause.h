// The current game paused around a modal window: the pause hook that the
// program installs in the window layer's modal runs (dialogs and message
// boxes). It works on the current game record, its clock and the engine
// answer queue's pause flag.
#pragma once

#include <functional>

#include "platform/qt/modality.h"

namespace qv {

// Pauses what the rule asks of the current game and answers the call that
// undoes it (empty when nothing was paused):
// - dialogs: when a game exists, is not online and its clock runs, the clock
//   of the side to move is paused and the engine answers are held;
// - message boxes: the engine answers are always held; the clock is paused as
//   for dialogs, except that in a rated game (or one ending) it keeps running
//   while a human is to move.
// The undo resumes the clock when the game is still open (found again by its
// identity) and gives the answer-pause flag back its previous value, so an
// inner window never releases answers that an outer one holds.
std::function<void()> PauseCurrentGame(ModalPauseRule rule);

// Installs PauseCurrentGame as the window layer's modal pause hook.
void InstallModalGamePause();

}  // namespace qv
