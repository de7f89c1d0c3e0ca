// Lobby announcements: notices the web host publishes with an expiry time
// and a repeat interval. `ReadNewsReply` takes a getnews reply apart (pure);
// `AnnouncementBoard` keeps the stored announcements, merges a reply into
// them and answers the repeat timers. The lobby chat window prints what the
// board hands back and arms the timers it names. Times are seconds: the
// server's in the reply, the local clock for receipt and expiry. UI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kAnnouncementTimerBase = 100;
inline constexpr std::size_t kAnnouncementTitleMax = 255;
inline constexpr int kAnnouncementTextMax = 4095;

struct Announcement {
  int id = 0;
  int repeatMinutes = 0;       // 0 or less: shown once
  std::int64_t expiresIn = 0;  // seconds after receipt
  std::int64_t receivedAt = 0;
  std::string title;
  std::string text;
};

struct NewsReply {
  int serverTime = 0;
  int playerStatus = 0;
  std::vector<Announcement> added;    // receivedAt left 0
  std::vector<Announcement> changed;  // receivedAt left 0
};

// A whole getnews reply, or nothing when it is an error (first field missing
// or negative) or ends before its last announcement.
std::optional<NewsReply> ReadNewsReply(std::string_view reply);

// The repeat timer's interval in milliseconds, nothing for an announcement
// shown once; long intervals are held at the longest a timer takes.
std::optional<int> AnnouncementRepeatMs(int repeatMinutes);

class AnnouncementBoard {
 public:
  // Merges a reply received at localNow (seconds): new announcements are
  // appended and shown, also when already expired; a changed one replaces
  // the stored one of its id and is shown unless it has expired. The last
  // request time moves to the reply's server time only for a whole reply;
  // a broken one changes nothing, so the next request asks again. Returns
  // the announcements to show, in order; each is also the one whose timer
  // is armed anew.
  std::vector<Announcement> ApplyReply(std::string_view reply, std::int64_t localNow);

  struct TimerResult {
    enum class Action { kNone, kShowAgain, kRemoved };
    Action action = Action::kNone;
    Announcement announcement;  // for kShowAgain
  };
  // Timer timerId fired: its announcement is shown again while not expired
  // (and its timer re-armed), otherwise removed (no timer).
  TimerResult OnTimer(int timerId, std::int64_t localNow);

  int lastRequestTime() const { return lastRequestTime_; }
  const std::vector<Announcement>& items() const { return items_; }

 private:
  std::vector<Announcement> items_;
  int lastRequestTime_ = 0;
};

}  // namespace qv
