// What our windows' keyboard and mouse events write into the input channels
// of the 3D view (anim3d/win_input.h): a key's virtual-key code channel, the
// buttons' channels 1 and 2. The board window and the main frame call these;
// so does the animations' restricted pump for the board's input it keeps for
// later, so that a key pressed on the board still ends a running animation.
// GUI thread only.
#pragma once

class QKeyEvent;
class QMouseEvent;

namespace qv {

// The Windows virtual-key code of a Qt key (0 for a key without one).
int ChannelOfQtKey(int key);
// Down for a press, up for a release; the window system's repeats change
// nothing.
void FeedKeyEvent(const QKeyEvent& event);
void FeedMouseButton(const QMouseEvent& event, bool down);

}  // namespace qv
