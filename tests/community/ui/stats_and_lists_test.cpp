// The Online Stats and Variants Details windows, the Lobby List and the
// View List chooser over a fake community front.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "community/ui/community_front.h"
#include "community/ui/lobby_list_dialog.h"
#include "community/ui/private_chat_windows.h"
#include "community/ui/stats_windows.h"
#include "community/ui/view_list_dialog.h"

namespace qv {
namespace {

// Runs the stats, lobby and view-list windows against a fake front whose handlers read and write
// the fixture's own members. A test changes a member such as the lobby list, then calls the
// window's event method or opens the window, and checks the labels, button states and row order
// that follow. Calls the windows make back into the front are counted or logged, so a test can
// tell what was asked of it. The handlers hold a pointer to the fixture, so the global front has
// to be emptied before the fixture goes.
class StatsAndLists : public testing::Test {
 protected:
  void SetUp() override {
    CommunityFront& front = TheCommunityFront();
    front = CommunityFront{};
    front.connectionState = [] { return 4; };
    front.serviceMode = [this] { return service; };
    // Rows with id 1 count as the user's own: their chat and buddy buttons are expected off.
    front.ownPlayerId = [] { return std::uint16_t{1}; };
    // The two toggles only log the call. The fake keeps no friend or ignore list that a window
    // could read the result back from.
    front.toggleFriend = [this](const std::string& name, const std::string&) {
      toggled.push_back("friend " + name);
    };
    front.toggleIgnore = [this](const std::string& name, const std::string&) {
      toggled.push_back("ignore " + name);
    };
    front.lobbies = [this] { return lobbies; };
    // Matches an id in both lobby tests, where this lobby is expected to be selected when the
    // dialog opens.
    front.currentLobby = [] { return std::int32_t{12}; };
    front.inTournamentArea = [] { return false; };
    front.refreshLobbies = [this] { ++refreshes; };
    ResetPrivateChats(nullptr, false);
  }
  void TearDown() override {
    // The windows are closed while the front still has its handlers; only then is it replaced by
    // an empty one.
    CloseStatsWindows();
    CloseAllChatWindows();
    TheCommunityFront() = CommunityFront{};
  }

  // Builds a player whose five ratings all differ, so a field that shows the wrong category is
  // noticed. In the flags, 4 makes a friend and 1 an ignored player. Only one category and one
  // variant get results; the others stay at zero.
  static LobbyPlayer Row(std::uint16_t id, const std::string& name, int state, std::int32_t flags,
                         std::uint32_t points) {
    LobbyPlayer row;
    row.id = id;
    row.key.name = name;
    row.key.state = state;
    row.key.flags = flags;
    row.key.rewardPoints = points;
    row.key.ratings = {1500, 1600, 1700, 1800, 1900};
    row.key.hasRatings = true;
    row.stats.categories[1] = {4, 5, 6};
    // Each variant takes three results in a row, wins first, so index 36 is the wins of variant 12
    // and its row reads 7:0:0.
    row.stats.variantResults[3 * 12] = 7;  // Crazyhouse wins
    return row;
  }

  // Reads through the view's own model, so the texts come in the sorted order the user sees.
  static std::vector<std::string> Column(const QTreeView* view, int column) {
    std::vector<std::string> texts;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
      texts.push_back(model->index(row, column).data().toString().toStdString());
    return texts;
  }

  bool service = true;
  std::vector<std::string> toggled;
  std::vector<LobbyEntry> lobbies;
  int refreshes = 0;
};

TEST_F(StatsAndLists, StatsShowARowAndItsButtonsByWhoseItIs) {
  struct Case {
    bool service;
    LobbyPlayer row;
    // Null means the title is not checked for this case.
    const char* title;
    bool points;
    // The buddy value is also what the ignore button's enabled state is checked against.
    bool chat, buddy, details;
    const char* buddyText;
    const char* ignoreText;
  };
  const Case cases[] = {
      // the own row online: reward points and title, no player buttons
      {true, Row(1, "Me", 0, 0, 2310), "Almost Supreme Being", true, false, false, true,
       "Add to buddies", "Ignore"},
      // another player online, a friend
      {true, Row(5, "Ann", 1, 4, 21), nullptr, false, true, true, true, "Remove from buddies",
       "Ignore"},
      // an offline, ignored player: no chat, no details
      {true, Row(0xFFFF, "Troll", 6, 1, 0), nullptr, false, false, true, false, "Add to buddies",
       "Unignore"},
      // on a LAN there are no titles or points
      {false, Row(1, "Me", 0, 0, 2310), "N/A", false, false, false, true, "Add to buddies",
       "Ignore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.key.name + (c.service ? " service" : " lan"));
    // Set before the window is shown, because the front's serviceMode reads this member. The last
    // case repeats the first one's row, so only this flag accounts for the lost title and points.
    // Nothing is closed between cases, so leftovers of the row before would show up too.
    service = c.service;
    OnlineStatsWindow* window = ShowStatsWindow(nullptr, c.row);
    ASSERT_EQ(window, TheStatsWindow());
    EXPECT_EQ(window->Field("control5426")->text().toStdString(), c.row.key.name);
    if (c.title != nullptr) {
      EXPECT_EQ(window->Field("control5431")->text(), c.title);
    }
    // Asks whether the field would be visible with its window shown, so the answer doesn't depend
    // on the window being on screen.
    EXPECT_EQ(window->Field("control5432")->isVisibleTo(window), c.points);
    // The second of the five ratings. The next two lines check the one category that has results
    // and one that has none.
    EXPECT_EQ(window->Field("control5428")->text(), "1600");
    EXPECT_EQ(window->Field("control5439")->text(), "4:5:6");
    EXPECT_EQ(window->Field("control5438")->text(), "0:0:0");
    EXPECT_EQ(window->ChatButton()->isEnabled(), c.chat);
    EXPECT_EQ(window->BuddyButton()->isEnabled(), c.buddy);
    EXPECT_EQ(window->IgnoreButton()->isEnabled(), c.buddy);
    EXPECT_EQ(window->DetailsButton()->isEnabled(), c.details);
    EXPECT_EQ(window->BuddyButton()->text(), c.buddyText);
    EXPECT_EQ(window->IgnoreButton()->text(), c.ignoreText);
  }
}

TEST_F(StatsAndLists, StatsFollowThePlayerAndTheButtonsToggleHisLists) {
  OnlineStatsWindow* window = ShowStatsWindow(nullptr, Row(5, "Ann", 0, 0, 0));
  // Another player's update is not shown; the same name's is.
  window->UpdateRow(Row(6, "Bob", 1, 0, 0));
  EXPECT_EQ(window->Row().key.name, "Ann");
  // The name differs only in case and is still taken as the same player; state 3 reads as
  // "Viewing".
  window->UpdateRow(Row(5, "ANN", 3, 0, 0));
  EXPECT_EQ(window->Field("control5430")->text(), "Viewing");
  // He leaves: "Off-line" and the player buttons off.
  window->PlayerGone(9);
  EXPECT_TRUE(window->ChatButton()->isEnabled());
  window->PlayerGone(5);
  EXPECT_EQ(window->Field("control5430")->text(), kOfflineStatusText);
  EXPECT_FALSE(window->ChatButton()->isEnabled());
  EXPECT_FALSE(window->BuddyButton()->isEnabled());
  // A later update for the player who left brings his buttons back.
  window->UpdateRow(Row(5, "Ann", 0, 0, 0));
  EXPECT_TRUE(window->BuddyButton()->isEnabled());

  // Ignoring a friend takes him off the friends: one list at a time.
  window->ShowRow(Row(5, "Ann", 0, 4, 0));
  window->IgnoreButton()->click();
  // Only the ignore call is logged. The buddy label below changes back as well, but no separate
  // friend toggle is sent for it.
  EXPECT_EQ(toggled, std::vector<std::string>{"ignore Ann"});
  EXPECT_EQ(window->IgnoreButton()->text(), "Unignore");
  EXPECT_EQ(window->BuddyButton()->text(), "Add to buddies");
  window->BuddyButton()->click();
  EXPECT_EQ(window->BuddyButton()->text(), "Remove from buddies");
  EXPECT_EQ(window->IgnoreButton()->text(), "Ignore");
  // Chat opens his private window.
  TheCommunityFront().isPlayerConnected = [](std::uint16_t id) { return id == 5; };
  window->ChatButton()->click();
  EXPECT_NE(PrivateChatWindowOf(5), nullptr);
}

TEST_F(StatsAndLists, RatingsNotKnownYetShowBlankUntilTheyCome) {
  // A new account's record before its ladder rows: zeros that are no rating.
  LobbyPlayer fresh = Row(5, "Ann", 0, 0, 0);
  fresh.key.ratings = {0, 0, 0, 0, 0};
  fresh.key.hasRatings = false;
  OnlineStatsWindow* window = ShowStatsWindow(nullptr, fresh);
  // Listed in the order of the ratings array, since the texts collected below are compared with it
  // position by position.
  const char* ratingFields[] = {"control5427", "control5428", "control5429", "control5436",
                                "control5441"};
  for (const char* field : ratingFields) {
    SCOPED_TRACE(field);
    // Ends the test on a missing field, which lets the second loop use the same names without a
    // check.
    ASSERT_NE(window->Field(field), nullptr);
    EXPECT_EQ(window->Field(field)->text(), "");
  }
  // Her ratings come: every category shows, a 0 among known ones too.
  LobbyPlayer rated = fresh;
  rated.key.ratings = {1216, 0, 1250, 1200, 1180};
  // This flag decides between blank and shown, not the values: the 0 in second place must appear
  // as "0".
  rated.key.hasRatings = true;
  window->UpdateRow(rated);
  std::vector<std::string> shown;
  for (const char* field : ratingFields)
    shown.push_back(window->Field(field)->text().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"1216", "0", "1250", "1200", "1180"}));
}

TEST_F(StatsAndLists, VariantsDetailsFollowTheStatsWindow) {
  OnlineStatsWindow* window = ShowStatsWindow(nullptr, Row(5, "Ann", 0, 0, 0));
  window->DetailsButton()->click();
  VariantsDetailsWindow* details = TheVariantsWindow();
  ASSERT_NE(details, nullptr);
  // The model owns the tester, so both go together when the window is destroyed. In fatal mode an
  // inconsistent model stops the program at once.
  new QAbstractItemModelTester(details->List()->model(),
                               QAbstractItemModelTester::FailureReportingMode::Fatal,
                               details->List()->model());
  EXPECT_EQ(details->List()->model()->rowCount(), 16);
  // Sorted by name first; the W:D:L column sorts by the wins.
  const std::vector<std::string> names = Column(details->List(), 0);
  EXPECT_EQ(names.front(), "Balanced Bishops Shuffle");
  EXPECT_EQ(names.back(), "Three Checks");
  // The first click moves the sort to this column, the second turns its direction round.
  details->ClickColumn(1);
  details->ClickColumn(1);  // descending: the most wins first
  EXPECT_EQ(Column(details->List(), 0).front(), "Crazyhouse");
  EXPECT_EQ(Column(details->List(), 1).front(), "7:0:0");
  // A second click keeps the one window; another player updates it.
  window->DetailsButton()->click();
  EXPECT_EQ(TheVariantsWindow(), details);
  LobbyPlayer other = Row(6, "Bob", 0, 0, 0);
  // Clears the one result that isn't zero, so the top row must read 0:0:0 whichever variant it is.
  // The list has to pick this up without another click on the details button.
  other.stats.variantResults[3 * 12] = 0;
  ShowStatsWindow(nullptr, other);
  EXPECT_EQ(Column(details->List(), 1).front(), "0:0:0");
  // Closing the stats closes both.
  window->close();
  EXPECT_EQ(TheStatsWindow(), nullptr);
  EXPECT_EQ(TheVariantsWindow(), nullptr);
  // No event loop runs in this test, so deletes put off by the close are carried out here. The two
  // pointers above are already null before that.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(StatsAndLists, LobbyListSortsSelectsAndFollowsTheEvents) {
  // The third value is the player count and the fourth the capacity. The order goes by the count,
  // not by the share filled: Gamma with 9 of 100 comes before Alpha with 5 of 50. Arena's 30
  // players would put it on top if it were listed.
  lobbies = {{10, "Alpha", 5, 50, false},
             {11, "beta", 20, 40, false},
             {12, "Gamma", 9, 100, false},
             {13, "Arena", 30, 60, true}};  // the tournament area's: not listed
  LobbyListDialog dialog(nullptr);
  EXPECT_EQ(TheLobbyListDialog(), &dialog);
  // Declared after the dialog and so destroyed before it; it checks the model through every
  // insert, move and removal below.
  QAbstractItemModelTester tester(dialog.List()->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(refreshes, 1);
  // Fullest first, the current lobby selected.
  EXPECT_EQ(Column(dialog.List(), 0), (std::vector<std::string>{"beta", "Gamma", "Alpha"}));
  EXPECT_EQ(dialog.SelectedLobby(), 12);
  // "Players" again: emptiest first; then "Lobby name" keeps the direction.
  dialog.ClickColumn(1);
  EXPECT_EQ(Column(dialog.List(), 0), (std::vector<std::string>{"Alpha", "Gamma", "beta"}));
  dialog.ClickColumn(0);
  // Names sort without regard to case; by character code "beta" would come last.
  EXPECT_EQ(Column(dialog.List(), 0), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  dialog.ClickColumn(0);
  EXPECT_EQ(Column(dialog.List(), 0), (std::vector<std::string>{"Gamma", "beta", "Alpha"}));
  dialog.ClickColumn(1);  // by players, descending again
  // A new lobby goes in its place; a count change re-sorts; a closed one goes.
  lobbies.push_back({14, "Delta", 15, 30, false});
  // The event carries only an id, so the entry must be in the front's list before the call. An id
  // the front doesn't know adds no row.
  dialog.OnLobbyAdded(14);
  dialog.OnLobbyAdded(99);  // unknown to the service
  EXPECT_EQ(Column(dialog.List(), 0),
            (std::vector<std::string>{"beta", "Delta", "Gamma", "Alpha"}));
  // Alpha goes from 5 to 25 players and passes beta's 20.
  lobbies[0].players = 25;
  dialog.OnLobbyChanged(10);
  EXPECT_EQ(Column(dialog.List(), 0).front(), "Alpha");
  // The front's list still holds beta here, so the row goes by the id alone. An id that isn't
  // listed changes nothing.
  dialog.OnLobbyRemoved(11);
  dialog.OnLobbyRemoved(77);
  EXPECT_EQ(Column(dialog.List(), 0), (std::vector<std::string>{"Alpha", "Delta", "Gamma"}));
  // The selection stays with the lobby, not the row number: Gamma has moved from the second row to
  // the fourth and back to the third.
  EXPECT_EQ(dialog.SelectedLobby(), 12);
  dialog.List()->clearSelection();
  EXPECT_EQ(dialog.SelectedLobby(), -1);
}

TEST_F(StatsAndLists, LobbyListAnswersTheChosenIdOrMinusOne) {
  // Lobby 0 is a valid id, and 0 is also what a rejected QDialog normally returns, so "nothing
  // chosen" needs the separate answer -1.
  lobbies = {{0, "Zero", 5, 50, false}, {12, "Twelve", 9, 100, false}};
  struct Case {
    bool join;
    bool clear;
    int result;
  };
  for (const Case c : {Case{true, false, 12}, Case{true, true, -1}, Case{false, false, -1}}) {
    LobbyListDialog dialog(nullptr);
    if (c.clear) dialog.List()->clearSelection();
    // exec() blocks until the dialog ends, so the click is queued first and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&dialog, c] {
      if (c.join)
        dialog.JoinButton()->click();
      else
        dialog.reject();  // Escape: -1, never lobby 0
    });
    EXPECT_EQ(dialog.exec(), c.result);
  }
  // Each dialog was destroyed at the end of its pass, and the global pointer must not outlive it.
  EXPECT_EQ(TheLobbyListDialog(), nullptr);
}

TEST_F(StatsAndLists, ViewListFillsOnlyTheListKinds) {
  // Out of order, in mixed case and with one overlong name, to show that the list sorts without
  // regard to case and cuts an entry to kViewListEntryMax characters.
  TheCommunityFront().friendPlayers = [] {
    return PlayerNames{{"C", ""}, {"a", ""}, {"B", ""}, {std::string(40, 'x'), ""}};
  };
  // A name with an address is listed as both, joined by an underscore; the friends above have no
  // address and show the name alone.
  TheCommunityFront().ignoredPlayers = [] { return PlayerNames{{"Troll", "10.0.0.9"}}; };
  struct Case {
    int kind;
    const char* caption;
    int columns;
    bool action;
    bool close;
    std::vector<std::string> rows;
  };
  const std::string cut(kViewListEntryMax, 'x');
  // Kinds with no rows here must stay empty although the front has friends and ignored players to
  // offer. The last one, 42, is no known kind: it gets a general caption, no columns and both
  // buttons.
  const Case cases[] = {
      {kViewGame, "View Game", 6, true, false, {}},
      {kIgnorePlayer, "Ignore Player", 1, true, false, {}},
      {kUnignorePlayer, "Unignore Player", 1, true, false, {"Troll_10.0.0.9"}},
      {kGameViewers, "Game Viewers", 1, false, true, {}},
      {kRemoveBuddy, "Remove Buddy", 1, true, false, {"a", "B", "C", cut}},
      {kBuddies, "Buddies", 1, false, true, {"a", "B", "C", cut}},
      {kBuddiesConnected, "Buddies Currently Connected", 1, false, true, {}},
      {42, "View List", 0, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ViewListDialog dialog(nullptr, c.kind);
    EXPECT_EQ(dialog.windowTitle(), c.caption);
    EXPECT_EQ(dialog.List()->columnCount(), c.columns);
    EXPECT_EQ(dialog.ActionButton()->isVisibleTo(&dialog), c.action);
    EXPECT_EQ(dialog.CloseButton()->isVisibleTo(&dialog), c.close);
    std::vector<std::string> rows;
    for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
      rows.push_back(dialog.List()->topLevelItem(i)->text(0).toStdString());
    EXPECT_EQ(rows, c.rows);
    // The action does nothing: the dialog stays open.
    dialog.ActionButton()->click();
    // The result starts at 0, and QDialog's accept() would make it 1. The click is made in every
    // case, also where the button is hidden.
    EXPECT_EQ(dialog.result(), 0);
  }
}

}  // namespace
}  // namespace qv
