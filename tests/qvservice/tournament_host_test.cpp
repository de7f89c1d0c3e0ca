// qvservice's tournaments, through the web host in this process with its
// test clock, driven by one web client per player and read with the
// client's reply readers: creation and joining checks (a private
// tournament's password, the rating range, slots, one creation an hour), a
// three-player round robin scheduled by the host when its start comes, and
// every result decided by the host: agreed reports, an absent player losing
// by the host's own record of who came, and a claim alone booking nothing.
// A double round robin's two cycles; a database of an older host opened.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "competition/competition_replies.h"
#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "qvservice/service_store.h"
#include "qvservice/tournament_store.h"
#include "qvservice/web_host.h"
#include "web_player.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TournamentHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        MakeHostFolder("qv_tournament_host_", {"alice", "bob", "carol", "dave"}, folder));
    WebHostOptions options;
    options.dataFolder = folder.string();
    options.testClock = true;
    host = std::make_unique<WebHost>(options);
    std::string error;
    ASSERT_TRUE(host->Start(error)) << error;
    for (const char* name : {"alice", "bob", "carol", "dave"})
      players[name] = Player(name);
  }
  void TearDown() override {
    players.clear();
    host.reset();
    fs::remove_all(folder);
  }
  std::unique_ptr<WebClient> Player(const std::string& name) {
    return LoggedInWebPlayer(host->Port(), name);
  }
  static std::string Ask(WebClient& client, const std::function<void(WebClient::Callback)>& send) {
    return AskWeb(client, send);
  }
  std::string Ask(const std::string& who,
                  const std::function<void(WebClient&, WebClient::Callback)>& send) {
    WebClient& c = *players.at(who);
    return Ask(c, [&](auto cb) { send(c, cb); });
  }
  static std::string First(const std::string& answer) {
    const std::vector<std::string> fields = SplitWebFields(answer);
    return fields.empty() ? std::string() : fields[0];
  }
  void AdvanceClock(std::int64_t seconds) {
    ASSERT_NE(First(Ask("dave",
                        [&](WebClient& c, auto cb) {
                          c.SendRequest("test/advanceclock.php",
                                        "seconds=" + std::to_string(seconds), cb);
                        })),
              "nothing");
  }
  std::string Join(const char* who, int id, const char* password) {
    return First(Ask(who, [&](WebClient& c, auto cb) { c.JoinTournament(who, id, password, cb); }));
  }
  std::string Create(const char* who, int minRating, int maxRating, int slots, const char* password,
                     int type = kSingleRoundRobin, int lobby = 0) {
    return First(Ask(who, [&](WebClient& c, auto cb) {
      c.CreateTournament(who, "Friday blitz", type, 0, 5, 600, minRating, maxRating, slots, lobby,
                         password, cb);
    }));
  }
  fs::path folder;
  std::unique_ptr<WebHost> host;
  std::map<std::string, std::unique_ptr<WebClient>> players;
};

TEST_F(TournamentHostTest, CreatingAndJoiningAreCheckedByTheHost) {
  // The slots the wizard offers, 2 to 32, and no others; refusals do not
  // count against the hour's creation.
  for (const int slots : {1, 33})
    EXPECT_EQ(Create("alice", 1000, 1400, slots, ""), "-9") << slots;
  EXPECT_EQ(Create("alice", 1400, 1000, 4, ""), "-9");
  // The area's folder is named by its index among the area's folders (the
  // host has one), or -1 from outside the area.
  for (const int lobby : {1, -2, 7})
    EXPECT_EQ(Create("alice", 1000, 1400, 3, "", kSingleRoundRobin, lobby), "-9") << lobby;
  ASSERT_GT(std::atoll(Create("alice", 1000, 1400, 3, "secret1").c_str()), 0);
  EXPECT_EQ(Create("alice", 1000, 1400, 4, ""), "-20");  // one an hour
  ASSERT_GT(std::atoll(Create("bob", 1300, 1600, 4, "", kSingleRoundRobin, -1).c_str()), 0);

  const auto list = ReadTournamentsReply(
      Ask("carol", [](WebClient& c, auto cb) { c.GetTournaments("carol", cb); }));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->tournaments.size(), 2u);
  const TournamentRecord& open = list->tournaments[0];  // newest first
  const TournamentRecord& secret = list->tournaments[1];
  EXPECT_EQ(open.hostName, "bob");
  EXPECT_FALSE(open.isPrivate);
  EXPECT_EQ(secret.hostName, "alice");
  EXPECT_TRUE(secret.isPrivate);
  EXPECT_EQ(secret.slotCount, 3);
  EXPECT_EQ(secret.minutesPerGame, 5);

  EXPECT_EQ(Join("carol", secret.id, ""), "-26");
  EXPECT_EQ(Join("carol", secret.id, "secret2"), "-26");
  EXPECT_GT(std::atoll(Join("carol", secret.id, "secret1").c_str()), 0);
  EXPECT_EQ(Join("carol", secret.id, "secret1"), "-8");
  EXPECT_EQ(Join("carol", open.id, ""), "-16");  // 1200 is outside 1300..1600
  EXPECT_EQ(Join("carol", 999, ""), "-9");
  EXPECT_GT(std::atoll(Join("bob", secret.id, "secret1").c_str()), 0);
  EXPECT_GT(std::atoll(Join("alice", secret.id, "secret1").c_str()), 0);
  EXPECT_EQ(Join("dave", secret.id, "secret1"), "-10");  // full
  // Started: registration is over.
  AdvanceClock(600);
  EXPECT_EQ(Join("dave", open.id, ""), "-7");  // bob's had too few players: cancelled
}

// Two players, the fewest the wizard offers, make a round robin of one game
// (two in a double one, the colours exchanged); one player alone cancels it.
TEST_F(TournamentHostTest, TwoPlayersAreEnoughForARoundRobin) {
  struct Case {
    const char* host;
    int type;
    std::vector<const char*> joined;
    int status;
    std::size_t games;
  } const cases[] = {{"alice", kSingleRoundRobin, {"alice", "bob"}, kTournamentOngoing, 1},
                     {"bob", kDoubleRoundRobin, {"bob", "carol"}, kTournamentOngoing, 2},
                     {"carol", kSingleRoundRobin, {"alice"}, kTournamentCancelled, 0}};
  for (const Case& c : cases)
    ASSERT_GT(std::atoll(Create(c.host, 1000, 1400, 2, "", c.type).c_str()), 0) << c.host;
  std::map<std::string, int> ids;  // by host
  const auto created = ReadTournamentsReply(
      Ask("dave", [](WebClient& c, auto cb) { c.GetTournaments("dave", cb); }));
  ASSERT_TRUE(created && created->tournaments.size() == 3u);
  for (const TournamentRecord& t : created->tournaments)
    ids[t.hostName] = t.id;
  for (const Case& c : cases)
    for (const char* who : c.joined)
      ASSERT_GT(std::atoll(Join(who, ids[c.host], "").c_str()), 0) << c.host << " " << who;
  AdvanceClock(600);
  const auto list = ReadTournamentsReply(
      Ask("dave", [](WebClient& c, auto cb) { c.GetTournaments("dave", cb); }));
  ASSERT_TRUE(list && list->tournaments.size() == 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const Case& c = cases[k];
    const TournamentRecord* t = nullptr;
    for (const TournamentRecord& r : list->tournaments)
      if (r.id == ids[c.host]) t = &r;
    ASSERT_NE(t, nullptr) << c.host;
    EXPECT_EQ(t->status, c.status) << c.host;
    EXPECT_EQ(t->playerCount, static_cast<int>(c.joined.size())) << c.host;
    const auto read = ReadTournamentScheduleReply(Ask(
        "dave", [&](WebClient& w, auto cb) { w.GetTournamentSchedule("dave", ids[c.host], cb); }));
    const std::vector<TournamentScheduleEntry> games =
        read ? read->schedule : std::vector<TournamentScheduleEntry>{};
    ASSERT_EQ(games.size(), c.games) << c.host;
    for (const TournamentScheduleEntry& g : games)
      EXPECT_NE(g.whiteId, g.blackId) << c.host;
    if (games.size() == 2) {
      EXPECT_EQ(games[1].whiteId, games[0].blackId);
    }
  }
}

TEST_F(TournamentHostTest, AThreePlayerRoundRobinIsPlayedOnTheHostsClockAndDecidedByTheHost) {
  ASSERT_GT(std::atoll(Create("alice", 1000, 1400, 4, "").c_str()), 0);
  const auto list = ReadTournamentsReply(
      Ask("alice", [](WebClient& c, auto cb) { c.GetTournaments("alice", cb); }));
  ASSERT_TRUE(list && list->tournaments.size() == 1);
  const int id = list->tournaments[0].id;
  for (const char* who : {"alice", "bob", "carol"})
    ASSERT_GT(std::atoll(Join(who, id, "").c_str()), 0) << who;
  // No schedule before the start; nothing to play.
  EXPECT_EQ(SplitWebFields(Ask("bob", [&](WebClient& c, auto cb) { c.GetNextGame("bob", id, cb); }))
                .size(),
            3u);

  AdvanceClock(600);
  const auto names = [&] {
    std::map<int, std::string> byId;
    const auto read = ReadTournamentPlayersReply(
        Ask("alice", [&](WebClient& c, auto cb) { c.GetTournamentPlayers("alice", id, cb); }));
    EXPECT_TRUE(read);
    for (const TournamentPlayerEntry& p :
         read ? read->players : std::vector<TournamentPlayerEntry>{})
      byId[p.playerId] = p.name;
    return byId;
  }();
  ASSERT_EQ(names.size(), 3u);
  const auto schedule = [&] {
    const auto read = ReadTournamentScheduleReply(
        Ask("alice", [&](WebClient& c, auto cb) { c.GetTournamentSchedule("alice", id, cb); }));
    EXPECT_TRUE(read);
    return read ? read->schedule : std::vector<TournamentScheduleEntry>{};
  };
  std::vector<TournamentScheduleEntry> games = schedule();
  // Three rounds of one game (one player sits out each), a round every
  // 2 x 5 minutes + 5 minutes.
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[1].roundTime - games[0].roundTime, TournamentRoundSeconds(5));
  for (const TournamentScheduleEntry& g : games) {
    EXPECT_NE(g.whiteId, g.blackId);
    EXPECT_EQ(g.result, 0);
  }
  const auto white = [&](int r) { return names.at(games[static_cast<std::size_t>(r)].whiteId); };
  const auto black = [&](int r) { return names.at(games[static_cast<std::size_t>(r)].blackId); };
  // Each player's next game is his own earliest one.
  const auto next = SplitWebFields(
      Ask(white(0), [&](WebClient& c, auto cb) { c.GetNextGame(white(0), -1, cb); }));
  ASSERT_EQ(next.size(), 11u);
  EXPECT_EQ(next[2], std::to_string(id));
  EXPECT_EQ(next[3], "1");
  EXPECT_EQ(next[4], white(0));
  EXPECT_EQ(next[5], black(0));

  const auto came = [&](const std::string& who, int round) {
    return First(Ask(who, [&](WebClient& c, auto cb) {
      c.SendTournamentGameStart(who, id, round, white(round - 1), black(round - 1), 0, cb);
    }));
  };
  const auto report = [&](const std::string& who, int round, int result) {
    const auto fields = SplitWebFields(Ask(who, [&](WebClient& c, auto cb) {
      c.SendTournamentResult(who, id, round, white(round - 1), black(round - 1), result, cb);
    }));
    return fields.size() == 2 ? fields[1] : (fields.empty() ? "" : fields[0]);
  };
  // Round 1: both came, and agree that White won.
  EXPECT_NE(came(white(0), 1), "0");
  EXPECT_NE(came(black(0), 1), "0");
  EXPECT_EQ(report(white(0), 1, 11), "1");
  EXPECT_EQ(report(black(0), 1, 10), "3");  // disputed: nothing booked
  EXPECT_EQ(report(black(0), 1, 11), "2");
  EXPECT_EQ(schedule()[0].result, 11);

  // A tournament game is stored only as the host scheduled it.
  const auto store = [&](const std::string& who, const std::string& w, const std::string& b,
                         int round) {
    return First(Ask(who, [&](WebClient& c, auto cb) {
      c.StoreGame(w, 0, b, 0, 11, "1. e4 *", 2, id, round, 1, cb);
    }));
  };
  EXPECT_EQ(store(white(0), white(0), black(0), 1), "1");
  EXPECT_EQ(store(white(0), black(0), white(0), 1), "-1");  // colours swapped
  EXPECT_EQ(store(white(0), white(0), black(0), 2), "-1");  // another round

  // Round 2: only White came. Black's claim alone books nothing; once the
  // waiting time is over the host decides the absence.
  AdvanceClock(TournamentRoundSeconds(5));
  EXPECT_NE(came(white(1), 2), "0");
  EXPECT_EQ(report(black(1), 2, 12), "1");      // a claim: waiting, never booked alone
  EXPECT_EQ(TournamentWaitSeconds(5, 0), 180);  // blitz: W = 3
  AdvanceClock(TournamentWaitSeconds(5, 0));
  EXPECT_EQ(schedule()[1].result, kBlackAbsent);
  EXPECT_EQ(report(black(1), 2, 12), "0");
  EXPECT_EQ(came(black(1), 2), "0");  // too late

  // Round 3: nobody came: both lose, and the tournament is over.
  AdvanceClock(TournamentRoundSeconds(5) + TournamentWaitSeconds(5, 0));
  games = schedule();
  EXPECT_EQ(games[2].result, kBothAbsent);
  const auto after =
      ReadTournamentsReply(Ask("bob", [](WebClient& c, auto cb) { c.GetTournaments("bob", cb); }));
  ASSERT_TRUE(after && after->tournaments.size() == 1);
  EXPECT_EQ(after->tournaments[0].status, kTournamentFinished);
  const auto standings = ReadTournamentPlayersReply(
      Ask("bob", [&](WebClient& c, auto cb) { c.GetTournamentPlayers("bob", id, cb); }));
  ASSERT_TRUE(standings);
  int wins = 0, losses = 0;
  for (const TournamentPlayerEntry& p : standings->players) {
    wins += p.wins;
    losses += p.losses;
  }
  EXPECT_EQ(wins, 2);    // round 1 and the absence of round 2
  EXPECT_EQ(losses, 4);  // their losers, and both of round 3
  // The host's ranking, by points.
  for (std::size_t i = 0; i < standings->players.size(); ++i) {
    EXPECT_EQ(standings->players[i].ranking, static_cast<int>(i) + 1);
    if (i > 0) {
      EXPECT_GE(standings->players[i - 1].points, standings->players[i].points);
    }
  }
}

TEST_F(TournamentHostTest, ADoubleRoundRobinPlaysTheCycleTwiceWithTheColoursExchanged) {
  EXPECT_EQ(Create("bob", 1000, 1400, 4, "", 2), "-9");  // neither kind
  ASSERT_GT(std::atoll(Create("alice", 1000, 1400, 4, "", kDoubleRoundRobin).c_str()), 0);
  const auto list = ReadTournamentsReply(
      Ask("alice", [](WebClient& c, auto cb) { c.GetTournaments("alice", cb); }));
  ASSERT_TRUE(list && list->tournaments.size() == 1);
  const int id = list->tournaments[0].id;
  EXPECT_EQ(list->tournaments[0].type, kDoubleRoundRobin);
  for (const char* who : {"alice", "bob", "carol"})
    ASSERT_GT(std::atoll(Join(who, id, "").c_str()), 0) << who;
  AdvanceClock(600);
  const auto read = ReadTournamentScheduleReply(
      Ask("bob", [&](WebClient& c, auto cb) { c.GetTournamentSchedule("bob", id, cb); }));
  ASSERT_TRUE(read);
  const std::vector<TournamentScheduleEntry>& games = read->schedule;
  // Three players: three rounds of one game a cycle, six in all, a round
  // after the other on the host's clock.
  ASSERT_EQ(games.size(), 6u);
  for (std::size_t k = 1; k < games.size(); ++k)
    EXPECT_EQ(games[k].roundTime - games[k - 1].roundTime, TournamentRoundSeconds(5)) << k;
  std::map<std::pair<int, int>, int> met;  // (White, Black) -> times
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(games[k + 3].whiteId, games[k].blackId) << k;
    EXPECT_EQ(games[k + 3].blackId, games[k].whiteId) << k;
  }
  for (const TournamentScheduleEntry& g : games)
    ++met[{g.whiteId, g.blackId}];
  EXPECT_EQ(met.size(), 6u);  // every player has every colour against every other once

  // The second cycle is decided like the first: nobody came to round 4.
  AdvanceClock(3 * TournamentRoundSeconds(5) + TournamentWaitSeconds(5, 0));
  const auto later = ReadTournamentScheduleReply(
      Ask("bob", [&](WebClient& c, auto cb) { c.GetTournamentSchedule("bob", id, cb); }));
  ASSERT_TRUE(later && later->schedule.size() == 6u);
  EXPECT_EQ(later->schedule[3].result, kBothAbsent);
  EXPECT_EQ(later->schedule[4].result, 0);
  const auto status = ReadTournamentsReply(
      Ask("alice", [](WebClient& c, auto cb) { c.GetTournaments("alice", cb); }));
  ASSERT_TRUE(status && status->tournaments.size() == 1);
  EXPECT_EQ(status->tournaments[0].status, kTournamentOngoing);
}

// A database written by a host that kept no tournament type: it opens, its
// tournament stays a single round robin and starts as one, and new double
// round robins are kept beside it, also after opening it again.
TEST(TournamentStoreFile, AnOlderHostsTournamentsTableIsMigratedInPlace) {
  const fs::path folder =
      fs::temp_directory_path() / ("qv_tournament_old_db_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "service.db").c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE tournaments (id INTEGER PRIMARY KEY AUTOINCREMENT, host TEXT NOT NULL, text "
        "TEXT NOT NULL, time_type INTEGER NOT NULL, minutes INTEGER NOT NULL, start INTEGER NOT "
        "NULL, min_rating INTEGER NOT NULL, max_rating INTEGER NOT NULL, slots INTEGER NOT NULL, "
        "private INTEGER NOT NULL, salt BLOB, hash BLOB, status INTEGER NOT NULL, created INTEGER "
        "NOT NULL);"
        "CREATE TABLE tournament_players (tid INTEGER NOT NULL, name TEXT NOT NULL, joined "
        "INTEGER NOT NULL, number INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT NULL, wins "
        "INTEGER NOT NULL DEFAULT 0, draws INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL "
        "DEFAULT 0, PRIMARY KEY (tid, name));"
        "INSERT INTO tournaments (host, text, time_type, minutes, start, min_rating, max_rating, "
        "slots, private, status, created) VALUES ('alice', 'Old blitz', 0, 5, 1000, 0, 3000, 4, "
        "0, 0, 10);"
        "INSERT INTO tournament_players (tid, name, joined, rating) VALUES (1, 'alice', 11, "
        "1200), (1, 'bob', 12, 1200), (1, 'carol', 13, 1200);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  for (int opening = 0; opening < 2; ++opening) {
    TournamentStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder.string(), error)) << error;
    if (opening == 0) {
      TournamentSettings s;
      s.host = "dave";
      s.type = kDoubleRoundRobin;
      ASSERT_GT(store.Create(s, 2000), 0);
    }
    const std::vector<TournamentSummary> list = store.List("bob", 2000);
    ASSERT_EQ(list.size(), 2u) << opening;
    EXPECT_EQ(list[0].type, kDoubleRoundRobin);
    EXPECT_EQ(list[1].type, kSingleRoundRobin);
    EXPECT_EQ(list[1].status, kTournamentOngoing);
    EXPECT_TRUE(list[1].registered);
    std::vector<TournamentGame> games;
    ASSERT_TRUE(store.Schedule(list[1].id, 2000, games));
    EXPECT_EQ(games.size(), 3u);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qv
