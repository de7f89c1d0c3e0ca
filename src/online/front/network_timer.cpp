/*
 * Polls a list of timers owned elsewhere: Add starts the interval and assigns a free handle, Poll
 * removes each timer whose Check answers true, and every removal resets the handle so that the
 * timer can be added again.
 */
#include "online/front/network_timer.h"

namespace qv {

bool CNetworkTimer::Check(std::uint32_t now) {
  if (now - start_ < interval_) return false;
  const bool answer = OnTimer();
  if (!repeating_) return true;
  // Advances from the due time, not from now, so lateness does not add up: start 1000, interval
  // 500, polled at 1620 gives 1500 and falls due again at 2000.
  start_ += interval_;
  return answer;
}

std::uint8_t CNetworkTimerManager::Add(CNetworkTimer* timer) {
  if (timer == nullptr || timer->Registered() || !NextHandle()) return kNoTimer;
  const auto handle = static_cast<std::uint8_t>(nextHandle_);
  timer->Restart(Now());
  timer->SetHandle(handle);
  timers_.AddTail(timer);
  return handle;
}

int CNetworkTimerManager::Remove(std::uint8_t handle) {
  const int index = timers_.Find(handle);
  if (index < 0) return -1;
  static_cast<CNetworkTimer*>(timers_.GetAt(index))->SetHandle(kNoTimer);
  timers_.RemoveAt(index);
  return index;
}

void CNetworkTimerManager::Poll() {
  for (int index = timers_.Count() - 1; index >= 0; --index) {
    auto* timer = static_cast<CNetworkTimer*>(timers_.GetAt(index));
    if (timer == nullptr) continue;
    const std::uint8_t handle = timer->Handle();
    if (!timer->Check(Now())) continue;
    // The action may have changed the list: find the timer again. When it
    // is gone, this poll ends; the timers below wait for the next one.
    index = timers_.Find(handle);
    if (index < 0) return;
    static_cast<CNetworkTimer*>(timers_.GetAt(index))->SetHandle(kNoTimer);
    timers_.RemoveAt(index);
  }
}

void CNetworkTimerManager::Reset() {
  while (timers_.Count() > 0) {
    static_cast<CNetworkTimer*>(timers_.GetAt(0))->SetHandle(kNoTimer);
    timers_.RemoveHead();
  }
  nextHandle_ = 0;
}

// Searches onward from the last handle, so a freed one is not reused at once; false when all are
// taken.
bool CNetworkTimerManager::NextHandle() {
  const int start = nextHandle_;
  do {
    nextHandle_ = (nextHandle_ + 1) % kTimerHandles;
    if (timers_.Find(nextHandle_) < 0) return true;
  } while (nextHandle_ != start);
  return false;
}

}  // namespace qv
