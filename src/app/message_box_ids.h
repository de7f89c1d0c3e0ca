// The answers and flags of the program's own message box that the layers
// below the windows use too: the game's notices and questions go through the
// box, and the box itself lives in the window layer (gui/dialogs/message_box.h,
// which adds the other answers and button sets).
#pragma once

namespace qv {

// Answers.
constexpr int kIdOk = 1;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
// Button sets and icons.
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbIconQuestion = 0x20;

}  // namespace qv
