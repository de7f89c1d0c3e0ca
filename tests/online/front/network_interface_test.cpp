#include "online/front/network_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_front.h"

namespace qv {
namespace {

using testing_front::FakeGameClient;
using testing_front::FakeObserver;

// A connection whose operations answer as told and are logged.
class FakeConnection final : public CNetworkConnection {
 public:
  explicit FakeConnection(std::vector<std::string>& log) : log_(log) {
    state_ = kConnectionOpen;
    std::strcpy(nickname, "anna");
    std::strcpy(ownAddress1, "10.0.0.2");
  }
  int Poll() override {
    const int event = nextEvent;
    nextEvent = kEventNothing;
    return event;
  }
  void Shutdown() override { log_.push_back("shutdown"); }
  bool RecordStorePending() const override { return storePending; }
  void StartOperation(int code) override {
    log_.push_back("op " + std::to_string(code));
    const auto it = answers.find(code);
    SetResult(it != answers.end() ? it->second.first : 1,
              it != answers.end() ? it->second.second : 2);
    if (code == 16 && state_ == kConnectionHosting) state_ = kConnectionHostMode;
  }
  void SendLobbyFrame(bool, std::uint16_t, const std::uint8_t*, int) override {}
  void SetState(int state) { state_ = state; }
  void SetOwnId(std::uint16_t id) { ownPlayerId_ = id; }
  void AddPlayer(std::uint16_t id, const char* name, const char* address) {
    auto* p = new CLPlayer;
    p->id = id;
    std::strcpy(p->name, name);
    std::strcpy(p->externalAddress, address);
    players.AddSorted(p);
  }
  void AddSession(std::int32_t id, std::int32_t uid, std::int32_t flags) {
    auto session = std::make_unique<CSession>();
    session->params.id = id;
    std::snprintf(session->params.name, sizeof session->params.name, "s%d", id);
    session->info.uid = uid;
    session->info.flags = flags;
    sessions.AddSession(std::move(session));
  }

  std::map<int, std::pair<int, int>> answers;  // operation -> result, status
  int nextEvent = kEventNothing;
  bool storePending = false;

 private:
  std::vector<std::string>& log_;
};

class NetworkInterfaceTest : public ::testing::Test {
 protected:
  NetworkInterfaceTest()
      : front_(
            [this](int) -> std::unique_ptr<CNetworkConnection> {
              if (!canConnect_) return nullptr;
              auto connection = std::make_unique<FakeConnection>(log_);
              connection_ = connection.get();
              return connection;
            },
            {[this]() -> IGameClient* {
               clients_.push_back(std::make_unique<FakeGameClient>());
               return clients_.back().get();
             },
             [](IGameClient*) {}},
            clock_),
        observer_(log_) {
    front_.SetObserver(&observer_);
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : log_)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> Operations() const {
    std::vector<std::string> out;
    for (const std::string& l : log_)
      if (l.rfind("op ", 0) == 0) out.push_back(l);
    return out;
  }
  void Connect() {
    front_.Command(1);
    ASSERT_NE(connection_, nullptr);
    log_.clear();
  }

  ManualNetClock clock_;
  std::vector<std::string> log_;
  bool canConnect_ = true;
  FakeConnection* connection_ = nullptr;
  std::vector<std::unique_ptr<FakeGameClient>> clients_;
  CNetworkInterface front_;
  FakeObserver observer_;
};

TEST_F(NetworkInterfaceTest, CommandOneMakesTheConnectionOrFailsWithCode18) {
  EXPECT_EQ(front_.GetConnectionState(), 1);  // no connection yet
  EXPECT_EQ(front_.GetOwnPlayerId(), -1);
  canConnect_ = false;
  front_.Command(1);
  EXPECT_EQ(front_.LastCommandStatus(), kCommandFailed);
  EXPECT_EQ(front_.ResultCode(), 18);
  EXPECT_EQ(front_.Connection(), nullptr);
  EXPECT_TRUE(Logged("status 18 10"));

  canConnect_ = true;
  front_.Command(1);
  EXPECT_NE(front_.Connection(), nullptr);
  EXPECT_EQ(Operations(), (std::vector<std::string>{"op 1"}));
  EXPECT_EQ(front_.LastCommandStatus(), kCommandFailed);  // status stays as it was
  front_.Command(21);
  EXPECT_EQ(front_.Connection(), nullptr);
  EXPECT_EQ(front_.LastCommandStatus(), kCommandDone);
}

TEST_F(NetworkInterfaceTest, EnteringTheLanLobbyGoesOnIntoHostMode) {
  Connect();
  connection_->answers[2] = {kCommandPending, 2};
  front_.Command(2);
  EXPECT_EQ(front_.LastCommandStatus(), kCommandPending);
  EXPECT_EQ(front_.PendingCommand(), 2);
  EXPECT_TRUE(Logged("status 24 3"));
  front_.CompleteCommand(kCommandDone, 2, 0);
  EXPECT_EQ(Operations(), (std::vector<std::string>{"op 2", "op 8"}));
  EXPECT_TRUE(Logged("task completed"));
  EXPECT_EQ(front_.PendingCommand(), 0);

  // Host mode refused: the lobby is left and the connection closed.
  log_.clear();
  connection_->answers[8] = {kCommandFailed, 19};
  front_.Command(2);
  front_.CompleteCommand(kCommandDone, 2, 0);
  EXPECT_EQ(Operations(), (std::vector<std::string>{"op 2", "op 8", "op 20", "op 21"}));
  EXPECT_EQ(front_.Connection(), nullptr);
}

TEST_F(NetworkInterfaceTest, APendingCommandEightCompletesAsNineAndHostsTheGame) {
  Connect();
  front_.CreateGameSession(2, 0, false, 0, 1, 5, 3, 0, -1, 0, 0, 0, 0);
  connection_->answers[8] = {kCommandPending, 2};
  front_.Command(8);
  EXPECT_EQ(front_.PendingCommand(), 9);
  front_.CompleteCommand(kCommandDone, 2, 0);
  EXPECT_EQ(front_.PendingCommand(), 10);
  EXPECT_EQ(front_.LastCommandStatus(), kCommandPending);
  ASSERT_EQ(clients_.size(), 1u);
  EXPECT_TRUE(clients_[0]->Called("ConnectEx"));
  EXPECT_EQ(front_.ActiveSession().PendingStep(), kStepHost);
}

TEST_F(NetworkInterfaceTest, ALostLobbyWhileHostingStopsHostingBeforeLeaving) {
  Connect();
  connection_->SetState(kConnectionHosting);
  connection_->nextEvent = kEventLobbyLost;
  front_.Update();
  EXPECT_EQ(Operations(), (std::vector<std::string>{"op 16", "op 17", "op 20", "op 21"}));
  EXPECT_TRUE(Logged("status 17 10"));
}

TEST_F(NetworkInterfaceTest, PrivateSessionsGetASecretAndPasswordsSetTheirFlag) {
  Connect();
  front_.CreateGameSession(2, 0, true, 0, 1, 5, 3, 0, -1, 0, 0, 0, 0);
  const SessionParams& params = front_.GetActiveSessionParams();
  EXPECT_STREQ(params.name, "anna2 1");
  EXPECT_EQ(std::strlen(params.password), static_cast<std::size_t>(kSessionSecretLength));
  EXPECT_STRNE(params.password, params.name);
  EXPECT_EQ(params.passwordFlag, 1);
  front_.SetSessionPassword("");
  EXPECT_EQ(front_.GetActiveSessionParams().passwordFlag, 0);
  EXPECT_TRUE(front_.IsSessionHost());  // before a session runs: by name
  EXPECT_EQ(CNetworkInterface::ChallengeText(&front_.GetActiveSessionInfo()).rfind("0 ", 0), 0u);
}

// The session the user is in, which the Games page does not offer him to
// join: from a service room's entry (where a created game waits for its
// opponents) and in a LAN session, not in a lobby.
TEST_F(NetworkInterfaceTest, TheActiveSessionIsTheOneOfTheRoomOrTheSessionTheUserIsIn) {
  Connect();
  front_.CreateGameSession(3, 0, false, 0x1102, 1, 10, 0, 0, -1, 0, 3000, 4711, 0);
  ASSERT_EQ(front_.GetActiveSessionInfo().uid, 4711);
  const struct {
    int mode, state;
    std::int32_t active;
  } cases[] = {
      {kModeService, kConnectionLobby, -1},     {kModeService, 5, 4711},
      {kModeService, kConnectionHosting, 4711}, {kModeLan, kConnectionLobby, -1},
      {kModeLan, kConnectionHostMode, 4711},    {kModeLan, kConnectionOpen, -1},
  };
  for (const auto& c : cases) {
    front_.SetMode(c.mode);
    connection_->SetState(c.state);
    EXPECT_EQ(front_.ActiveSessionUid(), c.active) << c.mode << " " << c.state;
  }
}

TEST_F(NetworkInterfaceTest, LanPlayerLookupsMatchTheAddressToo) {
  Connect();
  connection_->AddSession(7, 99, 0x100);
  EXPECT_TRUE(front_.CanJoinSession(7));
  ASSERT_NE(front_.FindSessionById(7), nullptr);
  EXPECT_EQ(front_.FindSessionById(7)->uid, 99);
  EXPECT_EQ(front_.GetSessionParamsOf(99)->id, 7);
  EXPECT_EQ(front_.GetSessionParamsOf(98), nullptr);
  EXPECT_EQ(front_.InTournamentArea(), 0);
  EXPECT_FALSE(front_.IsInServiceLobby());
  connection_->AddPlayer(3, "Bert", "10.0.0.3");
  connection_->AddPlayer(4, "bert", "10.0.0.4");
  EXPECT_EQ(front_.FindPlayerId("BERT", "10.0.0.4"), 4);
  EXPECT_EQ(front_.FindPlayerId("bert", "10.0.0.9"), 0xFFFF);
}

TEST_F(NetworkInterfaceTest, ADuplicateTaskRunsOnce) {
  Connect();
  connection_->answers[6] = {kCommandPending, 2};
  ASSERT_NE(front_.StartTask(kTaskCreateRoom), nullptr);
  ASSERT_NE(front_.StartTask(kTaskCreateRoom), nullptr);
  EXPECT_EQ(front_.Tasks().Count(), 2);
  front_.Update();
  EXPECT_EQ(Operations(), (std::vector<std::string>{"op 6"}));
  EXPECT_EQ(front_.Tasks().Count(), 0);

  // An upload task made without its start is dropped at the next tick.
  front_.StartTask(kTaskUploadMatchData);
  front_.Update();
  EXPECT_EQ(front_.Tasks().Count(), 0);
  EXPECT_EQ(front_.StartTask(15), nullptr);
}

TEST_F(NetworkInterfaceTest, ExitingWaitsWhileTheStatusWindowIsOpen) {
  Connect();
  observer_.statusWindowOpen = true;
  front_.StartTask(kTaskExitGame);
  front_.Update();
  front_.Update();
  EXPECT_FALSE(Logged("shutdown"));
  observer_.statusWindowOpen = false;
  front_.Update();
  EXPECT_TRUE(Logged("shutdown"));
  EXPECT_EQ(front_.Tasks().Count(), 0);
}

// Closing the program runs the exit-game task with nothing else stepping the
// front: as long as the task waits, and no longer than the limit when its
// wait never ends.
TEST_F(NetworkInterfaceTest, ClosingTheProgramRunsTheExitGameTaskToItsEnd) {
  Connect();
  const std::uint32_t start = clock_.NowMs();
  EXPECT_TRUE(front_.FinishExitGame());  // no task: nothing to wait for
  EXPECT_EQ(clock_.NowMs(), start);

  // The status window goes after 3 s of the front's clock.
  class Release final : public CNetworkTimer {
   public:
    explicit Release(FakeObserver& observer) : observer_(observer) {}
    bool OnTimer() override {
      observer_.statusWindowOpen = false;
      return true;
    }

   private:
    FakeObserver& observer_;
  } release(observer_);
  release.Init(false, 3000);
  observer_.statusWindowOpen = true;
  front_.StartTask(kTaskExitGame);
  front_.AddTimer(&release);
  EXPECT_TRUE(front_.FinishExitGame());
  EXPECT_TRUE(Logged("shutdown"));
  EXPECT_EQ(front_.GetTask(kTaskExitGame), nullptr);
  const std::uint32_t waited = clock_.NowMs() - start;
  EXPECT_GE(waited, 3000u);
  EXPECT_LE(waited, 3000u + 2 * CNetworkInterface::kExitStepMs);

  // A wait that never ends: the program goes after the limit, the task
  // undone.
  log_.clear();
  observer_.statusWindowOpen = true;
  front_.StartTask(kTaskExitGame);
  const std::uint32_t again = clock_.NowMs();
  EXPECT_FALSE(front_.FinishExitGame());
  EXPECT_FALSE(Logged("shutdown"));
  EXPECT_GE(clock_.NowMs() - again, CNetworkInterface::kExitGameLimitMs);
  EXPECT_LT(clock_.NowMs() - again,
            CNetworkInterface::kExitGameLimitMs + CNetworkInterface::kExitStepMs);
  // Past the result upload's own time-out.
  EXPECT_GT(CNetworkInterface::kExitGameLimitMs, kLeaveGameMs);
}

// The own record a game's result changed is stored before the connection
// goes, on exit and before logging in again after a room; a store never
// confirmed holds neither longer than the result upload's own time-out.
TEST_F(NetworkInterfaceTest, TheOwnRecordsStoreIsAwaitedBeforeTheConnectionGoes) {
  for (const int task : {kTaskExitGame, kTaskRelog}) {
    for (const bool confirmed : {true, false}) {
      SCOPED_TRACE(std::to_string(task) + (confirmed ? " confirmed" : " never confirmed"));
      Connect();
      connection_->storePending = true;
      front_.StartTask(task);
      for (int i = 0; i < 5; ++i)
        front_.Update();
      clock_.AdvanceMs(kLeaveGameMs - 1);
      front_.Update();
      EXPECT_FALSE(Logged("shutdown"));
      if (confirmed)
        connection_->storePending = false;
      else
        clock_.AdvanceMs(1);
      front_.Update();
      EXPECT_TRUE(Logged("shutdown"));
      for (int i = 0; i < 3; ++i)
        front_.Update();
      EXPECT_EQ(front_.Tasks().Count(), 0);
    }
  }
}

// Leaving a service room logs in again to the lobby; a Disconnect right
// after (the session, the lobby, the connection closed) leaves the user
// logged out.
TEST_F(NetworkInterfaceTest, LeavingARoomLogsInAgainUnlessTheUserDisconnected) {
  for (const bool disconnect : {false, true}) {
    log_.clear();
    Connect();
    connection_->SetState(kConnectionLobby);
    front_.SetRoomFlag(true);
    ASSERT_NE(front_.StartTask(kTaskDisconnectFromRoom), nullptr);
    if (disconnect) {
      front_.Command(20);
      front_.Command(21);
    }
    for (int i = 0; i < 5; ++i)
      front_.Update();
    EXPECT_EQ(Logged("set up"), !disconnect) << disconnect;
    EXPECT_EQ(front_.Tasks().Count(), 0) << disconnect;
    if (disconnect) {
      EXPECT_EQ(front_.Connection(), nullptr);
    }
  }
}

TEST_F(NetworkInterfaceTest, AChallengeShowsTheListedSessionAndGivesUpOnALan) {
  Connect();
  connection_->AddPlayer(3, "bert", "10.0.0.3");
  CSessionInfo claimed(0x200);
  claimed.uid = 99;
  front_.DisplayChallenge(claimed, 3);
  for (int i = 0; i < cNTDisplayChallenge::kMaxSteps; ++i)
    front_.Update();
  ASSERT_EQ(front_.Tasks().Count(), 1);  // still waiting for the session
  front_.Update();
  EXPECT_EQ(front_.Tasks().Count(), 0);
  EXPECT_FALSE(Logged("invitation 512 3"));

  // Once listed, the invitation carries the listed session's flags.
  connection_->AddSession(7, 99, 0x100);
  front_.DisplayChallenge(claimed, 3);
  front_.Update();
  EXPECT_TRUE(Logged("invitation 256 3"));
  EXPECT_EQ(front_.Tasks().Count(), 0);

  // A challenge to a player who is not listed ends at once.
  EXPECT_EQ(front_.ChallengePlayer(8), nullptr);
  front_.Update();
  EXPECT_EQ(front_.Tasks().Count(), 0);
  EXPECT_FALSE(Logged("challenge 8"));
}

// A challenge chosen before the user has a game of his own waits for it:
// nothing goes out while he has no session or only joined another's, it goes
// once he hosts, and a withdrawn one never goes.
TEST_F(NetworkInterfaceTest, AChallengeWaitsForTheUsersOwnGameAndAWithdrawnOneNeverGoes) {
  Connect();
  connection_->AddPlayer(3, "bert", "10.0.0.3");
  connection_->AddPlayer(4, "cleo", "10.0.0.4");
  ASSERT_NE(front_.ChallengePlayer(3), nullptr);
  ASSERT_NE(front_.ChallengePlayer(4), nullptr);
  for (int i = 0; i < 5; ++i)
    front_.Update();
  EXPECT_FALSE(Logged("challenge 3"));
  EXPECT_EQ(front_.Tasks().Count(), 2);
  front_.WithdrawChallenge(4);
  front_.Update();
  EXPECT_EQ(front_.Tasks().Count(), 1);

  // Joined to another's game: still nothing in its name.
  connection_->AddSession(7, 99, 0x100);
  front_.SetJoinSessionId(7);
  front_.ActiveSession().StartStep(kStepJoin);
  front_.ActiveSession().StepCompleted(kStepDone, kNoLeaveReason, 0);
  ASSERT_NE(front_.GetInGameState(), 0);
  ASSERT_FALSE(front_.IsSessionHost());
  front_.Update();
  EXPECT_FALSE(Logged("challenge 3"));
  front_.ActiveSession().StartStep(kStepLeave);

  // The user's own game: the challenge goes, once; the withdrawn one never.
  front_.CreateGameSession(2, 0, false, 0, 1, 5, 3, 0, -1, 0, 0, 0, 0);
  front_.ActiveSession().StartStep(kStepHost);
  front_.ActiveSession().StepCompleted(kStepDone, kNoLeaveReason, 0);
  ASSERT_TRUE(front_.IsSessionHost());
  front_.Update();
  front_.Update();
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "challenge 3"), 1);
  EXPECT_FALSE(Logged("challenge 4"));
  EXPECT_EQ(front_.Tasks().Count(), 0);
}

}  // namespace
}  // namespace qv
