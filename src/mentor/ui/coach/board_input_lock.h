// The board input lock: while a lesson script plays, the board takes no
// piece: its events go to a handler that lets only hovering and the right
// button's menu through. The handler it replaces, with its data, comes back
// when the lock goes. One lock at a time. Main thread only.
#pragma once

namespace qv {

class BoardView;

// On or off for the view (null: the current room's). Both put back a piece
// being dragged.
void SetBoardInputFilter(BoardView* view, bool on);

}  // namespace qv
