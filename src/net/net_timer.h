// Millisecond timers of the LAN game library and its trace output. Every
// timer reads a `NetClock`: the process's steady clock unless a test hands in
// a `ManualNetClock` that it turns by hand, so time-outs of 30 seconds run in
// no time. `CTimer` counts whole milliseconds in 32 bits (the difference stays
// right across the wrap); `CHiResTimer` counts microseconds in 64 bits and falls
// back to the millisecond count where no fine counter is to be had.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace qv {

class NetClock {
 public:
  virtual ~NetClock() = default;
  virtual std::uint64_t NowMicros() = 0;
  std::uint32_t NowMs() { return static_cast<std::uint32_t>(NowMicros() / 1000); }
  // Waits ms of this clock's time; a hand-turned clock does not wait.
  virtual void SleepMs(std::uint32_t ms) = 0;
};

// The steady clock of the process (the default of every timer and layer).
NetClock& SteadyNetClock();

class ManualNetClock final : public NetClock {
 public:
  explicit ManualNetClock(std::uint64_t startMs = 1000) : micros_(startMs * 1000) {}
  std::uint64_t NowMicros() override { return micros_.load(); }
  void SleepMs(std::uint32_t ms) override { AdvanceMs(ms); }
  void AdvanceMs(std::uint64_t ms) { micros_ += ms * 1000; }
  void AdvanceMicros(std::uint64_t micros) { micros_ += micros; }

 private:
  std::atomic<std::uint64_t> micros_;
};

class CTimer {
 public:
  explicit CTimer(NetClock& clock = SteadyNetClock());
  virtual ~CTimer() = default;
  virtual void Reset();
  virtual std::uint32_t Elapsed();
  virtual std::uint32_t Lap();
  virtual void Sleep(std::uint32_t ms);
  // Waits until ms have passed since Reset; returns the elapsed ms.
  virtual std::uint32_t WaitUntil(std::uint32_t ms);

 protected:
  NetClock& clock_;
  std::uint32_t start_ = 0;
  std::uint32_t lastLap_ = 0;
};

class CHiResTimer : public CTimer {
 public:
  // withCounter false: the millisecond results of `CTimer` only.
  explicit CHiResTimer(NetClock& clock = SteadyNetClock(), bool withCounter = true);
  void Reset() override;
  std::uint32_t Elapsed() override;
  std::uint32_t Lap() override;
  bool HasCounter() const { return counterAvailable_; }

 private:
  std::uint64_t frequency_ = 1000000;
  std::uint64_t startCount_ = 0;
  std::uint64_t lapCount_ = 0;
  bool counterAvailable_ = true;
};

// Trace lines, off unless switched on: to standard output, or to a file the
// owner opened (and closes).
class CTracer {
 public:
  virtual ~CTracer() = default;
  void SetConsole(bool on) { console_ = on; }
  void SetFile(std::FILE* file) {
    file_ = file;
    fileOn_ = file != nullptr;
  }
  bool Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool TraceToFile(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  bool console_ = false;
  bool fileOn_ = false;
  std::FILE* file_ = nullptr;
  char text_[512] = {};
};

// Seconds since 1970, low 32 bits.
std::uint32_t CurrentTimeSeconds();

}  // namespace qv
