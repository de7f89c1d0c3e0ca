// Texts of the player panels: clocks, time controls, ratings, and the low-time
// warnings of a count-down clock.
#pragma once

#include <array>
#include <string>

#include "chess/clock_image.h"

namespace qv {

// "%02d:%02d" below an hour, "%02d:%02d:%02d" from an hour, with a leading "-"
// for negative seconds.
std::string ClockText(int seconds);
// The text of a side's base time (ms, whole seconds).
std::string BaseTimeText(int baseMs);
// "(%d)" for a rating above 0, else empty.
std::string RatingText(int rating);
// The time-control text of one side; rated appends " (R)" when the text is not empty.
std::string TimeControlText(const TimeControl& tc, bool rated);
// Count-down time-control types: the clock shows the time left.
bool IsCountDownType(int type);

// The five warning flags of one side: quarter, eighth, 59 s, 29 s, last seconds.
struct ClockWarnings {
  std::array<bool, 5> flags{};
  void Clear() { flags.fill(false); }
};

// One clock update's warning: whether the low-time sound plays for s seconds
// left of a base time of baseMs, setting the flag it uses.
bool TakeLowTimeWarning(ClockWarnings& w, int s, int baseMs);

}  // namespace qv
