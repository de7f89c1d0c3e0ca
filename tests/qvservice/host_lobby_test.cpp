// The host's lobby server without sockets: who may join and make rooms, what
// the others are told, rooms ending with their last player, match results
// counted on the ladder, and the request readers' limits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "online/service/px_match_report.h"
#include "qvservice/host_lobby.h"
#include "qvservice/service_requests.h"

namespace qv {
namespace host_lobby_test {

PxList Fields(std::initializer_list<int> numbers) {
  PxList list;
  for (int n : numbers)
    list.AddInt(n);
  return list;
}

PxList JoinGroup(int id) {
  PxList f = Fields({id});
  f.AddString("");
  f.AddInt(0);
  return f;
}

PxList JoinRoom(int id, bool watcher = false) {
  PxList f = Fields({id});
  f.AddString("");
  f.AddInt(0);
  f.AddInt(watcher ? 1 : 0);
  f.AddString("1.0");
  return f;
}

// Without numbers of players and watchers the room names no limits.
PxList NewRoom(int group, const std::string& name, int players = 0, int watchers = 0) {
  PxList f = Fields({group});
  f.AddStdString(name);
  f.AddString("");
  f.AddInt(0);
  f.AddInt(players);
  f.AddInt(watchers);
  f.AddBinary(nullptr, 0);
  f.AddString("");
  f.AddString("1.0");
  f.AddString("");
  f.AddBinary(nullptr, 0);
  return f;
}

// "to:code" per delivery; answers as "to:38/kind" or "to:39/kind/error".
std::vector<std::string> Summary(const std::vector<LobbyDelivery>& out) {
  std::vector<std::string> lines;
  for (const LobbyDelivery& d : out) {
    std::int32_t code = 0;
    d.body.GetInt(0, code);
    std::string line = std::to_string(d.to) + ":" + std::to_string(code);
    if (code == 38 || code == 39) {
      const PxList* inner = d.body.GetList(1);
      std::int32_t kind = 0, error = 0;
      inner->GetInt(0, kind);
      line += "/" + std::to_string(kind);
      if (code == 39 && inner->GetList(1)->GetInt(0, error)) line += "/" + std::to_string(error);
    }
    lines.push_back(line);
  }
  return lines;
}

class HostLobbyTest : public ::testing::Test {
 protected:
  HostLobbyTest() {
    lobby.AddFolder(1, "Open", "");
    lobby.AddFolder(2, "Rated", "");
    lobby.Enter(10, "ada", "10.0.0.1", "chess");
    lobby.Enter(11, "bob", "10.0.0.2", "chess");
  }
  std::vector<std::string> Run(int who, int kind, const PxList& fields) {
    std::vector<LobbyDelivery> out;
    lobby.Handle(who, kind, fields, out);
    return Summary(out);
  }
  HostLobby lobby{1};
};

TEST_F(HostLobbyTest, RoomsNeedTheirFolderAndEndWithTheirLastPlayer) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Run(10, 12, NewRoom(1, "r")), (V{"10:39/12/32"}));  // not in the folder
  EXPECT_EQ(Run(10, 23, JoinGroup(3)), (V{"10:39/23/30"}));     // no such folder
  EXPECT_EQ(Run(10, 23, JoinGroup(1)), (V{"10:38/23"}));
  EXPECT_EQ(Run(11, 23, JoinGroup(1)), (V{"11:38/23", "10:50"}));
  EXPECT_EQ(Run(10, 12, NewRoom(1, "r")), (V{"10:38/12", "10:54", "11:54"}));
  const int room = kHostFirstRoomId;
  // The joiner hears his own entry too, after the answer.
  EXPECT_EQ(Run(10, 24, JoinRoom(room)), (V{"10:38/24", "10:50", "11:50"}));
  // Joining twice tells nobody again.
  EXPECT_EQ(Run(10, 24, JoinRoom(room)), (V{"10:38/24"}));
  EXPECT_EQ(Run(11, 8, Fields({room})), (V{"11:39/8/32"}));
  // Leaving the folder leaves its rooms first; the empty room ends.
  EXPECT_EQ(Run(10, 8, Fields({1})), (V{"10:38/8", "11:51", "11:55", "11:51"}));
  EXPECT_EQ(lobby.RoomCount(), 0);
  EXPECT_EQ(Run(11, 24, JoinRoom(room)), (V{"11:39/24/30"}));
}

// A new room is announced with its player and watcher limits, never with
// the maker's first number (the room's kind): the clients read them as the
// limits their lists and the exhibition window show, and count who is in
// the room from the member entries.
TEST_F(HostLobbyTest, ANewRoomIsAnnouncedWithItsLimits) {
  Run(10, 23, JoinGroup(1));
  Run(11, 23, JoinGroup(1));
  const struct {
    int players, watchers;
    std::int32_t listedPlayers, listedWatchers;
  } cases[] = {{3, 4, 3, 4}, {0, 0, 16, 0}, {40, 0, 16, 0}};
  for (const auto& c : cases) {
    PxList room = NewRoom(1, "r" + std::to_string(c.players), c.players, c.watchers);
    std::vector<LobbyDelivery> out;
    lobby.Handle(10, 12, room, out);
    ASSERT_EQ(Summary(out), (std::vector<std::string>{"10:38/12", "10:54", "11:54"}));
    PxLobbyRecord record;
    ASSERT_TRUE(PxReadLobbyRecord(*out[2].body.GetList(1), record));
    EXPECT_EQ(record.value14, c.listedPlayers) << c.players;
    EXPECT_EQ(record.value15, c.listedWatchers) << c.watchers;
  }
}

TEST_F(HostLobbyTest, ADroppedLinkLeavesEverythingAndStrangersAreIgnored) {
  Run(10, 23, JoinGroup(1));
  Run(11, 23, JoinGroup(1));
  Run(10, 12, NewRoom(1, "r"));
  Run(10, 24, JoinRoom(kHostFirstRoomId));
  std::vector<LobbyDelivery> out;
  lobby.Drop(10, out);
  EXPECT_EQ(Summary(out), (std::vector<std::string>{"11:51", "11:55", "11:51"}));
  EXPECT_FALSE(lobby.InGroup(10, 1));
  // A room its maker never entered ends when the maker goes.
  lobby.Enter(12, "cy", "10.0.0.3", "chess");
  Run(12, 23, JoinGroup(1));
  Run(12, 12, NewRoom(1, "empty"));
  out.clear();
  lobby.Drop(12, out);
  EXPECT_EQ(Summary(out), (std::vector<std::string>{"11:51", "11:55"}));
  EXPECT_EQ(lobby.RoomCount(), 0);
  // A connection that never entered is not served at all.
  EXPECT_TRUE(Run(99, 23, JoinGroup(1)).empty());
  // Unknown kinds and malformed fields are refused, not dropped.
  EXPECT_EQ(Run(11, 77, PxList()), (std::vector<std::string>{"11:39/77/3"}));
  EXPECT_EQ(Run(11, 9, Fields({1})), (std::vector<std::string>{"11:39/9/3"}));
}

TEST_F(HostLobbyTest, TheRoomsMakerSetsItUpAndStartsTheGameForEveryMember) {
  using V = std::vector<std::string>;
  lobby.Enter(12, "cy", "10.0.0.3", "chess");
  for (int who : {10, 11, 12})
    Run(who, 23, JoinGroup(1));
  Run(10, 12, NewRoom(1, "r"));
  const int room = kHostFirstRoomId;
  Run(10, 24, JoinRoom(room));
  Run(11, 24, JoinRoom(room));

  // Player data reaches everyone who shares a place with the player.
  PxList data;
  const std::uint8_t bytes[] = {1, 2, 3};
  data.AddBinary(bytes, sizeof bytes);
  EXPECT_EQ(Run(11, 42, data), (V{"11:38/42", "10:66", "12:66"}));

  // Settings: only the maker; the new data block is announced to the folder.
  PxList settings = Fields({room, kRoomDataG | kRoomNumberD, 7});
  const std::uint8_t session[] = {'s', 'e', 's'};
  settings.AddBinary(session, sizeof session);
  EXPECT_EQ(Run(11, 31, settings), (V{"11:39/31/34"}));
  std::vector<LobbyDelivery> out;
  lobby.Handle(10, 31, settings, out);
  ASSERT_EQ(Summary(out), (V{"10:38/31", "10:54", "11:54", "12:54"}));
  PxLobbyRecord record;
  ASSERT_TRUE(PxReadLobbyRecord(*out[1].body.GetList(1), record));
  EXPECT_EQ(record.data, std::vector<std::uint8_t>(session, session + 3));
  EXPECT_EQ(record.value14, 7);
  // The maker's address as the lobby saw it: where the others' pingers
  // probe the room.
  EXPECT_EQ(record.text18, "10.0.0.1");

  // The start data, then the start: the match number and the start for the
  // room's members (not Cy), with the data and the maker's address texts.
  PxList start = Fields({room});
  start.AddBinary(session, sizeof session);
  start.AddInt(17110);
  start.AddString("192.168.1.5");
  EXPECT_EQ(Run(11, 33, start), (V{"11:39/33/34"}));
  EXPECT_EQ(Run(10, 33, start), (V{"10:38/33"}));
  EXPECT_EQ(Run(11, 15, Fields({room})), (V{"11:39/15/34"}));
  out.clear();
  lobby.Handle(10, 15, Fields({room}), out);
  ASSERT_EQ(Summary(out), (V{"10:38/15", "10:62", "11:62", "10:56", "11:56"}));
  std::int32_t id = 0, match = 0, value = 0;
  const PxList* numbered = out[2].body.GetList(1);
  ASSERT_TRUE(numbered && numbered->GetInt(0, id) && numbered->GetInt(1, match));
  EXPECT_EQ(id, room);
  EXPECT_GT(match, 0);
  const PxList* started = out[4].body.GetList(1);
  std::string external, internal;
  ASSERT_TRUE(started && started->GetInt(0, id) && started->GetInt(2, value) &&
              started->GetStdString(3, external) && started->GetStdString(4, internal));
  const PxBinary* carried = started->GetBinaryValue(1);
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->Bytes(), std::vector<std::uint8_t>(session, session + 3));
  EXPECT_EQ(value, 17110);
  EXPECT_EQ(external, "10.0.0.1");
  EXPECT_EQ(internal, "192.168.1.5");
  // A second start is a new match.
  out.clear();
  lobby.Handle(10, 15, Fields({room}), out);
  std::int32_t second = 0;
  ASSERT_TRUE(out[1].body.GetList(1)->GetInt(1, second));
  EXPECT_NE(second, match);
  // New start data after the start was told tells nobody again.
  EXPECT_EQ(Run(10, 33, start), (V{"10:38/33"}));

  // The members' word on the match number, the start and the end of their
  // result upload wants no answer; from outside the room it is refused. The
  // maker names the ladder.
  EXPECT_EQ(Run(11, 44, Fields({room})), V{});
  EXPECT_EQ(Run(11, 34, Fields({room})), V{});
  EXPECT_EQ(Run(11, 70, Fields({room})), V{});
  EXPECT_EQ(Run(12, 44, Fields({room})), (V{"12:39/44/3"}));
  EXPECT_EQ(Run(12, 70, Fields({room})), (V{"12:39/70/3"}));
  EXPECT_EQ(Run(10, 17, Fields({room, 3, 0})), (V{"10:38/17"}));
  EXPECT_EQ(Run(11, 17, Fields({room, 3, 0})), (V{"11:39/17/34"}));
  EXPECT_EQ(Run(10, 17, Fields({room, 6, 0})), (V{"10:39/17/3"}));
}

// A match report as the client library writes it: each player's result in
// half points and colour (1 White, as the client sets it).
PxList Report(std::int32_t match, const std::string& a, int aPoints, int aColour,
              const std::string& b, int bPoints, int bColour) {
  PxMatchReport report(match);
  report.SetValue(a.c_str(), 0, aPoints);
  report.SetValue(a.c_str(), 1, aColour);
  report.SetValue(b.c_str(), 0, bPoints);
  report.SetValue(b.c_str(), 1, bColour);
  PxList body;
  report.Serialize(body);
  return body;
}

// Ada and Bob in a room of Ada's, Cy in the folder only; results kept in a
// real store.

TEST_F(HostLobbyTest, AStartBeforeTheStartDataIsToldOnceTheDataComes) {
  using V = std::vector<std::string>;
  for (int who : {10, 11})
    Run(who, 23, JoinGroup(1));
  Run(10, 12, NewRoom(1, "r"));
  const int room = kHostFirstRoomId;
  Run(10, 24, JoinRoom(room));
  Run(11, 24, JoinRoom(room));
  // The maker's game server comes up after the start: only the number now.
  EXPECT_EQ(Run(10, 15, Fields({room})), (V{"10:38/15", "10:62", "11:62"}));
  PxList start = Fields({room});
  const std::uint8_t session[] = {'s', 0};
  start.AddBinary(session, sizeof session);
  start.AddInt(17110);
  start.AddString("192.168.1.5");
  std::vector<LobbyDelivery> out;
  lobby.Handle(10, 33, start, out);
  ASSERT_EQ(Summary(out), (V{"10:38/33", "10:56", "11:56"}));
  const PxList* told = out[2].body.GetList(1);
  std::string external, internal;
  ASSERT_TRUE(told && told->GetStdString(3, external) && told->GetStdString(4, internal));
  EXPECT_EQ(external, "10.0.0.1");  // the maker's, whoever hears it
  EXPECT_EQ(internal, "192.168.1.5");
  // Once told, new data waits for the next start.
  EXPECT_EQ(Run(10, 33, start), (V{"10:38/33"}));
  EXPECT_EQ(Run(10, 15, Fields({room})), (V{"10:38/15", "10:62", "11:62", "10:56", "11:56"}));
}
// Bob comes to watch Ada's room, Cy to play; Dan, a second watcher, comes
// after the start and is told it at once; the maker's numbers bound both
// kinds of member.
TEST_F(HostLobbyTest, WatchersAreFlaggedBoundedAndToldAStartThatWas) {
  using V = std::vector<std::string>;
  lobby.Enter(12, "cy", "10.0.0.3", "chess");
  lobby.Enter(13, "dan", "10.0.0.4", "chess");
  lobby.Enter(14, "eve", "10.0.0.5", "chess");
  for (int who : {10, 11, 12, 13, 14})
    Run(who, 23, JoinGroup(1));
  Run(10, 12, NewRoom(1, "limited", 2, 2));
  const int room = kHostFirstRoomId;
  Run(10, 24, JoinRoom(room));
  // The flag of the member-joined notice tells a watcher from a player.
  const auto flagOf = [&](int who, bool watcher) {
    std::vector<LobbyDelivery> out;
    lobby.Handle(who, 24, JoinRoom(room, watcher), out);
    std::int32_t flag = -1;
    for (const LobbyDelivery& d : out)
      if (std::int32_t code = 0; d.to == 10 && d.body.GetInt(0, code) && code == 50)
        d.body.GetList(1)->GetInt(1, flag);
    return flag;
  };
  EXPECT_EQ(flagOf(11, true), 1);
  EXPECT_EQ(flagOf(12, false), 0);
  // Two players are in: a third is refused, whichever comes.
  EXPECT_EQ(Run(13, 24, JoinRoom(room)), (V{"13:39/24/31"}));

  PxList start = Fields({room});
  const std::uint8_t session[] = {'s', 0};
  start.AddBinary(session, sizeof session);
  start.AddInt(17110);
  start.AddString("192.168.1.5");
  Run(10, 33, start);
  EXPECT_EQ(Run(10, 15, Fields({room})),
            (V{"10:38/15", "10:62", "11:62", "12:62", "10:56", "11:56", "12:56"}));
  // A watcher after the start hears it alone, after his answer.
  const V late = Run(13, 24, JoinRoom(room, true));
  ASSERT_FALSE(late.empty());
  EXPECT_EQ(late.front(), "13:38/24");
  EXPECT_EQ(late.back(), "13:56");
  EXPECT_EQ(std::count(late.begin(), late.end(), "13:56"), 1);
  EXPECT_EQ(Run(14, 24, JoinRoom(room, true)), (V{"14:39/24/31"}));
  // A player's coming after the start is no start of his own.
  Run(12, 8, Fields({room}));
  const V player = Run(12, 24, JoinRoom(room));
  EXPECT_EQ(std::count(player.begin(), player.end(), "12:56"), 0);
  // A watcher's place is free again once he leaves.
  Run(11, 8, Fields({room}));
  EXPECT_EQ(Run(14, 24, JoinRoom(room, true)).front(), "14:38/24");
}

class HostLobbyMatchTest : public HostLobbyTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-host-lobby-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    std::string error;
    ASSERT_TRUE(store.Open(folder, error)) << error;
    lobby.SetMatchBook(&store);
    lobby.Enter(12, "cy", "10.0.0.3", "chess");
    for (int who : {10, 11, 12})
      Run(who, 23, JoinGroup(1));
    Run(10, 12, NewRoom(1, "r"));
    Run(10, 24, JoinRoom(room));
    Run(11, 24, JoinRoom(room));
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Starts the room's game; the match number its members heard.
  std::int32_t Start() {
    std::vector<LobbyDelivery> out;
    lobby.Handle(10, 15, Fields({room}), out);
    std::int32_t match = 0;
    EXPECT_TRUE(out.size() > 1 && out[1].body.GetList(1)->GetInt(1, match));
    return match;
  }
  std::string Row(std::int32_t ladder, const std::string& name) {
    for (const LadderRow& row : store.LadderRows("chess", 0, ladder))
      if (row.alias == name) {
        std::string text = std::to_string(row.rating);
        for (std::int32_t count : row.counts)
          text += " " + std::to_string(count);
        return text;
      }
    return "none";
  }
  const int room = kHostFirstRoomId;
  std::string folder;
  ServiceStore store;
};

// "name: seven values" of each entry of a successful kind-71 notice.
std::vector<std::string> Gains(const PxList& body) {
  std::vector<std::string> lines;
  const PxList* f = body.GetList(1);
  std::int32_t code = 0;
  if (!f || !f->GetInt(1, code) || code != 38 || !f->GetList(2)) return lines;
  const PxList* entries = f->GetList(2);
  for (int i = 0; i < entries->Count(); ++i) {
    std::string line;
    entries->GetList(i)->GetStdString(0, line);
    const PxList* values = entries->GetList(i)->GetList(1);
    for (int k = 0; values && k < values->Count(); ++k) {
      std::int32_t value = 0;
      values->GetInt(k, value);
      line += " " + std::to_string(value);
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_F(HostLobbyMatchTest, AgreeingReportsCountOnceOnTheRoomsLadder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Run(10, 17, Fields({room, 2, 0})), (V{"10:38/17"}));
  const std::int32_t match = Start();
  // Ada won with White.
  const PxList adaWon = Report(match, "ada", 2, 1, "bob", 0, 0);
  EXPECT_EQ(Run(10, 30, adaWon), (V{"10:38/30", "10:69", "11:69"}));
  EXPECT_EQ(Run(10, 30, adaWon), (V{"10:39/30/37"}));  // once each
  // Cy was not in the room, and nobody reports a match that never started.
  EXPECT_EQ(Run(12, 30, Report(match, "cy", 2, 1, "bob", 0, 0)), (V{"12:39/30/36"}));
  EXPECT_EQ(Run(11, 30, Report(match + 7, "ada", 2, 1, "bob", 0, 0)), (V{"11:39/30/35"}));
  EXPECT_EQ(Row(2, "ada"), "none");

  std::vector<LobbyDelivery> out;
  lobby.Handle(11, 30, adaWon, out);
  ASSERT_EQ(Summary(out), (V{"11:38/30", "10:69", "11:69", "10:71", "11:71"}));
  std::string name;
  std::int32_t seen = 0;
  ASSERT_TRUE(out[2].body.GetList(1)->GetStdString(0, name) &&
              out[2].body.GetList(1)->GetInt(1, seen));
  EXPECT_EQ(name, "bob");
  EXPECT_EQ(seen, 2);
  // Equal ratings: the winner gains half the factor. Counts: won as White,
  // lost as Black.
  EXPECT_EQ(Gains(out[3].body), (V{"ada 16 1 0 0 0 0 0", "bob -16 0 0 0 1 0 0"}));
  EXPECT_EQ(Row(2, "ada"), "1216 1 0 0 0 0 0");
  EXPECT_EQ(Row(2, "bob"), "1184 0 0 0 1 0 0");
  EXPECT_EQ(Row(1, "ada"), "none");
  EXPECT_EQ(store.MatchMarkOf(match), static_cast<int>(MatchMark::kCounted));
  EXPECT_EQ(Run(11, 30, adaWon), (V{"11:39/30/35"}));  // decided

  // Only the maker closes; the next game counts from the new ratings.
  EXPECT_EQ(Run(11, 45, Fields({room})), (V{"11:39/45/34"}));
  EXPECT_EQ(Run(10, 45, Fields({room})), (V{"10:38/45"}));
  EXPECT_EQ(Run(10, 45, Fields({room})), (V{"10:39/45/35"}));
  const std::int32_t next = Start();
  const PxList draw = Report(next, "bob", 1, 1, "ada", 1, 0);
  Run(10, 30, draw);
  out.clear();
  lobby.Handle(11, 30, draw, out);
  ASSERT_EQ(out.size(), 5u);
  // Bob (1184, White) drew against Ada (1216): he gains what she loses,
  // 32 x (0.5 - 1 / (1 + 10^(32 / 400))) rounded.
  EXPECT_EQ(Gains(out[3].body), (V{"bob 1 0 0 0 0 1 0", "ada -1 0 0 0 0 0 1"}));
  EXPECT_EQ(Row(2, "ada"), "1215 1 0 0 0 0 1");
  EXPECT_EQ(Row(2, "bob"), "1185 0 0 0 1 1 0");
}

// Cy watched the game from the start: he is no player of it, and his
// report, naming himself and Bob, is refused.
TEST_F(HostLobbyMatchTest, AWatcherInTheRoomReportsNothing) {
  Run(12, 24, JoinRoom(room, true));
  Run(10, 17, Fields({room, 2, 0}));
  const std::int32_t match = Start();
  EXPECT_EQ(Run(12, 30, Report(match, "cy", 2, 1, "bob", 0, 0)),
            (std::vector<std::string>{"12:39/30/36"}));
  EXPECT_EQ(Row(2, "cy"), "none");
}

TEST_F(HostLobbyMatchTest, DisputedUnconfirmedAndUnratedGamesCountNothing) {
  using V = std::vector<std::string>;
  // A game on no ladder takes no report.
  std::int32_t match = Start();
  EXPECT_EQ(Run(10, 30, Report(match, "ada", 2, 1, "bob", 0, 0)), (V{"10:39/30/40"}));

  // The ladder named after the start still counts for it. Each claims the win.
  Run(10, 17, Fields({room, 1, 0}));
  EXPECT_EQ(Run(10, 30, Report(match, "ada", 2, 1, "bob", 0, 0)),
            (V{"10:38/30", "10:69", "11:69"}));
  std::vector<LobbyDelivery> out;
  lobby.Handle(11, 30, Report(match, "ada", 0, 1, "bob", 2, 0), out);
  ASSERT_EQ(Summary(out), (V{"11:38/30", "10:69", "11:69", "10:71", "11:71"}));
  const PxList* f = out[3].body.GetList(1);
  std::int32_t code = 0, error = 0;
  ASSERT_TRUE(f && f->GetInt(1, code) && f->GetList(2) && f->GetList(2)->GetInt(0, error));
  EXPECT_EQ(code, 39);
  EXPECT_EQ(error, kHostReportsDisagree);
  EXPECT_EQ(store.MatchMarkOf(match), static_cast<int>(MatchMark::kDisputed));
  EXPECT_EQ(Row(1, "ada"), "none");
  EXPECT_EQ(Row(1, "bob"), "none");

  // One report, then the close: unconfirmed, nobody counted.
  match = Start();
  Run(11, 30, Report(match, "bob", 2, 1, "ada", 0, 0));
  EXPECT_EQ(Run(10, 45, Fields({room})), (V{"10:71", "11:71", "10:38/45"}));
  EXPECT_EQ(store.MatchMarkOf(match), static_cast<int>(MatchMark::kUnconfirmed));
  EXPECT_EQ(Run(10, 30, Report(match, "bob", 2, 1, "ada", 0, 0)), (V{"10:39/30/35"}));
  EXPECT_EQ(Row(1, "bob"), "none");
  // A malformed report is refused.
  EXPECT_EQ(Run(10, 30, Fields({match, 0})), (V{"10:39/30/3"}));
}

TEST(HostLobbyReaders, MatchReports) {
  struct Case {
    const char* what;
    PxList fields;
    bool good;
  };
  PxList extraKey = Report(5, "ada", 2, 1, "bob", 0, 0);
  {
    PxMatchReport report(5);
    report.SetValue("ada", 0, 2);
    report.SetValue("ada", 1, 0);
    report.SetValue("ada", 2, 9);
    report.SetValue("bob", 0, 0);
    report.SetValue("bob", 1, 1);
    extraKey.Clear();
    report.Serialize(extraKey);
  }
  PxList oneKey;
  {
    PxMatchReport report(5);
    report.SetValue("ada", 0, 2);
    report.SetValue("bob", 0, 0);
    report.SetValue("bob", 1, 1);
    report.Serialize(oneKey);
  }
  // The library keeps 15 characters of a name; a longer one is not its report.
  PxList longName = Fields({5, 0});
  for (const std::string& name : {std::string(16, 'a'), std::string("bob")}) {
    PxList values = Fields({name == "bob" ? 0 : 2, name == "bob" ? 1 : 0});
    PxList row;
    row.AddStdString(name);
    row.AddInt(1);
    row.AddInt(2);
    row.AddInt(3);
    row.AddList(values);
    longName.AddList(row);
  }
  PxList three = Report(5, "ada", 2, 1, "bob", 0, 0);
  const PxList again = *three.GetList(2);
  three.AddList(again);
  const Case cases[] = {
      {"good", Report(5, "ada", 2, 1, "bob", 0, 0), true},
      {"draw", Report(5, "ada", 1, 0, "bob", 1, 1), true},
      {"same name", Report(5, "ada", 2, 1, "ada", 0, 0), false},
      {"same colour", Report(5, "ada", 2, 1, "bob", 0, 1), false},
      {"both won", Report(5, "ada", 2, 1, "bob", 2, 0), false},
      {"points 3", Report(5, "ada", 3, 1, "bob", -1, 0), false},
      {"colour 2", Report(5, "ada", 2, 2, "bob", 0, 0), false},
      {"long name", longName, false},
      {"key 2", extraKey, false},
      {"key 1 missing", oneKey, false},
      {"three players", three, false},
      {"no players", Fields({5, 0}), false},
  };
  for (const Case& c : cases) {
    MatchClaim claim;
    EXPECT_EQ(ReadMatchReport(c.fields, claim), c.good) << c.what;
  }
  MatchClaim claim;
  ASSERT_TRUE(ReadMatchReport(Report(5, "bob", 0, 0, "ada", 2, 1), claim));
  EXPECT_EQ(claim.match, 5);
  EXPECT_EQ(claim.white, "ada");
  EXPECT_EQ(claim.black, "bob");
  EXPECT_EQ(claim.whitePoints, 2);
  // The colour flag is set for White.
  ASSERT_TRUE(ReadMatchReport(Report(5, "bob", 0, 1, "ada", 2, 0), claim));
  EXPECT_EQ(claim.white, "bob");
  EXPECT_EQ(claim.whitePoints, 0);
}

TEST(HostLobbyReaders, RoomSettingsStartDataAndPlayerData) {
  struct Case {
    PxList fields;
    bool good;
  };
  auto settings = [](std::int32_t mask, std::initializer_list<int> numbers) {
    PxList f = Fields({1000, mask});
    for (int n : numbers)
      f.AddInt(n);
    return f;
  };
  PxList withText = settings(kRoomTextF, {});
  withText.AddString("blitz");
  PxList longText = settings(kRoomTextF, {});
  longText.AddStdString(std::string(kHostLobbyNameLimit + 1, 't'));
  PxList withBlock = settings(kRoomDataG, {});
  const std::vector<std::uint8_t> big(kHostDataLimit + 1, 1);
  PxList bigBlock = withBlock;
  withBlock.AddBinary(big.data(), 10);
  bigBlock.AddBinary(big.data(), big.size());
  const Case cases[] = {
      {settings(0, {}), true},
      {settings(kRoomNumberD, {5}), true},
      {settings(kRoomSwitchA | kRoomSwitchB, {0x4000}), true},
      {settings(kRoomNumberD | kRoomNumberE, {5}), false},  // a part missing
      {settings(kRoomNumberD, {5, 6}), false},              // one too many
      {settings(0x1000, {}), false},                        // an unknown bit
      {withText, true},
      {longText, false},
      {withBlock, true},
      {bigBlock, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    RoomSettings read;
    EXPECT_EQ(ReadRoomSettings(cases[i].fields, read), cases[i].good) << i;
  }
  RoomStart start;
  PxList good = Fields({1000});
  good.AddBinary(big.data(), 3);
  good.AddInt(65535);
  good.AddString("10.0.0.1");
  EXPECT_TRUE(ReadRoomStart(good, start));
  PxList badPort = Fields({1000});
  badPort.AddBinary(big.data(), 3);
  badPort.AddInt(65536);
  badPort.AddString("10.0.0.1");
  EXPECT_FALSE(ReadRoomStart(badPort, start));
  std::vector<std::uint8_t> data;
  PxList player;
  player.AddBinary(big.data(), big.size());
  EXPECT_FALSE(ReadPlayerData(player, data));
}

TEST(HostLobbyReaders, LimitsAndShapes) {
  LobbyNewRoom room;
  EXPECT_TRUE(ReadCreateRoom(NewRoom(1, std::string(32, 'x')), room));
  EXPECT_FALSE(ReadCreateRoom(NewRoom(1, std::string(33, 'x')), room));
  EXPECT_FALSE(ReadCreateRoom(NewRoom(1, ""), room));
  PxList big = NewRoom(1, "r");
  std::vector<std::uint8_t> block(kHostDataLimit + 1, 7);
  PxList rebuilt;
  for (int i = 0; i < big.Count(); ++i) {
    if (i == 6)
      rebuilt.AddBinary(block.data(), block.size());
    else
      rebuilt.AddValue(big.Item(i)->Clone());
  }
  EXPECT_FALSE(ReadCreateRoom(rebuilt, room));

  struct Case {
    const char* text;
    bool good;
  };
  const Case numbers[] = {{"12", true},         {"-3", true},          {"", false},
                          {"-", false},         {"1x", false},         {" 1", false},
                          {"2147483647", true}, {"2147483648", false}, {"99999999999", false}};
  for (const Case& c : numbers) {
    PxList f;
    f.AddString(c.text);
    std::int32_t id = 0;
    EXPECT_EQ(ReadLobbyId(f, id), c.good) << c.text;
  }
  LobbyJoin join;
  PxList badFlag = JoinRoom(5);
  PxList withFlag2 = Fields({5});
  withFlag2.AddString("");
  withFlag2.AddInt(0);
  withFlag2.AddInt(2);
  withFlag2.AddString("1.0");
  EXPECT_TRUE(ReadJoinRoom(badFlag, join));
  EXPECT_FALSE(ReadJoinRoom(withFlag2, join));
  LobbyServerLogin login;
  PxList loginFields;
  loginFields.AddString("");  // no name
  loginFields.AddInt(0);
  loginFields.AddString("");
  loginFields.AddString("");
  loginFields.AddInt(0);
  EXPECT_FALSE(ReadLobbyServerLogin(loginFields, login));
}

}  // namespace host_lobby_test
}  // namespace qv
