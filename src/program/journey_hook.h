// What a test driving the program from outside needs to know that a screen
// does not tell it: where a square of the board is, which keys reach a menu
// command, where a button or window is, and the program's state. It is built
// into the program only for the user's-journey test (the QV_JOURNEY option),
// never into the program users run.
//
// The driver connects to the Unix socket named by QV_JOURNEY_SOCKET, writes
// one question line and reads the answer until the program closes the
// connection. The questions are answered in the main loop (also while a modal
// dialog runs); the driver gives the input itself, through the X server.
#pragma once

#include <string>

namespace qv {

// Listens on QV_JOURNEY_SOCKET when it is set; nothing otherwise.
void StartJourneyHook();

// The answer to one question line (exposed for the hook's own test):
//   state             key=value lines: room, modal, popup, active, windows,
//                     fen, plies, result, menus (0 while the program's own
//                     modal phase disables them), blocker, frame
//   square <e2>       "x y", the square's centre on the screen, or "none"
//   menu <command>    the xdotool key names that choose the room menu's
//                     command through its mnemonics, or "error: ..."
//   menupoint <command>  "x y final|more": where to click next to choose the
//                     command with the mouse (the menu bar's title, then the
//                     entry of the deepest open menu on the way)
//   widget <name>     "x y w h" on the screen of the first visible widget
//                     whose object name, button text (without its &), or
//                     window title is the name; the modal dialog is searched
//                     first, then the active window, then every window
//   text <name>       the text of that widget (a label, a line or text
//                     edit, a button)
//   list              the buttons, edits and labels of the modal dialog (else
//                     the active window), a line each
//   tab <name>|<text> "x y", the centre on the screen of the tab with that
//                     text (without its &) of the tab frame found as by
//                     widget, or "none" (tabs name no widget of their own)
//   row <name>        the cells of the first row of that list, joined by |
std::string AnswerJourneyQuestion(const std::string& question);

}  // namespace qv
