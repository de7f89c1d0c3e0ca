/*
 * Keeps the tab bar, the page requests, the two count labels and the blinking icon in step. A
 * click or a call changes the page through SelectTab, which records the tab, asks for its list and
 * recounts; a lobby switch sets the tab itself. Two timers run as long as the window lives, one
 * asking the current page again, the other alternating the icon. News from the rest of the program
 * enters through event() and goes on to the pages. The functions at the end manage the one window
 * through a QPointer, which turns null by itself if the owner deletes the window.
 */
#include "competition/ui/competition_list.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/text_table.h"
#include "board/panels/panel_hooks.h"
#include "competition/ui/cc_pages.h"
#include "competition/ui/clan_pages.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_pictures.h"
#include "competition/ui/games_page.h"
#include "competition/ui/ladder_pages.h"
#include "competition/ui/tournament_install.h"
#include "competition/ui/tournament_pages.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kColumnsSection = "onlineroom";
constexpr const char* kGamesColumnsKey = "gamelist_tabs_width";
constexpr int kBlinkMs = 1000;
// The timer steps more often than lists are asked for: after a refresh, the steps about 5 and 10
// seconds later do nothing and the one at 15 seconds or just after asks again.
constexpr int kRefreshTimerMs = 5000;
constexpr std::uint32_t kRefreshEveryMs = 15000;

// The GUI thread's alone (checked in the check build).
QPointer<CompetitionListWindow>& OpenCompetitionList() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<CompetitionListWindow> window;
  return window;
}

// The table's text is itself the format and has to take one int. A result longer than 95 bytes is
// cut.
QString CountText(int id, int count) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), count);
  return QString::fromUtf8(buffer);
}

}  // namespace

CompetitionListWindow::CompetitionListWindow(bool serviceMode, QWidget* parent)
    : QWidget(parent, Qt::Tool), serviceMode_(serviceMode) {
  setObjectName("competitionList");
  setWindowTitle("Competition List");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 5, 2, 5);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("control%1").arg(kTabControl));
  games_ = new GamesPage(serviceMode, tabs_);
  tabs_->addTab(
      games_, serviceMode ? QStringLiteral("Online Games") : QString::fromStdString(LoadText(585)));
  // The order of the addTab calls is the numbering that RequestTab, UpdateCounts and the lobby
  // switch rely on: 1 and 2 correspondence, 3 tournaments, 4 ladders, 5 league. On a LAN these
  // page pointers stay null, which is why they are tested before use.
  if (serviceMode) {
    ccGames_ = new CCGamesPage(tabs_);
    tabs_->addTab(ccGames_, "CC Games");
    ccChallenges_ = new CCChallengesPage(tabs_);
    tabs_->addTab(ccChallenges_, "CC Challenges");
    // An accepted challenge leaves one list for the other.
    ccChallenges_->changed = [this] { ccGames_->Request(); };
    tournaments_ = new TournamentsPage(tabs_);
    tabs_->addTab(tournaments_, QString::fromStdString(LoadText(59527)));
    ladders_ = new LaddersPage(tabs_);
    tabs_->addTab(ladders_, QString::fromStdString(LoadText(1229)));
    league_ = new LeaguePage(tabs_);
    tabs_->addTab(league_, QString::fromStdString(LoadText(59628)));
  }
  layout->addWidget(tabs_, 1);
  auto* counts = new QHBoxLayout;
  inProgress_ = new QLabel(this);
  inProgress_->setObjectName(QStringLiteral("control%1").arg(kInProgressLabel));
  openGames_ = new QLabel(this);
  openGames_->setObjectName(QStringLiteral("control%1").arg(kOpenGamesLabel));
  counts->addWidget(inProgress_);
  counts->addStretch(1);
  counts->addWidget(openGames_);
  layout->addLayout(counts);
  setMinimumSize(serviceMode ? 480 : 320, 200);
  resize(serviceMode ? 560 : 460, 260);

  // SelectTab records the new tab before it moves the bar, so the signal raised by its own
  // setCurrentIndex ends at the first test here. A click from tab 0 to 3 while a command is
  // pending is refused: the bar goes back to 0, and that second signal ends at the same test.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    // The tab bar follows the user; a refused change goes back.
    if (tab != currentTab_ && !SelectTab(tab)) tabs_->setCurrentIndex(currentTab_);
  });
  games_->rowsChanged = [this] { UpdateCounts(); };
  games_->rowShown = [this](const ListedSession& listed) {
    Announce(listed.row, listed.inProgress);
  };
  blinkTimer_ = new QTimer(this);
  blinkTimer_->setInterval(kBlinkMs);
  connect(blinkTimer_, &QTimer::timeout, this, [this] { Blink(); });
  blinkTimer_->start();
  refreshTimer_ = new QTimer(this);
  refreshTimer_->setInterval(kRefreshTimerMs);
  connect(refreshTimer_, &QTimer::timeout, this, [this] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    RefreshTick(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
  });
  refreshTimer_->start();
  UpdateCounts();
}

CompetitionListWindow::~CompetitionListWindow() {
  // Clears the slot only while it still holds this window, so that another window registered there
  // is not forgotten.
  if (WindowBySlot(kCompetitionListSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kCompetitionListSlot, 0);
}

bool CompetitionListWindow::SelectTab(int tab) {
  // A pending network command blocks the change before anything is touched, so a false answer
  // leaves the tab, the lists and the labels as they were.
  if (FrontPendingCommand() != 0) return false;
  const int last = serviceMode_ ? kCompetitionTabs - 1 : 0;
  if (tab < 0 || tab > last || tab == currentTab_) return false;
  if (!tabs_->isTabEnabled(tab)) return false;
  currentTab_ = tab;
  tabs_->setCurrentIndex(tab);
  RequestTab(tab);
  UpdateCounts();
  return true;
}

// Tab 0 asks for nothing here: its rows are changed one session at a time through RefreshLists.
void CompetitionListWindow::RequestTab(int tab) {
  if (tab == 1 && ccGames_ != nullptr) ccGames_->Request();
  if (tab == 2 && ccChallenges_ != nullptr) ccChallenges_->Request();
  if (tab == 3 && tournaments_ != nullptr) tournaments_->Request();
  if (tab == 4 && ladders_ != nullptr) ladders_->Request();
  if (tab == 5 && league_ != nullptr) league_->Request();
}

void CompetitionListWindow::RefreshTick(std::uint32_t nowMs) {
  // Unsigned, so that the tick count's wrap still measures the gap.
  if (lastRefreshMs_ != 0 && nowMs - lastRefreshMs_ < kRefreshEveryMs) return;
  // Zero is kept to mean that no refresh has happened, so a tick count of exactly 0 is stored as
  // 1. Across the wrap, a last refresh at 4294960000 and a step at 10000 give a gap of 17296 ms,
  // enough to ask again.
  lastRefreshMs_ = nowMs != 0 ? nowMs : 1;
  RequestTab(currentTab_);
  // Asked on the same 15-second beat, whichever tab is current, and only while a scheduled match
  // is known (its id is not 0).
  if (FrontInTournamentArea() == 1 && TheScheduledMatch().tournamentId != 0)
    RequestNextTournamentGame();
}

// The counts belong to the Games page alone. From tab 3 on both labels are blanked with spaces;
// tabs 1 and 2 match neither branch, so the labels keep their text.
void CompetitionListWindow::UpdateCounts() {
  if (currentTab_ == 0) {
    inProgress_->setText(CountText(1226, games_->GamesInProgress()));
    openGames_->setText(CountText(48466, games_->OpenGames()));
  } else if (currentTab_ >= 3) {
    inProgress_->setText(QString(29, ' '));
    openGames_->setText(QString(29, ' '));
  }
}

void CompetitionListWindow::AskFolderListsAgain() {
  if (ccChallenges_ != nullptr) ccChallenges_->Request();
  if (ccGames_ != nullptr) ccGames_->Request();
  if (ladders_ != nullptr) ladders_->Request();
  if (league_ != nullptr) league_->Request();
}

void CompetitionListWindow::RefreshLists(int code, std::int32_t id) {
  switch (code) {
    case kRefreshSessionAdded:
      games_->AddSession(id);
      break;
    case kRefreshSessionRemoved:
      games_->RemoveSession(id);
      // A removed session also leaves the announcements, or the icon would go on blinking for a
      // game that is no longer listed.
      Forget(id);
      break;
    case kRefreshSessionChanged:
      games_->UpdateSession(id);
      break;
    case kRefreshInvitation:
      games_->ShowInvitedSession(id);
      break;
    default:  // the web lists' codes: their pages come with the online service
      break;
  }
}

void CompetitionListWindow::OnlineEvent(int code, const GetGameChoice* choice) {
  switch (code) {
    case kEventJoinSelected: {
      // An empty entry counts as not spectating, so the user joins as a player.
      const auto& spectating = TheCompetitionFront().isSpectating;
      games_->JoinSelectedSessionRow(spectating && spectating());
      break;
    }
    case kEventFindGame:
      if (choice != nullptr) games_->FindGameForChoice(*choice, false);
      break;
    case kEventTaskDone:
      games_->UpdateButtons();
      break;
    case kEventLoggedOut:
      // On a LAN every tab is enabled again; in service mode only the games tab is, and the web
      // tabs keep the state they have.
      for (int tab = 0; tab < tabs_->count(); ++tab)
        if (tab == 0 || !serviceMode_) tabs_->setTabEnabled(tab, true);
      break;
    case kEventLobbySwitch: {
      // The tournament area shows its tournaments alone; an ordinary folder
      // opens on its games with every page offered.
      const bool area = FrontInTournamentArea() != 0;
      if (!serviceMode_) break;
      if (!area) tabs_->setTabEnabled(0, true);
      // Set before the bar moves, so that the currentChanged handler sees nothing to do. Going
      // through SelectTab instead would let a pending command refuse the switch.
      currentTab_ = area ? 3 : 0;
      tabs_->setCurrentIndex(currentTab_);
      UpdateCounts();
      if (area && tournaments_ != nullptr) tournaments_->Request();
      // Greyed only after the bar has moved: Qt picks another page by itself when the current tab
      // is disabled, and that would run the handler. Tab 3 is not in the list, as it stays offered
      // in both kinds of folder.
      for (int tab : {0, 1, 2, 4, 5})
        if (tab < tabs_->count()) tabs_->setTabEnabled(tab, !area);
      break;
    }
    default:
      break;
  }
}

bool CompetitionListWindow::RolledUp() const {
  return isMinimized();
}

// A friend's new game is announced while the window is rolled up.
void CompetitionListWindow::Announce(const SessionRow& row, bool inProgress) {
  if (!RolledUp()) return;
  const bool lesson = (row.flags & kSessionLesson) != 0;
  // Tournament games are not announced, and a game already in progress is announced only if it is
  // a lesson.
  if ((row.flags & kSessionTournament) != 0 || (inProgress && !lesson)) return;
  const auto& friends = TheCompetitionFront().friendListContains;
  if (!friends || !friends(row.hostName)) return;
  // A 0 marks a free slot. With all 20 taken, a further game is dropped without notice. The same
  // session may take two slots if its row is shown twice; Forget clears every copy.
  auto free = std::find(announced_.begin(), announced_.end(), 0);
  if (free == announced_.end()) return;
  *free = row.sessionId;
  if (blinkState_ == 0) {
    blinkState_ = 1;
    ShowBlink();
  }
}

void CompetitionListWindow::Forget(std::int32_t sessionId) {
  std::replace(announced_.begin(), announced_.end(), sessionId, 0);
  const bool any =
      std::any_of(announced_.begin(), announced_.end(), [](std::int32_t s) { return s != 0; });
  // Sessions still noted keep the present blink phase. With ids 7 and 9 noted in phase 2,
  // forgetting 7 leaves phase 2; forgetting 9 as well gives 0 and clears the icon.
  blinkState_ = any ? std::max(blinkState_, 1) : 0;
  ShowBlink();
}

void CompetitionListWindow::Blink() {
  if (blinkState_ == 0) return;
  // State 0 is off; 1 and 2 are the two pictures, exchanged once a second.
  blinkState_ = blinkState_ == 1 ? 2 : 1;
  ShowBlink();
}

void CompetitionListWindow::ShowBlink() {
  if (blinkState_ == 0) {
    setWindowIcon(QIcon());
    return;
  }
  const QImage picture =
      CompetitionPicture(blinkState_ == 1 ? kPictureAnnounce1 : kPictureAnnounce2);
  // A picture that could not be had shows as no icon for that phase, and the blinking goes on.
  setWindowIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}

bool CompetitionListWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_REFRESHLISTS:
        RefreshLists(static_cast<int>(m->wParam()), static_cast<std::int32_t>(m->lParam()));
        m->setResult(0);
        return true;
      case WM_QV_ONLINEEVENT:
        OnlineEvent(static_cast<int>(m->wParam()), m->payload<GetGameChoice>());
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        // Only a message with lParam 0 writes the layout value; any other is still answered as
        // handled.
        if (m->lParam() == 0)
          WindowLayoutCommand(kLayoutWriteValue, kCompetitionListSlot,
                              static_cast<int>(m->wParam()));
        m->setResult(0);
        return true;
      default:
        break;
    }
  }
  // Whatever is not handled above must reach the base class, which calls the change, close, move
  // and resize handlers below.
  return QWidget::event(e);
}

// Unrolled: the announcements are over.
void CompetitionListWindow::changeEvent(QEvent* e) {
  // blinkState_ is 0 only when no session is noted, so this test is enough to know whether there
  // is anything to clear.
  if (e->type() == QEvent::WindowStateChange && !isMinimized() && blinkState_ != 0) {
    announced_.fill(0);
    blinkState_ = 0;
    ShowBlink();
  }
  QWidget::changeEvent(e);
}

void CompetitionListWindow::closeEvent(QCloseEvent* e) {
  // Refusing the close keeps the window and its pages alive; the tool window is only put away and
  // can be shown again.
  e->ignore();
  HideClosedToolWindow(this, kCompetitionListSlot, kCommandToolWindow22);
}

void CompetitionListWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kCompetitionListSlot, this, false);
}

void CompetitionListWindow::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kCompetitionListSlot, this, true);
}

CompetitionListWindow* TheCompetitionList() {
  return OpenCompetitionList().data();
}

GamesPage* TheGamesPage() {
  CompetitionListWindow* window = TheCompetitionList();
  return window != nullptr ? window->Games() : nullptr;
}

CompetitionListWindow* CreateCompetitionList(QWidget* owner, bool serviceMode) {
  DestroyCompetitionList();
  auto* window = new CompetitionListWindow(serviceMode, owner);
  // The pointer must be set before the columns are restored, because RestoreCompetitionListColumns
  // finds the games page through it.
  OpenCompetitionList() = window;
  RegisterWindow(kCompetitionListSlot, window);
  RestoreCompetitionListColumns();
  return window;
}

void DestroyCompetitionList() {
  if (OpenCompetitionList().isNull()) return;
  // The widths are read from the live page, so they are saved before the delete. If the owner has
  // already deleted the window, the return above is taken and nothing is saved.
  SaveCompetitionListColumns();
  delete OpenCompetitionList().data();
  OpenCompetitionList() = nullptr;
}

void SaveCompetitionListColumns() {
  if (GamesPage* games = TheGamesPage())
    WriteProfileString(UserIniPath(), kColumnsSection, kGamesColumnsKey, games->ColumnWidths());
}

void RestoreCompetitionListColumns() {
  if (GamesPage* games = TheGamesPage())
    games->RestoreColumnWidths(
        GetProfileString(UserIniPath(), kColumnsSection, kGamesColumnsKey, ""));
}

}  // namespace qv
