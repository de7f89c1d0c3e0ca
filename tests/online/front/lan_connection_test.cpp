/*
 * Tests how lobby records become listed sessions, and how the LAN connection behaves under the
 * front, without a real lobby or game server. The first tests work on records and lists alone. The
 * others use a fixture whose factories give the front a connection with no network layer, a
 * FakeLobby and an EndingServer. A test plays the lobby by calling the listener that the
 * connection registered, or by setting the next poll result, and then runs Update where the front
 * has to act on it. Front events and lobby calls go into two logs owned by the fixture, and
 * timeouts follow a manual clock.
 */
#include "online/front/lan_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_front.h"
#include "net/inet_socket.h"
#include "net/lobby_records.h"
#include "online/front/network_interface.h"

namespace qv {
namespace {

using testing_front::FakeGameClient;
using testing_front::FakeObserver;

// A lobby record of this program's version describing info, with members.
CLobbySession MakeRecord(int id, const char* name, const char* master, const CSessionInfo& info) {
  CLobbySession record;
  record.id = id;
  std::strncpy(record.name, name, sizeof record.name);
  std::strncpy(record.master, master, sizeof record.master);
  std::strncpy(record.host, "10.0.0.7", sizeof record.host);
  std::strncpy(record.version, kSessionVersion, sizeof record.version);
  record.port = 18900;
  record.maxPlayers = 2;
  std::uint8_t text[kSessionTextSize];
  // EXPECT_TRUE rather than ASSERT_TRUE, since a gtest ASSERT_ macro can only be used in a
  // function returning void.
  EXPECT_TRUE(info.Serialize(text));
  // The count is the size of the record's field, so kSessionTextSize must not be smaller than that
  // field.
  std::memcpy(record.info, text, sizeof record.info);
  return record;
}

void AddMember(CLobbySession& record, const char* name, bool spectator) {
  // The slot is picked before the counter below goes up, so it is the first free one. The caller
  // must leave room in the table.
  LobbyTableEntry& entry = record.table[static_cast<std::size_t>(record.Members())];
  std::strncpy(entry.name, name, sizeof entry.name);
  std::strncpy(entry.address, "10.0.0.9", sizeof entry.address);
  ++(spectator ? record.spectators : record.players);
  entry.spectator = spectator;
}

TEST(LobbySessionRecord, LoadsTextsWithinTheirFieldsAndMembersWithinTheTable) {
  CSessionInfo info;
  info.uid = 77;
  info.hostColour = 0;
  CLobbySession record = MakeRecord(5, "", "", info);
  // Texts that fill their fields without a terminator.
  std::memset(record.name, 'n', sizeof record.name);
  std::memset(record.master, 'm', sizeof record.master);
  AddMember(record, "Zed", false);
  AddMember(record, "amy", true);
  record.hasPassword = true;
  record.roundTrip = 12;

  CSession session;
  ASSERT_TRUE(session.LoadFromLobbyRecord(record));
  EXPECT_EQ(session.params.id, 5);
  // The source field has no terminator, so the load has to stop at the field's 32 characters and
  // end the text itself; the master's 16 work the same way.
  EXPECT_EQ(std::string(session.params.name), std::string(32, 'n'));
  EXPECT_EQ(std::string(session.params.creator), std::string(16, 'm'));
  EXPECT_STREQ(session.params.address1, "10.0.0.7");
  EXPECT_EQ(session.params.port, 18900);
  // A listed session tells that a password is needed, but the password itself stays empty.
  EXPECT_EQ(session.params.passwordFlag, 1);
  EXPECT_STREQ(session.params.password, "");
  EXPECT_EQ(session.params.lobbyValue, 12);
  EXPECT_EQ(session.params.timed, 0);
  EXPECT_EQ(session.info.uid, 77);
  EXPECT_EQ(session.info.hostColour, 0);
  EXPECT_EQ(session.params.playerCount, 1);
  EXPECT_EQ(session.params.spectatorCount, 1);
  ASSERT_EQ(session.players.Count(), 2);
  // Members are sorted by name without regard to case: "amy" comes before "Zed", although it was
  // added later and a plain byte comparison would put 'Z' first.
  EXPECT_STREQ(static_cast<SessionPlayerEntry*>(session.players.GetAt(0))->name, "amy");

  // Counts beyond the table, or below zero, read no more than the table.
  for (const int claimed : {-5, 1000}) {
    CLobbySession odd = record;
    odd.players = claimed;
    odd.spectators = 0;
    CSession loaded;
    ASSERT_TRUE(loaded.LoadFromLobbyRecord(odd)) << claimed;
    EXPECT_LE(loaded.players.Count(), kLobbyTablePlayers) << claimed;
    // The counts have to agree with the entries really loaded, not with the -5 or 1000 that the
    // record claims.
    EXPECT_EQ(loaded.params.playerCount + loaded.params.spectatorCount, loaded.players.Count());
  }

  // A description that does not parse refuses the record and keeps the session.
  CLobbySession broken = record;
  std::memset(broken.info, 'x', sizeof broken.info);
  EXPECT_FALSE(session.LoadFromLobbyRecord(broken));
  EXPECT_EQ(session.params.id, 5);
  EXPECT_EQ(session.info.uid, 77);
}

TEST(LobbySessionRecord, TimeOfDayDeltaWrapsOverMidnight) {
  struct Case {
    std::int32_t ofDay;
    bool forward;
    std::int32_t now;
    std::int32_t expected;
  };
  // Without forward the result is now minus ofDay, with forward it is their sum, both brought into
  // one day. So 100 - 200 gives -100 and becomes a day less 100, and 200 + 86300 gives 86500 and
  // becomes 100.
  const Case cases[] = {
      {100, false, 200, 100},                   // earlier today
      {200, false, 100, kSecondsPerDay - 100},  // yesterday evening
      {kSecondsPerDay + 50, false, 100, 50},    // a value past one day
      {300, false, 300, 0},                     // just now
      {-100, false, 100, 200},                  // before midnight, counted back
      {86300, true, 200, 100},                  // forward over midnight
      {100, true, 200, 300},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeOfDayDelta(c.ofDay, c.forward, c.now), c.expected)
        << c.ofDay << " " << c.forward << " " << c.now;
}

TEST(LobbySessionRecord, ListedSessionsUpdateInPlaceOfTheirIdAndKeepTheSelection) {
  CSessionInfo info;
  CSessionList list;
  ASSERT_NE(list.AddSession(MakeRecord(1, "alpha", "a", info), -1), nullptr);
  ASSERT_NE(list.AddSession(MakeRecord(2, "beta", "b", info), -1), nullptr);
  // The last argument is the id to have selected after the insertion; -1 above asks for none.
  ASSERT_NE(list.AddSession(MakeRecord(3, "gamma", "c", info), 2), nullptr);
  ASSERT_EQ(static_cast<CSession*>(list.GetSelected())->params.id, 2);

  // Renamed so that it sorts last: the same id stays selected.
  EXPECT_TRUE(list.UpdateSession(MakeRecord(2, "zulu", "b", info)));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(static_cast<CSession*>(list.GetSelected())->params.id, 2);
  // The names are now alpha, gamma, zulu, so the selected session moved from index 1 to 2 and the
  // selection had to follow the id.
  EXPECT_STREQ(static_cast<CSession*>(list.GetAt(2))->params.name, "zulu");
  // An update never adds: an id that is not listed is refused and the count stays 3.
  EXPECT_FALSE(list.UpdateSession(MakeRecord(9, "unknown", "x", info)));
  EXPECT_EQ(list.Count(), 3);

  SessionPlayerEntry entry;
  std::strcpy(entry.name, "Kim");
  EXPECT_TRUE(list.AddSessionPlayer(1, entry));
  EXPECT_FALSE(list.AddSessionPlayer(1, entry));  // already listed
  EXPECT_FALSE(list.AddSessionPlayer(9, entry));  // no such session
  // One and not two, because the refused duplicate must not raise the count.
  EXPECT_EQ(list.FindSession(1)->params.playerCount, 1);
  EXPECT_EQ(list.FindSessionOfPlayer("kim"), 1);
  EXPECT_TRUE(list.RemoveSessionPlayer(1, "KIM"));
  EXPECT_TRUE(list.RemoveSessionPlayer(1, "KIM"));  // not there: nothing to do
  // False is kept for an unknown session; a missing player in a known session still counts as
  // success.
  EXPECT_FALSE(list.RemoveSessionPlayer(9, "KIM"));
  EXPECT_EQ(list.FindSession(1)->params.playerCount, 0);
}

// A lobby that does what it is told and remembers what it was asked.
class FakeLobby final : public IGameLobby {
 public:
  std::int16_t Initialize(const CInitialization*) override { return Note("init"); }
  // Unlike the other calls, which answer 0, this one answers 1, and the connection has to go on to
  // Enter after it.
  std::int16_t Start() override {
    Note("start");
    return 1;
  }
  // Not noted, since the front polls the lobby during Update and the entries would spoil the exact
  // call list that a test compares.
  std::int16_t Poll() override { return pollResult; }
  std::int16_t Stop() override { return Note("stop"); }
  std::int16_t SetListener(IGameLobbyListener* l) override {
    listener = l;
    return 0;
  }
  std::int16_t Enter() override { return Note("enter"); }
  std::int16_t Leave() override { return Note("leave"); }
  std::int16_t SetPlayerName(const char* name) override {
    return Note(std::string("name ") + name);
  }
  std::int16_t Activate(bool active) override { return Note(active ? "activate 1" : "activate 0"); }
  std::int16_t PublishPlayer(const std::uint8_t* data) override {
    // Copied, so that a test can decode the block after the call has returned.
    published.assign(data, data + kPlayerBlockSize);
    return Note("publish");
  }
  std::int16_t SendToPlayer(std::uint16_t id, std::uint8_t, const void*, int) override {
    return Note("to " + std::to_string(id));
  }
  std::int16_t SendToOthers(std::uint8_t, const void*, int) override { return Note("to others"); }

  std::int16_t Note(const std::string& call) {
    calls->push_back(call);
    return 0;
  }

  // Must be set before the first call, as Note uses it unchecked; the fixture's lobby factory does
  // so.
  std::vector<std::string>* calls = nullptr;
  IGameLobbyListener* listener = nullptr;
  std::int16_t pollResult = 0;
  std::vector<std::uint8_t> published;
};

// The connection without the network layer.
class TestConnection final : public CLANConnection {
 public:
  using CLANConnection::CLANConnection;
  // Shut down here, while StopNetwork still means the empty override below; in the base destructor
  // it would mean the base version.
  ~TestConnection() override { Shutdown(); }

 protected:
  bool StartNetwork() override { return true; }
  void StopNetwork() override {}
};

// A server without sockets that ends when told.
class EndingServer final : public CGameServer {
 public:
  explicit EndingServer(std::atomic<bool>& end) : CGameServer(nullptr), end_(end) {}
  bool Start(bool, bool) override { return true; }
  bool Stop() override { return true; }
  // False tells the caller that the server has ended. The flag is atomic so that a test can set it
  // while a server thread polls.
  bool Poll() override { return !end_; }

 private:
  std::atomic<bool>& end_;
};

// A receiver of lobby-level messages that logs what it executes.
class LoggingReceiver final : public CNetworkMessage {
 public:
  explicit LoggingReceiver(std::vector<std::string>& log) : log_(log) {
    SetStorage(storage_, sizeof storage_, 0);
  }
  // Empty because this object only receives; no test sends it.
  void Init(std::uint16_t) override {}
  void Execute() override {
    log_.push_back("received " + std::to_string(SenderPlayerId()) + " kind " +
                   std::to_string(TargetKind()));
  }

 private:
  std::vector<std::string>& log_;
  std::uint8_t storage_[64] = {};
};

class LanConnectionTest : public ::testing::Test {
 protected:
  LanConnectionTest()
      : observer_(log_),
        front_(
            [this](int) -> std::unique_ptr<CNetworkConnection> {
              // front_ is still under construction when this lambda is made; it is only used
              // inside the body, when the front asks for a connection.
              return std::make_unique<TestConnection>(
                  front_,
                  [this] {
                    auto lobby = std::make_unique<FakeLobby>();
                    lobby->calls = &lobbyCalls_;
                    // Only a view: the connection gets the ownership. The pointer is replaced with
                    // each new lobby and must not be used once the connection has dropped its
                    // lobby.
                    lobby_ = lobby.get();
                    return lobby;
                  },
                  [this] { return std::make_unique<EndingServer>(serverEnds_); });
            },
            {[] { return new FakeGameClient; },
             [](IGameClient* c) { delete static_cast<FakeGameClient*>(c); }},
            clock_) {
    front_.SetObserver(&observer_);
  }

  // The cast holds because the fixture's factory makes nothing but TestConnection. The connection
  // must have been opened with command 1 first.
  CLANConnection& Connection() { return *static_cast<CLANConnection*>(front_.Connection()); }

  // Commands 1 and 2 and the lobby's answer: the connection lists.
  void Enter() {
    front_.Command(1);
    front_.SetOwnUserName("anna");
    front_.Command(2);
    // A failed ASSERT_ leaves only this helper, not the test that called it, so the first failure
    // reported is the one to read.
    ASSERT_EQ(front_.LastCommandStatus(), kCommandPending);
    lobby_->listener->OnLobbyJoined(0, 0, "anna");
    // The answer completes the command only in the next Update, which takes the state on to host
    // mode.
    front_.Update();
    ASSERT_EQ(front_.GetConnectionState(), kConnectionHostMode);
  }
  bool Logged(const std::string& line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }

  // Members are destroyed in reverse order, so front_ stays last: it goes first, while the logs,
  // the observer, the clock and the flag that its parts refer to are still alive.
  std::vector<std::string> log_;
  std::vector<std::string> lobbyCalls_;
  FakeObserver observer_;
  ManualNetClock clock_;
  FakeLobby* lobby_ = nullptr;
  std::atomic<bool> serverEnds_{false};
  CNetworkInterface front_;
};

TEST_F(LanConnectionTest, EnteringStartsTheLobbyPublishesTheOwnRecordAndListsOnceAnswered) {
  Enter();
  EXPECT_EQ(front_.LastCommandStatus(), kCommandDone);
  EXPECT_TRUE(Logged("task completed"));
  // The whole list is compared, so both the order and the absence of further calls count: the name
  // and the player block are given to the lobby before it is activated.
  const std::vector<std::string> expected = {"init",      "start",   "enter",
                                             "name anna", "publish", "activate 1"};
  EXPECT_EQ(lobbyCalls_, expected);
  PlayerInfoRecord published;
  EXPECT_TRUE(published.Decode(lobby_->published.data(), kPlayerBlockSize, PlayerFormMode::kLan));
  EXPECT_EQ(published.status, 2);

  // Once listing, a change of the own record is published again.
  lobby_->published.clear();
  // The earlier block was cleared, so what is decoded next can only come from this change.
  front_.SetLobbyState(5);
  ASSERT_TRUE(published.Decode(lobby_->published.data(), kPlayerBlockSize, PlayerFormMode::kLan));
  EXPECT_EQ(published.state, 5);

  // Leaving the lobby stops it and keeps the network layer.
  front_.Command(20);
  EXPECT_EQ(front_.GetConnectionState(), kConnectionOpen);
  // Read from the fixture's log rather than through lobby_, which may no longer point to a living
  // lobby.
  EXPECT_EQ(lobbyCalls_.back(), "stop");
}

TEST_F(LanConnectionTest, ALobbyThatRefusesOrNeverAnswersClosesTheConnection) {
  struct Case {
    bool answer;
    int statusLine;
  };
  for (const Case c : {Case{true, 16}, Case{false, 25}}) {
    log_.clear();
    // The second round starts from the connection that the first one closed, so this also shows
    // that it can be opened again.
    front_.Command(1);
    front_.Command(2);
    if (c.answer) {
      // A nonzero first argument is the refusal; Enter passes 0 there.
      lobby_->listener->OnLobbyJoined(0x8000, 0, "anna");
    } else {
      // One millisecond short of the limit the command is still pending; the step below reaches
      // the limit exactly, and that is enough to fail it.
      clock_.AdvanceMs(kLobbyStartTimeoutMs - 1);
      front_.Update();
      EXPECT_EQ(front_.LastCommandStatus(), kCommandPending);
      clock_.AdvanceMs(1);
    }
    front_.Update();
    EXPECT_EQ(front_.LastCommandStatus(), kCommandFailed) << c.statusLine;
    EXPECT_TRUE(
        Logged("status " + std::to_string(c.statusLine) + " " + std::to_string(c.answer ? 10 : 8)))
        << c.statusLine;
    EXPECT_EQ(front_.GetConnectionState(), kConnectionClosed) << c.statusLine;
    // No operation may stay pending, or a late answer could still be taken for the failed start.
    EXPECT_EQ(Connection().PendingOperation(), 0);
  }
}

TEST_F(LanConnectionTest, OnlySessionsOfThisVersionAreListedButEveryOneIsAnnounced) {
  Enter();
  CSessionInfo info;
  info.uid = 4;
  CLobbySession ours = MakeRecord(1, "ours", "bob", info);
  CLobbySession theirs = MakeRecord(2, "theirs", "eve", info);
  std::strncpy(theirs.version, "OTHER_1.0", sizeof theirs.version);
  log_.clear();
  lobby_->listener->OnNewSession(ours);
  lobby_->listener->OnNewSession(theirs);
  lobby_->listener->OnNewSession(ours);
  // Three calls give three events, but one row: the other version is not listed, and the repeated
  // id 1 does not add a second entry.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "event 1004"), 3);
  EXPECT_EQ(front_.Connection()->sessions.Count(), 1);
  ASSERT_NE(front_.GetSessionInfo(1), nullptr);
  EXPECT_EQ(front_.GetSessionInfo(1)->uid, 4);
  EXPECT_EQ(front_.GetSessionInfo(2), nullptr);

  lobby_->listener->OnSessionPing(1, 33);
  // A ping updates the listed session in place, in the same field that a record's roundTrip fills
  // when it is loaded.
  EXPECT_EQ(front_.GetSessionParams(1)->lobbyValue, 33);

  // The session being joined goes: the join is forgotten.
  front_.SetJoinSessionId(1);
  lobby_->listener->OnSessionGone(ours);
  // The join id is reset to -1 because the session it named can no longer be found.
  EXPECT_EQ(front_.JoinSessionId(), -1);
  EXPECT_EQ(front_.GetSessionInfo(1), nullptr);
  EXPECT_TRUE(Logged("event 1005"));
}

TEST_F(LanConnectionTest, PlayersWithReadableRecordsAreListedAndAnnouncedWhenTheLobbyIsLost) {
  Enter();
  auto player = [](std::uint16_t id, const char* name, bool readable) {
    CLobbyPlayer p;
    p.id = id;
    std::strncpy(p.name, name, sizeof p.name);
    PlayerInfoRecord record;
    record.stat1 = id;
    // An unreadable player keeps the default data of CLobbyPlayer, which does not decode as a
    // player record; that is what keeps id 5 off the list.
    if (readable) record.Encode(p.data.data(), kLobbyDataSize, PlayerFormMode::kLan);
    return p;
  };
  lobby_->listener->OnNewPlayer(player(3, "carl", true));
  lobby_->listener->OnNewPlayer(player(4, "Bea", true));
  lobby_->listener->OnNewPlayer(player(5, "junk", false));
  ASSERT_EQ(front_.Connection()->players.Count(), 2);
  EXPECT_STREQ(front_.Connection()->players.At(0)->name, "Bea");
  EXPECT_EQ(front_.GetPlayer(3)->record.stat1, 3);
  EXPECT_EQ(front_.GetPlayer(5), nullptr);

  // A change keeps the selection on the same player.
  front_.Connection()->players.Select(1);  // carl
  // The rename moves player 4 from before carl to after him, so carl goes from index 1 to 0 and
  // must still be the selected one.
  lobby_->listener->OnPlayerChanged(player(4, "Zoe", true));
  EXPECT_EQ(static_cast<CLPlayer*>(front_.Connection()->players.GetSelected())->id, 3);

  log_.clear();
  lobby_->pollResult = -1104;
  // One Update handles the failed poll entirely: it announces both listed players as gone, reports
  // the status, empties the list and closes.
  front_.Update();
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "event 1002"), 2);
  EXPECT_TRUE(Logged("status 17 10"));
  EXPECT_EQ(front_.GetConnectionState(), kConnectionClosed);
  EXPECT_EQ(front_.Connection()->players.Count(), 0);
}

TEST_F(LanConnectionTest, AHostedServerThatEndsIsReportedAndALostLobbyWaitsForTheServer) {
  Enter();
  // The third argument makes the session private, which the password checks below depend on.
  front_.CreateGameSession(2, 0, true, 0, 1, 300, 0, 0, -1, 0, 0, 0, 0);
  front_.Command(9);
  ASSERT_EQ(front_.LastCommandStatus(), kCommandDone);
  ASSERT_EQ(front_.GetConnectionState(), kConnectionHosting);
  CGameServer* server = Connection().GameHost().Server();
  ASSERT_NE(server, nullptr);
  // A private session is admitted by its secret, never by its name.
  EXPECT_TRUE(server->Session().hasPassword);
  EXPECT_NE(std::string(server->Session().password), front_.GetActiveSessionParams().name);

  log_.clear();
  serverEnds_ = true;
  while (front_.GetConnectionState() == kConnectionHosting) {
    // The server's end may not be seen by the first Update, so the loop repeats it and yields in
    // between to let a server thread run.
    front_.Update();
    std::this_thread::yield();
  }
  EXPECT_EQ(front_.GetConnectionState(), kConnectionHostMode);
  EXPECT_TRUE(Logged("status 23 9"));

  // The lobby fails while a server runs: the server goes on until stopped,
  // and then the connection is left without a lobby.
  serverEnds_ = false;
  // Hosts the same session again without creating it anew. The flag had to be reset first, or this
  // server would end at its first poll.
  front_.Command(9);
  ASSERT_EQ(front_.GetConnectionState(), kConnectionHosting);
  lobby_->pollResult = -1104;
  front_.Update();
  // The same poll failure as without a server, but here the connection must also end up with no
  // server running.
  EXPECT_TRUE(Logged("status 17 10"));
  EXPECT_EQ(front_.GetConnectionState(), kConnectionClosed);
  EXPECT_FALSE(Connection().IsServerRunning());
  EXPECT_EQ(Connection().Lobby(), nullptr);
}

TEST_F(LanConnectionTest, LobbyMessagesReachOnlyTheirRegisteredReceivers) {
  Enter();
  LoggingReceiver chat(log_);
  LoggingReceiver challenge(log_);
  ASSERT_TRUE(front_.RegisterLobbyReceiver(kMsgChat, &chat));
  ASSERT_TRUE(front_.RegisterLobbyReceiver(kMsgChallenge, &challenge));
  auto deliver = [this](std::uint8_t op, std::uint8_t type, std::uint8_t kind) {
    CStaticMessage message;
    // The first byte of the frame is the message type, which selects the receiver; op and kind
    // travel outside the frame.
    const std::uint8_t frame[6] = {type, 0, 0, 0, 0, 'x'};
    message.Init(9, op, kind, 1, frame, sizeof frame, false);
    lobby_->listener->OnLobbyMessage(message);
  };
  log_.clear();
  deliver(kGameMessageOp, kMsgChat, kKindOne);
  deliver(kGameMessageOp, kMsgChat, kKindAll);
  deliver(kGameMessageOp, kMsgChallenge, kKindOne);
  deliver(kGameMessageOp, kMsgClanInvite, kKindOne);  // nobody registered
  deliver(kGameMessageOp, kMsgMove, kKindOne);        // not a lobby type
  deliver(7, kMsgChat, kKindOne);                     // not a game message
  // The own line to everybody, heard back.
  CLobbyPlayer self;
  self.id = 12;
  std::strncpy(self.name, "anna", sizeof self.name);
  char local[16] = {};
  // Sixteen bytes hold the longest dotted IPv4 text, 15 characters, and its terminator.
  GetLocalIpText(local);
  self.address.SetAddressByName(local, 18895);
  PlayerInfoRecord record;
  // The record must be readable, as a player whose data does not decode is not listed and could
  // not supply the own id.
  ASSERT_TRUE(record.Encode(self.data.data(), kLobbyDataSize, PlayerFormMode::kLan));
  lobby_->listener->OnNewPlayer(self);
  // The entry bears the own name and this machine's address, and its id 12 is now taken as the own
  // one.
  ASSERT_EQ(front_.GetOwnPlayerId(), 12);
  CStaticMessage own;
  const std::uint8_t line[6] = {kMsgChat, 0, 0, 0, 0, 'x'};
  own.Init(12, kGameMessageOp, kKindAll, 0, line, sizeof line, false);
  lobby_->listener->OnLobbyMessage(own);
  // The three received lines are two chats and the challenge; the latter was sent with kKindOne
  // like the first chat, but its receiver sees kind 0. The next three deliveries leave no trace.
  // "event 1001" is the own player being listed, and nothing follows it because the own line is
  // dropped.
  const std::vector<std::string> expected = {"received 9 kind 3", "received 9 kind 0",
                                             "received 9 kind 0", "event 1001"};
  EXPECT_EQ(log_, expected);
}

}  // namespace
}  // namespace qv
