// The scheduled match watch on a fake clock: the four reminders once each,
// a late arrival's reminders, Black asked to join at most once a minute, the
// 3D countdown and the end of the waiting time (W = 3 for blitz), where the
// watch asks for the next game and sends no result of its own.
#include "competition/match_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

constexpr std::int64_t kStart = 1'700'000'000;

class MatchWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    match.whiteName = "ann";
    match.blackName = "bob";
    match.opponentName = "ann";  // the user has Black
    match.tournamentId = 7;
    match.round = 1;
    in.connectionState = 5;
    in.haveTournaments = true;
    in.waitMinutes = 3;
    act.showMessage = [this](int message, int) {
      events.push_back("msg " + std::to_string(message));
      return true;
    };
    act.requestNextGame = [this] { events.push_back("next"); };
    act.leaveOnlineGame = [this] { events.push_back("leave"); };
    act.setStatus = [this](int status, int) {
      events.push_back("status " + std::to_string(status));
    };
    act.joinWhiteSession = [this] { events.push_back("join"); };
    act.menuText = [this](const std::string& text) { menu = text; };
  }
  // Ticks once a second from the match's current S down to `until`.
  void RunTo(int until) {
    while (match.tournamentId != 0 && match.secondsToStart > until) {
      in.now = clock++;
      WatchScheduledMatch(match, in, act);
    }
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind("msg", 0) == 0) out.push_back(e);
    return out;
  }
  ScheduledMatchState match;
  MatchWatchInputs in;
  MatchWatchActions act;
  std::vector<std::string> events;
  std::string menu;
  std::int64_t clock = kStart;
};

TEST_F(MatchWatch, OutsideTheAreaEachReminderComesOnceAndTheGameIsLostAfterFiveMinutes) {
  match.secondsToStart = 700;
  RunTo(-2);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"msg 128", "msg 129", "msg 130", "msg 131"}));
  events.clear();
  RunTo(-300);
  EXPECT_TRUE(events.empty());
  RunTo(-302);
  // Never came: the next game is asked for and the loss told.
  EXPECT_EQ(events, (std::vector<std::string>{"next", "msg 140"}));
  EXPECT_EQ(match.tournamentId, 0);
}

TEST_F(MatchWatch, ALateArrivalSeesTheOneMinuteReminderAndInTheAreaTheStartOnce) {
  match.secondsToStart = 30;
  RunTo(1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"msg 130"});
  EXPECT_EQ(menu, "");  // outside the area: no countdown
  in.inArea = true;
  RunTo(-20);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"msg 130", "msg 131"}));
}

TEST_F(MatchWatch, BlackIsAskedToJoinAtMostOnceAMinuteWhileWhitesGameIsListed) {
  in.inArea = true;
  in.whiteSessionListed = true;
  match.secondsToStart = 200;
  RunTo(200 - 130);
  int asked = 0;
  for (const std::string& e : events)
    asked += e == "status 95" ? 1 : 0;
  EXPECT_EQ(asked, 3);  // at 1 s, 62 s and 123 s
  EXPECT_EQ(menu, "Your next tournament game starts in 2 minute(s)!");
}

TEST_F(MatchWatch, AJoinedPlayerCountsTheWaitAndTheHostDecidesWhenTheOpponentStaysAway) {
  in.inArea = true;
  in.readyForOnlinePlay = true;
  match.joined = true;
  match.secondsToStart = 1;
  RunTo(-30);
  EXPECT_EQ(menu, "You will win your game in 3 minute(s).");
  RunTo(-61);
  EXPECT_EQ(menu, "You will win your game in 2 minute(s).");
  events.clear();
  RunTo(-180);
  EXPECT_TRUE(events.empty());
  RunTo(-182);
  // No result is sent: the watch leaves, tells, and asks the host.
  EXPECT_EQ(events, (std::vector<std::string>{"leave", "msg 138", "next"}));
  EXPECT_EQ(match.tournamentId, 0);
}

TEST_F(MatchWatch, TheWaitingNoticeComesOnceJoinedAndFollowsTheMinutesOnlyWhileItIsUp) {
  // The prompt holds what was shown last, as the controller's does.
  act.showMessage = [this](int message, int) {
    events.push_back("msg " + std::to_string(message));
    in.promptMessage = message;
    return true;
  };
  in.inArea = true;
  in.readyForOnlinePlay = true;
  match.joined = true;
  match.secondsToStart = 1;
  RunTo(0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"msg 137"}) << "no 137 was up before";
  RunTo(-61);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"msg 137", "msg 137"}));
  // Closed by the user: the next minutes do not bring it back.
  in.promptMessage = 0;
  RunTo(-150);
  EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(MatchWatch, APlayerWhoNeverJoinsLosesAtTheEndOfTheWaitInTheArea) {
  in.inArea = true;
  match.secondsToStart = 5;
  RunTo(-1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"msg 131"});
  RunTo(-61);
  EXPECT_EQ(menu, "You will lose your game in 2 minute(s).");
  events.clear();
  RunTo(-182);
  EXPECT_EQ(events, (std::vector<std::string>{"next", "msg 139"}));
  EXPECT_EQ(menu, "");
}

TEST_F(MatchWatch, NothingHappensWithoutAConnectionOrWhileACommandRuns) {
  match.secondsToStart = 100;
  menu = "old";
  in.commandPending = true;
  for (int i = 0; i < 10; ++i) {
    in.now = clock++;
    WatchScheduledMatch(match, in, act);
  }
  in.commandPending = false;
  in.connectionState = 3;
  in.now = clock++;
  WatchScheduledMatch(match, in, act);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(menu, "");
  EXPECT_EQ(match.secondsToStart, 100);  // the clock stands still too
}

TEST(MatchWatchRules, TheWaitFollowsTheTimeControl) {
  EXPECT_EQ(TournamentWaitMinutes(false, true, 0, 5), 5);
  EXPECT_EQ(TournamentWaitMinutes(true, false, 0, 5), 5);
  EXPECT_EQ(TournamentWaitMinutes(true, true, 1, 5), 5);
  EXPECT_EQ(TournamentWaitMinutes(true, true, 0, 2), 1);
  EXPECT_EQ(TournamentWaitMinutes(true, true, 0, 5), 3);
  EXPECT_EQ(TournamentWaitMinutes(true, true, 0, 10), 3);
  EXPECT_EQ(TournamentWaitMinutes(true, true, 0, 15), 5);
}

}  // namespace
}  // namespace qv
