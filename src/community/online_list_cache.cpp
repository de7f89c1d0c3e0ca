/*
 * Applies each directory reply in the same order: a reader parses it, the held list or count is
 * replaced, then the hooks are called. A hook that looks into the cache therefore finds the new
 * data. What a bad reply does differs by handler: most leave the old data and stay silent, while
 * the challenges handler empties its list and notifies.
 */
#include "community/online_list_cache.h"

#include <algorithm>

namespace qv {

// The pointer goes into the held list, so it must not be kept across a clear or the next players
// reply.
const WebPlayerEntry* OnlineListCache::FindPlayerByWebId(std::int32_t id) const {
  const auto it = std::find_if(players_.begin(), players_.end(),
                               [id](const WebPlayerEntry& e) { return e.webId == id; });
  return it != players_.end() ? &*it : nullptr;
}

const CCChallengeRecord* OnlineListCache::FindCCChallenge(std::int32_t id) const {
  const auto it = std::find_if(ccChallenges_.begin(), ccChallenges_.end(),
                               [id](const CCChallengeRecord& c) { return c.challengeId == id; });
  return it != ccChallenges_.end() ? &*it : nullptr;
}

int OnlineListCache::PageCountOf(std::string_view table) const {
  if (table == "players") return playersPageCount_;
  if (table == "ccchallanges") return ccChallengesPageCount_;
  if (table == "ccgames") return ccGamesPageCount_;
  return -1;
}

// Null drops the held game, which also ends the life of a pointer got earlier from CurrentCCGame.
void OnlineListCache::SetCurrentCCGame(const CCGameRecord* record) {
  if (record == nullptr) {
    current_.reset();
  } else {
    current_ = *record;
  }
}

void OnlineListCache::Notify(int slot, int code) const {
  // Calling an empty std::function throws, so an unset hook is skipped.
  if (hooks_.notify) hooks_.notify(slot, code);
}

// count is a reference to the member the calling handler picks; an error reply leaves it unchanged
// and sends no code.
void OnlineListCache::ReadPageCount(const std::string& reply, int& count, int slot, int code) {
  const std::optional<int> read = ReadPageCountReply(reply);
  if (!read) return;
  count = *read;
  Notify(slot, code);
}

void OnlineListCache::OnPlayersPageCountReply(int, const std::string& reply) {
  ReadPageCount(reply, playersPageCount_, kPlayerListCacheSlot, kRefreshPlayersPageCount);
}

void OnlineListCache::OnCCGamesPageCountReply(int, const std::string& reply) {
  ReadPageCount(reply, ccGamesPageCount_, kCompetitionListSlot, kRefreshCCGamesPageCount);
}

void OnlineListCache::OnCCChallengesPageCountReply(int, const std::string& reply) {
  ReadPageCount(reply, ccChallengesPageCount_, kCompetitionListSlot, kRefreshCCChallengesPageCount);
}

void OnlineListCache::OnPlayersReply(int, const std::string& reply) {
  PlayersReply read = ReadPlayersReply(reply);
  switch (read.kind) {
    case PlayersReply::Kind::kError:
      // An error leaves the page on show as it was, without a notice.
      return;
    case PlayersReply::Kind::kEmpty:
      players_.clear();
      // An empty directory sends two codes: this one first, then the page code after the switch.
      Notify(kPlayerListCacheSlot, kRefreshPlayersPageCount);
      break;
    case PlayersReply::Kind::kList:
      players_ = std::move(read.players);
      break;
  }
  Notify(kPlayerListCacheSlot, kRefreshPlayersPage);
}

void OnlineListCache::OnUserSearchReply(int, const std::string& reply) {
  const std::optional<WebPlayerEntry> entry = ReadUserSearchReply(reply);
  // The result of a search goes to the hook alone; the page held in players_ is not touched.
  if (entry && hooks_.setPlayerCCRating) hooks_.setPlayerCCRating(entry->name, entry->rating);
}

void OnlineListCache::OnCCGamesReply(int, const std::string& reply) {
  std::optional<CCGamesReply> read = ReadCCGamesReply(reply);
  if (!read) return;
  // Only the games are moved out, so read->statistics is still whole for the hook below.
  ccGames_ = std::move(read->games);
  if (hooks_.updateOwnCCStatistics) hooks_.updateOwnCCStatistics(read->statistics);
  Notify(kCompetitionListSlot, kRefreshCCGames);
}

void OnlineListCache::OnCCChallengesReply(int, const std::string& reply) {
  CCChallengesReply read = ReadCCChallengesReply(reply);
  // An error reply comes with no challenges, so this assignment empties the list without a test of
  // the error flag.
  ccChallenges_ = std::move(read.challenges);
  Notify(kCompetitionListSlot, kRefreshCCChallenges);
}

OnlineListCache& TheOnlineListCache() {
  // Built on the first call and kept until the program ends, so the reference stays good in
  // between.
  static OnlineListCache cache;
  return cache;
}

}  // namespace qv
