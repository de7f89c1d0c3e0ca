// The replies of the web directories that the online list cache holds: the
// players directory (a page, or a search), the page counts, the user's
// correspondence games and the open correspondence challenges. These
// replies are cut into values at '#', a run of '#' counting as one and
// leading ones skipped, so a reply never yields an empty value. Pure
// readers; the cache applies what they return.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kDirectoryEmpty = -23;
inline constexpr std::size_t kCacheNameMax = 31;
inline constexpr std::size_t kCacheOpponentMax = 99;

struct WebPlayerEntry {
  std::int32_t webId = 0;
  std::string name;
  std::int32_t titleLevel = 0;
  std::string clanName;
  std::uint32_t rating = 0;
};

struct CCGameRecord {
  std::int32_t gameId = 0;
  std::string opponentName;
  std::int32_t opponentColour = 0;  // 16 the opponent has White, 32 Black
  std::int32_t opponentRating = 0;
  std::int32_t ownRating = 0;
  std::int32_t status = 0;
  std::int32_t rated = 0;
  std::array<std::int32_t, 3> timeLeft{};
  std::array<std::int32_t, 3> ownTimeBank{};
  std::array<std::int32_t, 3> opponentTimeBank{};
};

struct CCChallengeRecord {
  std::int32_t challengeId = 0;
  std::string hostName;
  std::int32_t colour = 0;  // 0 White, else Black
  std::int32_t hostRating = 0;
  std::int32_t rated = 0;
  std::array<std::int32_t, 3> timePerMove{};
  std::array<std::int32_t, 3> timeBank{};
};

// The values of a reply, in order.
std::vector<std::string_view> SplitCacheValues(std::string_view reply);
// A value as a number (leading blanks, sign, digits; none gives 0).
int CacheNumber(std::string_view value);

// A page-count reply: the count when it is 0 or more.
std::optional<int> ReadPageCountReply(std::string_view reply);

struct PlayersReply {
  enum class Kind { kError, kEmpty, kList };
  Kind kind = Kind::kError;
  int errorCode = 0;
  std::vector<WebPlayerEntry> players;  // groups of five; a short last group is dropped
};
PlayersReply ReadPlayersReply(std::string_view reply);

// The session controller's own search: the first entry, or nothing for an
// error or a reply of fewer than five values.
std::optional<WebPlayerEntry> ReadUserSearchReply(std::string_view reply);

struct CCGamesReply {
  std::array<std::int32_t, 7> statistics{};  // rating, then six counts
  std::vector<CCGameRecord> games;           // groups of fifteen
};
// Nothing for an error, or for a reply without the seven statistics values.
std::optional<CCGamesReply> ReadCCGamesReply(std::string_view reply);

struct CCChallengesReply {
  bool error = false;                         // the list is emptied all the same
  std::vector<CCChallengeRecord> challenges;  // groups of twelve
};
CCChallengesReply ReadCCChallengesReply(std::string_view reply);

}  // namespace qv
