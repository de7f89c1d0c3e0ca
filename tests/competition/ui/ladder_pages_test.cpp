// The ladder windows under offscreen Qt, over fake web requests: the
// Ladders page built from the host's list (ended ladders last, a known
// ladder taking the changed fields, an error leaving the list), joining with
// the host's answer shown, the Ladder info window's players, buttons and
// right-click menu, and the Create New Ladder wizard's codes kept across its
// pages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "competition/ui/ladder_pages.h"

namespace qv {
namespace {

constexpr std::int64_t kNow = 1000000;

// Ladder 7 (Alice's, rated, registration open a day more) and ladder 8
// (Bob's, without a rating, ended; the user a member).
const char* const kLadders =
    "1000000#0#2#"
    "8#0#bob#0#0#900000#950000#999999#2#1#"
    "7#1#alice#0#1500#999000#1086400#1604800#3#0#";

class LadderPages : public testing::Test {
 protected:
  void SetUp() override {
    LadderWebRequests& r = TheLadderWebRequests();
    r = LadderWebRequests{};
    r.ownName = [] { return std::string("carol"); };
    r.loggedIn = [] { return true; };
    r.now = [] { return kNow; };
    r.showMessage = [this](const std::string& text) { shown.push_back(text); };
    r.list = [this](LadderReply done) {
      asked.push_back("list");
      pendingList = std::move(done);
    };
    r.info = [this](int id, LadderReply done) {
      asked.push_back("info " + std::to_string(id));
      pendingInfo = std::move(done);
    };
    r.join = [this](int id, LadderReply done) {
      asked.push_back("join " + std::to_string(id));
      done(joinAnswer);
    };
    r.create = [this](int rp, int length, LadderReply done) {
      asked.push_back("create " + std::to_string(rp) + " " + std::to_string(length));
      done("-21#");
    };
    TheLadderList().RemoveAll();
    SelectedLadderId() = -1;
  }
  void TearDown() override {
    if (LadderInfoWindow* open = OpenLadderInfoWindow()) delete open;
    TheLadderWebRequests() = LadderWebRequests{};
    TheLadderList().RemoveAll();
  }
  std::vector<std::string> asked, shown;
  std::string joinAnswer = "1000001#0#";
  LadderReply pendingList, pendingInfo;
};

TEST_F(LadderPages, TheListShowsRunningLaddersFirstAndJoinsOnlyAnOpenOne) {
  LaddersPage page(nullptr);
  page.Request();
  ASSERT_EQ(asked, std::vector<std::string>{"list"});
  pendingList(kLadders);
  QTreeWidget* list = page.List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(page.Rows(), (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(list->topLevelItem(0)->text(0), " alice (1500)");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "3");
  EXPECT_EQ(list->topLevelItem(0)->text(3), "8 days");
  EXPECT_EQ(list->topLevelItem(0)->text(4), "25 hours");
  EXPECT_EQ(list->topLevelItem(1)->text(0), " bob");
  EXPECT_EQ(list->topLevelItem(1)->text(3), "Closed!");
  EXPECT_EQ(list->topLevelItem(1)->text(4), "Registration ended!");
  // Reversing the order keeps the ended ladder last.
  page.ClickColumn(4);
  EXPECT_EQ(page.Rows(), (std::vector<std::int32_t>{7, 8}));

  // Row 0 is selected: an open ladder the user may join.
  EXPECT_TRUE(page.JoinButton()->isEnabled());
  EXPECT_TRUE(page.InfoButton()->isEnabled());
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_FALSE(page.JoinButton()->isEnabled());  // a member already, and ended
  list->setCurrentItem(list->topLevelItem(0));
  asked.clear();
  page.JoinSelected();
  EXPECT_EQ(asked, (std::vector<std::string>{"join 7", "list"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Joining ladder, please wait!",
                                             "Ladder joined successfully!"}));

  // The host's later list: the known ladder takes the changed fields and
  // stays selected; an error or the empty-list code leaves the list.
  pendingList("1000100#0#1#7#1#alice#0#1510#999000#1086400#1604800#4#1#");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), " alice (1510)");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "4");
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  EXPECT_FALSE(page.JoinButton()->isEnabled());
  page.Fill("-23#");
  page.Fill("-1#");
  EXPECT_EQ(list->topLevelItemCount(), 1);
  page.Fill("1000200#0#0#");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(page.JoinButton()->isEnabled());
  EXPECT_FALSE(page.InfoButton()->isEnabled());

  // A refused join shows the host's reason.
  shown.clear();
  pendingList(kLadders);
  joinAnswer = "-7#";
  page.JoinSelected();
  EXPECT_EQ(shown.back(), "Registration period expired.");
}

TEST_F(LadderPages, TheInfoWindowShowsTheHostsRankingAndWhatTheUserMayDo) {
  LaddersPage page(nullptr);
  page.Request();
  pendingList(kLadders);
  page.OpenInfo();
  LadderInfoWindow* info = OpenLadderInfoWindow();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(SelectedLadderId(), 7);
  EXPECT_EQ(asked.back(), "info 7");
  EXPECT_EQ(info->NameLabel()->text(), "alice");
  pendingInfo("1000000#0#7#bob#1216#1#1#0#0#1#w#2#alice#1184#2#0#0#1#0#");
  QTreeWidget* list = info->List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "bob");
  EXPECT_EQ(list->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(list->topLevelItem(0)->text(5), "1:0:0");
  EXPECT_EQ(list->topLevelItem(0)->text(6), "");  // not a member: no results
  EXPECT_EQ(list->topLevelItem(1)->text(1), "offline");
  // Not a member while registration is open: Join; no challenge hook:
  // the challenges stay greyed, as does the profile without its hook.
  EXPECT_TRUE(info->Button(kLadderInfoJoinButton)->isEnabled());
  EXPECT_FALSE(info->Button(kLadderChallengeAllButton)->isEnabled());
  EXPECT_FALSE(info->Button(kLadderChallengeButton)->isEnabled());
  EXPECT_FALSE(info->Button(kLadderViewPlayerButton)->isEnabled());
  // Sorting by name keeps the selection on its player.
  info->ClickColumn(2);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "alice");
  EXPECT_EQ(list->currentItem()->text(2), "bob");

  // A reply for another ladder fills that ladder, not the window.
  pendingInfo("1000000#0#8#dave#1300#1#0#0#0#0#");
  EXPECT_EQ(list->topLevelItemCount(), 2);
  ASSERT_EQ(TheLadderList().FindById(8)->players.size(), 1u);

  // Opening the ladder already shown asks nothing again.
  asked.clear();
  page.OpenInfo();
  EXPECT_TRUE(asked.empty());
}

TEST_F(LadderPages, TheInfoWindowsMenuOffersTheProfileAndAChallengeOfItsRow) {
  TheLadderWebRequests().lobbyState = [](const std::string& name) {
    return name == "dave" ? 1 : name == "alice" ? -1 : 0;
  };
  std::vector<std::string> acted;
  TheLadderWebRequests().viewPlayer = [&](const std::string& name) {
    acted.push_back("view " + name);
  };
  TheLadderWebRequests().challenge = [&](int ladderId, const std::string& name) {
    acted.push_back("challenge " + std::to_string(ladderId) + " " + name);
    return false;  // the window stays (a leave question, say)
  };
  LaddersPage page(nullptr);
  page.Request();
  // Ladder 7, running, the user a member.
  pendingList("1000000#0#1#7#1#alice#0#1500#999000#1086400#1604800#3#1#");
  page.OpenInfo();
  LadderInfoWindow* info = OpenLadderInfoWindow();
  ASSERT_NE(info, nullptr);
  // Bob idle with no games against the user, Dave playing, Alice offline,
  // Eve idle with two games already, and the user.
  pendingInfo(
      "1000000#0#7#bob#1216#1#0#0#0#0#dave#1300#2#0#0#0#0#alice#1184#3#0#0#0#0#"
      "carol#1250#4#0#0#0#0#eve#1100#5#0#0#0#2#w#1#b#2#");
  ASSERT_EQ(info->List()->topLevelItemCount(), 5);
  const auto items = [&](int row) {
    std::vector<std::string> texts;
    const std::unique_ptr<QMenu> menu = info->RowMenu(row);
    for (const QAction* a : menu->actions())
      texts.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (greyed)"));
    return texts;
  };
  EXPECT_EQ(info->RowMenu(5), nullptr);
  EXPECT_EQ(items(0), (std::vector<std::string>{"View Profile for bob", "Challenge bob"}));
  EXPECT_EQ(items(1),
            (std::vector<std::string>{"View Profile for dave", "Challenge dave (greyed)"}));
  EXPECT_EQ(items(2), (std::vector<std::string>{"View Profile for alice (greyed)",
                                                "Challenge alice (greyed)"}));
  EXPECT_EQ(items(3), std::vector<std::string>{"View Profile for carol"});
  EXPECT_EQ(items(4), (std::vector<std::string>{"View Profile for eve", "Challenge eve (greyed)"}));

  // A command selects the menu's row and acts on it, as its button does.
  info->RowMenu(1);
  info->MenuCommand(kLadderViewPlayerButton);
  EXPECT_EQ(info->List()->currentItem(), info->List()->topLevelItem(1));
  info->RowMenu(0);
  info->MenuCommand(kLadderChallengeButton);
  EXPECT_EQ(info->List()->currentItem(), info->List()->topLevelItem(0));
  EXPECT_TRUE(info->Button(kLadderChallengeButton)->isEnabled());
  info->Button(kLadderChallengeButton)->click();
  EXPECT_EQ(acted, (std::vector<std::string>{"view dave", "challenge 7 bob", "challenge 7 bob"}));
  EXPECT_EQ(OpenLadderInfoWindow(), info);    // a challenge that did not go ahead
  info->MenuCommand(kLadderChallengeButton);  // no menu open: nothing
  EXPECT_EQ(acted.size(), 3u);
}

TEST_F(LadderPages, TheWizardKeepsItsChoicesAcrossItsPagesAndSendsTheirCodes) {
  CreateLadderWizard wizard(nullptr);
  wizard.restart();
  EXPECT_TRUE(wizard.Unlimited()->isChecked());
  EXPECT_FALSE(wizard.Period()->isEnabled());
  wizard.Defined()->setChecked(true);
  EXPECT_TRUE(wizard.Period()->isEnabled());
  wizard.next();
  wizard.Length(1)->setChecked(true);
  wizard.next();
  EXPECT_EQ(wizard.Summary(0)->text(), "Ladder Host: carol");
  EXPECT_EQ(wizard.Summary(1)->text(),
            "Registration type: defined\n(players can join within 1 day from the start)");
  EXPECT_EQ(wizard.Summary(2)->text(), "This ladder starts now and ends in 2 weeks.");
  wizard.back();
  wizard.back();
  EXPECT_TRUE(wizard.Defined()->isChecked());
  wizard.next();
  EXPECT_TRUE(wizard.Length(1)->isChecked());
  wizard.next();
  // The untouched period is one day: rp 1; two weeks: length 1.
  ASSERT_TRUE(wizard.validateCurrentPage());
  EXPECT_EQ(asked, (std::vector<std::string>{"create 1 1"}));
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Creating ladder, please wait!",
                       "Sorry, but you can't create more than one ladder each week."}));
}

}  // namespace
}  // namespace qv
