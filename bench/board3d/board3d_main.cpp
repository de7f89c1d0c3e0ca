// How fast the 3D board draws: the GL renderer, the time the program's
// once-per-run OpenGL check takes (it loads the driver), the time a set then
// takes to load and show its first frame,
// the frames per second while the camera turns with no cap, and the share of
// one core the program takes at the 60 fps cap and while nothing changes (the
// program's own main loop then, which sleeps until something happens).
// With --labels also what a label on each of the 64 squares adds to a frame.
// With --animate it plays 40 moves of a game instead (slides, knights' hops,
// both castlings, captures) and reports the frame intervals inside the move
// loops, each slide's and hop's length against its formula, the processor
// time, the share of a core once the moves are over, and what 64 square
// labels add to a frame. The move loops draw every frame for real, but the
// animation's clock advances by a fixed step a frame, the step the
// program's 60-a-second loop gives on a machine fast enough for it: the
// lengths then come from the animation alone, however long a frame takes to
// draw here, and "within one frame" can be judged on any machine. With --keys
// it holds the left arrow for 5 seconds and reports the turn, the frame
// intervals and the processor time. An animated set (kinds 2 and 3) is
// measured as such: the frames per second and the share of a core with the
// figures idling and the hand shown, the processor time of one frame step
// of all the controllers, the frame intervals of a capture against the same
// capture on a plain set (--plain, Oakwood unless told), and the share of a
// core once no figure, hand or particle moves.
// With --lobby it shows the start page's
// scene menu (Data/DAT/MENU3D of the program folder) over the board, its floor
// mirroring the board, and reports its frames per second against the plain
// turning board's, the two taken in turns so that both meet the same machine.
// With --menu it shows the lobby's start page (the root menu's big buttons,
// background and bars, as the program draws them over its 3D board) over the
// turning board and reports its frames per second against the plain turning
// board's by processor time, taken in rounds whose order swaps each round
// (at least 100 frames of each, or --frames if more).
// With --effect it compares one effect (a piece effect, stereo, glare, the
// mirror, a kind of piece shadow, or all of them at once) with the plain set
// in the same run: frames per second while the camera turns, the 95th
// percentile of a move's frames, and the share of a core once nothing
// changes. With --transition 0..4 it plays board-set changes of that type
// and reports the 95th percentile of their frames against the plain frame.
// Each of their phases draws at most --frames frames (40 unless told) in at
// most a quarter of --seconds of processor time, and says on stderr when it
// is done.
// Run it under a display (xvfb-run for Mesa's software renderer):
//   bench/board3d --set <name> [--size 1024x768] [--seconds 10] [--folder <program folder>]
//                 [--labels] [--animate] [--keys] [--lobby] [--menu] [--plain <set>] [--frames N]
//                 [--effect plain|metal|glass|cel|stereo|glare|mirror|blob|shadowtex|stencil|all]
//                 [--transition 0..4]
#include <QApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "anim3d/win_input.h"

#include "anim3d/font_list.h"
#include "anim3d/menu3d_scene.h"
#include "anim3d/menu_frame.h"
#include "anim3d/menu_services.h"
#include "anim3d/root_menu.h"
#include "anim3d/transition_manager.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "chess/board.h"
#include "gui/skin/board_set_catalogue.h"
#include "platform/qt/loop_control.h"
#include "render3d/controller.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/gl_board_surface.h"
#include "render3d/ui/menu3d_scene_loader.h"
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

// Uncapped frames while the camera turns, per second.
double TurningFps(qv::DisplayBoard3D& board, double seconds) {
  QElapsedTimer clock;
  clock.start();
  int frames = 0;
  while (static_cast<double>(clock.elapsed()) / 1000 < seconds) {
    board.SetRotation(board.GetRotation() + 10);
    board.UpdateCamera(0x8000);
    LoopPass(board);
    ++frames;
  }
  return frames / (static_cast<double>(clock.elapsed()) / 1000);
}

// The shadow type of an --effect name; -1 for a name this bench does not know.
int ShadowTypeOfEffect(const std::string& name) {
  static const char* const kNames[] = {"plain", "blob", "shadowtex", "stencil"};
  for (int i = 0; i < 4; ++i)
    if (name == kNames[i]) return i;
  return -1;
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

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Percentiles {
  double p50 = 0, p95 = 0, worst = 0;
};

Percentiles Of(std::vector<double> values) {
  Percentiles p;
  if (values.empty()) return p;
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
  };
  p.p50 = at(0.5);
  p.p95 = at(0.95);
  p.worst = values.back();
  return p;
}

// The 0x88 square of a name such as "e4".
int Square(const char* name) {
  return (8 - (name[1] - '0')) * 16 + (name[0] - 'a');
}

// 40 moves of a game (from, to; a castling names the king's move and its
// rook's).
constexpr const char* kGame[][2] = {
    {"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"}, {"f1", "b5"}, {"a7", "a6"},
    {"b5", "a4"}, {"g8", "f6"}, {"e1", "g1"}, {"f8", "e7"}, {"f1", "e1"}, {"b7", "b5"},
    {"a4", "b3"}, {"d7", "d6"}, {"c2", "c3"}, {"e8", "g8"}, {"h2", "h3"}, {"c6", "b8"},
    {"d2", "d4"}, {"b8", "d7"}, {"c3", "c4"}, {"c7", "c6"}, {"c4", "b5"}, {"a6", "b5"},
    {"b1", "c3"}, {"c8", "b7"}, {"c1", "g5"}, {"b5", "b4"}, {"c3", "b1"}, {"h7", "h6"},
    {"g5", "h4"}, {"c6", "c5"}, {"d4", "e5"}, {"f6", "e4"}, {"h4", "e7"}, {"d8", "e7"},
    {"e5", "d6"}, {"e7", "f6"}, {"b1", "d2"}, {"e4", "d6"}};

// The main loop runs for a while with the board's own hooks; answers the
// processor share of one core.
double RunMainLoopFor(qv::DisplayBoard3D* board, double seconds, int* drawnOut = nullptr) {
  qv::MainLoopHooks hooks;
  hooks.stepBoard3D = [board](float step) { board->ControlFrame(step); };
  hooks.renderBoard3D = [board] {
    if (board->RedrawPending()) board->Surface()->DrawNow();
  };
  hooks.framesWanted = [board] { return board->WantsFrames(); };
  qv::SetMainLoopHooks(std::move(hooks));
  const int drawn = board->Surface()->FramesDrawn();
  const double cpu = CpuSeconds();
  QElapsedTimer clock;
  clock.start();
  qv::SetMainLoopRunning(true);
  QTimer::singleShot(static_cast<int>(seconds * 1000), [] { qv::SetMainLoopRunning(false); });
  qv::RunMainLoop();
  if (drawnOut != nullptr) *drawnOut = board->Surface()->FramesDrawn() - drawn;
  return 100 * (CpuSeconds() - cpu) / (static_cast<double>(clock.elapsed()) / 1000);
}

// One frame drawn now, in milliseconds.
double FrameMs(qv::DisplayBoard3D* board) {
  board->Invalidate();
  const double start = Now();
  board->Surface()->DrawNow();
  return (Now() - start) * 1000;
}

// One effect against the plain board in the same run: the frames per second
// while the camera turns, in processor time (Mesa's software renderer draws
// in the calling thread with LP_NUM_THREADS=0, so a busy machine's waits do
// not count), the 95th percentile of the frames drawn while a knight moves
// (g1-f3, or back on the next run), and the share of a core the program's main loop takes
// once nothing changes. Every phase is bounded: a fixed number of frames or
// its share of the seconds, whichever ends first, so that an effect that
// draws slowly still finishes; each phase prints its progress on stderr.
struct EffectRun {
  std::string set;
  bool stereo = false;
  bool glare = false;
  bool reflect = false;  // "3D_pieces_can_reflect"
  int shadowType = 0;
};

struct EffectFigures {
  double turningFps = 0;
  double moveP95 = 0;
  double idleCpu = 0;
  int idleFrames = 0;
  int cubeFaces = 0;
  int turningCubeFaces = 0;  // of those, while the camera turned
};

// Frames drawn per phase at most, and the processor seconds a phase may take.
struct PhaseLimits {
  int frames = 40;
  double seconds = 10;
};

void Progress(const char* what, const std::string& set, int frames, double seconds) {
  std::fprintf(stderr, "  [%s, %s: %d frames, %.1f s]\n", set.c_str(), what, frames, seconds);
}

void ApplyRun(qv::BoardView& view, const EffectRun& run) {
  qv::SetStereoOn(run.stereo ? 1 : 0);
  qv::SetGlareOn(run.glare ? 1 : 0);
  view.Options()->piecesCanReflect = run.reflect ? 1 : 0;
  view.Options()->shadowType = run.shadowType;
}

EffectFigures MeasureEffect(qv::BoardView& view, const EffectRun& run, const PhaseLimits& limits) {
  EffectFigures out;
  ApplyRun(view, run);
  // Straight to the set, without a change's transition.
  view.Options()->transitions = 0;
  view.SelectBoardSet(run.set);
  auto* board = dynamic_cast<qv::DisplayBoard3D*>(view.Display());
  if (board == nullptr || board->Surface() == nullptr) return out;
  board->SetTilt(700);
  board->UpdateCamera(0xFFFFFF);
  for (int i = 0; i < 3; ++i)
    LoopPass(*board);  // the options taken, the placed figures' cubes drawn
  const int facesBefore = board->Effects().FacesDrawn();
  int frames = 0;
  const double cpu = CpuSeconds();
  while (frames < 5 || (frames < limits.frames && CpuSeconds() - cpu < limits.seconds)) {
    board->SetRotation(board->GetRotation() + 10);
    board->UpdateCamera(0x8000);
    LoopPass(*board);
    ++frames;
  }
  out.turningFps = frames / (CpuSeconds() - cpu);
  out.turningCubeFaces = board->Effects().FacesDrawn() - facesBefore;
  Progress("turning", run.set, frames, CpuSeconds() - cpu);
  // A knight there and back, each frame of the moves timed; the animation's
  // clock advances a fixed step a frame, so both moves draw the same frames
  // however slowly they draw here.
  std::vector<double> moveFrames;
  qv::AnimationLoop loop;
  loop.pump = [] { QApplication::processEvents(); };
  loop.frameSeconds = [] { return 0.017f; };
  loop.render = [&] {
    if (!board->RedrawPending()) return;
    const double start = CpuSeconds();
    board->Surface()->DrawNow();
    moveFrames.push_back((CpuSeconds() - start) * 1000);
  };
  board->SetAnimationLoop(loop);
  view.Options()->slidingPieces = 1;
  // The knight goes out on one run and back on the next.
  const int g1 = Square("g1"), f3 = Square("f3");
  const double moves = CpuSeconds();
  const int from = view.PieceAt(g1) != 255 ? g1 : f3, to = from == g1 ? f3 : g1;
  view.MovePiece(view.PieceAt(from), from, to, false, false, true, 100, true, 0);
  board->SetAnimationLoop({});
  Progress("a move", run.set, static_cast<int>(moveFrames.size()), CpuSeconds() - moves);
  out.moveP95 = moveFrames.empty() ? 0 : Of(moveFrames).p95;
  out.cubeFaces = board->Effects().FacesDrawn() - facesBefore;
  // Still: the main loop with the board's own hooks.
  for (int i = 0; i < 3; ++i)
    LoopPass(*board);
  out.idleCpu = RunMainLoopFor(board, 2, &out.idleFrames);
  Progress("idle", run.set, out.idleFrames, 2);
  ApplyRun(view, EffectRun{});
  return out;
}

// The effect's run and the plain run it is compared with; false for a name
// this bench does not know.
bool EffectRuns(const std::string& effect, EffectRun& with, EffectRun& plain) {
  plain = EffectRun{"Oakwood"};
  with = plain;
  if (effect == "plain") return true;
  if (effect == "metal") {
    with.set = "Chrome";
  } else if (effect == "glass") {
    with.set = "Crystal";
  } else if (effect == "cel") {
    with.set = "Cartoon";
  } else if (effect == "stereo") {
    with.stereo = true;
  } else if (effect == "glare") {
    with.glare = true;
  } else if (effect == "mirror") {
    // The polished set with and without the figures in its squares.
    plain.set = with.set = "Marble";
    with.reflect = true;
  } else if (effect == "all") {
    // Everything at once on the metal set: its cubes, rendered shadows,
    // glare and stereo.
    with = EffectRun{"Chrome", true, true, true, 2};
  } else {
    const int shadow = ShadowTypeOfEffect(effect);
    if (shadow <= 0) return false;
    with.shadowType = shadow;
  }
  return true;
}

int CompareEffect(qv::BoardView& view, const std::string& effect, const PhaseLimits& limits) {
  EffectRun run, plainRun;
  if (!EffectRuns(effect, run, plainRun)) {
    std::fprintf(stderr,
                 "effects: plain, metal, glass, cel, stereo, glare, mirror, blob, shadowtex, "
                 "stencil, all\n");
    return 2;
  }
  // Plain and effect in turns, twice each, the better of each kept: both
  // meet the same machine.
  EffectFigures plain, with;
  for (int round = 0; round < 2; ++round) {
    std::fprintf(stderr, "round %d of 2\n", round + 1);
    const EffectFigures p = MeasureEffect(view, plainRun, limits);
    const EffectFigures e = MeasureEffect(view, run, limits);
    plain.turningFps = std::max(plain.turningFps, p.turningFps);
    with.turningFps = std::max(with.turningFps, e.turningFps);
    plain.moveP95 = round == 0 ? p.moveP95 : std::min(plain.moveP95, p.moveP95);
    with.moveP95 = round == 0 ? e.moveP95 : std::min(with.moveP95, e.moveP95);
    with.idleCpu = round == 0 ? e.idleCpu : std::min(with.idleCpu, e.idleCpu);
    with.idleFrames += e.idleFrames;
    with.cubeFaces += e.cubeFaces;
    with.turningCubeFaces += e.turningCubeFaces;
  }
  std::printf("effect %s (set %s%s%s%s, shadows %d) against plain (set %s%s):\n", effect.c_str(),
              run.set.c_str(), run.stereo ? ", stereo" : "", run.glare ? ", glare" : "",
              run.reflect ? ", mirror" : "", run.shadowType, plainRun.set.c_str(),
              plainRun.reflect ? ", mirror" : "");
  std::printf("  while turning: %.2f fps against %.2f fps: %.0f %% of plain\n", with.turningFps,
              plain.turningFps, 100 * with.turningFps / plain.turningFps);
  // As frames per second: the move's p95 frame time against the plain one.
  std::printf("  p95 frame of a move: %.1f ms against %.1f ms: %.0f %% of plain's rate\n",
              with.moveP95, plain.moveP95, 100 * plain.moveP95 / with.moveP95);
  std::printf("  idle: %.2f %% of a core (%d frames drawn in 2 x 2 s)\n", with.idleCpu,
              with.idleFrames);
  std::printf("  cube faces drawn: %d (%d of them while the camera turned)\n", with.cubeFaces,
              with.turningCubeFaces);
  return 0;
}

// One board-set change of the given type, each of its frames timed in
// processor time against the frames of the plain set turning. Types 2 to 4
// change between 3D sets, type 1 from the 3D set to a flat set and back,
// type 0 between two flat sets (a 3D board borrowed for the change).
int MeasureTransition(qv::BoardView& view, int type, const PhaseLimits& limits) {
  if (type < 0 || type > 4) {
    std::fprintf(stderr, "transitions: 0 to 4\n");
    return 2;
  }
  std::vector<double> plainFrames, changeFrames;
  double frameStart = 0;
  qv::AnimationLoop loop;
  loop.pump = [] { QApplication::processEvents(); };
  // The change's clock a little over a sixtieth of a second a frame, as the
  // program's loop gives it on a machine fast enough.
  loop.frameSeconds = [] { return 0.017f; };
  loop.startFrame = [&] { frameStart = CpuSeconds(); };
  qv::DisplayBoard3D* current = nullptr;
  loop.render = [&] {
    if (current == nullptr || !current->RedrawPending()) return;
    current->Surface()->DrawNow();
    changeFrames.push_back((CpuSeconds() - frameStart) * 1000);
  };
  // A 3D board made for a change from a flat set plays with this loop too.
  auto& services = qv::TheDisplayBoardServices();
  services.create3D = [&](qv::BoardView* v, const qv::BoardSetInfo& set, std::string* error) {
    std::unique_ptr<qv::DisplayBoard> made = qv::Create3DDisplay(v, set, error);
    if (auto* board = dynamic_cast<qv::DisplayBoard3D*>(made.get())) {
      board->SetAnimationLoop(loop);
      current = board;
    }
    return made;
  };
  const auto select = [&](const std::string& set, bool change) {
    view.Options()->transitions = change ? 1 : 0;
    if (auto* board = dynamic_cast<qv::DisplayBoard3D*>(view.Display())) {
      board->SetAnimationLoop(loop);
      current = board;
    }
    if (change && type >= 2) qv::TheTransitionManager().SetCurrentType(type);
    view.SetTransitionFlag(change);
    const std::size_t before = changeFrames.size();
    const double start = CpuSeconds();
    view.SelectBoardSet(set);
    if (change)
      std::fprintf(stderr, "  [change to %s: %zu frames, %.1f s]\n", set.c_str(),
                   changeFrames.size() - before, CpuSeconds() - start);
    view.Options()->transitions = 0;
  };
  // The plain set turning.
  select("Oakwood", false);
  auto* board = dynamic_cast<qv::DisplayBoard3D*>(view.Display());
  if (board == nullptr) return 1;
  board->SetTilt(700);
  board->UpdateCamera(0xFFFFFF);
  LoopPass(*board);
  const double cpu = CpuSeconds();
  while (plainFrames.size() < 5 || (static_cast<int>(plainFrames.size()) < limits.frames &&
                                    CpuSeconds() - cpu < limits.seconds)) {
    board->SetRotation(board->GetRotation() + 10);
    board->UpdateCamera(0x8000);
    const double start = CpuSeconds();
    LoopPass(*board);
    plainFrames.push_back((CpuSeconds() - start) * 1000);
  }
  std::fprintf(stderr, "  [plain turning: %zu frames]\n", plainFrames.size());
  switch (type) {
    case 0:
      select("Walnut", false);
      select("Steel", true);
      select("Walnut", true);
      break;
    case 1:
      select("Walnut", true);
      select("Oakwood", true);
      break;
    default:
      select("Marble", true);
      select("Oakwood", true);
      break;
  }
  services.create3D = qv::Create3DDisplay;
  if (auto* shown = dynamic_cast<qv::DisplayBoard3D*>(view.Display()))
    shown->SetAnimationLoop(qv::AnimationLoop{});
  const Percentiles plain = Of(plainFrames), change = Of(changeFrames);
  std::printf("transition %d: %zu frames, p50 %.1f ms, p95 %.1f ms, worst %.1f ms\n", type,
              changeFrames.size(), change.p50, change.p95, change.worst);
  std::printf("  plain frame (turning, %zu frames): p50 %.1f ms, p95 %.1f ms\n", plainFrames.size(),
              plain.p50, plain.p95);
  std::printf("  p95 of the change against the plain frame: %.2f x (p50), %.2f x (p95)\n",
              change.p95 / plain.p50, change.p95 / plain.p95);
  return changeFrames.empty() ? 1 : 0;
}

int Animate(qv::BoardView& view, qv::DisplayBoard3D* board) {
  view.Options()->slidingPieces = 1;
  // The plain board's frame: the 60-a-second loop of the main loop while
  // the camera turns.
  std::vector<double> plain;
  double last = Now();
  for (int i = 0; i < 120; ++i) {
    board->SetRotation(board->GetRotation() + 10);
    board->UpdateCamera(0x8000);
    LoopPass(*board);
    std::this_thread::sleep_until(
        std::chrono::steady_clock::now() + std::chrono::microseconds(16667) -
        std::chrono::microseconds(static_cast<long>((Now() - last) * 1e6)));
    const double now = Now();
    plain.push_back((now - last) * 1000);
    last = now;
  }
  // The move loops' frames: the real pump and drawing at most 60 times a
  // second, the wall-clock interval between frames, and the animation's
  // clock in fixed steps (the loop waits for more than 1/60 s, so the step is
  // a little more).
  constexpr float kStep = 0.017f;
  std::vector<double> intervals;
  double frameStart = 0, previous = 0;
  int frames = 0;  // of the move being played
  qv::AnimationLoop loop;
  loop.pump = [] { QApplication::processEvents(); };
  loop.frameSeconds = [&] { return Now() - previous > 1.0 / 60 ? kStep : 0.0f; };
  loop.startFrame = [&] {
    frameStart = Now();
    if (previous > 0) intervals.push_back((frameStart - previous) * 1000);
    previous = frameStart;
    ++frames;
  };
  loop.render = [&] {
    if (board->RedrawPending()) board->Surface()->DrawNow();
  };
  board->SetAnimationLoop(loop);
  // How far each animation's own length lies from its formula, in
  // milliseconds of the animation's clock (never below: the figure lands in
  // the first frame at or past its time).
  std::vector<double> slideErrors, hopErrors;
  const double cpu = CpuSeconds();
  const double movesStart = Now();
  double moving = 0;
  for (const auto& move : kGame) {
    const int from = Square(move[0]), to = Square(move[1]);
    const int piece = view.PieceAt(from);
    if (piece == 255) {
      std::fprintf(stderr, "no piece on %s\n", move[0]);
      return 1;
    }
    // One move (or a castling's rook) played and measured: the frame that
    // shows the figure on its square comes `frames - 1` steps after the
    // first, which shows it where it started.
    const auto play = [&](int f, int t, std::uint16_t flags) {
      qv::r3d::Vec3 a, b;
      board->SquareCentre(f, 0, a);
      board->SquareCentre(t, 0, b);
      const double d = std::hypot(a.x - b.x, a.z - b.z);
      const qv::r3d::Object* figure = board->FigureObject(view.PieceObjectAt(f));
      const bool hop = figure != nullptr && figure->Name().find("Knight") != std::string::npos;
      previous = Now();
      frames = 0;
      const double start = previous;
      view.MovePiece(view.PieceAt(f), f, t, false, false, true, 100, true, flags);
      const double lasted = static_cast<double>(std::max(frames - 1, 0)) * kStep;
      const double expected = hop ? d / 12 : std::sqrt(d / 40);
      (hop ? hopErrors : slideErrors).push_back((lasted - expected) * 1000);
      return Now() - start;
    };
    const std::string king = std::string(move[0]) + move[1];
    const bool castles = king == "e1g1" || king == "e8g8";
    moving += play(from, to, 0);
    if (castles) {
      const int row = from & 0x70;
      moving += play(row | 7, row | 5, 0x20);
    }
    // Between moves the board rests a little, as between a game's moves.
    const double rest = Now() + 0.1;
    while (Now() < rest)
      LoopPass(*board);
  }
  const double movesCpu = CpuSeconds() - cpu;
  const double movesWall = Now() - movesStart;
  const Percentiles f = Of(intervals);
  const Percentiles p = Of(plain);
  std::printf(
      "frame intervals in the move loops: p50 %.2f ms, p95 %.2f ms, worst %.2f ms (%zu frames)\n",
      f.p50, f.p95, f.worst, intervals.size());
  std::printf("plain board at the 60 fps cap: p50 %.2f ms, p95 %.2f ms\n", p.p50, p.p95);
  // Within one frame: at or after the formula's time, by less than a step.
  const auto judge = [](const char* what, const std::vector<double>& errors) {
    const double step = kStep * 1000;
    const auto within = std::count_if(errors.begin(), errors.end(),
                                      [step](double e) { return e >= -0.01 && e < step; });
    const auto [low, high] = std::minmax_element(errors.begin(), errors.end());
    std::printf(
        "%s: %zu, animation clock (%.0f ms frames) minus the formula: p50 %.1f ms, from %.1f "
        "to %.1f ms; within one frame: %td of %zu\n",
        what, errors.size(), step, Of(errors).p50, errors.empty() ? 0 : *low,
        errors.empty() ? 0 : *high, within, errors.size());
  };
  judge("slides against sqrt(d / 40)", slideErrors);
  judge("hops against d / 12", hopErrors);
  std::printf("moves: %.2f s animating of %.2f s; processor %.1f %% of a core\n", moving, movesWall,
              100 * movesCpu / movesWall);
  int drawn = 0;
  const double idle = RunMainLoopFor(board, 3, &drawn);
  std::printf("idle after the moves: %.2f %% of a core (%d frames drawn)\n", idle, drawn);
  // 64 labels against none.
  std::vector<double> bare, labelled;
  for (int i = 0; i < 30; ++i)
    bare.push_back(FrameMs(board));
  for (int sq = 0; sq < 64; ++sq)
    view.SetSquareLabel((sq / 8) * 16 + sq % 8, "a1");
  for (int i = 0; i < 30; ++i)
    labelled.push_back(FrameMs(board));
  std::printf("64 labels: frame p50 %.2f ms against %.2f ms without\n", Of(labelled).p50,
              Of(bare).p50);
  return 0;
}

int HoldLeftArrow(qv::DisplayBoard3D* board) {
  const int before = board->GetRotation();
  qv::WinInput().SetInputValue(37, 1);
  std::vector<double> intervals;
  double last = 0;
  const int drawnBefore = board->Surface()->FramesDrawn();
  qv::MainLoopHooks hooks;
  hooks.stepBoard3D = [board](float step) { board->ControlFrame(step); };
  hooks.renderBoard3D = [&] {
    if (!board->RedrawPending()) return;
    board->Surface()->DrawNow();
    const double now = Now();
    if (last > 0) intervals.push_back((now - last) * 1000);
    last = now;
  };
  hooks.framesWanted = [board] { return board->WantsFrames(); };
  qv::SetMainLoopHooks(std::move(hooks));
  const double cpu = CpuSeconds();
  const double start = Now();
  qv::SetMainLoopRunning(true);
  QTimer::singleShot(5000, [] { qv::SetMainLoopRunning(false); });
  qv::RunMainLoop();
  const double wall = Now() - start;
  qv::WinInput().SetInputValue(37, 0);
  const Percentiles f = Of(intervals);
  const double turned = std::fmod(board->GetRotation() - before + 62832, 6283.2) / 1000;
  std::printf("left arrow held %.2f s: turned %.3f rad (pi/2 a second: %.3f), %d frames\n", wall,
              turned, std::fmod(wall * 1.5707963, 6.283185),
              board->Surface()->FramesDrawn() - drawnBefore);
  std::printf(
      "frame intervals: p50 %.2f ms, p95 %.2f ms, worst %.2f ms; processor %.1f %% of a core\n",
      f.p50, f.p95, f.worst, 100 * (CpuSeconds() - cpu) / wall);
  return 0;
}

// Plays e2-e4, d7-d5, e4xd5 with the real frame loop (drawing at most 60
// times a second, the animation's clock by a fixed step); answers the frame
// intervals of the capture alone.
std::vector<double> CaptureIntervals(qv::BoardView& view, qv::DisplayBoard3D* board) {
  constexpr float kStep = 0.017f;
  std::vector<double> intervals;
  double previous = 0;
  bool capturing = false;
  qv::AnimationLoop loop;
  loop.pump = [] { QApplication::processEvents(); };
  loop.frameSeconds = [&] { return Now() - previous > 1.0 / 60 ? kStep : 0.0f; };
  loop.startFrame = [&] {
    const double now = Now();
    if (capturing && previous > 0) intervals.push_back((now - previous) * 1000);
    previous = now;
  };
  loop.render = [&] {
    if (board->RedrawPending()) board->Surface()->DrawNow();
  };
  board->SetAnimationLoop(loop);
  view.Options()->slidingPieces = 1;
  for (const auto& [from, to] : {std::pair{"e2", "e4"}, {"d7", "d5"}, {"e4", "d5"}}) {
    capturing = std::string(from) == "e4";
    previous = Now();
    view.MovePiece(view.PieceAt(Square(from)), Square(from), Square(to), false, false, true, 100,
                   true, 0);
  }
  board->SetAnimationLoop({});
  return intervals;
}

// The emitters of the set's environment, stopped or started.
void RunEmitters(qv::DisplayBoard3D* board, bool on) {
  if (board->Environment() == nullptr) return;
  qv::r3d::WalkScene(*board->Environment(), [on](qv::r3d::Object& o) {
    for (const auto& c : o.controllers)
      if (c != nullptr && c->IsKindOf(qv::r3d::kParticleGeneratorClass)) {
        if (on)
          c->Reset();
        else
          c->Stop();
      }
    return true;
  });
}

int AnimatedSet(qv::BoardView& view, qv::DisplayBoard3D* board, const std::string& plain,
                double seconds) {
  const double part = seconds / 3;
  // The figures idle and the hand follows a pointer that circles the board.
  view.SetPointerInside(true);
  view.ShowMouseHand(true);
  int drawn = 0;
  QTimer circling;
  double angle = 0;
  QObject::connect(&circling, &QTimer::timeout, [&] {
    angle += 0.05;
    board->OnMouseMove(static_cast<int>(512 + 200 * std::cos(angle)),
                       static_cast<int>(384 + 150 * std::sin(angle)));
  });
  circling.start(16);
  const double busy = RunMainLoopFor(board, part, &drawn);
  circling.stop();
  std::printf("figures idling, hand shown: %.1f frames per second, %.1f %% of a core\n",
              drawn / part, busy);

  // One step of every controller (figures, hand, environment) in this
  // thread's processor time, which a busy machine's waits do not swell.
  const auto threadCpuMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  std::vector<double> steps;
  for (int i = 0; i < 600; ++i) {
    const double start = threadCpuMs();
    board->ControlFrame(1.0f / 60);
    steps.push_back(threadCpuMs() - start);
  }
  const Percentiles step = Of(steps);
  std::printf(
      "controllers of %d figures, hand and environment: %.3f ms a frame (p50), p95 %.3f ms\n",
      board->FigureCount(), step.p50, step.p95);

  // A capture here against the plain set.
  const Percentiles animated = Of(CaptureIntervals(view, board));
  view.ShowMouseHand(false);
  // Nothing moves: hand hidden, emitters stopped and out, figures at rest.
  RunEmitters(board, false);
  for (int i = 0; i < 300; ++i)
    board->ControlFrame(1.0f / 60);
  // The frame those steps left pending belongs to the moving time before.
  if (board->RedrawPending()) board->Surface()->DrawNow();
  const double quiet = RunMainLoopFor(board, part, &drawn);
  std::printf("once nothing moves: %.2f %% of a core (%d frames drawn)\n", quiet, drawn);

  view.SelectBoardSet(plain);
  auto* plainBoard = dynamic_cast<qv::DisplayBoard3D*>(view.Display());
  if (plainBoard == nullptr || plainBoard->HasAnimatedFigures()) {
    std::fprintf(stderr, "no plain set \"%s\" to compare with\n", plain.c_str());
    return 1;
  }
  qv::Board88 position;
  qv::SetInitialPosition(position);
  view.SetPosition(&position);
  plainBoard->Surface()->DrawNow();
  const Percentiles flat = Of(CaptureIntervals(view, plainBoard));
  std::printf(
      "capture frame intervals: p95 %.2f ms (p50 %.2f) against %.2f ms (p50 %.2f) on %s: %+.1f "
      "%%\n",
      animated.p95, animated.p50, flat.p95, flat.p50, plain.c_str(),
      flat.p95 > 0 ? 100 * (animated.p95 - flat.p95) / flat.p95 : 0.0);
  return 0;
}

// The start page's scene over the board against the plain turning board:
// blocks of frames of each in turns, each frame's wall and processor time.
int Lobby(qv::DisplayBoard3D* board, double seconds) {
  qv::Menu3DHost host;
  host.dataFolder = qv::DataFolder();
  host.fileExists = [](const std::string& p) { return std::filesystem::exists(p); };
  host.readText = [](const std::string& p) -> std::optional<std::string> {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  host.loadScene = qv::LoadMenuScene;
  host.loadTexture = qv::LoadMenuSceneTexture;
  qv::sMenuItem page(nullptr, "page", 0x10000000);
  // The data folder's scene (the skins' is the same file).
  auto* menu = new qv::Menu3D(&page, qv::DataFolder() + "/DAT/", "menu.dat", nullptr, "startroom",
                              "menu3D", 0x28000000, host);
  board->AttachSceneMenu(menu);
  menu->Update(0, board->MainCamera(), -1, -1);
  if (menu->root == nullptr || menu->mirror == nullptr) {
    std::fprintf(stderr, "no scene with a mirror in %s/DAT/MENU3D\n", qv::DataFolder().c_str());
    return 1;
  }
  for (int i = 0; i < 600 && !menu->Idle(); ++i)
    menu->Update(1.0f / 60, board->MainCamera(), -1, -1);
  // One group open: its choices show too.
  menu->Message(0xAAAA0004u, 0x28000000 + 2, 0);
  for (int i = 0; i < 600 && (i == 0 || !menu->Idle()); ++i)
    menu->Update(1.0f / 60, board->MainCamera(), -1, -1);
  const int w = board->MainCamera().viewWidth, h = board->MainCamera().viewHeight;
  std::vector<double> plainWall, plainCpu, sceneWall, sceneCpu;
  int sweep = 0;
  QElapsedTimer clock;
  clock.start();
  while (static_cast<double>(clock.elapsed()) / 1000 < seconds || plainWall.size() < 30) {
    board->AttachSceneMenu(nullptr);
    for (int i = 0; i < 10; ++i) {
      const double wall = Now(), cpu = CpuSeconds();
      board->SetRotation(board->GetRotation() + 10);
      board->UpdateCamera(0x8000);
      LoopPass(*board);
      plainWall.push_back((Now() - wall) * 1000);
      plainCpu.push_back((CpuSeconds() - cpu) * 1000);
    }
    board->AttachSceneMenu(menu);
    for (int i = 0; i < 10; ++i) {
      const double wall = Now(), cpu = CpuSeconds();
      // The pointer sweeps across the view: a pick a frame, as the page's.
      ++sweep;
      menu->Update(1.0f / 60, board->MainCamera(), (sweep * 7) % std::max(w, 1),
                   (sweep * 3) % std::max(h, 1));
      // A still scene asks for no frames: each one is drawn as while the
      // scene plays, the cost of a drawn frame being what is compared.
      board->Invalidate();
      LoopPass(*board);
      sceneWall.push_back((Now() - wall) * 1000);
      sceneCpu.push_back((CpuSeconds() - cpu) * 1000);
    }
  }
  board->AttachSceneMenu(nullptr);
  const Percentiles pw = Of(plainWall), pc = Of(plainCpu), sw = Of(sceneWall), sc = Of(sceneCpu);
  std::printf("plain turning board: %.1f fps (median frame %.2f ms wall, %.2f ms processor)\n",
              1000 / pw.p50, pw.p50, pc.p50);
  std::printf(
      "lobby scene with reflection: %.1f fps (median frame %.2f ms wall, %.2f ms processor)\n",
      1000 / sw.p50, sw.p50, sc.p50);
  std::printf(
      "lobby against plain: %.1f %% of the fps (wall), %.1f %% (processor); %zu frames "
      "each\n",
      100 * pw.p50 / sw.p50, 100 * pc.p50 / sc.p50, plainWall.size());
  qv::ForgetMenuSceneAnimations();
  return 0;
}

// The lobby's start page over the turning board against the plain turning
// board, in rounds: ten frames of each a round, the order swapped every
// round so that a machine growing busier or quieter meets both alike, each
// frame's wall and processor time (Mesa's software renderer draws in the
// calling thread with LP_NUM_THREADS=0, so the processor time is what the
// frame costs, whatever else the machine runs). At least the frames asked
// for of each and for at least the seconds. The page is made anew for each of
// its blocks (outside the timing) and its fades end before the block, so the
// frames timed are the page at rest under a sweeping pointer, as a user sees
// it; the first frame of each block is not timed. Besides the ratio of the
// medians, the spread of the rounds' own ratios.
int StartPage(qv::DisplayBoard3D* board, const std::string& folder, double seconds,
              int leastFrames) {
  // The menu fonts are named relative to the program folder.
  std::filesystem::current_path(folder);
  const int w = board->MainCamera().viewWidth, h = board->MainCamera().viewHeight;
  qv::Menu3DServices& services = qv::TheMenu3DServices();
  const std::string menuData = folder + "/Data/Skin/Default/MenuData";
  services.menuDataFolder = [menuData] { return menuData; };
  services.mainWindowFrame = [w, h](qv::MenuRect& frame) {
    frame = {0, 0, w, h};
    return true;
  };
  services.hasBoardView = [] { return true; };
  services.windowSlotShown = [](int) { return true; };
  services.currentRoom = [] { return 0; };
  qv::WinInput().SetPlatform({[](int& sx, int& sy, int& cx, int& cy) {
                                cx = sx = static_cast<int>(qv::WinInput().Value(176));
                                cy = sy = static_cast<int>(qv::WinInput().Value(177));
                                return true;
                              },
                              [](bool) {}});
  int sweep = 0;
  const auto frame = [&] {
    board->SetRotation(board->GetRotation() + 10);
    board->UpdateCamera(0x8000);
    if (qv::RootMenu() != nullptr) {
      ++sweep;
      qv::WinInput().SetInputValue(qv::kChannelPointerX, static_cast<float>((sweep * 7) % w));
      qv::WinInput().SetInputValue(qv::kChannelPointerY, static_cast<float>((sweep * 3) % h));
      qv::WinInput().UpdatePointer();
    }
    // The board's frame steps the menu over it.
    LoopPass(*board);
  };
  const auto startPage = [&] {
    qv::CreateRootMenu(qv::kMenuModeStart, w, h);
    for (int i = 0; i < 60; ++i)
      qv::StepMenu3D(1.0f / 60);
  };
  startPage();
  if (qv::RootMenu() == nullptr || qv::RootMenu()->StartPage() == nullptr) {
    std::fprintf(stderr, "no start page from %s\n", menuData.c_str());
    return 1;
  }
  constexpr int kRound = 10;
  std::vector<double> plainWall, plainCpu, pageWall, pageCpu, roundRatios;
  // One block of frames, with the page or without it.
  const auto block = [&](bool page, std::vector<double>& wall, std::vector<double>& cpu) {
    qv::DestroyRootMenu();
    if (page) startPage();
    frame();
    std::vector<double> own;
    for (int i = 0; i < kRound; ++i) {
      const double wallStart = Now(), cpuStart = CpuSeconds();
      frame();
      wall.push_back((Now() - wallStart) * 1000);
      cpu.push_back((CpuSeconds() - cpuStart) * 1000);
      own.push_back(cpu.back());
    }
    return Of(own).p50;
  };
  QElapsedTimer clock;
  clock.start();
  for (int round = 0; static_cast<double>(clock.elapsed()) / 1000 < seconds ||
                      static_cast<int>(plainCpu.size()) < leastFrames;
       ++round) {
    double plain = 0, page = 0;
    if (round % 2 == 0) {
      plain = block(false, plainWall, plainCpu);
      page = block(true, pageWall, pageCpu);
    } else {
      page = block(true, pageWall, pageCpu);
      plain = block(false, plainWall, plainCpu);
    }
    if (page > 0) roundRatios.push_back(100 * plain / page);
    std::fprintf(stderr, "  [round %d: %.1f %%]\n", round + 1,
                 roundRatios.empty() ? 0.0 : roundRatios.back());
  }
  qv::DestroyRootMenu();
  const Percentiles pw = Of(plainWall), pc = Of(plainCpu), sw = Of(pageWall), sc = Of(pageCpu);
  std::sort(roundRatios.begin(), roundRatios.end());
  const auto ratioAt = [&](double q) {
    return roundRatios[std::min(
        roundRatios.size() - 1,
        static_cast<std::size_t>(q * static_cast<double>(roundRatios.size())))];
  };
  std::printf("plain turning board: %.1f fps (median frame %.2f ms wall, %.2f ms processor)\n",
              1000 / pw.p50, pw.p50, pc.p50);
  std::printf("start page over it: %.1f fps (median frame %.2f ms wall, %.2f ms processor)\n",
              1000 / sw.p50, sw.p50, sc.p50);
  std::printf(
      "start page against plain: %.1f %% of the fps (processor), %.1f %% (wall); %zu frames "
      "each in %zu rounds, the rounds' own ratios %.1f-%.1f %% (10th-90th percentile)\n",
      100 * pc.p50 / sc.p50, 100 * pw.p50 / sw.p50, plainCpu.size(), roundRatios.size(),
      ratioAt(0.1), ratioAt(0.9));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string set, folder = QV_PROGRAM_DIR, plain = "Oakwood";
  int width = 1024, height = 768;
  double seconds = 10;
  bool labels = false, animate = false, keys = false, lobby = false, menu = false;
  std::string effect;
  int transition = -1;
  PhaseLimits limits;
  // Each line as soon as it is known, also into a file or a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  for (int i = 1; i < argc; ++i) {
    const auto value = [&](const char* name) {
      return std::strcmp(argv[i], name) == 0 && i + 1 < argc ? argv[++i] : nullptr;
    };
    if (std::strcmp(argv[i], "--labels") == 0) {
      labels = true;
    } else if (std::strcmp(argv[i], "--animate") == 0) {
      animate = true;
    } else if (std::strcmp(argv[i], "--keys") == 0) {
      keys = true;
    } else if (std::strcmp(argv[i], "--lobby") == 0) {
      lobby = true;
    } else if (std::strcmp(argv[i], "--menu") == 0) {
      menu = true;
    } else if (const char* v = value("--set")) {
      set = v;
    } else if (const char* v = value("--plain")) {
      plain = v;
    } else if (const char* v = value("--effect")) {
      effect = v;
    } else if (const char* v = value("--folder")) {
      folder = v;
    } else if (const char* v = value("--seconds")) {
      seconds = std::atof(v);
    } else if (const char* v = value("--frames")) {
      limits.frames = std::max(5, std::atoi(v));
    } else if (const char* v = value("--transition")) {
      transition = std::atoi(v);
    } else if (const char* v = value("--size")) {
      std::sscanf(v, "%dx%d", &width, &height);
    }
  }
  // An effect or a change is measured against the plain set.
  if (set.empty() && (!effect.empty() || transition >= 0)) set = "Oakwood";
  // A phase of an effect's or a change's run takes at most its share of the
  // seconds.
  limits.seconds = seconds / 4;
  if (set.empty()) {
    std::fprintf(stderr,
                 "usage: board3d --set <name> [--size WxH] [--seconds N] [--folder F] "
                 "[--labels] [--animate] [--keys] [--lobby] [--menu] [--frames N] "
                 "[--effect plain|metal|glass|cel|stereo|glare|mirror|blob|shadowtex|stencil|all] "
                 "[--transition 0..4]\n");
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

  if (transition >= 0) {
    const int result = MeasureTransition(view, transition, limits);
    qv::FreeDatCatalogue();
    return result;
  }
  if (!effect.empty()) {
    const int result = CompareEffect(view, effect, limits);
    qv::FreeDatCatalogue();
    return result;
  }
  if (board->HasAnimatedFigures()) {
    const int result = AnimatedSet(view, board, plain, seconds);
    qv::FreeDatCatalogue();
    return result;
  }
  if (animate) {
    const int result = Animate(view, board);
    qv::FreeDatCatalogue();
    return result;
  }
  if (keys) {
    const int result = HoldLeftArrow(board);
    qv::FreeDatCatalogue();
    return result;
  }
  if (menu) {
    const int result = StartPage(board, folder, seconds, std::max(limits.frames, 100));
    qv::FreeDatCatalogue();
    return result;
  }
  if (lobby) {
    const int result = Lobby(board, seconds);
    qv::FreeDatCatalogue();
    return result;
  }

  const double part = seconds / 3;
  // Uncapped: a frame as soon as the last is done, the camera turning.
  QElapsedTimer clock;
  std::printf("uncapped while turning: %.1f frames per second\n", TurningFps(*board, part));
  clock.start();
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
