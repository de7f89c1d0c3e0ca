// Modal phases. While a modal dialog runs, the rest of the program (menus,
// accelerators, tool windows and the windows of the other layers) is disabled;
// nested dialogs each remember the window that was active when they began and
// give it back the focus when they end. The stack grows as deep as the
// dialogs nest.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace qv {

// The main frame, whose windows take part in the modal phases.
void SetModalMainWindow(QWidget* mainFrame);
// Called when the outermost modal phase begins (false) and ends (true): the
// window layer disables and re-enables everything it owns.
void SetOutermostModalHook(std::function<void(bool enable)> hook);

// enable 0 enters a modal phase, 1 leaves one.
void SetModalState(int enable);
// Empties the stack and leaves the last phase (repairs an unpaired enter).
void ResetModalState();
int ModalDepth();
// The last value passed to SetModalState.
int ModalFlag();
// At depth 1 the active window; deeper, the window stored when the current
// depth was entered; null outside modal phases.
QWidget* ActiveModalWindow();
// Raises the stored windows, outermost first, then the given one (when not null).
void RaiseModalWindows(QWidget* window);

// How a modal window pauses the current game: both pause the clock of any game
// that is not online and whose clock runs; message boxes also hold the engine
// answers, whatever the game.
enum class ModalPauseRule { kDialog, kMessageBox };

// Pausing the current game around a modal window: the hook pauses what the
// rule asks and answers the call that restores it (an empty function when
// nothing was paused). The restore call puts back the previous engine-answer
// pause value in every case, also when the window destroyed the game. The game
// layers above install it; without it a modal run pauses nothing.
using ModalPauseHook = std::function<std::function<void()>(ModalPauseRule rule)>;
void SetModalPauseHook(ModalPauseHook hook);

// Pauses the current game as a modal window under the rule does, for a window
// that holds the program modally without RunModalDialog; answers the call
// that undoes it after the window's SetModalState(1).
std::function<void()> PauseGameForModalWindow(ModalPauseRule rule);

// Runs the dialog modally between SetModalState(0) and SetModalState(1), with
// the game paused by the rule when pauseGame is set; the pause is undone after
// SetModalState(1). Answers the dialog's result (-1 for a null dialog).
int RunModalDialog(QDialog* dialog, bool pauseGame, ModalPauseRule rule = ModalPauseRule::kDialog);

}  // namespace qv
