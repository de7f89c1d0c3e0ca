// The online list cache: what the three web directories last sent (a page
// of the players directory, the user's correspondence games, the open
// correspondence challenges), each with its page count, and the
// correspondence game open on the board. Its reply handlers take the web
// client's replies apart with the readers of list_cache_replies.h, replace a
// list or count as a whole and tell the window that shows it through the
// notify hook (the Player List in slot 23, the Competition List in slot
// 22) with the refresh code of what changed. The open game is a copy the
// cache owns, so a refilled list never leaves it dangling. UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "community/list_cache_replies.h"

namespace qv {

inline constexpr int kCompetitionListSlot = 22;
inline constexpr int kPlayerListCacheSlot = 23;

// The refresh codes the handlers send.
enum ListCacheCode : int {
  kRefreshPlayersPage = 160,
  kRefreshPlayersPageCount = 176,
  kRefreshCCGames = 192,
  kRefreshCCChallenges = 208,
  kRefreshCCGamesPageCount = 224,
  kRefreshCCChallengesPageCount = 2560,
};

struct ListCacheHooks {
  // Tells the window in a slot that a list or count changed; empty: nobody.
  std::function<void(int slot, int code)> notify;
  // The correspondence rating a user search found for a connected player.
  std::function<void(const std::string& name, std::uint32_t rating)> setPlayerCCRating;
  // The user's own correspondence statistics: rating, then six counts.
  std::function<void(const std::array<std::int32_t, 7>& statistics)> updateOwnCCStatistics;
};

class OnlineListCache {
 public:
  void SetHooks(ListCacheHooks hooks) { hooks_ = std::move(hooks); }

  const std::vector<WebPlayerEntry>& players() const { return players_; }
  const std::vector<CCGameRecord>& ccGames() const { return ccGames_; }
  const std::vector<CCChallengeRecord>& ccChallenges() const { return ccChallenges_; }
  const WebPlayerEntry* FindPlayerByWebId(std::int32_t id) const;
  const CCChallengeRecord* FindCCChallenge(std::int32_t id) const;

  void ClearPlayers() { players_.clear(); }
  void ClearCCGames() { ccGames_.clear(); }
  void ClearCCChallenges() { ccChallenges_.clear(); }

  // "players", "ccchallanges" or "ccgames" exactly; -1 for any other name.
  int PageCountOf(std::string_view table) const;

  const CCGameRecord* CurrentCCGame() const { return current_ ? &*current_ : nullptr; }
  void SetCurrentCCGame(const CCGameRecord* record);

  // The web client's reply handlers (request serial, reply text).
  void OnPlayersPageCountReply(int serial, const std::string& reply);
  void OnCCGamesPageCountReply(int serial, const std::string& reply);
  void OnCCChallengesPageCountReply(int serial, const std::string& reply);
  void OnPlayersReply(int serial, const std::string& reply);
  void OnUserSearchReply(int serial, const std::string& reply);
  void OnCCGamesReply(int serial, const std::string& reply);
  void OnCCChallengesReply(int serial, const std::string& reply);

 private:
  void Notify(int slot, int code) const;
  void ReadPageCount(const std::string& reply, int& count, int slot, int code);

  ListCacheHooks hooks_;
  std::vector<WebPlayerEntry> players_;
  std::vector<CCGameRecord> ccGames_;
  std::vector<CCChallengeRecord> ccChallenges_;
  int playersPageCount_ = 0;
  int ccGamesPageCount_ = 0;
  int ccChallengesPageCount_ = 0;
  std::optional<CCGameRecord> current_;
};

// The program's one cache (UI thread).
OnlineListCache& TheOnlineListCache();

}  // namespace qv
