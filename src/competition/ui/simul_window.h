// The Simultaneous Game window of the online and LAN rooms (one at a time,
// modeless, owned by the main frame). In its set-up form the host chooses the
// number of opponents, the spectator limit, the minutes a game and the
// ratings admitted (his own range or a preset) and sends the invitation: a
// game session the lobby lists, White for the host on every board. The
// window then waits: the host sees how many opponents came and may start
// once a 10 s countdown is over and at least two came; a player who joined
// sees a waiting text and may leave. Leaving, cancelling or closing while
// waiting leaves the session. In service mode the web host's simul news
// hear of the invitation, the start and a host's cancel. Main thread only.
#pragma once

#include <QDialog>
#include <functional>

#include "competition/competition_lists.h"
#include "competition/simul_invitation.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace qv {

// Controls (object names "control<id>").
inline constexpr int kSimulOpponentsSpin = 5523;
inline constexpr int kSimulSpectatorsSpin = 3081;
inline constexpr int kSimulMinutesSpin = 5524;
inline constexpr int kSimulOwnRangeButton = 5516;
inline constexpr int kSimulPresetButton = 5515;
inline constexpr int kSimulLowestSpin = 5517;
inline constexpr int kSimulHighestSpin = 5518;
inline constexpr int kSimulPresetList = 5519;
inline constexpr int kSimulInviteButton = 6011;
inline constexpr int kSimulJoinedLabel = 5483;
inline constexpr int kSimulCountdownLabel = 5485;
inline constexpr int kSimulStartButton = 6012;
inline constexpr int kSimulCancelButton = 6001;
inline constexpr int kSimulLeaveButton = 6013;
inline constexpr int kSimulHostNote = 5484;
inline constexpr int kSimulJoinedNote = 5486;

// The simul news of the web host (service mode; no answer is read).
struct SimulNewsRequests {
  std::function<void(int opponents)> created;  // createsimulnews
  std::function<void(int players)> started;    // startsimulnews
  std::function<void()> cancelled;             // cancelsimulnews
};
SimulNewsRequests& TheSimulNewsRequests();

class SimulGameWindow : public QDialog {
 public:
  // waiting: opened for a player who joined (or a host whose session is up).
  SimulGameWindow(bool serviceMode, bool waiting, int maxPlayerNumber, const OwnRatings& own,
                  QWidget* parent);
  ~SimulGameWindow() override;

  // "Send invitation": the checks, then the session; the window waits.
  void SendInvitation();
  void SwitchToWaiting();
  // The waiting form's second: countdown, opponents counted, Start.
  void Tick();
  // "Start": the host begins every board; the window closes.
  void Start();
  // "Cancel", "Leave this game": the session is left; the window closes.
  void Leave();
  // The games began: the window stops waiting and closes, the session stays.
  void CloseForStart();

  bool Waiting() const { return waiting_; }
  int Countdown() const { return countdown_; }
  // The rating range the set-up form gives now.
  SimulRatingRange ChosenRange() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void FollowOpponents();
  void FollowRangeChoice();
  bool IsHost() const;
  void LeaveSession();

  bool serviceMode_;
  int maxPlayerNumber_;
  OwnRatings own_;
  bool waiting_ = false;
  bool sessionSeen_ = false;
  int countdown_ = 0;
  int players_ = 1;
  QTimer* timer_ = nullptr;
};

// The room's command "Create Simultaneous Game" (waiting false) and the
// entry into an exhibition's session (waiting true): the window, made when
// it is not open, shown and raised.
SimulGameWindow* OpenSimulGameWindow(bool serviceMode, bool waiting);
// The exhibition's games began: the window, when open, goes without leaving
// the session.
void CloseSimulGameWindow();

}  // namespace qv
