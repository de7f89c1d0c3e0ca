/*
 * Checks the three-way comparisons that order the rows of the player, friend, web player, variant,
 * lobby and message lists. A comparison takes two rows and a ListSortState and returns a negative,
 * zero or positive number; SortedNames turns that into a stable sort and gives back the names, so
 * a test can state a whole order at once. Some orders ignore the direction: friends stay first,
 * ignored players last, and offline friends below the others.
 */
#include "community/player_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "community/reward_levels.h"

namespace qv {
namespace {

// The second member is the direction: 1 sorts upwards, and 0 in kDescending sorts downwards.
constexpr ListSortState kAscending(int column) {
  return ListSortState{column, 1};
}
constexpr ListSortState kDescending(int column) {
  return ListSortState{column, 0};
}

// The standard rating goes to index 2 and the other four are the same in each row, so a comparison
// that read a wrong index would see a tie and fail the rating case.
PlayerRowKey Row(const char* name, std::int32_t flags = 0, std::int32_t standard = 1500,
                 std::int32_t state = 0, std::uint32_t points = 0) {
  PlayerRowKey row;
  row.name = name;
  row.flags = flags;
  row.ratings = {900, 1000, standard, 1100, 1200};
  row.state = state;
  row.rewardPoints = points;
  return row;
}

// Rows that compare equal keep their input order because the sort is stable. Any row type with a
// name member fits; the comparison may be a function or a lambda.
template <typename Row, typename Compare>
std::vector<std::string> SortedNames(std::vector<Row> rows, Compare compare, ListSortState sort) {
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return compare(a, b, sort) < 0; });
  std::vector<std::string> names;
  for (const Row& row : rows)
    names.push_back(row.name);
  return names;
}

// Reduces a result to -1, 0 or 1, since the size of the number a comparison returns carries no
// meaning here.
int Sign(int value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

TEST(ComparePlayerRows, FriendsFirstIgnoredLastThenTheColumn) {
  struct Case {
    PlayerRowKey a;
    PlayerRowKey b;
    ListSortState sort;
    int sign;
  };
  // The groups are settled before the column, so the first four cases give the same sign in both
  // directions. Ignored outweighs friend when a row has both flags. The points case needs an
  // unsigned comparison: 4000000000 read as a signed 32-bit number is negative and would sort
  // below 5.
  const Case cases[] = {
      {Row("zed", kPlayerRowFriend), Row("amy"), kAscending(1), -1},
      {Row("zed", kPlayerRowFriend), Row("amy"), kDescending(1), -1},
      {Row("amy", kPlayerRowIgnored), Row("zed"), kAscending(1), 1},
      {Row("amy", kPlayerRowIgnored), Row("zed"), kDescending(1), 1},
      {Row("amy", kPlayerRowIgnored | kPlayerRowFriend), Row("zed", kPlayerRowFriend),
       kAscending(1), 1},
      {Row("amy", kPlayerRowIgnored | kPlayerRowFriend), Row("bob", kPlayerRowIgnored),
       kAscending(1), -1},  // both count as ignored: by name
      {Row("amy"), Row("bob"), kDescending(1), 1},
      {Row("amy", 0, 1800), Row("bob", 0, 1700), kAscending(2), 1},  // the standard rating
      {Row("amy", 0, 1500, 5), Row("bob", 0, 1500, 3), kAscending(3), 1},
      {Row("amy", 0, 1500, 0, 4000000000u), Row("bob", 0, 1500, 0, 5), kAscending(0), 1},
      {Row("amy"), Row("amy"), kAscending(1), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(ComparePlayerRows(c.a, c.b, c.sort)), c.sign) << c.a.name << " " << c.b.name;
    // Swapping the rows must flip the sign, and a tie must stay 0; std::stable_sort needs such a
    // consistent order.
    EXPECT_EQ(Sign(ComparePlayerRows(c.b, c.a, c.sort)), -c.sign) << c.b.name << " " << c.a.name;
  }
}

TEST(ComparePlayerRows, SortsAPageIntoGroups) {
  const std::vector<PlayerRowKey> rows = {
      Row("dan"), Row("Eve", kPlayerRowIgnored), Row("bob", kPlayerRowFriend),
      Row("Cat"), Row("ann", kPlayerRowIgnored), Row("Fay", kPlayerRowFriend)};
  EXPECT_EQ(SortedNames(rows, ComparePlayerRows, kAscending(1)),
            (std::vector<std::string>{"bob", "Fay", "Cat", "dan", "ann", "Eve"}));
  // The direction turns the names round inside each group, but the groups stay where they are:
  // friends, then plain rows, then ignored ones.
  EXPECT_EQ(SortedNames(rows, ComparePlayerRows, kDescending(1)),
            (std::vector<std::string>{"Fay", "bob", "dan", "Cat", "Eve", "ann"}));
}

TEST(CompareFriendRows, OfflineRowsLastInEitherDirection) {
  const std::vector<PlayerRowKey> rows = {Row("ann", 0, 1500, kLobbyStateOffline),
                                          Row("bob", 0, 1500, 1), Row("cat", 0, 1500, 0),
                                          Row("dan", 0, 1500, kLobbyStateOffline)};
  EXPECT_EQ(SortedNames(rows, CompareFriendRows, kAscending(1)),
            (std::vector<std::string>{"bob", "cat", "ann", "dan"}));
  // Only the names within the online and the offline part change places; ann and dan stay below
  // bob and cat.
  EXPECT_EQ(SortedNames(rows, CompareFriendRows, kDescending(1)),
            (std::vector<std::string>{"cat", "bob", "dan", "ann"}));
  EXPECT_EQ(SortedNames(rows, CompareFriendRows, kAscending(3)),
            (std::vector<std::string>{"cat", "bob", "ann", "dan"}));
}

TEST(CompareListNames, OrdersLettersBeforeCase) {
  const std::vector<PlayerRowKey> rows = {Row("C"), Row("a"), Row("B"), Row("A"), Row("ab")};
  // Letters are compared first and case only settles a tie: "A" comes before "ab", while "a" comes
  // before "A".
  EXPECT_EQ(SortedNames(rows, ComparePlayerRows, kAscending(1)),
            (std::vector<std::string>{"a", "A", "ab", "B", "C"}));
}

TEST(CompareWebPlayerRows, TitleNameAndRatingColumns) {
  const std::vector<WebPlayerKey> rows = {
      {"cat", 3, 1400}, {"Ann", 10, 4000000000u}, {"bob", -1, 1600}};
  // Column 1 orders by the title number, -1 then 3 then 10, and not by name.
  EXPECT_EQ(SortedNames(rows, CompareWebPlayerRows, kAscending(1)),
            (std::vector<std::string>{"bob", "cat", "Ann"}));
  EXPECT_EQ(SortedNames(rows, CompareWebPlayerRows, kAscending(2)),
            (std::vector<std::string>{"Ann", "bob", "cat"}));
  // 4000000000 must count as the largest rating, so this column too is compared as unsigned.
  EXPECT_EQ(SortedNames(rows, CompareWebPlayerRows, kDescending(3)),
            (std::vector<std::string>{"Ann", "bob", "cat"}));
  // A column without an order of its own makes the rows equal, which leaves a stable sort's input
  // order as it was.
  for (int column : {0, 4, 9}) {
    EXPECT_EQ(CompareWebPlayerRows(rows[0], rows[1], kAscending(column)), 0) << column;
  }
}

TEST(CompareVariantRows, WinsOrderTheResultColumn) {
  const std::vector<VariantRowKey> rows = {{"Shuffle", 5, 0, 0},
                                           {"Crazyhouse", 2, 9, 9},
                                           {"Kriegspiel", 7, 1, 1},
                                           {"Three Checks", 0, 0, 30}};
  // Wins run 0, 2, 5, 7. The 30 in the last row does not lift it, so the other two counts are no
  // part of this order.
  EXPECT_EQ(SortedNames(rows, CompareVariantRows, kAscending(1)),
            (std::vector<std::string>{"Three Checks", "Crazyhouse", "Shuffle", "Kriegspiel"}));
  EXPECT_EQ(SortedNames(rows, CompareVariantRows, kDescending(1)),
            (std::vector<std::string>{"Kriegspiel", "Shuffle", "Crazyhouse", "Three Checks"}));
  EXPECT_EQ(SortedNames(rows, CompareVariantRows, kAscending(0)),
            (std::vector<std::string>{"Crazyhouse", "Kriegspiel", "Shuffle", "Three Checks"}));
}

TEST(CompareLobbyRowsAndMessages, ColumnsAndDirection) {
  const std::vector<LobbyRowKey> lobbies = {{"beta", 10, 50}, {"Alpha", 30, 40}, {"gamma", 20, 60}};
  EXPECT_EQ(SortedNames(lobbies, CompareLobbyRows, kDescending(1)),
            (std::vector<std::string>{"Alpha", "gamma", "beta"}));
  EXPECT_EQ(SortedNames(lobbies, CompareLobbyRows, kAscending(2)),
            (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(SortedNames(lobbies, CompareLobbyRows, kAscending(0)),
            (std::vector<std::string>{"Alpha", "beta", "gamma"}));

  // SortedNames reads row.name, so the key is wrapped with a copy of its sender.
  struct Message {
    std::string name;  // the sender, for SortedNames
    OfflineMessageKey key;
  };
  const std::vector<Message> messages = {
      {"bob", {"bob", 300, "Zebra"}}, {"ANN", {"ANN", 100, "apple"}}, {"cy", {"cy", 200, "Mango"}}};
  // Unwraps the keys, because CompareOfflineMessages knows nothing of the wrapper.
  auto compare = [](const Message& a, const Message& b, ListSortState sort) {
    return CompareOfflineMessages(a.key, b.key, sort);
  };
  EXPECT_EQ(SortedNames(messages, compare, kAscending(0)),
            (std::vector<std::string>{"ANN", "bob", "cy"}));
  EXPECT_EQ(SortedNames(messages, compare, kDescending(1)),
            (std::vector<std::string>{"bob", "cy", "ANN"}));
  // Texts are ordered without regard to case: plain byte order would put "apple" after "Mango" and
  // "Zebra".
  EXPECT_EQ(SortedNames(messages, compare, kAscending(2)),
            (std::vector<std::string>{"ANN", "cy", "bob"}));
}

}  // namespace
}  // namespace qv
