// The menus over the board read the pointer through the input channels: the
// board window reads it again when the pointer comes in and when it goes, so
// a pointer that left in one jump (or while a dialog held it) is not taken to
// rest where it was last seen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QEvent>

#include "anim3d/win_input.h"
#include "board/board_window.h"

namespace qv {
namespace {

TEST(BoardWindowPointer, EnteringAndLeavingReadThePointerAgain) {
  int x = 0, y = 0;
  WinInput().SetPlatform({[&](int& sx, int& sy, int& cx, int& cy) {
                            sx = cx = x;
                            sy = cy = y;
                            return true;
                          },
                          [](bool) {}});
  WinInput().Init();
  {
    BoardWindow window(nullptr);
    x = 30;
    y = 40;
    QEnterEvent enter(QPointF(30, 40), QPointF(30, 40), QPointF(30, 40));
    QApplication::sendEvent(&window, &enter);
    EXPECT_EQ(WinInput().Value(kChannelPointerX), 30);
    EXPECT_EQ(WinInput().Value(kChannelPointerY), 40);
    // Gone far away in one jump: no move event came on the way.
    x = -500;
    y = 900;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&window, &leave);
    EXPECT_EQ(WinInput().Value(kChannelPointerX), -500);
    EXPECT_EQ(WinInput().Value(kChannelPointerY), 900);
  }
  WinInput().SetPlatform({});
  WinInput().Init();
}

}  // namespace
}  // namespace qv
