/*
 * Checks the helpers that take apart a reply made of fields that each end in a separator.
 * NextHashField decodes one field into a buffer and returns how far to advance, so a caller walks
 * a reply by adding each return to its position. CopyStringBounded copies a whole string or fails,
 * and ReplyNumber turns a field's text into an int.
 */
#include "competition/web_reply_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace {

struct FieldCase {
  const char* text;
  // Leaves out the terminator, so the buffer needs maxLen + 1 bytes.
  int maxLen;
  const char* field;
  // Characters consumed from text, not written: "a%db#" gives 5 though "a#b" has three.
  int result;
};

TEST(NextHashField, ReadsOneFieldAndSaysWhereTheNextStarts) {
  const std::string longField(1500, 'x');
  const std::string longReply = longField + "#next#";
  const FieldCase cases[] = {
      {"abc#def#", 1023, "abc", 4}, {"def#", 1023, "def", 4},  {"", 1023, "", 0},
      {"#x#", 1023, "", 1},         {"a%db#", 1023, "a#b", 5}, {"50%p#", 1023, "50%", 5},
      {"%pd#", 1023, "%d", 4},   // a decoded character is not decoded again
      {"%x%#", 1023, "%x%", 4},  // other '%' are plain
      {"12", 1023, "12", 2},        {"abcdef#", 3, "abc", 7},  // cut in out, skipped whole
  };
  for (const FieldCase& c : cases) {
    // The '?' filling makes a missing terminator show, even for an empty field.
    std::vector<char> out(static_cast<std::size_t>(c.maxLen) + 1, '?');
    EXPECT_EQ(NextHashField(out.data(), c.text, '#', c.maxLen), c.result) << c.text;
    EXPECT_STREQ(out.data(), c.field) << c.text;
  }
  std::vector<char> out(1024);
  const int skip = NextHashField(out.data(), longReply.c_str(), '#', 1023);
  // 1500 characters plus the separator, though only 1023 were copied; otherwise the next call
  // would start inside this field.
  EXPECT_EQ(skip, 1501);
  EXPECT_EQ(std::strlen(out.data()), 1023u);
  EXPECT_EQ(NextHashField(out.data(), longReply.c_str() + skip, '#', 1023), 5);
  EXPECT_STREQ(out.data(), "next");
}

TEST(NextHashField, WalksAWholeReplyAndStopsAtItsEnd) {
  const char* reply = "1700000000#3#2#anna#1500#bo%db#1650#";
  std::vector<std::string> fields;
  char out[1024];
  const char* at = reply;
  // An empty field still returns 1 for its separator, so only the end of the text, 0, or a null
  // pointer, -1, stops the walk.
  for (int n; (n = NextHashField(out, at, '#', 1023)) > 0; at += n)
    fields.emplace_back(out);
  EXPECT_EQ(fields,
            (std::vector<std::string>{"1700000000", "3", "2", "anna", "1500", "bo#b", "1650"}));
}

TEST(NextHashField, NullPointersWriteNothing) {
  char out[8] = "keep";
  EXPECT_EQ(NextHashField(nullptr, "a#", '#', 7), -1);
  EXPECT_EQ(NextHashField(out, nullptr, '#', 7), -1);
  EXPECT_STREQ(out, "keep");
}

TEST(NextHashField, NeverCopiesMoreThanItsWorkingLimit) {
  const std::string huge(6000, 'y');
  std::vector<char> out(8192, '\0');
  EXPECT_EQ(NextHashField(out.data(), huge.c_str(), '#', 100000), 6000);
  EXPECT_EQ(std::strlen(out.data()), static_cast<std::size_t>(kMaxHashField));
}

TEST(CopyStringBounded, CopiesOnlyWhatFitsWithItsTerminator) {
  const std::string thirty(30, 'n');
  char dst[31];
  std::memset(dst, 'z', sizeof dst);
  // Here the size includes the terminator: 30 characters need 31 bytes. A string that is too long
  // leaves dst empty, while a null source or zero size leaves it untouched.
  EXPECT_FALSE(CopyStringBounded(dst, 30, thirty.c_str()));
  EXPECT_EQ(dst[0], '\0');
  EXPECT_TRUE(CopyStringBounded(dst, 31, thirty.c_str()));
  EXPECT_EQ(thirty, dst);
  std::strcpy(dst, "kept");
  EXPECT_FALSE(CopyStringBounded(dst, 31, nullptr));
  EXPECT_FALSE(CopyStringBounded(nullptr, 31, "x"));
  EXPECT_FALSE(CopyStringBounded(dst, 0, "x"));
  EXPECT_STREQ(dst, "kept");
}

TEST(ReplyNumber, ReadsTheLeadingNumberOfAField) {
  // Numbers beyond the range of int stop at its nearest limit.
  const std::pair<const char*, int> cases[] = {
      {"42", 42},
      {"  -2", -2},
      {"+7x", 7},
      {"abc", 0},
      {"", 0},
      {"-999", -999},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(ReplyNumber(text), value) << text;
}

}  // namespace
}  // namespace qv
