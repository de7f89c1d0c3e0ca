#include "community/player_stats.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(PlayerStats, VariantRowsFollowTheRecordsTypeOrder) {
  PlayerStats stats;
  // Type 1 (Limited Shuffle): 3 wins, 1 loss, 2 draws; type 13
  // (Crazyhouse): 255 wins; type 16 (Kriegspiel): 9 draws.
  stats.variantResults[0] = 3;
  stats.variantResults[1] = 1;
  stats.variantResults[2] = 2;
  stats.variantResults[3 * 12] = 255;
  stats.variantResults[3 * 15 + 2] = 9;
  const std::vector<VariantRowKey> rows = VariantResultRows(stats);
  ASSERT_EQ(rows.size(), 16U);
  struct Case {
    int type;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {1, "Limited Shuffle", "3:2:1"},      {2, "Shuffle", "0:0:0"},
      {5, "Fischer Random Chess", "0:0:0"}, {13, "Crazyhouse", "255:0:0"},
      {16, "Kriegspiel", "0:9:0"},
  };
  for (const Case& c : cases) {
    const VariantRowKey& row = rows[static_cast<std::size_t>(c.type - 1)];
    EXPECT_EQ(row.name, c.name);
    EXPECT_EQ(ResultText({row.wins, row.draws, row.losses}), c.text) << c.name;
  }
  // A player without results still has all sixteen, each "0:0:0".
  for (const VariantRowKey& row : VariantResultRows(PlayerStats{}))
    EXPECT_EQ(ResultText({row.wins, row.draws, row.losses}), "0:0:0");
}

}  // namespace
}  // namespace qv
