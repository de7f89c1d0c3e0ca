// The move statistics of a position: the request's checks, the key moves'
// texts, and the answers from the key and from the games.
#include "database/engine/position_move_stats.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/game_record.h"
#include "search_fixture.h"

namespace qv {
namespace {

using db::testing::TempFolder;

db::KeyMove Move(int from, int to, int piece, int flags) {
  db::KeyMove move;
  move.word = static_cast<std::uint16_t>(from | (to << 6) | (piece << 13));
  move.flags = static_cast<std::uint8_t>(flags);
  return move;
}

TEST(KeyMoveText, WritesSquaresAndTheLetterOfAnUnderPromotion) {
  constexpr int kOrdinary = 1;
  constexpr int kPromotion = 3 << 2;  // a special move of kind promotion
  const struct {
    db::KeyMove move;
    const char* text;
  } cases[] = {
      {Move(12, 28, 0, kOrdinary), "e2e4"},
      {Move(52, 60, 1, kPromotion), "e7e8N"},
      {Move(52, 60, 2, kPromotion), "e7e8B"},
      {Move(52, 60, 3, kPromotion), "e7e8R"},
      {Move(52, 60, 4, kPromotion), "e7e8"},
      // An ordinary move showing both from-coordinates is no promotion.
      {Move(1, 11, 1, kOrdinary | (3 << 2)), "b1d2"},
      {Move(4, 6, 5, 0), "e1g1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyMoveText(c.move), c.text);
}

class MoveStatsRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game_, nullptr);
    entries_.assign(4, MoveStatisticsEntry{});
    entries_[0].size = kMoveStatisticsEntrySize;
    for (MoveStatisticsEntry& e : entries_)
      e.tag = 99;
  }
  void TearDown() override {
    CancelPositionMoveStats();
    DestroyGame(game_);
    SetMoveStatsDatabase({});
  }
  int Ask(GameRecord* game, int ply, int room) {
    count_ = room;
    return QueryPositionMoveStats({}, game, ply, entries_.data(), count_, 5);
  }

  GameRecord* game_ = nullptr;
  std::vector<MoveStatisticsEntry> entries_;
  int count_ = 0;
};

TEST_F(MoveStatsRequest, RefusesBadRequestsAndMissingDatabases) {
  TempFolder folder;
  SetMoveStatsDatabase(folder.Path() / "none.dbg");
  EXPECT_EQ(Ask(nullptr, 0, 4), kStatsBadRequest);
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(entries_[3].tag, 0u);  // the tags are cleared up to the room
  EXPECT_EQ(Ask(game_, -1, 4), kStatsBadRequest);
  EXPECT_EQ(Ask(game_, 0, 0), kStatsBadRequest);
  entries_[0].size = 40;
  EXPECT_EQ(Ask(game_, 0, 4), kStatsBadRequest);
  entries_[0].size = kMoveStatisticsEntrySize;

  EXPECT_EQ(Ask(game_, 0, 4), kStatsCannotOpen);
  SetMoveStatsDatabase({});
  EXPECT_EQ(Ask(game_, 0, 4), kStatsNoDatabase);
  SetMoveStatsDatabase(folder.Path().string() + "/");
  EXPECT_EQ(Ask(game_, 0, 4), kStatsNoDatabase);
  EXPECT_EQ(CancelPositionMoveStats(), 0);
}

}  // namespace
}  // namespace qv
