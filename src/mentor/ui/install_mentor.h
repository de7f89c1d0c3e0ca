// The mentor's part of the program's wiring: the mentor's tasks reach the
// shell's commands (Quick Hint, the Blunder Alert switch), the board's marks
// and the main window's modal state, and the mentor's windows and writers
// (their stand-ins until the mentor's windows are built).
#pragma once

namespace qv {

class MessageBoxDialog;
struct GameRecord;

void InstallMentor();

// The Blunder Alert until its own dialog is built: a modeless box with text
// 1099 whose end, however it comes, lets the engines' answers go on.
MessageBoxDialog* ShowBlunderAlertBox(GameRecord* game);

}  // namespace qv
