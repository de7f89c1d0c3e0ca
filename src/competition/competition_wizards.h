// The checks and choices of the Create New Tournament and Create New Ladder
// wizards, apart from their pages. Pure.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr int kTournamentTimeControls = 6;

// Minutes per game of time control index 0..5 for a fast (0) or daily (1)
// tournament; an index out of range takes the nearest one.
int TournamentMinutesPerGame(int timeType, int index);
// The rating category (0 bullet, 1 blitz, 2 standard) that the chosen time
// control asks for.
int TournamentWizardCategory(int timeType, int index);

// The start delay: a day or an hour, or at least 5 minutes (1 under the
// unlock-all switch). Negative parts never pass.
bool TournamentStartDelayValid(int days, int hours, int minutes, bool unlockAll);
// The delay in seconds, as createtournament sends it.
std::int64_t TournamentStartDelaySeconds(int days, int hours, int minutes);

// min < max, at most 400 points apart, and the own rating inside.
bool TournamentRatingRangeValid(int minRating, int maxRating, int ownRating);

enum class PasswordCheck { kOk, kMismatch, kInvalid };
// Page 6 with Private checked: the two entries equal and a valid password
// (the account rules); without Private nothing is checked.
PasswordCheck CheckTournamentPassword(bool isPrivate, std::string_view password,
                                      std::string_view confirmation, std::string_view userName);
// The password the request carries: none while Private is off.
std::string_view TournamentPasswordToSend(bool isPrivate, std::string_view password);

// createladder's codes: rp from the registration period in seconds (0
// unlimited, 1 day, 2 days, 1 week), length from the ladder's length (1,
// 2 or 4 weeks); any other value sends 0.
int LadderRegistrationCode(std::int64_t periodSeconds);
int LadderLengthCode(std::int64_t lengthSeconds);

}  // namespace qv
