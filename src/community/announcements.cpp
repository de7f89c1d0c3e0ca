/*
 * Parses a getnews reply into announcements, merges them into the board's stored list and decides
 * what a fired repeat timer does. The reply is read field by field through one reader, so the read
 * order must match the field order. Parsing finishes before the board is touched, which is why a
 * reply that breaks off halfway leaves the list and request time alone.
 */
#include "community/announcements.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "community/reply_reading.h"

namespace qv {

namespace {

bool ReadAnnouncement(HashFieldReader& reader, int serverTime, Announcement& out) {
  int expiry = 0;
  if (!reader.NextNumber(out.id) || !reader.Next(out.title) || !reader.Next(out.text) ||
      !reader.NextNumber(expiry) || !reader.NextNumber(out.repeatMinutes)) {
    return false;
  }
  CutToField(out.title, kAnnouncementTitleMax);
  // Expiry becomes a duration on the server's clock, so the local clock need not agree with it:
  // expiry 1000 at server time 400 gives 600, and a negative value means already expired.
  out.expiresIn = static_cast<std::int64_t>(expiry) - serverTime;
  return true;
}

bool ReadGroups(HashFieldReader& reader, int serverTime, std::vector<Announcement>& out) {
  int count = 0;
  if (!reader.NextNumber(count)) return false;
  for (int i = 0; i < count; ++i) {
    Announcement announcement;
    if (!ReadAnnouncement(reader, serverTime, announcement)) return false;
    out.push_back(std::move(announcement));
  }
  return true;
}

}  // namespace

std::optional<NewsReply> ReadNewsReply(std::string_view reply) {
  HashFieldReader reader(reply, kAnnouncementTextMax);
  NewsReply news;
  if (!reader.NextNumber(news.serverTime) || news.serverTime < 0) return std::nullopt;
  if (!reader.NextNumber(news.playerStatus)) return std::nullopt;
  if (!ReadGroups(reader, news.serverTime, news.added)) return std::nullopt;
  if (!ReadGroups(reader, news.serverTime, news.changed)) return std::nullopt;
  return news;
}

std::optional<int> AnnouncementRepeatMs(int repeatMinutes) {
  if (repeatMinutes <= 0) return std::nullopt;
  // Widened first because 35792 minutes is 2147520000 ms, just past the int maximum.
  const std::int64_t ms = static_cast<std::int64_t>(repeatMinutes) * 60000;
  return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

std::vector<Announcement> AnnouncementBoard::ApplyReply(std::string_view reply,
                                                        std::int64_t localNow) {
  std::vector<Announcement> shown;
  std::optional<NewsReply> news = ReadNewsReply(reply);
  if (!news) return shown;
  lastRequestTime_ = news->serverTime;
  for (Announcement& added : news->added) {
    added.receivedAt = localNow;
    items_.push_back(added);
    shown.push_back(std::move(added));
  }
  for (Announcement& changed : news->changed) {
    changed.receivedAt = localNow;
    const auto old = std::find_if(items_.begin(), items_.end(),
                                  [&](const Announcement& a) { return a.id == changed.id; });
    // Erasing before the expiry test lets an expired change delete the stored announcement; a
    // change with an unknown id is simply appended.
    if (old != items_.end()) items_.erase(old);
    if (changed.expiresIn > 0) {
      items_.push_back(changed);
      shown.push_back(std::move(changed));
    }
  }
  return shown;
}

AnnouncementBoard::TimerResult AnnouncementBoard::OnTimer(int timerId, std::int64_t localNow) {
  TimerResult result;
  const std::int64_t id = static_cast<std::int64_t>(timerId) - kAnnouncementTimerBase;
  const auto it =
      std::find_if(items_.begin(), items_.end(), [&](const Announcement& a) { return a.id == id; });
  if (it == items_.end()) return result;
  // The bound is inclusive: received at 1000 with 600 left, it still shows at 1600 and goes at
  // 1601. Showing again leaves receivedAt alone, so repeats don't extend its life.
  if (localNow - it->receivedAt <= it->expiresIn) {
    result.action = TimerResult::Action::kShowAgain;
    result.announcement = *it;
  } else {
    items_.erase(it);
    result.action = TimerResult::Action::kRemoved;
  }
  return result;
}

}  // namespace qv
