#include "competition/ui/ladder_install.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/users.h"
#include "competition/ladder_rows.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/ladder_pages.h"
#include "online/front/web_client.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

constexpr int kExperienceGames = 50;
constexpr int kExperienceRating = 1200;
constexpr int kServiceRatingBlocks = 5;
constexpr int kLeaveGamePrompt = 3;
constexpr int kMaxPlayerNumber = 16;

// The host's clock less ours, from the first field of its answers.
std::int64_t& ServerOffset() {
  static std::int64_t offset = 0;
  return offset;
}

WebClient::Callback DeliverLadder(LadderReply done) {
  return [done = std::move(done)](int, const std::string& text) {
    const long long first = std::atoll(text.c_str());
    if (first > 1000000000LL)
      ServerOffset() = first - static_cast<std::int64_t>(std::time(nullptr));
    if (done) done(text);
  };
}

void ShowLadderMessage(const std::string& text) {
  if (const auto& show = TheCompetitionFront().showMessage)
    show(text);
  else
    ShowStatusText(0, text);
}

}  // namespace

bool EnoughCreatorExperience() {
  if (IsUnlockAll()) return true;
  const UserRecord* user = CurrentUserRecord();
  if (user == nullptr) return false;
  int games = 0;
  int best = 0;
  for (int c = 0; c < kServiceRatingBlocks; ++c) {
    const RatingCategory& b = user->onlineRatings[static_cast<std::size_t>(c)];
    games += b.winsAsWhite + b.winsAsBlack + b.lossesAsWhite + b.lossesAsBlack + b.drawsAsWhite +
             b.drawsAsBlack;
    best = std::max(best, b.rating);
  }
  return games >= kExperienceGames && best >= kExperienceRating;
}

void InstallLadders() {
  LadderWebRequests& r = TheLadderWebRequests();
  r.ownName = [] { return WebAccountName(); };
  r.loggedIn = [] { return FrontConnectionState() >= kWebLoggedInState; };
  r.now = [] { return static_cast<std::int64_t>(std::time(nullptr)) + ServerOffset(); };
  r.inTournamentArea = [] { return FrontInTournamentArea() != 0; };
  r.showMessage = [](const std::string& text) { ShowLadderMessage(text); };
  r.list = [](LadderReply done) {
    TheWebClient().GetLadders(WebAccountName(), DeliverLadder(std::move(done)));
  };
  r.info = [](int id, LadderReply done) {
    TheWebClient().GetLadderInfo(WebAccountName(), id, DeliverLadder(std::move(done)));
  };
  r.join = [](int id, LadderReply done) {
    TheWebClient().JoinLadder(WebAccountName(), id, DeliverLadder(std::move(done)));
  };
  // Every member may take the open ladder game; a challenge to one player
  // needs the front's challenge, which is not there yet (that button stays
  // greyed).
  r.challengeAll = [](int ladderId) {
    CompetitionFront& front = TheCompetitionFront();
    if (front.hasActiveOnlineGame && front.hasActiveOnlineGame()) {
      // The prompt asks to leave the running game first.
      if (front.setStatus) front.setStatus(kLeaveGamePrompt, 1);
      if (front.requestRefresh) front.requestRefresh(true);
      return false;
    }
    if (front.leaveOnlineGame) front.leaveOnlineGame();
    if (front.closeDialogs) front.closeDialogs(true);
    if (front.setSpectating) front.setSpectating(false);
    CreateSessionThroughFront(LadderGameArgs(ladderId, kMaxPlayerNumber, false), true);
    return true;
  };
  r.create = [](int rp, int length, LadderReply done) {
    const std::string own = WebAccountName();
    TheWebClient().CreateLadder(own, own, rp, length, DeliverLadder(std::move(done)));
  };
}

void RunCreateLadderWizard() {
  if (FrontConnectionState() < kWebLoggedInState) return;
  if (!EnoughCreatorExperience()) {
    ShowLadderMessage(
        "You're not experienced enough (50 online rated games played and at least 1200 points) "
        "to create a ladder!");
    return;
  }
  CreateLadderWizard wizard(TheMainFrame());
  wizard.exec();
}

}  // namespace qv
