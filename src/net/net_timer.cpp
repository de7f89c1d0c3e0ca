#include "net/net_timer.h"

#include <chrono>
#include <cstdarg>
#include <ctime>
#include <thread>

namespace qv {

namespace {

class SteadyClock final : public NetClock {
 public:
  std::uint64_t NowMicros() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void SleepMs(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

NetClock& SteadyNetClock() {
  static SteadyClock clock;
  return clock;
}

CTimer::CTimer(NetClock& clock) : clock_(clock) {
  CTimer::Reset();
}

void CTimer::Reset() {
  start_ = lastLap_ = clock_.NowMs();
}

std::uint32_t CTimer::Elapsed() {
  return clock_.NowMs() - start_;
}

std::uint32_t CTimer::Lap() {
  const std::uint32_t now = clock_.NowMs();
  const std::uint32_t lap = now - lastLap_;
  lastLap_ = now;
  return lap;
}

void CTimer::Sleep(std::uint32_t ms) {
  clock_.SleepMs(ms);
}

std::uint32_t CTimer::WaitUntil(std::uint32_t ms) {
  const std::uint32_t elapsed = Elapsed();
  if (elapsed >= ms) return elapsed;
  Sleep(ms - elapsed);
  return Elapsed();
}

CHiResTimer::CHiResTimer(NetClock& clock, bool withCounter)
    : CTimer(clock), counterAvailable_(withCounter) {
  CHiResTimer::Reset();
}

void CHiResTimer::Reset() {
  CTimer::Reset();
  startCount_ = lapCount_ = clock_.NowMicros();
}

std::uint32_t CHiResTimer::Elapsed() {
  if (!counterAvailable_) return CTimer::Elapsed();
  return static_cast<std::uint32_t>((clock_.NowMicros() - startCount_) * 1000 / frequency_);
}

std::uint32_t CHiResTimer::Lap() {
  if (!counterAvailable_) return CTimer::Lap();
  const std::uint64_t now = clock_.NowMicros();
  const std::uint64_t lap = (now - lapCount_) * 1000 / frequency_;
  lapCount_ = now;
  return static_cast<std::uint32_t>(lap);
}

bool CTracer::Trace(const char* format, ...) {
  if (!console_ && !fileOn_) return true;
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(text_, sizeof text_, format, arguments);
  va_end(arguments);
  if (written < 0) return false;
  if (console_) {
    std::fputs(text_, stdout);
    std::fflush(stdout);
  }
  if (fileOn_ && file_ != nullptr) {
    std::fputs(text_, file_);
    std::fflush(file_);
  }
  return true;
}

bool CTracer::TraceToFile(const char* format, ...) {
  if (!fileOn_ || file_ == nullptr) return true;
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(text_, sizeof text_, format, arguments);
  va_end(arguments);
  if (written < 0) return false;
  std::fputs(text_, file_);
  std::fflush(file_);
  return true;
}

std::uint32_t CurrentTimeSeconds() {
  return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace qv
