// The Player List's All Players page under offscreen Qt: the directory
// requests go to a fake front, and the replies come back through the online
// list cache as they do in the program.
#include "community/ui/all_players_page.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "community/online_list_cache.h"
#include "community/ui/community_front.h"
#include "community/ui/player_list.h"

namespace qv {
namespace {

using Paging = AllPlayersPage::Paging;

// Holds the window and a log of what it asks for. A request only adds a text to asked; no answer
// follows by itself, so each test hands the reply to the cache when it wants one. The cache then
// calls the notify hook, which makes the window refresh. This lets a test look at the page between
// a request and its reply.
class AllPlayersPageTest : public testing::Test {
 protected:
  void SetUp() override {
    // The front and the cache are shared by the whole process, so both are set afresh here and
    // cleared again in TearDown.
    CommunityFront& front = TheCommunityFront();
    front = CommunityFront{};
    front.connectionState = [this] { return connectionState; };
    front.ownUserName = [] { return std::string("me"); };
    front.lobbyPlayers = [] {
      LobbyPlayer online;
      // Upper case on purpose: the directory page calls this player "p03", and the two must still
      // match.
      online.key.name = "P03";
      return std::vector<LobbyPlayer>{online};
    };
    front.requestPlayersPage = [this](int page) {
      asked.push_back("page " + std::to_string(page));
    };
    front.requestPlayersPageCount = [this] { asked.push_back("count"); };
    front.searchPlayers = [this](const std::string& name) { asked.push_back("find " + name); };
    ListCacheHooks hooks;
    // The hook is in place before Open creates the window, so it has to cope with a null pointer,
    // and it passes on only notices for the player list's slot.
    hooks.notify = [this](int slot, int code) {
      if (slot == kPlayerListSlot && window) window->OnListCacheRefresh(code);
    };
    TheOnlineListCache().SetHooks(std::move(hooks));
    TheOnlineListCache().ClearPlayers();
  }
  void TearDown() override {
    // The window goes first, while the front and cache it uses are still set up. The hooks and
    // front functions capture this fixture, so they must be gone before it is destroyed.
    window.reset();
    TheOnlineListCache().SetHooks({});
    TheOnlineListCache().ClearPlayers();
    TheCommunityFront() = CommunityFront{};
  }
  // A directory page of players p<from>..p<from+count-1>, rated 1000 + 50 i.
  static std::string PageReply(int from, int count) {
    std::string reply;
    for (int i = from; i < from + count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "p%02d", i);
      // One record is number, name, an unvaried 0, title and rating. For i = 3 it reads
      // "103#p03#0#KN#1150#"; even players get a blank title.
      reply += std::to_string(100 + i) + "#" + name + "#0#" + (i % 2 ? "KN" : " ") + "#" +
               std::to_string(1000 + 50 * i) + "#";
    }
    return reply;
  }
  // Reads the displayed texts from top to bottom, so the result shows the current sort order as
  // well as the contents.
  static std::vector<std::string> Column(const QTreeView* view, int column) {
    std::vector<std::string> texts;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
      texts.push_back(model->index(row, column).data().toString().toStdString());
    return texts;
  }
  AllPlayersPage& Page() { return *window->AllPlayers(); }
  // Creating the window is enough to send the first requests, so replies and changes to
  // connectionState that should affect them must be arranged around this call.
  void Open() { window = std::make_unique<PlayerListWindow>(nullptr, true); }

  // The front reads this at each call. With 4 the page shows its paging and searches go out; with
  // 3 neither happens.
  int connectionState = 4;
  std::vector<std::string> asked;
  std::unique_ptr<PlayerListWindow> window;
};

TEST_F(AllPlayersPageTest, PagesThroughTheDirectoryAndGreysWhoIsNotInTheLobby) {
  Open();
  EXPECT_TRUE(window->Tabs()->isTabEnabled(1));
  // Both requests leave on opening, before the tab is selected.
  EXPECT_EQ(asked, (std::vector<std::string>{"page 1", "count"}));
  // Stays attached to the model for the rest of the test and aborts on any inconsistent row or
  // data change, including those the later replies cause.
  QAbstractItemModelTester tester(Page().Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(Page().PageLabel()->text(), "No page to display");
  EXPECT_FALSE(Page().PagingButton(Paging::kNext)->isEnabled());

  TheOnlineListCache().OnPlayersReply(1, PageReply(0, 10));
  TheOnlineListCache().OnPlayersPageCountReply(2, "4");
  EXPECT_EQ(Page().PageLabel()->text(), "Page 1 of 4");
  EXPECT_TRUE(Page().PagingButton(Paging::kNext)->isEnabled());
  ASSERT_EQ(Page().Model()->rowCount(), 10);
  EXPECT_EQ(Column(Page().View(), 2).front(), "p00");  // sorted by name
  EXPECT_EQ(Column(Page().View(), 0)[1], "KN");
  for (int row = 0; row < 10; ++row) {
    const QModelIndex index = Page().Model()->index(row, 4);
    const bool online = Page().Model()->Row(row).entry.name == "P03" ||
                        Page().Model()->Row(row).entry.name == "p03";
    EXPECT_EQ(index.data().toString(), online ? "Online" : "Offline");
    // Offline rows carry a colour of their own; an online row returns no value, which leaves the
    // view's normal text colour.
    EXPECT_EQ(index.data(Qt::ForegroundRole).isValid(), !online);
  }

  // The steps build on each other, each starting from the page the last one left. Moves past
  // either end keep the page and ask nothing: from page 4 of 4, both next and last are without
  // effect.
  struct Step {
    Paging step;
    int page;
    const char* asked;  // nullptr: nothing asked
  } steps[] = {
      {Paging::kPrevious, 1, nullptr}, {Paging::kNext, 2, "page 2"},
      {Paging::kLast, 4, "page 4"},    {Paging::kNext, 4, nullptr},
      {Paging::kLast, 4, nullptr},     {Paging::kPrevious, 3, "page 3"},
      {Paging::kFirst, 1, "page 1"},   {Paging::kFirst, 1, nullptr},
  };
  for (const Step& s : steps) {
    // Emptied before each click so that the comparison sees this step's request alone.
    asked.clear();
    Page().PagingButton(s.step)->click();
    EXPECT_EQ(Page().CurrentPage(), s.page);
    EXPECT_EQ(asked, s.asked ? std::vector<std::string>{s.asked} : std::vector<std::string>{});
  }
  EXPECT_EQ(Page().PageLabel()->text(), "Page 1 of 4");

  // The directory shrinks under the user: the page follows; a lost
  // connection shows no page.
  Page().PagingButton(Paging::kLast)->click();
  // The user stands on page 4 when the count drops to 2, so the page is pulled back to the new
  // last one.
  TheOnlineListCache().OnPlayersPageCountReply(3, "2");
  EXPECT_EQ(Page().PageLabel()->text(), "Page 2 of 2");
  connectionState = 3;
  // Changing connectionState tells the page nothing by itself; this reply makes it look again. The
  // count of 2 is then of no use, and the current page returns to 1.
  TheOnlineListCache().OnPlayersPageCountReply(4, "2");
  EXPECT_EQ(Page().PageLabel()->text(), "No page to display");
  EXPECT_FALSE(Page().PagingButton(Paging::kFirst)->isEnabled());
  EXPECT_EQ(Page().CurrentPage(), 1);
}

TEST_F(AllPlayersPageTest, ASearchShowsItsFindsUntilListAllPlayers) {
  Open();
  TheOnlineListCache().OnPlayersReply(1, PageReply(0, 10));
  TheOnlineListCache().OnPlayersPageCountReply(2, "4");
  asked.clear();
  Page().SearchField()->setText("p1");
  Page().FindButton()->click();
  EXPECT_EQ(asked, (std::vector<std::string>{"find p1"}));
  EXPECT_TRUE(Page().SearchMode());
  EXPECT_EQ(Page().FindButton()->text(), "List All Players");
  EXPECT_FALSE(Page().PagingButton(Paging::kNext)->isEnabled());
  // Finds arrive through the same call as a directory page. The page's search mode decides that
  // they are labelled as a number of players found.
  TheOnlineListCache().OnPlayersReply(3, PageReply(10, 2));
  EXPECT_EQ(Page().PageLabel()->text(), "2 players found.");
  EXPECT_EQ(Column(Page().View(), 2), (std::vector<std::string>{"p10", "p11"}));
  // The count keeps coming in the background; the finds stay.
  TheOnlineListCache().OnPlayersPageCountReply(4, "4");
  EXPECT_EQ(Page().PageLabel()->text(), "2 players found.");
  // An error reply to a search counts as no finds, so the two earlier ones do not linger in the
  // label.
  TheOnlineListCache().OnPlayersReply(5, "-23");
  EXPECT_EQ(Page().PageLabel()->text(), "0 players found.");

  asked.clear();
  // In search mode the same button leads back to the directory.
  Page().FindButton()->click();
  EXPECT_FALSE(Page().SearchMode());
  EXPECT_EQ(Page().FindButton()->text(), "Find Player");
  // The page count was kept during the search, so the label is right at once, before the rows of
  // page 1 have been sent again.
  EXPECT_EQ(Page().PageLabel()->text(), "Page 1 of 4");
  EXPECT_TRUE(Page().PagingButton(Paging::kNext)->isEnabled());
  EXPECT_EQ(asked, (std::vector<std::string>{"page 1"}));

  // No search before the service is there.
  connectionState = 3;
  asked.clear();
  // Called directly, so the refusal has to come from Search itself and not from the button.
  Page().Search("p1");
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(Page().SearchMode());
}

TEST_F(AllPlayersPageTest, HeaderClicksSortRatingsAsNumbers) {
  Open();
  // By name the ratings stand as 10000, 900, 1500, which is neither number order nor text order,
  // so each later sort must move rows.
  TheOnlineListCache().OnPlayersReply(1, "1#ann#0# #10000#2#bo#0# #900#3#cy#0# #1500#");
  window->Tabs()->setCurrentIndex(1);
  window->show();
  // The click below needs a laid-out header, so the tab is selected and the window shown first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTreeView* view = Page().View();
  EXPECT_EQ(Column(view, 3), (std::vector<std::string>{"10000", "900", "1500"}));
  QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {},
                    QPoint(view->header()->sectionViewportPosition(3) + 5, 5));
  EXPECT_EQ(Column(view, 3), (std::vector<std::string>{"900", "1500", "10000"}));
  // A second click on the same column reverses it. Sorted as text, "900" would come first here
  // instead of last.
  Page().ClickColumn(3);
  EXPECT_EQ(Column(view, 3), (std::vector<std::string>{"10000", "1500", "900"}));
}

TEST_F(AllPlayersPageTest, TheLanRoomAsksNothing) {
  // The false argument opens the window without the online service: the tab is off, and creating
  // the page sends neither of the usual first requests.
  window = std::make_unique<PlayerListWindow>(nullptr, false);
  EXPECT_FALSE(window->Tabs()->isTabEnabled(1));
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace qv
