// qvservice's clans, through the web host in this process, driven by one web
// client per player and read with the client's own reply readers: the
// creation rules (a name, experience, a unique name, one a week), the
// manager's invitation as the only way into a clan with members, the
// manager-only actions, leaving, and league points booked once per counted
// game between members of two clans.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "competition/competition_replies.h"
#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "qvservice/clan_store.h"
#include "qvservice/service_store.h"
#include "qvservice/web_host.h"
#include "web_player.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class ClanHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        MakeHostFolder("qv_clan_host_", {"alice", "bob", "carol", "dave"}, folder));
  }
  void TearDown() override {
    host.reset();
    fs::remove_all(folder);
  }
  void StartHost(int experienceGames = 0, SeededPlayers seeds = {}) {
    WebHostOptions options;
    options.dataFolder = folder.string();
    options.testClock = true;
    options.clans.experienceGames = experienceGames;
    options.seededPlayers = std::move(seeds);
    host = std::make_unique<WebHost>(options);
    std::string error;
    ASSERT_TRUE(host->Start(error)) << error;
  }
  std::unique_ptr<WebClient> Player(const std::string& name) {
    return LoggedInWebPlayer(host->Port(), name);
  }
  static std::vector<std::string> Fields(WebClient& c,
                                         const std::function<void(WebClient::Callback)>& send) {
    return SplitWebFields(AskWeb(c, send));
  }
  // The first field of an answer: a time (success) or a refusal code.
  static std::string Code(WebClient& c, const std::function<void(WebClient::Callback)>& send) {
    const std::vector<std::string> fields = Fields(c, send);
    if (fields.empty()) return "?";
    return std::atoll(fields[0].c_str()) > 1000000 ? "ok" : fields[0];
  }
  static std::vector<ClanRecord> Clans(WebClient& c, const std::string& user) {
    std::optional<ClansReply> read =
        ReadClansReply(AskWeb(c, [&](auto cb) { c.GetClans(user, cb); }));
    EXPECT_TRUE(read);
    return read ? read->clans : std::vector<ClanRecord>{};
  }
  static std::vector<ClanMemberEntry> Members(WebClient& c, const std::string& user, int clan) {
    std::optional<ClanInfoReply> read =
        ReadClanInfoReply(AskWeb(c, [&](auto cb) { c.GetClanInfo(user, clan, cb); }));
    return read ? read->members : std::vector<ClanMemberEntry>{};
  }
  static std::vector<std::string> Names(const std::vector<ClanMemberEntry>& members) {
    std::vector<std::string> out;
    for (const ClanMemberEntry& m : members)
      out.push_back(m.name);
    return out;
  }
  // Creates a clan; its id, or -1.
  static int Create(WebClient& c, const std::string& user, const std::string& name) {
    const std::vector<std::string> fields =
        Fields(c, [&](auto cb) { c.CreateClan(user, name, "a clan", cb); });
    return fields.size() == 4 && fields[3] == name ? std::atoi(fields[2].c_str()) : -1;
  }
  fs::path folder;
  std::unique_ptr<WebHost> host;
};

// A test seed (qvservice --test-seed-player) counts as games played: 100
// found a clan, 99 do not, whatever the rating.
TEST_F(ClanHostTest, ATestSeedCountsAsExperience) {
  StartHost(100, {{"carol", {100, 0}}, {"dave", {99, 2000}}});
  auto dave = Player("dave");
  EXPECT_EQ(Code(*dave, [&](auto cb) { dave->CreateClan("dave", "Rooks", "", cb); }), "-16");
  auto carol = Player("carol");
  EXPECT_GT(Create(*carol, "carol", "Knights"), 0);
}

TEST_F(ClanHostTest, CreationNeedsANameExperienceAUniqueNameAndAWeek) {
  StartHost(100);
  auto alice = Player("alice");
  EXPECT_EQ(Code(*alice, [&](auto cb) { alice->CreateClan("alice", "Rooks", "", cb); }), "-16");
  host.reset();
  StartHost(0);
  alice = Player("alice");
  auto bob = Player("bob");
  const struct {
    const char* name;
    const char* expected;
  } kCases[] = {
      {"", "-18"},                                  // no name
      {"   ", "-18"},                               // blanks only
      {"A name much longer than 29 chars", "-18"},  // too long
  };
  for (const auto& c : kCases)
    EXPECT_EQ(Code(*alice, [&](auto cb) { alice->CreateClan("alice", c.name, "", cb); }),
              c.expected)
        << c.name;
  // The line breaks of a description travel as blanks.
  ASSERT_EQ(Code(*alice, [&](auto cb) { alice->CreateClan("alice", "Rooks", "one\r\ntwo", cb); }),
            "ok");
  EXPECT_EQ(Code(*bob, [&](auto cb) { bob->CreateClan("bob", "rooks", "", cb); }), "-17");
  // Alone in her clan, Alice may found another, but not within the week.
  EXPECT_EQ(Code(*alice, [&](auto cb) { alice->CreateClan("alice", "Bishops", "", cb); }), "-19");
  AskWeb(*alice,
         [&](auto cb) { alice->SendRequest("test/advanceclock.php", "seconds=604801", cb); });
  EXPECT_GT(Create(*alice, "alice", "Bishops"), 0);
  // Her first clan went with her, its name free again.
  const std::vector<ClanRecord> clans = Clans(*bob, "bob");
  ASSERT_EQ(clans.size(), 1u);
  EXPECT_EQ(clans[0].name, "Bishops");
  EXPECT_EQ(clans[0].manager, "alice");
  EXPECT_EQ(clans[0].founder, "alice");
  EXPECT_EQ(clans[0].memberCount, 1);
  EXPECT_FALSE(clans[0].active);
  EXPECT_FALSE(clans[0].isMember);
  EXPECT_TRUE(Clans(*alice, "alice")[0].isMember);
  EXPECT_GT(Create(*bob, "bob", "Rooks"), 0);
}

TEST_F(ClanHostTest, OnlyTheManagersInvitationLetsAPlayerIntoAClanWithMembers) {
  StartHost();
  auto alice = Player("alice");
  auto bob = Player("bob");
  auto carol = Player("carol");
  const int clan = Create(*alice, "alice", "Rooks");
  ASSERT_GT(clan, 0);
  const auto join = [&](WebClient& c, const char* user) {
    return Code(c, [&](auto cb) { c.JoinClan(user, clan, cb); });
  };
  const auto invite = [&](WebClient& c, const char* user, const char* invited) {
    return Code(c, [&](auto cb) { c.InviteToClan(user, clan, invited, cb); });
  };
  EXPECT_EQ(join(*bob, "bob"), "-20");               // not invited
  EXPECT_EQ(invite(*carol, "carol", "bob"), "-13");  // not the manager
  EXPECT_EQ(invite(*alice, "alice", "nobody"), "-18");
  EXPECT_EQ(Code(*alice, [&](auto cb) { alice->InviteToClan("alice", 999, "bob", cb); }), "-18");
  EXPECT_EQ(invite(*alice, "alice", "bob"), "ok");
  const std::vector<std::string> joined =
      Fields(*bob, [&](auto cb) { bob->JoinClan("bob", clan, cb); });
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[2], "Rooks");
  EXPECT_EQ(join(*bob, "bob"), "-18");             // already a member
  EXPECT_EQ(invite(*bob, "bob", "carol"), "-13");  // a member is not the manager
  EXPECT_EQ(join(*carol, "carol"), "-20");
  EXPECT_EQ(Names(Members(*carol, "carol", clan)), (std::vector<std::string>{"alice", "bob"}));
  // A request naming another account than the token's is refused outright.
  EXPECT_EQ(Code(*carol, [&](auto cb) { carol->JoinClan("alice", clan, cb); }), "-1");

  // An invitation is the manager's of the day: once he hands the clan on,
  // his earlier invitations let no one in.
  EXPECT_EQ(invite(*alice, "alice", "carol"), "ok");
  ASSERT_EQ(Code(*alice, [&](auto cb) { alice->ChangeManager("alice", clan, "bob", cb); }), "ok");
  EXPECT_EQ(join(*carol, "carol"), "-20");
  EXPECT_EQ(invite(*bob, "bob", "carol"), "ok");
  EXPECT_EQ(join(*carol, "carol"), "ok");
  EXPECT_EQ(Clans(*carol, "carol")[0].memberCount, 3);
  EXPECT_TRUE(Clans(*carol, "carol")[0].active);
}

TEST_F(ClanHostTest, OnlyTheManagerBanishesHandsOnAndEditsAndLeavesLast) {
  StartHost();
  auto alice = Player("alice");
  auto bob = Player("bob");
  auto dave = Player("dave");
  const int clan = Create(*alice, "alice", "Rooks");
  ASSERT_GT(clan, 0);
  ASSERT_EQ(Code(*alice, [&](auto cb) { alice->InviteToClan("alice", clan, "bob", cb); }), "ok");
  ASSERT_EQ(Code(*bob, [&](auto cb) { bob->JoinClan("bob", clan, cb); }), "ok");

  const auto banish = [&](WebClient& c, const char* user, const char* who) {
    return Code(c, [&](auto cb) { c.BanishPlayer(user, clan, who, cb); });
  };
  const auto hand = [&](WebClient& c, const char* user, const char* who) {
    return Code(c, [&](auto cb) { c.ChangeManager(user, clan, who, cb); });
  };
  const auto modify = [&](WebClient& c, const char* user, const char* text) {
    return Code(c, [&](auto cb) { c.ModifyClan(user, clan, text, cb); });
  };
  const auto leave = [&](WebClient& c, const char* user) {
    return Code(c, [&](auto cb) { c.LeaveClan(user, clan, cb); });
  };
  EXPECT_EQ(banish(*bob, "bob", "alice"), "-13");
  EXPECT_EQ(banish(*dave, "dave", "bob"), "-13");
  EXPECT_EQ(banish(*alice, "alice", "alice"), "-14");  // not himself
  EXPECT_EQ(banish(*alice, "alice", "dave"), "-14");   // not a member
  EXPECT_EQ(hand(*bob, "bob", "bob"), "-13");
  EXPECT_EQ(hand(*alice, "alice", "dave"), "-14");
  EXPECT_EQ(modify(*bob, "bob", "ours now"), "-13");
  EXPECT_EQ(modify(*alice, "alice", "line\none"), "ok");
  EXPECT_EQ(Clans(*dave, "dave")[0].description, "line one");
  EXPECT_EQ(leave(*dave, "dave"), "-18");    // a non-member
  EXPECT_EQ(leave(*alice, "alice"), "-12");  // a manager of others
  // Creating leaves the old clan: a week on, refused for the same reason.
  AskWeb(*alice,
         [&](auto cb) { alice->SendRequest("test/advanceclock.php", "seconds=604801", cb); });
  EXPECT_EQ(Code(*alice, [&](auto cb) { alice->CreateClan("alice", "Pawns", "", cb); }), "-12");

  EXPECT_EQ(hand(*alice, "alice", "bob"), "ok");
  EXPECT_EQ(Clans(*dave, "dave")[0].manager, "bob");
  EXPECT_EQ(banish(*alice, "alice", "bob"), "-13");
  EXPECT_EQ(banish(*bob, "bob", "alice"), "ok");
  EXPECT_EQ(Names(Members(*bob, "bob", clan)), std::vector<std::string>{"bob"});
  EXPECT_FALSE(Clans(*alice, "alice")[0].isMember);
  // The last member takes the clan with him.
  EXPECT_EQ(leave(*bob, "bob"), "ok");
  EXPECT_TRUE(Clans(*dave, "dave").empty());
  EXPECT_EQ(Code(*dave, [&](auto cb) { dave->GetClanInfo("dave", clan, cb); }), "-18");
}

TEST_F(ClanHostTest, ACountedRatedGameBetweenTwoClansBooksLeaguePointsOnce) {
  StartHost();
  auto alice = Player("alice");
  auto bob = Player("bob");
  auto carol = Player("carol");
  const int rooks = Create(*alice, "alice", "Rooks");
  const int knights = Create(*bob, "bob", "Knights");
  ASSERT_GT(rooks, 0);
  ASSERT_GT(knights, 0);
  const auto play = [&](WebClient& w, const char* white, WebClient& b, const char* black,
                        std::uint32_t game, int result) {
    ASSERT_EQ(AskWeb(w, [&](auto cb) { w.SendLiveGameStart(white, white, black, game, "", cb); }),
              "1#");
    for (WebClient* c : {&w, &b}) {
      const char* user = c == &w ? white : black;
      AskWeb(*c, [&](auto cb) { c->StoreGamePoints(user, white, 0, black, 0, result, 1, 0, cb); });
    }
  };
  play(*alice, "alice", *bob, "bob", 7, 2);  // Alice wins
  // The same game reported again books nothing more.
  AskWeb(*alice,
         [&](auto cb) { alice->StoreGamePoints("alice", "alice", 0, "bob", 0, 2, 1, 0, cb); });
  // Carol has no clan: her game books nothing.
  play(*carol, "carol", *bob, "bob", 8, 2);

  std::vector<ClanRecord> clans = Clans(*carol, "carol");
  ASSERT_EQ(clans.size(), 2u);
  EXPECT_EQ(clans[0].name, "Rooks");
  EXPECT_EQ(clans[0].points, 2);
  EXPECT_EQ(clans[0].wins, 1);
  EXPECT_EQ(clans[0].leaguePosition, 1);
  EXPECT_EQ(clans[0].bestPosition, 1);
  EXPECT_EQ(clans[1].losses, 1);
  EXPECT_EQ(clans[1].points, 0);
  std::vector<ClanMemberEntry> members = Members(*carol, "carol", rooks);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].points, 2);
  EXPECT_EQ(members[0].games[0], 1);

  // A draw, then the standings outlive the host.
  play(*bob, "bob", *alice, "alice", 9, 9);
  host.reset();
  StartHost();
  auto again = Player("dave");
  clans = Clans(*again, "dave");
  ASSERT_EQ(clans.size(), 2u);
  EXPECT_EQ(clans[0].points, 3);
  EXPECT_EQ(clans[0].draws, 1);
  EXPECT_EQ(clans[1].points, 1);
  EXPECT_EQ(clans[1].bestPosition, 2);
}

}  // namespace
}  // namespace qv
