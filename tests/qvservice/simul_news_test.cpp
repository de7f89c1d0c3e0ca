// The web host's news of simultaneous exhibitions: the order of an
// exhibition's announcements (a table of steps against one SimulNews), and
// the four scripts through the web host in this process, driven by a
// player's web client with its session id, read back as offline news.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "qvservice/simul_news.h"
#include "qvservice/web_host.h"
#include "web_player.h"

namespace qv {
namespace {

// Checks the news that a simultaneous exhibition gives rise to, first on a SimulNews object and
// then over the web. An exhibition is announced, then either cancelled or started and ended; a
// call out of that order, from another host or for another session publishes nothing. The first
// test runs a table whose later rows depend on what earlier ones left behind. The second sends
// such calls through two logged-in clients and reads the published items back.
enum class Call { kCreate, kStart, kCancel, kEnd };

struct Step {
  Call call;
  const char* host;
  std::int64_t simId;
  // A Create counts opponents but a Start counts players, the host included, so 3 players are two
  // opponents. An End must then add up to two boards: 2+1+0 is refused, -1+2+1 adds up but has a
  // negative count, and 1+0+1 passes.
  int a, b, c;  // opponents, players, or wins, draws, losses
  std::int64_t now;
  bool published;
  const char* why;
};

TEST(SimulNews, OnlyItsHostAnnouncesAnExhibitionsStartCancelAndEndInOrder) {
  const Step steps[] = {
      {Call::kCreate, "ann", 7, 1, 0, 0, 100, false, "one opponent"},
      {Call::kCreate, "ann", 7, 16, 0, 0, 100, false, "more opponents than a room seats"},
      {Call::kStart, "ann", 7, 3, 0, 0, 100, false, "nothing announced"},
      {Call::kCreate, "ann", 7, 3, 0, 0, 100, true, "an invitation"},
      {Call::kCreate, "ann", 8, 3, 0, 0, 130, false, "again within a minute"},
      {Call::kEnd, "ann", 7, 1, 1, 1, 140, false, "ended before it started"},
      {Call::kStart, "bob", 7, 3, 0, 0, 150, false, "not bob's"},
      {Call::kStart, "ann", 9, 3, 0, 0, 150, false, "another session"},
      {Call::kStart, "ann", 7, 5, 0, 0, 150, false, "more players than invited"},
      {Call::kStart, "ann", 7, 2, 0, 0, 150, false, "one opponent came"},
      {Call::kStart, "ann", 7, 3, 0, 0, 150, true, "two opponents"},
      {Call::kStart, "ann", 7, 3, 0, 0, 151, false, "started twice"},
      {Call::kCancel, "ann", 7, 0, 0, 0, 152, false, "cancelled once started"},
      {Call::kEnd, "ann", 7, 2, 1, 0, 160, false, "three results of two boards"},
      {Call::kEnd, "ann", 7, -1, 2, 1, 160, false, "a negative count"},
      {Call::kEnd, "ann", 7, 1, 0, 1, 160, true, "the score"},
      {Call::kEnd, "ann", 7, 1, 0, 1, 161, false, "ended twice"},
      {Call::kCreate, "ann", 10, 2, 0, 0, 200, true, "a minute later"},
      {Call::kCancel, "ann", 11, 0, 0, 0, 201, false, "another session"},
      {Call::kCancel, "ann", 10, 0, 0, 0, 201, true, "cancelled before the start"},
      {Call::kStart, "ann", 10, 3, 0, 0, 202, false, "cancelled"},
      // A session id is whatever 32-bit number the program drew.
      {Call::kCreate, "cy", -1952810307, 2, 0, 0, 300, true, "a negative session id"},
      {Call::kStart, "cy", -1952810307, 3, 0, 0, 310, true, "its start"},
      {Call::kEnd, "cy", -1952810307, 0, 1, 1, 320, true, "its end"},
  };
  SimulNews news;
  // A refused row must leave the state alone: the refused create for session 8 does not displace
  // session 7, which starts at 150. The minute runs from the published create, not from the end:
  // 200 is 100 after the create but just 40 after the score.
  for (const Step& s : steps) {
    std::optional<NewsItem> item;
    switch (s.call) {
      case Call::kCreate:
        item = news.Create(s.host, s.simId, s.a, s.now);
        break;
      case Call::kStart:
        item = news.Start(s.host, s.simId, s.a, s.now);
        break;
      case Call::kCancel:
        item = news.Cancel(s.host, s.simId, s.now);
        break;
      case Call::kEnd:
        item = news.End(s.host, s.simId, s.a, s.b, s.c, s.now);
        break;
    }
    EXPECT_EQ(item.has_value(), s.published) << s.why;
    if (item) {
      EXPECT_EQ(item->time, s.now) << s.why;
      EXPECT_NE(item->text.find(s.host), std::string::npos) << s.why;
    }
  }
}

TEST(SimulNewsHost, AnExhibitionsNewsAreReadAsOfflineNews) {
  std::filesystem::path folder;
  // A fatal assertion in the helper ends only the helper, so the macro is needed to stop the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(MakeHostFolder("qv_simul_news_", {"alice", "bob"}, folder));
  {
    // The block makes the clients go first, then the host, before the folder is removed.
    WebHostOptions options;
    options.dataFolder = folder.string();
    WebHost host(options);
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    std::unique_ptr<WebClient> alice = LoggedInWebPlayer(host.Port(), "alice");
    std::unique_ptr<WebClient> bob = LoggedInWebPlayer(host.Port(), "bob");
    for (WebClient* client : {alice.get(), bob.get()}) {
      WebClientHooks hooks;
      hooks.connectionState = [] { return 5; };
      // Both clients report the same session, so Bob's refusals below cannot come from a differing
      // id.
      hooks.activeSessionId = [] { return 4242; };
      client->SetHooks(hooks);
    }
    const auto ask = [](WebClient& c, const std::function<void(WebClient::Callback)>& send) {
      const std::vector<std::string> fields = SplitWebFields(AskWeb(c, send));
      return fields.empty() ? std::string() : fields[0];
    };
    EXPECT_EQ(ask(*alice, [&](auto cb) { alice->CreateSimulNews("alice", 2, cb); }), "1");
    // Bob can neither start alice's exhibition nor name her.
    EXPECT_EQ(ask(*bob, [&](auto cb) { bob->StartSimulNews("bob", 3, cb); }), "0");
    // Naming another player as the host answers -1, while Bob's start under his own name, with
    // nothing announced, answers 0.
    EXPECT_EQ(ask(*bob, [&](auto cb) { bob->CancelSimulNews("alice", cb); }), "-1");
    EXPECT_EQ(ask(*alice, [&](auto cb) { alice->StartSimulNews("alice", 3, cb); }), "1");
    EXPECT_EQ(ask(*alice, [&](auto cb) { alice->EndSimulNews("alice", 1, 1, 0, cb); }), "1");

    const std::vector<std::string> read =
        SplitWebFields(AskWeb(*bob, [&](auto cb) { bob->GetOfflineNews(0, cb); }));
    // A count, then three fields for each item with its text last: 1 + 3 * 3 = 10, the texts at 3,
    // 6 and 9. A count of 3 also shows that Bob's refused calls added nothing.
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(read[0], "3");
    EXPECT_EQ(read[2], "Simultaneous exhibition");
    EXPECT_EQ(read[3], "alice invites 2 opponents to a simultaneous exhibition.");
    EXPECT_EQ(read[6], "alice's simultaneous exhibition against 2 opponents has begun.");
    EXPECT_EQ(read[9], "alice ended a simultaneous exhibition: 1 won, 1 drawn, 0 lost.");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qv
