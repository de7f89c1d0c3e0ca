/*
 * Pins down the program's text table, which is looked up by number. Some callers compute the
 * number as a base plus an offset, so the tests fix those bases as well as single texts. The rest
 * checks that lookups return independent strings, also across threads, and that the table is
 * sorted and has no empty entries.
 */
#include "app/text_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

TEST(TextTable, KnownTextsAndMissingIds) {
  EXPECT_EQ(LoadText(302), "Unable to open the file");
  EXPECT_EQ(LoadText(308), "File is damaged or is not a Quorvane file.");
  EXPECT_EQ(LoadText(356), "'%s' is a reserved device name.\r\nPlease choose another name.");
  EXPECT_EQ(LoadText(459), "Adjourned Games");
  EXPECT_EQ(LoadText(60003), "Tobran Games");
  EXPECT_EQ(LoadText(10147), "Exit Now?");
  EXPECT_EQ(LoadText(146), "%d");
  EXPECT_EQ(LoadText2(10159), "Failed to attach personality!");
  // An unknown id, zero and negative ones included, gives an empty string; HasText answers whether
  // the id exists.
  EXPECT_EQ(LoadText(0), "");
  EXPECT_EQ(LoadText(-1), "");
  EXPECT_EQ(LoadText(99999), "");
  EXPECT_FALSE(HasText(99999));
  EXPECT_TRUE(HasText(1));
}

TEST(TextTable, SlotKeysAndReaderMessagesByOffset) {
  // Window keys of the layout files are texts 10 + slot.
  EXPECT_EQ(LoadText(10 + 0), "Quorvane");
  EXPECT_EQ(LoadText(10 + 37), "Black Monitor");
  EXPECT_EQ(LoadText(10 + 38), "White Monitor");
  EXPECT_EQ(LoadText(10 + 39), "Mentor Monitor");
  EXPECT_EQ(LoadText(10 + 51), "RecChallenge");
  std::set<std::string> keys;
  for (int slot = 0; slot < 52; ++slot)
    keys.insert(LoadText(10 + slot));
  // The set drops duplicates, so 52 entries prove that ids 10 to 61 all have different texts. Two
  // slots with one key could not be told apart in a layout file.
  EXPECT_EQ(keys.size(), 52u);
  EXPECT_EQ(keys.count(""), 0u);
  // Game reader errors: text 616 + code.
  EXPECT_EQ(LoadText(616 + 4), "Illegal move or unrecognized move");
  EXPECT_EQ(LoadText(616 + 21), "Illegal result");
}

TEST(TextTable, ThePositionNotationIsSpelledForsyth) {
  EXPECT_EQ(LoadText(616 + 11), "Forsyth out of range");
  for (const TextEntry& e : TextTable())
    EXPECT_EQ(std::string(e.text).find("Forsythe"), std::string::npos) << e.id;
}

TEST(TextTable, EachCallHasItsOwnText) {
  // Two texts in one expression stay apart.
  EXPECT_EQ(LoadText(302) + " / " + LoadText(303), "Unable to open the file / Cannot create file");
  std::vector<std::thread> threads;
  // One counter per thread, sized before the threads start, so no two threads write the same
  // element.
  std::vector<int> wrong(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      // Odd and even threads ask for different texts, so a buffer shared between calls would show
      // up as a mismatch.
      const int id = t % 2 ? 10121 : 10149;
      const std::string expected = LoadText2(id);
      for (int i = 0; i < 2000; ++i) {
        if (LoadText2(id) != expected) ++wrong[t];
      }
    });
  }
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(wrong, std::vector<int>(4));
}

TEST(TextTable, TableIsWellFormed) {
  int previous = -1;
  for (const TextEntry& e : TextTable()) {
    // Strictly rising ids rule out duplicates as well as disorder.
    EXPECT_GT(e.id, previous);
    // This one must stop the test, because building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(e.text, nullptr);
    EXPECT_NE(std::string(e.text), "") << e.id;
    previous = e.id;
  }
  EXPECT_GT(TextTable().size(), 300u);
}

}  // namespace
}  // namespace qv
