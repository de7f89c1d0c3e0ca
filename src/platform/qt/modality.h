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

// Pausing the current game around a dialog: the hook pauses what it must and
// answers the call that restores it (an empty function when nothing was paused).
// The restore call puts back the previous engine-answer pause value in every
// case, also when the dialog destroyed the game.
using ModalPauseHook = std::function<std::function<void()>()>;
void SetModalPauseHook(ModalPauseHook hook);

// Runs the dialog modally between SetModalState(0) and SetModalState(1);
// answers the dialog's result.
int RunModalDialog(QDialog* dialog, bool pauseGame);

}  // namespace qv
