// The web host's correspondence games, in this process on a free loopback
// port, driven by one web client per player: challenges and their limits,
// joining, moves checked on the host's board, a move sent again landing
// once, the draw offer with its move, the clocks on the host's time, the end
// decided by the host and the games surviving a restart of the host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "competition/cc_outbox.h"
#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "qvservice/cc_store.h"
#include "qvservice/service_store.h"
#include "qvservice/web_host.h"
#include "web_player.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CCHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MakeHostFolder("qv_cc_host_", {"alice", "bob", "carol"}, folder));
    StartHost();
    alice = Player("alice");
    bob = Player("bob");
    carol = Player("carol");
  }
  void TearDown() override {
    alice.reset();
    bob.reset();
    carol.reset();
    host.reset();
    fs::remove_all(folder);
  }
  void StartHost() {
    WebHostOptions options;
    options.dataFolder = folder.string();
    options.testClock = true;
    host = std::make_unique<WebHost>(options);
    std::string error;
    ASSERT_TRUE(host->Start(error)) << error;
  }
  // A restart keeps the port the clients know.
  void RestartHost() {
    const std::uint16_t port = host->Port();
    host.reset();
    WebHostOptions options;
    options.dataFolder = folder.string();
    options.port = port;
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
  static std::vector<std::string> Fields(const std::string& answer) {
    return SplitWebFields(answer);
  }
  // The reply's first field as a number.
  static long long Code(const std::string& answer) {
    const auto fields = Fields(answer);
    return fields.empty() ? -999 : std::stoll(fields[0]);
  }
  // An open challenge by the host player, joined by the other: the game id.
  int NewGame(WebClient& hostClient, const std::string& hostName, WebClient& joiner,
              const std::string& joinerName, int hostColour = 0, int tpm = 3, int tb = 7) {
    const auto made = Fields(Ask(hostClient, [&](auto cb) {
      hostClient.AddCorrespondenceGame(hostName, hostColour, 1, tpm, tb, 0, 3000, cb);
    }));
    EXPECT_EQ(made.size(), 3u);
    if (made.size() != 3) return -1;
    const int challenge = std::stoi(made[2]);
    const auto joined =
        Fields(Ask(joiner, [&](auto cb) { joiner.JoinGame(joinerName, challenge, cb); }));
    EXPECT_EQ(joined.size(), 2u);
    return joined.size() == 2 ? std::stoi(joined[1]) : -1;
  }
  std::string Submit(WebClient& client, const std::string& name, int gid, const std::string& move,
                     int ply = -1, bool draw = false) {
    CCOutboxEntry entry;
    entry.gameId = gid;
    entry.move = move;
    entry.ply = ply;
    entry.offerDraw = draw;
    std::string query = CCOutboxQuery(entry, name);
    if (ply < 0) query = query.substr(0, query.find("&ply="));  // an older client's submit
    return Ask(client, [&](auto cb) { client.SendRequest(kCCSubmitScript, query, cb); });
  }
  std::string Moves(WebClient& client, int gid) {
    const auto fields = Fields(Ask(client, [&](auto cb) { client.GetMovesString(gid, cb); }));
    return fields.empty() ? "?" : fields[0];
  }
  // The 15 values of the game's row in the player's list, after the seven
  // figures; empty when the game is not listed.
  std::vector<std::string> Row(WebClient& client, const std::string& name, int gid,
                               std::vector<std::string>* figures = nullptr) {
    const auto fields = Fields(Ask(client, [&](auto cb) {
      client.GetCcGames(1, 10, name, "correspondancegames.id", "asc", cb);
    }));
    if (figures != nullptr)
      figures->assign(fields.begin(), fields.begin() + std::min<std::size_t>(7, fields.size()));
    for (std::size_t at = 7; at + 15 <= fields.size(); at += 15) {
      if (fields[at] == std::to_string(gid))
        return std::vector<std::string>(fields.begin() + at, fields.begin() + at + 15);
    }
    return {};
  }
  int Status(WebClient& client, const std::string& name, int gid) {
    const auto row = Row(client, name, gid);
    return row.size() == 15 ? std::stoi(row[4]) : -999;
  }

  fs::path folder;
  std::unique_ptr<WebHost> host;
  std::unique_ptr<WebClient> alice, bob, carol;
};

TEST_F(CCHostTest, AGameIsPlayedOnTheHostsBoardAndTheHostDecidesTheMateAndTheRatingsOnce) {
  const int gid = NewGame(*alice, "alice", *bob, "bob");  // alice has White
  ASSERT_GT(gid, 0);
  // The rows as each side sees them: colour of the opponent, whose turn.
  auto row = Row(*alice, "alice", gid);
  ASSERT_EQ(row.size(), 15u);
  EXPECT_EQ(row[1], "32");
  EXPECT_EQ(row[2], "bob");
  EXPECT_EQ(row[4], "0");
  // Three days to move, as hours, minutes and seconds, less what went by.
  const int left = std::stoi(row[5]) * 3600 + std::stoi(row[6]) * 60 + std::stoi(row[7]);
  EXPECT_LE(left, 72 * 3600);
  EXPECT_GT(left, 72 * 3600 - 60);
  EXPECT_EQ(row[8], "168");
  EXPECT_EQ(row[14], "1");
  EXPECT_EQ(Status(*bob, "bob", gid), 1);

  const char* moves[] = {"e2-e4", "e7-e5", "Bf1-c4", "Nb8-c6", "Qd1-h5", "Ng8-f6"};
  for (int ply = 0; ply < 6; ++ply) {
    WebClient& mover = ply % 2 == 0 ? *alice : *bob;
    EXPECT_GT(Code(Submit(mover, ply % 2 == 0 ? "alice" : "bob", gid, moves[ply], ply)), 0)
        << moves[ply];
  }
  EXPECT_EQ(Status(*alice, "alice", gid), 0);
  // Lower case and no mate sign are the same move; the host writes its own text.
  EXPECT_GT(Code(Submit(*alice, "alice", gid, "qh5xf7", 6)), 0);
  EXPECT_EQ(Moves(*bob, gid), "e2-e4;e7-e5;Bf1-c4;Nb8-c6;Qd1-h5;Ng8-f6;Qh5xf7#");
  EXPECT_EQ(Status(*alice, "alice", gid), kCCBlackMated);
  EXPECT_EQ(Status(*bob, "bob", gid), kCCBlackMated);
  // Nothing moves after the end, and a claim to the contrary is refused.
  EXPECT_EQ(Code(Submit(*bob, "bob", gid, "Ke8-e7", 7)), kCCOutOfTurn);
  EXPECT_EQ(Code(Ask(*bob, [&](auto cb) { bob->SignalEnd("bob", gid, kCCBlackResigned, cb); })),
            kCCOutOfTurn);
  // The mate said again by the winner is taken without a change.
  EXPECT_GT(Code(Ask(*alice, [&](auto cb) { alice->SignalEnd("alice", gid, 2, cb); })), 0);

  std::vector<std::string> figures;
  Row(*alice, "alice", gid, &figures);
  ASSERT_EQ(figures.size(), 7u);
  EXPECT_EQ(figures[0], "1216");  // 1200 + 32 * 0.5, once
  EXPECT_EQ(figures[1], "1");     // a win with White
  Row(*bob, "bob", gid, &figures);
  EXPECT_EQ(figures[0], "1184");
  EXPECT_EQ(figures[6], "1");  // a loss with Black
}

TEST_F(CCHostTest, IllegalStaleAndForeignSubmitsAreRefusedAndASentAgainMoveLandsOnce) {
  const int gid = NewGame(*bob, "bob", *alice, "alice", 1);  // bob has Black
  ASSERT_GT(gid, 0);
  EXPECT_GT(Code(Submit(*alice, "alice", gid, "d2-d4", 0)), 0);
  struct Case {
    const char* what;
    WebClient* client;
    const char* name;
    const char* move;
    int ply;
    long long code;
  } cases[] = {
      {"illegal", bob.get(), "bob", "e7-e4", 1, kCCIllegalMove},
      {"no move at all", bob.get(), "bob", "", 1, kCCIllegalMove},
      {"white moves twice", alice.get(), "alice", "e2-e4", 1, kCCOutOfTurn},
      {"a stale ply with another move", alice.get(), "alice", "e2-e4", 0, kCCOutOfTurn},
      {"a ply ahead", bob.get(), "bob", "d7-d5", 2, kCCOutOfTurn},
      {"not a player", carol.get(), "carol", "d7-d5", 1, kCCUnknown},
      {"acting for another", carol.get(), "bob", "d7-d5", 1, -1},  // refused before the game
  };
  for (const Case& c : cases)
    EXPECT_EQ(Code(Submit(*c.client, c.name, gid, c.move, c.ply)), c.code) << c.what;
  EXPECT_EQ(Code(Submit(*carol, "carol", gid + 100, "d7-d5", 1)), kCCUnknown);

  // The answer to alice's move was lost: sent again, with or without its
  // ply, it is acknowledged as landed and not played twice.
  EXPECT_EQ(Fields(Submit(*alice, "alice", gid, "d2-d4", 0)).back(), "2");
  EXPECT_EQ(Fields(Submit(*alice, "alice", gid, "d2-d4")).back(), "2");
  EXPECT_EQ(Moves(*bob, gid), "d2-d4");
  EXPECT_EQ(Fields(Submit(*bob, "bob", gid, "d7-d5", 1)).back(), "1");
  EXPECT_EQ(Moves(*alice, gid), "d2-d4;d7-d5");
}

TEST_F(CCHostTest, ADrawOfferTravelsWithItsMoveAndOnlyTheOpponentAnswersIt) {
  const int gid = NewGame(*alice, "alice", *bob, "bob");
  ASSERT_GT(gid, 0);
  EXPECT_GT(Code(Submit(*alice, "alice", gid, "e2-e4", 0, true)), 0);
  EXPECT_EQ(Status(*alice, "alice", gid), kCCWhiteOffersDraw);
  EXPECT_EQ(Status(*bob, "bob", gid), kCCWhiteOffersDraw);
  // The offerer cannot accept it; declining brings back the turn.
  EXPECT_EQ(Code(Ask(*alice, [&](auto cb) { alice->SignalEnd("alice", gid, 9, cb); })),
            kCCOutOfTurn);
  EXPECT_GT(Code(Ask(*bob, [&](auto cb) { bob->SignalEnd("bob", gid, 1, cb); })), 0);
  EXPECT_EQ(Status(*bob, "bob", gid), kCCOwnTurn);
  EXPECT_EQ(Code(Ask(*bob, [&](auto cb) { bob->SignalEnd("bob", gid, 9, cb); })), kCCOutOfTurn);
  // Offered again the old way, as a signal after the move, and accepted.
  EXPECT_GT(Code(Submit(*bob, "bob", gid, "e7-e5", 1)), 0);
  EXPECT_GT(Code(Ask(*bob, [&](auto cb) { bob->SignalEnd("bob", gid, kCCBlackOffersDraw, cb); })),
            0);
  EXPECT_GT(Code(Ask(*alice, [&](auto cb) { alice->SignalEnd("alice", gid, 9, cb); })), 0);
  EXPECT_EQ(Status(*bob, "bob", gid), kCCDrawAgreed);
  // Resigning a finished game changes nothing.
  EXPECT_EQ(Code(Ask(*alice, [&](auto cb) { alice->SignalEnd("alice", gid, 10, cb); })),
            kCCOutOfTurn);
  EXPECT_EQ(Status(*alice, "alice", gid), kCCDrawAgreed);
}

TEST_F(CCHostTest, TheClocksRunOnTheHostsTimeAndAFallenFlagLosesTheGame) {
  const int gid = NewGame(*alice, "alice", *bob, "bob", 0, 1, 1);  // a day a move, a day's bank
  ASSERT_GT(gid, 0);
  const auto advance = [&](long long seconds) {
    return Ask(*alice, [&](auto cb) {
      alice->SendRequest("test/advanceclock.php", "seconds=" + std::to_string(seconds), cb);
    });
  };
  // Half a day (less a little, for the seconds a test takes) past the time
  // per move comes out of the bank.
  ASSERT_GT(Code(advance(86400 + 43200 - 30)), 0);
  EXPECT_GT(Code(Submit(*alice, "alice", gid, "e2-e4", 0)), 0);
  auto row = Row(*bob, "bob", gid);
  ASSERT_EQ(row.size(), 15u);
  EXPECT_EQ(row[11], "12");  // alice's bank as bob sees it: 12 hours
  EXPECT_EQ(row[8], "24");
  // Bob lets two days go by: the host flags him without a word from alice.
  ASSERT_GT(Code(advance(2 * 86400 + 1)), 0);
  EXPECT_EQ(Status(*alice, "alice", gid), kCCBlackOutOfTime);
  EXPECT_EQ(Code(Submit(*bob, "bob", gid, "e7-e5", 1)), kCCOutOfTurn);
}

TEST_F(CCHostTest, ChallengesAreCheckedLimitedAndShownOnlyToWhomTheyConcern) {
  const auto add = [&](int min, int max, int tpm, int tb) {
    return Code(Ask(*alice, [&](auto cb) {
      alice->AddCorrespondenceGame("alice", 0, 1, tpm, tb, min, max, cb);
    }));
  };
  struct Bad {
    int min, max, tpm, tb;
  } bad[] = {
      {0, 3000, 0, 7}, {0, 3000, 32, 7}, {0, 3000, 3, -1}, {2000, 1000, 3, 7}, {0, 3001, 3, 7}};
  for (const Bad& b : bad)
    EXPECT_EQ(add(b.min, b.max, b.tpm, b.tb), kCCBadSettings) << b.min << " " << b.tpm;
  // Bob's 1200 is outside 1500-3000: he cannot take it.
  const long long narrow =
      Fields(
          Ask(*alice,
              [&](auto cb) {
                alice->AddCorrespondenceGame("alice", 0, 1, 3, 7, 1500, 3000, cb);
              })).size() == 3
          ? 1
          : 0;
  ASSERT_EQ(narrow, 1);
  const auto challenges = [&](WebClient& c, const std::string& name) {
    return Fields(Ask(
        c, [&](auto cb) { c.GetCcChallenges(1, 10, name, "correspondancegames.id", "asc", cb); }));
  };
  auto list = challenges(*bob, "bob");
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[1], "alice");
  EXPECT_EQ(list[4], "72");
  EXPECT_EQ(list[11], " ");  // never an empty field
  EXPECT_EQ(Code(Ask(*bob, [&](auto cb) { bob->JoinGame("bob", std::stoi(list[0]), cb); })),
            kCCBadSettings);
  EXPECT_EQ(Code(Ask(*alice, [&](auto cb) { alice->JoinGame("alice", std::stoi(list[0]), cb); })),
            kCCUnknown);

  // A private challenge: to a known player only, seen by the two of them.
  EXPECT_EQ(Code(Ask(*alice,
                     [&](auto cb) {
                       alice->AddPrivateCorrespondenceGame("alice", "nobody", 0, 1, 3, 7, 0, 3000,
                                                           1, cb);
                     })),
            kCCNotRegistered);
  const auto made = Fields(Ask(*alice, [&](auto cb) {
    alice->AddPrivateCorrespondenceGame("alice", "bob", 0, 1, 3, 7, 0, 3000, 1, cb);
  }));
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(challenges(*carol, "carol").size(), 12u);
  EXPECT_EQ(challenges(*bob, "bob").size(), 24u);
  EXPECT_EQ(Code(Ask(*carol, [&](auto cb) { carol->JoinGame("carol", std::stoi(made[2]), cb); })),
            kCCUnknown);
  EXPECT_GT(Code(Ask(*bob, [&](auto cb) { bob->JoinGame("bob", std::stoi(made[2]), cb); })), 0);
  // Taken once only.
  EXPECT_EQ(Code(Ask(*bob, [&](auto cb) { bob->JoinGame("bob", std::stoi(made[2]), cb); })),
            kCCUnknown);

  // At most ten open at once.
  int accepted = 1;  // the narrow one is still open
  for (int i = 0; i < 12; ++i)
    accepted += add(0, 3000, 3, 7) > 0 ? 1 : 0;
  EXPECT_EQ(accepted, kCCMaxOpenChallenges);
  EXPECT_EQ(add(0, 3000, 3, 7), kCCTooMany);
  const auto pages = Ask(*bob, [&](auto cb) { bob->GetNumPages("ccchallanges", "bob", 4, cb); });
  EXPECT_EQ(Code(pages), 3);
}

TEST_F(CCHostTest, GamesOutliveARestartOfTheHost) {
  const int gid = NewGame(*alice, "alice", *bob, "bob");
  ASSERT_GT(gid, 0);
  EXPECT_GT(Code(Submit(*alice, "alice", gid, "g2-g4", 0)), 0);
  EXPECT_GT(Code(Submit(*bob, "bob", gid, "e7-e5", 1)), 0);
  RestartHost();
  // The tokens went with the old host: log in again.
  alice = Player("alice");
  bob = Player("bob");
  EXPECT_GT(Code(Submit(*alice, "alice", gid, "f2-f3", 2)), 0);
  EXPECT_GT(Code(Submit(*bob, "bob", gid, "Qd8-h4", 3)), 0);
  EXPECT_EQ(Moves(*alice, gid), "g2-g4;e7-e5;f2-f3;Qd8-h4#");
  EXPECT_EQ(Status(*bob, "bob", gid), kCCWhiteMated);
}

}  // namespace
}  // namespace qv
