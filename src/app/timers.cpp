/*
 * Times sections of work with a tick counter and turns times into local date texts. Each Switch
 * closes the interval begun by the one before it, so Seconds leaves out the interval still
 * running.
 */
#include "app/timers.h"

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

namespace qv {

namespace {

std::uint64_t SteadyNanoseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::tm LocalTime(std::time_t time) {
  // POSIX does not require localtime_r to read the time zone setting, so it is read here first.
  tzset();
  std::tm parts{};
  localtime_r(&time, &parts);
  return parts;
}

}  // namespace

TickCounter SystemTickCounter() {
  return TickCounter{&SteadyNanoseconds, 1000000000};
}

// The factors build on one another, so their members must stay declared in this order. A zero
// frequency gives zero factors instead of a division by zero.
ProfileTimer::ProfileTimer(TickCounter counter)
    : now_(counter.now),
      ticks_per_second_(static_cast<float>(counter.frequency)),
      seconds_per_tick_(counter.frequency ? 1.0f / ticks_per_second_ : 0.0f),
      seconds_per_high_word_(seconds_per_tick_ * 4294967296.0f) {
  Reset();
}

void ProfileTimer::Reset() {
  for (std::uint64_t& s : sections_)
    s = 0;
  active_mask_ = 0;
}

void ProfileTimer::Switch(std::uint32_t mask) {
  const std::uint64_t now = now_ ? now_() : 0;
  const std::uint64_t elapsed = now - last_count_;
  // Bit n stands for section n: an active mask of 5 credits sections 0 and 2.
  for (std::uint32_t bits = active_mask_, section = 0; bits != 0; bits >>= 1, ++section) {
    if (bits & 1) sections_[section] += elapsed;
  }
  last_count_ = now;
  active_mask_ = mask;
}

float ProfileTimer::Seconds(int section) const {
  // The halves are converted separately: at one tick per nanosecond, 6000000000 ticks are one high
  // word, about 4.295 s, plus 1705032704 low ticks, about 1.705 s.
  const std::uint64_t ticks = sections_[section];
  return static_cast<float>(ticks >> 32) * seconds_per_high_word_ +
         static_cast<float>(ticks & 0xFFFFFFFFu) * seconds_per_tick_;
}

ProfileTimer& FrameProfiler() {
  static ProfileTimer timer;
  return timer;
}

std::string FormatTimestamp(std::int64_t time) {
  const std::tm parts = LocalTime(static_cast<std::time_t>(time));
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << std::put_time(&parts, "%a %b %d %H:%M:%S %Y");
  return text.str();
}

std::string DateTimeText(std::time_t time) {
  const std::tm parts = LocalTime(time);
  char text[32];
  // tm_year counts from 1900, so 126 prints as 26; adding 100 keeps earlier years positive,
  // turning -1 into 99.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", parts.tm_mon + 1, parts.tm_mday,
                (parts.tm_year % 100 + 100) % 100, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

std::string CurrentDateTimeText() {
  return DateTimeText(std::time(nullptr));
}

}  // namespace qv
