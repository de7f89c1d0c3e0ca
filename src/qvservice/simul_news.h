// The web host's news of simultaneous exhibitions: a host's invitation, its
// start, its cancel and its end with the score, each becoming one news item
// of the offline news. The host keeps, per account, the one exhibition it
// announced: an exhibition is started, cancelled or ended only by its own
// host, under its own session id, in that order; an account announces at
// most one exhibition a minute, so the news cannot be flooded. Kept in
// memory (a restarted host forgets exhibitions in progress; their end then
// makes no news). Every call is serialised by the object's own lock; "now"
// is the host's clock in seconds.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "qvservice/web_store.h"

namespace qv {

inline constexpr std::int64_t kSimulNewsInterval = 60;
inline constexpr int kSimulMaxOpponents = 15;

class SimulNews {
 public:
  // Each returns the news item to publish, none when refused.
  std::optional<NewsItem> Create(const std::string& host, std::int64_t simId, int opponents,
                                 std::int64_t now);
  std::optional<NewsItem> Start(const std::string& host, std::int64_t simId, int players,
                                std::int64_t now);
  std::optional<NewsItem> Cancel(const std::string& host, std::int64_t simId, std::int64_t now);
  std::optional<NewsItem> End(const std::string& host, std::int64_t simId, int wins, int draws,
                              int losses, std::int64_t now);

 private:
  struct Exhibition {
    std::int64_t simId = 0;
    int opponents = 0;
    bool started = false;
    std::int64_t announced = 0;
  };
  std::mutex lock_;
  std::map<std::string, Exhibition> open_;
  std::map<std::string, std::int64_t> lastAnnounced_;
};

}  // namespace qv
