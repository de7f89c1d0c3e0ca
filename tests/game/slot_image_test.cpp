// The player slot block of saved games: byte offsets and round trips.
#include <gtest/gtest.h>

#include "chess/byte_image.h"
#include "game/engine/slot_image.h"

namespace qv {
namespace {

// Builds a slot with mostly non-zero, differing values, so that a field left out or written in
// another's place shows up in the tests below. The personality and the link stay unset.
EngineSlot FullSlot() {
  EngineSlot slot;
  slot.name = "Ilse Marrow";
  slot.kind = kEnginePlayer;
  slot.role = kRoleBlack;
  slot.rating = 1850;
  slot.timeControl = {kTimeFischer, 300000, 5000, 0};
  slot.blindfold = 1;
  slot.hiddenName = 1;
  // 12008 packs two depths as 12 * 1000 + 8, the form MoveTimeComment prints as 8/12.
  slot.lastLine = {"12.", 12008, -31, 250, 123456789u, "e7e5 g1f3 b8c6"};
  slot.lastStats = {120, 800u, 9, 12, 30, "Nf3"};
  // Squares are row * 16 + file with row 0 at the eighth rank, so e2 is 6 * 16 + 4 = 0x64.
  slot.hintMove.from = 0x64;  // e2
  slot.hintMove.to = 0x44;    // e4
  slot.hintMove.flags = 0;
  slot.pendingMove.from = 0x14;  // e7
  slot.pendingMove.to = 0x04;    // e8
  slot.pendingMove.flags = kMovePromotion | 1;
  slot.pendingMove.time = 4321;
  slot.pendingMove.tag = -7;
  slot.pendingKind = kPendingBookMove;
  return slot;
}

// The offsets are written out as plain numbers rather than taken from the encoder, because a round
// trip alone would still pass if both directions moved a field together.
TEST(SlotImageTest, FieldsSitAtTheirOffsets) {
  const SlotImage image = EncodeSlotImage(FullSlot());
  const std::span<const std::uint8_t> b(image);
  EXPECT_EQ(GetTextField(b, 0, 260), "Ilse Marrow");
  struct {
    std::size_t offset;
    std::int32_t value;
  } words[] = {{260, kEnginePlayer},
               {264, kRoleBlack},
               {268, 1850},
               {272, kTimeFischer},
               {276, 300000},
               {280, 5000},
               {284, 0},
               {288, 1},
               {292, 1},
               {296, 0},
               {308, 12008},
               {312, -31},
               {316, 250},
               {2372, 120},
               {2376, 800},
               {2380, 9},
               {2384, 12},
               {2388, 30},
               {4568, 2},
               {4572, 0},
               {4504 + 44, 4321},
               {4504 + 60, -7}};
  for (const auto& w : words)
    EXPECT_EQ(GetI32LE(b, w.offset), w.value) << w.offset;
  EXPECT_EQ(GetU32LE(b, 320), 123456789u);
  EXPECT_EQ(GetTextField(b, 300, 8), "12.");
  EXPECT_EQ(GetTextField(b, 324, 2048), "e7e5 g1f3 b8c6");
  EXPECT_EQ(GetTextField(b, 2392, 2048), "Nf3");
  // Each move takes 64 bytes: the hint move starts at 4440, the pending move at 4504, and the next
  // word is at 4568.
  EXPECT_EQ(b[4440], 0x64);
  EXPECT_EQ(b[4441], 0x44);
  EXPECT_EQ(b[4504 + 52], kMovePromotion | 1);
}

TEST(SlotImageTest, RoundTripKeepsTheSlotsOwnEngine) {
  const EngineSlot written = FullSlot();
  const SlotImage image = EncodeSlotImage(written);
  EngineSlot read;
  // The link is a live object with no place in the image, so decoding must leave the one the
  // receiving slot already holds.
  auto link = std::make_shared<EngineLink>();
  read.link = link;
  ASSERT_TRUE(DecodeSlotImage(image, read));
  EXPECT_EQ(read.name, written.name);
  EXPECT_EQ(read.timeControl, written.timeControl);
  EXPECT_EQ(read.lastLine.pv, written.lastLine.pv);
  EXPECT_EQ(read.lastStats.moveText, "Nf3");
  EXPECT_EQ(read.pendingMove.flags, written.pendingMove.flags);
  EXPECT_EQ(read.pendingKind, kPendingBookMove);
  EXPECT_EQ(read.personality, nullptr);
  EXPECT_EQ(read.link, link);
  // Encoding again compares the whole block, which also covers the stored fields not checked
  // singly above.
  EXPECT_EQ(EncodeSlotImage(read), image);

  // Over-long texts are cut to their fields; a short block is refused.
  EngineSlot longNames = written;
  longNames.name.assign(400, 'n');
  longNames.lastLine.pv.assign(5000, 'p');
  ASSERT_TRUE(DecodeSlotImage(EncodeSlotImage(longNames), read));
  // One byte of each field is kept for the terminating zero: 260 - 1 and 2048 - 1.
  EXPECT_EQ(read.name.size(), 259u);
  EXPECT_EQ(read.lastLine.pv.size(), 2047u);
  EXPECT_FALSE(DecodeSlotImage(std::span(image).first(kSlotImageSize - 1), read));
}

}  // namespace
}  // namespace qv
