/*
 * Keeps one clock offset for the process: the callback from DeliverCompetitionAnswer sets it, and
 * CompetitionServerNow adds it to the local time. Until an answer has brought a time, the offset
 * is 0 and the local clock is returned.
 */
#include "competition/ui/competition_web.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/users.h"
#include "competition/ui/competition_front.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

// The host's clock less ours.
std::int64_t& ServerOffset() {
  static std::int64_t offset = 0;
  return offset;
}

}  // namespace

std::int64_t CompetitionServerNow() {
  return static_cast<std::int64_t>(std::time(nullptr)) + ServerOffset();
}

WebClient::Callback DeliverCompetitionAnswer(std::function<void(const std::string&)> done) {
  return [done = std::move(done)](int, const std::string& text) {
    const long long first = std::atoll(text.c_str());
    // Text without a leading number reads as 0, so it leaves the offset alone.
    if (first > 1000000000LL)
      ServerOffset() = first - static_cast<std::int64_t>(std::time(nullptr));
    if (done) done(text);
  };
}

int OwnOnlineRatedGames(int* bestRating) {
  constexpr int kServiceRatingBlocks = 5;
  const UserRecord* user = CurrentUserRecord();
  int games = 0;
  int best = 0;
  // Without a user record the loop is skipped, giving 0 games and a best rating of 0.
  for (int c = 0; user != nullptr && c < kServiceRatingBlocks; ++c) {
    const RatingCategory& b = user->onlineRatings[static_cast<std::size_t>(c)];
    games += b.winsAsWhite + b.winsAsBlack + b.lossesAsWhite + b.lossesAsBlack + b.drawsAsWhite +
             b.drawsAsBlack;
    best = std::max(best, b.rating);
  }
  if (bestRating != nullptr) *bestRating = best;
  return games;
}

void ShowCompetitionMessage(const std::string& text) {
  if (const auto& show = TheCompetitionFront().showMessage)
    show(text);
  else
    ShowStatusText(0, text);
}

}  // namespace qv
