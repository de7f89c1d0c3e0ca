// qvservice's ladders, through the web host in this process, driven by one
// web client per player and read with the client's own reply readers: the
// creation rules (the name is the account's, the codes, one a week, the
// experience), joining while registration is open, and a ladder game that
// moves the host's ranking only when both players report the same result,
// once per game and at most twice per pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "competition/competition_replies.h"
#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "qvservice/ladder_store.h"
#include "qvservice/service_store.h"
#include "qvservice/web_host.h"
#include "web_player.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LadderHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        MakeHostFolder("qv_ladder_host_", {"alice", "bob", "carol", "dave"}, folder));
  }
  void TearDown() override {
    host.reset();
    fs::remove_all(folder);
  }
  void StartHost(LadderStoreOptions ladders) {
    WebHostOptions options;
    options.dataFolder = folder.string();
    options.testClock = true;
    options.ladders = ladders;
    host = std::make_unique<WebHost>(options);
    std::string error;
    ASSERT_TRUE(host->Start(error)) << error;
  }
  std::unique_ptr<WebClient> Player(const std::string& name) {
    return LoggedInWebPlayer(host->Port(), name);
  }
  static std::string Ask(WebClient& client, const std::function<void(WebClient::Callback)>& send) {
    return AskWeb(client, send);
  }
  static std::string First(const std::string& answer) {
    const std::vector<std::string> fields = SplitWebFields(answer);
    return fields.empty() ? std::string() : fields[0];
  }
  fs::path folder;
  std::unique_ptr<WebHost> host;
};

TEST_F(LadderHostTest, ALadderIsCreatedByItsHostOnceAWeekAndJoinedWhileRegistrationIsOpen) {
  StartHost({0, 0});
  auto alice = Player("alice");
  auto bob = Player("bob");
  const auto create = [&](WebClient& c, const char* user, const char* ladder, int rp, int len) {
    return First(Ask(c, [&](auto cb) { c.CreateLadder(user, ladder, rp, len, cb); }));
  };
  EXPECT_EQ(create(*alice, "alice", "bob", 0, 0), "-5");  // named after another
  EXPECT_EQ(create(*alice, "alice", "alice", 4, 0), "-5");
  EXPECT_EQ(create(*alice, "alice", "alice", 0, 3), "-5");
  // One day of registration in a one-week ladder.
  const std::string made = create(*alice, "alice", "alice", 1, 0);
  ASSERT_GT(std::atoll(made.c_str()), 0);
  EXPECT_EQ(create(*alice, "alice", "alice", 0, 0), "-21");

  std::optional<LaddersReply> list =
      ReadLaddersReply(Ask(*bob, [&](auto cb) { bob->GetLadders("bob", cb); }));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->ladders.size(), 1u);
  const LadderRecord ladder = list->ladders[0];
  EXPECT_EQ(ladder.hostName, "alice");
  EXPECT_EQ(ladder.hostRating, 1200);
  EXPECT_EQ(ladder.playerCount, 1u);  // its host joined
  EXPECT_FALSE(ladder.isMember);
  EXPECT_EQ(ladder.endTime - ladder.startTime, 7u * 86400);
  EXPECT_EQ(ladder.registrationEnd - ladder.startTime, 86400u);

  const auto join = [&](WebClient& c, const char* user, int id) {
    return First(Ask(c, [&](auto cb) { c.JoinLadder(user, id, cb); }));
  };
  EXPECT_EQ(join(*bob, "bob", ladder.id + 100), "-6");
  EXPECT_GT(std::atoll(join(*bob, "bob", ladder.id).c_str()), 0);
  EXPECT_EQ(join(*bob, "bob", ladder.id), "-3");
  EXPECT_EQ(join(*alice, "alice", ladder.id), "-3");
  list = ReadLaddersReply(Ask(*bob, [&](auto cb) { bob->GetLadders("bob", cb); }));
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->ladders[0].isMember);
  EXPECT_EQ(list->ladders[0].playerCount, 2u);

  // A day later registration has closed.
  ASSERT_NE(First(Ask(*alice,
                      [&](auto cb) {
                        alice->SendRequest("test/advanceclock.php", "seconds=86400", cb);
                      })),
            "nothing");
  auto carol = Player("carol");
  EXPECT_EQ(join(*carol, "carol", ladder.id), "-7");
}

TEST_F(LadderHostTest, AnInexperiencedPlayerCreatesNoLadder) {
  StartHost({});
  auto alice = Player("alice");
  EXPECT_EQ(First(Ask(*alice, [&](auto cb) { alice->CreateLadder("alice", "alice", 0, 0, cb); })),
            "-16");
}

TEST_F(LadderHostTest, AGameMovesTheRankingOnceWhenBothPlayersReportTheSameResult) {
  StartHost({0, 0});
  auto alice = Player("alice");
  auto bob = Player("bob");
  auto carol = Player("carol");
  auto dave = Player("dave");
  ASSERT_GT(std::atoll(First(Ask(*alice,
                                 [&](auto cb) { alice->CreateLadder("alice", "alice", 0, 0, cb); }))
                           .c_str()),
            0);
  const std::optional<LaddersReply> list =
      ReadLaddersReply(Ask(*alice, [&](auto cb) { alice->GetLadders("alice", cb); }));
  ASSERT_TRUE(list && list->ladders.size() == 1);
  const int id = list->ladders[0].id;
  for (auto* player : {&bob, &carol}) {
    const std::string name = player == &bob ? "bob" : "carol";
    ASSERT_GT(
        std::atoll(
            First(Ask(**player, [&](auto cb) { (*player)->JoinLadder(name, id, cb); })).c_str()),
        0);
  }
  const auto standings = [&](WebClient& c, const char* user) {
    std::optional<LadderInfoReply> info =
        ReadLadderInfoReply(Ask(c, [&](auto cb) { c.GetLadderInfo(user, id, cb); }));
    EXPECT_TRUE(info);
    return info ? info->players : std::vector<LadderPlayerEntry>{};
  };
  std::vector<LadderPlayerEntry> rows = standings(*bob, "bob");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "alice");  // all equal: by name
  EXPECT_EQ(rows[2].ranking, 3);

  const auto start = [&](std::uint32_t game) {
    ASSERT_EQ(
        Ask(*bob, [&](auto cb) { bob->SendLiveGameStart("bob", "bob", "alice", game, "", cb); }),
        "1#");
  };
  const auto report = [&](WebClient& c, const char* result) {
    return First(Ask(c, [&](auto cb) { c.UpdateLadder(id, "bob", "alice", result, cb); }));
  };
  // No live game of theirs: nothing to book.
  EXPECT_EQ(report(*bob, "white_wins"), "0");
  start(41);
  EXPECT_EQ(report(*bob, "white_wins"), "1");    // waiting for Alice
  EXPECT_EQ(report(*bob, "white_wins"), "1");    // said again: still one report
  EXPECT_EQ(report(*carol, "white_wins"), "0");  // not a player of it
  EXPECT_EQ(report(*alice, "resigned"), "0");    // not a result
  EXPECT_EQ(report(*alice, "black_wins"), "3");  // the reports differ: nothing booked
  EXPECT_EQ(standings(*bob, "bob")[0].name, "alice");
  EXPECT_EQ(report(*alice, "white_wins"), "2");  // they agree: booked
  EXPECT_EQ(report(*alice, "white_wins"), "2");  // and only once
  EXPECT_EQ(report(*bob, "white_wins"), "2");

  rows = standings(*alice, "alice");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "bob");
  EXPECT_EQ(rows[0].ranking, 1);
  EXPECT_EQ(rows[0].rating, 1216);
  EXPECT_EQ(rows[0].wins, 1);
  EXPECT_EQ(rows[1].name, "carol");
  EXPECT_EQ(rows[2].name, "alice");
  EXPECT_EQ(rows[2].rating, 1184);
  EXPECT_EQ(rows[2].losses, 1);
  // Alice's view of her game against Bob: she had Black and lost.
  EXPECT_EQ(rows[0].resultCount, 1);
  EXPECT_EQ(rows[0].results[0], LadderStoredResult('b', 2));
  EXPECT_EQ(rows[1].resultCount, 0);
  const auto gamesWith = [&](const char* opponent) {
    const std::vector<std::string> fields = SplitWebFields(
        Ask(*alice, [&](auto cb) { alice->GetLadderPlayerInfo("alice", id, opponent, cb); }));
    return fields.size() == 4 ? fields[3] : std::string("?");
  };
  EXPECT_EQ(gamesWith("bob"), "1");
  EXPECT_EQ(gamesWith("carol"), "0");

  // A second game between them counts; a third does not.
  start(42);
  EXPECT_EQ(report(*bob, "draw"), "1");
  EXPECT_EQ(report(*alice, "draw"), "2");
  start(43);
  EXPECT_EQ(report(*bob, "draw"), "0");
  EXPECT_EQ(gamesWith("bob"), "2");

  // A ladder game is stored for members only.
  const auto store = [&](WebClient& c, const char* white, const char* black) {
    return Ask(c, [&](auto cb) { c.StoreGame(white, 0, black, 0, 2, "1. e4 *", 1, id, 0, 1, cb); });
  };
  EXPECT_EQ(First(store(*bob, "bob", "alice")), "1");
  EXPECT_EQ(First(store(*dave, "dave", "alice")), "-1");

  // The ranking outlives the host.
  host.reset();
  StartHost({0, 0});
  auto again = Player("carol");
  rows = standings(*again, "carol");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "bob");
  EXPECT_EQ(rows[0].draws, 1);
}

}  // namespace
}  // namespace qv
