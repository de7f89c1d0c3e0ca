/*
 * Checks how clock settings pass to and from little-endian bytes: a 44-byte image of eleven words,
 * and an older 36-byte block whose layout depends on the clock type. WordAt and PutWord code the
 * words apart from the functions under test, so a byte-order mistake cannot cancel itself out.
 * Input one byte short must be refused.
 */
#include "chess/clock_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 does not
// fit in an int.
std::uint32_t WordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(ClockImage, ElevenLittleEndianWordsInOrder) {
  ClockImage clock;
  clock.type = 5;
  // Stored in two's complement, so -2 must come out as 0xFFFFFFFE.
  clock.pauseStart = -2;
  clock.pauseDelta = 0x01020304;
  clock.pausedTotal = 12;
  clock.moveStart = 0x7FFFFFF0;
  clock.moveElapsed = 1500;
  clock.used = 600000;
  clock.base = 300000;
  clock.movesPerControl = 2000;
  clock.flagNotice = 1;
  clock.secondPeriod = 1800000;
  const auto bytes = ClockImageBytes(clock);
  ASSERT_EQ(bytes.size(), 44u);
  const std::uint32_t expected[11] = {5,      0xFFFFFFFE, 0x01020304, 12, 0x7FFFFFF0, 1500,
                                      600000, 300000,     2000,       1,  1800000};
  for (std::size_t i = 0; i < 11; ++i)
    EXPECT_EQ(WordAt(bytes, 4 * i), expected[i]) << i;
  EXPECT_EQ(bytes[8], 0x04);  // low byte first

  ClockImage read;
  ASSERT_TRUE(ReadClockImage(bytes, read));
  EXPECT_EQ(read, clock);
  EXPECT_FALSE(ReadClockImage(std::span(bytes).first(43), read));
}

TEST(ClockImage, VersionSevenFilesTakeTypeBaseAndMoves) {
  // The filler shows which words are ignored: type, base and moves sit at bytes 0, 28 and 32, and
  // the fourth member must still be 0.
  std::vector<std::uint8_t> bytes(44, 0xEE);
  PutWord(bytes, 0, 1);
  PutWord(bytes, 28, 7200000);
  PutWord(bytes, 32, 40);
  ClockImage image;
  ASSERT_TRUE(ReadClockImage(bytes, image));
  EXPECT_EQ(TimeControlFromClockImage(image), (TimeControl{1, 7200000, 40, 0}));
}

TEST(ClockImage, OldClockBlockTakesTheWordsOfItsType) {
  // Word i of the block holds 1000 * (i + 1), so each offset can be told apart.
  auto block = [](std::uint32_t type) {
    std::vector<std::uint8_t> bytes(36);
    for (std::size_t i = 1; i < 9; ++i)
      PutWord(bytes, 4 * i, 1000 * (i + 1));
    PutWord(bytes, 0, type);
    return bytes;
  };
  // None of these values occurs in the block, so a member that the type does not load shows up
  // unchanged. Type 5 takes word 5 (6000) and word 8 (9000); type 7 takes neither.
  const TimeControl before{99, -1, -2, -3};
  struct Case {
    std::int32_t type;
    TimeControl expected;
  };
  const Case cases[] = {
      {0, {0, 3000, 2000, -3}}, {1, {1, 3000, 2000, -3}}, {2, {2, 4000, -2, -3}},
      {3, {3, 3000, -2, -3}},   {4, {4, 3000, -2, -3}},   {5, {5, 6000, 9000, -3}},
      {6, {6, 7000, -2, -3}},   {7, {7, -1, -2, -3}},     {8, {8, -1, -2, -3}},
      {9, {9, 8000, -2, -3}},
  };
  for (const Case& c : cases) {
    TimeControl control = before;
    ASSERT_TRUE(ReadOldClockBlock(block(static_cast<std::uint32_t>(c.type)), control));
    EXPECT_EQ(control, c.expected) << "type " << c.type;
  }
  TimeControl control = before;
  const std::vector<std::uint8_t> shortBlock(35);
  EXPECT_FALSE(ReadOldClockBlock(shortBlock, control));
  EXPECT_EQ(control, before);
}

}  // namespace
}  // namespace qv
