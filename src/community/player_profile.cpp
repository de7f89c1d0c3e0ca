/*
 * Reads a profile reply strictly in field order: name, one skipped field, five ratings, six
 * counters for each of five categories and the reward points, 1 + 1 + 5 + 30 + 1 = 38 fields. The
 * result starts as incomplete, so each early return for a missing field reports that without a
 * partial profile.
 */
#include "community/player_profile.h"

#include <algorithm>

#include "community/reply_reading.h"
#include "competition/web_reply_fields.h"

namespace qv {

namespace {

std::uint16_t ProfileCounter(int value) {
  // The clamp must come before the cast, which would otherwise wrap 70000 to 4464; now it gives
  // 65535.
  return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

}  // namespace

PlayerProfileReply ReadPlayerProfileReply(std::string_view reply) {
  PlayerProfileReply result;
  HashFieldReader reader(reply, kProfileFieldMax);
  std::string name;
  if (!reader.Next(name)) return result;
  // The first field is either the name or an error code, so it is tested before it is cut and
  // stored.
  if (IsNegativeNumberField(name)) {
    result.kind = PlayerProfileReply::Kind::kError;
    result.errorCode = ReplyNumber(name);
    return result;
  }
  PlayerProfile profile;
  CutToField(name, kProfileNameMax);
  profile.name = std::move(name);
  std::string unused;
  // The field is not used, but it must be read to bring the reader to the ratings.
  if (!reader.Next(unused)) return result;
  for (std::int32_t& rating : profile.ratings) {
    if (!reader.NextNumber(rating)) return result;
  }
  for (CategoryResults& category : profile.results) {
    // The order of these pointers is the order of the fields in the reply: wins, draws, then
    // losses, two of each.
    std::uint16_t* counters[6] = {&category.wins1,  &category.wins2,   &category.draws1,
                                  &category.draws2, &category.losses1, &category.losses2};
    for (std::uint16_t* counter : counters) {
      int value = 0;
      if (!reader.NextNumber(value)) return result;
      *counter = ProfileCounter(value);
    }
  }
  int points = 0;
  if (!reader.NextNumber(points)) return result;
  profile.rewardPoints = ProfileCounter(points);
  result.kind = PlayerProfileReply::Kind::kProfile;
  result.profile = std::move(profile);
  return result;
}

}  // namespace qv
