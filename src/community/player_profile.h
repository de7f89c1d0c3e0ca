// The getplayerprofile reply: a player's name, five ratings, the win, draw
// and loss counters of the five categories and the reward points, for the
// statistics window of a player who is not connected. Pure reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::size_t kProfileNameMax = 29;
inline constexpr int kProfileFieldMax = 1023;
inline constexpr int kProfileFieldCount = 38;

struct CategoryResults {
  std::uint16_t wins1 = 0, wins2 = 0, draws1 = 0, draws2 = 0, losses1 = 0, losses2 = 0;
  int wins() const { return wins1 + wins2; }
  int draws() const { return draws1 + draws2; }
  int losses() const { return losses1 + losses2; }
};

struct PlayerProfile {
  std::string name;
  std::array<std::int32_t, 5> ratings{};  // bullet, blitz, standard, variants, correspondence
  std::array<CategoryResults, 5> results{};
  std::uint16_t rewardPoints = 0;
};

struct PlayerProfileReply {
  enum class Kind {
    kProfile,     // all 38 fields were there
    kError,       // the reply is an error code (errorCode)
    kIncomplete,  // a field is missing: nothing happens
  };
  Kind kind = Kind::kIncomplete;
  int errorCode = 0;
  PlayerProfile profile;
};

// Counters outside 0..65535 are held at the nearer end; the name keeps at
// most 29 bytes.
PlayerProfileReply ReadPlayerProfileReply(std::string_view reply);

}  // namespace qv
