// The test-only player seeds: the option's text, and a statistics block
// raised to the seed, with or without a stored one.
#include "qvservice/seeded_players.h"

#include <gtest/gtest.h>

#include "online/front/service_engines.h"
#include "online/front/session_records.h"

namespace qv {
namespace {

int Games(const PlayerInfoRecord& record) {
  int games = 0;
  for (const RatingEntry& e : record.entries)
    games +=
        e.winsWhite + e.winsBlack + e.lossesWhite + e.lossesBlack + e.drawsWhite + e.drawsBlack;
  return games;
}

TEST(SeededPlayers, TheOptionNamesAPlayerHisGamesAndRating) {
  const struct {
    const char* text;
    bool taken;
  } kCases[] = {
      {"AnnWalk:120:1500", true},  {"a:0:0", true},
      {":120:1500", false},        {"AnnWalk", false},
      {"AnnWalk:120", false},      {"AnnWalk:120:", false},
      {"AnnWalk:-1:1500", false},  {"AnnWalk:1:65536", false},
      {"AnnWalk:1:2x", false},     {"AnnWalk::1500", false},
      {"AnnWalk:1:1500:9", false},
  };
  for (const auto& c : kCases) {
    SeededPlayers seeds;
    EXPECT_EQ(ParseSeededPlayer(c.text, seeds), c.taken) << c.text;
    EXPECT_EQ(seeds.size(), c.taken ? 1u : 0u) << c.text;
  }
  SeededPlayers seeds;
  EXPECT_FALSE(ParseSeededPlayer("Ann:Walk:120:1500", seeds));
  ASSERT_TRUE(ParseSeededPlayer("AnnWalk:120:1500", seeds));
  EXPECT_EQ(seeds["AnnWalk"].games, 120);
  EXPECT_EQ(seeds["AnnWalk"].rating, 1500);
}

// A record the player wrote keeps its own counts, its other fields and the
// provisional game; only what falls short of the seed is raised.
TEST(SeededPlayers, AStatisticsBlockIsRaisedToTheSeedAndNoFurther) {
  PlayerInfoRecord stored;
  stored.entries[0] = {1300, 10, 10, 5, 5, 0, 0};  // bullet: 30 games
  stored.entries[2] = {1700, 0, 0, 0, 0, 3, 2};    // standard: 5 games, above the seed
  stored.entries[4] = {900, 1, 0, 0, 0, 0, 0};     // correspondence: 1 game, unrated by seeds
  stored.status = 7;
  const ProvisionalGame game{1, 2, 1450, 99};
  std::uint8_t bytes[kStoredBlockSize];
  ASSERT_TRUE(WriteStoredBlock(game, stored, 0x2A, bytes));

  const struct {
    const char* what;
    bool empty;
    SeededPlayer seed;
    int games;             // in the raised record
    std::uint16_t bullet;  // its ratings
    std::uint16_t standard;
    std::uint16_t correspondence;
  } kCases[] = {
      {"stored, short of the seed", false, {120, 1500}, 120, 1500, 1700, 900},
      {"stored, past the seed", false, {20, 1000}, 36, 1300, 1700, 900},
      {"nothing stored", true, {120, 1500}, 120, 1500, 1500, 0},
      {"an odd shortfall", true, {7, 0}, 7, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    std::vector<std::uint8_t> block;
    if (!c.empty) block.assign(bytes, bytes + kStoredBlockSize);
    ASSERT_TRUE(SeedStatisticsBlock(c.seed, block)) << c.what;
    ProvisionalGame readGame;
    PlayerInfoRecord read;
    std::uint32_t writer = 0;
    ASSERT_TRUE(
        ReadStoredBlock(block.data(), static_cast<int>(block.size()), readGame, read, writer))
        << c.what;
    EXPECT_EQ(Games(read), c.games) << c.what;
    EXPECT_EQ(read.entries[0].rating, c.bullet) << c.what;
    EXPECT_EQ(read.entries[1].rating, c.seed.rating) << c.what;  // 0 before
    EXPECT_EQ(read.entries[2].rating, c.standard) << c.what;
    EXPECT_EQ(read.entries[4].rating, c.correspondence) << c.what;
    if (!c.empty) {
      EXPECT_EQ(read.entries[0].winsWhite, 10) << c.what;
      EXPECT_EQ(read.status, 7) << c.what;
      EXPECT_EQ(writer, 0x2Au) << c.what;
      EXPECT_EQ(readGame.gameId, 99) << c.what;
    }
  }
}

TEST(SeededPlayers, DataThatIsNoStatisticsBlockIsLeftAlone) {
  for (const std::size_t length : {1u, 183u, 185u}) {
    std::vector<std::uint8_t> block(length, 0x11);
    EXPECT_FALSE(SeedStatisticsBlock({120, 1500}, block)) << length;
    EXPECT_EQ(block, std::vector<std::uint8_t>(length, 0x11)) << length;
  }
  // A block whose entry count cannot be is no record either.
  std::vector<std::uint8_t> broken(kStoredBlockSize, 0);
  broken[16 + 70] = 0xFF;
  const std::vector<std::uint8_t> before = broken;
  EXPECT_FALSE(SeedStatisticsBlock({120, 1500}, broken));
  EXPECT_EQ(broken, before);
}

// Counts are 16-bit words: a seed past what fits fills the standard draws
// and wraps nothing.
TEST(SeededPlayers, ASeedPastTheWordsFillsThemWithoutWrapping) {
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(SeedStatisticsBlock({200000, 0}, block));
  ProvisionalGame game;
  PlayerInfoRecord read;
  std::uint32_t writer = 0;
  ASSERT_TRUE(ReadStoredBlock(block.data(), static_cast<int>(block.size()), game, read, writer));
  EXPECT_EQ(read.entries[2].drawsWhite, 0xFFFF);
  EXPECT_EQ(read.entries[2].drawsBlack, 0xFFFF);
}

}  // namespace
}  // namespace qv
