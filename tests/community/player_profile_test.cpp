/*
 * Checks how a reply of '#'-ended fields becomes a profile, an error code or an incomplete result.
 * ProfileReply builds the whole form and the tests vary its name, its numbers or its length, so a
 * failure points to the one thing that differs. Numbers are held to the range of their fields, and
 * a reply that is neither an error code nor complete is reported as incomplete.
 */
#include "community/player_profile.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// A whole reply: name, an unused field, the ratings, 30 counters, points.
std::string ProfileReply(const std::string& name, int firstCounter = 1, int points = 321,
                         int fields = kProfileFieldCount) {
  std::string reply = name + "#x#1400#1500#1600#1700#1800#";
  for (int i = 0; i < 30; ++i)
    reply += std::to_string(firstCounter + i) + "#";
  reply += std::to_string(points) + "#";
  // Drop trailing fields to make a shorter reply.
  for (int dropped = kProfileFieldCount - fields; dropped > 0; --dropped) {
    // The first step removes the closing '#', the second the text back to the '#' before it, so a
    // shorter reply still ends in '#': "30#321#" becomes "30#" when one field is dropped.
    reply.pop_back();
    reply.erase(reply.rfind('#') + 1);
  }
  return reply;
}

TEST(ReadPlayerProfileReply, ReadsAllThirtyEightFields) {
  // A '#' inside a name would split the field, so it travels as "%d" and may be put back only
  // after the split.
  const PlayerProfileReply reply = ReadPlayerProfileReply(ProfileReply("Ann %d1"));
  ASSERT_EQ(reply.kind, PlayerProfileReply::Kind::kProfile);
  const PlayerProfile& p = reply.profile;
  EXPECT_EQ(p.name, "Ann #1");
  EXPECT_EQ(p.ratings, (std::array<std::int32_t, 5>{1400, 1500, 1600, 1700, 1800}));
  // Bullet: wins 1 + 2, draws 3 + 4, losses 5 + 6.
  EXPECT_EQ(p.results[0].wins(), 3);
  EXPECT_EQ(p.results[0].draws(), 7);
  EXPECT_EQ(p.results[0].losses(), 11);
  // Each result takes six counters in a row, so the fifth one starts at 1 + 4 * 6 = 25 and ends at
  // 30.
  EXPECT_EQ(p.results[4].wins1, 25);
  EXPECT_EQ(p.results[4].losses2, 30);
  EXPECT_EQ(p.rewardPoints, 321);
}

TEST(ReadPlayerProfileReply, OutsideInput) {
  using Kind = PlayerProfileReply::Kind;
  struct Case {
    std::string reply;
    Kind kind;
    int errorCode;
  };
  const Case cases[] = {
      {"-2", Kind::kError, -2},
      {"-1#", Kind::kError, -1},
      {" -23", Kind::kError, -23},
      {"-0", Kind::kIncomplete, 0},  // no error code, and no profile either
      {"", Kind::kIncomplete, 0},
      {"Ann", Kind::kIncomplete, 0},
      {ProfileReply("Ann", 1, 321, 37), Kind::kIncomplete, 0},
      {ProfileReply("Ann", 1, 321, 2), Kind::kIncomplete, 0},
      {ProfileReply("-Ann"), Kind::kProfile, 0},  // a name is not an error code
      {ProfileReply("-"), Kind::kProfile, 0},
  };
  for (const Case& c : cases) {
    const PlayerProfileReply reply = ReadPlayerProfileReply(c.reply);
    EXPECT_EQ(reply.kind, c.kind) << c.reply;
    EXPECT_EQ(reply.errorCode, c.errorCode) << c.reply;
  }
}

TEST(ReadPlayerProfileReply, HoldsValuesInTheirFields) {
  const PlayerProfileReply big =
      ReadPlayerProfileReply(ProfileReply(std::string(40, 'n'), 65530, 99999));
  ASSERT_EQ(big.kind, PlayerProfileReply::Kind::kProfile);
  EXPECT_EQ(big.profile.name.size(), kProfileNameMax);
  EXPECT_EQ(big.profile.results[0].wins1, 65530);
  // The last counter is 65530 + 29 = 65559, which is held at 65535 and does not wrap round to 23.
  EXPECT_EQ(big.profile.results[4].losses2, 65535);
  EXPECT_EQ(big.profile.rewardPoints, 65535);

  const PlayerProfileReply negative = ReadPlayerProfileReply(ProfileReply("Bo", -40, -5));
  ASSERT_EQ(negative.kind, PlayerProfileReply::Kind::kProfile);
  EXPECT_EQ(negative.profile.results[0].wins1, 0);
  EXPECT_EQ(negative.profile.results[4].losses2, 0);  // -40 + 29
  EXPECT_EQ(negative.profile.rewardPoints, 0);

  // Empty fields read as 0.
  std::string empties = "Cy#";
  // Adds 37 field ends to the name's own, 38 in all, so the reply counts as complete.
  for (int i = 1; i < kProfileFieldCount; ++i)
    empties += "#";
  const PlayerProfileReply empty = ReadPlayerProfileReply(empties);
  ASSERT_EQ(empty.kind, PlayerProfileReply::Kind::kProfile);
  EXPECT_EQ(empty.profile.ratings[0], 0);
}

}  // namespace
}  // namespace qv
