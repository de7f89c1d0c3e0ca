/*
 * Tests a section profiler and the date texts. Switch credits the ticks since the previous call to
 * the sections in the old bit mask, then makes its argument the new mask. A hand-moved counter
 * makes those credits exact. The date tests change the process's time zone, which their fixture
 * puts back afterwards.
 */
#include "app/timers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

namespace qv {
namespace {

// A counter the test moves by hand.
std::uint64_t fake_ticks = 0;
std::uint64_t FakeNow() {
  return fake_ticks;
}

TEST(ProfileTimer, SwitchCreditsTheSectionsThatWereTimed) {
  fake_ticks = 1000;
  // At 1000 ticks a second one tick is a millisecond, so 32 ticks read as 0.032 seconds.
  ProfileTimer timer(TickCounter{&FakeNow, 1000});
  EXPECT_EQ(timer.active_mask(), 0u);
  timer.Switch(3);  // nothing was timed before: no credit
  for (int s = 0; s < 32; ++s)
    EXPECT_EQ(timer.section_ticks(s), 0u) << s;

  fake_ticks += 10;
  timer.Switch(5);  // 10 ticks to sections 0 and 1, now timing 0 and 2
  fake_ticks += 15;
  timer.Switch(9);  // 15 ticks to sections 0 and 2
  fake_ticks += 7;
  timer.Switch(0);  // 7 ticks to sections 0 and 3
  fake_ticks += 100;
  timer.Switch(1);  // nothing timed: no credit

  // Section 0 was in all three timed masks: 10 + 15 + 7 = 32. The 100 ticks passed while the mask
  // was 0 and belong to nobody.
  EXPECT_EQ(timer.section_ticks(0), 32u);
  EXPECT_EQ(timer.section_ticks(1), 10u);
  EXPECT_EQ(timer.section_ticks(2), 15u);
  EXPECT_EQ(timer.section_ticks(3), 7u);
  EXPECT_FLOAT_EQ(timer.Seconds(0), 0.032f);
  EXPECT_FLOAT_EQ(timer.Seconds(1), 0.010f);

  timer.Reset();
  EXPECT_EQ(timer.section_ticks(0), 0u);
  EXPECT_EQ(timer.active_mask(), 0u);
  fake_ticks += 5;
  timer.Switch(1);  // the mask was cleared: the 5 ticks go nowhere
  EXPECT_EQ(timer.section_ticks(0), 0u);
}

TEST(ProfileTimer, HighSectionAndCountsBeyond32Bits) {
  fake_ticks = 0;
  ProfileTimer timer(TickCounter{&FakeNow, 1000000000});
  // Bits 31 and 0, the two ends of the mask.
  timer.Switch(0x80000001u);
  fake_ticks = 5000000123ull;  // more than 2^32 ticks: 5 s at 1 GHz
  timer.Switch(0);
  // A 32-bit total would have wrapped to 5000000123 - 4294967296 = 705032827.
  EXPECT_EQ(timer.section_ticks(31), 5000000123ull);
  EXPECT_NEAR(timer.Seconds(31), 5.0, 5.0 * 1e-6);
  EXPECT_NEAR(timer.Seconds(0), 5.0, 5.0 * 1e-6);
}

TEST(ProfileTimer, SystemCounterMovesForward) {
  // The profiler is shared by the process, so Reset has to clear what earlier users left in it.
  ProfileTimer& timer = FrameProfiler();
  EXPECT_GT(timer.ticks_per_second(), 0.0f);
  timer.Reset();
  timer.Switch(1);
  timer.Switch(0);
  // Zero is allowed, as both Switch calls may read the same tick.
  EXPECT_GE(timer.Seconds(0), 0.0f);
}

class DateTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    had_ = std::getenv("TZ") != nullptr;
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      // A variable that was not set must be removed again; setting it to an empty string would
      // leave a different environment.
      unsetenv("TZ");
    }
    // Makes the C library take up the restored zone at once.
    tzset();
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(DateTexts, TimestampInLocalTimeWithEnglishNames) {
  setenv("TZ", "UTC0", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  const struct {
    std::int64_t time;
    const char* text;
    const char* date_time;
  } cases[] = {
      {0, "Thu Jan 01 00:00:00 1970", "01/01/70 00:00:00"},
      {1781415527, "Sun Jun 14 05:38:47 2026", "06/14/26 05:38:47"},
      {951782400, "Tue Feb 29 00:00:00 2000", "02/29/00 00:00:00"},
      {4102444799, "Thu Dec 31 23:59:59 2099", "12/31/99 23:59:59"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTimestamp(c.time), c.text);
    EXPECT_EQ(DateTimeText(static_cast<std::time_t>(c.time)), c.date_time);
  }
  setenv("TZ", "EST5", 1);  // the zone is read on every call
  // EST5 is five hours behind UTC, so midnight on January 1 becomes 19:00 on the day before, in
  // the previous year.
  EXPECT_EQ(FormatTimestamp(0), "Wed Dec 31 19:00:00 1969");
  EXPECT_EQ(DateTimeText(0), "12/31/69 19:00:00");
  std::setlocale(LC_ALL, "C");
}

TEST_F(DateTexts, CurrentDateTimeHasTheDateThenTheTime) {
  const std::string first = CurrentDateTimeText();
  const std::string second = CurrentDateTimeText();
  // "MM/DD/YY HH:MM:SS"
  const auto has_shape = [](const std::string& s) {
    // A 9 in the pattern stands for any digit, and every other character must match itself.
    const std::string pattern = "99/99/99 99:99:99";
    if (s.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // The cast matters because isdigit is undefined for negative char values.
      const bool digit = std::isdigit(static_cast<unsigned char>(s[i])) != 0;
      if (pattern[i] == '9' ? !digit : s[i] != pattern[i]) return false;
    }
    return true;
  };
  EXPECT_TRUE(has_shape(first)) << first;
  EXPECT_TRUE(has_shape(second)) << second;
}

}  // namespace
}  // namespace qv
