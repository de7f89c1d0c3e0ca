// The records keep their exact bytes through a load and a store.
#include "database/engine/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::db {
namespace {

TEST(DatabaseRecords, InitialPositionHasItsSeventyBytes) {
  std::vector<std::uint8_t> bytes(kPositionRecordSize);
  StorePosition(bytes.data(), InitialPositionRecord());
  const std::vector<std::uint8_t> first = {12, 10, 11, 13, 14, 11, 10, 12};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), first);
  for (int s = 8; s < 16; ++s)
    EXPECT_EQ(bytes[s], 9);
  for (int s = 16; s < 48; ++s)
    EXPECT_EQ(bytes[s], 0);
  for (int s = 48; s < 56; ++s)
    EXPECT_EQ(bytes[s], 1);
  const std::vector<std::uint8_t> last = {4, 2, 3, 5, 6, 3, 2, 4, 1, 64, 1, 1, 1, 1};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 56, bytes.end()), last);
}

TEST(DatabaseRecords, HeaderAndKeyNodeRoundTripFieldByField) {
  std::vector<std::uint8_t> bytes(kGameHeaderSize);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = std::uint8_t(i * 7 + 1);
  GameHeader header;
  LoadGameHeader(bytes.data(), header);
  EXPECT_EQ(header.event, 0x16'0F'08'01u);
  std::vector<std::uint8_t> again(kGameHeaderSize);
  StoreGameHeader(again.data(), header);
  EXPECT_EQ(again, bytes);

  KeyNode node;
  node.id = 7;
  node.eco = "C20";
  node.name = "King's Pawn";
  node.firstChild = 0x01020304;
  std::vector<std::uint8_t> key(kKeyNodeSize);
  StoreKeyNode(key.data(), node);
  EXPECT_EQ(key[150], 4);
  EXPECT_EQ(key[153], 1);
  KeyNode back;
  LoadKeyNode(key.data(), back);
  EXPECT_EQ(back.name, "King's Pawn");
  EXPECT_EQ(back.firstChild, node.firstChild);
}

TEST(DatabaseRecords, TemplatePartsSitAtTheirOffsets) {
  EXPECT_EQ(kTemplateMoveOffset, 2578422u);
  EXPECT_EQ(kTemplatePositionOffset, 2628651u);
}

}  // namespace
}  // namespace qv::db
