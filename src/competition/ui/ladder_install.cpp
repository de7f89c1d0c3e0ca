#include "competition/ui/ladder_install.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/users.h"
#include "competition/ladder_rows.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "competition/ui/competition_web.h"
#include "competition/ui/games_page.h"
#include "competition/ui/ladder_pages.h"
#include "online/front/web_client.h"
#include "online/net_menu_interface.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

constexpr int kExperienceGames = 50;
constexpr int kExperienceRating = 1200;
constexpr int kLeaveGamePrompt = 3;

// A ladder game for the opponent (every member when empty): the user leaves
// a game in progress only after the leave question; a waiting game of this
// ladder the user may take is joined; else a new game is made and the
// opponent is challenged to it. True when the Ladder info window may close.
//
// The game is never private: a private game's secret is known to its host
// alone and no challenge carries it, so the challenged player could neither
// take it from the invitation nor find it with his own challenge back. Ladder
// games are held back from the ordinary games list, so only the ladder's
// members see it.
bool ChallengeFromLadder(int ladderId, const std::string& opponent) {
  CompetitionFront& front = TheCompetitionFront();
  if (front.hasActiveOnlineGame && front.hasActiveOnlineGame()) {
    if (front.setStatus) front.setStatus(kLeaveGamePrompt, 1);
    if (front.requestRefresh) front.requestRefresh(true);
    if (front.setPendingAction)
      front.setPendingAction(opponent.empty() ? kPendingChallengeAll : kPendingChallengePlayer);
    return false;
  }
  if (front.leaveOnlineGame) front.leaveOnlineGame();
  const LadderRecord* ladder = TheLadderList().FindById(ladderId);
  if (ladder == nullptr) return false;
  std::vector<SessionRow> listed;
  // A row as the lobby lists it now: one added before the lobby knew its
  // host has no host name until the session changes again.
  const auto current = [&front](const SessionRow& row) {
    std::optional<ListedSession> now =
        front.listedSession ? front.listedSession(row.sessionId) : std::nullopt;
    return now ? now->row : row;
  };
  // Waiting ladder games are held back from the Online Games list.
  if (const GamesPage* games = TheGamesPage()) {
    for (int i = 0; i < games->RowCount(); ++i)
      listed.push_back(current(games->RowAt(i).row));
    for (int i = 0; i < games->HeldCount(); ++i)
      listed.push_back(current(games->HeldAt(i).row));
  }
  const std::optional<std::int32_t> waiting =
      FindWaitingLadderGame(listed, *ladder, WebAccountName(), opponent);
  if (waiting) {
    if (front.startJoinRoom) front.startJoinRoom(*waiting, false, {});
    return true;
  }
  // The challenge goes out once the session is up; a player who left the
  // lobby meanwhile gets none, and the game waits as for every member.
  if (!opponent.empty() && front.challengePlayer) front.challengePlayer(opponent);
  if (front.closeDialogs) front.closeDialogs(true);
  if (front.setSpectating) front.setSpectating(false);
  CreateSessionThroughFront(LadderGameArgs(ladderId, kMaxSessionPlayers, false), true);
  return true;
}

// Each player tells the web host how his ladder game ended; an open Ladder
// info window asks again after the answer, to show the ranking the host
// booked once both reports agree.
void ReportLadderGame(std::int32_t ladderId, const std::string& white, const std::string& black,
                      int result) {
  const std::string text = LadderResultText(result);
  if (text == "*" || text == "?") return;
  TheWebClient().UpdateLadder(ladderId, white, black, text,
                              DeliverCompetitionAnswer([](const std::string&) {
                                if (LadderInfoWindow* info = OpenLadderInfoWindow())
                                  info->Request();
                              }));
}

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
  r.challenge = [](int ladderId, const std::string& opponent) {
    return !opponent.empty() && ChallengeFromLadder(ladderId, opponent);
  };
  r.challengeAll = [](int ladderId) { return ChallengeFromLadder(ladderId, std::string()); };
  // A member in the lobby shows online and may be challenged.
  r.lobbyState = [](const std::string& name) {
    const auto& state = TheCompetitionFront().playerLobbyState;
    return state ? state(name) : -1;
  };
  r.create = [](int rp, int length, LadderReply done) {
    const std::string own = WebAccountName();
    TheWebClient().CreateLadder(own, own, rp, length, DeliverCompetitionAnswer(std::move(done)));
  };
  if (CNetMenuInterface* controller = TheNetMenu())
    controller->Hooks().reportLadderGame = ReportLadderGame;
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
