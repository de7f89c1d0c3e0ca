// The frame profiler and the two date-and-time texts.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace qv {

// A monotonic tick counter and its frequency (ticks per second).
struct TickCounter {
  std::uint64_t (*now)() = nullptr;
  std::uint64_t frequency = 0;
};
// The system's monotonic clock in nanoseconds.
TickCounter SystemTickCounter();

// Accumulates counter ticks in up to 32 sections. Section 0 is the whole
// frame; callers switch with masks such as 1, 3, 5 and 9 (section 0 plus at
// most one of sections 1 to 3). Switch never blocks and never allocates.
class ProfileTimer {
 public:
  explicit ProfileTimer(TickCounter counter = SystemTickCounter());

  // All section counters 0 and no section timed; the last count is kept.
  void Reset();
  // Credits the ticks since the last switch to every section of the current
  // mask, then times the sections of `mask`.
  void Switch(std::uint32_t mask);
  // The section's time in seconds (exact to about seven digits).
  float Seconds(int section) const;

  float ticks_per_second() const { return ticks_per_second_; }
  std::uint32_t active_mask() const { return active_mask_; }
  std::uint64_t section_ticks(int section) const { return sections_[section]; }

 private:
  std::uint64_t (*now_)();
  float ticks_per_second_;
  std::uint32_t active_mask_ = 0;
  std::uint64_t sections_[32] = {};
  std::uint64_t last_count_ = 0;
  float seconds_per_tick_;
  float seconds_per_high_word_;
};

// The program's frame profiler, used by the main loop and the 3D board.
ProfileTimer& FrameProfiler();

// Local time as "%a %b %d %H:%M:%S %Y" with English day and month names,
// whatever the user's locale ("Mon Dec 14 05:18:47 2026").
std::string FormatTimestamp(std::int64_t time);
// Local date and time as "MM/DD/YY HH:MM:SS".
std::string DateTimeText(std::time_t time);
// DateTimeText of the current time.
std::string CurrentDateTimeText();

}  // namespace qv
