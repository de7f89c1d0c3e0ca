/*
 * Checks how reward points become stars, a title and an index into the icon lists of players and
 * friends. The points first give a star level and colour; the icon functions combine these with
 * the player's state, and for the player list also with the friend and ignored flags. The cases
 * sit on both sides of many thresholds, and the last test runs over the combinations to show that
 * the indices fill their lists up to the final image.
 */
#include "community/reward_levels.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

TEST(RewardStarLevel, StepsColourThenStarAtEachThreshold) {
  struct Case {
    std::uint32_t points;
    int level;
    int colour;
    const char* bitmap;
  };
  // A threshold belongs to the step it opens: 20 points show no star, 21 the first yellow one.
  // Three colours pass before the next level, so 169 is level 1 red and 170 level 2 yellow. From
  // 1875 on nothing changes.
  const Case cases[] = {
      {0, 0, 0, ""},
      {20, 0, 0, ""},
      {21, 1, 0, "IDB_REW_STAR1_YELLOW"},
      {54, 1, 0, "IDB_REW_STAR1_YELLOW"},
      {55, 1, 1, "IDB_REW_STAR1_ORANGE"},
      {104, 1, 1, "IDB_REW_STAR1_ORANGE"},
      {105, 1, 2, "IDB_REW_STAR1_RED"},
      {169, 1, 2, "IDB_REW_STAR1_RED"},
      {170, 2, 0, "IDB_REW_STAR2_YELLOW"},
      {249, 2, 0, "IDB_REW_STAR2_YELLOW"},
      {1430, 5, 0, "IDB_REW_STAR5_YELLOW"},
      {1645, 5, 1, "IDB_REW_STAR5_ORANGE"},
      {1874, 5, 1, "IDB_REW_STAR5_ORANGE"},
      {1875, 5, 2, "IDB_REW_STAR5_RED"},
      {4000000000u, 5, 2, "IDB_REW_STAR5_RED"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RewardStarLevel(c.points), (RewardStars{c.level, c.colour})) << c.points;
    EXPECT_EQ(RewardStarBitmapName(c.points), c.bitmap) << c.points;
  }
}

TEST(PlayerTitleLevel, CountsTheThresholdsReached) {
  struct Case {
    std::uint32_t points;
    int level;
    const char* title;
  };
  const Case cases[] = {
      {0, 0, "None"},
      {9, 0, "None"},
      {10, 1, "Universal Greenhorn"},
      {29, 1, "Universal Greenhorn"},
      {30, 2, "Absolute Rookie"},
      {1899, 18, "Not Quite Deity"},
      {2100, 20, "Quorvane Top-Class"},
      {2309, 20, "Quorvane Top-Class"},
      {2310, 21, "Almost Supreme Being"},
      {4000000000u, 21, "Almost Supreme Being"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayerTitleLevel(c.points), c.level) << c.points;
    EXPECT_EQ(PlayerTitleName(PlayerTitleLevel(c.points)), c.title) << c.points;
  }
  // Levels outside 0 to 21 fall back to the name of level 0.
  EXPECT_EQ(PlayerTitleName(-1), "None");
  EXPECT_EQ(PlayerTitleName(22), "None");
}

TEST(PlayerIconIndex, ComposesStarsRelationAndActivity) {
  struct Case {
    std::int32_t flags;
    int state;
    std::uint32_t points;
    int index;
  };
  // The index is level * 27 + colour * 9 + relation * 3 + activity, with relation 0 for none, 1
  // for friend and 2 for ignored. For an ignored player who is playing with 1875 points this gives
  // 5 * 27 + 2 * 9 + 2 * 3 + 2 = 161.
  const Case cases[] = {
      {0, 0, 0, 0},
      {0, 3, 0, 1},                                     // watching
      {0, 1, 0, 2},                                     // playing
      {kPlayerRowFriend, 5, 0, 5},                      // friend, challenging
      {kPlayerRowIgnored, 4, 0, 7},                     // ignored, learning
      {kPlayerRowIgnored | kPlayerRowFriend, 0, 0, 6},  // ignored wins
      {0, 6, 21, 27},                                   // offline counts as idle
      {kPlayerRowFriend, 2, 55, 27 + 9 + 3 + 2},
      {kPlayerRowIgnored, 1, 1875, 161},
      {0, 9, 20, 0},  // unknown state: idle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayerIconIndex(c.flags, c.state, c.points), c.index)
        << c.flags << " " << c.state << " " << c.points;
  }
}

TEST(FriendIconIndex, ComposesStarsAndStateCell) {
  struct Case {
    int state;
    std::uint32_t points;
    int index;
  };
  // Here a colour has four cells and a level twelve: state 4 with 21 points gives 12 + 0 + 2 = 14,
  // and state 5 with 1875 points gives 60 + 8 + 3 = 71.
  const Case cases[] = {
      {0, 0, 0}, {6, 0, 1}, {3, 0, 2},   {4, 0, 2},     {1, 0, 3},     {2, 0, 3},
      {5, 0, 3}, {7, 0, 0}, {4, 21, 14}, {0, 1875, 68}, {5, 1875, 71},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FriendIconIndex(c.state, c.points), c.index) << c.state;
}

TEST(IconIndices, ReachEveryImageOfTheirLists) {
  // One sample of points for each (level, colour) the stars can show.
  const std::uint32_t samples[] = {0,   21,  55,  105,  170,  250,  345,  455,
                                   580, 720, 875, 1045, 1230, 1430, 1645, 1875};
  // Sets drop the repeats that arise where several states share a cell. What remains is 16 * 9 =
  // 144 player and 16 * 4 = 64 friend indices.
  std::set<int> players;
  std::set<int> friends;
  for (std::uint32_t points : samples) {
    for (int state = 0; state <= 6; ++state) {
      for (std::int32_t flags : {0, kPlayerRowFriend, kPlayerRowIgnored}) {
        players.insert(PlayerIconIndex(flags, state, points));
      }
      friends.insert(FriendIconIndex(state, points));
    }
  }
  // Level 0 shows no colour: its orange and red images (2 x 9, 2 x 4) stay unused.
  EXPECT_EQ(players.size(), static_cast<std::size_t>(kPlayerIconCount - 18));
  // The size alone would not reveal indices shifted past the end, so the greatest one is checked
  // too.
  EXPECT_EQ(*players.rbegin(), kPlayerIconCount - 1);
  EXPECT_EQ(friends.size(), static_cast<std::size_t>(kFriendIconCount - 8));
  EXPECT_EQ(*friends.rbegin(), kFriendIconCount - 1);
}

}  // namespace
}  // namespace qv
