#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/users.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "competition/ui/game_windows.h"
#include "competition/ui/games_page.h"
#include "competition/ui/ladder_install.h"
#include "competition/ui/ladder_pages.h"
#include "competition/ui/tournament_install.h"
#include "competition/ui/tournament_pages.h"
#include "online/front/web_client.h"
#include "online/time_control.h"
#include "platform/profile_ini.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// A lobby of listed sessions, and what the windows asked of the front.
class CompetitionWindows : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qv_compui_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data");
    CreateAppState(root_.string());
    CompetitionFront& front = TheCompetitionFront();
    front = CompetitionFront{};
    front.listedSession = [this](std::int32_t id) -> std::optional<ListedSession> {
      auto it = lobby.find(id);
      if (it == lobby.end()) return std::nullopt;
      return it->second;
    };
    front.connectionState = [this] { return connectionState; };
    front.hasActiveOnlineGame = [this] { return activeGame; };
    front.startJoinRoom = [this](std::int32_t session, bool spectator,
                                 const std::string& password) {
      calls.push_back((spectator ? "watch " : "join ") + std::to_string(session) +
                      (password.empty() ? "" : " with " + password));
    };
    front.createGameSession = [this](const CreateSessionArgs& args) { created.push_back(args); };
    front.activeSessionPassword = [] { return std::string("Qx7pK2mWz9aLr4T"); };
    front.command = [this](int code) { calls.push_back("command " + std::to_string(code)); };
    front.lastCommandStatus = [] { return 1; };
    front.setStatus = [this](int state, int priority) {
      calls.push_back("status " + std::to_string(state) + " " + std::to_string(priority));
    };
    front.setPendingAction = [this](int action) {
      calls.push_back("pending " + std::to_string(action));
    };
    front.showMessage = [this](const std::string& text) { messages.push_back(text); };
    front.leaveOnlineGame = [this] { calls.push_back("leave"); };
    front.ownPlayer = [](std::string& name, std::string& address) {
      name = "Me";
      address = "10.0.0.1";
      return true;
    };
    front.setPlayerStats = [this](int a, int b, int c, int d) {
      calls.push_back("search " + std::to_string(a) + " " + std::to_string(b) + " " +
                      std::to_string(c) + " " + std::to_string(d));
    };
  }
  void TearDown() override {
    DestroyCompetitionList();
    DestroyCreateGameWindow();
    DestroyGetGameWindow();
    TheCompetitionFront() = CompetitionFront{};
    FreeAppState();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // A listed session: its lobby id, its own id 100 + id, a host.
  ListedSession& List(std::int32_t id, const char* host, std::uint32_t flags, int minutes = 5,
                      int bonus = 3) {
    ListedSession& listed = lobby[id];
    SessionRow& row = listed.row;
    row.sessionId = id;
    row.session = 100 + id;
    std::strcpy(row.hostName, host);
    std::strcpy(row.opponentName, " ");
    std::strcpy(row.hostAddress, "10.0.0.9");
    row.hostRating = 1500;
    row.flags = flags;
    row.minutes = minutes;
    row.bonus = bonus;
    row.hostPlaysWhite = 1;
    row.maxSpectators = 10;
    row.isPrivate = (flags & kSessionPrivate) != 0;
    return listed;
  }

  std::vector<std::string> Hosts(GamesPage* page) const {
    std::vector<std::string> hosts;
    for (int i = 0; i < page->RowCount(); ++i)
      hosts.push_back(page->RowAt(i).row.hostName);
    return hosts;
  }

  template <class W>
  static W* Control(QWidget* window, int id) {
    return window->findChild<W*>(QStringLiteral("control%1").arg(id));
  }

  std::string Stored(const char* key) const {
    return GetProfileString(UserIniPath(), "lanroom", key, "");
  }

  std::map<std::int32_t, ListedSession> lobby;
  int connectionState = 4;
  bool activeGame = false;
  std::vector<std::string> calls, messages;
  std::vector<CreateSessionArgs> created;

 private:
  std::filesystem::path root_;
};

TEST_F(CompetitionWindows, TheLanRoomsListShowsOneGamesTabAndCountsItsRows) {
  CompetitionListWindow* window = CreateCompetitionList(nullptr, false);
  ASSERT_EQ(window->Tabs()->count(), 1);
  EXPECT_EQ(window->Tabs()->tabText(0), "Games");
  EXPECT_FALSE(window->SelectTab(1));
  EXPECT_EQ(window->CurrentTab(), 0);

  List(1, "Ann", kKindFischer);
  ListedSession& busy = List(2, "Bob", kKindMinutesPerGame, 15, 0);
  std::strcpy(busy.row.opponentName, "Cy");
  busy.row.opponentRating = 1450;
  busy.inProgress = true;
  window->RefreshLists(kRefreshSessionAdded, 1);
  window->RefreshLists(kRefreshSessionAdded, 2);
  window->RefreshLists(kRefreshSessionAdded, 77);  // no longer listed: nothing
  EXPECT_EQ(Control<QLabel>(window, kInProgressLabel)->text(), "Games in Progress: 1");
  EXPECT_EQ(Control<QLabel>(window, kOpenGamesLabel)->text(), "Open Games: 1");
  // The first row added became the selected one; a waiting game can be joined.
  GamesPage* page = window->Games();
  ASSERT_EQ(page->SelectedRow(), 0);
  EXPECT_EQ(page->RowAt(0).row.hostName, std::string("Ann"));
  EXPECT_TRUE(page->JoinButton()->isEnabled());
  EXPECT_FALSE(page->WatchButton()->isEnabled());
  page->JoinButton()->click();
  EXPECT_EQ(calls, std::vector<std::string>{"join 101"});

  window->RefreshLists(kRefreshSessionRemoved, 1);
  EXPECT_EQ(Control<QLabel>(window, kOpenGamesLabel)->text(), "Open Games: 0");
  ASSERT_EQ(page->RowCount(), 1);
  page->SelectRow(0);
  EXPECT_FALSE(page->JoinButton()->isEnabled());
  EXPECT_TRUE(page->WatchButton()->isEnabled());
}

TEST_F(CompetitionWindows, RowsKeepTheirGroupsFirstWhicheverWayTheColumnSorts) {
  CompetitionListWindow* window = CreateCompetitionList(nullptr, false);
  GamesPage* page = window->Games();
  List(1, "Cleo", kKindFischer);
  ListedSession& full = List(2, "Abe", kKindFischer);
  full.row.opponentRating = 1400;  // no free seat
  std::strcpy(full.row.opponentName, "Zed");
  full.inProgress = true;
  List(3, "Bea", kKindFischer);
  for (int id : {1, 2, 3})
    window->RefreshLists(kRefreshSessionAdded, id);
  // Free seats first, then by host name.
  EXPECT_EQ(Hosts(page), (std::vector<std::string>{"Bea", "Cleo", "Abe"}));
  page->ClickColumn(0);  // the same column: descending
  EXPECT_EQ(page->Sort().ascending, 0);
  EXPECT_EQ(Hosts(page), (std::vector<std::string>{"Cleo", "Bea", "Abe"}));
  page->ClickColumn(1);  // another column keeps the direction
  EXPECT_EQ(page->Sort().column, 1);
  EXPECT_EQ(page->Sort().ascending, 0);
  // The list shows the rows in the same order.
  EXPECT_EQ(page->List()->topLevelItem(2)->text(0), "Abe");
  EXPECT_EQ(page->List()->topLevelItem(2)->text(2), "Zed");
}

TEST_F(CompetitionWindows, APrivateSessionWaitsForItsInvitationInEitherOrder) {
  CompetitionListWindow* window = CreateCompetitionList(nullptr, false);
  GamesPage* page = window->Games();
  List(1, "Pat", kKindFischer | kSessionPrivate);
  window->RefreshLists(kRefreshSessionAdded, 1);
  EXPECT_EQ(page->RowCount(), 0);
  EXPECT_EQ(page->HeldCount(), 1);
  window->RefreshLists(kRefreshInvitation, 101);
  EXPECT_EQ(page->RowCount(), 1);
  EXPECT_EQ(page->HeldCount(), 0);

  // The invitation first: the session shows as soon as it is listed.
  List(2, "Quin", kKindFischer | kSessionPrivate);
  window->RefreshLists(kRefreshInvitation, 102);
  window->RefreshLists(kRefreshSessionAdded, 2);
  EXPECT_EQ(page->RowCount(), 2);

  // A held private session that starts its game shows at its next update.
  List(3, "Rex", kKindFischer | kSessionPrivate);
  window->RefreshLists(kRefreshSessionAdded, 3);
  EXPECT_EQ(page->HeldCount(), 1);
  lobby[3].inProgress = true;
  window->RefreshLists(kRefreshSessionChanged, 3);
  EXPECT_EQ(page->HeldCount(), 0);
  EXPECT_EQ(page->RowCount(), 3);
}

TEST_F(CompetitionWindows, JoiningAPrivateSessionAsksForItsPasswordAndSendsWhatWasTyped) {
  CompetitionListWindow* window = CreateCompetitionList(nullptr, false);
  GamesPage* page = window->Games();
  List(1, "Pat", kKindFischer | kSessionPrivate);
  List(2, "Ann", kKindFischer);
  window->RefreshLists(kRefreshInvitation, 101);
  window->RefreshLists(kRefreshSessionAdded, 1);
  window->RefreshLists(kRefreshSessionAdded, 2);
  const auto rowOf = [&](const char* host) {
    for (int i = 0; i < page->RowCount(); ++i)
      if (page->RowAt(i).row.hostName == std::string(host)) return i;
    return -1;
  };
  const auto asked = [&] { return page->findChild<QInputDialog*>("joinPassword"); };

  // An open session joins at once, with no password.
  page->SelectRow(rowOf("Ann"));
  page->JoinButton()->click();
  EXPECT_EQ(asked(), nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"join 102"});

  // Cancelled: no join. Typed: the join carries at most 16 characters.
  struct Case {
    bool accept;
    const char* typed;
    const char* call;
  };
  for (const Case& c : {Case{false, "whatever", nullptr},
                        Case{true, "Qx7pK2mWz9aLr4T", "join 101 with Qx7pK2mWz9aLr4T"},
                        Case{true, "0123456789abcdefXYZ", "join 101 with 0123456789abcdef"}}) {
    calls.clear();
    page->SelectRow(rowOf("Pat"));
    page->JoinButton()->click();
    QInputDialog* box = asked();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(calls.empty());  // nothing until the user answers
    EXPECT_EQ(box->textEchoMode(), QLineEdit::Password);
    box->setTextValue(c.typed);
    if (c.accept)
      box->accept();
    else
      box->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    EXPECT_EQ(asked(), nullptr);
  }
}

// A session announced before the lobby knew all of it is listed once it
// changes: an open game shown, a ladder game held for the ladder's members.
TEST_F(CompetitionWindows, ASessionPassedOverWhenAnnouncedIsListedWhenItChanges) {
  CompetitionListWindow* window = CreateCompetitionList(nullptr, true);
  GamesPage* page = window->Games();
  window->RefreshLists(kRefreshSessionAdded, 1);  // nothing known of it yet
  window->RefreshLists(kRefreshSessionAdded, 2);
  EXPECT_EQ(page->RowCount(), 0);
  List(1, "Pat", kKindFischer);
  List(2, "Ann", kLadderGameFlags).row.competitionId = 7;
  window->RefreshLists(kRefreshSessionChanged, 1);
  window->RefreshLists(kRefreshSessionChanged, 2);
  ASSERT_EQ(page->RowCount(), 1);
  EXPECT_STREQ(page->RowAt(0).row.hostName, "Pat");
  ASSERT_EQ(page->HeldCount(), 1);
  EXPECT_STREQ(page->HeldAt(0).row.hostName, "Ann");
  // Changed again: still one row each.
  window->RefreshLists(kRefreshSessionChanged, 1);
  window->RefreshLists(kRefreshSessionChanged, 2);
  EXPECT_EQ(page->RowCount(), 1);
  EXPECT_EQ(page->HeldCount(), 1);
}

// The Games list's widths outlive the window, under the online room's
// section in the LAN room too; a stored text of another shape changes none.
TEST_F(CompetitionWindows, TheGamesListKeepsItsColumnWidthsBetweenWindows) {
  CompetitionListWindow* window = CreateCompetitionList(nullptr, false);
  const int widths[] = {91, 52, 93, 54, 75, 66};
  for (int c = 0; c < 6; ++c)
    window->Games()->List()->setColumnWidth(c, widths[c]);
  DestroyCompetitionList();
  EXPECT_EQ(GetProfileString(UserIniPath(), "onlineroom", "gamelist_tabs_width", ""),
            "6 91 52 93 54 75 66");
  EXPECT_EQ(Stored("gamelist_tabs_width"), "");

  window = CreateCompetitionList(nullptr, false);
  GamesPage* page = window->Games();
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(page->List()->columnWidth(c), widths[c]) << c;
  for (const char* text : {"5 10 10 10 10 10", "6 10 10 10 10 10", "6 10 10 10 10 10 x",
                           "6 10 10 10 10 10 -4", "6 10 10 10 10 10 99999", ""}) {
    page->RestoreColumnWidths(text);
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(page->List()->columnWidth(c), widths[c]) << text;
  }
}

// The session of a resumed game is joined once it is listed, but not by the
// player who made it again (it is that player's own session), nor while a
// join is already under way.
TEST_F(CompetitionWindows, AResumedGamesSessionIsJoinedOnlyByTheOtherPlayer) {
  struct Case {
    std::int32_t session;  // the session's own id, drawn at random
    std::int32_t active;
    int pending;
    bool joins;
  };
  for (const Case& c : {Case{105, -1, 0, true}, Case{-73, -1, 0, true}, Case{105, 105, 0, false},
                        Case{105, -1, 11, false}}) {
    CompetitionFront& front = TheCompetitionFront();
    front.resumePending = [] { return true; };
    front.storedResumeSession = [c] { return c.session; };
    front.activeSession = [c] { return c.active; };
    front.pendingCommand = [c] { return c.pending; };
    CompetitionListWindow* window = CreateCompetitionList(nullptr, false);
    calls.clear();
    List(5, "Ann", kKindFischer | kSessionPrivate).row.session = c.session;
    window->RefreshLists(kRefreshSessionAdded, 5);
    EXPECT_EQ(calls == std::vector<std::string>{"join " + std::to_string(c.session)}, c.joins)
        << c.session << " " << c.active << " " << c.pending;
    DestroyCompetitionList();
    lobby.clear();
  }
}

TEST_F(CompetitionWindows, GetGameJoinsTheGameItsSearchPicks) {
  CompetitionListWindow* list = CreateCompetitionList(nullptr, false);
  List(1, "Ann", kKindFischer | kSessionRated, 5, 3);  // Blitz, rated, host White
  ListedSession& black = List(2, "Bob", kKindFischer | kSessionRated, 5, 3);
  black.row.hostPlaysWhite = 0;  // the user gets White here
  List(3, "Me", kKindFischer | kSessionRated, 5, 3).row.hostAddress[0] = '\0';
  std::strcpy(lobby[3].row.hostAddress, "10.0.0.1");  // the user's own session
  for (int id : {1, 2, 3})
    list->RefreshLists(kRefreshSessionAdded, id);

  WriteProfileString(UserIniPath(), "lanroom", "default_getgame",
                     "0,1,1,0");  // Expert, Blitz, White
  GetGameWindow* get = CreateGetGameWindow(nullptr, false);
  Control<QPushButton>(get, kGetGameButton)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "join 102", "search 0 0 2 0"}));

  // Nothing fits a Standard game: the search is published and the prompt asks.
  calls.clear();
  get->SetType(2);
  Control<QPushButton>(get, kGetGameButton)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "status 8 1", "search 2 0 1 0"}));
}

TEST_F(CompetitionWindows, CreateGameOpensWithTheStoredChoicesOrWritesItsOwn) {
  CreateGameWindow* fresh = CreateCreateGameWindow(nullptr, false, 16);
  EXPECT_EQ(Stored("default_chall"), "0,4,5,3,0,10,0,0");
  EXPECT_TRUE(Control<QRadioButton>(fresh, kFischerButton)->isChecked());
  EXPECT_EQ(Control<QComboBox>(fresh, kGameModeList)->currentIndex(), 1);  // Training
  EXPECT_TRUE(Control<QRadioButton>(fresh, kGlobalGameButton)->isChecked());
  DestroyCreateGameWindow();

  WriteProfileString(UserIniPath(), "lanroom", "default_chall", "1,258,15,0,1,5,1,0");
  CreateGameWindow* window = CreateCreateGameWindow(nullptr, false, 16);
  EXPECT_TRUE(Control<QRadioButton>(window, kPrivateGameButton)->isChecked());
  EXPECT_EQ(Control<QComboBox>(window, kGameModeList)->currentIndex(), 0);  // Expert
  EXPECT_TRUE(Control<QRadioButton>(window, kMinutesGameButton)->isChecked());
  EXPECT_EQ(Control<QSpinBox>(window, kMinutesSpin)->value(), 15);
  EXPECT_EQ(Control<QComboBox>(window, kColourList)->currentIndex(), 1);
  EXPECT_EQ(Control<QSpinBox>(window, kSpectatorSpin)->value(), 5);
  EXPECT_EQ(Control<QComboBox>(window, kChatModeList)->currentIndex(), 1);
  EXPECT_EQ(Control<QComboBox>(window, kVariantList)->currentIndex(), 0);
  // Expert leaves no infinite or per-move time.
  EXPECT_FALSE(Control<QRadioButton>(window, kInfiniteButton)->isEnabled());
  EXPECT_FALSE(Control<QRadioButton>(window, kSecondsMoveButton)->isEnabled());

  // Teaching: no variant, no time controls, one more spectator allowed.
  window->SetMode(2);
  EXPECT_FALSE(Control<QComboBox>(window, kVariantList)->isEnabled());
  EXPECT_FALSE(Control<QRadioButton>(window, kFischerButton)->isEnabled());
  EXPECT_EQ(Control<QSpinBox>(window, kSpectatorSpin)->maximum(), 15);
  window->SetMode(0);
  EXPECT_EQ(Control<QSpinBox>(window, kSpectatorSpin)->maximum(), 14);
}

TEST_F(CompetitionWindows, CreateRefusesBadTimesWithTheirTextsAndCreatesGoodOnes) {
  const struct {
    const char* stored;
    const char* message;
  } refused[] = {
      {"0,2,0,0,0,10,0,0", "Base time must be between 1 and 999"},  // Minutes/Game, 0 minutes
      {"0,8,10,0,0,10,0,0", "Bonus time must be less than 999"},    // Moves/Minutes, 0 moves
  };
  for (const auto& c : refused) {
    WriteProfileString(UserIniPath(), "lanroom", "default_chall", c.stored);
    CreateGameWindow* window = CreateCreateGameWindow(nullptr, false, 16);
    messages.clear();
    Control<QPushButton>(window, kCreateButton)->click();
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.stored;
    DestroyCreateGameWindow();
  }
  EXPECT_TRUE(created.empty());

  WriteProfileString(UserIniPath(), "lanroom", "default_chall", "1,258,15,0,1,5,1,0");
  CreateGameWindow* window = CreateCreateGameWindow(nullptr, false, 16);
  // Below a lobby connection nothing is made.
  connectionState = 1;
  Control<QPushButton>(window, kCreateButton)->click();
  EXPECT_TRUE(created.empty());
  // With a game still going, the leave question comes first.
  connectionState = 4;
  activeGame = true;
  Control<QPushButton>(window, kCreateButton)->click();
  EXPECT_EQ(calls, (std::vector<std::string>{"status 3 1", "pending 0"}));
  EXPECT_TRUE(created.empty());
  activeGame = false;
  calls.clear();
  messages.clear();
  Control<QPushButton>(window, kCreateButton)->click();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].flags, kSessionRated | kKindMinutesPerGame);
  EXPECT_EQ(created[0].minutes, 15);
  EXPECT_EQ(created[0].hostPlaysWhite, 0);
  EXPECT_EQ(created[0].spectatorLimit, 5);
  EXPECT_TRUE(created[0].isPrivate);
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "command 9", "command 10"}));
  // The host is told the private session's secret to pass on.
  EXPECT_EQ(messages, std::vector<std::string>{"Password: Qx7pK2mWz9aLr4T"});
  EXPECT_FALSE(window->isEnabled());  // until the room enables it again
}

TEST_F(CompetitionWindows, GetGameKeepsItsWishesAndItsVariantList) {
  GetGameWindow* fresh = CreateGetGameWindow(nullptr, false);
  EXPECT_EQ(Stored("default_getgame"), "0,0,0,0");
  EXPECT_EQ(Control<QComboBox>(fresh, kColourList)->currentIndex(), 1);  // Black
  EXPECT_FALSE(Control<QComboBox>(fresh, kGetGameVariantList)->isEnabled());
  DestroyGetGameWindow();

  WriteProfileString(UserIniPath(), "lanroom", "default_getgame", "1,3,1,13");
  GetGameWindow* window = CreateGetGameWindow(nullptr, false);
  QComboBox* variants = Control<QComboBox>(window, kGetGameVariantList);
  EXPECT_EQ(Control<QComboBox>(window, kGameModeList)->currentIndex(), 1);
  EXPECT_EQ(Control<QComboBox>(window, kGetGameTypeList)->currentIndex(), 3);
  EXPECT_EQ(Control<QComboBox>(window, kColourList)->currentIndex(), 0);
  EXPECT_TRUE(variants->isEnabled());
  EXPECT_EQ(variants->currentText(), "Crazyhouse");
  EXPECT_EQ(window->Choice().variantType, 13);

  Control<QComboBox>(window, kGetGameTypeList)->setCurrentIndex(2);  // Standard
  EXPECT_EQ(variants->currentText(), "None");
  EXPECT_FALSE(variants->isEnabled());
  EXPECT_EQ(window->Choice().variantType, 0);
  window->SaveDefaults();
  EXPECT_EQ(Stored("default_getgame"), "1,2,1,0");
}

// The game the user joined is over and its row goes after the host's next
// game is listed: the list is not left without a selection, so the new
// game can be joined at once. Removing a row that is not selected keeps the
// selection where it is.
TEST_F(CompetitionWindows, ARemovedSelectedRowLeavesTheFirstRowSelected) {
  CompetitionListWindow* window = CreateCompetitionList(nullptr, false);
  GamesPage* page = window->Games();
  const auto selectedHost = [&] {
    const int row = page->SelectedRow();
    return row >= 0 ? std::string(page->RowAt(row).row.hostName) : std::string("none");
  };
  List(1, "Ann", kKindFischer);
  window->RefreshLists(kRefreshSessionAdded, 1);
  ASSERT_EQ(selectedHost(), "Ann");
  ListedSession& played = lobby[1];
  played.inProgress = true;
  played.row.opponentRating = 1400;
  std::strcpy(played.row.opponentName, "Bo");
  window->RefreshLists(kRefreshSessionChanged, 1);
  List(2, "Ann", kKindFischer);
  window->RefreshLists(kRefreshSessionAdded, 2);
  EXPECT_EQ(selectedHost(), "Ann");
  EXPECT_EQ(page->RowAt(page->SelectedRow()).row.sessionId, 1);

  window->RefreshLists(kRefreshSessionRemoved, 1);
  ASSERT_EQ(page->RowCount(), 1);
  EXPECT_EQ(page->SelectedRow(), 0);
  EXPECT_EQ(page->RowAt(0).row.sessionId, 2);
  EXPECT_TRUE(page->JoinButton()->isEnabled());

  List(3, "Cy", kKindFischer);
  window->RefreshLists(kRefreshSessionAdded, 3);
  window->RefreshLists(kRefreshSessionRemoved, 3);
  EXPECT_EQ(page->RowAt(page->SelectedRow()).row.sessionId, 2);
  window->RefreshLists(kRefreshSessionRemoved, 2);
  EXPECT_EQ(page->SelectedRow(), -1);
  EXPECT_FALSE(page->JoinButton()->isEnabled());
}

// The Player List's challenge offers the game the challenged player hosts
// (not one he only plays in) and selects its row, which OK then joins; a
// simultaneous exhibition whose rating range refuses the user is not
// offered and leaves the selection alone.
TEST_F(CompetitionWindows, AChallengedPlayersHostedGameIsOfferedUnlessItsSimulRefusesTheUser) {
  TheCompetitionFront().ownPlayerRecord = [](PlayerInfoRecord& own) {
    for (RatingEntry& entry : own.entries)
      entry.rating = 1500;
    return true;
  };
  CompetitionListWindow* window = CreateCompetitionList(nullptr, true);
  GamesPage* page = window->Games();
  List(1, "Ann", kKindFischer | kSessionRated);
  ListedSession& played = List(2, "Bo", kKindFischer);
  std::strcpy(played.row.opponentName, "Cy");
  played.row.opponentRating = 1400;
  ListedSession& refusing = List(3, "Dee", kKindFischer | kSessionRated | kSessionSimul);
  refusing.row.minRating = 1800;
  refusing.row.maxRating = 2200;
  ListedSession& admitting = List(4, "Eve", kKindFischer | kSessionRated | kSessionSimul);
  admitting.row.minRating = 1400;
  admitting.row.maxRating = 1600;
  for (std::int32_t id : {1, 2, 3, 4})
    window->RefreshLists(kRefreshSessionAdded, id);
  const std::map<std::string, std::uint16_t> ids = {
      {"Ann", 11}, {"Bo", 12}, {"Cy", 13}, {"Dee", 14}, {"Eve", 15}};
  const auto hostOf = [&ids](const SessionRow& row) {
    const auto it = ids.find(row.hostName);
    return it != ids.end() ? it->second : std::uint16_t{0xFFFF};
  };
  const struct {
    std::uint16_t player;
    std::int32_t offered;  // the offered row's session id, 0 none
  } cases[] = {{11, 1}, {13, 0}, {14, 0}, {15, 4}, {16, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.player);
    const std::int32_t before = page->SelectedSessionRow().sessionId;
    const ListedSession* offered = page->OfferGameHostedBy(k.player, hostOf);
    EXPECT_EQ(offered != nullptr ? offered->row.sessionId : 0, k.offered);
    EXPECT_EQ(page->SelectedSessionRow().sessionId, k.offered != 0 ? k.offered : before);
  }
  // Eve's game, offered last, is the row OK joins.
  calls.clear();
  page->JoinSelectedSessionRow(false);
  EXPECT_EQ(calls, std::vector<std::string>{"join 104"});
}

// The Ladder info window sees who is in the lobby through the front: a
// member there shows online and may be challenged; without a front, nobody.
TEST_F(CompetitionWindows, TheLadderWindowsAskTheFrontWhoIsInTheLobby) {
  InstallLadders();
  LadderWebRequests& r = TheLadderWebRequests();
  ASSERT_TRUE(r.lobbyState);
  TheCompetitionFront().playerLobbyState = nullptr;
  EXPECT_EQ(r.lobbyState("bob"), -1);
  TheCompetitionFront().playerLobbyState = [](const std::string& name) {
    return name == "bob" ? 0 : name == "dave" ? 1 : -1;
  };
  EXPECT_EQ(r.lobbyState("bob"), 0);
  EXPECT_EQ(r.lobbyState("dave"), 1);
  EXPECT_EQ(r.lobbyState("eve"), -1);
  TheCompetitionFront().playerLobbyState = nullptr;
  TheLadderWebRequests() = LadderWebRequests{};
}

// A ladder challenge from the Ladder info window: a waiting game of the
// ladder whose host may still be played is joined; otherwise a game is made
// and the challenge to the player armed first; a running game is left only
// after the leave question. The game a challenge makes is one the challenged
// player's own challenge back finds and joins without a password.
TEST_F(CompetitionWindows, ALadderChallengeTakesAWaitingGameOrMakesOne) {
  InstallLadders();
  CompetitionFront& front = TheCompetitionFront();
  front.challengePlayer = [this](const std::string& name) {
    calls.push_back("challenge " + name);
    return name != "gone";
  };
  LadderRecord ladder;
  ladder.id = 7;
  ladder.isMember = true;
  TheLadderList().RemoveAll();
  TheLadderList().Merge({ladder});
  const auto player = [](const char* name, std::int8_t first, std::int8_t second) {
    LadderPlayerEntry p;
    p.name = name;
    p.results[0] = first;
    p.results[1] = second;
    return p;
  };
  TheLadderList().FindById(7)->players = {player("bob", 0, 0), player("dave", 1, -3),
                                          player("eve", 2, 0), player("gone", 0, 0)};
  CompetitionListWindow* list = CreateCompetitionList(nullptr, true);
  const auto ladderGame = [&](std::int32_t id, const char* host, int ladderId,
                              std::uint32_t more = 0) {
    ListedSession& listed = List(id, host, kLadderGameFlags | more, 15, 0);
    listed.row.competitionId = ladderId;
    listed.row.players = 1;
    listed.row.maxPlayers = 2;
    list->RefreshLists(kRefreshSessionAdded, id);
  };
  ladderGame(1, "dave", 7);                  // two games played already
  ladderGame(2, "bob", 8);                   // another ladder
  ladderGame(4, "bob", 7, kSessionPrivate);  // for the player bob challenged
  ladderGame(3, "BOB", 7);
  LadderWebRequests& r = TheLadderWebRequests();
  ASSERT_TRUE(r.challenge && r.challengeAll);

  EXPECT_TRUE(r.challenge(7, "bob"));
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "join 103"}));
  calls.clear();
  EXPECT_TRUE(r.challengeAll(7));
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "join 103"}));
  EXPECT_TRUE(created.empty());

  // Eve hosts nothing: a game is made for her, challenge armed, with no
  // secret that only its host would know.
  calls.clear();
  messages.clear();
  EXPECT_TRUE(r.challenge(7, "eve"));
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "challenge eve"}));
  ASSERT_EQ(created.size(), 1u);
  EXPECT_FALSE(created[0].isPrivate);
  EXPECT_EQ(created[0].flags, kLadderGameFlags);
  EXPECT_EQ(created[0].competitionId, 7);
  EXPECT_EQ(created[0].maxPlayers, 2);
  EXPECT_EQ(created[0].minutes, 15);
  EXPECT_TRUE(messages.empty());
  // On Eve's side that game, listed as its host made it, is what her
  // challenge back to its host joins, with no password asked.
  ladderGame(6, "carol", 7, created[0].isPrivate ? kSessionPrivate : 0u);
  TheLadderList().FindById(7)->players.push_back(player("carol", 0, 0));
  calls.clear();
  EXPECT_TRUE(r.challenge(7, "carol"));
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "join 106"}));
  EXPECT_EQ(created.size(), 1u);
  lobby.erase(6);
  list->RefreshLists(kRefreshSessionRemoved, 6);
  // A player no longer in the lobby cannot be told: the game waits open.
  calls.clear();
  EXPECT_TRUE(r.challenge(7, "gone"));
  ASSERT_EQ(created.size(), 2u);
  EXPECT_FALSE(created[1].isPrivate);

  // With every seat taken, the challenge to all makes an open game.
  lobby[3].row.players = 2;
  list->RefreshLists(kRefreshSessionChanged, 3);
  calls.clear();
  EXPECT_TRUE(r.challengeAll(7));
  EXPECT_EQ(calls, std::vector<std::string>{"leave"});
  ASSERT_EQ(created.size(), 3u);
  EXPECT_FALSE(created[2].isPrivate);

  // A game in progress: the leave question, with what to repeat after yes.
  activeGame = true;
  calls.clear();
  EXPECT_FALSE(r.challenge(7, "eve"));
  EXPECT_FALSE(r.challengeAll(7));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"status 3 1", "pending 1280", "status 3 1", "pending 1024"}));
  EXPECT_EQ(created.size(), 3u);

  // A game listed before the lobby knew its host is found under the host's
  // name the lobby knows now, without waiting for a change of the session.
  activeGame = false;
  ladderGame(5, " ", 7);
  std::strcpy(lobby[5].row.hostName, "eve");
  calls.clear();
  EXPECT_TRUE(r.challenge(7, "eve"));
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "join 105"}));
  EXPECT_EQ(created.size(), 3u);

  // A session's own id is drawn at random: half of them are negative, and
  // such a game is joined all the same.
  lobby.erase(5);
  list->RefreshLists(kRefreshSessionRemoved, 5);
  List(9, "eve", kLadderGameFlags, 15, 0);
  lobby[9].row.session = -1957994498;
  lobby[9].row.competitionId = 7;
  lobby[9].row.players = 1;
  lobby[9].row.maxPlayers = 2;
  list->RefreshLists(kRefreshSessionAdded, 9);
  calls.clear();
  EXPECT_TRUE(r.challenge(7, "eve"));
  EXPECT_EQ(calls, (std::vector<std::string>{"leave", "join -1957994498"}));
  EXPECT_EQ(created.size(), 3u);
  TheLadderWebRequests() = LadderWebRequests{};
  TheLadderList().RemoveAll();
}

// A player chosen in the Player List makes the button send the challenge;
// closing the window withdraws it, and a hidden window forgets its target.
TEST_F(CompetitionWindows, AChallengeTargetTurnsCreateIntoSendChallengeUntilTheWindowCloses) {
  bool target = true;
  CompetitionFront& front = TheCompetitionFront();
  front.hasChallengeTarget = [&target] { return target; };
  front.clearChallengeTarget = [this, &target] {
    target = false;
    calls.push_back("forget");
  };
  front.withdrawChallenge = [this] { calls.push_back("withdraw"); };
  CreateGameWindow* window = CreateCreateGameWindow(nullptr, false, 16);
  QPushButton* button = Control<QPushButton>(window, kCreateButton);
  ShowWindowSlot(kCreateGameSlot, kShowShow);
  UpdateCreateGameButton();
  EXPECT_EQ(button->text().toStdString(), "Send Challenge");
  EXPECT_TRUE(calls.empty());

  // Sending creates the game the challenge names (the front sends it once the
  // game is the user's); the target stays for it.
  button->click();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "forget"), 0);
  EXPECT_TRUE(target);

  window->setEnabled(true);
  window->close();
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"withdraw", "forget"}));
  EXPECT_EQ(button->text().toStdString(), "Create Game");

  // Hidden, the window keeps no target, and withdraws nothing.
  calls.clear();
  target = true;
  ShowWindowSlot(kCreateGameSlot, kShowHide);
  UpdateCreateGameButton();
  EXPECT_EQ(calls, std::vector<std::string>{"forget"});
  EXPECT_EQ(button->text().toStdString(), "Create Game");
}

// After the user's last tournament game the host answers that nothing more
// is scheduled; in the tournament area the user is then asked whether to
// leave it, once. The watched match is emptied before that answer comes
// (once the result is sent, and before every question), so the question
// must not depend on it.
TEST_F(CompetitionWindows, TheLastTournamentGamesResultAsksOnceWhetherToLeaveTheArea) {
  UserRecord user{};
  std::strcpy(user.name.data(), "Carol");
  std::strcpy(user.onlineAccountName.data(), "CarolNet");
  SetUserRecord(&user);
  TheTournamentList().RemoveAll();
  TakeTournamentsReply("1000000#0#1#4#0#alice#0#0#2#0#5#2#1500#990000#1000#1400#8#2#1#1##");
  int area = 1;
  TheCompetitionFront().inTournamentArea = [&area] { return area; };
  // The web host: the next game is what the test says it is.
  std::mutex lock;
  std::string nextGame = "1000000#0#4#1#CarolNet#alice#2000#-20#0#0#4001#";
  std::vector<std::string> scripts;
  WebClient& web = TheWebClient();
  ASSERT_TRUE(web.SetHost("web.example:8443", "qv"));
  WebClientHooks hooks;
  hooks.connectionState = [] { return 4; };
  web.SetHooks(hooks);
  web.SetTransport([&](WebRequest& request, const WebEndpoint&, const WebTransportOptions&) {
    std::lock_guard<std::mutex> hold(lock);
    scripts.push_back(request.script);
    request.answer = request.script.find("getnextgame") != std::string::npos ? nextGame : "0#";
  });
  const auto answered = [&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (web.PendingCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
      web.PollRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  const auto asked = [&] {
    return std::count(calls.begin(), calls.end(), std::string("status 94 8"));
  };

  RequestNextTournamentGame();
  answered();
  ASSERT_EQ(TheScheduledMatch().tournamentId, 4);
  EXPECT_EQ(asked(), 0);
  // Asked again while it is played: the same game, no question.
  RequestNextTournamentGame();
  answered();
  EXPECT_EQ(asked(), 0);

  // The game is over: its result goes to the host, which then has nothing
  // more for the user.
  {
    std::lock_guard<std::mutex> hold(lock);
    nextGame = "1000000#0#0#";
  }
  ReportTournamentGame(4, 1, true);
  answered();
  answered();
  {
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_NE(scripts[2].find("sendtournamentresult"), std::string::npos) << scripts[2];
    EXPECT_NE(scripts[3].find("getnextgame"), std::string::npos) << scripts[3];
  }
  EXPECT_EQ(TheScheduledMatch().tournamentId, 0);
  EXPECT_EQ(asked(), 1);
  // Asked again later: still nothing, and no second question.
  RequestNextTournamentGame();
  answered();
  EXPECT_EQ(asked(), 1);

  web.ResetRequests();
  web.SetTransport(nullptr);
  web.SetHooks(WebClientHooks{});
  web.ClearHost();
}

// The scheduled tournament game, played in the tournament area: White makes
// its session; Black, once White's session is listed, joins it by the
// session's own id (the front looks a session up by that id, not by its
// room's lobby id), and never another session of the same host.
TEST_F(CompetitionWindows, TheScheduledTournamentGameIsMadeByWhiteAndJoinedByBlack) {
  constexpr std::uint32_t kTournamentGame = 0x902;
  // The host names players by their online accounts.
  UserRecord user{};
  std::strcpy(user.name.data(), "Carol");
  std::strcpy(user.onlineAccountName.data(), "CarolNet");
  SetUserRecord(&user);
  const std::string me = WebAccountName();
  ASSERT_EQ(me, "CarolNet");
  TheTournamentList().RemoveAll();
  TakeTournamentsReply("1000000#0#1#4#0#alice#0#0#2#0#5#2#1500#990000#1000#1400#8#2#1#1##");
  ASSERT_NE(TheTournamentList().FindById(4), nullptr);
  int area = 1;
  TheCompetitionFront().inTournamentArea = [&area] { return area; };
  CompetitionListWindow* list = CreateCompetitionList(nullptr, true);
  const auto hosted = [&](std::int32_t id, std::uint32_t flags, int tournament) {
    ListedSession& listed = List(id, "Alice", flags, 5, 0);
    listed.row.competitionId = tournament;
    listed.row.players = 1;
    listed.row.maxPlayers = 2;
    list->RefreshLists(kRefreshSessionAdded, id);
  };
  // Alice's other games: one of another tournament, one outside any.
  hosted(2, kTournamentGame, 5);
  hosted(3, 0x102, 0);
  const auto schedule = [](const std::string& white, const std::string& black) {
    ScheduledMatchState& m = TheScheduledMatch();
    m = ScheduledMatchState{};
    m.whiteName = white;
    m.blackName = black;
    m.opponentName = strcasecmp(white.c_str(), WebAccountName().c_str()) == 0 ? black : white;
    m.tournamentId = 4;
    m.round = 1;
    m.hostSessionKey = 4001;
    m.secondsToStart = -5;
  };

  // Black before White came: told so, joined, nothing joined yet.
  schedule("alice", me);
  JoinTournamentGame();
  EXPECT_TRUE(TheScheduledMatch().joined);
  EXPECT_TRUE(calls.empty()) << calls.front();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("not here yet"), std::string::npos) << messages[0];
  // White's session comes: the watch joins it, by its session id 101.
  hosted(1, kTournamentGame, 4);
  StepTournamentWatch();
  EXPECT_EQ(calls, std::vector<std::string>{"join 101"});
  // Asked from the menu once White's session is there, the same.
  calls.clear();
  schedule("alice", me);
  JoinTournamentGame();
  EXPECT_EQ(calls, std::vector<std::string>{"join 101"});
  EXPECT_TRUE(created.empty());
  // A session listed before the lobby knew its host is found under the
  // host's name the lobby knows now, without waiting for a change of it.
  lobby.erase(1);
  list->RefreshLists(kRefreshSessionRemoved, 1);
  hosted(6, kTournamentGame, 4);
  std::strcpy(lobby[6].row.hostName, " ");
  list->RefreshLists(kRefreshSessionChanged, 6);
  std::strcpy(lobby[6].row.hostName, "Alice");
  calls.clear();
  schedule("alice", me);
  JoinTournamentGame();
  EXPECT_EQ(calls, std::vector<std::string>{"join 106"});
  EXPECT_TRUE(created.empty());

  // White, asked outside the tournament area, goes there first; once the
  // folder changed he makes the tournament game's session, as its host and
  // White (there, where Black looks for it), and only once.
  TheCompetitionFront().enterTournamentArea = [this] {
    calls.push_back("to the area");
    return true;
  };
  area = 0;
  calls.clear();
  schedule(me, "bob");
  JoinTournamentGame();
  EXPECT_EQ(calls, std::vector<std::string>{"to the area"});
  EXPECT_FALSE(TheScheduledMatch().joined);
  EXPECT_TRUE(created.empty());
  area = 1;
  ContinueTournamentGameJoin();
  ContinueTournamentGameJoin();
  EXPECT_EQ(calls, std::vector<std::string>{"to the area"});
  EXPECT_TRUE(TheScheduledMatch().joined);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].flags, kTournamentGame);
  EXPECT_EQ(created[0].competitionId, 4);
  EXPECT_EQ(created[0].maxPlayers, 2);
  EXPECT_EQ(created[0].hostPlaysWhite, 1);
  EXPECT_EQ(created[0].minutes, TheTournamentList().FindById(4)->minutesPerGame);

  TheScheduledMatch() = ScheduledMatchState{};
  TheTournamentList().RemoveAll();
}

}  // namespace
}  // namespace qv
