// The game store on small databases: what appends write, what loads read
// back, the field texts of the game list, marking and compaction.
#include <gtest/gtest.h>

#include "database/engine/database.h"
#include "database/engine/transfer.h"
#include "test_database.h"

namespace qv::db {
namespace {

using test::SampleGames;
using test::TestDatabase;

TEST(GameStore, AppendedGamesLoadBackWithTheirNamesAndMoves) {
  TestDatabase t;
  t.Add(SampleGames());
  t.Reopen();
  Database& db = t.Db();
  ASSERT_EQ(db.GameCount(), SampleGames().size());
  ASSERT_TRUE(DbLoadGame(db, 1));
  EXPECT_EQ(db.Current().texts[kSlotWhite], "Adler, Jan");
  EXPECT_EQ(db.Current().texts[kSlotBlack], "Berger, Eva");
  EXPECT_EQ(db.Current().texts[kSlotEvent], "Spring Open");
  EXPECT_EQ(db.Current().texts[kSlotWhiteRating], "2400");
  EXPECT_EQ(db.Current().texts[kSlotResult], "1-0");
  EXPECT_EQ(db.Current().resultCode, kResultWhiteWon);
  EXPECT_EQ(db.Current().moves.size(), 25u);
  EXPECT_EQ(db.CurrentHeader().sequence, 1u);
}

}  // namespace
}  // namespace qv::db
