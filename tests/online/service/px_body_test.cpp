// Typed bodies: the byte encoding, the decoder's refusals, the getters and
// the dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/service/px_body.h"

namespace qv {
namespace {

// Takes int so that characters, small numbers and values such as 0xFF can stand in one braced list
// without a narrowing error.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values)
    out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// An int travels as decimal text under the same tag as a string, which is why -5 comes back quoted
// in the dump. A binary has a four-byte length before its data, and a list is enclosed in
// brackets.
TEST(PxBody, EncodesTextNumberEmptyBinaryAndEmptyListAsTheWireGoldenVector) {
  PxList list;
  list.AddString("abc");
  list.AddInt(-5);
  list.AddBinary(nullptr, 0);
  list.AddList(PxList());
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(EncodeBody(list, bytes));
  EXPECT_EQ(bytes, Bytes({'s', 'a', 'b', 'c', 0, 's', '-', '5', 0, 'b', 0, 0, 0, 0, '[', ']'}));
  PxList back;
  ASSERT_TRUE(DecodeBody(bytes, back));
  std::string text;
  back.DumpText(text);
  EXPECT_EQ(text, "[\"abc\" \"-5\" ... 0 ...[]]");
}

// A refused body keeps the values decoded before the fault, and a cut binary or text still counts
// as one value while a cut long does not. Callers therefore have to go by the return value and not
// by the count.
TEST(PxBody, DecodesOrRefusesByTheTable) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool ok;
    int count;  // values at the top level afterwards
  };
  const std::vector<Case> cases = {
      {"long then text", Bytes({'L', 0, 0, 1, 2, 's', 'x', 0}), true, 2},
      {"binary shorter than its length", Bytes({'b', 0, 0, 0, 5, 1, 2, 3}), false, 1},
      {"binary length cut", Bytes({'b', 0, 0}), false, 1},
      {"long cut", Bytes({'L', 1, 2}), false, 0},
      {"unclosed list at the end", Bytes({'[', 's', 'a', 0}), true, 1},
      {"text without its zero", Bytes({'s', 'a', 'b'}), false, 1},
      {"top-level close", Bytes({'s', 0, ']'}), false, 1},
      {"unknown tag", Bytes({'x'}), false, 0},
      {"empty body", {}, true, 0},
  };
  for (const auto& c : cases) {
    PxList list;
    EXPECT_EQ(DecodeBody(c.bytes, list), c.ok) << c.name;
    EXPECT_EQ(list.Count(), c.count) << c.name;
  }
  PxList list;
  ASSERT_TRUE(DecodeBody(Bytes({'L', 0, 0, 1, 2, 's', 'x', 0}), list));
  ASSERT_EQ(list.Item(0)->Type(), kPxTypeLong);
  // The four bytes are read high byte first: 0, 0, 1, 2 is 1 * 256 + 2 = 258. The cast relies on
  // the type check just above.
  EXPECT_EQ(static_cast<const PxLong*>(list.Item(0))->Value(), 258);
  std::string x;
  EXPECT_TRUE(list.GetStdString(1, x));
  EXPECT_EQ(x, "x");
}

TEST(PxBody, RefusesListsNestedDeeperThanTheCapWithoutExhaustingTheStack) {
  // A list left open at the end of the body is accepted, so opening brackets alone can probe the
  // depth: exactly the cap passes and one more is refused.
  std::vector<std::uint8_t> deep(kPxMaxBodyDepth, '[');
  PxList list;
  EXPECT_TRUE(DecodeBody(deep, list));
  deep.push_back('[');
  EXPECT_FALSE(DecodeBody(deep, list));
  std::vector<std::uint8_t> hostile(1000000, '[');
  EXPECT_FALSE(DecodeBody(hostile, list));
}

TEST(PxBody, GettersReadDecimalTextsAndRefuseOtherTypes) {
  PxList list;
  list.AddString("12abc");
  list.AddLong(7);
  list.AddString("hello");
  list.AddString("70000");
  // The -1 is a marker that shows whether a failed getter leaves its output alone.
  std::int32_t value = -1;
  EXPECT_TRUE(list.GetInt(0, value));
  EXPECT_EQ(value, 12);
  value = -1;
  // Item 1 is a true long, and GetInt reads texts only, so the type is refused although the value
  // would fit.
  EXPECT_FALSE(list.GetInt(1, value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(list.GetInt(9, value));
  std::int16_t small = 0;
  EXPECT_TRUE(list.GetShort(3, small));
  // The short getter does not refuse a number out of range but keeps its low 16 bits: 70000 -
  // 65536 = 4464.
  EXPECT_EQ(small, static_cast<std::int16_t>(70000));
  char cut[4] = {'z', 'z', 'z', 'z'};
  // Four bytes hold three characters and the terminator. The cut text is still written and
  // terminated, and the false result reports the loss.
  EXPECT_FALSE(list.GetTextN(2, cut, sizeof cut));
  EXPECT_STREQ(cut, "hel");
  char whole[6];
  EXPECT_TRUE(list.GetTextN(2, whole, sizeof whole));
  EXPECT_STREQ(whole, "hello");
}

TEST(PxBody, BinaryAndListGettersCopyTakeAndReachThroughReferences) {
  PxList inner;
  inner.AddString("a");
  PxList list;
  const std::uint8_t two[2] = {0xFF, 0xFF};
  list.AddBinary(two, 2);
  list.AddList(inner);
  list.AddListRef(list.Item(1));
  std::uint8_t out[2] = {};
  // The size has to equal the stored length; a smaller buffer is refused, not filled in part.
  EXPECT_FALSE(list.GetBinaryExact(0, out, 1));
  EXPECT_TRUE(list.GetBinaryExact(0, out, 2));
  EXPECT_NE(list.GetList(2), nullptr);
  PxList copy;
  EXPECT_TRUE(list.GetListCopy(1, copy));
  EXPECT_EQ(copy.Count(), 1);
  std::string text;
  list.Item(0)->DumpText(text);
  EXPECT_EQ(text, " b-1 ");
  std::vector<std::uint8_t> before;
  ASSERT_TRUE(EncodeBody(list, before));
  // The reference encodes as what it refers to.
  EXPECT_EQ(before,
            Bytes({'b', 0, 0, 0, 2, 0xFF, 0xFF, '[', 's', 'a', 0, ']', '[', 's', 'a', 0, ']'}));
  std::unique_ptr<PxList> taken;
  // Taking hands the list to the caller and leaves its slot empty without moving later items up,
  // so the second take of the same index fails. The encoding above is made first because it needs
  // that slot filled.
  EXPECT_TRUE(list.TakeList(1, taken));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Count(), 1);
  EXPECT_EQ(list.Item(1), nullptr);
  EXPECT_FALSE(list.TakeList(1, taken));
}

TEST(PxBody, CopiesAreDeepAndSelfAssignmentKeepsTheValues) {
  PxList list;
  list.AddString("a");
  PxList nested;
  nested.AddInt(3);
  list.AddList(nested);
  PxList copy(list);
  // The nested list has to be copied as well, or this addition would show in the original.
  copy.GetList(1)->AddInt(4);
  EXPECT_EQ(list.GetList(1)->Count(), 1);
  // Clearing the target before reading the source would lose both values here.
  list.Assign(list);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Length(), 2);
}

TEST(PxBody, TreeDumpsIndentAndShowBinaryAsHexAndText) {
  PxList list;
  list.AddString("t");
  const std::uint8_t bytes[2] = {0x41, 0x01};
  list.AddBinary(bytes, 2);
  PxList nested;
  nested.AddLong(5);
  list.AddList(nested);
  std::string flat;
  // This dump leaves out the nested list, which only DumpTreeAll below descends into. In the text
  // column 0x41 shows as A and the unprintable 0x01 as a dot.
  list.DumpTree(flat, 0);
  EXPECT_EQ(flat,
            "[\n  String->{t}\n  <Binary>\n    <Hex>\n      41 01     </Hex>\n    <Ascii>\n      "
            "A.    </Ascii>\n"
            "  </Binary>\n]\n");
  std::string all;
  list.DumpTreeAll(all, 0);
  EXPECT_NE(all.find("  [\n    Long->{5}\n  ]\n"), std::string::npos);
}

}  // namespace
}  // namespace qv
