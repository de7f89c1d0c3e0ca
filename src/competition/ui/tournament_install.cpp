#include "competition/ui/tournament_install.h"

#include <strings.h>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/users.h"
#include "competition/tournament_rows.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "competition/ui/competition_web.h"
#include "competition/ui/games_page.h"
#include "competition/ui/ladder_install.h"
#include "competition/ui/tournament_pages.h"
#include "online/front/web_client.h"
#include "online/net_menu_interface.h"
#include "online/time_control.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

constexpr int kPasswordMax = 16;
constexpr int kNextGameRetryMs = 5000;
// The question whether to leave the tournament area once its games are over.
constexpr int kNoMoreTournamentGamesPrompt = 94;
constexpr int kNoMoreGamesPriority = 8;
// A tournament game's session: rated, tournament, two players.
constexpr std::uint32_t kTournamentGameFlags = 0x902;

struct WatchState {
  bool askedSinceLogin = false;
  // The latest registered tournament's start the next game was asked at.
  std::int64_t askedAtStart = 0;
  // "Join game" moved to the tournament area and goes on when it is there.
  bool joinInArea = false;
  // The tournament of the last next-game answer; it outlives the watched
  // match, which is emptied before each question and once a result is sent.
  std::int32_t watchedTournament = 0;
};

// The GUI thread's alone, like every window of the room.
WatchState& Watch() {
  static WatchState state;
  return state;
}

std::int64_t HostNow() {
  return CompetitionServerNow();
}

WebClient::Callback Deliver(TournamentReply done) {
  return DeliverCompetitionAnswer(std::move(done));
}

void Notice(const std::string& text) {
  if (!text.empty()) ShowCompetitionMessage(text);
}

void Refresh() {
  if (const auto& refresh = TheCompetitionFront().requestRefresh) refresh(true);
}

bool AskPassword(std::string& password) {
  QDialog box(TheMainFrame());
  box.setObjectName("insertPassword");
  box.setWindowTitle("Insert password");
  auto* layout = new QVBoxLayout(&box);
  auto* text = new QLabel(
      "You are trying to join a private tournament. Insert the password in order to continue.",
      &box);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* edit = new QLineEdit(&box);
  edit->setObjectName("control5449");
  edit->setMaxLength(kPasswordMax);
  edit->setEchoMode(QLineEdit::Password);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(buttons);
  if (box.exec() != QDialog::Accepted) return false;
  password = edit->text().left(kPasswordMax).toStdString();
  return true;
}

// White's waiting game of the scheduled match on the Online Games page,
// each row as the lobby lists it now: a row added before the lobby knew its
// host has no host name until the session changes again.
std::optional<SessionRow> WhiteSession() {
  const ScheduledMatchState& m = TheScheduledMatch();
  GamesPage* games = TheGamesPage();
  if (games == nullptr || m.whiteName.empty()) return std::nullopt;
  const auto& listedNow = TheCompetitionFront().listedSession;
  for (int i = 0; i < games->RowCount(); ++i) {
    const SessionRow& shown = games->RowAt(i).row;
    const std::optional<ListedSession> now = listedNow ? listedNow(shown.sessionId) : std::nullopt;
    const SessionRow& row = now ? now->row : shown;
    if ((row.flags & kSessionTournament) != 0 && row.competitionId == m.tournamentId &&
        strcasecmp(row.hostName, m.whiteName.c_str()) == 0)
      return row;
  }
  return std::nullopt;
}

void JoinWhiteSession() {
  const std::optional<SessionRow> row = WhiteSession();
  if (!row) return;
  // The front finds the session to join by the session's own id, not by
  // the lobby's id of its room.
  if (const auto& join = TheCompetitionFront().startJoinRoom) join(row->session, false, "");
}

int WaitMinutes() {
  const ScheduledMatchState& m = TheScheduledMatch();
  const TournamentRecord* t = TheTournamentList().FindById(m.tournamentId);
  return TournamentWaitMinutes(m.tournamentId != 0, t != nullptr, t ? t->timeType : 0,
                               t ? t->minutesPerGame : 0);
}

std::string WatchMessageText(int message) {
  const ScheduledMatchState& m = TheScheduledMatch();
  if (message >= kMatchIn10Minutes && message <= kMatchStarts) {
    if (m.joined) return std::string();
    const TournamentRecord* t = TheTournamentList().FindById(m.tournamentId);
    if (t == nullptr) return std::string();
    return TournamentMatchText(message, m, t->hostName, WaitMinutes());
  }
  if (message == kMatchWaitingMinutes) {
    const TournamentRecord* t = TheTournamentList().FindById(m.tournamentId);
    return TournamentMatchText(message, m, t ? t->hostName : std::string(), WaitMinutes());
  }
  return TournamentMatchMessageText(message);
}

// The watch's messages that ask to go to the tournament area.
bool IsAreaQuestion(int message) {
  return (message >= kMatchIn10Minutes && message <= kMatchStarts) || message == kMatchInProgress;
}

}  // namespace

void RequestNextTournamentGame() {
  ScheduledMatchState& m = TheScheduledMatch();
  m = AskingAgain(m);
  if (FrontConnectionState() < kWebLoggedInState) return;
  TheWebClient().GetNextGame(
      WebAccountName(), -1, Deliver([](const std::string& answer) {
        const NextGameOutcome outcome = TakeNextGame(TheScheduledMatch(), answer, WebAccountName());
        const bool over = FollowWatchedTournament(Watch().watchedTournament, answer);
        // The host's "retry": asked again a little later, never in a loop
        // with its answers.
        if (outcome == NextGameOutcome::kAskAgain)
          QTimer::singleShot(kNextGameRetryMs, [] { RequestNextTournamentGame(); });
        // The tournament played out: the area has nothing more for the user.
        if (over && FrontInTournamentArea() != 0) {
          if (const auto& set = TheCompetitionFront().setStatus)
            set(kNoMoreTournamentGamesPrompt, kNoMoreGamesPriority);
          Refresh();
        }
      }));
}

void ReportTournamentGame(std::int32_t tournamentId, int result, bool localWhite) {
  ScheduledMatchState& m = TheScheduledMatch();
  if (tournamentId != m.tournamentId || m.tournamentId == 0) return;
  TheWebClient().SendTournamentResult(WebAccountName(), m.tournamentId, m.round, m.whiteName,
                                      m.blackName, TournamentResultToReport(result, localWhite),
                                      Deliver([](const std::string& answer) {
                                        // Answered: the next game is asked for; a refusal changes
                                        // nothing.
                                        if (std::atoi(answer.c_str()) >= 0)
                                          RequestNextTournamentGame();
                                      }));
  m = ScheduledMatchState{};
}

void JoinTournamentGame() {
  ScheduledMatchState& m = TheScheduledMatch();
  CompetitionFront& front = TheCompetitionFront();
  const bool ready = front.readyForOnlinePlay && front.readyForOnlinePlay();
  int refusal = CheckJoinTournamentGame(m, ready);
  if (refusal == 0 && TheTournamentList().FindById(m.tournamentId) == nullptr) refusal = 132;
  if (refusal != 0) {
    Notice(TournamentMatchMessageText(refusal));
    Refresh();
    return;
  }
  // The game is played in the tournament area, where the other player
  // looks for White's session.
  if (FrontInTournamentArea() == 0 && front.enterTournamentArea) {
    Watch().joinInArea = front.enterTournamentArea();
    Refresh();
    return;
  }
  m.joined = true;
  // The host's record of who came decides an absence: said first.
  TheWebClient().SendTournamentGameStart(WebAccountName(), m.tournamentId, m.round, m.whiteName,
                                         m.blackName, 0, Deliver(nullptr));
  if (strcasecmp(m.blackName.c_str(), WebAccountName().c_str()) == 0) {
    if (!WhiteSession()) {
      Notice("Your opponent is not here yet: you join his game as soon as he opens it.");
      Refresh();
      return;
    }
    JoinWhiteSession();
    return;
  }
  if (front.setSpectating) front.setSpectating(false);
  const TournamentRecord* t = TheTournamentList().FindById(m.tournamentId);
  CreateSessionArgs args;
  args.maxPlayers = 2;
  args.spectatorLimit = kMaxSessionPlayers - 2;
  args.flags = kTournamentGameFlags;
  args.hostPlaysWhite = 1;
  args.minutes = t->minutesPerGame;
  args.chatMode = 1;
  args.competitionId = m.tournamentId;
  args.port = 18900;
  CreateSessionThroughFront(args, true);
}

void ContinueTournamentGameJoin() {
  if (!std::exchange(Watch().joinInArea, false)) return;
  const ScheduledMatchState& m = TheScheduledMatch();
  if (FrontInTournamentArea() != 0 && m.tournamentId != 0 && !m.joined) JoinTournamentGame();
}

void WatchTournamentMatch() {
  const int state = FrontConnectionState();
  if (state < kWebLoggedInState) {
    // Logged out: the next log-in asks again from nothing.
    if (Watch().askedSinceLogin) {
      Watch().askedSinceLogin = false;
      Watch().watchedTournament = 0;
      TheScheduledMatch() = ScheduledMatchState{};
      CloseTournamentInfoWindow();
      TakeTournamentsReply("0#0#0#");  // the list emptied, the page with it
    }
    return;
  }
  // The web host answers once its own log-in is through.
  if (!Watch().askedSinceLogin && !TheWebClient().HasSessionToken()) return;
  if (!Watch().askedSinceLogin) {
    Watch().askedSinceLogin = true;
    Watch().askedAtStart = 0;
    if (const auto& list = TheTournamentWebRequests().list)
      list([](const std::string& answer) { TakeTournamentsReply(answer); });
    RequestNextTournamentGame();
  }
  // A tournament joined before its start has no game for the user until the
  // host pairs it at the start: asked again once the start has come.
  if (TheScheduledMatch().tournamentId == 0) {
    const std::int64_t start =
        ReachedRegisteredStart(TheTournamentList(), HostNow(), Watch().askedAtStart);
    if (start != 0) {
      Watch().askedAtStart = start;
      RequestNextTournamentGame();
    }
  }
  StepTournamentWatch();
}

void StepTournamentWatch() {
  CompetitionFront& front = TheCompetitionFront();
  const int state = FrontConnectionState();
  MatchWatchInputs in;
  in.now = HostNow();
  in.connectionState = state;
  in.haveTournaments = TheTournamentList().Count() > 0;
  in.commandPending = FrontPendingCommand() != 0;
  in.inArea = FrontInTournamentArea() != 0;
  in.waitMinutes = WaitMinutes();
  in.gameRunning = front.hasActiveOnlineGame && front.hasActiveOnlineGame();
  in.spectating = front.isSpectating && front.isSpectating();
  in.resumePending = front.resumePending && front.resumePending();
  in.whiteSessionListed = WhiteSession().has_value();
  in.readyForOnlinePlay = front.readyForOnlinePlay && front.readyForOnlinePlay();
  in.promptMessage = front.promptMessage ? front.promptMessage() : 0;
  MatchWatchActions act;
  act.showMessage = [](int message, int priority) {
    const std::string text = WatchMessageText(message);
    if (text.empty()) return false;
    // Every message of the watch goes through the status prompt, under its
    // priority: the reminders and the game in progress ask whether to go to
    // the area (or, at the start inside it, to the board); the rest only
    // tell.
    const CompetitionFront& front = TheCompetitionFront();
    const auto& raise =
        IsAreaQuestion(message) ? front.askTournamentQuestion : front.showTournamentNotice;
    if (raise) return raise(message, text, priority);
    Notice(text);
    return true;
  };
  act.requestRefresh = [] { Refresh(); };
  act.requestNextGame = [] { RequestNextTournamentGame(); };
  act.leaveOnlineGame = [] {
    if (const auto& leave = TheCompetitionFront().leaveOnlineGame) leave();
  };
  act.setStatus = [](int status, int priority) {
    if (const auto& set = TheCompetitionFront().setStatus) set(status, priority);
  };
  act.joinWhiteSession = [] { JoinWhiteSession(); };
  WatchScheduledMatch(TheScheduledMatch(), in, act);
}

void InstallOnlineTournaments() {
  TournamentWebRequests& r = TheTournamentWebRequests();
  r.ownName = [] { return WebAccountName(); };
  r.loggedIn = [] { return FrontConnectionState() >= kWebLoggedInState; };
  r.now = [] { return HostNow(); };
  r.ownRatings = [] { return CurrentOnlineRatings(); };
  r.unlockAll = [] { return IsUnlockAll(); };
  r.inTournamentArea = [] { return FrontInTournamentArea() != 0; };
  r.currentLobbyIndex = [] {
    const auto& index = TheCompetitionFront().currentLobbyIndex;
    return index ? index() : 0;
  };
  r.showMessage = [](const std::string& text) { Notice(text); };
  r.ask = [](const std::string& text) {
    return QMessageBox::question(TheMainFrame(), "Tournament", QString::fromStdString(text)) ==
           QMessageBox::Yes;
  };
  r.askPassword = [](std::string& password) { return AskPassword(password); };
  r.list = [](TournamentReply done) {
    TheWebClient().GetTournaments(WebAccountName(), Deliver(std::move(done)));
  };
  r.players = [](int id, TournamentReply done) {
    TheWebClient().GetTournamentPlayers(WebAccountName(), id, Deliver(std::move(done)));
  };
  r.schedule = [](int id, TournamentReply done) {
    TheWebClient().GetTournamentSchedule(WebAccountName(), id, Deliver(std::move(done)));
  };
  // The password travels in the POST body, and only for a private one.
  r.join = [](int id, const std::string& password, TournamentReply done) {
    TheWebClient().JoinTournament(WebAccountName(), id, password, Deliver(std::move(done)));
  };
  r.create = [](const TournamentCreateRequest& c, TournamentReply done) {
    const std::string own = WebAccountName();
    TheWebClient().CreateTournament(
        own, own, c.type, c.timeType, c.minutesPerGame, static_cast<int>(c.startDelay), c.minRating,
        c.maxRating, c.slots, c.requestedLobby, c.password, Deliver(std::move(done)));
  };
  r.requestNextGame = [] { RequestNextTournamentGame(); };
  r.joinGame = [] { JoinTournamentGame(); };
  if (CNetMenuInterface* controller = TheNetMenu()) {
    controller->Hooks().watchScheduledMatch = [] { WatchTournamentMatch(); };
    controller->Hooks().reportTournamentGame = [](std::int32_t id, int result, bool white) {
      ReportTournamentGame(id, result, white);
    };
  }
}

void RunCreateTournamentWizard() {
  if (FrontConnectionState() < kWebLoggedInState) return;
  if (!EnoughCreatorExperience()) {
    Notice(TournamentCreateAnswerText(-16));
    return;
  }
  CreateTournamentWizard wizard(TheMainFrame());
  wizard.exec();
}

}  // namespace qv
