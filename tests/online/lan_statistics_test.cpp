// The LAN statistics between the user's record and the lobby's: read from
// the four LAN blocks, written back after a rated game, kept by the user's
// file; and a rated LAN game's result reaching them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_result.h"
#include "lan_pair.h"
#include "online/lan_statistics.h"
#include "online/time_control.h"

namespace qv {
namespace {

TEST(LanStatistics, TheFourLanBlocksTravelAsTheLobbysRowsAndBack) {
  UserRecord user;
  for (int i = 0; i < 9; ++i)
    user.onlineRatings[static_cast<std::size_t>(i)].rating = 1000 + i;  // 1005..1008 LAN
  RatingCategory& blitz = user.onlineRatings[kLanRatingBlock + kCategoryBlitz];
  blitz.winsAsWhite = 3;
  blitz.lossesAsBlack = 2;
  blitz.drawsAsBlack = 70000;  // more than the lobby's row holds
  const PlayerInfoRecord record = LanStatisticsOf(user);
  EXPECT_EQ(record.entries[kCategoryBullet].rating, 1005);
  EXPECT_EQ(record.entries[kCategoryBlitz].rating, 1006);
  EXPECT_EQ(record.entries[kCategoryVariants].rating, 1008);
  EXPECT_EQ(record.entries[kCategoryBlitz].winsWhite, 3);
  EXPECT_EQ(record.entries[kCategoryBlitz].lossesBlack, 2);
  EXPECT_EQ(record.entries[kCategoryBlitz].drawsBlack, 0xFFFF);
  EXPECT_EQ(record.entries[4].rating, 0);  // no LAN correspondence block

  // Written back: the LAN blocks change, the service's do not, and the
  // variant bytes survive the user's file.
  PlayerInfoRecord changed = record;
  changed.entries[kCategoryStandard].rating = 1720;
  changed.entries[kCategoryStandard].drawsWhite = 4;
  changed.extra[0] = 7;
  changed.extra[47] = 9;
  UserRecord written = user;
  written.onlineRatings[kLanRatingBlock + kCategoryStandard].bestRating = 1600;
  StoreLanStatistics(written, changed);
  const RatingCategory& standard = written.onlineRatings[kLanRatingBlock + kCategoryStandard];
  EXPECT_EQ(standard.rating, 1720);
  EXPECT_EQ(standard.bestRating, 1720);
  EXPECT_EQ(standard.drawsAsWhite, 4);
  for (int i = 0; i < kLanRatingBlock; ++i)
    EXPECT_EQ(written.onlineRatings[static_cast<std::size_t>(i)],
              user.onlineRatings[static_cast<std::size_t>(i)]);
  UserRecord reread;
  ASSERT_TRUE(DecodeUserRecord(EncodeUserRecord(written), reread));
  const PlayerInfoRecord back = LanStatisticsOf(reread);
  EXPECT_EQ(back.entries[kCategoryStandard].rating, 1720);
  EXPECT_EQ(back.extra, changed.extra);
}

// The service's stored record of the user fills the five service blocks,
// which the experience checks count (a rating only where the service has
// one), and leaves the LAN blocks alone.
TEST(LanStatistics, TheServicesRecordGoesToTheServiceBlocksOnly) {
  UserRecord user;
  for (int i = 0; i < 9; ++i)
    user.onlineRatings[static_cast<std::size_t>(i)].rating = 1000 + i;
  PlayerInfoRecord stored;
  for (int c = 0; c < kServiceRatingBlocks; ++c)
    stored.entries[static_cast<std::size_t>(c)].rating = static_cast<std::uint16_t>(1500 + c);
  stored.entries[4].rating = 0;  // not rated by the service yet
  stored.entries[kCategoryStandard].drawsWhite = 60;
  stored.entries[kCategoryStandard].drawsBlack = 60;
  stored.extra[0] = 5;
  UserRecord written = user;
  StoreServiceStatistics(written, stored);
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(written.onlineRatings[static_cast<std::size_t>(c)].rating, 1500 + c) << c;
  EXPECT_EQ(written.onlineRatings[4].rating, 1004);
  EXPECT_EQ(written.onlineRatings[kCategoryStandard].drawsAsWhite, 60);
  EXPECT_EQ(written.onlineRatings[kCategoryStandard].drawsAsBlack, 60);
  for (int i = kLanRatingBlock; i < 9; ++i)
    EXPECT_EQ(written.onlineRatings[static_cast<std::size_t>(i)],
              user.onlineRatings[static_cast<std::size_t>(i)])
        << i;
}

using LanRatedGame = testing_lan::LanPair;

// The service's persistent-storage engine, once it has stored the record
// read at log-in, has the controller copy it to the user: into the service
// blocks, never over the LAN ratings.
TEST_F(LanRatedGame, TheStoredServiceRecordIsCopiedAsTheServiceProfile) {
  std::vector<std::string> saved;
  a_->controller.Hooks().saveUserStatistics = [&saved](const PlayerInfoRecord&) {
    saved.push_back("lan");
  };
  a_->controller.Hooks().saveServiceProfile = [&saved](const PlayerInfoRecord& r) {
    saved.push_back("service " + std::to_string(r.entries[kCategoryStandard].drawsWhite));
  };
  As(*a_);
  a_->front.SetMode(kModeLan);
  a_->front.Command(1);
  ASSERT_NE(a_->connection, nullptr);
  a_->connection->ownRecord.entries[kCategoryStandard].drawsWhite = 60;
  a_->controller.CopyProfileToUser();
  EXPECT_EQ(saved, std::vector<std::string>{"service 60"});
}

// A rated blitz game won by the host: its new rating and the win reach the
// user's record through the controller's hooks, and the lobby's record and
// the session's entry carry it on, so that the next game starts from there.
TEST_F(LanRatedGame, TheResultReachesTheUsersRecordAndTheNextGameStartsFromIt) {
  UserRecord user;
  RatingCategory& blitz = user.onlineRatings[kLanRatingBlock + kCategoryBlitz];
  blitz.rating = 1600;
  blitz.winsAsWhite = 5;
  blitz.lossesAsBlack = 5;
  int saves = 0;
  a_->controller.Hooks().userStatistics = [&user] { return LanStatisticsOf(user); };
  a_->controller.Hooks().saveUserStatistics = [&user, &saves](const PlayerInfoRecord& r) {
    StoreLanStatistics(user, r);
    ++saves;
  };
  StartGame(4 | static_cast<std::int32_t>(kSessionRated), 5, 3);
  // The session entries as the lobby records made them.
  for (CPlayer* p : {a_->front.ActiveSession().players.FindById(1),
                     a_->front.ActiveSession().players.FindById(2)}) {
    ASSERT_NE(p, nullptr);
    p->record.entries[kCategoryBlitz].rating = 1600;
    p->record.entries[kCategoryBlitz].winsWhite = 10;
  }
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(BlackResigns());
  ASSERT_EQ(a_->Game()->result, kBlackResigned);

  EXPECT_EQ(saves, 1);
  EXPECT_GT(blitz.rating, 1600);
  EXPECT_EQ(blitz.winsAsWhite, 6);
  EXPECT_EQ(blitz.lossesAsBlack, 5);
  const int rating = blitz.rating;
  bool told = false;
  for (const std::string& box : a_->boxes)
    told = told || box.find("Your new rating is: " + std::to_string(rating)) != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(a_->connection->ownRecord.entries[kCategoryBlitz].rating, rating);
  EXPECT_EQ(a_->front.ActiveSession().players.FindById(1)->record.entries[kCategoryBlitz].rating,
            rating);
}

// A rated variant game rates in the variants block and counts the result
// under the session's variant.
TEST_F(LanRatedGame, AVariantGameMovesTheVariantsBlockAndItsVariantsResult) {
  UserRecord user;
  RatingCategory& variants = user.onlineRatings[kLanRatingBlock + kCategoryVariants];
  variants.rating = 1500;
  a_->controller.Hooks().userStatistics = [&user] { return LanStatisticsOf(user); };
  a_->controller.Hooks().saveUserStatistics = [&user](const PlayerInfoRecord& r) {
    StoreLanStatistics(user, r);
  };
  StartGame(4 | static_cast<std::int32_t>(kSessionRated | kSessionVariant), 5, 3);
  constexpr int kVariant = 7;
  a_->front.ActiveSession().info.gameType = kVariant;
  for (CPlayer* p : {a_->front.ActiveSession().players.FindById(1),
                     a_->front.ActiveSession().players.FindById(2)}) {
    ASSERT_NE(p, nullptr);
    p->record.entries[kCategoryVariants].rating = 1500;
  }
  ASSERT_TRUE(Play(*a_, "e2e4"));
  ASSERT_TRUE(BlackResigns());
  ASSERT_EQ(a_->Game()->result, kBlackResigned);

  EXPECT_GT(variants.rating, 1500);
  EXPECT_EQ(variants.winsAsWhite, 1);
  EXPECT_EQ(user.onlineRatings[kLanRatingBlock + kCategoryBlitz].winsAsWhite, 0);
  const PlayerInfoRecord stored = LanStatisticsOf(user);
  EXPECT_EQ(stored.extra[(kVariant - 1) * 3], 1);  // the variant's wins
  EXPECT_EQ(a_->connection->ownRecord.entries[kCategoryVariants].rating, variants.rating);
}

}  // namespace
}  // namespace qv
