// The practice's windows over the library room's board: the demonstration,
// which plays the opening aloud step by step through the lesson-script
// player, the colour question, and the drill, in which the user plays the
// opening on the board (PracticeBoardHandler takes the board's moves) and gets
// an accuracy mark at the end. At most one of the two windows is open.
#pragma once

#include <cstdint>

class QDialog;
class QWidget;

namespace qv {

class BoardWindow;

// Opens the demonstration of the practice's opening (closing a window that
// is open).
void OpenDemonstrationWindow();
// Opens the drill for the sides of the practice state.
void OpenDrillWindow();
// The open demonstration or drill window, or null.
QDialog* PracticeWindow();
void EnablePracticeWindow(bool enable);
// Shows or hides the open window; false when none is open.
bool ShowPracticeWindow(bool show);
// Closes the open window without going on anywhere (the program's end).
void ClosePracticeWindow();

// The colour question: 1 White, 2 Black, 3 Both, 0 cancelled. Black and Both
// are refused for a one-move opening.
int AskPracticeColour(QWidget* owner, int moveCount);

// The library board's event handler while the drill runs.
int PracticeBoardHandler(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                         std::intptr_t lParam, std::intptr_t data);

// The demonstration's voice events (0 started, 1 ended, 2 a new step).
void PracticeVoiceCallback(int event);

}  // namespace qv
