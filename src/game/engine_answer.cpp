#include "game/engine_answer.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace qv {

namespace {

std::mutex& QueueMutex() {
  static std::mutex m;
  return m;
}

// Guarded by QueueMutex; null while no room window exists.
std::unique_ptr<std::deque<EngineAnswer>>& Queue() {
  static std::unique_ptr<std::deque<EngineAnswer>> q;
  return q;
}

std::atomic<bool> g_paused{false};

}  // namespace

bool CreateEngineAnswerQueue() {
  std::lock_guard lock(QueueMutex());
  if (!Queue()) Queue() = std::make_unique<std::deque<EngineAnswer>>();
  return true;
}

bool DestroyEngineAnswerQueue() {
  std::lock_guard lock(QueueMutex());
  if (!Queue()) return false;
  Queue().reset();
  return true;
}

bool QueueEngineAnswer(EngineAnswer answer) {
  if (answer.output.kind == EngineLineKind::kLog) return false;
  std::lock_guard lock(QueueMutex());
  if (!Queue()) return false;
  Queue()->push_back(std::move(answer));
  return true;
}

std::optional<EngineAnswer> TakeEngineAnswer() {
  std::lock_guard lock(QueueMutex());
  if (!Queue() || Queue()->empty()) return std::nullopt;
  EngineAnswer head = std::move(Queue()->front());
  Queue()->pop_front();
  return head;
}

int PollEngineAnswer(const EngineAnswerDispatcher& dispatch) {
  auto answer = TakeEngineAnswer();
  if (!answer) return 0;
  return dispatch ? dispatch(*answer) : 1;
}

void PurgeEngineAnswers(const GameGuid* guid) {
  std::lock_guard lock(QueueMutex());
  if (!Queue()) return;
  auto& q = *Queue();
  if (!guid) {
    q.clear();
    return;
  }
  std::erase_if(q, [&](const EngineAnswer& a) { return a.guid == *guid; });
}

size_t EngineAnswerCount() {
  std::lock_guard lock(QueueMutex());
  return Queue() ? Queue()->size() : 0;
}

bool SetEngineAnswerPause(bool on) {
  return g_paused.exchange(on);
}

bool EngineAnswersPaused() {
  return g_paused.load();
}

bool DrainEngineAnswers(const EngineAnswerDispatcher& dispatch) {
  size_t budget = EngineAnswerCount();
  while (budget > 0 && !g_paused.load()) {
    --budget;
    if (PollEngineAnswer(dispatch) == 0) break;
  }
  return !g_paused.load();
}

}  // namespace qv
