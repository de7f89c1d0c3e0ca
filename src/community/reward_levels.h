// What a player's reward points and lobby state show: the reward stars (level
// and colour), the title, and the index of the composed status icon in the
// image lists of the player pages. Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kPlayerIconCount = 162;  // 6 levels x 3 colours x 3 relations x 3 activities
inline constexpr int kFriendIconCount = 72;   // 6 levels x 3 colours x 4 state cells
inline constexpr int kPlayerTitleCount = 22;

// Lobby states of a player row.
inline constexpr int kLobbyStateOffline = 6;

// Row flags.
inline constexpr std::int32_t kPlayerRowIgnored = 1;
inline constexpr std::int32_t kPlayerRowFriend = 4;

struct RewardStars {
  int level = 0;   // 0 no star, 1..5 stars
  int colour = 0;  // 0 yellow, 1 orange, 2 red
  bool operator==(const RewardStars&) const = default;
};

// More than 20 points give the first star; every further threshold of
// 55, 105, 170, ... 1875 steps the colour, and after red the next star.
RewardStars RewardStarLevel(std::uint32_t points);
// "IDB_REW_STAR<level>_YELLOW" (ORANGE, RED); empty for no star.
std::string RewardStarBitmapName(std::uint32_t points);

// 0..21: how many of the thresholds 10, 30, 60, ... 2310 the points reach.
int PlayerTitleLevel(std::uint32_t points);
// The title of a level ("None" .. "Almost Supreme Being"); "None" out of range.
std::string_view PlayerTitleName(int level);

// Activity of a lobby state: 0 idle, 1 watching, 2 playing.
int PlayerActivity(int state);

// The Online Players page's icon: level x 27 + colour x 9 + relation x 3 +
// activity; relation 2 ignored, 1 friend, 0 none.
int PlayerIconIndex(std::int32_t flags, int state, std::uint32_t points);
// The Friends and Ignored pages' icon: level x 12 + colour x 4 + cell; cell
// 3 playing, 2 watching, 1 offline, 0 idle.
int FriendIconIndex(int state, std::uint32_t points);

}  // namespace qv
