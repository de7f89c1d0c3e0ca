// The Simultaneous Game window under offscreen Qt, over a fake of the
// network front's and the session controller's calls: the set-up form's
// ranges and rating presets, the invitation's session and news, the leave
// question first when a game runs, the waiting form's countdown and Start,
// and leaving (a host's cancel news) or losing the session.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "competition/session_row.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/simul_window.h"

namespace qv {
namespace {

class SimulWindow : public testing::Test {
 protected:
  void SetUp() override {
    CompetitionFront& front = TheCompetitionFront();
    front = CompetitionFront{};
    front.hasActiveOnlineGame = [this] { return activeGame; };
    front.leaveOnlineGame = [this] { calls.push_back("leave"); };
    front.setStatus = [this](int state, int priority) {
      calls.push_back("status " + std::to_string(state) + " " + std::to_string(priority));
    };
    front.setPendingAction = [this](int action) {
      calls.push_back("pending " + std::to_string(action));
    };
    front.createGameSession = [this](const CreateSessionArgs& args) { created.push_back(args); };
    front.startCreateRoomTask = [this] { calls.push_back("create room"); };
    front.command = [this](int code) { calls.push_back("command " + std::to_string(code)); };
    front.lastCommandStatus = [] { return 1; };
    front.showMessage = [this](const std::string& text) { calls.push_back("message " + text); };
    front.readyForOnlinePlay = [] { return true; };
    front.isSessionHost = [this] { return host; };
    front.activeSessionCounts = [this](int& players, int& maxPlayers) {
      if (!listed) return false;
      players = this->players;
      maxPlayers = this->maxPlayers;
      return true;
    };
    front.ownSessionCounts = [this](int& players, int& maxPlayers) {
      players = inSession;
      maxPlayers = this->maxPlayers;
      return true;
    };
    SimulNewsRequests& news = TheSimulNewsRequests();
    news.created = [this](int n) { calls.push_back("news created " + std::to_string(n)); };
    news.started = [this](int n) { calls.push_back("news started " + std::to_string(n)); };
    news.cancelled = [this] { calls.push_back("news cancelled"); };
    own.rating[0] = 1400;  // bullet
    own.rating[1] = 1500;  // blitz
    own.rating[2] = 1700;  // standard
  }
  void TearDown() override {
    TheCompetitionFront() = CompetitionFront{};
    TheSimulNewsRequests() = SimulNewsRequests{};
  }
  template <class W>
  static W* Control(QWidget* window, int id) {
    return window->findChild<W*>(QStringLiteral("control%1").arg(id));
  }
  static void Tick(SimulGameWindow& w, int seconds) {
    for (int i = 0; i < seconds; ++i)
      w.Tick();
  }

  OwnRatings own;
  bool activeGame = false;
  bool host = true;
  bool listed = true;
  int players = 1;    // as the lobby lists the session
  int inSession = 1;  // as the session itself counts them
  int maxPlayers = 11;
  std::vector<std::string> calls;
  std::vector<CreateSessionArgs> created;
};

TEST_F(SimulWindow, TheInvitationOpensTheExhibitionsSessionWithTheChosenRatings) {
  SimulGameWindow w(true, false, 16, own, nullptr);
  QSpinBox* opponents = Control<QSpinBox>(&w, kSimulOpponentsSpin);
  QSpinBox* spectators = Control<QSpinBox>(&w, kSimulSpectatorsSpin);
  EXPECT_EQ(opponents->minimum(), 2);
  EXPECT_EQ(opponents->maximum(), 15);
  EXPECT_EQ(spectators->maximum(), 13);
  opponents->setValue(10);
  EXPECT_EQ(spectators->maximum(), 5);
  spectators->setValue(5);
  // The own range starts at the bullet rating, 200 either side; the
  // presets wait greyed.
  EXPECT_TRUE(Control<QRadioButton>(&w, kSimulOwnRangeButton)->isChecked());
  EXPECT_EQ(Control<QSpinBox>(&w, kSimulLowestSpin)->value(), 1200);
  EXPECT_EQ(Control<QSpinBox>(&w, kSimulHighestSpin)->value(), 1600);
  EXPECT_FALSE(Control<QComboBox>(&w, kSimulPresetList)->isEnabled());
  // "My Level" at 10 minutes a game: the blitz rating.
  Control<QRadioButton>(&w, kSimulPresetButton)->setChecked(true);
  EXPECT_TRUE(Control<QComboBox>(&w, kSimulPresetList)->isEnabled());
  EXPECT_FALSE(Control<QSpinBox>(&w, kSimulLowestSpin)->isEnabled());
  Control<QSpinBox>(&w, kSimulMinutesSpin)->setValue(10);
  EXPECT_EQ(w.ChosenRange().lowest, 1300);
  EXPECT_EQ(w.ChosenRange().highest, 1700);
  Control<QComboBox>(&w, kSimulPresetList)->setCurrentIndex(kSimulStrongOpponent);
  EXPECT_EQ(w.ChosenRange().lowest, 1600);
  EXPECT_EQ(w.ChosenRange().highest, 2000);
  Control<QComboBox>(&w, kSimulPresetList)->setCurrentIndex(kSimulMyLevel);

  Control<QPushButton>(&w, kSimulInviteButton)->click();
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "create room", "news created 10"}));
  ASSERT_EQ(created.size(), 1u);
  const CreateSessionArgs& a = created[0];
  EXPECT_EQ(a.maxPlayers, 11);
  EXPECT_EQ(a.spectatorLimit, 5);
  EXPECT_EQ(a.flags, kSimulSessionFlags);
  EXPECT_FALSE(a.isPrivate);
  EXPECT_EQ(a.hostPlaysWhite, 1);
  EXPECT_EQ(a.minutes, 10);
  EXPECT_EQ(a.bonus, 0);
  EXPECT_EQ(a.lowestRating, 1300);
  EXPECT_EQ(a.highestRating, 1700);
  // Waiting: the host's controls only.
  EXPECT_TRUE(w.Waiting());
  EXPECT_TRUE(Control<QPushButton>(&w, kSimulInviteButton)->isHidden());
  EXPECT_TRUE(opponents->isHidden());
  EXPECT_FALSE(Control<QPushButton>(&w, kSimulStartButton)->isHidden());
  EXPECT_FALSE(Control<QPushButton>(&w, kSimulCancelButton)->isHidden());
  EXPECT_TRUE(Control<QPushButton>(&w, kSimulLeaveButton)->isHidden());
  EXPECT_FALSE(Control<QPushButton>(&w, kSimulStartButton)->isEnabled());
  EXPECT_EQ(Control<QLabel>(&w, kSimulCountdownLabel)->text(), "10");
  EXPECT_EQ(Control<QLabel>(&w, kSimulJoinedLabel)->text(), "0/10");
}

TEST_F(SimulWindow, ABadRangeOrARunningGameStopsTheInvitation) {
  SimulGameWindow w(false, false, 16, own, nullptr);
  Control<QSpinBox>(&w, kSimulLowestSpin)->setValue(1500);
  Control<QSpinBox>(&w, kSimulHighestSpin)->setValue(1500);
  w.SendInvitation();
  EXPECT_EQ(calls, std::vector<std::string>{"message Maximum rating must exceed minimum rating."});
  Control<QSpinBox>(&w, kSimulHighestSpin)->setValue(1505);
  activeGame = true;
  calls.clear();
  w.SendInvitation();
  // The leave question, whose yes sends the invitation again.
  EXPECT_EQ(calls, (std::vector<std::string>{"status 3 1", "pending 4096"}));
  EXPECT_TRUE(created.empty());
  EXPECT_FALSE(w.Waiting());
  // On a LAN the session is made and entered at once; no news.
  activeGame = false;
  calls.clear();
  w.SendInvitation();
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "command 9", "command 10"}));
  EXPECT_EQ(created.size(), 1u);
}

TEST_F(SimulWindow, StartWaitsForTheCountdownAndTwoOpponents) {
  struct Case {
    bool serviceMode;
    std::vector<std::string> started;
  };
  const Case cases[] = {
      {true, {"news started 3", "command 9"}},
      {false, {"command 24"}},
  };
  for (const Case& c : cases) {
    calls.clear();
    players = 2;  // the host and one opponent
    SimulGameWindow w(c.serviceMode, true, 16, own, nullptr);
    QPushButton* start = Control<QPushButton>(&w, kSimulStartButton);
    Tick(w, 10);
    EXPECT_EQ(Control<QLabel>(&w, kSimulCountdownLabel)->text(), "0");
    EXPECT_EQ(Control<QLabel>(&w, kSimulJoinedLabel)->text(), "1/10");
    EXPECT_FALSE(start->isEnabled());
    w.Start();  // refused while greyed
    EXPECT_TRUE(calls.empty());
    players = 3;
    w.Tick();
    EXPECT_TRUE(start->isEnabled());
    start->click();
    EXPECT_EQ(calls, c.started);
    EXPECT_FALSE(w.Waiting());
  }
  // Two opponents at once: still the whole countdown.
  SimulGameWindow early(true, true, 16, own, nullptr);
  Tick(early, 9);
  EXPECT_FALSE(Control<QPushButton>(&early, kSimulStartButton)->isEnabled());
  early.Tick();
  EXPECT_TRUE(Control<QPushButton>(&early, kSimulStartButton)->isEnabled());
}

TEST_F(SimulWindow, LeavingCancelsAHostsNewsAndALostSessionIsToldOnce) {
  {
    SimulGameWindow w(true, true, 16, own, nullptr);
    w.Tick();
    listed = false;
    w.Tick();
    w.Tick();  // told once
    EXPECT_EQ(calls, std::vector<std::string>{"status 39 7"});
    calls.clear();
    w.close();  // closing a waiting window leaves
    EXPECT_EQ(calls, (std::vector<std::string>{"news cancelled", "leave"}));
  }
  // A player who joined: his own controls, and leaving sends no news.
  host = false;
  listed = true;
  calls.clear();
  SimulGameWindow joined(true, true, 16, own, nullptr);
  EXPECT_FALSE(Control<QPushButton>(&joined, kSimulLeaveButton)->isHidden());
  EXPECT_FALSE(Control<QLabel>(&joined, kSimulJoinedNote)->isHidden());
  EXPECT_TRUE(Control<QPushButton>(&joined, kSimulStartButton)->isHidden());
  Control<QPushButton>(&joined, kSimulLeaveButton)->click();
  EXPECT_EQ(calls, std::vector<std::string>{"leave"});
  EXPECT_FALSE(joined.Waiting());
}

// A player whose join just completed: his window counts him at once, from
// the session he is in, though the lobby lists him only at its next refresh;
// from then on the lobby's count is read every second.
TEST_F(SimulWindow, AJoinersWindowCountsHimAtOnce) {
  host = false;
  players = 2;    // the host and an opponent who came before
  inSession = 3;  // and the joiner
  SimulGameWindow joined(true, true, 16, own, nullptr);
  EXPECT_EQ(Control<QLabel>(&joined, kSimulJoinedLabel)->text(), "2/10");
  players = 3;
  joined.Tick();
  EXPECT_EQ(Control<QLabel>(&joined, kSimulJoinedLabel)->text(), "2/10");
  players = 4;  // one more came
  joined.Tick();
  EXPECT_EQ(Control<QLabel>(&joined, kSimulJoinedLabel)->text(), "3/10");
}

// The room opens the window with the ratings of the own player record, the
// one every joiner's rating check reads (the user record may say otherwise,
// as a new service account's 1200 against the service's 0): a player rated
// as the host is admitted to the range it starts with.
TEST_F(SimulWindow, TheRoomsWindowRangesFromTheRecordJoinersAreCheckedAgainst) {
  PlayerInfoRecord record;
  for (RatingEntry& entry : record.entries)
    entry.rating = 900;
  TheCompetitionFront().ownPlayerRecord = [&record](PlayerInfoRecord& out) {
    out = record;
    return true;
  };
  SimulGameWindow* window = OpenSimulGameWindow(true, false);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Control<QSpinBox>(window, kSimulLowestSpin)->value(), 700);
  EXPECT_EQ(Control<QSpinBox>(window, kSimulHighestSpin)->value(), 1100);
  window->SendInvitation();
  ASSERT_EQ(created.size(), 1u);
  SessionRow row;
  row.flags = created[0].flags;
  row.minutes = created[0].minutes;
  row.minRating = created[0].lowestRating;
  row.maxRating = created[0].highestRating;
  EXPECT_EQ(CheckChallengeRating(row, record), 0);
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Once the games began, a joined player's waiting window goes without
// leaving the exhibition it waited for.
TEST_F(SimulWindow, TheStartClosesAJoinedPlayersWindowAndKeepsTheSession) {
  host = false;
  SimulGameWindow* window = OpenSimulGameWindow(true, true);
  ASSERT_NE(window, nullptr);
  QPointer<SimulGameWindow> watched(window);
  ASSERT_TRUE(window->Waiting());
  CloseSimulGameWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
  EXPECT_TRUE(calls.empty());
  CloseSimulGameWindow();  // none open: nothing
}

}  // namespace
}  // namespace qv
