/*
 * Drives the program pass by pass: waiting events are handled, frame tasks run while continuous
 * frames are asked for, the thread idles as the activity level tells, and a frame is drawn once
 * more than 1/60 s has gone by. One static state holds the activity level, the modeless dialog,
 * the statistics and the replaceable hooks, profiler and sleeper. A hook may be empty and is
 * tested before it is called. Since handling events can end the loop, a pass asks MainLoopRunning
 * again before it goes on. Code that animates inside a pass uses a second pump, which holds back
 * input other than board navigation.
 */
#include "shell/main_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/timers.h"
#include "platform/gui_thread.h"
#include "platform/qt/loop_control.h"
#include "shell/win_input_feed.h"

namespace qv {
namespace {

struct LoopState {
  int activity = 0;
  // -2 means that nothing is saved. It cannot be mistaken for a saved level, since the level
  // itself does not go below -1.
  int savedActivity = -2;
  // Turns null by itself when the dialog is destroyed, so the functions below then see no dialog
  // instead of a dangling pointer.
  QPointer<QWidget> modeless;
  FrameStats stats;
  MainLoopHooks hooks;
  ProfileTimer* profiler = nullptr;
  std::function<void(int)> sleeper;
  bool inAnimationPump = false;
};

LoopState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static LoopState state;
  return state;
}

ProfileTimer& Profiler() {
  return State().profiler != nullptr ? *State().profiler : FrameProfiler();
}

// Waits up to ms for events and handles those that come.
void WaitForEvents(int ms) {
  if (ms <= 0) return;
  // The timer bounds the wait: WaitForMoreEvents blocks until something arrives, and the timeout
  // is such an event. Another event ends the wait sooner, so the call may return before ms is up.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(ms);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Sleep(int ms) {
  if (State().sleeper)
    State().sleeper(ms);
  else
    WaitForEvents(ms);
}

// Frames are drawn only for an active 3D board.
bool FramesWanted() {
  const MainLoopHooks& hooks = State().hooks;
  return ContinuousFrames() > 0 || (hooks.framesWanted && hooks.framesWanted());
}

// The idle sleep. While no frame is wanted there is nothing to do before the
// next message, so the wait lasts until one comes (the room window's timers
// bring one at least every 100 ms): the program then takes no processor time
// between messages. With frames wanted it is the plain sleep.
void IdleSleep(int ms) {
  // An installed sleeper gets the idle wait with its ms even when no frame is wanted, so a test's
  // clock is not caught in the open-ended wait below.
  if (State().sleeper || FramesWanted())
    Sleep(ms);
  else
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Handles the waiting messages, then the deletions they asked for (the
// application's own loop is never entered, so deferred deletes are ours).
void ProcessWaitingMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void RunTaskListsOnce() {
  RunFrameTaskPass();
  if (State().hooks.carryOutVoiceStop) State().hooks.carryOutVoiceStop();
}

}  // namespace

// ---- Activity ------------------------------------------------------------------

bool ChangeActivityLevel(bool increase) {
  // Counting down stops at 0 and leaves a level of -1 as it is. Counting up from -1 gives 0, which
  // still answers false.
  int& level = State().activity;
  if (increase)
    ++level;
  else if (level > 0)
    --level;
  return level > 0;
}

// There is one saved level, not a stack. From level 2, setting -1 saves 2, and -2 then brings 2
// back; setting -1 and then 0 before the -2 brings back -1 instead. A second -2 in a row changes
// nothing, nor does a level below -2.
bool SetActivityLevel(int level) {
  LoopState& state = State();
  if (level >= -1) {
    state.savedActivity = state.activity;
    state.activity = level;
  } else if (level == -2 && state.savedActivity != -2) {
    state.activity = state.savedActivity;
    state.savedActivity = -2;
  }
  return state.activity > 0;
}

int ActivityLevel() {
  return State().activity;
}

// ---- Modeless dialog -----------------------------------------------------------

QWidget* SetModelessDialog(QWidget* dialog) {
  QWidget* previous = State().modeless;
  State().modeless = dialog;
  return previous;
}

QWidget* ModelessDialog() {
  return State().modeless;
}

QWidget* TakeModelessDialog() {
  QWidget* previous = State().modeless;
  State().modeless = nullptr;
  return previous;
}

bool EnableModelessDialog(bool enable) {
  QWidget* dialog = State().modeless;
  if (dialog == nullptr) return false;
  dialog->setEnabled(enable);
  return dialog->isEnabled();
}

// ---- Frame step ----------------------------------------------------------------

FrameStats& TheFrameStats() {
  return State().stats;
}

// The rate is taken from the raw time, before the limits: 0.5 s gives 2 frames per second but
// answers 1/6 s, so the camera makes no great leap after a stall. A time between 0 and 1/60 s is
// answered unchanged, because LimitFrameRate works out its sleep from it.
float FrameSeconds() {
  ProfileTimer& profiler = Profiler();
  profiler.Switch(1);
  const float x = profiler.Seconds(0);
  State().stats.framesPerSecond = x > 0 ? static_cast<std::uint32_t>(std::lround(1.0f / x)) : 0;
  if (x <= 0) return kFrameCap;
  if (x > kLateFrameLimit) return kLateFrameLimit;
  return x;
}

void StartProfileFrame() {
  ProfileTimer& profiler = Profiler();
  for (std::uint32_t& counter : State().stats.rendererCounters)
    counter = 0;
  // The factor is 60 times 100: 0.005 s of drawing gives 30 per cent of a 1/60 s frame. Both
  // shares belong to the frame just ended, so they are read before the Reset.
  State().stats.renderShare = profiler.Seconds(2) * 6000.0f;
  State().stats.otherShare = profiler.Seconds(3) * 6000.0f;
  profiler.Reset();
}

// Bit n of the mask stands for section n. So 9 runs sections 0 and 3 (frame and other), 5 runs 0
// and 2 (frame and drawing), and 1 the frame alone. Bit 0 stays set in the masks used here, which
// keeps the frame time running.
void SwitchFrameProfiler(std::uint32_t mask) {
  Profiler().Switch(mask);
}

void StepBoardCamera(float seconds) {
  if (State().hooks.stepBoard3D) State().hooks.stepBoard3D(seconds);
  Profiler().Switch(9);
}

void RenderCurrentBoard() {
  // The drawing is the frame's render section, not its "other" time.
  Profiler().Switch(5);
  if (MainLoopRunning() && State().hooks.renderBoard3D) State().hooks.renderBoard3D();
  Profiler().Switch(9);
}

void LimitFrameRate() {
  if (!MainLoopRunning()) return;
  const float x = FrameSeconds();
  // The counters and the profiler start afresh before the step and the drawing, so the drawing
  // counts toward the next 1/60 s. A drawing of 6 ms leaves about 10 ms until the next frame is
  // due.
  if (x > kFrameCap) {
    State().stats.boardCounters[0] = 0;
    State().stats.boardCounters[1] = 0;
    StartProfileFrame();
    StepBoardCamera(x);
    RenderCurrentBoard();
  } else if (EnginePrioritySetting() == 1) {
    // With 0.010 s gone, 6.67 ms remain and are cut to 6. Less than a whole millisecond gives 0,
    // and the loop goes round again without a sleep.
    const int ms = static_cast<int>((kFrameCap - x) * 1000.0f);
    if (ms > 0) Sleep(ms);
  }
}

// The activity level decides the 10 ms idle. Without continuous frames the pass idles at level 0
// and above, but not at -1. With them it runs the task lists and idles at 0 and below, so a
// positive level keeps the tasks at full speed.
void MainLoopPass() {
  if (ContinuousFrames() == 0) {
    ProcessWaitingMessages();
    if (!MainLoopRunning()) return;
    if (ActivityLevel() >= 0) IdleSleep(10);
  } else {
    ProcessWaitingMessages();
    if (!MainLoopRunning()) return;
    RunTaskListsOnce();
    if (ActivityLevel() <= 0) IdleSleep(10);
  }
  // A program in the background waits once more, on top of the idle above.
  if (!IsAppActive() && MainLoopRunning()) IdleSleep(15);
  if (MainLoopRunning() && State().hooks.menu3DPass) State().hooks.menu3DPass();
  LimitFrameRate();
}

int RunMainLoop() {
  while (MainLoopRunning())
    MainLoopPass();
  return 1;
}

// ---- Restricted pump -----------------------------------------------------------

namespace {

bool IsNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

class AnimationInputFilter : public QObject {
 public:
  explicit AnimationInputFilter(QWidget* board) : board_(board) {}

  // Answering false lets the event go on to its receiver, true swallows it. An event passed on as
  // navigation also sets passed_, which makes the pump skip its task pass.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        if (OnBoard(watched) && IsNavigationKey(static_cast<QKeyEvent*>(event)->key())) {
          passed_ = true;
          return false;
        }
        return Defer(watched, event);
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
        if (OnBoard(watched) &&
            (mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
          passed_ = true;
          return false;
        }
        return Defer(watched, event);
      }
      case QEvent::MouseMove:
      case QEvent::Wheel:
        if (OnBoard(watched)) {
          passed_ = true;
          return false;
        }
        return Defer(watched, event);
      case QEvent::MouseButtonDblClick:
      case QEvent::ContextMenu:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
        return Defer(watched, event);
      default:
        return false;
    }
  }

  // Call this after the filter is removed, or the events could be deferred again. They go out in
  // the order they came. postEvent takes ownership, hence the release; an event whose target has
  // died meanwhile is freed by the clear.
  void RepostDeferred() {
    for (auto& [target, event] : deferred_)
      if (target) QCoreApplication::postEvent(target, event.release());
    deferred_.clear();
  }
  bool passed() const { return passed_; }

 private:
  bool OnBoard(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return board_ && widget != nullptr && (widget == board_ || board_->isAncestorOf(widget));
  }
  bool Defer(QObject* watched, QEvent* event) {
    // The board's keys and clicks are kept for later, but a running animation
    // sees them at once in the input channels, and ends.
    if (OnBoard(watched)) {
      if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        FeedKeyEvent(*static_cast<QKeyEvent*>(event));
      else if (event->type() == QEvent::MouseButtonPress)
        FeedMouseButton(*static_cast<QMouseEvent*>(event), true);
      else if (event->type() == QEvent::MouseButtonRelease)
        FeedMouseButton(*static_cast<QMouseEvent*>(event), false);
    }
    // Qt keeps the original event and ends its life after delivery, so a clone is stored.
    deferred_.emplace_back(QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone()));
    return true;
  }

  QPointer<QWidget> board_;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> deferred_;
  bool passed_ = false;
};

}  // namespace

void PumpMessagesDuringAnimation() {
  LoopState& state = State();
  Profiler().Switch(9);
  QWidget* board = state.hooks.boardWindow ? state.hooks.boardWindow() : nullptr;
  bool handled = false;
  // The flag stops a handler run by processEvents from installing a second filter through a nested
  // call.
  if (MainLoopRunning() && board != nullptr && !state.inAnimationPump) {
    AnimationInputFilter filter(board);
    state.inAnimationPump = true;
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&filter);
    state.inAnimationPump = false;
    filter.RepostDeferred();
    handled = filter.passed();
  } else if (!MainLoopRunning()) {
    handled = true;
  }
  // Tasks run here when no navigation input came through and the loop still runs. The
  // FrameTasksRunning test keeps a task that pumps messages from starting the lists again inside
  // themselves.
  if (!handled && ContinuousFrames() > 0 && ActivityLevel() >= 0 && !FrameTasksRunning())
    RunTaskListsOnce();
  Profiler().Switch(9);
}

bool InAnimationPump() {
  return State().inAnimationPump;
}

// ---- Hooks ---------------------------------------------------------------------

void SetMainLoopHooks(MainLoopHooks hooks) {
  State().hooks = std::move(hooks);
}

// The pointer is kept but not owned: the profiler must live until another one, or null, is set.
void SetLoopProfiler(ProfileTimer* profiler) {
  State().profiler = profiler;
}

void SetLoopSleeper(std::function<void(int ms)> sleeper) {
  State().sleeper = std::move(sleeper);
}

void ResetMainLoopState() {
  LoopState& state = State();
  ResetFrameTasks();
  state.activity = 0;
  state.savedActivity = -2;
  state.modeless = nullptr;
  state.stats = FrameStats{};
  state.hooks = MainLoopHooks{};
  state.profiler = nullptr;
  state.sleeper = nullptr;
  state.inAnimationPump = false;
}

const MainLoopHooks& TheMainLoopHooks() {
  return State().hooks;
}

// A hook added to MainLoopHooks needs its line here, or the visit passes over it.
void VisitSlots(const MainLoopHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, stepBoard3D);
  QV_VISIT_SLOT(visit, table, renderBoard3D);
  QV_VISIT_SLOT(visit, table, carryOutVoiceStop);
  QV_VISIT_SLOT(visit, table, menu3DPass);
  QV_VISIT_SLOT(visit, table, boardWindow);
  QV_VISIT_SLOT(visit, table, framesWanted);
}

}  // namespace qv
