/*
 * Builds the short texts of the player panels from plain numbers and decides when a count-down
 * clock gives its low-time sound. The text functions keep no state; the warnings remember what has
 * already sounded in the ClockWarnings the caller passes in, which must therefore last from one
 * clock update to the next.
 */
#include "board/panels/panel_texts.h"

#include <cstdio>
#include <cstdlib>

#include "game/player_clock.h"

namespace qv {

namespace {

// c may be passed to a format that has no place for it, since snprintf ignores surplus arguments.
std::string Format(const char* fmt, int a, int b, int c = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

}  // namespace

// The sign is taken off first so that division and remainder work on a positive number: -75 gives
// "-01:15" and 3725 gives "01:02:05".
std::string ClockText(int seconds) {
  const bool negative = seconds < 0;
  const int s = std::abs(seconds);
  std::string text = negative ? "-" : "";
  if (s < 3600) return text + Format("%02d:%02d", s / 60, s % 60);
  return text + Format("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

std::string BaseTimeText(int baseMs) {
  return ClockText(baseMs / 1000);
}

std::string RatingText(int rating) {
  return rating > 0 ? "(" + std::to_string(rating) + ")" : "";
}

bool IsCountDownType(int type) {
  return IsCountDownTimeControl(type);
}

// Times are in milliseconds and are cut to whole units, so a base too short for its unit gives no
// text at all, not even the rated mark. For type 0, 40 moves in 2400000 with a second period of
// 900000 reads "40/40 Moves/Min SD15"; for type 5, 300000 and 2000 read "5/2 Fischer".
std::string TimeControlText(const TimeControl& tc, bool rated) {
  const int b = tc.base, v = tc.movesOrIncrement, t = tc.secondPeriod;
  std::string text;
  switch (tc.type) {
    case 0:
    case 1:
      if (b / 60000 == 0 || v == 0) return "";
      text = Format("%d/%d ", v, b / 60000) + "Moves/Min";
      if (t != 0) text += " SD" + std::to_string(t / 60000);
      break;
    case 2:
      if (b / 1000 == 0) return "";
      text = std::to_string(b / 1000) + " Sec/Move";
      break;
    case 3:
    case 4:
      if (b / 60000 == 0) return "";
      text = std::to_string(b / 60000) + " Min/Game";
      break;
    case 5:
      if (b / 60000 == 0) return "";
      text = Format("%d/%d ", b / 60000, v / 1000) + "Fischer";
      break;
    case 6:
      if (b / 1000 == 0) return "";
      text = "Hourglass";
      break;
    case 7:
      text = "Infinite";
      break;
    case 8:
      text = "Equal";
      break;
    case 9:
      text = "Fixed Depth";
      break;
    default:
      return "";
  }
  if (rated) text += " (R)";
  return text;
}

bool TakeLowTimeWarning(ClockWarnings& w, int s, int baseMs) {
  // Claims a flag and tells whether it was still free. It stands last in each condition so that a
  // flag is used up only when its mark is reached.
  auto take = [&](int i) {
    if (w.flags[i]) return false;
    w.flags[i] = true;
    return true;
  };
  if (s < 0) return false;
  if (s < 3600) {
    // The base limits keep the quarter and eighth marks at 60 s or more, clear of the 59 s
    // warning. A base of 300000 sounds at 75 s; one of 240000, whose quarter is 60 s, does not.
    if (baseMs > 240000 && baseMs / 4000 == s && take(0)) return true;
    if (baseMs > 480000 && baseMs / 8000 == s && take(1)) return true;
    if (s == 59 && take(2)) return true;
    if (s == 29 && take(3)) return true;
    // From 10 down to 1 every update sounds, as the flag is set only at 0, which therefore sounds
    // once.
    if (s <= 10 && !w.flags[4]) {
      if (s == 0) w.flags[4] = true;
      return true;
    }
    return false;
  }
  if (baseMs / 4000 == s && take(0)) return true;
  if (baseMs / 8000 == s && take(1)) return true;
  return false;
}

}  // namespace qv
