/*
 * Orders the listed sessions, checks a rating against one, and finds a game for a player's wishes.
 * FindGameForChoice works in stages: it scans the rows for a waiting game, then the players who
 * are searching, and has the user's own search published when neither settles it. Both scans keep
 * a second choice in the less suitable colour and use it only when no entry has the right one. The
 * inputs are left unchanged; the caller acts on the returned result.
 */
#include "competition/session_row.h"

#include <cstring>

#include "online/time_control.h"

namespace qv {

namespace {

// The weights make the tests rank strictly: a private row with nothing else scores 256 and still
// beats a public one with a free seat and spectator room, 16 + 1 = 17.
int SessionRowGroup(const SessionRow& row) {
  int group = 0;
  if (row.isPrivate) group += 256;
  if (row.opponentRating == 0) group += 16;
  if (row.spectators < row.maxSpectators) group += 1;
  return group;
}

int CompareSigned(long long a, long long b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Reduced to -1, 0 or 1 because strncmp may return any int and CompareSessionRows negates the
// order. Upper and lower case count as different.
int CompareNames(const char* a, const char* b) {
  // The fields are fixed arrays: compare within them even when unterminated.
  const int order = std::strncmp(a, b, kSessionRowNameSize);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int RowCategory(const SessionRow& row) {
  return TimeControlCategory(row.flags, row.minutes, static_cast<std::uint32_t>(row.bonus));
}

bool OwnLanRow(const SessionRow& row, const GameSearchContext& context) {
  return std::strncmp(row.hostName, context.ownName.c_str(), kSessionRowNameSize) == 0 &&
         std::strncmp(row.hostAddress, context.ownAddress.c_str(), kSessionRowAddressSize) == 0;
}

bool RowMatchesChoice(const SessionRow& row, const GetGameChoice& choice) {
  const bool rated = (row.flags & kSessionRated) != 0;
  if (rated != (choice.mode == 0)) return false;
  // A wanted variant decides alone here, so the row's time control is not compared with
  // choice.gameType.
  if (choice.variantType != 0) return row.variantType == choice.variantType;
  return RowCategory(row) == choice.gameType;
}

int SearchMinutes(int gameType) {
  switch (gameType) {
    case kCategoryBullet:
      return 1;
    case kCategoryBlitz:
      return 4;
    default:
      return 15;
  }
}

}  // namespace

ListSortState ClickSortColumn(ListSortState state, int column) {
  if (column == state.column) {
    state.ascending = state.ascending ? 0 : 1;
  } else {
    state.column = column;
  }
  return state;
}

int SortImageOfColumn(ListSortState state, int column) {
  if (column != state.column) return 0;
  return state.ascending ? 1 : 2;
}

int CompareSessionRows(const SessionRow& a, const SessionRow& b, ListSortState sort) {
  const int groupA = SessionRowGroup(a);
  const int groupB = SessionRowGroup(b);
  if (groupA != groupB) return groupA > groupB ? -1 : 1;
  int order = 0;
  switch (sort.column) {
    case 0:
      order = CompareNames(a.hostName, b.hostName);
      break;
    case 1:
      order = CompareSigned(a.hostRating, b.hostRating);
      break;
    case 2:
      order = CompareNames(a.opponentName, b.opponentName);
      break;
    case 3:
      order = CompareSigned(a.opponentRating, b.opponentRating);
      break;
    case 4:
      // Compared as signed numbers, so flags with the top bit set sort below those without it.
      order = CompareSigned(static_cast<std::int32_t>(a.flags), static_cast<std::int32_t>(b.flags));
      break;
    case 5:
      order = CompareSigned(a.minutes, b.minutes);
      break;
    default:
      break;
  }
  return sort.ascending ? order : -order;
}

int CheckChallengeRating(const SessionRow& row, const PlayerInfoRecord& own) {
  if (!(row.flags & kSessionRated)) return 1;
  const int category = RowCategory(row);
  // The category indexes entries directly, so it has to lie within that array.
  const int rating = own.entries[static_cast<std::size_t>(category)].rating;
  if (row.flags & kSessionSimul) {
    if (rating < row.minRating) return -1;
    if (rating > row.maxRating) return 1;
    return 0;
  }
  const long long host = row.hostRating;
  // The long long constants keep the sum from overflowing. Exactly 400 points still fits: with an
  // own rating of 1250 a host of 1650 passes and one of 1651 gives -1.
  if (host > rating + 400LL) return -1;
  if (host < rating - 400LL) return 1;
  return 0;
}

GameSearchResult FindGameForChoice(std::span<const SessionRow> rows,
                                   std::span<const SearchingPlayer> players,
                                   const GetGameChoice& choice, const GameSearchContext& context) {
  GameSearchResult result;
  constexpr std::uint32_t kNotForSearch =
      kSessionLadder | kSessionTournament | kSessionSimul | kSessionLesson;
  int fallbackRow = -1;
  int foundRow = -1;
  // Runs from the end, so of several rows that fit equally the last listed one is taken;
  // fallbackRow likewise keeps the first it meets.
  for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
    const SessionRow& row = rows[static_cast<std::size_t>(i)];
    if (row.flags & kNotForSearch) continue;
    if (row.session == context.activeSession) continue;
    if (row.opponentRating != 0) continue;
    // On a LAN the user's own row is known only by name and address, so without an own player
    // every row is passed over.
    if (context.lanMode && (!context.hasOwnPlayer || OwnLanRow(row, context))) continue;
    if (!RowMatchesChoice(row, choice)) continue;
    // The host plays White exactly when the user wants Black.
    if ((row.hostPlaysWhite != 0) == (choice.wantsWhite == 0)) {
      foundRow = i;
      break;
    }
    if (fallbackRow < 0) fallbackRow = i;
  }
  if (foundRow < 0) foundRow = fallbackRow;
  if (foundRow >= 0) {
    result.action = GameSearchResult::Action::kJoinRow;
    result.rowIndex = foundRow;
    result.session = rows[static_cast<std::size_t>(foundRow)].session;
    return result;
  }

  int foundPlayer = -1;
  int fallbackPlayer = -1;
  for (int i = static_cast<int>(players.size()) - 1; i >= 0; --i) {
    const SearchingPlayer& player = players[static_cast<std::size_t>(i)];
    if (player.own || player.name == context.ownName || player.colour == 2) continue;
    if (player.gameType != choice.gameType || player.mode != choice.mode) continue;
    if (player.colour != choice.wantsWhite) {
      foundPlayer = i;
      break;
    }
    if (fallbackPlayer < 0) fallbackPlayer = i;
  }
  if (foundPlayer < 0) foundPlayer = fallbackPlayer;
  // Of two players who search for the same, the one whose name sorts lower
  // creates the game; the other finds it on his next search.
  if (foundPlayer >= 0 && players[static_cast<std::size_t>(foundPlayer)].name < context.ownName) {
    result.action = GameSearchResult::Action::kCreate;
    CreateSessionArgs& args = result.create;
    args.maxPlayers = 2;
    // Two seats go to the players: a maxPlayerNumber of 16 leaves 14 for spectators.
    args.spectatorLimit = context.maxPlayerNumber - 2;
    args.isPrivate = false;
    args.flags = (choice.mode == 0 ? kSessionRated : 0) + kKindMinutesPerGame;
    args.hostPlaysWhite = choice.wantsWhite ? 1 : 0;
    args.minutes = SearchMinutes(choice.gameType);
    return result;
  }
  // Reached also when a fitting player was found but the name comparison did not let the user
  // create the game.
  result.action = GameSearchResult::Action::kPublishSearch;
  return result;
}

}  // namespace qv
