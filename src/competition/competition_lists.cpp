/*
 * Turns remaining times into text, sorts tournaments into rating categories, checks whether the
 * own player may join one, and finds the latest registered start reached; nothing here changes a
 * list.
 */
#include "competition/competition_lists.h"

#include <cstdio>

namespace qv {

// Units compare strictly, so exactly 86400 seconds gives "25 hours" and 90000 gives "2 days"; zero
// left still gives "1 minutes".
std::string FormatTimeRemaining(std::int64_t now, std::int64_t end) {
  const std::int64_t left = end - now;
  if (left < 0) return {};
  char text[48];
  if (left > 86400) {
    std::snprintf(text, sizeof text, "%lld days", static_cast<long long>(left / 86400 + 1));
  } else if (left > 3600) {
    std::snprintf(text, sizeof text, "%lld hours", static_cast<long long>(left / 3600 + 1));
  } else {
    std::snprintf(text, sizeof text, "%lld minutes", static_cast<long long>(left / 60 + 1));
  }
  return text;
}

int TournamentCategory(int minutesPerGame) {
  if (minutesPerGame <= 2) return 0;
  if (minutesPerGame <= 10) return 1;
  return 2;
}

bool CanJoinTournament(const TournamentRecord* record, const OwnRatings& own) {
  if (record == nullptr) return false;
  const int rating = own.rating[TournamentCategory(record->minutesPerGame)];
  return !record->registered && rating > record->minRating && rating < record->maxRating &&
         record->status == 0;
}

std::int64_t ReachedRegisteredStart(CTournamentList& list, std::int64_t now, std::int64_t after) {
  std::int64_t latest = 0;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TournamentRecord* t = list.GetAt(i);
    const std::int64_t start = t->startTime;
    // Strictly after `after`: passing the last returned start back in reports that start only
    // once.
    if (t->registered && (t->status == 0 || t->status == 2) && start <= now && start > after &&
        start > latest)
      latest = start;
  }
  return latest;
}

}  // namespace qv
