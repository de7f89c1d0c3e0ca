/*
 * Checks the text helpers of the panels and the low-time warnings. The text functions are plain
 * value-to-string calls; TakeLowTimeWarning also changes the ClockWarnings it is given, so its
 * answer depends on earlier calls until Clear.
 */
#include "board/panels/panel_texts.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// ClockText counts in seconds and shows hours only from 3600 on: 7265 is 2 h, 1 min and 5 s.
// BaseTimeText takes milliseconds, so 300000 is five minutes.
TEST(PanelTextsTest, ClockTexts) {
  EXPECT_EQ(ClockText(0), "00:00");
  EXPECT_EQ(ClockText(59), "00:59");
  EXPECT_EQ(ClockText(3599), "59:59");
  EXPECT_EQ(ClockText(3600), "01:00:00");
  EXPECT_EQ(ClockText(7265), "02:01:05");
  EXPECT_EQ(ClockText(-5), "-00:05");
  EXPECT_EQ(ClockText(-3661), "-01:01:01");
  EXPECT_EQ(BaseTimeText(300000), "05:00");
  EXPECT_EQ(RatingText(1850), "(1850)");
  EXPECT_EQ(RatingText(0), "");
}

// Times are in milliseconds: 7200000 / 60000 gives the 120 in 40/120. Where the text is empty, as
// for 500 ms per move, the (R) of a rated game is left out too.
TEST(PanelTextsTest, TimeControlTexts) {
  struct Case {
    TimeControl tc;
    bool rated;
    const char* text;
  } cases[] = {
      {{0, 7200000, 40, 1800000}, false, "40/120 Moves/Min SD30"},
      {{1, 7200000, 40, 1800000}, true, "40/120 Moves/Min SD30 (R)"},
      {{1, 7200000, 40, 0}, false, "40/120 Moves/Min"},
      {{1, 7200000, 0, 0}, true, ""},
      {{2, 15000, 0, 0}, false, "15 Sec/Move"},
      {{2, 500, 0, 0}, true, ""},
      {{4, 300000, 0, 0}, true, "5 Min/Game (R)"},
      {{5, 180000, 2000, 0}, false, "3/2 Fischer"},
      {{6, 60000, 0, 0}, false, "Hourglass"},
      {{7, 0, 0, 0}, true, "Infinite (R)"},
      {{8, 0, 0, 0}, false, "Equal"},
      {{9, 0, 0, 0}, false, "Fixed Depth"},
      {{10, 300000, 0, 0}, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TimeControlText(c.tc, c.rated), c.text) << c.tc.type;
}

// Runs a count-down from start seconds to 0 and lists the seconds that sounded.
std::vector<int> WarningSeconds(int baseMs, int start) {
  ClockWarnings w;
  std::vector<int> sounded;
  for (int s = start; s >= 0; --s)
    if (TakeLowTimeWarning(w, s, baseMs)) sounded.push_back(s);
  return sounded;
}

// A quarter and an eighth of a long base time sound: 600 s gives 150 and 75, 7200 s gives 1800 and
// 900, while 45, a quarter of 180, stays silent.
TEST(PanelTextsTest, LowTimeWarningsByBaseTime) {
  const std::vector<int> lastTen = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  auto with = [&](std::vector<int> head) {
    head.insert(head.end(), lastTen.begin(), lastTen.end());
    return head;
  };
  EXPECT_EQ(WarningSeconds(300000, 300), with({75, 59, 29}));
  EXPECT_EQ(WarningSeconds(600000, 600), with({150, 75, 59, 29}));
  EXPECT_EQ(WarningSeconds(180000, 180), with({59, 29}));
  const auto twoHours = WarningSeconds(7200000, 7200);
  EXPECT_EQ(std::vector<int>(twoHours.begin(), twoHours.begin() + 2),
            (std::vector<int>{1800, 900}));
  ClockWarnings w;
  EXPECT_TRUE(TakeLowTimeWarning(w, 0, 300000));
  EXPECT_FALSE(TakeLowTimeWarning(w, 0, 300000));  // last-seconds flag set at 0
  w.Clear();
  EXPECT_TRUE(TakeLowTimeWarning(w, 59, 300000));
  // Time below zero gives no warning, though zero has not sounded since Clear.
  EXPECT_FALSE(TakeLowTimeWarning(w, -3, 300000));
}

}  // namespace
}  // namespace qv
