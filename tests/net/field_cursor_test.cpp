#include "net/field_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(FieldCursorTest, WritesEachFieldWithItsWidthAndByteOrder) {
  std::array<std::uint8_t, 32> buffer{};
  buffer.fill(0xEE);
  FieldCursor cursor;
  cursor.BeginWrite(buffer.data(), static_cast<int>(buffer.size()));
  ASSERT_TRUE(cursor.PutU16(0x1234));
  ASSERT_TRUE(cursor.PutU32(0xA1B2C3D4u));
  ASSERT_TRUE(cursor.PutBool(true));
  ASSERT_TRUE(cursor.PutBool(false));
  ASSERT_TRUE(cursor.PutByte(0x1FF));  // the low 8 bits
  ASSERT_TRUE(cursor.PutText("abc", 6));
  const std::uint8_t raw[] = {9, 8, 7};
  ASSERT_TRUE(cursor.PutBytes(raw, 3));
  EXPECT_EQ(cursor.position, 2 + 4 + 1 + 1 + 1 + 6 + 3);
  const std::vector<std::uint8_t> expected = {0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 1, 0, 0xFF,
                                              'a',  'b',  'c',  0,    0,    0,    9, 8, 7};
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 18), expected);
  EXPECT_EQ(buffer[18], 0xEE) << "nothing past the fields";
}

TEST(FieldCursorTest, TextsAreCutToLeaveATerminatingZero) {
  struct Case {
    const char* text;
    int width;
    std::string stored;
  };
  const Case cases[] = {
      {"abc", 16, "abc"}, {"0123456789ABCDEF", 16, "0123456789ABCDE"},  // 16 characters keep 15
      {"", 4, ""},        {nullptr, 4, ""},
      {"xy", 1, ""},
  };
  for (const Case& c : cases) {
    std::array<char, 32> buffer{};
    buffer.fill('#');
    FieldCursor writer;
    writer.BeginWrite(buffer.data(), c.width);
    ASSERT_TRUE(writer.PutText(c.text, c.width)) << c.width;
    EXPECT_EQ(std::string(buffer.data()), c.stored);
    for (int i = static_cast<int>(c.stored.size()); i < c.width; ++i)
      EXPECT_EQ(buffer[i], '\0');

    std::array<char, 32> read{};
    read.fill('#');
    FieldCursor reader;
    reader.BeginRead(buffer.data(), c.width);
    ASSERT_TRUE(reader.GetText(read.data(), c.width));
    EXPECT_EQ(std::string(read.data()), c.stored);
  }
}

TEST(FieldCursorTest, ReadTextStopsAtWidthEvenWithoutAZero) {
  const char field[4] = {'w', 'x', 'y', 'z'};
  char out[4] = {'#', '#', '#', '#'};
  FieldCursor cursor;
  cursor.BeginRead(field, 4);
  ASSERT_TRUE(cursor.GetText(out, 4));
  EXPECT_STREQ(out, "wxy");
  EXPECT_EQ(cursor.position, 4);
}

TEST(FieldCursorTest, AFieldThatDoesNotFitChangesNothingAndLaterOnesGoOn) {
  std::array<std::uint8_t, 8> buffer{};
  FieldCursor cursor;
  cursor.BeginWrite(buffer.data(), 5);
  ASSERT_TRUE(cursor.PutU16(0x0102));
  EXPECT_FALSE(cursor.PutU32(0xFFFFFFFFu));  // 3 bytes left
  EXPECT_EQ(cursor.position, 2);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_TRUE(cursor.PutU16(0x0304));
  EXPECT_FALSE(cursor.PutText("ab", 2));
  EXPECT_TRUE(cursor.PutByte(5));
  EXPECT_FALSE(cursor.PutBool(true));
  EXPECT_EQ(cursor.position, 5);

  const std::uint8_t data[] = {0x80, 0x01, 0x02};
  FieldCursor reader;
  reader.BeginRead(data, 3);
  std::uint32_t wide = 7;
  EXPECT_FALSE(reader.GetU32(wide));
  EXPECT_EQ(wide, 7u);
  std::uint16_t narrow = 0;
  EXPECT_TRUE(reader.GetU16(narrow));
  EXPECT_EQ(narrow, 0x8001);
  char text[4] = "old";
  EXPECT_FALSE(reader.GetText(text, 2));
  EXPECT_STREQ(text, "old");
  bool flag = false;
  EXPECT_TRUE(reader.GetBool(flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(reader.position, 3);
}

TEST(FieldCursorTest, BoolReadsAnyNonZeroByteAsTrue) {
  const std::uint8_t data[] = {7, 0, 0xFF};
  FieldCursor cursor;
  cursor.BeginRead(data, 3);
  bool a = false, b = true, c = false;
  ASSERT_TRUE(cursor.GetBool(a) && cursor.GetBool(b) && cursor.GetBool(c));
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(c);
}

TEST(FieldCursorTest, ACursorServesOnlyTheDirectionItWasPreparedFor) {
  std::array<std::uint8_t, 16> buffer{};
  FieldCursor reader;
  reader.BeginRead(buffer.data(), 16);
  std::uint8_t byte = 0;
  const std::vector<std::function<bool()>> writers = {
      [&] { return reader.PutText("a", 4); }, [&] { return reader.PutBytes("ab", 2); },
      [&] { return reader.PutBool(true); },   [&] { return reader.PutByte(1); },
      [&] { return reader.PutU16(1); },       [&] { return reader.PutU32(1); },
  };
  for (const auto& write : writers)
    EXPECT_FALSE(write());
  EXPECT_EQ(reader.position, 0);

  FieldCursor writer;
  writer.BeginWrite(buffer.data(), 16);
  char text[4];
  bool flag = false;
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  const std::vector<std::function<bool()>> readers = {
      [&] { return writer.GetText(text, 4); }, [&] { return writer.GetBytes(text, 2); },
      [&] { return writer.GetBool(flag); },    [&] { return writer.GetByte(byte); },
      [&] { return writer.GetU16(u16); },      [&] { return writer.GetU32(u32); },
  };
  for (const auto& read : readers)
    EXPECT_FALSE(read());
  EXPECT_EQ(writer.position, 0);

  FieldCursor blank;
  blank.Reset();
  EXPECT_FALSE(blank.PutByte(1));
  EXPECT_FALSE(blank.GetByte(byte));
}

TEST(FieldCursorTest, NegativeAndHugeWidthsAreRefused) {
  std::array<std::uint8_t, 8> buffer{};
  FieldCursor cursor;
  cursor.BeginWrite(buffer.data(), 8);
  cursor.position = 4;
  EXPECT_FALSE(cursor.PutBytes(buffer.data(), -1));
  EXPECT_FALSE(cursor.PutBytes(buffer.data(), 0x7FFFFFFF));
  EXPECT_FALSE(cursor.PutText("a", 0));
  EXPECT_EQ(cursor.position, 4);
}

}  // namespace
}  // namespace qv
