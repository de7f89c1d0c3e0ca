/*
 * Sorts time controls into rating categories and turns session flags, categories and states into
 * the texts shown to players. TimeControlCategory reduces a control to one comparable number of
 * minutes, and InvitationText joins its name with the rated wording. The functions keep no state,
 * so they can be called in any order.
 */
#include "online/time_control.h"

#include <cstdio>
#include <iterator>

namespace qv {

int TimeControlCategory(std::uint32_t flags, int minutes, std::uint32_t bonusOrMoves) {
  // Tested before the kind, so a variant game lands in its own category whatever its time control.
  if (flags & kSessionVariant) return kCategoryVariants;
  // Unsigned throughout, as the sessions' own sums are: a negative count of
  // minutes reads as a long game.
  const auto base = static_cast<std::uint32_t>(minutes);
  std::uint32_t value = base;
  switch (flags & 0xFF) {
    case kKindInfinite:
      return kCategoryStandard;
    case kKindFischer:
      // Two thirds of a minute per bonus second equals 40 moves' worth of bonus. Multiplying first
      // matters, since 2 / 3 alone is 0: 3 minutes with bonus 2 gives 4 (Blitz), with bonus 1 it
      // stays 3 (Bullet).
      value = base + bonusOrMoves * 2 / 3;
      break;
    case kKindMovesInMinutes:
      // Scaled to 40 moves: 20 moves in 10 minutes give 20, which is Standard. A move count of 0
      // would divide by zero, so the minutes are taken alone.
      value = bonusOrMoves == 0 ? base : base * 40 / bonusOrMoves;
      break;
    default:
      break;
  }
  if (value <= 3) return kCategoryBullet;
  if (value <= 14) return kCategoryBlitz;
  return kCategoryStandard;
}

// Returns 1 when the own rating is more than 400 above the opponent's, -1 when more than 400
// below, else 0. A gap of exactly 400 passes, and so does a missing rating.
int RatingGapCheck(std::optional<int> ownRating, std::optional<int> opponentRating) {
  if (!ownRating || !opponentRating) return 0;
  const long long own = *ownRating;
  const long long opponent = *opponentRating;
  if (own > opponent + 400) return 1;
  if (own < opponent - 400) return -1;
  return 0;
}

std::string TimeControlText(std::uint32_t flags, int minutes, int extra) {
  char text[64];
  // Kinds are tested as single bits, and the first match in this order gives the text; with none
  // of them set the answer is "Infinite".
  if (flags & kKindMinutesPerGame)
    std::snprintf(text, sizeof text, "%d Minutes per Game", minutes);
  else if (flags & kKindFischer)
    std::snprintf(text, sizeof text, "Fischer %d/%d", minutes, extra);
  else if (flags & kKindHourglass)
    std::snprintf(text, sizeof text, "%d Hourglass Seconds", minutes);
  else if (flags & kKindSecondsPerMove)
    std::snprintf(text, sizeof text, "%d Seconds per Move", minutes);
  else if (flags & kKindMovesInMinutes)
    std::snprintf(text, sizeof text, "%d Moves in %d Minutes", extra, minutes);
  else
    return "Infinite";
  return text;
}

std::string RatedText(std::uint32_t flags, bool expert) {
  if (flags & kSessionRated) return expert ? "Expert (rated)" : "Rated";
  return expert ? "Training (not rated)" : "Unrated";
}

std::string InvitationText(const std::string& player, std::uint32_t flags, int minutes, int extra,
                           const std::string& ladderName) {
  char text[128];
  // A lesson is announced as such even if the ladder flag is set too, and neither of the two
  // wordings mentions the time control.
  if ((flags & kSessionLesson) != 0) {
    std::snprintf(text, sizeof text, "%s has invited you to a lesson.", player.c_str());
  } else if ((flags & kSessionLadder) != 0) {
    // Without a ladder name the challenger's own name stands in for it. Long names are cut by the
    // buffer at 127 characters.
    std::snprintf(text, sizeof text, "%s challenged you for a game in the %s ladder.",
                  player.c_str(), ladderName.empty() ? player.c_str() : ladderName.c_str());
  } else {
    const int category = TimeControlCategory(flags, minutes, static_cast<std::uint32_t>(extra));
    std::snprintf(text, sizeof text, "%s challenged you for a %s (%s) game.", player.c_str(),
                  TimeControlName(category), RatedText(flags, false).c_str());
  }
  return text;
}

const char* TimeControlName(int category) {
  switch (category) {
    case kCategoryBullet:
      return "Bullet";
    case kCategoryBlitz:
      return "Blitz";
    case kCategoryStandard:
      return "Standard";
    case kCategoryVariants:
      return "Variant";
    default:
      return "Non-Standard";
  }
}

const char* GameModeName(int state) {
  static constexpr const char* kNames[] = {"Idle",     "Playing",     "Teaching", "Viewing",
                                           "Learning", "Challenging", "Offline"};
  // The bound comes from the table, so a name added at its end is accepted at once. Callers must
  // expect a null pointer for other states.
  if (state < 0 || state >= static_cast<int>(std::size(kNames))) return nullptr;
  return kNames[state];
}

// Levels outside 2 to 21, including 0, 1 and negative ones, fall through to the smallest limit, 4.
int MaxCcChallenges(int level) {
  if (level >= 2 && level <= 5) return 5;
  if (level >= 6 && level <= 10) return 6;
  if (level >= 11 && level <= 15) return 7;
  if (level >= 16 && level <= 20) return 8;
  if (level == 21) return 10;
  return 4;
}

}  // namespace qv
