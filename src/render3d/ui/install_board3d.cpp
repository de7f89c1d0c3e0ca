// The 3D board's place in the program: the display factory for 3D sets, the
// main loop's step and render of the current room's 3D board, and the room
// and game services that ask after it.
#include <QApplication>

#include "board/board_view.h"
#include "board/board_window.h"
#include "game/game_services.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/gl_board_surface.h"
#include "shell/main_loop.h"
#include "shell/room_system.h"
#include "shell/startup.h"

namespace qv {

namespace {

std::function<bool(std::string*)>& Probe() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<bool(std::string*)> probe;
  return probe;
}

DisplayBoard3D* CurrentBoard3D() {
  RoomInfo* room = RoomByIndex(CurrentRoomId());
  if (room == nullptr || room->boardView == nullptr) return nullptr;
  return dynamic_cast<DisplayBoard3D*>(room->boardView->Display());
}

// A board draws when it has a visible surface; one without draws nothing.
bool CanDraw(const DisplayBoard3D* board) {
  return board != nullptr && board->Surface() != nullptr && board->Surface()->isVisible();
}

}  // namespace

// A test's probe is asked every time.
bool OpenGLUsable(std::string* error) {
  if (Probe()) return Probe()(error);
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::string reason;
  static const bool usable = ProbeOpenGL(&reason);
  if (!usable && error != nullptr) *error = reason;
  return usable;
}

void SetOpenGLProbe(std::function<bool(std::string*)> probe) {
  Probe() = std::move(probe);
}

std::unique_ptr<DisplayBoard> Create3DDisplay(BoardView* view, const BoardSetInfo& set,
                                              std::string* error) {
  const bool windowed = view != nullptr && view->Window() != nullptr;
  std::string reason;
  if (windowed && !OpenGLUsable(&reason)) {
    if (error != nullptr) *error = "The 3D board cannot start: " + reason + ".";
    return nullptr;
  }
  auto board = std::make_unique<DisplayBoard3D>(view);
  if (std::string why; !board->LoadBoardSet(set, &why)) {
    if (error != nullptr)
      *error = "The board set \"" + set.displayName + "\" cannot be loaded: " + why + ".";
    return nullptr;
  }
  if (windowed) board->SetSurface(std::make_unique<GlBoardSurface>(board.get(), view->Window()));
  return board;
}

namespace {

// The pointer's hand gestures reach the 3D hand through the current board
// view.
class Board3DHandHooks : public CursorHandHooks {
 public:
  bool HasBoardView() override { return CurrentBoardView() != nullptr; }
  bool DisplayRunning() override {
    BoardView* view = CurrentBoardView();
    return view != nullptr && dynamic_cast<DisplayBoard3D*>(view->Display()) != nullptr &&
           view->Display()->IsActive();
  }
  int HandAction() override {
    BoardView* view = CurrentBoardView();
    return view != nullptr ? view->HandMode() : 0;
  }
  void AnimateHand(int action, int speed, int frame) override {
    if (BoardView* view = CurrentBoardView()) view->AnimateHand(action, speed, frame);
  }
};

}  // namespace

void InstallBoard3D() {
  static Board3DHandHooks handHooks;
  SetCursorHandHooks(&handHooks);
  if (qApp != nullptr) InstallWinInputPlatform();
  DisplayBoardServices& display = TheDisplayBoardServices();
  display.create3D = Create3DDisplay;
  display.report3DFailure = [](const std::string& reason) { ShowMessageBox(reason, 0); };
  display.can3D = [] { return OpenGLUsable(nullptr); };

  MainLoopHooks loop = TheMainLoopHooks();
  loop.stepBoard3D = [](float seconds) {
    if (DisplayBoard3D* board = CurrentBoard3D()) board->ControlFrame(seconds);
  };
  loop.renderBoard3D = [] {
    DisplayBoard3D* board = CurrentBoard3D();
    if (CanDraw(board) && board->RedrawPending()) board->Surface()->DrawNow();
  };
  loop.framesWanted = [] {
    const DisplayBoard3D* board = CurrentBoard3D();
    return CanDraw(board) && board->WantsFrames();
  };
  SetMainLoopHooks(std::move(loop));

  TheStartupServices().initRoomBoard3D = [] {
    if (DisplayBoard3D* board = CurrentBoard3D()) board->UpdateCamera(0xFFFFFF);
  };
  TheRoomServices().startBoardView = [](RoomInfo* room) {
    if (room == nullptr || room->boardView == nullptr) return;
    if (auto* board = dynamic_cast<DisplayBoard3D*>(room->boardView->Display()))
      board->Refresh(false);
  };
  // The board is idle while no move animation runs.
  Services().BoardViewIdle = [] {
    const DisplayBoard3D* board = CurrentBoard3D();
    return board == nullptr || !board->IsAnimating();
  };
}

}  // namespace qv
