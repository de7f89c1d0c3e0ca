/*
 * Orders the rows of the community lists for sorting. Each comparison returns -1, 0 or 1 for the
 * column in the sort state, and Directed turns the sign for a descending sort. The player and
 * friend lists first compare a group that ignores the direction, so its order stays fixed
 * whichever way the column is sorted. A column without a case compares as equal.
 */
#include "community/player_rows.h"

#include <algorithm>
#include <cctype>

#include "community/reward_levels.h"

namespace qv {

namespace {

// Comparing instead of subtracting cannot overflow, and the result is limited to -1, 0 and 1, so
// Directed can negate it.
int Order(long long a, long long b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

int Directed(int order, ListSortState sort) {
  return sort.ascending ? order : -order;
}

// Friends 0, others 1, ignored 2: an ignored friend counts as ignored.
int PlayerGroup(std::int32_t flags) {
  if (flags & kPlayerRowIgnored) return 2;
  if (flags & kPlayerRowFriend) return 0;
  return 1;
}

// Shared by the player and friend lists, which differ only in the group they compare before it.
// Column 2 sorts by the third of the ratings.
int ComparePlayerColumns(const PlayerRowKey& a, const PlayerRowKey& b, ListSortState sort) {
  switch (sort.column) {
    case 0:
      return Directed(Order(a.rewardPoints, b.rewardPoints), sort);
    case 1:
      return Directed(CompareListNames(a.name, b.name), sort);
    case 2:
      return Directed(Order(a.ratings[2], b.ratings[2]), sort);
    case 3:
      return Directed(Order(a.state, b.state), sort);
    default:
      return 0;
  }
}

unsigned char Lower(char c) {
  // The inner cast is needed because tolower is undefined for a negative char other than EOF,
  // which bytes above 0x7F can be.
  return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int order = Order(Lower(a[i]), Lower(b[i]));
    if (order != 0) return order;
  }
  // When one text is the start of the other, the shorter goes first: "ab" against "abc" compares 2
  // with 3 and gives -1.
  return Order(static_cast<long long>(a.size()), static_cast<long long>(b.size()));
}

int CompareListNames(const std::string& a, const std::string& b) {
  const int order = CompareNoCase(a, b);
  if (order != 0) return order;
  // Same letters: a lower-case letter goes before its capital.
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Equal without case means equal length, so b[i] is in range. The first differing letter
    // decides: "anna" goes before "Anna".
    if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
  }
  return 0;
}

int ComparePlayerRows(const PlayerRowKey& a, const PlayerRowKey& b, ListSortState sort) {
  const int group = Order(PlayerGroup(a.flags), PlayerGroup(b.flags));
  // The group's order is returned without Directed, so ignored players stay at the bottom in a
  // descending sort too.
  if (group != 0) return group;
  return ComparePlayerColumns(a, b, sort);
}

int CompareFriendRows(const PlayerRowKey& a, const PlayerRowKey& b, ListSortState sort) {
  // The two tests compare as 0 and 1, so an offline friend goes after the others in both
  // directions.
  const int offline = Order(a.state == kLobbyStateOffline, b.state == kLobbyStateOffline);
  if (offline != 0) return offline;
  return ComparePlayerColumns(a, b, sort);
}

// Columns count from 1 here; column 0 has no case, so a sort by it leaves the rows equal.
int CompareWebPlayerRows(const WebPlayerKey& a, const WebPlayerKey& b, ListSortState sort) {
  switch (sort.column) {
    case 1:
      return Directed(Order(a.titleLevel, b.titleLevel), sort);
    case 2:
      return Directed(CompareListNames(a.name, b.name), sort);
    case 3:
      return Directed(Order(a.rating, b.rating), sort);
    default:
      return 0;
  }
}

int CompareVariantRows(const VariantRowKey& a, const VariantRowKey& b, ListSortState sort) {
  switch (sort.column) {
    case 0:
      return Directed(CompareListNames(a.name, b.name), sort);
    case 1:
      return Directed(Order(a.wins, b.wins), sort);
    default:
      return 0;
  }
}

int CompareLobbyRows(const LobbyRowKey& a, const LobbyRowKey& b, ListSortState sort) {
  switch (sort.column) {
    case 0:
      return Directed(CompareListNames(a.name, b.name), sort);
    case 1:
      return Directed(Order(a.players, b.players), sort);
    case 2:
      return Directed(Order(a.maxPlayers, b.maxPlayers), sort);
    default:
      return 0;
  }
}

// Senders and texts are compared without the tie-break of CompareListNames, so "Anna" and "anna"
// count as equal here.
int CompareOfflineMessages(const OfflineMessageKey& a, const OfflineMessageKey& b,
                           ListSortState sort) {
  switch (sort.column) {
    case 0:
      return Directed(CompareNoCase(a.from, b.from), sort);
    case 1:
      return Directed(Order(a.date, b.date), sort);
    case 2:
      return Directed(CompareNoCase(a.text, b.text), sort);
    default:
      return 0;
  }
}

}  // namespace qv
