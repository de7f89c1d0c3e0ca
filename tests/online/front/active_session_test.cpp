#include "online/front/active_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fake_front.h"

namespace qv {
namespace {

using testing_front::FakeGameClient;

// The network front as the session sees it: a hand-turned clock, a game
// client per connection, and a log of what the session reported.
class FakeHost final : public IActiveSessionHost, public IMessageRoute {
 public:
  FakeHost() : timers(clock) {}

  bool ServiceMode() override { return service; }
  int ConnectionState() override { return connectionState; }
  const char* OwnUserName() override { return "anna"; }
  bool OwnLobbyRecord(PlayerInfoRecord& record, char address1[kAddressTextSize],
                      char address2[kAddressTextSize]) override {
    if (!hasRecord) return false;
    record = own;
    std::strcpy(address1, "10.0.0.2");
    std::strcpy(address2, "10.0.0.2");
    return true;
  }
  CSession* ListedSession(std::int32_t id) override {
    return listed != nullptr && listed->params.id == id ? listed.get() : nullptr;
  }
  CSession* ListedSessionByUid(std::int32_t uid) override {
    return listed != nullptr && listed->info.uid == uid ? listed.get() : nullptr;
  }
  std::int32_t SelectedSessionId() override { return selected; }
  void ClearSelectedSession() override { selected = -1; }
  void CompleteCommand(int result, int code, int priority) override {
    Log("complete " + std::to_string(result) + " " + std::to_string(code) + " " +
        std::to_string(priority));
  }
  void ReportFailure(int code, int priority) override {
    Log("failure " + std::to_string(code) + " " + std::to_string(priority));
  }
  void Command(int code) override { Log("command " + std::to_string(code)); }
  void SetLobbyState(std::uint8_t state) override { Log("lobby " + std::to_string(state)); }
  IGameClient* MakeGameClient() override {
    clients.push_back(std::make_unique<FakeGameClient>());
    clients.back()->connectResult = connectResult;
    return clients.back().get();
  }
  void FreeGameClient(IGameClient* client) override {
    Log("free");
    freed.push_back(client);
  }
  CNetworkTimerManager& Timers() override { return timers; }
  void OnPlayersChanged(int event, int data, int) override {
    Log("players " + std::to_string(event) + " " + std::to_string(data));
  }
  void SendStateToSpectator(bool started, std::uint16_t id) override {
    Log("state " + std::to_string(started) + " " + std::to_string(id));
  }
  void ToggleLadderColour() override { Log("ladder"); }
  void SetOwnUserName(const char* name) override { Log(std::string("name ") + name); }
  void SetStatus(int code, int priority) override {
    Log("status " + std::to_string(code) + " " + std::to_string(priority));
  }
  void RequestRefresh(bool) override {}
  const CMessageReceivers& Receivers() override { return receivers; }
  void BeginGame() override { Log("begin"); }
  void EnableSimulWindow() override { Log("simul"); }
  void SetPlayerStatus(std::uint16_t status) override {
    Log("player status " + std::to_string(status));
  }
  void RestartConnectionTimeout() override { Log("restart timeout"); }
  CMessageReceivers receivers;

  // The route of the session's messages.
  bool SessionRunning() override { return session != nullptr && session->InGameState() != 0; }
  bool ConnectionOpen() override { return true; }
  std::uint32_t SessionClock() override { return session->SessionClock(); }
  IGameClient* SessionClient() override { return session->GameClient(); }
  std::uint16_t SessionMasterId() override { return session->MasterId(); }
  void SendToLobby(bool, std::uint16_t, const std::uint8_t*, int) override {}
  bool SendThroughChat(CNetworkMessage&) override { return false; }

  FakeGameClient& Client() { return *clients.back(); }
  bool Logged(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }
  void Log(const std::string& line) { log.push_back(line); }
  void Advance(std::uint32_t ms) {
    clock.AdvanceMs(ms);
    timers.Poll();
  }

  ManualNetClock clock;
  CNetworkTimerManager timers;
  bool service = false;
  int connectionState = 5;
  bool hasRecord = true;
  std::int16_t connectResult = 0;
  PlayerInfoRecord own;
  std::unique_ptr<CSession> listed;
  std::int32_t selected = -1;
  std::vector<std::unique_ptr<FakeGameClient>> clients;
  std::vector<IGameClient*> freed;
  std::vector<std::string> log;
  CActiveSession* session = nullptr;
};

class ActiveSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.session = &session_;
    SetMessageRoute(&host_);
  }
  void TearDown() override { SetMessageRoute(nullptr); }

  // Hosts a two-player LAN session up to a connected game client.
  void Host(std::int32_t flags = 0) {
    SessionSetup setup = NameGameSession("anna", "10.0.0.2", 3, false, false);
    setup.flags = flags;
    session_.CreateSession(setup);
    session_.StartStep(kStepHost);
    ASSERT_EQ(session_.PendingStep(), kStepHost);
    session_.StepCompleted(kStepDone, kNoLeaveReason, 0);
  }
  // Frames the fake client was asked to send, by type.
  int SentOfType(std::uint8_t type) {
    int count = 0;
    for (const auto& frame : host_.Client().sent)
      if (!frame.bytes.empty() && frame.bytes[0] == type) ++count;
    return count;
  }

  FakeHost host_;
  CActiveSession session_{host_};
};

TEST_F(ActiveSessionTest, APrivateSessionGetsASecretNeverItsNameAndARandomUid) {
  const SessionSetup open = NameGameSession("anna", "192.168.1.23", 3, false, false);
  EXPECT_EQ(open.name, "anna23 3");
  EXPECT_TRUE(open.password.empty());
  EXPECT_EQ(NameGameSession("anna", "192.168.1.23", 4, true, false).name, "anna 4");
  const SessionSetup first = NameGameSession("anna", "192.168.1.23", 3, false, true);
  const SessionSetup second = NameGameSession("anna", "192.168.1.23", 3, false, true);
  EXPECT_EQ(first.password.size(), static_cast<std::size_t>(kSessionSecretLength));
  EXPECT_NE(first.password, first.name);
  EXPECT_NE(first.password, second.password);

  session_.CreateSession(first);
  EXPECT_STREQ(session_.params.password, first.password.c_str());
  EXPECT_EQ(session_.params.passwordFlag, 1);
  const std::int32_t uid = session_.info.uid;
  EXPECT_NE(uid, 0);
  session_.CreateSession(first);
  EXPECT_NE(session_.info.uid, uid);
  EXPECT_TRUE(session_.KeepAliveHandle() != kNoTimer);
}

TEST_F(ActiveSessionTest, HostingConnectsWithTheSecretAndUidAndCompletesTheCommand) {
  SessionSetup setup = NameGameSession("anna", "10.0.0.2", 1, false, true);
  session_.CreateSession(setup);
  session_.StartStep(kStepHost);
  FakeGameClient& client = host_.Client();
  EXPECT_EQ(client.lastPassword, setup.password);
  EXPECT_EQ(client.lastUserValue, static_cast<std::uint32_t>(session_.info.uid));
  EXPECT_EQ(client.lastVersion, "QUORV_XI_1.01");
  EXPECT_TRUE(session_.IsHost());
  EXPECT_NE(session_.TimeoutHandle(), kNoTimer);

  session_.StepCompleted(kStepDone, kNoLeaveReason, 0);
  EXPECT_EQ(session_.InGameState(), 1);
  EXPECT_EQ(session_.TimeoutHandle(), kNoTimer);
  EXPECT_TRUE(client.Called("StartTimeSync"));
  ASSERT_EQ(client.playerData.size(), 256u);
  PlayerInfoRecord sent;
  EXPECT_TRUE(sent.Decode(client.playerData.data(), 256, PlayerFormMode::kLan));
  EXPECT_TRUE(host_.Logged("lobby 5"));
  EXPECT_TRUE(host_.Logged("complete 1 2 0"));
}

// The joiner types the private session's secret; it goes out with that one
// join only, and never to a session that asks for none.
TEST_F(ActiveSessionTest, AJoinSendsTheTypedPasswordOnceAndOnlyToAPrivateSession) {
  struct Case {
    std::uint8_t privateSession;
    const char* typed;  // null: nothing typed before this join
    const char* sent;
  };
  const Case cases[] = {
      {1, "Qx7pK2mWz9aLr4T", "Qx7pK2mWz9aLr4T"},
      {1, nullptr, ""},
      {1, "a-much-longer-text-than-sixteen", "a-much-longer-te"},
      {0, "Qx7pK2mWz9aLr4T", ""},
  };
  for (const Case& c : cases) {
    auto listed = std::make_unique<CSession>();
    listed->params.id = 5;
    std::snprintf(listed->params.name, sizeof listed->params.name, "bo2 1");
    std::snprintf(listed->params.address1, sizeof listed->params.address1, "10.0.0.3");
    listed->params.passwordFlag = c.privateSession;
    host_.listed = std::move(listed);
    host_.selected = 5;
    if (c.typed != nullptr) session_.SetJoinPassword(c.typed);
    session_.StartStep(kStepJoin);
    EXPECT_EQ(host_.Client().lastPassword, c.sent) << (c.typed ? c.typed : "(none)");
    session_.StepCompleted(kStepFailed, 21, 6);
  }
}

TEST_F(ActiveSessionTest, FailuresToStartAndTimeOutsEndTheStep) {
  host_.hasRecord = false;
  session_.CreateSession(NameGameSession("anna", "10.0.0.2", 1, false, false));
  session_.StartStep(kStepHost);
  EXPECT_EQ(session_.StepStatus(), kStepFailed);
  EXPECT_TRUE(host_.Logged("lobby 0"));

  host_.hasRecord = true;
  host_.selected = 9;  // not listed
  session_.StartStep(kStepJoin);
  EXPECT_EQ(session_.StepStatus(), kStepFailed);
  EXPECT_EQ(host_.selected, -1);

  host_.log.clear();
  session_.StartStep(kStepHost);
  host_.Advance(kStepTimeoutMs - 1);
  EXPECT_EQ(session_.PendingStep(), kStepHost);
  host_.Advance(1);
  EXPECT_EQ(session_.PendingStep(), 0);
  EXPECT_EQ(session_.GameClient(), nullptr);
  EXPECT_TRUE(host_.Logged("complete 0 25 8"));

  // A connection the client reports failed ends the step with the host's code.
  host_.log.clear();
  session_.StartStep(kStepHost);
  session_.SetConnectResult(kConnectFailed);
  session_.Poll();
  EXPECT_TRUE(host_.Logged("complete 0 20 6"));
}

TEST_F(ActiveSessionTest, OnTheServiceTheConnectWaitsOnATimerNotASleep) {
  host_.service = true;
  session_.CreateSession(NameGameSession("anna", "10.0.0.2", 1, true, false));
  session_.StartStep(kStepHost);
  EXPECT_EQ(session_.StepStatus(), kStepPending);
  EXPECT_TRUE(host_.clients.empty());
  session_.Poll();  // nothing to poll while it waits
  host_.Advance(kServiceConnectDelayMs - 1);
  EXPECT_TRUE(host_.clients.empty());
  host_.Advance(1);
  ASSERT_EQ(host_.clients.size(), 1u);
  EXPECT_EQ(session_.PendingStep(), kStepHost);

  // A connect that fails after the wait completes the command as failed.
  host_.hasRecord = false;
  session_.StartStep(kStepHost);
  host_.Advance(kServiceConnectDelayMs);
  EXPECT_TRUE(host_.Logged("complete 0 20 6"));
}

// Through the service an exhibition's host is ready once the lobby lists
// every player that came into his session. He made the session himself, so
// it carries no lobby id: the room's listing is found by the session's uid.
TEST_F(ActiveSessionTest, AServiceExhibitionsHostIsReadyOnceTheLobbyListsEveryPlayer) {
  host_.service = true;
  SessionSetup setup = NameGameSession("anna", "10.0.0.2", 1, true, false);
  setup.flags = kSessionExhibition;
  session_.CreateSession(setup);
  session_.StartStep(kStepHost);
  host_.Advance(kServiceConnectDelayMs);
  ASSERT_EQ(host_.clients.size(), 1u);
  auto listed = std::make_unique<CSession>();
  listed->params.id = 1000;  // the room's
  listed->info.uid = session_.info.uid;
  listed->params.playerCount = 3;
  host_.listed = std::move(listed);

  session_.AddPlayer(1, "anna", true, "a", "b");
  session_.AddPlayer(2, "bert", false, "c", "d");
  EXPECT_EQ(SentOfType(kMsgPlayerReady), 0);  // one opponent of two
  EXPECT_EQ(session_.PendingStep(), kStepHost);
  session_.AddPlayer(3, "cara", false, "e", "f");
  EXPECT_EQ(SentOfType(kMsgPlayerReady), 1);
  EXPECT_TRUE(host_.Logged("complete 1 2 0"));
}

TEST_F(ActiveSessionTest, TheHostLocksWhenAllAreReadyAndTheServerAllows) {
  Host();
  session_.AddPlayer(1, "anna", true, "a", "b");
  session_.OnNewMaster(1);
  EXPECT_FALSE(session_.TryStartGame());  // alone, without the single-player flag
  session_.AddPlayer(2, "bert", false, "c", "d");
  EXPECT_EQ(SentOfType(kMsgPlayerReady), 1);
  session_.OnPlayerReady(1, true);
  session_.OnPlayerReady(2, true);
  EXPECT_FALSE(host_.Client().Called("LockSession(1)"));  // the server has not enabled it
  session_.OnMasterEnabled(true);
  EXPECT_TRUE(host_.Client().Called("LockSession(1)"));
  EXPECT_EQ(session_.PendingStep(), kStepLock);

  // A player turning not ready while the lock is pending fails the start.
  host_.log.clear();
  session_.OnPlayerReady(2, false);
  EXPECT_EQ(session_.PendingStep(), 0);
  EXPECT_EQ(session_.StepStatus(), kStepFailed);

  session_.OnPlayerReady(2, true);
  ASSERT_EQ(session_.PendingStep(), kStepLock);
  session_.OnGameStarted(true);
  EXPECT_EQ(session_.InGameState(), 2);
  EXPECT_EQ(SentOfType(kMsgLoadRace), 1);
}

TEST_F(ActiveSessionTest, ALockThatTimesOutUnlocksLeavesAndReports) {
  Host();
  session_.AddPlayer(1, "anna", true, "a", "b");
  session_.AddPlayer(2, "bert", false, "c", "d");
  session_.OnNewMaster(1);
  session_.OnMasterEnabled(true);
  session_.OnPlayerReady(1, true);
  session_.OnPlayerReady(2, true);
  ASSERT_EQ(session_.PendingStep(), kStepLock);
  FakeGameClient& client = host_.Client();
  host_.Advance(kStepTimeoutMs);
  EXPECT_TRUE(client.Called("LockSession(0)"));
  EXPECT_TRUE(client.Called("Disconnect"));
  EXPECT_EQ(session_.InGameState(), 0);
  EXPECT_TRUE(host_.Logged("failure 38 7"));
}

TEST_F(ActiveSessionTest, TheOpponentLeavingBeforeTheStartEndsTheSession) {
  Host();
  session_.AddPlayer(1, "anna", true, "a", "b");
  session_.AddPlayer(2, "bert", false, "c", "d");
  session_.RemovePlayer(2);
  EXPECT_EQ(session_.LeaveCode(), 38);
  session_.CheckLeave();
  EXPECT_TRUE(host_.Logged("failure 38 7"));
  EXPECT_EQ(session_.InGameState(), 0);
  EXPECT_EQ(session_.LeaveCode(), kNoLeaveReason);
}

TEST_F(ActiveSessionTest, ADescriptionThatDoesNotParseLeavesWithCode66) {
  Host();
  std::uint8_t text[kSessionTextSize] = {'1', 'X', 0};
  session_.OnLoadRace(2, text, kSessionTextSize);
  EXPECT_EQ(session_.LeaveCode(), 66);

  CSessionInfo sent(0x100);
  sent.uid = 77;
  ASSERT_TRUE(sent.Serialize(text));
  session_.SetLeaveReason(kNoLeaveReason, 0);
  session_.OnLoadRace(2, text, kSessionTextSize);
  EXPECT_EQ(session_.LeaveCode(), kNoLeaveReason);
  EXPECT_EQ(session_.info.uid, 77);
  EXPECT_TRUE(host_.Logged("ladder"));
  EXPECT_TRUE(host_.Client().Called("StartGame"));
}

TEST_F(ActiveSessionTest, KeepAlivesGoOutWhileASessionRuns) {
  session_.CreateSession(NameGameSession("anna", "10.0.0.2", 1, false, false));
  host_.Advance(kKeepAliveMs);  // no session yet: nothing to send
  session_.StartStep(kStepHost);
  session_.StepCompleted(kStepDone, kNoLeaveReason, 0);
  session_.AddPlayer(1, "anna", true, "a", "b");
  host_.Advance(kKeepAliveMs);
  ASSERT_EQ(SentOfType(kMsgKeepAlive), 1);
  host_.Advance(kKeepAliveMs);
  EXPECT_EQ(SentOfType(kMsgKeepAlive), 2);
}

TEST_F(ActiveSessionTest, TheHostSendsTheStartTimeWhenAllAreSynchronised) {
  Host();
  session_.AddPlayer(1, "anna", true, "a", "b");
  session_.AddPlayer(2, "bert", false, "c", "d");
  session_.OnNewMaster(1);
  host_.Client().serverTime = 10000;
  session_.StartStep(kStepSynchronise);
  session_.OnSynchronization(1);
  EXPECT_EQ(SentOfType(kMsgSynchFinished), 0);
  session_.OnSynchronization(2);
  EXPECT_EQ(session_.StartTime(), 11500u);
  EXPECT_EQ(SentOfType(kMsgSynchFinished), 1);
}

// A receiver that counts what reaches it.
class CountingMessage final : public CFixedMessage<12> {
 public:
  void Init(std::uint16_t target) override { SetHeader(target, kMsgMove, true, kKindOthers); }
  void Execute() override { ++executed; }
  int executed = 0;
};

TEST_F(ActiveSessionTest, TheListenerDeliversOnlyWhatComesFromTheRightPlace) {
  Host();
  IGameClientListener& listener = session_.ClientListener();
  listener.OnRegistered(1, "anna23 3", 2, 4, "anna", false, false, "a", "b");
  EXPECT_EQ(session_.OwnId(), 1);
  EXPECT_TRUE(host_.Logged("name anna"));
  listener.OnPlayerJoined(2, "bert", false, "c", "d");
  listener.OnPlayerJoined(9, "carl", true, "e", "f");
  EXPECT_TRUE(host_.Logged("players 1021 2"));
  EXPECT_TRUE(host_.Logged("players 1022 9"));

  CountingMessage moves;
  CountingMessage chat;
  session_.players.FindById(2)->moveReceiver = &moves;
  ASSERT_TRUE(host_.receivers.RegisterLobby(kMsgChallenge, &chat));
  std::vector<std::uint8_t> frame(17, 0);
  frame[0] = kMsgMove;
  listener.OnData(2, kGameMessageOp, frame.data(), 17);
  listener.OnData(9, kGameMessageOp, frame.data(), 17);  // a spectator has no move receiver
  listener.OnData(7, kGameMessageOp, frame.data(), 17);  // not a member
  EXPECT_EQ(moves.executed, 1);
  frame[0] = kMsgChallenge;  // lobby-only types are ignored from the game client
  listener.OnData(2, kGameMessageOp, frame.data(), 17);
  EXPECT_EQ(chat.executed, 0);

  listener.OnRefused(9);
  EXPECT_EQ(session_.LeaveCode(), 69);
  EXPECT_EQ(session_.LeavePriority(), 3);
  listener.OnRefused(200);
  EXPECT_EQ(session_.LeaveCode(), 69);

  listener.OnGameStarted();
  EXPECT_TRUE(host_.Logged("begin"));
  EXPECT_TRUE(host_.Logged("player status 1"));
}

TEST(GameServerControllerTest, OnlyTheActiveSessionsUidIsAdmitted) {
  CMyGameServerController controller(-5);
  const std::uint8_t identity[20] = {};
  EXPECT_EQ(controller.ValidatePlayer("bert", false, identity, static_cast<std::uint32_t>(-5)), 0);
  EXPECT_EQ(controller.ValidatePlayer("carl", true, identity, static_cast<std::uint32_t>(-5)), 0);
  EXPECT_NE(controller.ValidatePlayer("bert", false, identity, 5), 0);
  EXPECT_FALSE(controller.OnMasterLeft("anna"));
}

}  // namespace
}  // namespace qv
