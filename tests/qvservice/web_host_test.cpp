// qvservice's web host in this process on a free loopback port, driven by the
// web client (one per player, each with its own session token) and by raw
// requests: log-in by POST only, the token binding "username=" to its
// account, a live game counted once when both reports agree, stored games,
// the offline news, "PX.ini", HTTPS with a private authority, and the test
// switch's misbehaviours.
#include "qvservice/web_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "../online/web/test_certificates.h"
#include "community/announcements.h"
#include "community/list_cache_replies.h"
#include "community/offline_messages.h"
#include "community/player_profile.h"
#include "online/front/web_client.h"
#include "online/front/web_codec.h"
#include "online/front/web_reply.h"
#include "qvservice/service_store.h"
#include "qvservice/web_query.h"
#include "qvservice/web_store.h"
#include "web_player.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets its own data folder with three accounts but starts the host itself, so it can
// first fill the stores on disk or choose a fault or a certificate. Requests go through Ask, which
// turns the client's callback into a returned string. Raw requests go through RawStatus, which
// bypasses the client to send what it would not.
class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure inside the helper only returns from the helper. The macro passes it on, so
    // no test runs without its accounts. The tests log in with the name followed by "Pass1", as in
    // "alicePass1".
    ASSERT_NO_FATAL_FAILURE(MakeHostFolder("qv_web_host_", {"alice", "bob", "carol"}, folder));
  }
  void TearDown() override {
    // The host must go before the folder it works in. A test that has already reset the host is
    // fine here, as resetting an empty pointer does nothing.
    host.reset();
    fs::remove_all(folder);
  }
  // Called from the test body rather than SetUp, because what the host is to find on disk may have
  // to be written first. It returns void because ASSERT_TRUE can only be used in such a function.
  void StartHost(WebFault fault = WebFault::kNone, const std::string& cert = {},
                 const std::string& key = {}) {
    WebHostOptions options;
    options.dataFolder = folder.string();
    options.fault = fault;
    options.certFile = cert;
    options.keyFile = key;
    options.pxIniFile = (folder / "PX.ini").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the host is built. Port 7700 is what the configuration test expects to read back.
    std::ofstream(options.pxIniFile) << "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0=7700\n";
    host = std::make_unique<WebHost>(options);
    std::string error;
    ASSERT_TRUE(host->Start(error)) << error;
  }
  // Asks the running host for its port, so StartHost must have been called and the host not yet
  // reset.
  std::string Address(bool tls = false) const {
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(host->Port());
  }
  // A web client for one player, logged in to the web host when a password
  // is given.
  std::unique_ptr<WebClient> Player(const std::string& name, const std::string& password,
                                    const WebTransportOptions& options = {}, bool tls = false) {
    auto client = std::make_unique<WebClient>();
    WebClientHooks hooks;
    hooks.connectionState = [] { return 5; };
    client->SetHooks(hooks);
    client->SetOptions(options);
    EXPECT_TRUE(client->SetHost(Address(tls)));
    // Tests that need a client without a session, or one whose log-in is to be refused, pass an
    // empty password and skip this check.
    if (!password.empty()) {
      EXPECT_EQ(Ask(*client, [&](auto cb) { client->Login(name, password, cb); }), "1");
    }
    return client;
  }
  // Sends one request and waits for its answer.
  static std::string Ask(WebClient& client, const std::function<void(WebClient::Callback)>& send) {
    // This text stays if no answer comes within the 20 seconds. It equals no reply the tests
    // expect, so a silent host fails a comparison instead of hanging the run.
    std::string answer = "nothing";
    bool heard = false;
    send([&](int, const std::string& text) {
      answer = text;
      heard = true;
    });
    // The steady clock keeps the limit right even if the system time is set during a test.
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!heard && std::chrono::steady_clock::now() < giveUp) {
      // The request makes progress on this thread: polling goes on until the callback has set the
      // flag, so the answer can be used as soon as Ask returns.
      client.PollRequests();
      std::this_thread::sleep_for(2ms);
    }
    return answer;
  }
  // A raw request's HTTP status code.
  std::string RawStatus(const std::string& text) {
    WebEndpoint endpoint;
    EXPECT_TRUE(ParseWebEndpoint(Address(), endpoint));
    const WebExchange exchange =
        RunWebExchange(endpoint, text, WebTransportOptions(), kWebBufferSize, nullptr, nullptr);
    // A status line such as "HTTP/1.0 405 ..." has the version and a blank in its first nine
    // characters, so the code is the three from offset 9. Anything shorter than 12 bytes is
    // returned as it came, which shows it in the failure message.
    return exchange.bytes.size() >= 12 ? exchange.bytes.substr(9, 3) : exchange.bytes;
  }
  fs::path folder;
  std::unique_ptr<WebHost> host;
};

TEST_F(WebHostTest, LoginIsByPostWithTheRightPasswordAndTheTokenSpeaksForItsAccountAlone) {
  StartHost();
  auto stranger = Player("alice", "");
  // A bad password and an unknown name get the same "0", so the answer does not tell whether an
  // account exists.
  EXPECT_EQ(Ask(*stranger, [&](auto cb) { stranger->Login("alice", "wrongPass1", cb); }), "0");
  EXPECT_EQ(Ask(*stranger, [&](auto cb) { stranger->Login("nobody", "alicePass1", cb); }), "0");
  EXPECT_FALSE(stranger->HasSessionToken());
  // Without a token nothing but the news is served.
  EXPECT_EQ(Ask(*stranger, [&](auto cb) { stranger->GetPgn("alice", 1, cb); }), "-1");
  EXPECT_EQ(Ask(*stranger, [&](auto cb) { stranger->GetOfflineNews(0, cb); }), "0#");

  auto alice = Player("alice", "alicePass1");
  EXPECT_EQ(Ask(*alice,
                [&](auto cb) { alice->SendLiveGameStart("alice", "alice", "bob", 9, "info", cb); }),
            "1#");
  // Alice's token does not act for Bob, whichever key names him.
  EXPECT_EQ(Ask(*alice,
                [&](auto cb) { alice->SendLiveGameStart("bob", "alice", "bob", 10, "info", cb); }),
            "-1");
  // The username here is Bob's while the token is Alice's. The refusal has to hold for each kind
  // of request, so a live game, a sign-off and a stored game are all tried.
  EXPECT_EQ(Ask(*alice, [&](auto cb) { alice->SignalEnd("bob", 1, 1, cb); }), "-1");
  EXPECT_EQ(
      Ask(*alice, [&](auto cb) { alice->StoreGame("bob", 1, "carol", 1, 1, "", 0, 0, 0, 0, cb); }),
      "-1");

  const std::string pair = VerificationQuery();
  // Name and password are correct, so the two refusals below can only come from the method and
  // from the absent pair.
  const std::string body = pair + "&name=alice&pswd=alicePass1";
  EXPECT_EQ(RawStatus("GET /login.php?" + body + " HTTP/1.0\r\nHost: h\r\n\r\n"), "405");
  // The body is cut after the pair and its "&", and the length is reduced by the same amount:
  // "name=alice&pswd=alicePass1" is 26 bytes. The two sums must stay in step, or the host would be
  // given a length that does not fit the body.
  EXPECT_EQ(RawStatus("POST /login.php HTTP/1.0\r\nHost: h\r\nContent-Type: "
                      "application/x-www-form-urlencoded\r\nContent-Length: " +
                      std::to_string(body.size() - pair.size() - 1) + "\r\n\r\n" +
                      body.substr(pair.size() + 1)),
            "403");  // no verification pair
  // A second username cannot smuggle in another account.
  EXPECT_EQ(RawStatus("GET /requests/getpgn.php?" + pair +
                      "&username=alice&username=bob&gameid=1 HTTP/1.0\r\nHost: h\r\n\r\n"),
            "400");
}

TEST_F(WebHostTest, ALiveGameIsCountedOnceWhenBothReportsAgree) {
  StartHost();
  auto alice = Player("alice", "alicePass1");
  auto bob = Player("bob", "bobPass1");
  auto carol = Player("carol", "carolPass1");
  // Alice is White and Bob Black in every report, whoever sends it. An accepted report has four
  // fields: the second is 1 while the other player's report is awaited, 2 when the game is counted
  // and 3 when the reports differ; the last two are White's and Black's ratings. Without an open
  // game the reply is the single field "0".
  const auto points = [&](WebClient& client, const char* user, int result) {
    return SplitWebFields(Ask(client, [&](auto cb) {
      client.StoreGamePoints(user, "alice", 3000, "bob", 100, result, 1, 0, cb);
    }));
  };
  // No live game of theirs yet.
  EXPECT_EQ(points(*alice, "alice", 11), std::vector<std::string>{"0"});
  // Both players announce the same game id. Until the game is known to the host no report on it is
  // taken, as the check above shows.
  ASSERT_EQ(
      Ask(*alice, [&](auto cb) { alice->SendLiveGameStart("alice", "alice", "bob", 1, "", cb); }),
      "1#");
  ASSERT_EQ(Ask(*bob, [&](auto cb) { bob->SendLiveGameStart("bob", "alice", "bob", 1, "", cb); }),
            "1#");
  EXPECT_EQ(Ask(*bob, [&](auto cb) { bob->SendLiveMove("bob", 1, 12, 28, 900, 0, "fen", 1, cb); }),
            "1#");
  EXPECT_EQ(
      Ask(*carol, [&](auto cb) { carol->SendLiveMove("carol", 1, 12, 28, 900, 0, "f", 2, cb); }),
      "0#");
  // Carol is not a player of it.
  EXPECT_EQ(
      SplitWebFields(Ask(
          *carol,
          [&](auto cb) { carol->StoreGamePoints("carol", "alice", 1, "bob", 1, 11, 1, 0, cb); })),
      std::vector<std::string>{"0"});

  auto first = points(*alice, "alice", 11);  // Black resigned: White wins
  // The size is asserted before any field is indexed, since a refusal has just one field.
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[1], "1");  // waiting for Bob
  EXPECT_EQ(first[2], "1200");
  first = points(*alice, "alice", 11);  // a repeat changes nothing
  // Still 1 and not 2: two equal reports from the same player must not pass for an agreement of
  // both.
  EXPECT_EQ(first[1], "1");
  const auto second = points(*bob, "bob", 11);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(second[1], "2");
  // The host's ratings, not the claimed 3000 and 100: equal players, 16 points.
  EXPECT_EQ(second[2], "1216");
  // What White gains Black loses: 1200 + 16 and 1200 - 16.
  EXPECT_EQ(second[3], "1184");
  // Counted once: a further report finds no open game.
  EXPECT_EQ(points(*bob, "bob", 11), std::vector<std::string>{"0"});

  // A second game whose reports disagree counts nothing.
  ASSERT_EQ(
      Ask(*alice, [&](auto cb) { alice->SendLiveGameStart("alice", "alice", "bob", 2, "", cb); }),
      "1#");
  EXPECT_EQ(points(*alice, "alice", 11)[1], "1");
  // Alice said 11 and Bob says 10, so the state is 3 and the ratings stay where the first game
  // left them.
  const auto disputed = points(*bob, "bob", 10);
  ASSERT_EQ(disputed.size(), 4u);
  EXPECT_EQ(disputed[1], "3");
  EXPECT_EQ(disputed[2], "1216");
  EXPECT_EQ(disputed[3], "1184");
  // A live game id cannot be taken over by other players.
  EXPECT_EQ(
      Ask(*carol, [&](auto cb) { carol->SendLiveGameStart("carol", "carol", "bob", 2, "", cb); }),
      "0#");

  // The ratings are kept: a new host on the same folder reads them back.
  host.reset();
  // Opened directly on the folder once the host is gone, so the values can only come from disk and
  // not from the host's memory.
  WebStore store;
  std::string error;
  ASSERT_TRUE(store.Open(folder.string(), error));
  EXPECT_EQ(store.Rating("alice"), 1216);
  EXPECT_EQ(store.Rating("bob"), 1184);
}

TEST_F(WebHostTest, StoredGamesNewsAndTheServiceConfiguration) {
  StartHost();
  {
    // A second store on the folder of the running host. The block closes it before the first
    // request, and the host must serve what was added behind its back.
    WebStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder.string(), error));
    ASSERT_TRUE(store.AddNews({100, "Old", "x"}));
    // "#" separates the fields of a reply and "%" begins an escape, so a title and a text holding
    // them show that both are escaped on the way out and restored by the reader.
    ASSERT_TRUE(store.AddNews({200, "New # one", "50% off"}));
  }
  auto alice = Player("alice", "alicePass1");
  // Line breaks, "#" and "%" must survive both directions: in the request that stores the game and
  // in the reply that returns it.
  const std::string pgn = "[White \"alice\"]\r\n1. e4 # 100% 1-0";
  const auto stored = SplitWebFields(Ask(*alice, [&](auto cb) {
    alice->StoreGame("alice", 1200, "bob", 1200, 2, pgn, 0, 0, 0, 0, cb);
  }));
  // The second field is the new game's id. Both checks are fatal because std::stoi below would
  // throw on a field that is no number.
  ASSERT_EQ(stored.size(), 2u);
  ASSERT_EQ(stored[0], "1");
  EXPECT_EQ(SplitWebFields(
                Ask(*alice, [&](auto cb) { alice->GetPgn("alice", std::stoi(stored[1]), cb); })),
            (std::vector<std::string>{"1", pgn}));
  EXPECT_EQ(Ask(*alice, [&](auto cb) { alice->GetPgn("alice", 999, cb); }), "0#");
  // The first argument is a time: of the items dated 100 and 200 only the later one is newer than
  // 150.
  EXPECT_EQ(SplitWebFields(Ask(*alice, [&](auto cb) { alice->GetOfflineNews(150, cb); })),
            (std::vector<std::string>{"1", "200", "New # one", "50% off"}));

  std::string body;
  std::string error;
  ASSERT_TRUE(FetchWebDocument(Address() + "/pxinit.php?user=alice&dp=x", WebTransportOptions(),
                               65536, body, error))
      << error;
  PxServerLists lists;
  ASSERT_TRUE(ParsePxIni(body, lists, error)) << error;
  ASSERT_EQ(lists.routers.size(), 1u);
  EXPECT_EQ(lists.routers[0].port, 7700);
}

TEST_F(WebHostTest, HttpsWithAPrivateAuthority) {
  const test::TestCertificates certs = test::MakeTestCertificates(folder / "certs");
  ASSERT_TRUE(certs.ok);
  StartHost(WebFault::kNone, certs.certFile, certs.keyFile);
  WebTransportOptions options;
  options.caFile = certs.caFile;
  auto alice = Player("alice", "alicePass1", options, true);
  EXPECT_TRUE(alice->HasSessionToken());
  // The same host is now met by a client that trusts another authority. Its password is left out
  // of Player, which would otherwise expect the log-in to succeed.
  options.caFile = certs.otherCaFile;
  auto doubter = Player("alice", "", options, true);
  EXPECT_EQ(Ask(*doubter, [&](auto cb) { doubter->Login("alice", "alicePass1", cb); }), "-1");
  // "-1" alone could stand for other failures too, so the error text must show that the
  // certificate was the reason.
  EXPECT_NE(doubter->LastError().find("certificate"), std::string::npos) << doubter->LastError();
}

TEST_F(WebHostTest, OfflineMessagesBelongToTheirAddresseeAlone) {
  StartHost();
  auto alice = Player("alice", "alicePass1");
  auto bob = Player("bob", "bobPass1");
  const auto send = [&](WebClient& client, const std::string& from, const std::string& to,
                        const std::string& text) {
    return ReadSendMessageReply(
        Ask(client, [&](auto cb) { client.SendMessage(from, to, text, cb); }));
  };
  // Listing has an effect: it marks the owner's messages as read. The first call for Bob below
  // must therefore be the one that checks the unread flags.
  const auto inbox = [&](WebClient& client, const std::string& owner) {
    const auto reply =
        ReadOfflineMessagesReply(Ask(client, [&](auto cb) { client.GetMessages(owner, cb); }));
    EXPECT_TRUE(reply && reply->complete);
    return reply ? reply->messages : std::vector<OfflineMessage>{};
  };
  EXPECT_EQ(send(*alice, "alice", "bob", "Rematch at 8? # 100%"), SendMessageResult::kSent);
  EXPECT_EQ(send(*alice, "alice", "bob", "Line one\r\nline two"), SendMessageResult::kSent);
  EXPECT_EQ(send(*alice, "alice", "nobody", "lost"), SendMessageResult::kFailed);
  EXPECT_EQ(send(*alice, "alice", "bob", ""), SendMessageResult::kFailed);
  // The longest message goes whole, also when every character is written
  // three bytes wide on the way.
  EXPECT_EQ(send(*alice, "alice", "bob", std::string(kStoredMessageMax + 1, 'x')),
            SendMessageResult::kFailed);
  // A "#" takes up two characters of the limit. With a limit of 1000, for example, 501 of them
  // would need 1002 and be refused, while 500 just fit.
  EXPECT_EQ(send(*alice, "alice", "bob", std::string(kStoredMessageMax / 2 + 1, '#')),
            SendMessageResult::kFailed);
  // Sent to Carol and not to Bob, whose inbox is expected to hold exactly two messages further
  // down.
  EXPECT_EQ(send(*alice, "alice", "carol", std::string(kStoredMessageMax / 2, '#')),
            SendMessageResult::kSent);
  auto carol = Player("carol", "carolPass1");
  const auto carols =
      ReadOfflineMessagesReply(Ask(*carol, [&](auto cb) { carol->GetMessages("carol", cb); }));
  ASSERT_TRUE(carols && carols->messages.size() == 1u);
  EXPECT_EQ(carols->messages[0].text, std::string(kStoredMessageMax / 2, '#'));
  // Alice cannot send as Bob nor read his messages.
  EXPECT_EQ(send(*alice, "bob", "carol", "forged"), SendMessageResult::kFailed);
  EXPECT_EQ(Ask(*alice, [&](auto cb) { alice->GetMessages("bob", cb); }), "-1");
  EXPECT_TRUE(inbox(*alice, "alice").empty());

  auto first = inbox(*bob, "bob");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].text, "Line one\r\nline two");  // newest first
  EXPECT_EQ(first[1].text, "Rematch at 8? # 100%");
  for (const OfflineMessage& m : first) {
    EXPECT_EQ(m.from, "alice");
    EXPECT_TRUE(m.unread);
    EXPECT_GT(m.date, 0);
  }
  // Listed once, they are read; only Bob deletes them.
  const auto second = inbox(*bob, "bob");
  ASSERT_EQ(second.size(), 2u);
  EXPECT_FALSE(second[0].unread);
  // Alice's name and token agree, so the request itself is allowed. It answers "0#" because the
  // message is not in her inbox, unlike the "-1" for acting as Bob.
  EXPECT_EQ(Ask(*alice, [&](auto cb) { alice->DeleteMessage("alice", first[1].messageId, cb); }),
            "0#");
  EXPECT_EQ(Ask(*bob, [&](auto cb) { bob->DeleteMessage("bob", first[1].messageId, cb); }), "1#");
  // Deleting the same message again finds nothing and leaves the other one alone.
  EXPECT_EQ(Ask(*bob, [&](auto cb) { bob->DeleteMessage("bob", first[1].messageId, cb); }), "0#");
  const auto left = inbox(*bob, "bob");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].messageId, first[0].messageId);
}

TEST_F(WebHostTest, AFullInboxIsListedInWholeMessagesUnderTheAnswerLimit) {
  StartHost();
  {
    WebStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder.string(), error)) << error;
    // The longest messages there are, twelve of them: far more than one
    // answer holds.
    for (int i = 0; i < 12; ++i)
      ASSERT_GE(store.AddMessage("alice", "bob", std::string(kStoredMessageMax / 2, '#'), 1000 + i),
                0);
  }
  auto bob = Player("bob", "bobPass1");
  std::size_t seen = 0;
  // Every round must list at least one message and then deletes what it listed, so twelve rounds
  // are enough for twelve messages and the loop cannot run on.
  for (int round = 0; round < 12 && seen < 12; ++round) {
    const std::string answer = Ask(*bob, [&](auto cb) { bob->GetMessages("bob", cb); });
    const auto reply = ReadOfflineMessagesReply(answer);
    ASSERT_TRUE(reply && reply->complete) << answer.substr(0, 40);
    ASSERT_FALSE(reply->messages.empty());
    for (const OfflineMessage& m : reply->messages) {
      EXPECT_EQ(m.text, std::string(kStoredMessageMax / 2, '#'));
      // Only unread messages count. If the host marked as read a message that did not fit into the
      // answer, it would arrive read in a later round and the total would stay below 12.
      if (m.unread) ++seen;
    }
    // Deleting what was listed makes room for the rest.
    for (const OfflineMessage& m : reply->messages)
      Ask(*bob, [&](auto cb) { bob->DeleteMessage("bob", m.messageId, cb); });
  }
  EXPECT_EQ(seen, 12u);
}

TEST_F(WebHostTest, ThePlayersDirectoryIsPagedSearchedAndProfiled) {
  {
    ServiceStore accounts;
    std::string error;
    ASSERT_TRUE(accounts.Open(folder.string(), error)) << error;
    bool taken = false;
    for (int i = 0; i < 22; ++i) {
      // Padded to two digits so that the order of the text is also that of the numbers; unpadded,
      // "p10" would sort before "p2". With p00 to p21, Under_Score and the three players of the
      // fixture there are 26 accounts.
      const std::string name = "p" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      ASSERT_TRUE(accounts.CreateAccount(name, "x", {}, taken));
    }
    // The capital shows that sorting ignores case, since in byte order "U" would come before
    // "alice". The underscore serves the search below.
    ASSERT_TRUE(accounts.CreateAccount("Under_Score", "x", {}, taken));
    std::int64_t clan = 0;
    ASSERT_EQ(accounts.CreateClan("bob", "Knights", "KN", 1700000000, clan), ClanRefusal::kNone);
    // Carol has only asked to join, and nobody approves her, so her row must show no clan.
    ASSERT_EQ(accounts.AskToJoinClan(clan, "carol", 1700000001), ClanRefusal::kNone);
  }
  StartHost();
  auto alice = Player("alice", "alicePass1");
  auto bob = Player("bob", "bobPass1");
  // One rated game, counted: bob beats alice.
  ASSERT_EQ(Ask(*bob, [&](auto cb) { bob->SendLiveGameStart("bob", "bob", "alice", 7, "i", cb); }),
            "1#");
  ASSERT_EQ(SplitWebFields(Ask(*bob,
                               [&](auto cb) {
                                 bob->StoreGamePoints("bob", "bob", 1200, "alice", 1200, 2, 1, 0,
                                                      cb);
                               }))[1],
            "1");
  ASSERT_EQ(SplitWebFields(Ask(*alice,
                               [&](auto cb) {
                                 alice->StoreGamePoints("alice", "bob", 1200, "alice", 1200, 2, 1,
                                                        0, cb);
                               }))[1],
            "2");

  // 26 players, ten a page, in name order whatever the case.
  EXPECT_EQ(ReadPageCountReply(
                Ask(*alice, [&](auto cb) { alice->GetNumPages("players", "alice", 10, cb); })),
            3);
  // A page size that divides the total exactly must not add an empty page: 26 by 26 is one page,
  // while 26 by 10 is two full ones and a third with six.
  EXPECT_EQ(ReadPageCountReply(
                Ask(*alice, [&](auto cb) { alice->GetNumPages("players", "alice", 26, cb); })),
            1);
  EXPECT_EQ(Ask(*alice, [&](auto cb) { alice->GetNumPages("players", "bob", 10, cb); }), "-1");
  // The name of the list is matched with its case. The account is right here, so this is an answer
  // about the list and not the refusal of the line above.
  EXPECT_EQ(Ask(*alice, [&](auto cb) { alice->GetNumPages("Players", "alice", 10, cb); }), "-1#");
  std::vector<std::string> names;
  for (int page = 1; page <= 3; ++page) {
    const PlayersReply reply =
        ReadPlayersReply(Ask(*alice, [&](auto cb) { alice->GetPlayers(page, 10, cb); }));
    ASSERT_EQ(reply.kind, PlayersReply::Kind::kList);
    EXPECT_EQ(reply.players.size(), page < 3 ? 10u : 6u);
    for (const WebPlayerEntry& entry : reply.players)
      names.push_back(entry.name);
  }
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(names[0], "alice");
  EXPECT_EQ(names[1], "bob");
  EXPECT_EQ(names[2], "carol");
  EXPECT_EQ(names[3], "p00");
  EXPECT_EQ(names[25], "Under_Score");
  // A page past the end is an empty list and not an error.
  EXPECT_EQ(ReadPlayersReply(Ask(*alice, [&](auto cb) { alice->GetPlayers(4, 10, cb); })).kind,
            PlayersReply::Kind::kEmpty);

  // Each row keeps its five values: an empty clan travels as a blank, and
  // carol's clan is not hers until the manager approves her.
  const PlayersReply first =
      ReadPlayersReply(Ask(*alice, [&](auto cb) { alice->GetPlayers(1, 3, cb); }));
  ASSERT_EQ(first.players.size(), 3u);
  EXPECT_EQ(first.players[0].clanName, " ");
  EXPECT_EQ(first.players[0].rating, 1200u - 16u);
  EXPECT_EQ(first.players[1].clanName, "Knights");
  EXPECT_EQ(first.players[1].rating, 1200u + 16u);
  EXPECT_EQ(first.players[2].clanName, " ");

  // The search ignores case and looks for the text as it stands: "p1" finds p10 to p19, but not
  // p01 or p21, which do not contain it.
  struct Search {
    const char* text;
    std::vector<std::string> found;
  } searches[] = {
      {"CAR", {"carol"}},
      {"p1", {"p10", "p11", "p12", "p13", "p14", "p15", "p16", "p17", "p18", "p19"}},
      {"_", {"Under_Score"}},  // taken literally, not as a wildcard
      {"%", {}},
      {"nobody", {}},
  };
  for (const Search& search : searches) {
    SCOPED_TRACE(search.text);
    const PlayersReply reply =
        ReadPlayersReply(Ask(*alice, [&](auto cb) { alice->SearchUser(search.text, cb); }));
    std::vector<std::string> found;
    for (const WebPlayerEntry& entry : reply.players)
      found.push_back(entry.name);
    EXPECT_EQ(found, search.found);
    // Finding nobody has its own kind of reply, so both the names and the kind are compared.
    EXPECT_EQ(reply.kind,
              search.found.empty() ? PlayersReply::Kind::kEmpty : PlayersReply::Kind::kList);
  }

  // The profile is asked for by the id from the list; Bob is the second row in name order.
  const std::int32_t bobId = first.players[1].webId;
  const PlayerProfileReply profile =
      ReadPlayerProfileReply(Ask(*alice, [&](auto cb) { alice->GetPlayerProfile(bobId, cb); }));
  ASSERT_EQ(profile.kind, PlayerProfileReply::Kind::kProfile);
  EXPECT_EQ(profile.profile.name, "bob");
  EXPECT_EQ(profile.profile.ratings[2], 1216);
  EXPECT_EQ(profile.profile.results[0].wins(), 1);
  EXPECT_EQ(profile.profile.results[0].losses(), 0);
  const PlayerProfileReply unknown =
      ReadPlayerProfileReply(Ask(*alice, [&](auto cb) { alice->GetPlayerProfile(99999, cb); }));
  EXPECT_EQ(unknown.kind, PlayerProfileReply::Kind::kError);
  EXPECT_EQ(unknown.errorCode, -2);
}

TEST_F(WebHostTest, AnnouncementsComeAsAddedOrChangedSinceTheLastRequest) {
  StartHost();
  // Taken once, so that the expiry times and the board's clock share one starting point.
  const std::int64_t now = std::time(nullptr);
  WebStore store;
  std::string error;
  ASSERT_TRUE(store.Open(folder.string(), error)) << error;
  // The last argument is the time of the change, which the host compares with the client's last
  // request. The fourth value is when the announcement expires and the fifth how often it repeats,
  // in minutes.
  ASSERT_TRUE(store.PutAnnouncement({1, "Welcome", "Be kind # always", now + 3600, 10}, 100));
  ASSERT_TRUE(store.PutAnnouncement({2, "Blitz night", "", now + 600, 0}, 200));
  auto alice = Player("alice", "alicePass1");
  AnnouncementBoard board;
  // Each request carries the time the board kept from the previous reply, and applying the reply
  // moves it on. Skipping ApplyReply would make the next fetch bring the same items again.
  const auto fetch = [&] {
    return board.ApplyReply(
        Ask(*alice, [&](auto cb) { alice->GetNews("alice", board.lastRequestTime(), cb); }), now);
  };
  const auto shown = fetch();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Be kind # always");
  EXPECT_EQ(shown[0].repeatMinutes, 10);
  // The seconds left are allowed to be off by five, because time passes between taking the start
  // time and the host's answer.
  EXPECT_NEAR(static_cast<double>(shown[0].expiresIn), 3600.0, 5.0);
  EXPECT_EQ(shown[1].title, "Blitz night");
  EXPECT_GT(board.lastRequestTime(), 0);
  // Nothing new: nothing shown.
  EXPECT_TRUE(fetch().empty());
  // A change after the last request comes as changed, not added twice.
  ASSERT_TRUE(store.PutAnnouncement({2, "Blitz night", "moved to 9", now + 600, 0}, now + 1000));
  const auto changed = fetch();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].text, "moved to 9");
  // The changed item replaced the one with the same id, so the board still holds two.
  EXPECT_EQ(board.items().size(), 2u);
  // Only the token's own account asks.
  EXPECT_EQ(Ask(*alice, [&](auto cb) { alice->GetNews("bob", 0, cb); }), "-1");
}

TEST_F(WebHostTest, TheTestSwitchMisbehavesAsAsked) {
  struct Case {
    WebFault fault;
    // With no news in the store the proper answer is "0#". A reply sent in pieces must still be
    // read as that, while the other faults have to end in one of the client's error codes.
    const char* answer;
  } cases[] = {
      {WebFault::kNone, "0#"},  {WebFault::kNoStart, "-999"}, {WebFault::kSplit, "0#"},
      {WebFault::kNoEnd, "-1"}, {WebFault::kOversize, "-1"},  {WebFault::kRefuse, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    StartHost(c.fault);
    // Not logged in: the news needs no session, and with a faulty host the log-in itself would
    // already fail.
    auto reader = Player("alice", "");
    EXPECT_EQ(Ask(*reader, [&](auto cb) { reader->GetOfflineNews(0, cb); }), c.answer);
    // The old host has to end here. Assigning a new one in StartHost would build it on the same
    // folder while the old one was still running.
    host.reset();
  }
}

TEST(WebQueryTest, QueriesAreReadInOrderAndMalformedOnesRefused) {
  WebQueryPairs pairs;
  ASSERT_TRUE(ParseWebQuery("a=1&b=x%20y&&c&d=%26+e&vk1=1&vk1=2", pairs));
  // The empty piece between the two "&" is skipped, "c" without "=" has an empty value, and
  // "%26+e" becomes "& e". Of the repeated "vk1" the first value stays, although a repeated key
  // such as "a" below is refused.
  EXPECT_EQ(pairs,
            (WebQueryPairs{{"a", "1"}, {"b", "x y"}, {"c", ""}, {"d", "& e"}, {"vk1", "1"}}));
  std::string many;
  for (int i = 0; i < 65; ++i)
    many += "k" + std::to_string(i) + "=1&";
  // In turn: a broken escape, an empty key, a repeated key, a key of 65 characters, and 65 pairs
  // in one query.
  for (const std::string& bad : {std::string("a=%zz"), std::string("=1"), std::string("a=1&a=2"),
                                 std::string(65, 'k') + "=1", many})
    EXPECT_FALSE(ParseWebQuery(bad, pairs)) << bad.substr(0, 40);
}

}  // namespace
}  // namespace qv
