// The replies of the players directory, its page counts and the
// correspondence lists, split on runs of '#'. No value is empty, texts stay
// within their fields, and the groups never outnumber the values. The same
// reply through every handler of the online list cache: page counts stay
// non-negative and every list holds only whole groups.
#include <algorithm>
#include <string>

#include "community/list_cache_replies.h"
#include "community/online_list_cache.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string reply(FuzzText(data, size));
  const auto values = qv::SplitCacheValues(reply);
  for (std::string_view value : values) {
    FuzzCheck(!value.empty());
    FuzzCheck(value.find('#') == std::string_view::npos);
  }
  const auto count = qv::ReadPageCountReply(reply);
  if (count) FuzzCheck(*count >= 0);
  const qv::PlayersReply players = qv::ReadPlayersReply(reply);
  FuzzCheck(players.players.size() * 5 <= values.size());
  for (const qv::WebPlayerEntry& e : players.players) {
    FuzzCheck(e.name.size() <= qv::kCacheNameMax && e.clanName.size() <= qv::kCacheNameMax);
  }
  (void)qv::ReadUserSearchReply(reply);
  if (const auto games = qv::ReadCCGamesReply(reply)) {
    FuzzCheck(7 + games->games.size() * 15 <= values.size());
    for (const qv::CCGameRecord& g : games->games) {
      FuzzCheck(g.opponentName.size() <= qv::kCacheOpponentMax);
    }
  }
  const qv::CCChallengesReply challenges = qv::ReadCCChallengesReply(reply);
  FuzzCheck(challenges.challenges.size() * 12 <= values.size());

  qv::OnlineListCache cache;
  cache.OnPlayersReply(1, "1#a#0# #1200#");
  cache.OnPlayersPageCountReply(1, reply);
  cache.OnCCGamesPageCountReply(2, reply);
  cache.OnCCChallengesPageCountReply(3, reply);
  cache.OnPlayersReply(4, reply);
  cache.OnUserSearchReply(5, reply);
  cache.OnCCGamesReply(6, reply);
  cache.OnCCChallengesReply(7, reply);
  for (const char* table : {"players", "ccgames", "ccchallanges"})
    FuzzCheck(cache.PageCountOf(table) >= 0);
  FuzzCheck(cache.players().size() * 5 <= std::max<std::size_t>(values.size(), 5));
  FuzzCheck(cache.ccGames().size() * 15 + 7 <= std::max<std::size_t>(values.size(), 7));
  FuzzCheck(cache.ccChallenges().size() * 12 <= values.size());
  return 0;
}
