// The clan windows under offscreen Qt, over fake web requests: the League
// page built from the host's list (inactive clans last, the own clan's
// members asked), joining and leaving by the rules with the host's answers
// shown, the League page's right-click menu, the Clan info window's member
// rows and the manager's buttons, and the Create My Clan dialog's checks and
// the answers of older requests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "competition/ui/clan_pages.h"

namespace qv {
namespace {

// Rooks (3, the user Bob a member, managed by Ann), Pawns (inactive, no
// members) and Kings (2 members, managed by Zed).
const char* const kClans =
    "1000000#0#3#"
    "3#Rooks#900000#We push.#ann#ann#0#1#3#100#5#2#1#1#x#1#2#0#0#1#"
    "4#Pawns#900000# #cid#cid#1#3#0#0#0#0#0#3#x#0#0#0#0#"
    "5#Kings#900000#d#zed#zed#0#2#2#40#1#0#0#2#x#0#0#0#0#";
const char* const kRooksMembers = "1000000#0#3#ann#2#1#3#10#bob#0#0#1#0#cid#1#0#0#2#";

class ClanPages : public testing::Test {
 protected:
  void SetUp() override {
    ClanWebRequests& r = TheClanWebRequests();
    r = ClanWebRequests{};
    r.ownName = [this] { return own; };
    r.loggedIn = [] { return true; };
    r.dateText = [](std::int64_t) { return std::string("1 Jan"); };
    r.showMessage = [this](const std::string& text) { shown.push_back(text); };
    r.ask = [this](const std::string& text, std::function<void()> yes) {
      shown.push_back("? " + text);
      if (answerYes) yes();
    };
    r.isOnline = [this](const std::string& name) { return name == onlineName; };
    r.list = [this](ClanReply done) {
      asked.push_back("list");
      done(kClans);
    };
    r.info = [this](int id, ClanReply done) {
      asked.push_back("info " + std::to_string(id));
      done(id == 3 ? kRooksMembers : "1000000#0#" + std::to_string(id) + "#zed#0#0#0#0#");
    };
    r.join = [this](int id, ClanReply done) {
      asked.push_back("join " + std::to_string(id));
      done(answer);
    };
    r.leave = [this](int id, ClanReply done) {
      asked.push_back("leave " + std::to_string(id));
      done(answer);
    };
    r.create = [this](const std::string& name, const std::string& description, ClanReply done) {
      asked.push_back("create " + name + "|" + description);
      held = std::move(done);
    };
    r.invite = [this](int id, const std::string& name, ClanReply done) {
      asked.push_back("invite " + std::to_string(id) + " " + name);
      done(answer);
    };
    r.banish = [this](int id, const std::string& name, ClanReply done) {
      asked.push_back("banish " + std::to_string(id) + " " + name);
      done(answer);
    };
    TheClanList().RemoveAll();
    OwnClanId() = -1;
    InfoClanId() = -1;
  }
  void TearDown() override {
    if (ClanInfoWindow* open = OpenClanInfoWindow()) delete open;
    // Windows closed by their buttons go when the events are next run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TheClanWebRequests() = ClanWebRequests{};
    TheClanList().RemoveAll();
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(asked);
    return out;
  }
  std::string own = "bob";
  std::string onlineName = "ann";
  std::string answer = "1000001#0#";
  bool answerYes = true;
  std::vector<std::string> asked, shown;
  ClanReply held;
};

TEST_F(ClanPages, TheLeagueListsActiveClansFirstAndKnowsTheOwnClan) {
  LeaguePage page(nullptr);
  page.Request();
  // The own clan's members come with the list, for the clan chat.
  EXPECT_EQ(Take(), (std::vector<std::string>{"list", "info 3"}));
  EXPECT_EQ(OwnClanId(), 3);
  ASSERT_NE(OwnClanRecord(), nullptr);
  EXPECT_EQ(OwnClanRecord()->members.size(), 3u);
  QTreeWidget* list = page.List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(page.Rows(), (std::vector<std::int32_t>{3, 5, 4}));  // points, descending
  EXPECT_EQ(list->topLevelItem(0)->text(3), "33");
  EXPECT_EQ(list->topLevelItem(2)->text(0), " Pawns (inactive)");
  EXPECT_EQ(list->topLevelItem(2)->text(3), " ");
  page.ClickColumn(2);  // ascending: the inactive clan stays last
  EXPECT_EQ(page.Rows(), (std::vector<std::int32_t>{5, 3, 4}));
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(page.JoinButton()->text(), "Leave this clan");
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_EQ(page.JoinButton()->text(), "Join this clan");
  EXPECT_TRUE(page.InfoButton()->isEnabled());
}

TEST_F(ClanPages, TheRightClickMenuActsOnItsRowAndIsGreyedInTheTournamentArea) {
  LeaguePage page(nullptr);
  page.Request();
  Take();
  ASSERT_EQ(page.Rows(), (std::vector<std::int32_t>{3, 5, 4}));
  const auto items = [](const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* a : menu.actions())
      texts.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (greyed)"));
    return texts;
  };
  EXPECT_EQ(page.RowMenu(3), nullptr);
  EXPECT_EQ(items(*page.RowMenu(0)),
            (std::vector<std::string>{"Leave this clan", "View clan info"}));
  EXPECT_EQ(items(*page.RowMenu(2)),
            (std::vector<std::string>{"Join this clan", "View clan info"}));

  // Row 0 stays selected; the menus act on their own rows.
  EXPECT_EQ(page.List()->currentItem(), page.List()->topLevelItem(0));
  answer = "1000001#0#Pawns#";
  page.RowMenu(2);
  page.MenuCommand(kClanMenuJoinOrLeave);
  EXPECT_EQ(Take(), (std::vector<std::string>{"join 4", "list", "info 3"}));
  page.RowMenu(1);
  page.MenuCommand(kClanMenuInfo);
  EXPECT_EQ(Take(), std::vector<std::string>{"info 5"});
  EXPECT_EQ(InfoClanId(), 5);
  // Again for the clan shown: the window stays, nothing asked; a button
  // forgets the menu's target.
  page.RowMenu(1);
  page.MenuCommand(kClanMenuInfo);
  page.RowMenu(2);
  page.OpenInfo();
  EXPECT_EQ(Take(), std::vector<std::string>{"info 3"});
  page.MenuCommand(kClanMenuJoinOrLeave);
  EXPECT_TRUE(Take().empty());

  // In the tournament area both are greyed.
  TheClanWebRequests().inTournamentArea = [] { return true; };
  EXPECT_EQ(items(*page.RowMenu(2)),
            (std::vector<std::string>{"Join this clan (greyed)", "View clan info (greyed)"}));
}

TEST_F(ClanPages, JoiningGoesToTheManagerUnlessTheClanIsEmpty) {
  RequestClans();
  Take();
  // Kings' manager is offline: the user is told to find him, nothing sent.
  JoinOrLeaveClan(5);
  EXPECT_TRUE(Take().empty());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("zed is currently offline"), std::string::npos);
  // Online, he is offered a private message instead.
  onlineName = "zed";
  shown.clear();
  JoinOrLeaveClan(5);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("? To join this clan, you need to contact zed", 0), 0u);
  EXPECT_TRUE(Take().empty());
  // An empty clan is joined at once; the host's answer shown, the list
  // asked again.
  shown.clear();
  answer = "1000001#0#Pawns#";
  JoinOrLeaveClan(4);
  EXPECT_EQ(Take(), (std::vector<std::string>{"join 4", "list", "info 3"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Joining clan, please wait!",
                                             "You are now part of the Pawns clan. Welcome!"}));
}

TEST_F(ClanPages, AManagerOfOthersMayNotLeaveAndAMemberIsAskedFirst) {
  RequestClans();
  Take();
  own = "ann";
  JoinOrLeaveClan(3);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(shown, std::vector<std::string>{"As a clan manager, you can't leave until you entrust "
                                            "your management rights to another clan member."});
  own = "bob";
  shown.clear();
  answerYes = false;
  JoinOrLeaveClan(3);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(shown, std::vector<std::string>{"? Are you sure you want to leave the Rooks clan?"});
  answerYes = true;
  shown.clear();
  JoinOrLeaveClan(3);
  EXPECT_EQ(Take(), (std::vector<std::string>{"leave 3", "list", "info 3"}));
  EXPECT_EQ(shown.back(), "You are no longer member of any clan.");
}

TEST_F(ClanPages, TheInfoWindowShowsFlagsAndLetsTheManagerActOnOthersOnly) {
  RequestClans();
  own = "ann";
  OpenClanInfo(3);
  ClanInfoWindow* info = OpenClanInfoWindow();
  ASSERT_NE(info, nullptr);
  QTreeWidget* list = info->List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  // Points ascending: Bob 0, Cid 2, Ann 10.
  EXPECT_EQ(list->topLevelItem(2)->text(0), "ann (founder,manager)");
  EXPECT_EQ(list->topLevelItem(2)->text(1), "ONLINE");
  EXPECT_EQ(list->topLevelItem(2)->text(3), "6");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "offline");
  EXPECT_NE(info->LeagueLabel()->text().indexOf("Champions: 2006 - 2007\r\n"), -1);
  EXPECT_TRUE(info->Button(kClanEditButton)->isEnabled());
  EXPECT_TRUE(info->Button(kClanChatButton)->isEnabled());
  list->setCurrentItem(list->topLevelItem(2));  // her own row
  EXPECT_FALSE(info->Button(kClanBanishButton)->isEnabled());
  EXPECT_FALSE(info->Button(kClanManagerButton)->isEnabled());
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_TRUE(info->Button(kClanBanishButton)->isEnabled());
  EXPECT_TRUE(info->Button(kClanManagerButton)->isEnabled());
  Take();
  info->Button(kClanBanishButton)->click();
  EXPECT_EQ(Take(), (std::vector<std::string>{"banish 3 bob", "list", "info 3"}));
  EXPECT_EQ(shown.back(), "bob is no longer member of your clan.");

  // Bob, a member, manages nothing.
  own = "bob";
  OpenClanInfo(3);
  info = OpenClanInfoWindow();
  ASSERT_NE(info, nullptr);
  info->List()->setCurrentItem(info->List()->topLevelItem(1));
  EXPECT_FALSE(info->Button(kClanBanishButton)->isEnabled());
  EXPECT_FALSE(info->Button(kClanEditButton)->isEnabled());
  // Members of a clan the list does not hold change nothing.
  TakeClanInfoReply("1000000#0#99#eve#0#0#0#0#");
  EXPECT_EQ(info->List()->topLevelItemCount(), 3);
}

TEST_F(ClanPages, CreatingChecksTheNameAndOnlyTheLatestAnswerIsShown) {
  ClanDialog dialog(nullptr, false);
  EXPECT_FALSE(dialog.Send());
  EXPECT_EQ(shown, std::vector<std::string>{"Your clan must have a name!"});
  EXPECT_TRUE(Take().empty());
  dialog.NameEdit()->setText("Rooks");
  dialog.DescriptionEdit()->setPlainText("one\ntwo");
  EXPECT_TRUE(dialog.Send());
  EXPECT_EQ(Take(), std::vector<std::string>{"create Rooks|one two"});
  ClanReply first = std::move(held);
  ClanDialog again(nullptr, false);
  again.NameEdit()->setText("Knights");
  again.Send();
  Take();
  shown.clear();
  // The older request's answer shows nothing but the list is asked again.
  first("-17#");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Take(), (std::vector<std::string>{"list", "info 3"}));
  // The latest request's answer without its name ends there.
  held("1000001#0#6#");
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(Take().empty());
}

TEST_F(ClanPages, OnlyTheManagerInvitesAndTheLobbyMessageFollowsTheHostsYes) {
  RequestClans();
  Take();
  EXPECT_FALSE(CanInviteToOwnClan("eve"));  // Bob is no manager
  own = "ann";
  EXPECT_TRUE(CanInviteToOwnClan("eve"));
  EXPECT_FALSE(CanInviteToOwnClan("BOB"));  // a member already
  std::vector<std::int32_t> sent;
  const auto send = [&sent](std::int32_t clan) { sent.push_back(clan); };
  InviteToOwnClan("eve", send);
  EXPECT_EQ(Take(), std::vector<std::string>{"invite 3 eve"});
  EXPECT_EQ(sent, std::vector<std::int32_t>{3});
  answer = "-13#";
  InviteToOwnClan("eve", send);
  EXPECT_EQ(Take(), std::vector<std::string>{"invite 3 eve"});
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(shown, std::vector<std::string>{"You are not the manager of this clan."});
  // A manager of others joins no other clan.
  JoinClan(5);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(shown.back().rfind("Joining another clan implies leaving your previous clan.", 0), 0u);
}

TEST_F(ClanPages, TheCreateCommandWantsExperienceAndAFreeManager) {
  TheClanWebRequests().ratedGames = [] { return 99; };
  RunCreateClanDialog(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{
                       "You're not experienced enough (100 online rated games played) to create "
                       "a clan!"});
  TheClanWebRequests().ratedGames = [] { return 100; };
  RequestClans();
  own = "ann";
  shown.clear();
  RunCreateClanDialog(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("Creating a new clan implies leaving your previous clan.", 0), 0u);
}

}  // namespace
}  // namespace qv
