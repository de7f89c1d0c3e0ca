// The engine's split of its clock over the moves, played out on paper: a
// period spent at the target leaves a small reserve and no more, a period
// spent at the limit every move still ends inside the control, and the early
// moves of a period get more than an even share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "corvid/time_budget.h"

namespace corvid {
namespace {

constexpr int64_t kOverhead = 15;

struct Level {
  int moves;  // 0: the clock lasts the game
  int64_t baseMs;
  int64_t incMs;
};

const Level kLevels[] = {
    {40, 10'000, 0}, {40, 5'000, 0}, {40, 7'200'000, 0}, {20, 60'000, 0},
    {1, 5'000, 0},   {0, 5'000, 50}, {0, 300'000, 0},    {0, 60'000, 2'000},
};

// Plays `moves` moves, each taking the budget's soft or hard time (stretched
// by `stretch` but never past the hard limit) plus the host's overhead, and
// returns the lowest clock seen just before a time control's moves were made.
struct Played {
  int64_t lowestClock;
  int64_t clockAtFirstControl;
};

Played Play(const Level& level, int moves, double stretch, bool atHard) {
  int64_t clock = level.baseMs;
  Played p{clock, -1};
  for (int move = 1; move <= moves; ++move) {
    int toGo = level.moves > 0 ? level.moves - (move - 1) % level.moves : 0;
    MoveBudget b = MoveTimeBudget(clock, toGo, level.incMs, kOverhead);
    EXPECT_GT(b.softMs, 0);
    EXPECT_LE(b.softMs, b.hardMs);
    int64_t spent = atHard ? b.hardMs : std::min(b.hardMs, int64_t(double(b.softMs) * stretch));
    clock -= spent + kOverhead;
    p.lowestClock = std::min(p.lowestClock, clock);
    clock += level.incMs;
    if (level.moves > 0 && move % level.moves == 0) {
      if (p.clockAtFirstControl < 0) p.clockAtFirstControl = clock;
      clock += level.baseMs;
    }
  }
  return p;
}

TEST(CorvidTimeBudget, EveryMoveAtTheLimitStaysInsideTheControl) {
  for (const Level& level : kLevels) {
    SCOPED_TRACE(testing::Message() << level.moves << "/" << level.baseMs << "+" << level.incMs);
    // A clock that must last the game without an increment cannot survive
    // any number of moves at the limit; a run of twenty such moves it can.
    int moves = level.moves == 0 && level.incMs == 0 ? 20 : 120;
    EXPECT_GT(Play(level, moves, 0, true).lowestClock, 0);
    EXPECT_GT(Play(level, 120, kMaxSoftStretch, false).lowestClock, 0);
  }
}

TEST(CorvidTimeBudget, APeriodAtTheTargetUsesMostOfItsTime) {
  for (const Level& level : kLevels) {
    if (level.moves <= 1) continue;
    SCOPED_TRACE(testing::Message() << level.moves << "/" << level.baseMs);
    // The searches stop on average somewhat before their target.
    for (double stretch : {0.7, 1.0}) {
      int64_t left = Play(level, level.moves, stretch, false).clockAtFirstControl;
      EXPECT_GT(left, 0);
      EXPECT_LT(left, level.baseMs * 15 / 100) << "stretch " << stretch;
    }
  }
}

TEST(CorvidTimeBudget, EarlyMovesOfAPeriodGetMoreThanAnEvenShare) {
  MoveBudget first = MoveTimeBudget(10'000, 40, 0, kOverhead);
  EXPECT_GT(first.softMs, 10'000 / 40);
  // Half way, with exactly half the clock left, the next move gets less than
  // the first did.
  MoveBudget half = MoveTimeBudget(5'000, 20, 0, kOverhead);
  EXPECT_LT(half.softMs, first.softMs);
  // The last move before the control may take most of what is left, not all.
  MoveBudget last = MoveTimeBudget(1'000, 1, 0, kOverhead);
  EXPECT_GT(last.softMs, 400);
  EXPECT_LT(last.hardMs, 1'000 - kOverhead);
}

TEST(CorvidTimeBudget, AnEmptyOrSpentClockStillGivesAShortSearch) {
  for (int64_t clock : {int64_t{-500}, int64_t{0}, int64_t{3}}) {
    for (int toGo : {0, 1, 40}) {
      MoveBudget b = MoveTimeBudget(clock, toGo, 0, kOverhead);
      EXPECT_GT(b.softMs, 0);
      EXPECT_GE(b.hardMs, b.softMs);
      EXPECT_LE(b.hardMs, 10);
    }
  }
}

}  // namespace
}  // namespace corvid
