/*
 * Turns Qt key and mouse button events into channel values on the object WinInput() answers: 1.0
 * for down, 0.0 for up. Keys pass through ChannelOfQtKey first, while the two mouse buttons go
 * straight to fixed channels. No state is kept here, so a press needs its release fed too.
 */
#include "shell/win_input_feed.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "anim3d/win_input.h"

namespace qv {

// The virtual-key code of any key, for the input channels (0 for a key
// without one).
int ChannelOfQtKey(int key) {
  // Qt numbers digits and capital letters by their ASCII codes, which the virtual-key codes share:
  // Key_A is 65 in both.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  // Both ranges run without gaps: F5 gives 112 + 4 = 116.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; one channel serves both.
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Clear:
      return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_Select:
      return 41;
    case Qt::Key_Print:
      return 42;
    case Qt::Key_Execute:
      return 43;
    case Qt::Key_SysReq:
      return 44;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Help:
      return 47;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
      return 91;
    case Qt::Key_Super_R:
      return 92;
    case Qt::Key_Menu:
      return 93;
    default:
      return 0;
  }
}

void FeedKeyEvent(const QKeyEvent& event) {
  // Repeats can arrive as release and press pairs, which would make a held key flicker.
  if (event.isAutoRepeat()) return;
  const int channel = ChannelOfQtKey(event.key());
  if (channel == 0) return;
  WinInput().SetInputValue(channel, event.type() == QEvent::KeyPress ? 1.0f : 0.0f);
}

// The caller's flag decides, not the event's type; other buttons write nothing.
void FeedMouseButton(const QMouseEvent& event, bool down) {
  const float value = down ? 1.0f : 0.0f;
  if (event.button() == Qt::LeftButton) WinInput().SetInputValue(kChannelLeftButton, value);
  if (event.button() == Qt::RightButton) WinInput().SetInputValue(kChannelRightButton, value);
}

}  // namespace qv
