#include "community/player_list_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Names a peer chooses cannot change the shape of an entry: one underscore,
// nothing that ends a line or starts a section or key, and the name and
// address come back as they were.
TEST(PlayerListKeys, PeerNamesStayInsideTheirEntry) {
  const struct {
    const char* name;
    const char* address;
    const char* key;
  } cases[] = {
      {"Ann", "192.168.1.20", "Ann_192.168.1.20"},
      {"Eve\nbuddy2=Mal", "1.2.3.4", "Eve%0Abuddy2%3DMal_1.2.3.4"},
      {"[razava_ignored]", "x", "%5Brazava%5Fignored%5D_x"},
      {"a_b", "c", "a%5Fb_c"},
      {"a", "b_c", "a_b%5Fc"},
      {"100%", "", "100%25_"},
      {"x;y\r\t", "z", "x%3By%0D%09_z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string key = PlayerListKey(c.name, c.address);
    EXPECT_EQ(key, c.key);
    const auto back = ReadPlayerListKey(key);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->first, c.name);
    EXPECT_EQ(back->second, c.address);
  }
  EXPECT_NE(PlayerListKey("a_b", "c"), PlayerListKey("a", "b_c"));
}

TEST(PlayerListKeys, TextsNoEntryGivesDoNotRead) {
  for (const char* text : {"noseparator", "a_b_c", "a%_b", "a%4_b", "a%zz_b", "a%41_b", "a%0a_b",
                           "a\n_b", "a=_b", "[x]_y"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadPlayerListKey(text).has_value());
  }
}

}  // namespace
}  // namespace qv
