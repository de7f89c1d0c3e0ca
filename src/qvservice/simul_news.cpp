/*
 * Turns the stages of a host's simultaneous exhibition into news items, which it hands back to the
 * caller to publish. Create opens the host's entry in open_, Start marks it started, and Cancel or
 * End erases it, so each step is checked against what the one before it left. A step that does not
 * fit returns nothing and changes nothing.
 */
#include "qvservice/simul_news.h"

namespace qv {

namespace {

constexpr const char* kTitle = "Simultaneous exhibition";

NewsItem Item(std::int64_t now, std::string text) {
  NewsItem item;
  item.time = now;
  item.title = kTitle;
  item.text = std::move(text);
  return item;
}

}  // namespace

std::optional<NewsItem> SimulNews::Create(const std::string& host, std::int64_t simId,
                                          int opponents, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  // A session id is any 32-bit number the host's program drew, negative
  // ones too.
  if (host.empty() || opponents < 2 || opponents > kSimulMaxOpponents) return std::nullopt;
  // The interval runs from the last accepted announcement and outlives Cancel and End, which erase
  // only from open_. After one at 1000, another is refused at 1059 and taken at 1060.
  const auto last = lastAnnounced_.find(host);
  if (last != lastAnnounced_.end() && now - last->second < kSimulNewsInterval) return std::nullopt;
  lastAnnounced_[host] = now;
  // A new invitation replaces one its host never started (a program that
  // went without cancelling).
  open_[host] = Exhibition{simId, opponents, false, now};
  return Item(now, host + " invites " + std::to_string(opponents) +
                       " opponents to a simultaneous exhibition.");
}

std::optional<NewsItem> SimulNews::Start(const std::string& host, std::int64_t simId, int players,
                                         std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = open_.find(host);
  if (it == open_.end() || it->second.simId != simId || it->second.started) return std::nullopt;
  // The players counted by the lobby include the host.
  const int opponents = players - 1;
  // An invitation for 5 opponents accepts 3 to 6 players here, that is 2 to 5 opponents.
  if (opponents < 2 || opponents > it->second.opponents) return std::nullopt;
  it->second.started = true;
  // The real turnout replaces the invited number and becomes End's upper bound for the score.
  it->second.opponents = opponents;
  return Item(now, host + "'s simultaneous exhibition against " + std::to_string(opponents) +
                       " opponents has begun.");
}

std::optional<NewsItem> SimulNews::Cancel(const std::string& host, std::int64_t simId,
                                          std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = open_.find(host);
  if (it == open_.end() || it->second.simId != simId || it->second.started) return std::nullopt;
  open_.erase(it);
  return Item(now, host + "'s simultaneous exhibition was cancelled.");
}

std::optional<NewsItem> SimulNews::End(const std::string& host, std::int64_t simId, int wins,
                                       int draws, int losses, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = open_.find(host);
  // The score may fall short of the opponents but not exceed them: with 5 opponents, 3+1+0 passes
  // and 4+1+1 is refused.
  if (it == open_.end() || it->second.simId != simId || !it->second.started || wins < 0 ||
      draws < 0 || losses < 0 || wins + draws + losses > it->second.opponents)
    return std::nullopt;
  open_.erase(it);
  return Item(now, host + " ended a simultaneous exhibition: " + std::to_string(wins) + " won, " +
                       std::to_string(draws) + " drawn, " + std::to_string(losses) + " lost.");
}

}  // namespace qv
