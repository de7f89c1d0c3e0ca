// The order of the community lists: the player pages (group first, then the
// sort column in its direction), the players directory, the variants of the
// statistics window, the lobbies and the offline messages. A comparator
// answers negative when a goes before b, and gives a strict weak order, so
// a sorting model can use it as its less-than. Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "competition/session_row.h"

namespace qv {

// What a player page sorts on of its row.
struct PlayerRowKey {
  std::string name;
  std::array<std::int32_t, 5> ratings{};  // bullet, blitz, standard, variants, correspondence
  // False until the player's ratings are known (on the service, once the
  // ladder queries have answered): the ratings are then left blank, not 0.
  bool hasRatings = false;
  std::int32_t state = 0;
  std::int32_t flags = 0;  // kPlayerRowIgnored, kPlayerRowFriend
  std::uint32_t rewardPoints = 0;
};

// The players directory's row.
struct WebPlayerKey {
  std::string name;
  std::int32_t titleLevel = 0;
  std::uint32_t rating = 0;
};

// One variant of the Variants Details list.
struct VariantRowKey {
  std::string name;
  int wins = 0;
  int draws = 0;
  int losses = 0;
};

struct LobbyRowKey {
  std::string name;
  int players = 0;
  int maxPlayers = 0;
};

struct OfflineMessageKey {
  std::string from;
  std::int64_t date = 0;
  std::string text;
};

// Names as the lists order them: letters without regard to case first, and
// lower case before upper case of the same letter.
int CompareListNames(const std::string& a, const std::string& b);
int CompareNoCase(const std::string& a, const std::string& b);

// Online Players: friends first and ignored players last in either
// direction; within a group by column 0 reward points, 1 name, 2 standard
// rating, 3 state.
int ComparePlayerRows(const PlayerRowKey& a, const PlayerRowKey& b, ListSortState sort);
// Friends and Ignored: offline rows last in either direction; then as above.
int CompareFriendRows(const PlayerRowKey& a, const PlayerRowKey& b, ListSortState sort);
// All Players: column 1 title level, 2 name, 3 rating; 0 and 4 equal.
int CompareWebPlayerRows(const WebPlayerKey& a, const WebPlayerKey& b, ListSortState sort);
// Variants Details: column 0 the name, column 1 ("W:D:L") the wins.
int CompareVariantRows(const VariantRowKey& a, const VariantRowKey& b, ListSortState sort);
// Lobby List: column 0 name, 1 players, 2 maximum players.
int CompareLobbyRows(const LobbyRowKey& a, const LobbyRowKey& b, ListSortState sort);
// Offline messages: column 0 sender, 1 date, 2 text (case ignored).
int CompareOfflineMessages(const OfflineMessageKey& a, const OfflineMessageKey& b,
                           ListSortState sort);

}  // namespace qv
