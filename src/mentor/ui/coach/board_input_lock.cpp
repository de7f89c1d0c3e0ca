#include "mentor/ui/coach/board_input_lock.h"

#include "board/board_view.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

struct KeptHandler {
  BoardEventHandler handler = nullptr;
  std::intptr_t data = 0;
};

KeptHandler& Kept() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static KeptHandler kept;
  return kept;
}

int LockHandler(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return event == kBoardMouseMove || event == kBoardRButtonDown ? 0 : 1;
}

}  // namespace

void SetBoardInputFilter(BoardView* view, bool on) {
  if (view == nullptr) view = CurrentBoardView();
  if (view == nullptr) return;
  if (on) {
    const std::intptr_t data = view->EventHandlerData();
    const BoardEventHandler previous = view->SetEventHandler(LockHandler, data);
    // A second lock keeps the handler from before the first.
    if (previous != LockHandler) Kept() = KeptHandler{previous, data};
  } else {
    view->SetEventHandler(Kept().handler, Kept().data);
    Kept() = KeptHandler{};
  }
  view->CancelPieceDrag();
}

}  // namespace qv
