/*
 * Adapts a board view to the interface that lesson scripts draw through, and fills the script
 * player's service table at start. InstallLessons stores ScriptBoardOf there as the way to a
 * board, next to handlers for status text and the pause box. ScriptBoardOf tests the view, binds
 * the one shared adapter to it and returns that adapter, whose calls then go to the bound view. A
 * later call rebinds the same object, so a pointer got for one view acts on whichever view was
 * bound last.
 */
#include "lessons/ui/install_lessons.h"

#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "gui/dialogs/message_box.h"
#include "lessons/lesson_script.h"
#include "mentor/ui/coach/board_input_lock.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"

namespace qv {
namespace {

// The speed of a script's animated moves, as the board's own moves go.
constexpr int kScriptMoveSpeed = 100;

// The forwarding methods use view_ without a null test, so Bind must come first; ScriptBoardOf
// binds only a view it has already tested.
class ViewScriptBoard final : public ScriptBoard {
 public:
  BoardView* View() const override { return view_; }
  void Bind(BoardView* view) { view_ = view; }

  bool ScriptLocked() const override { return view_->ScriptBoardLocked(); }
  bool BlackOnBottom() const override { return view_->Options()->blackOnBottom != 0; }
  void Flip() override {
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
    Refresh();
  }
  int PieceAt(int square) const override { return view_->PieceAt(square); }
  void SetPiece(int piece, int square) override { view_->SetPiece(piece, square); }
  void RemovePiece(int square) override { view_->RemovePiece(square); }
  void MovePiece(int piece, int from, int to, bool ghost, bool animate) override {
    view_->MovePiece(piece, from, to, false, ghost, animate, kScriptMoveSpeed, true);
  }
  int GhostAt(int square) const override { return view_->GhostAt(square); }
  void SetGhost(int piece, int square) override { view_->SetGhost(piece, square); }
  void RemoveGhost(int square) override { view_->RemoveGhost(square); }
  void RemoveAllGhosts() override { view_->RemoveAllGhosts(); }
  std::uint32_t HighlightAt(int square) const override { return view_->HighlightAt(square); }
  void SetHighlight(int square, std::uint32_t mask) override { view_->SetHighlight(square, mask); }
  void ClearHighlights() override { view_->ClearHighlights(); }
  void AddArrowFromCode(const std::string& code) override { view_->AddArrowFromCode(code); }
  void RemoveArrow(int from, int to) override { view_->RemoveArrow(-1, from, to); }
  void ClearArrows() override { view_->ClearArrows(); }
  void SetPosition(const Board88& position, int side) override {
    view_->SetPosition(&position);
    view_->SetSideToMove(side);
  }
  void ShowLastMove(const MoveRecord* move, int colour) override {
    view_->ShowLastMove(move, colour, view_->Options()->highlightMoves);
  }
  bool IsActive() const override { return view_->IsActive(); }
  void Refresh() override {
    // A view may have no window; the view itself is refreshed either way.
    if (BoardWindow* window = view_->Window()) window->update();
    view_->Refresh();
  }
  void SetInputLock(bool on) override { SetBoardInputFilter(view_, on); }

 private:
  BoardView* view_ = nullptr;
};

// A view the script may still use: the current room's or one of the rooms'.
bool KnownView(BoardView* view) {
  // The pointer is only compared, never followed, so a view that belongs to no room is turned away
  // without being touched.
  if (view == CurrentBoardView()) return true;
  for (int room = 0; room < kRoomCount; ++room)
    if (const RoomInfo* info = RoomByIndex(room); info != nullptr && info->boardView == view)
      return true;
  return false;
}

}  // namespace

ScriptBoard* ScriptBoardOf(BoardView* view) {
  // The current room may have no view either, which is why null is tested again after this
  // fallback.
  if (view == nullptr) view = CurrentBoardView();
  if (view == nullptr || !KnownView(view)) return nullptr;
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // The adapter lives in static storage, so callers must not delete it.
  static ViewScriptBoard board;
  board.Bind(view);
  return &board;
}

void InstallLessons() {
  LessonScriptServices& services = TheLessonScriptServices();
  services.board = ScriptBoardOf;
  services.showStatusText = [](int line, const std::string& text) { ShowStatusText(line, text); };
  services.clearStatusText = [](int line) { ClearStatusText(line); };
  services.showPauseBox = [](const std::string& text) { ShowMessageBox(text, kMbOk); };
}

}  // namespace qv
