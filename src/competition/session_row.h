// One game session as the Online Games page lists it, the order of the list,
// the rating rule for joining, and the Get game search over the listed
// sessions and the players who are searching themselves. Pure: the page and
// the network front hand in what they know, the result says what to do.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "online/front/session_records.h"
#include "online/time_control.h"

namespace qv {

inline constexpr int kSessionRowNameSize = 30;
inline constexpr int kSessionRowAddressSize = 17;
inline constexpr int kSessionRowSessionNameSize = 33;

struct SessionRow {
  char hostAddress[kSessionRowAddressSize] = {};
  char sessionName[kSessionRowSessionNameSize] = {};
  char hostName[kSessionRowNameSize] = {};
  char opponentName[kSessionRowNameSize] = {};
  std::int32_t hostRating = 0;
  std::int32_t opponentRating = 0;  // 0: no second player
  std::int32_t minRating = 0;
  std::int32_t maxRating = 0;
  std::uint32_t flags = 0;
  std::int32_t minutes = 0;
  std::int32_t bonus = 0;
  std::uint8_t hostPlaysWhite = 0;
  std::int32_t maxSpectators = 0;
  std::int32_t spectators = 0;
  std::int32_t maxPlayers = 0;
  std::int32_t players = 0;
  std::int32_t sessionId = 0;
  std::uint8_t isPrivate = 0;
  std::int32_t competitionId = -1;
  std::int32_t session = 0;
  std::uint8_t invitationShown = 0;
  std::uint8_t invited = 0;
  std::int32_t variantType = 0;  // the session's chess variant, 0 none
};

// The page's sort: a column 0-5 and its direction.
struct ListSortState {
  std::int32_t column = 0;
  std::int32_t ascending = 1;
};
// A header click: the sort column flips its direction, another column takes
// over with the direction kept.
ListSortState ClickSortColumn(ListSortState state, int column);
// Header image of a column: 1 ascending, 2 descending on the sort column,
// else 0.
int SortImageOfColumn(ListSortState state, int column);
// -1, 0 or 1 as a is below, equal to or above b: the lists' column order.
template <typename T>
int ColumnOrder(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Private rows first, then those with a free seat, then those with room for
// spectators, whatever the direction; within a group by the sort column.
// Negative when a goes before b.
int CompareSessionRows(const SessionRow& a, const SessionRow& b, ListSortState sort);

// 0 when the own rating fits the session, -1 when it is too low, 1 when too
// high or when the session is not rated. A simultaneous exhibition takes its
// rating range; other games accept 400 points either way.
int CheckChallengeRating(const SessionRow& row, const PlayerInfoRecord& own);

// The Get game window's wishes.
struct GetGameChoice {
  std::int32_t gameType = 0;  // 0 Bullet, 1 Blitz, 2 Standard, 3 Variant
  std::int32_t mode = 0;      // 0 Expert (rated), 1 Training
  std::int32_t wantsWhite = 0;
  std::int32_t variantType = 0;
};

// A lobby player's published search; colour 2: not searching.
struct SearchingPlayer {
  std::string name;
  std::int32_t gameType = 0;
  std::int32_t mode = 0;
  std::int32_t colour = 2;
  bool own = false;
};

struct GameSearchContext {
  bool lanMode = false;
  std::int32_t activeSession = -1;  // the network front's active session, -1 none
  bool hasOwnPlayer = false;        // LAN: without it no row can be told apart
  std::string ownName;
  std::string ownAddress;
  int maxPlayerNumber = 16;
};

// The arguments of `CreateGameSession` in their order.
struct CreateSessionArgs {
  int maxPlayers = 2;
  int spectatorLimit = 0;
  bool isPrivate = false;
  std::uint32_t flags = 0;
  int hostPlaysWhite = 1;
  int minutes = 0;
  int bonus = 0;
  int chatMode = 0;
  int competitionId = -1;
  int lowestRating = 0;
  int highestRating = 0;
  int port = 18900;
};

struct GameSearchResult {
  enum class Action { kJoinRow, kCreate, kPublishSearch } action = Action::kPublishSearch;
  int rowIndex = -1;  // kJoinRow: the row
  std::int32_t session = 0;
  CreateSessionArgs create;  // kCreate
};

// The search: a waiting game that fits (the wanted colour first), else a
// searching player who fits (the other colour first; the one whose name
// sorts lower creates the game), else the own search is published.
GameSearchResult FindGameForChoice(std::span<const SessionRow> rows,
                                   std::span<const SearchingPlayer> players,
                                   const GetGameChoice& choice, const GameSearchContext& context);

}  // namespace qv
