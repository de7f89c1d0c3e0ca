// The correspondence pages and windows under offscreen Qt, over fake web
// requests: the games list built from the host's reply (newest first, texts
// as the user reads them), the game on the board reopened only when its
// status changed, header clicks that ask again only for the host's sort
// columns, joining another's challenge but never one's own, refusals shown
// with their texts, and the Create CC game window's stored choices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "competition/ui/cc_pages.h"
#include "competition/ui/competition_list.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

class CCPages : public testing::Test {
 protected:
  void SetUp() override {
    CCWebRequests& r = TheCCWebRequests();
    r = CCWebRequests{};
    r.ownName = [] { return std::string("Alice"); };
    r.loggedIn = [this] { return loggedIn; };
    r.showMessage = [this](const std::string& text) { shown.push_back(text); };
    r.games = [this](int page, const std::string& column, bool descending, CCReply done) {
      asked.push_back("games " + std::to_string(page) + " " + column + (descending ? " desc" : ""));
      pendingGames = std::move(done);
    };
    r.challenges = [this](int page, const std::string& column, bool, CCReply done) {
      asked.push_back("challenges " + std::to_string(page) + " " + column);
      pendingChallenges = std::move(done);
    };
    r.pageCount = [this](const std::string& table, CCReply done) {
      asked.push_back("pages " + table);
      done(std::to_string(pageCount) + "#");
    };
    r.join = [this](int id, CCReply done) {
      asked.push_back("join " + std::to_string(id));
      done(joinAnswer);
    };
    r.openGame = [this](const CCGameRecord& g, bool reload) {
      opened.push_back(reload ? -g.gameId : g.gameId);
    };
    r.ownStatistics = [this](const CCStatistics& s) { statistics.push_back(s); };
    r.create = [this](const std::string& opponent, int rated, int colour, int tpm, int tb, int min,
                      int max, CCReply done) {
      asked.push_back("create " + opponent + " " + std::to_string(rated) + " " +
                      std::to_string(colour) + " " + std::to_string(tpm) + " " +
                      std::to_string(tb) + " " + std::to_string(min) + " " + std::to_string(max));
      done(createAnswer);
    };
    TheCCPlay() = CCPlay{};
  }
  void TearDown() override { TheCCWebRequests() = CCWebRequests{}; }

  bool loggedIn = true;
  int pageCount = 1;
  std::string joinAnswer = "1765000000#5#";
  std::string createAnswer = "1765000000#1#12#";
  std::vector<std::string> asked, shown;
  std::vector<int> opened;  // a reload as the game's id negated
  std::vector<CCStatistics> statistics;
  CCReply pendingGames, pendingChallenges;
};

// Seven figures, then games 7 (the user to move, the opponent Black) and 9
// (White, the opponent, offered a draw).
const char* const kGames =
    "1216#1#0#0#0#0#0#"
    "7#32#Bob#1184#0#71#5#9#168#0#0#100#0#0#1#"
    "9#16#Carol#1300#18#0#0#0#24#0#0#12#0#0#0#";

TEST_F(CCPages, TheGamesListShowsTheHostsGamesNewestFirstInTheUsersWords) {
  CCGamesPage page(nullptr);
  page.Request();
  EXPECT_EQ(asked, (std::vector<std::string>{"games 1 correspondancegames.id", "pages ccgames"}));
  pendingGames(kGames);
  QTreeWidget* list = page.List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "9");
  EXPECT_EQ(list->topLevelItem(0)->text(3), "Opponent Offered Draw");
  EXPECT_EQ(list->topLevelItem(0)->text(4), "Unrated");
  EXPECT_EQ(list->topLevelItem(1)->text(3), "Your Turn");
  EXPECT_EQ(list->topLevelItem(1)->text(5), "71:05:09");
  EXPECT_EQ(list->topLevelItem(1)->text(7), "100:00:00");
  EXPECT_EQ(page.PageLabel()->text(), "Page 1 of 1");
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(statistics, (std::vector<CCStatistics>{{1216, 1, 0, 0, 0, 0, 0}}));

  // Activating a row opens that row's own copy.
  Q_EMIT list->itemActivated(list->topLevelItem(1), 0);
  EXPECT_EQ(opened, std::vector<int>{7});
  // Game 7 on the board: a refill with the same status leaves it, a
  // changed status reopens it; the record on the board is the play's copy.
  opened.clear();
  TheCCPlay().current = CCGameInfo{7, "Bob", 32, 1184, 1216, 0, 1};
  page.Fill(kGames);
  EXPECT_TRUE(opened.empty());
  TheCCPlay().current->status = 1;
  page.Fill(kGames);
  EXPECT_EQ(opened, std::vector<int>{-7});

  // A refused list stays and says why, and touches no statistics.
  statistics.clear();
  page.Fill("-3#");
  EXPECT_TRUE(statistics.empty());
  EXPECT_EQ(list->topLevelItemCount(), 2);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("does not know"), std::string::npos);
}

// The Competition List asks the host again for the page it shows, so that
// a game's row follows a move sent or received while the page stays open:
// at once on its first tick, then at most once every 15 seconds.
TEST_F(CCPages, TheOpenGamesPageFollowsTheHostWithoutBeingShownAgain) {
  CompetitionListWindow window(true, nullptr);
  ASSERT_TRUE(window.SelectTab(1));
  ASSERT_TRUE(pendingGames);
  pendingGames(kGames);
  QTreeWidget* list = window.CCGames()->List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(3), "Your Turn");

  const struct {
    std::uint32_t ms;
    bool asks;
  } ticks[] = {{1000, true}, {6000, false}, {15999, false}, {16000, true}, {20000, false}};
  // Game 7 after the user's move, the opponent to move.
  const char* const moved =
      "1216#1#0#0#0#0#0#"
      "7#32#Bob#1184#1#71#5#9#168#0#0#100#0#0#1#"
      "9#16#Carol#1300#18#0#0#0#24#0#0#12#0#0#0#";
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.ms);
    asked.clear();
    window.RefreshTick(t.ms);
    const std::vector<std::string> again = {"games 1 correspondancegames.id", "pages ccgames"};
    EXPECT_EQ(asked, t.asks ? again : std::vector<std::string>{});
  }
  pendingGames(moved);
  EXPECT_EQ(list->topLevelItem(1)->text(3), "Opponent's Turn");

  // Another tab's list is the one asked again.
  ASSERT_TRUE(window.SelectTab(2));
  asked.clear();
  window.RefreshTick(31000);
  EXPECT_EQ(asked, (std::vector<std::string>{"challenges 1 correspondancegames.id",
                                             "pages ccchallanges"}));
}

TEST_F(CCPages, HeaderClicksAskAgainOnlyForTheHostsSortColumns) {
  CCGamesPage page(nullptr);
  asked.clear();
  page.ClickColumn(3);  // status: no request, the order kept for later
  page.ClickColumn(5);
  EXPECT_TRUE(asked.empty());
  page.ClickColumn(2);
  page.ClickColumn(2);
  EXPECT_EQ(asked, (std::vector<std::string>{"games 1 players.CCRating", "pages ccgames",
                                             "games 1 players.CCRating desc", "pages ccgames"}));
  // Logged out: nothing is asked and no page is shown.
  loggedIn = false;
  asked.clear();
  page.Request();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(page.PageLabel()->text(), "No page to display");
}

TEST_F(CCPages, OnlyAnothersChallengeIsJoinedAndARefusalIsShown) {
  CCChallengesPage page(nullptr);
  bool changed = false;
  page.changed = [&] { changed = true; };
  pageCount = 3;
  page.Request();
  pendingChallenges("4#alice#0#1200#72#0#0#168#0#0#1# #");
  ASSERT_EQ(page.List()->topLevelItemCount(), 1);
  EXPECT_FALSE(page.JoinButton()->isEnabled());  // the user's own, whatever the case
  page.JoinSelected();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "join 4"), 0);

  page.Page(CCPaging::kLast);
  EXPECT_EQ(page.Paging().page, 3);
  pendingChallenges("5#Bob#1#1500#24#0#0#0#0#0#0# #");
  EXPECT_EQ(page.List()->topLevelItem(0)->text(2), "Black");
  EXPECT_EQ(page.List()->topLevelItem(0)->text(4), "Unrated");
  EXPECT_TRUE(page.JoinButton()->isEnabled());
  joinAnswer = "-6#";
  asked.clear();
  page.JoinSelected();
  // The only row of page 3 was taken: page 2 is asked for next.
  EXPECT_EQ(asked, (std::vector<std::string>{"join 5", "challenges 2 correspondancegames.id",
                                             "pages ccchallanges"}));
  EXPECT_TRUE(changed);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("rating"), std::string::npos);
}

TEST_F(CCPages, CreateCCGameSendsTheStoredChoicesAndShowsTheHostsAnswer) {
  const std::filesystem::path ini =
      std::filesystem::temp_directory_path() / ("qv_cc_create_" + std::to_string(::getpid()));
  std::filesystem::remove(ini);
  {
    CreateCCGameWindow window(nullptr, ini.string());
    // No stored choices: the defaults are written.
    EXPECT_EQ(GetProfileString(ini.string(), "onlineroom", "default_ccchallenge", ""),
              "1 0 3 7 0 3000");
  }
  WriteProfileString(ini.string(), "onlineroom", "default_ccchallenge", "0 1 5 2 2500 1000");
  CreateCCGameWindow window(nullptr, ini.string());
  const CCChallengeChoices c = window.Choices();
  EXPECT_EQ(c.rated, 0);
  EXPECT_EQ(c.colour, 1);
  EXPECT_EQ(c.timePerMove, 5);
  EXPECT_EQ(c.minRating, 0);  // a minimum above the maximum falls to 0
  EXPECT_EQ(c.maxRating, 1000);
  window.SetOpponent("Bob");
  EXPECT_EQ(window.SendButton()->text(), "Send CC Challenge");
  createAnswer = "-25#";
  window.Send();
  EXPECT_EQ(asked.back(), "create Bob 0 1 5 2 0 1000");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("too many"), std::string::npos);
  EXPECT_EQ(window.Opponent(), "Bob");  // refused: still addressed to Bob
  createAnswer = "1765000000#1#13#";
  window.Send();
  EXPECT_EQ(window.Opponent(), "");
  EXPECT_EQ(window.SendButton()->text(), "Create CC Game");
  std::filesystem::remove(ini);
}

}  // namespace
}  // namespace qv
