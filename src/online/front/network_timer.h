// Polled timers of the network front: session time-outs, keep-alives,
// retries and task time-outs. A `CNetworkTimer` is an interval and an
// action; the `CNetworkTimerManager` holds the registered timers under
// one-byte handles (0-127; 255 means not registered) and checks them each
// time the network interface's update runs, on the user-interface thread.
// Time is read from a `NetClock`, so a test turns it by hand.
//
// A repeating timer advances its start by exactly one interval when it
// fires, so a late poll catches up on the following polls. The manager never
// owns or deletes a timer: owners remove theirs before deleting them.
#pragma once

#include <cstdint>

#include "net/net_timer.h"
#include "online/front/generic_list.h"

namespace qv {

inline constexpr std::uint8_t kNoTimer = 255;
inline constexpr int kTimerHandles = 128;

class CNetworkTimer {
 public:
  CNetworkTimer() = default;
  virtual ~CNetworkTimer() = default;

  void Init(bool repeating, std::uint32_t intervalMs) {
    repeating_ = repeating;
    interval_ = intervalMs;
  }
  void Restart(std::uint32_t now) { start_ = now; }
  // Fires when the interval has passed (unsigned arithmetic survives the
  // clock's wrap). True asks the manager to remove the timer: always for a
  // one-shot timer, OnTimer's answer for a repeating one.
  bool Check(std::uint32_t now);
  // The action; true asks a repeating timer to be removed.
  virtual bool OnTimer() = 0;

  std::uint8_t Handle() const { return handle_; }
  void SetHandle(std::uint8_t handle) { handle_ = handle; }
  bool Registered() const { return handle_ != kNoTimer; }
  bool Repeating() const { return repeating_; }
  std::uint32_t Interval() const { return interval_; }
  std::uint32_t Start() const { return start_; }

 private:
  std::uint32_t start_ = 0;
  std::uint32_t interval_ = 0;
  std::uint8_t handle_ = kNoTimer;
  bool repeating_ = false;
};

class CNetworkTimerList final : public CGenericList {
 public:
  ~CNetworkTimerList() override { RemoveAll(); }
  bool Match(const void* item, std::intptr_t key) const override {
    return static_cast<const CNetworkTimer*>(item)->Handle() == static_cast<std::uint8_t>(key);
  }
};

class CNetworkTimerManager {
 public:
  explicit CNetworkTimerManager(NetClock& clock = SteadyNetClock()) : clock_(clock) {}
  CNetworkTimerManager(const CNetworkTimerManager&) = delete;
  CNetworkTimerManager& operator=(const CNetworkTimerManager&) = delete;
  virtual ~CNetworkTimerManager() { Reset(); }

  // Registers the timer with a fresh handle and starts its period; kNoTimer
  // when all handles are taken or the timer is already registered.
  std::uint8_t Add(CNetworkTimer* timer);
  // -1 when no timer has the handle.
  int Remove(std::uint8_t handle);
  // Checks every timer from the last registered to the first.
  void Poll();
  // Unregisters every timer (none is deleted); the handles start over.
  void Reset();
  int Count() const { return timers_.Count(); }
  std::uint32_t Now() { return clock_.NowMs(); }

 private:
  bool NextHandle();

  NetClock& clock_;
  CNetworkTimerList timers_;
  int nextHandle_ = 0;
};

}  // namespace qv
