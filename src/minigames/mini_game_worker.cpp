#include "minigames/mini_game_worker.h"

#include <chrono>
#include <utility>

#include "minigames/mini_game.h"
#include "minigames/mini_game_services.h"

namespace qv {
namespace {

std::atomic<double> g_pauseScale{1.0};
thread_local MiniGameWorker* t_worker = nullptr;

}  // namespace

void SetMiniGamePauseScale(double scale) {
  g_pauseScale.store(scale < 0 ? 0 : scale);
}

MiniGameWorker::~MiniGameWorker() {
  Stop();
}

bool MiniGameWorker::Start(std::function<void()> body) {
  if (busy_.load()) return false;
  // The previous run has finished its body (its end was handed over); only
  // its thread is left to collect.
  if (thread_.joinable()) thread_.join();
  stop_.store(false);
  live_ = std::make_shared<std::atomic<bool>>(true);
  busy_.store(true);
  thread_ = std::thread([this, body = std::move(body)] {
    t_worker = this;
    body();
  });
  return true;
}

void MiniGameWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (live_) live_->store(false);
  busy_.store(false);
}

MiniGameWorker* MiniGameWorker::Current() {
  return t_worker;
}

bool MiniGameWorker::Pause(int ms) {
  const double scaled = ms * g_pauseScale.load();
  std::unique_lock<std::mutex> lock(mutex_);
  if (scaled >= 1.0)
    wake_.wait_for(lock, std::chrono::milliseconds(static_cast<long long>(scaled)),
                   [this] { return stop_.load(); });
  return !stop_.load();
}

void MiniGameWorker::Post(std::function<void()> call) {
  std::shared_ptr<std::atomic<bool>> live = live_;
  auto task = [live, call = std::move(call)] {
    if (live->load()) call();
  };
  const MiniGameRoomServices& room = TheMiniGameRoomServices();
  if (room.PostToMainThread)
    room.PostToMainThread(std::move(task));
  else
    task();
}

void MiniGameWorker::View(std::function<void(MiniGameBoard&)> call) {
  Post([call = std::move(call)] {
    if (MiniGameBoard* view = MiniGameView()) call(*view);
  });
}

void MiniGameWorker::Main(std::function<void()> call) {
  Post(std::move(call));
}

void MiniGameWorker::Finish(std::function<void()> call) {
  std::atomic<bool>* busy = &busy_;
  Post([busy, call = std::move(call)] {
    if (call) call();
    busy->store(false);
  });
}

}  // namespace qv
