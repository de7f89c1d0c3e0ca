// The replies of the players directory, its page counts and the
// correspondence lists, split on runs of '#'. No value is empty, texts stay
// within their fields, and the groups never outnumber the values.
#include <string>

#include "community/list_cache_replies.h"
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
  return 0;
}
