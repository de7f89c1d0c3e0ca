// qvservice's tournaments, through the web host in this process with its
// test clock, driven by one web client per player and read with the
// client's reply readers: creation and joining checks (a private
// tournament's password, the rating range, slots, one creation an hour), a
// three-player round robin scheduled by the host when its start comes, and
// every result decided by the host: agreed reports, an absent player losing
// by the host's own record of who came, and a claim alone booking nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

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
  std::string Create(const char* who, int minRating, int maxRating, int slots,
                     const char* password) {
    return First(Ask(who, [&](WebClient& c, auto cb) {
      c.CreateTournament(who, "Friday blitz", 0, 0, 5, 600, minRating, maxRating, slots, 0,
                         password, cb);
    }));
  }
  fs::path folder;
  std::unique_ptr<WebHost> host;
  std::map<std::string, std::unique_ptr<WebClient>> players;
};

TEST_F(TournamentHostTest, CreatingAndJoiningAreCheckedByTheHost) {
  EXPECT_EQ(Create("alice", 1000, 1400, 2, ""), "-9");  // too few slots
  EXPECT_EQ(Create("alice", 1400, 1000, 4, ""), "-9");
  ASSERT_GT(std::atoll(Create("alice", 1000, 1400, 3, "secret1").c_str()), 0);
  EXPECT_EQ(Create("alice", 1000, 1400, 4, ""), "-20");  // one an hour
  ASSERT_GT(std::atoll(Create("bob", 1300, 1600, 4, "").c_str()), 0);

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

}  // namespace
}  // namespace qv
