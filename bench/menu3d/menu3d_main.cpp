// What the 3D menus cost a frame: the processor time of the menu's step
// (Action) and its drawing (Draw), for the start page and for a room's page,
// drawn once through the recording device (the calls alone, as a GL frame
// issues them) and once through the flat boards' painter device into a
// picture of the window's size. The pointer sweeps across the menu, so the
// buttons take and lose the focus as a user's would.
//
// Then the menus at rest in the program's main loop, which sleeps while
// nothing wants a frame: a room's page with both bars and the pointer away
// (the share of one core the loop takes, and how many frames it draws), and
// the kids page while its game clock runs, the loop woken ten times a second
// as a running game's timer wakes it (the clock's redraws a second).
//
//   bench/menu3d [--folder <program folder>] [--skin Default] [--frames 2000]
//                [--size 512x512]
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "anim3d/menu_frame.h"
#include "anim3d/menu_input.h"
#include "anim3d/menu_services.h"
#include "anim3d/page_services.h"
#include "anim3d/root_menu.h"
#include "anim3d/win_input.h"
#include "board/painter_device.h"
#include "platform/qt/loop_control.h"
#include "shell/main_loop.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Figures {
  double action = 0;
  double draw = 0;
};

// Frames of the menu of the mode in the room, the pointer sweeping.
Figures Run(int mode, int room, int frames, int width, int height, bool painter) {
  qv::Menu3DServices& services = qv::TheMenu3DServices();
  services.currentRoom = [room] { return room; };
  qv::CreateRootMenu(mode, width, height);
  qv::sMenu* root = qv::RootMenu();
  // The window's backing store's format.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  qv::r3d::Camera camera;
  camera.viewWidth = width;
  camera.viewHeight = height;
  Figures figures;
  for (int i = 0; i < frames; ++i) {
    const int x = (i * 7) % width, y = (i * 3) % height;
    qv::WinInput().SetInputValue(qv::kChannelPointerX, static_cast<float>(x));
    qv::WinInput().SetInputValue(qv::kChannelPointerY, static_cast<float>(y));
    qv::WinInput().UpdatePointer();
    double start = CpuSeconds();
    qv::TheMenuInput().Update(1.0f / 60);
    root->Action(1.0f / 60);
    figures.action += CpuSeconds() - start;
    start = CpuSeconds();
    if (painter) {
      QPainter p(&image);
      qv::PainterDevice device(p);
      root->DrawBackground(device, camera);
      root->Draw(device, camera);
    } else {
      qv::r3d::RecordingDevice device;
      root->DrawBackground(device, camera);
      root->Draw(device, camera);
    }
    figures.draw += CpuSeconds() - start;
  }
  qv::DestroyRootMenu();
  figures.action /= frames;
  figures.draw /= frames;
  return figures;
}

struct Resting {
  double coreShare = 0;  // per cent of one core
  double drawsPerSecond = 0;
};

// The menu of the mode in the room run by the main loop for the seconds, as
// the program runs the menu over a flat board: each pass steps it, a step
// that changed something draws a frame and asks for the next pass at once,
// else the loop sleeps until an event. The pointer rests outside the menu.
Resting RunAtRest(int mode, int room, double seconds, int width, int height) {
  qv::TheMenu3DServices().currentRoom = [room] { return room; };
  qv::CreateRootMenu(mode, width, height);
  qv::WinInput().SetInputValue(qv::kChannelPointerX, -100);
  qv::WinInput().SetInputValue(qv::kChannelPointerY, -100);
  qv::WinInput().UpdatePointer();
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  qv::r3d::Camera camera;
  camera.viewWidth = width;
  camera.viewHeight = height;
  int draws = 0;
  bool animating = true;
  auto last = std::chrono::steady_clock::now();
  qv::MainLoopHooks hooks;
  hooks.menu3DPass = [&] {
    const auto now = std::chrono::steady_clock::now();
    const float step = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
    last = now;
    animating = qv::StepMenu3D(step);
    if (!animating) return;
    QPainter p(&image);
    qv::PainterDevice device(p);
    qv::DrawMenu3DBackground(device, camera);
    qv::DrawMenu3D(device, camera);
    ++draws;
  };
  hooks.framesWanted = [&] { return animating || qv::Menu3DWantsFrames(); };
  qv::SetMainLoopHooks(std::move(hooks));
  // The fades of a new page end first.
  qv::SetMainLoopRunning(true);
  QTimer::singleShot(2000, [] { qv::SetMainLoopRunning(false); });
  qv::RunMainLoop();
  draws = 0;
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  qv::SetMainLoopRunning(true);
  QTimer::singleShot(static_cast<int>(seconds * 1000), [] { qv::SetMainLoopRunning(false); });
  qv::RunMainLoop();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  qv::SetMainLoopHooks({});
  qv::DestroyRootMenu();
  return {100 * (CpuSeconds() - cpu) / wall, draws / wall};
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = QV_PROGRAM_DIR, skin = "Default";
  int frames = 2000, width = 512, height = 512;
  for (int i = 1; i < argc; ++i) {
    const auto value = [&](const char* name) -> const char* {
      return std::strcmp(argv[i], name) == 0 && i + 1 < argc ? argv[++i] : nullptr;
    };
    if (const char* v = value("--folder")) {
      folder = v;
    } else if (const char* v = value("--skin")) {
      skin = v;
    } else if (const char* v = value("--frames")) {
      frames = std::max(1, std::atoi(v));
    } else if (const char* v = value("--size")) {
      if (std::sscanf(v, "%dx%d", &width, &height) != 2) width = height = 512;
    } else {
      std::fprintf(stderr, "usage: menu3d [--folder F] [--skin NAME] [--frames N] [--size WxH]\n");
      return 2;
    }
  }
  QApplication app(argc, argv);
  // The menu fonts are named relative to the program folder.
  std::filesystem::current_path(folder);
  qv::Menu3DServices& services = qv::TheMenu3DServices();
  const std::string menuData = folder + "/Data/Skin/" + skin + "/MenuData";
  services.menuDataFolder = [menuData] { return menuData; };
  services.mainWindowFrame = [width, height](qv::MenuRect& frame) {
    frame = {0, 0, width, height};
    return true;
  };
  services.hasBoardView = [] { return true; };
  services.windowSlotShown = [](int) { return true; };
  qv::WinInput().SetPlatform({[](int& sx, int& sy, int& cx, int& cy) {
                                cx = sx = static_cast<int>(qv::WinInput().Value(176));
                                cy = sy = static_cast<int>(qv::WinInput().Value(177));
                                return true;
                              },
                              [](bool) {}});
  std::printf("menu3d: %s, %dx%d, %d frames; CPU milliseconds a frame\n", menuData.c_str(), width,
              height, frames);
  const struct {
    const char* name;
    int mode, room;
  } pages[] = {{"start page", qv::kMenuModeStart, 0},
               {"room page (both bars)", qv::kMenuModeRooms, 1},
               {"kids page", qv::kMenuModeRooms, 2}};
  for (const auto& page : pages) {
    const Figures calls = Run(page.mode, page.room, frames, width, height, false);
    const Figures painted = Run(page.mode, page.room, frames, width, height, true);
    std::printf("  %-22s action %.4f  draw (calls) %.4f  draw (painted) %.4f  total %.4f / %.4f\n",
                page.name, calls.action * 1000, calls.draw * 1000, painted.draw * 1000,
                (calls.action + calls.draw) * 1000, (painted.action + painted.draw) * 1000);
  }

  const double rest = 5;
  const Resting room = RunAtRest(qv::kMenuModeRooms, 1, rest, width, height);
  std::printf("  still room, both bars idle: %.2f %% of a core, %.2f frames a second\n",
              room.coreShare, room.drawsPerSecond);
  // A running game's clock: the side to move's seconds count down with the
  // wall clock; a timer wakes the loop as the game's would.
  const auto started = std::chrono::steady_clock::now();
  qv::PageServices().gameStatus = [started]() -> std::optional<qv::GameStatusView> {
    qv::GameStatusView game;
    game.clockSeconds =
        600 -
        static_cast<int>(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    game.white.name = "White";
    game.black.name = "Black";
    return game;
  };
  // The overlays follow their window slots, all shown here.
  qv::PageServices().isWindowSlotShown = [](int) { return true; };
  QTimer wake;
  wake.start(100);
  const Resting kids = RunAtRest(qv::kMenuModeRooms, 2, rest, width, height);
  wake.stop();
  std::printf("  kids page, clock running: %.2f %% of a core, %.2f frames a second\n",
              kids.coreShare, kids.drawsPerSecond);
  return 0;
}
