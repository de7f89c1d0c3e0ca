/*
 * Maps reward points and lobby state to stars, titles and icon positions. The star and title
 * scales climb by widening steps, and the icon indexes pack level, colour and state into one
 * number, so the image lists must keep the same order.
 */
#include "community/reward_levels.h"

#include <array>

namespace qv {

namespace {

constexpr std::array<std::string_view, kPlayerTitleCount> kTitles = {
    "None",
    "Universal Greenhorn",
    "Absolute Rookie",
    "Proper Fledgling",
    "Adequate Novice",
    "Keen Freshman",
    "Avid Apprentice",
    "Experienced Woodpusher",
    "Trained Board Polisher",
    "Intermediate Gaffer",
    "Moderate Blunderer",
    "Middleclass Prince",
    "Unkissed Frog",
    "Dormant Beauty",
    "Redoubtable Castler",
    "Authoritative Adept",
    "Undoubtly Gifted",
    "Annoying Virtuoso",
    "Not Quite Deity",
    "Almost Master",
    "Quorvane Top-Class",
    "Almost Supreme Being",
};

// Stars and colours shown at all: the level 0 icons use colour 0.
RewardStars IconStars(std::uint32_t points) {
  RewardStars stars = RewardStarLevel(points);
  if (stars.level == 0) stars.colour = 0;
  return stars;
}

}  // namespace

RewardStars RewardStarLevel(std::uint32_t points) {
  RewardStars stars;
  // The loop alone would count exactly 20 points as a first star.
  if (points <= 20) return stars;
  // 110 points pass 20, 55 and 105 but not 170: reached is 3, giving level 5 / 3 = 1 and colour 2
  // % 3 = 2, one red star. The cap of 15 steps keeps the level at 5 or below.
  std::uint32_t threshold = 20;
  int reached = 0;
  for (int i = 0; i < 15 && points >= threshold; ++i) {
    ++reached;
    threshold += static_cast<std::uint32_t>(i * 15 + 35);
  }
  stars.level = (reached + 2) / 3;
  stars.colour = (reached - 1) % 3;
  return stars;
}

std::string RewardStarBitmapName(std::uint32_t points) {
  static constexpr std::array<const char*, 3> kColours = {"YELLOW", "ORANGE", "RED"};
  const RewardStars stars = RewardStarLevel(points);
  if (stars.level == 0) return {};
  return "IDB_REW_STAR" + std::to_string(stars.level) + "_" + kColours[stars.colour];
}

int PlayerTitleLevel(std::uint32_t points) {
  int level = 0;
  // The steps grow by 10: 45 points reach 10 and 30 but not 60, so the level is 2.
  std::uint32_t threshold = 10;
  for (int i = 1; i < kPlayerTitleCount && points >= threshold; ++i) {
    level = i;
    threshold += static_cast<std::uint32_t>((i + 1) * 10);
  }
  return level;
}

std::string_view PlayerTitleName(int level) {
  if (level < 0 || level >= kPlayerTitleCount) return kTitles[0];
  return kTitles[static_cast<std::size_t>(level)];
}

int PlayerActivity(int state) {
  switch (state) {
    case 1:
    case 2:
    case 5:
      return 2;
    case 3:
    case 4:
      return 1;
    default:
      return 0;
  }
}

int PlayerIconIndex(std::int32_t flags, int state, std::uint32_t points) {
  // Ignored wins when both flags are set. A friend in state 3 with 110 points gets 1 * 27 + 2 * 9
  // + 1 * 3 + 1 = 49.
  const int relation = (flags & kPlayerRowIgnored) ? 2 : ((flags & kPlayerRowFriend) ? 1 : 0);
  const RewardStars stars = IconStars(points);
  return stars.level * 27 + stars.colour * 9 + relation * 3 + PlayerActivity(state);
}

int FriendIconIndex(int state, std::uint32_t points) {
  int cell = 0;
  // PlayerActivity gives 0 for offline as well as idle, so offline has to be told apart first.
  if (state == kLobbyStateOffline) {
    cell = 1;
  } else {
    const int activity = PlayerActivity(state);
    cell = activity == 2 ? 3 : (activity == 1 ? 2 : 0);
  }
  const RewardStars stars = IconStars(points);
  return stars.level * 12 + stars.colour * 4 + cell;
}

}  // namespace qv
