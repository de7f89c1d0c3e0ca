/*
 * Turns the choices of the tournament and ladder wizards into the values a request carries, and
 * refuses choices that break the rules. The functions share no state and can be called in any
 * order. Minutes and category come from the same time type and clamped index, so the two answers
 * describe one entry of the table.
 */
#include "competition/competition_wizards.h"

#include <algorithm>

#include "game/players/rated_games.h"

namespace qv {

namespace {

constexpr int kMinutes[2][kTournamentTimeControls] = {{1, 2, 3, 5, 10, 15},
                                                      {10, 15, 20, 30, 60, 90}};

int ClampIndex(int index) {
  return std::clamp(index, 0, kTournamentTimeControls - 1);
}

}  // namespace

int TournamentMinutesPerGame(int timeType, int index) {
  return kMinutes[timeType == 0 ? 0 : 1][ClampIndex(index)];
}

int TournamentWizardCategory(int timeType, int index) {
  index = ClampIndex(index);
  // Follows kMinutes, so a change there has to be matched here: daily 10 minutes is blitz and 15
  // or more standard; fast 1 and 2 are bullet, 3 to 10 blitz, 15 standard.
  if (timeType != 0) return index == 0 ? 1 : 2;
  if (index <= 1) return 0;
  return index <= 4 ? 1 : 2;
}

bool TournamentStartDelayValid(int days, int hours, int minutes, bool unlockAll) {
  if (days < 0 || hours < 0 || minutes < 0) return false;
  return days != 0 || hours != 0 || minutes >= 5 || (unlockAll && minutes >= 1);
}

std::int64_t TournamentStartDelaySeconds(int days, int hours, int minutes) {
  // Widening days first keeps the whole sum in 64 bits: 1 day, 2 hours and 30 minutes are 1590
  // minutes, so 95400 seconds.
  return ((static_cast<std::int64_t>(days) * 24 + hours) * 60 + minutes) * 60;
}

bool TournamentRatingRangeValid(int minRating, int maxRating, int ownRating) {
  return minRating < maxRating &&
         static_cast<std::int64_t>(maxRating) - static_cast<std::int64_t>(minRating) <= 400 &&
         minRating <= ownRating && ownRating <= maxRating;
}

PasswordCheck CheckTournamentPassword(bool isPrivate, std::string_view password,
                                      std::string_view confirmation, std::string_view userName) {
  if (!isPrivate) return PasswordCheck::kOk;
  if (password != confirmation) return PasswordCheck::kMismatch;
  return IsValidPassword(password, userName) ? PasswordCheck::kOk : PasswordCheck::kInvalid;
}

std::string_view TournamentPasswordToSend(bool isPrivate, std::string_view password) {
  return isPrivate ? password : std::string_view{};
}

int LadderRegistrationCode(std::int64_t periodSeconds) {
  switch (periodSeconds) {
    case 86400:
      return 1;
    case 172800:
      return 2;
    case 604800:
      return 3;
    default:
      return 0;
  }
}

int LadderLengthCode(std::int64_t lengthSeconds) {
  switch (lengthSeconds) {
    case 1209600:
      return 1;
    case 2419200:
      return 2;
    default:
      return 0;
  }
}

}  // namespace qv
