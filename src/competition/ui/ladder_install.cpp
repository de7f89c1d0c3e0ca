#include "competition/ui/ladder_install.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/users.h"
#include "competition/ladder_rows.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_web.h"
#include "competition/ui/ladder_pages.h"
#include "online/front/web_client.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

constexpr int kExperienceGames = 50;
constexpr int kExperienceRating = 1200;
constexpr int kLeaveGamePrompt = 3;

}  // namespace

bool EnoughCreatorExperience() {
  if (IsUnlockAll()) return true;
  int best = 0;
  const int games = OwnOnlineRatedGames(&best);
  return games >= kExperienceGames && best >= kExperienceRating;
}

void InstallLadders() {
  LadderWebRequests& r = TheLadderWebRequests();
  r.ownName = [] { return WebAccountName(); };
  r.loggedIn = [] { return FrontConnectionState() >= kWebLoggedInState; };
  r.now = [] { return CompetitionServerNow(); };
  r.inTournamentArea = [] { return FrontInTournamentArea() != 0; };
  r.showMessage = [](const std::string& text) { ShowCompetitionMessage(text); };
  r.list = [](LadderReply done) {
    TheWebClient().GetLadders(WebAccountName(), DeliverCompetitionAnswer(std::move(done)));
  };
  r.info = [](int id, LadderReply done) {
    TheWebClient().GetLadderInfo(WebAccountName(), id, DeliverCompetitionAnswer(std::move(done)));
  };
  r.join = [](int id, LadderReply done) {
    TheWebClient().JoinLadder(WebAccountName(), id, DeliverCompetitionAnswer(std::move(done)));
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
    CreateSessionThroughFront(LadderGameArgs(ladderId, kMaxSessionPlayers, false), true);
    return true;
  };
  r.create = [](int rp, int length, LadderReply done) {
    const std::string own = WebAccountName();
    TheWebClient().CreateLadder(own, own, rp, length, DeliverCompetitionAnswer(std::move(done)));
  };
}

void RunCreateLadderWizard() {
  if (FrontConnectionState() < kWebLoggedInState) return;
  if (!EnoughCreatorExperience()) {
    ShowCompetitionMessage(
        "You're not experienced enough (50 online rated games played and at least 1200 points) "
        "to create a ladder!");
    return;
  }
  CreateLadderWizard wizard(TheMainFrame());
  wizard.exec();
}

}  // namespace qv
