// How fast the 3D board draws: the GL renderer, the time the program's
// once-per-run OpenGL check takes (it loads the driver), the time a set then
// takes to load and show its first frame,
// the frames per second while the camera turns with no cap, and the share of
// one core the program takes at the 60 fps cap and while nothing changes (the
// program's own main loop then, which sleeps until something happens).
// With --labels also what a label on each of the 64 squares adds to a frame.
// Run it under a display (xvfb-run for Mesa's software renderer):
//   bench/board3d --set <name> [--size 1024x768] [--seconds 10] [--folder <program folder>]
//                 [--labels]
#include <QApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "anim3d/font_list.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "chess/board.h"
#include "gui/skin/board_set_catalogue.h"
#include "platform/qt/loop_control.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/gl_board_surface.h"
#include "shell/main_loop.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What the main loop does each pass: take the events, draw when asked.
void LoopPass(qv::DisplayBoard3D& board) {
  QApplication::processEvents();
  board.ControlFrame(1.0f / 60);
  if (board.RedrawPending()) board.Surface()->DrawNow();
}

// Frames of an unchanged view with and without a label on each of the 64
// squares, taken in turns so that both meet the same machine: what the
// labels add to the median frame, in processor time (Mesa's software
// renderer draws in the calling thread with LP_NUM_THREADS=0, so a busy
// machine's waits do not count).
void MeasureLabels(qv::BoardView& view, qv::DisplayBoard3D& board, double seconds) {
  qv::UseStartupMenuFonts();
  qv::FontList* fonts = qv::MenuFontList();
  if (fonts == nullptr || fonts->Font(1) == nullptr || !fonts->Font(1)->Loaded()) {
    std::printf("labels: no label font in Data/Fonts\n");
    return;
  }
  const auto label = [&view](bool on) {
    for (int row = 0; row < 8; ++row)
      for (int file = 0; file < 8; ++file) {
        const char name[3] = {static_cast<char>('a' + file), static_cast<char>('8' - row), 0};
        view.SetSquareLabel(row * 16 + file, on ? name : "");
      }
  };
  std::vector<double> plain, labelled;
  QElapsedTimer clock;
  clock.start();
  while (static_cast<double>(clock.elapsed()) / 1000 < seconds || plain.size() < 5) {
    for (const bool on : {false, true}) {
      label(on);
      for (int i = 0; i < 3; ++i) {
        board.Invalidate();
        const double cpu = CpuSeconds();
        LoopPass(board);
        (on ? labelled : plain).push_back((CpuSeconds() - cpu) * 1000);
      }
    }
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double without = median(plain), with = median(labelled);
  std::printf(
      "64 labels: median frame %.3f ms processor without, %.3f ms with (%zu frames each): "
      "%+.1f %%\n",
      without, with, plain.size(), 100 * (with - without) / without);
  label(false);
}

}  // namespace

int main(int argc, char** argv) {
  std::string set, folder = QV_PROGRAM_DIR;
  int width = 1024, height = 768;
  double seconds = 10;
  bool labels = false;
  for (int i = 1; i < argc; ++i) {
    const auto value = [&](const char* name) {
      return std::strcmp(argv[i], name) == 0 && i + 1 < argc ? argv[++i] : nullptr;
    };
    if (std::strcmp(argv[i], "--labels") == 0) {
      labels = true;
    } else if (const char* v = value("--set")) {
      set = v;
    } else if (const char* v = value("--folder")) {
      folder = v;
    } else if (const char* v = value("--seconds")) {
      seconds = std::atof(v);
    } else if (const char* v = value("--size")) {
      std::sscanf(v, "%dx%d", &width, &height);
    }
  }
  if (set.empty()) {
    std::fprintf(stderr,
                 "usage: board3d --set <name> [--size WxH] [--seconds N] [--folder F] "
                 "[--labels]\n");
    return 2;
  }
  QApplication app(argc, argv);
  qv::CreateAppState(folder);
  qv::ScanDatCatalogue();
  qv::TheDisplayBoardServices().create3D = qv::Create3DDisplay;
  qv::BoardSetInfo info;
  if (!qv::FindBoardSet(info, set) || info.kind == qv::kSetFlat2D) {
    std::fprintf(stderr, "no 3D set \"%s\" in %s\n", set.c_str(), folder.c_str());
    return 1;
  }
  qv::BoardView view(1);
  qv::Board88 position;
  qv::SetInitialPosition(position);
  view.SetPosition(&position);
  view.Window()->resize(width, height);
  view.Window()->show();
  const QRect rect(0, 0, width, height);
  view.SetViewRect(&rect);

  // Wall and processor time: on a busy machine the wall time waits for a core.
  QElapsedTimer load;
  load.start();
  double loadCpu = CpuSeconds();
  std::string reason;
  if (!qv::OpenGLUsable(&reason)) {
    std::fprintf(stderr, "no OpenGL: %s\n", reason.c_str());
    return 1;
  }
  const double startMs = static_cast<double>(load.nsecsElapsed()) / 1e6;
  const double startCpuMs = (CpuSeconds() - loadCpu) * 1000;
  load.restart();
  loadCpu = CpuSeconds();
  view.SelectBoardSet(set);
  const double loadMs = static_cast<double>(load.nsecsElapsed()) / 1e6;
  const double loadCpuMs = (CpuSeconds() - loadCpu) * 1000;
  auto* board = dynamic_cast<qv::DisplayBoard3D*>(view.Display());
  if (board == nullptr || board->Surface() == nullptr) {
    std::fprintf(stderr, "the 3D board did not start\n");
    return 1;
  }
  board->SetTilt(700);
  board->UpdateCamera(0xFFFFFF);
  board->Surface()->DrawNow();
  std::printf("GL renderer: %s\n", board->Surface()->Renderer().c_str());
  std::printf("GL start (once per run): %.1f ms (processor %.1f ms)\n", startMs, startCpuMs);
  std::printf("set load: %.1f ms (processor %.1f ms; first 3D board of a run: %.1f ms)\n", loadMs,
              loadCpuMs, startMs + loadMs);

  const double part = seconds / 3;
  // Uncapped: a frame as soon as the last is done, the camera turning.
  QElapsedTimer clock;
  clock.start();
  int frames = 0;
  while (static_cast<double>(clock.elapsed()) / 1000 < part) {
    board->SetRotation(board->GetRotation() + 10);
    board->UpdateCamera(0x8000);
    LoopPass(*board);
    ++frames;
  }
  std::printf("uncapped while turning: %.1f frames per second\n",
              frames / (static_cast<double>(clock.elapsed()) / 1000));
  if (labels) MeasureLabels(view, *board, part);

  // Capped at 60 frames a second, still turning.
  double cpu = CpuSeconds();
  clock.restart();
  auto next = std::chrono::steady_clock::now();
  while (static_cast<double>(clock.elapsed()) / 1000 < part) {
    board->SetRotation(board->GetRotation() + 10);
    board->UpdateCamera(0x8000);
    LoopPass(*board);
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  std::printf("CPU at the 60 fps cap: %.1f %% of a core\n",
              100 * (CpuSeconds() - cpu) / (static_cast<double>(clock.elapsed()) / 1000));

  // Nothing changes: the program's main loop with the board's step, render
  // and frame hooks runs until a timer ends it.
  qv::MainLoopHooks hooks;
  hooks.stepBoard3D = [board](float step) { board->ControlFrame(step); };
  hooks.renderBoard3D = [board] {
    if (board->RedrawPending()) board->Surface()->DrawNow();
  };
  hooks.framesWanted = [board] { return board->RedrawPending(); };
  qv::SetMainLoopHooks(std::move(hooks));
  const int drawn = board->Surface()->FramesDrawn();
  cpu = CpuSeconds();
  clock.restart();
  qv::SetMainLoopRunning(true);
  QTimer::singleShot(static_cast<int>(part * 1000), [] { qv::SetMainLoopRunning(false); });
  qv::RunMainLoop();
  std::printf("CPU while idle: %.2f %% of a core (%d frames drawn)\n",
              100 * (CpuSeconds() - cpu) / (static_cast<double>(clock.elapsed()) / 1000),
              board->Surface()->FramesDrawn() - drawn);
  qv::FreeDatCatalogue();
  return 0;
}
