// The boxes the session controller shows: the status prompt (one box that
// never blocks; its answer goes back to the controller), the game's Yes/No
// questions and the end-of-game box. Main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;

namespace qv {
class MessageBoxDialog;
}

namespace qv {

// The status prompt's box is the program's own message box, opened without
// blocking: the text and the buttons of a button set (0 OK, 4 Yes/No, 11
// Join game/Resign, 12 Force win, 13 Join game/Send Challenge, 14 none, 15
// Cancel). The answer is the button's result (1 OK, 2 Cancel, 6 Yes, 7 No),
// or what the message box gives a close request of its set.
// The box now shown, null when none.
MessageBoxDialog* TheStatusBox();
void OpenStatusBox(const std::string& text, int buttons, std::function<void(int answer)> answered);
void UpdateStatusBox(const std::string& text, int buttons);
// Closed by the program: the box goes at once and gives no answer.
void CloseStatusBox();

// The end-of-game box, modeless: its text, "Rematch" (5550) when one is
// offered and "Leave board" (6012).
inline constexpr int kRematchButton = 5550;
inline constexpr int kLeaveBoardButton = 6012;
void OpenResultBox(const std::string& text, bool rematchOffered, std::function<void()> rematch,
                   std::function<void()> leave, std::function<void()> closed);
void CloseResultBox();
// Greys the open box's Rematch and Leave board: the other side is gone.
void DisableResultBoxActions();
QDialog* TheResultBox();

}  // namespace qv
