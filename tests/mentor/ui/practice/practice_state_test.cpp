// The drill's accuracy mark and which moves are the user's.
#include "mentor/ui/practice/practice_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(PracticeAccuracy, CountsTheUserMovesNeverMissedAgainstTheMovesDue) {
  constexpr int N = kPracticeNone, P = kPracticeToPlay, M = kPracticeMissed;
  struct Case {
    std::vector<int> status;
    bool white, black;
    int accuracy;
  };
  const Case cases[] = {
      // White plays plies 0, 2, 4: ceil(5 / 2) = 3 moves.
      {{P, N, P, N, P}, true, false, 100},
      {{P, N, M, N, P}, true, false, 66},
      {{M, N, M, N, M}, true, false, 0},
      // Black plays floor(5 / 2) = 2 of them.
      {{N, P, N, M, N}, false, true, 50},
      // Both sides: every move is the user's.
      {{P, P, P, M}, true, true, 75},
      // One move as White.
      {{P}, true, false, 100},
      // Nothing due: no division.
      {{}, true, true, 0},
      {{N, N}, false, false, 0},
      {{P}, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.status));
    EXPECT_EQ(PracticeAccuracy(c.status, static_cast<int>(c.status.size()), c.white, c.black),
              c.accuracy);
  }
  // A move count past the statuses reads no further than they go.
  const std::vector<int> two = {kPracticeToPlay, kPracticeNone};
  EXPECT_EQ(PracticeAccuracy(two, 40, true, false), 100);
}

TEST(PracticeAccuracy, TheRemarkChangesAtFiftyEightyAndAHundred) {
  const struct {
    int accuracy;
    const char* remark;
  } cases[] = {{0, "Hey, you can do better!"},
               {49, "Hey, you can do better!"},
               {50, "Better, but not enough!"},
               {79, "Better, but not enough!"},
               {80, "You've almost mastered it!"},
               {99, "You've almost mastered it!"},
               {100, "Perfect!"}};
  for (const auto& c : cases)
    EXPECT_EQ(AccuracyMessage(c.accuracy), "You've reproduced the opening with a " +
                                               std::to_string(c.accuracy) + "% accuracy.\n\n" +
                                               c.remark);
}

TEST(PracticeState, TheUserMovesAreThoseOfTheSidesPractised) {
  PracticeState state;
  state.moves.resize(5);
  const struct {
    bool white, black;
    std::vector<int> status;
  } cases[] = {{true, false, {1, 0, 1, 0, 1, 0}},
               {false, true, {0, 1, 0, 1, 0, 0}},
               {true, true, {1, 1, 1, 1, 1, 0}}};
  for (const auto& c : cases) {
    state.status.fill(kPracticeMissed);
    state.playWhite = c.white;
    state.playBlack = c.black;
    MarkUserMoves(state);
    EXPECT_EQ(std::vector<int>(state.status.begin(), state.status.begin() + 6), c.status);
  }
}

}  // namespace
}  // namespace qv
