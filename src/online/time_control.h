// The time-control category of a session and the rating gap between its two
// players. A category picks the rating a player is judged by: 0 bullet,
// 1 blitz, 2 standard, 3 chess variants (4, correspondence, exists only in
// the statistics records). The session flags' low six bits hold the kind of
// time control; flag 0x4000 marks a chess variant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

enum TimeControlKind : std::uint32_t {
  kKindInfinite = 1,
  kKindMinutesPerGame = 2,
  kKindFischer = 4,
  kKindMovesInMinutes = 8,
  kKindSecondsPerMove = 16,
  kKindHourglass = 32,
};
inline constexpr std::uint32_t kTimeKindMask = 0x3F;

inline constexpr std::uint32_t kSessionRated = 0x100;
inline constexpr std::uint32_t kSessionPrivate = 0x200;
inline constexpr std::uint32_t kSessionLadder = 0x400;
inline constexpr std::uint32_t kSessionTournament = 0x800;
inline constexpr std::uint32_t kSessionSimul = 0x1000;
inline constexpr std::uint32_t kSessionLesson = 0x2000;
inline constexpr std::uint32_t kSessionVariant = 0x4000;

enum TimeCategory : int {
  kCategoryBullet = 0,
  kCategoryBlitz = 1,
  kCategoryStandard = 2,
  kCategoryVariants = 3,
  kCategoryCorrespondence = 4,
};

// The category a session's ratings are read from. Moves-in-minutes with no
// move count is judged by its minutes alone (a count of 0 would divide by 0).
int TimeControlCategory(std::uint32_t flags, int minutes, std::uint32_t bonusOrMoves);

// 1 when the own rating is more than 400 points above the opponent's, -1
// when more than 400 below, else 0; 0 also when either rating is unknown.
int RatingGapCheck(std::optional<int> ownRating, std::optional<int> opponentRating);

// The time control in words: minutes is the first time value, extra the
// second (the bonus, or the moves of moves-in-minutes).
std::string TimeControlText(std::uint32_t flags, int minutes, int extra);
// "Expert (rated)" / "Training (not rated)" in the expert wording, else
// "Rated" / "Unrated".
std::string RatedText(std::uint32_t flags, bool expert);
// The notice of a challenge or lesson invitation from the named player
// into a session of these flags and time values, at most 127 characters.
// A ladder challenge names the ladder, or the player where the ladder's
// name is not known (empty).
std::string InvitationText(const std::string& player, std::uint32_t flags, int minutes, int extra,
                           const std::string& ladderName = "");
// A category's name: "Bullet", "Blitz", "Standard", "Variant", and
// "Non-Standard" for any other number.
const char* TimeControlName(int category);
// The name of a player's lobby state (0 idle to 6 offline); null for a state
// without one.
const char* GameModeName(int state);
// How many open correspondence challenges a player of a title level may
// have.
int MaxCcChallenges(int level);

}  // namespace qv
