// The main loop's run flag and the quit message. Quitting is a posted event:
// it reaches the loop in turn with every other message posted before it, and
// taking it clears the run flag. A nested dialog loop is ended by the same
// event (the program's dialogs end themselves first).
#pragma once

namespace qv {

// Posts the quit message with its exit code. Any thread.
void PostQuitMessage(int code);
// True until the quit message was taken (initially true).
bool MainLoopRunning();
void SetMainLoopRunning(bool running);
// The code of the quit message taken, 0 before.
int QuitCode();

}  // namespace qv
