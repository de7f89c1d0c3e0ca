/*
 * Checks how a news reply is parsed and how the board turns such replies into stored announcements
 * that repeat and expire. The parser cases fix the shape of a reply: server time, player status, a
 * counted run of new entries, then a counted run of changed ones. The board tests feed whole
 * replies through ApplyReply and then ask OnTimer about later moments. Times are passed in as
 * plain seconds, so no test waits, and a board carries its state from step to step, which makes
 * the order of steps matter.
 */
#include "community/announcements.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace qv {
namespace {

using TimerAction = AnnouncementBoard::TimerResult::Action;

std::vector<int> Ids(const std::vector<Announcement>& list) {
  std::vector<int> ids;
  for (const Announcement& a : list)
    ids.push_back(a.id);
  return ids;
}

TEST(ReadNewsReply, ReadsWholeRepliesOnly) {
  struct Case {
    std::string reply;
    bool read;
    std::size_t added;
    std::size_t changed;
  };
  // An entry takes five values, so "100#5#1#7#title#text#160#1#0#" reads as time 100, status 5,
  // one new entry (id 7, expiry 160, repeat 1) and no changes. A count that promises more than the
  // reply holds rejects the whole reply, not just the broken entry.
  const Case cases[] = {
      {"-1", false, 0, 0},
      {"-999", false, 0, 0},
      {"", false, 0, 0},
      {"0#5#0#0#", true, 0, 0},   // server time 0 is no error
      {"100#5#0#", false, 0, 0},  // the count of changes is missing
      {"100#5#1#7#title#text#160#1#0#", true, 1, 0},
      {"100#5#1#7#title#text#160#1#", false, 0, 0},
      {"100#5#1#7#title#text#160#", false, 0, 0},
      {"100#5#0#2#7#a#b#160#1#8#c#d#170#0#", true, 0, 2},
      {"100#5#0#2#7#a#b#160#1#8#c#", false, 0, 0},
      {"100#5#1#7###160#1#0#", true, 1, 0},  // empty title and text
  };
  for (const Case& c : cases) {
    const auto news = ReadNewsReply(c.reply);
    ASSERT_EQ(news.has_value(), c.read) << c.reply;
    if (!news) continue;
    EXPECT_EQ(news->added.size(), c.added) << c.reply;
    EXPECT_EQ(news->changed.size(), c.changed) << c.reply;
  }
}

TEST(ReadNewsReply, TakesFieldsApart) {
  const std::string longTitle(300, 't');
  // '#' separates values, so a '#' inside a text travels as %d and a '%' as %p. The expiry arrives
  // as a server time and is stored as time left: 1600 - 1000 = 600.
  const auto news = ReadNewsReply("1000#3#1#42#" + longTitle + "#Tea %d coffee 5%p#1600#-2#0#");
  ASSERT_TRUE(news);
  EXPECT_EQ(news->serverTime, 1000);
  EXPECT_EQ(news->playerStatus, 3);
  ASSERT_EQ(news->added.size(), 1u);
  const Announcement& a = news->added[0];
  EXPECT_EQ(a.id, 42);
  // The 300 characters sent are cut to 255.
  EXPECT_EQ(a.title, std::string(255, 't'));
  EXPECT_EQ(a.text, "Tea # coffee 5%");
  EXPECT_EQ(a.expiresIn, 600);
  EXPECT_EQ(a.repeatMinutes, -2);
}

TEST(AnnouncementRepeatMs, MinutesBecomeAClampedTimerInterval) {
  struct Case {
    int minutes;
    std::optional<int> ms;
  };
  // 35791 minutes is 2147460000 ms, the last whole minute that fits a 32-bit int; 40000 would be
  // 2400000000 and is held at INT_MAX. Zero and negative minutes give no interval at all.
  const Case cases[] = {{0, std::nullopt},   {-3, std::nullopt}, {1, 60000},        {2, 120000},
                        {35791, 2147460000}, {40000, INT_MAX},   {INT_MAX, INT_MAX}};
  for (const Case& c : cases)
    EXPECT_EQ(AnnouncementRepeatMs(c.minutes), c.ms) << c.minutes;
}

TEST(AnnouncementBoard, MergesRepliesAndExpiresOnTheClock) {
  AnnouncementBoard board;
  // Two new ones at local time 50000: #1 lasts 600 s and repeats every
  // minute; #2 expired before it arrived (expiry 900 < server 1000).
  EXPECT_EQ(Ids(board.ApplyReply("1000#0#2#1#T1#X1#1600#1#2#T2#X2#900#2#0#", 50000)),
            (std::vector<int>{1, 2}));
  EXPECT_EQ(board.lastRequestTime(), 1000);
  EXPECT_EQ(Ids(board.items()), (std::vector<int>{1, 2}));

  struct Tick {
    int timer;
    std::int64_t now;
    TimerAction action;
  };
  // A timer number is the announcement id plus 100, so 101 is #1 and 99 matches nothing stored. #1
  // came at 50000 with 600 s left: it still shows at 50600 and goes at 50601. #2 goes at its first
  // tick, after which its timer finds nothing.
  const Tick ticks[] = {
      {101, 50060, TimerAction::kShowAgain}, {102, 50120, TimerAction::kRemoved},
      {102, 50180, TimerAction::kNone},      {101, 50600, TimerAction::kShowAgain},
      {99, 50600, TimerAction::kNone},       {101, 50601, TimerAction::kRemoved},
  };
  for (const Tick& t : ticks) {
    const auto result = board.OnTimer(t.timer, t.now);
    EXPECT_EQ(result.action, t.action) << t.timer << " at " << t.now;
    if (t.action == TimerAction::kShowAgain) {
      EXPECT_EQ(result.announcement.title, "T1");
    }
  }
  EXPECT_TRUE(board.items().empty());
}

TEST(AnnouncementBoard, ChangesReplaceOrDeleteByIdAndBrokenRepliesChangeNothing) {
  AnnouncementBoard board;
  board.ApplyReply("1000#0#2#1#T1#X1#1600#1#2#T2#X2#1600#0#0#", 50000);
  // The same id twice as new is kept twice.
  board.ApplyReply("1100#0#1#2#T2again#X#1600#0#0#", 50100);
  EXPECT_EQ(Ids(board.items()), (std::vector<int>{1, 2, 2}));

  // A change of #1 replaces it and is shown at once.
  const auto shown = board.ApplyReply("2000#0#0#1#1#T1b#X1b#2300#5#", 51000);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "T1b");
  EXPECT_EQ(shown[0].expiresIn, 300);
  // The old #1 is taken out and the new one appended, so a change also moves the entry to the end.
  EXPECT_EQ(Ids(board.items()), (std::vector<int>{2, 2, 1}));

  // An expired change only deletes; the first stored #2 goes.
  EXPECT_TRUE(board.ApplyReply("3000#0#0#1#2#x#y#2000#1#", 52000).empty());
  // Expiry 2000 lies before server time 3000, so nothing takes the place of the deleted entry.
  EXPECT_EQ(Ids(board.items()), (std::vector<int>{2, 1}));
  EXPECT_EQ(board.items()[0].title, "T2again");
  EXPECT_EQ(board.lastRequestTime(), 3000);

  // A reply that breaks off leaves everything, the request time included.
  EXPECT_TRUE(board.ApplyReply("4000#0#2#7#t#x#4500#1#8#t#", 53000).empty());
  EXPECT_TRUE(board.ApplyReply("-1", 53000).empty());
  EXPECT_EQ(Ids(board.items()), (std::vector<int>{2, 1}));
  EXPECT_EQ(board.lastRequestTime(), 3000);

  // The repeat of a changed one counts from its own receipt.
  EXPECT_EQ(board.OnTimer(101, 51300).action, TimerAction::kShowAgain);
  // Received at 51000 with 300 s left, it may still show at 51300; this is the first second past
  // that.
  EXPECT_EQ(board.OnTimer(101, 51301).action, TimerAction::kRemoved);
}

}  // namespace
}  // namespace qv
