/*
 * Runs the simultaneous exhibition dialog, which is first a set-up form and then a waiting form
 * made of the same widgets, shown or hidden in groups. Sending the invitation creates the session
 * and switches to waiting, where a timer counts down and follows the number of players until the
 * host may start. The waiting_ flag decides what closing means: while it is set, closing leaves
 * the session, so a start must clear it first. A shared pointer keeps track of the one window and
 * is emptied on purpose where the window must not be found.
 */
#include "competition/ui/simul_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "competition/ui/competition_front.h"
#include "competition/ui/competition_web.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

// Each tick takes one from the countdown, so this interval is also the countdown's unit, one
// second.
constexpr int kSimulTickMs = 1000;
// The status prompts: leave the running game first; the exhibition's
// session went.
constexpr int kSimulLeaveQuestion = 3;
constexpr int kStatusSimulGone = 39;

QPointer<SimulGameWindow>& SimulWindowPointer() {
  static QPointer<SimulGameWindow> window;
  return window;
}

// Finds a child by type and by the name NameSimulControl gave it, and gives null if either does
// not match. Apart from ShowSimulControls the callers use the result untested, so a control must
// be created before they run.
template <class W>
W* SimulControl(const QWidget* window, int id) {
  return window->findChild<W*>(QStringLiteral("control%1").arg(id));
}

template <class W>
W* NameSimulControl(int id, W* widget) {
  widget->setObjectName(QStringLiteral("control%1").arg(id));
  return widget;
}

QSpinBox* SimulSpin(QWidget* parent, int id, int minimum, int maximum, int value, int step) {
  auto* spin = NameSimulControl(id, new QSpinBox(parent));
  // The range must be set before the value: a new spin box goes up to 99 only, and setValue would
  // cut a rating of 1500 down to that.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  spin->setSingleStep(step);
  return spin;
}

QLabel* SimulLabel(QWidget* parent, int id, const QString& text) {
  auto* label = new QLabel(text, parent);
  if (id != 0) label->setObjectName(QStringLiteral("control%1").arg(id));
  label->setWordWrap(true);
  return label;
}

// The set-up form's controls, the waiting form's, and those only the host
// or only a joined player sees while waiting.
constexpr int kSimulSetUpControls[] = {5525,
                                       3068,
                                       5526,
                                       1041,
                                       kSimulOpponentsSpin,
                                       kSimulSpectatorsSpin,
                                       kSimulMinutesSpin,
                                       kSimulOwnRangeButton,
                                       kSimulPresetButton,
                                       kSimulLowestSpin,
                                       kSimulHighestSpin,
                                       kSimulPresetList,
                                       kSimulInviteButton};
// Seen by the host and by joined players alike; the two groups below are shown one or the other.
constexpr int kSimulWaitingControls[] = {5482, kSimulJoinedLabel};
constexpr int kSimulHostControls[] = {5527, kSimulCountdownLabel, kSimulStartButton,
                                      kSimulCancelButton, kSimulHostNote};
constexpr int kSimulJoinedControls[] = {kSimulLeaveButton, kSimulJoinedNote};

// The array's size is deduced, so ids can be added to a group without a count to keep up. An id
// without a widget is skipped.
template <std::size_t N>
void ShowSimulControls(const QWidget* window, const int (&ids)[N], bool show) {
  for (int id : ids)
    if (auto* w = SimulControl<QWidget>(window, id)) w->setVisible(show);
}

}  // namespace

// These functions may be empty, and the window calls them only in service mode.
SimulNewsRequests& TheSimulNewsRequests() {
  static SimulNewsRequests requests;
  return requests;
}

SimulGameWindow::SimulGameWindow(bool serviceMode, bool waiting, int maxPlayerNumber,
                                 const OwnRatings& own, QWidget* parent)
    : QDialog(parent), serviceMode_(serviceMode), maxPlayerNumber_(maxPlayerNumber), own_(own) {
  setObjectName("simulGame");
  setWindowTitle("Simultaneous Game");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const int opponentsMax = SimulMaxOpponents(maxPlayerNumber_);
  auto* opponents = SimulSpin(this, kSimulOpponentsSpin, 2, opponentsMax, 2, 1);
  // The limit is worked out for 2 opponents because the opponents box starts at 2; FollowOpponents
  // adjusts it from then on.
  auto* spectators =
      SimulSpin(this, kSimulSpectatorsSpin, 0, SimulMaxSpectators(maxPlayerNumber_, 2), 0, 1);
  auto* minutes = SimulSpin(this, kSimulMinutesSpin, 1, 15, 10, 1);
  grid->addWidget(SimulLabel(this, 5525, "Opponents No:"), 0, 0);
  grid->addWidget(opponents, 0, 1);
  grid->addWidget(SimulLabel(this, 3068, "Spectators No:"), 1, 0);
  grid->addWidget(spectators, 1, 1);
  grid->addWidget(SimulLabel(this, 5526, "Time (mins/game):"), 2, 0);
  grid->addWidget(minutes, 2, 1);
  grid->addWidget(SimulLabel(this, 1041, "Rating Range:"), 3, 0, 1, 2);
  auto* ownRange = NameSimulControl(kSimulOwnRangeButton, new QRadioButton(this));
  auto* presetRange = NameSimulControl(kSimulPresetButton, new QRadioButton(this));
  // The own range starts at the user's bullet rating, 200 either side.
  const SimulRatingRange start = SimulPresetRange(kSimulMyLevel, own_, 1);
  auto* lowest = SimulSpin(this, kSimulLowestSpin, 0, 3000, start.lowest, 5);
  auto* highest = SimulSpin(this, kSimulHighestSpin, 0, 3000, start.highest, 5);
  auto* presets = NameSimulControl(kSimulPresetList, new QComboBox(this));
  for (int i = 0; i < kSimulPresetCount; ++i)
    presets->addItem(SimulPresetText(i));
  auto* ownRow = new QHBoxLayout;
  ownRow->addWidget(ownRange);
  ownRow->addWidget(lowest);
  ownRow->addWidget(highest);
  auto* presetRow = new QHBoxLayout;
  presetRow->addWidget(presetRange);
  presetRow->addWidget(presets, 1);
  grid->addLayout(ownRow, 4, 0, 1, 2);
  grid->addLayout(presetRow, 5, 0, 1, 2);
  grid->addWidget(SimulLabel(this, 5482, "Opponents number:"), 6, 0);
  grid->addWidget(SimulLabel(this, kSimulJoinedLabel, ""), 6, 1);
  grid->addWidget(SimulLabel(this, 5527, "Time before start:"), 7, 0);
  grid->addWidget(SimulLabel(this, kSimulCountdownLabel, ""), 7, 1);
  layout->addLayout(grid);
  layout->addWidget(
      SimulLabel(this, kSimulHostNote,
                 "You cannot start a simultaneous game unless you have at least 2 opponents!"));
  layout->addWidget(SimulLabel(
      this, kSimulJoinedNote,
      "You've joined the simultaneous exhibition; now you must wait for the master to start the "
      "game; he can do this only after at least 2 players have joined."));
  auto* buttons = new QHBoxLayout;
  auto* invite = NameSimulControl(kSimulInviteButton, new QPushButton("Send invitation", this));
  auto* startButton = NameSimulControl(kSimulStartButton, new QPushButton("Start", this));
  auto* cancel = NameSimulControl(kSimulCancelButton, new QPushButton("Cancel", this));
  auto* leave = NameSimulControl(kSimulLeaveButton, new QPushButton("Leave this game", this));
  for (QPushButton* b : {invite, startButton, cancel, leave})
    buttons->addWidget(b);
  layout->addLayout(buttons);

  ownRange->setChecked(true);
  presets->setCurrentIndex(kSimulMyLevel);
  // Called by hand because the button was checked before its signal is connected. The two radio
  // buttons exclude each other as children of one parent, so the toggled signal of this one
  // reports both choices.
  FollowRangeChoice();
  connect(ownRange, &QRadioButton::toggled, this, [this] { FollowRangeChoice(); });
  connect(opponents, &QSpinBox::valueChanged, this, [this] { FollowOpponents(); });
  connect(invite, &QPushButton::clicked, this, [this] { SendInvitation(); });
  connect(startButton, &QPushButton::clicked, this, [this] { Start(); });
  connect(cancel, &QPushButton::clicked, this, [this] { Leave(); });
  connect(leave, &QPushButton::clicked, this, [this] { Leave(); });
  timer_ = new QTimer(this);
  timer_->setInterval(kSimulTickMs);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });

  // All three waiting groups start hidden, which leaves the set-up form.
  ShowSimulControls(this, kSimulWaitingControls, false);
  ShowSimulControls(this, kSimulHostControls, false);
  ShowSimulControls(this, kSimulJoinedControls, false);
  // Comes last because SwitchToWaiting uses the controls and the timer made above.
  if (waiting) SwitchToWaiting();
}

SimulGameWindow::~SimulGameWindow() = default;

void SimulGameWindow::FollowRangeChoice() {
  const bool own = SimulControl<QRadioButton>(this, kSimulOwnRangeButton)->isChecked();
  SimulControl<QSpinBox>(this, kSimulLowestSpin)->setEnabled(own);
  SimulControl<QSpinBox>(this, kSimulHighestSpin)->setEnabled(own);
  SimulControl<QComboBox>(this, kSimulPresetList)->setEnabled(!own);
}

// Seats taken by opponents limit those left for spectators. Lowering the maximum also pulls down a
// spectator number that is now too high.
void SimulGameWindow::FollowOpponents() {
  const int opponents = SimulControl<QSpinBox>(this, kSimulOpponentsSpin)->value();
  SimulControl<QSpinBox>(this, kSimulSpectatorsSpin)
      ->setMaximum(SimulMaxSpectators(maxPlayerNumber_, opponents));
}

// A preset range also depends on the minutes per game, so it is worked out when asked for and not
// stored.
SimulRatingRange SimulGameWindow::ChosenRange() const {
  if (SimulControl<QRadioButton>(this, kSimulOwnRangeButton)->isChecked())
    return {SimulControl<QSpinBox>(this, kSimulLowestSpin)->value(),
            SimulControl<QSpinBox>(this, kSimulHighestSpin)->value()};
  return SimulPresetRange(SimulControl<QComboBox>(this, kSimulPresetList)->currentIndex(), own_,
                          SimulControl<QSpinBox>(this, kSimulMinutesSpin)->value());
}

// Only a user who is ready for online play and does not host the session counts as a joined
// player. When not ready, or when the front has no function to say so, the user is treated as the
// host.
bool SimulGameWindow::IsHost() const {
  const CompetitionFront& front = TheCompetitionFront();
  const bool host = front.isSessionHost && front.isSessionHost();
  const bool ready = front.readyForOnlinePlay && front.readyForOnlinePlay();
  return host || !ready;
}

void SimulGameWindow::SendInvitation() {
  CompetitionFront& front = TheCompetitionFront();
  const SimulRatingRange range = ChosenRange();
  // Only the typed range is checked, and equal bounds are refused too: 1500 to 1500 fails, 1500 to
  // 1505 passes.
  if (SimulControl<QRadioButton>(this, kSimulOwnRangeButton)->isChecked() &&
      range.lowest >= range.highest) {
    if (front.showMessage) front.showMessage("Maximum rating must exceed minimum rating.");
    if (front.requestRefresh) front.requestRefresh(true);
    return;
  }
  if (front.hasActiveOnlineGame && front.hasActiveOnlineGame()) {
    // The leave question; its yes sends the invitation again.
    if (front.setStatus) front.setStatus(kSimulLeaveQuestion, 1);
    if (front.requestRefresh) front.requestRefresh(true);
    // Recorded so that the invitation can be sent again after the answer; nothing has been created
    // or left at this point.
    if (front.setPendingAction) front.setPendingAction(kPendingSimulInvitation);
    return;
  }
  // Leaving the current game must not take this window with it.
  SimulWindowPointer() = nullptr;
  // While the pointer is empty, CloseSimulGameWindow does nothing, even if leaving the game leads
  // to it.
  if (front.leaveOnlineGame) front.leaveOnlineGame();
  SimulWindowPointer() = this;
  const int opponents = SimulControl<QSpinBox>(this, kSimulOpponentsSpin)->value();
  const int spectators = SimulControl<QSpinBox>(this, kSimulSpectatorsSpin)->value();
  const int minutes = SimulControl<QSpinBox>(this, kSimulMinutesSpin)->value();
  if (front.closeDialogs) front.closeDialogs(true);
  if (front.setSpectating) front.setSpectating(false);
  CreateSessionThroughFront(SimulSessionArgs(opponents, spectators, minutes, range), serviceMode_);
  if (serviceMode_ && TheSimulNewsRequests().created) TheSimulNewsRequests().created(opponents);
  SwitchToWaiting();
}

// Moves the window from the set-up form to the waiting form and starts the countdown anew. Called
// when the invitation has been sent, or at once for a window opened in the waiting state.
void SimulGameWindow::SwitchToWaiting() {
  const bool host = IsHost();
  ShowSimulControls(this, kSimulSetUpControls, false);
  ShowSimulControls(this, kSimulWaitingControls, true);
  ShowSimulControls(this, kSimulHostControls, host);
  ShowSimulControls(this, kSimulJoinedControls, !host);
  countdown_ = kSimulStartCountdown;
  // Stays off until a tick finds that SimulMayStart allows it.
  SimulControl<QPushButton>(this, kSimulStartButton)->setEnabled(false);
  SimulControl<QLabel>(this, kSimulCountdownLabel)->setText(QString::number(countdown_));
  // The session's own counts: the lobby's listing (which the timer reads
  // from now on) may not count a player who just joined yet.
  int players = 1, maxPlayers = 1;
  const CompetitionFront& front = TheCompetitionFront();
  // The call may fail after it has written to its arguments, so both counts are set back to 1.
  if (!front.ownSessionCounts || !front.ownSessionCounts(players, maxPlayers))
    players = maxPlayers = 1;
  players = std::max(players, 1);
  players_ = players;
  // The counts include the host, who is no opponent: 3 players of at most 9 are shown as "2/8",
  // and the fallback of 1 and 1 as "0/0".
  SimulControl<QLabel>(this, kSimulJoinedLabel)
      ->setText(QStringLiteral("%1/%2").arg(players - 1).arg(maxPlayers - 1));
  waiting_ = true;
  // The first tick comes a full interval later, so the values set above are what the user sees
  // until then.
  timer_->start();
}

// Once a second counts down, reads the session's player counts and updates the start button and
// both labels. The countdown stops at 0 and does not go negative.
void SimulGameWindow::Tick() {
  if (!waiting_) return;
  if (countdown_ > 0) --countdown_;
  CompetitionFront& front = TheCompetitionFront();
  int players = 1, maxPlayers = 1;
  const bool found = front.activeSessionCounts && front.activeSessionCounts(players, maxPlayers);
  if (found) {
    players = std::max(players, 1);
    // Remembers that the lobby has listed the session. Until then a missing entry means only that
    // it is not listed yet, and no prompt appears.
    sessionSeen_ = true;
  } else {
    // The lobby no longer lists the exhibition: the prompt says so once,
    // and its answer closes this window.
    if (serviceMode_ && sessionSeen_) {
      if (front.setStatus) front.setStatus(kStatusSimulGone, 7);
      if (front.requestRefresh) front.requestRefresh(true);
    }
    players = maxPlayers = 1;
    // Cleared so that the following ticks do not prompt again; it is set again if the session
    // reappears.
    sessionSeen_ = false;
  }
  // Kept for Start, which tests and reports the number from the latest tick.
  players_ = players;
  SimulControl<QPushButton>(this, kSimulStartButton)
      ->setEnabled(SimulMayStart(countdown_, players));
  SimulControl<QLabel>(this, kSimulCountdownLabel)->setText(QString::number(countdown_));
  SimulControl<QLabel>(this, kSimulJoinedLabel)
      ->setText(QStringLiteral("%1/%2").arg(players - 1).arg(maxPlayers - 1));
}

void SimulGameWindow::Start() {
  // The same rule as for the button, tested again so that a direct call cannot start too early or
  // after the wait is over.
  if (!waiting_ || !SimulMayStart(countdown_, players_)) return;
  CompetitionFront& front = TheCompetitionFront();
  if (serviceMode_ && TheSimulNewsRequests().started) TheSimulNewsRequests().started(players_);
  // Every opponent seated, the host White on each board.
  if (front.command) front.command(SimulStartCommand(serviceMode_));
  if (serviceMode_ && front.requestRefresh) front.requestRefresh(true);
  // Must be cleared before close(), because closeEvent calls LeaveSession, which would otherwise
  // leave the game that has just been started.
  waiting_ = false;
  close();
}

// Closes the window without leaving the session, for a game that goes on without it; no start
// command is sent from here.
void SimulGameWindow::CloseForStart() {
  waiting_ = false;
  close();
}

// Serves both the host's Cancel and the joined player's leave button. The close event calls
// LeaveSession a second time, which then finds waiting_ cleared and does nothing.
void SimulGameWindow::Leave() {
  LeaveSession();
  close();
}

void SimulGameWindow::LeaveSession() {
  // In the set-up form no session has been made, so closing the window there leaves nothing.
  if (!waiting_) return;
  // Cleared before the calls below, so that a close they may cause does not leave the session
  // twice.
  waiting_ = false;
  // The cancellation is reported before the session is left, while IsHost can still be asked about
  // it.
  if (serviceMode_ && IsHost() && TheSimulNewsRequests().cancelled)
    TheSimulNewsRequests().cancelled();
  // The window is going: the next command makes a new one.
  SimulWindowPointer() = nullptr;
  if (const auto& leave = TheCompetitionFront().leaveOnlineGame) leave();
}

// Other ways of closing the window also pass through here, so the session is left even when
// neither button was used.
void SimulGameWindow::closeEvent(QCloseEvent* e) {
  LeaveSession();
  timer_->stop();
  // Cleared only if it still points to this window, so that a newer one is not lost.
  if (SimulWindowPointer() == this) SimulWindowPointer() = nullptr;
  QDialog::closeEvent(e);
}

void CloseSimulGameWindow() {
  if (!SimulWindowPointer().isNull()) SimulWindowPointer()->CloseForStart();
}

// Makes the window on first use and otherwise brings the existing one to the front; serviceMode
// then has no effect, as the window keeps the mode it was made with.
SimulGameWindow* OpenSimulGameWindow(bool serviceMode, bool waiting) {
  if (SimulWindowPointer().isNull()) {
    auto* window = new SimulGameWindow(serviceMode, waiting, kMaxSessionPlayers, OwnPlayerRatings(),
                                       TheMainFrame());
    window->setAttribute(Qt::WA_DeleteOnClose);
    SimulWindowPointer() = window;
  } else if (waiting && !SimulWindowPointer()->Waiting()) {
    // Skipped for a window that is already waiting, since switching again would restart its
    // countdown.
    SimulWindowPointer()->SwitchToWaiting();
  }
  SimulWindowPointer()->show();
  SimulWindowPointer()->raise();
  return SimulWindowPointer().data();
}

}  // namespace qv
