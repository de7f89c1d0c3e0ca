// The 3D board-set packs (DAT/A0_<name>.dat) as the 3D board loads them: the
// bytes through ReadSceneFile and DisplayBoard3D::LoadScene, over a board that
// already shows a good set, then the frames after it, a figure of every kind
// and picks over the whole view. The board draws through the recording
// device, as in its tests: loading and drawing need no GL context.
#include <QRect>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "board/board_view.h"
#include "board/scene_file.h"
#include "fuzz_entry.h"
#include "gui_fuzz_support.h"
#include "render3d/render_device.h"
#include "render3d/ui/display_board_3d.h"
#include "set_pack_3d_support.h"

namespace {

// An empty program folder, so the board's pictures come from nowhere else.
void EnsureProgramFolder() {
  static const bool made = [] {
    const std::string root = qv::fuzz::ScratchFolder("set_pack_3d");
    qv::fuzz::MakeFolder(root + "/Data/DAT");
    return qv::CreateAppState(root) == 1;
  }();
  if (!made) std::abort();
}

bool Drew(const std::vector<std::string>& calls, const std::string& call) {
  for (const std::string& c : calls)
    if (c == call) return true;
  return false;
}

bool IsSquareOrNone(int square) {
  return square == qv::kPickNone || ((square & 0x88) == 0 && square >= 0 && square < 0x78);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureGuiApplication();
  EnsureProgramFolder();
  qv::SceneFile scene;
  if (!qv::ReadSceneFile(FuzzText(data, size), scene)) return 0;

  qv::DisplayBoard3D board(nullptr);
  const QRect view(0, 0, 320, 240);
  board.Resize(&view);
  FuzzCheck(board.LoadScene(qv::fuzz::SmallSetPack()));
  const qv::r3d::Object* shown = board.SceneRoot();
  std::string error;
  if (!board.LoadScene(scene, &error)) {
    // Refused with a reason, and the set shown stays.
    FuzzCheck(!error.empty());
    FuzzCheck(board.SceneRoot() == shown);
  }
  FuzzCheck(board.IsActive());

  // Straight down, half way and at the steepest tilt, turned and zoomed.
  for (const int tilt : {0, 600, 1300}) {
    board.SetTilt(tilt);
    board.SetRotation(tilt * 3);
    board.SetBoardSize(1100 + tilt * 3);
    board.UpdateCamera(0xFFFFFF);
    board.ControlFrame(1.0f / 60);
    qv::r3d::RecordingDevice device;
    board.RenderFrame(device);
    FuzzCheck(Drew(device.calls, "object Field") && Drew(device.calls, "object Frame"));
    for (int y = 0; y <= view.height(); y += view.height() / 4)
      for (int x = 0; x <= view.width(); x += view.width() / 4) {
        int square = 0;
        board.PickSquare(x, y, &square);
        FuzzCheck(square == qv::kPickFrame || IsSquareOrNone(square));
        FuzzCheck(IsSquareOrNone(board.BoardSquareAtPoint(x, y, false)));
        board.IsBeyondBoardCorner(x, y);
      }
  }

  qv::BoardSquare record;
  for (const int colour : {0x10, 0x20})
    for (int kind = 0; kind < 6; ++kind) {
      record.piece = static_cast<std::uint8_t>(colour | kind);
      qv::PieceFigure* figure = board.CreatePieceFigure(record, 0x34, false);
      FuzzCheck(figure != nullptr && board.FigureObject(figure) != nullptr);
      board.ReleasePieceFigure(figure);
    }
  FuzzCheck(board.FigureCount() == 0);
  return 0;
}
