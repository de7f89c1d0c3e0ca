// The board input lock: what its handler lets through, and the handler from
// before it that comes back, also after a second lock.
#include "mentor/ui/coach/board_input_lock.h"

#include <gtest/gtest.h>

#include "../../../gui/qt_test_app.h"
#include "board/board_view.h"

namespace qv {
namespace {

int EditorHandler(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return 2;
}

TEST(BoardInputLock, OnlyHoveringAndTheRightButtonGetThrough) {
  BoardView view(1, false);
  view.SetEventHandler(EditorHandler, 7);
  SetBoardInputFilter(&view, true);
  SetBoardInputFilter(&view, true);
  BoardEventHandler lock = view.EventHandler();
  ASSERT_NE(lock, nullptr);
  ASSERT_NE(lock, EditorHandler);
  const struct {
    std::uint32_t event;
    int answer;
  } cases[] = {{kBoardMouseMove, 0}, {kBoardRButtonDown, 0}, {kBoardLButtonDown, 1},
               {kBoardLButtonUp, 1}, {kBoardRButtonUp, 1},   {WM_QV_BOARDMOVE, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(lock(nullptr, c.event, 0, 0, view.EventHandlerData()), c.answer) << c.event;
  SetBoardInputFilter(&view, false);
  EXPECT_EQ(view.EventHandler(), EditorHandler);
  EXPECT_EQ(view.EventHandlerData(), 7);

  // Without a handler before it, the board has none again.
  view.SetEventHandler(nullptr, 0);
  SetBoardInputFilter(&view, true);
  SetBoardInputFilter(&view, false);
  EXPECT_EQ(view.EventHandler(), nullptr);
}

}  // namespace
}  // namespace qv
