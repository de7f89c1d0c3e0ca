// The modeless "Set Up Board Position" dialog, in which the user places the
// pieces of a new start position on the board.
#pragma once

#include <functional>

#include "board/set_up_edits.h"
#include "chess/board.h"

class QWidget;

namespace qv {

// Called when the user finishes: code 1 OK, another code cancelled; the
// buffer holds the position and side the side to move. Answers 1 when the
// dialog may close, 0 to keep it open.
using SetUpPositionDoneCall = std::function<int(int code, Board88* board, int side)>;

// Opens the dialog on the board buffer (which it edits); answers its window
// or null when it could not be opened.
QWidget* ShowSetUpBoardPosition(Board88* board, SetUpPositionDoneCall done, int mode);
// Whether the dialog can be opened at all (false while it is not built).
bool SetUpBoardPositionAvailable();

}  // namespace qv
