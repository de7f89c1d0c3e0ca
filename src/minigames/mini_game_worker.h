// The one worker thread a mini-game runs a move's aftermath on (the chains of
// Ruzir Idazodudi, the fork passes of Vezu De Zavor). The worker only computes
// and waits: every call on the board view, the info panel or the game record
// is posted to the main thread through the room's poster, so the windows are
// only ever touched there.
//
// One run at a time: Start refuses while a run is busy, so moves arriving
// meanwhile are dropped by the caller. Stop asks the run to end, wakes it from
// its pause, joins it and drops the posted calls it has not run yet; no thread
// is ever killed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "minigames/mini_game_board.h"

namespace qv {

class MiniGameWorker {
 public:
  MiniGameWorker() = default;
  ~MiniGameWorker();
  MiniGameWorker(const MiniGameWorker&) = delete;
  MiniGameWorker& operator=(const MiniGameWorker&) = delete;

  // Main thread: starts body on the worker; false (body dropped) while a run
  // is busy. The run stays busy until its Finish call has run on the main
  // thread, or until Stop.
  bool Start(std::function<void()> body);
  bool Busy() const { return busy_.load(); }
  // Main thread: ends the run (see above) and clears the busy flag.
  void Stop();

  // On the worker: waits ms (scaled, see SetMiniGamePauseScale); false when a
  // stop was asked, and the run should end at once.
  bool Pause(int ms);
  bool StopRequested() const { return stop_.load(); }
  // The worker whose thread is calling, null on any other thread.
  static MiniGameWorker* Current();
  // On the worker: a call on the board view, posted to the main thread.
  void View(std::function<void(MiniGameBoard&)> call);
  // On the worker: any other main-thread work, posted.
  void Main(std::function<void()> call);
  // On the worker, as its last step: posts call and then the end of the run
  // (the busy flag cleared on the main thread, after call).
  void Finish(std::function<void()> call);

 private:
  void Post(std::function<void()> call);

  std::thread thread_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_{false};
  std::shared_ptr<std::atomic<bool>> live_;  // cleared by Stop: posted calls are dropped
  std::mutex mutex_;
  std::condition_variable wake_;
};

// Pauses last ms * scale; 1 in the program, 0 in most tests.
void SetMiniGamePauseScale(double scale);

}  // namespace qv
