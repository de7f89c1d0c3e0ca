#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "community/reward_levels.h"
#include "community/ui/chat_lines_model.h"
#include "community/ui/chat_windows.h"
#include "community/ui/clan_chat_window.h"
#include "community/ui/community_front.h"
#include "community/ui/lan_player_lists.h"
#include "community/ui/player_list.h"
#include "community/ui/stats_windows.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

// A lobby on a fake front: what the windows sent, a clock the test turns.
class CommunityWindows : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qv_commui_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data");
    CreateAppState(root_.string());
    CommunityFront& front = TheCommunityFront();
    front = CommunityFront{};
    front.connectionState = [this] { return connectionState; };
    front.inGameState = [this] { return inGameState; };
    front.serviceMode = [] { return false; };
    front.ownUserName = [] { return std::string("Me"); };
    front.sendGameChat = [this](const std::string& text) { gameLines.push_back(text); };
    front.sendLobbyChat = [this](const std::string& text) { lobbyLines.push_back(text); };
    front.tickCount = [this] { return now; };
    front.isIgnored = [](const std::string& name, const std::string&) { return name == "Troll"; };
    front.lobbyPlayers = [this] { return players; };
  }
  void TearDown() override {
    DestroyPlayerList();
    TheCommunityFront() = CommunityFront{};
    std::filesystem::remove_all(root_);
  }

  static std::vector<std::string> Texts(const ChatLinesModel& model) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < model.Lines().size(); ++i)
      texts.push_back(model.Lines().at(i).text);
    return texts;
  }

  static LobbyPlayer Player(std::uint16_t id, const std::string& name, std::int32_t flags,
                            std::int32_t state = 0) {
    LobbyPlayer player;
    player.id = id;
    player.key.name = name;
    player.key.flags = flags;
    player.key.state = state;
    return player;
  }

  static std::vector<std::string> Column(const QTreeView* view, int column) {
    std::vector<std::string> names;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
      names.push_back(model->index(row, column).data().toString().toStdString());
    return names;
  }

  std::filesystem::path root_;
  int connectionState = 4;
  int inGameState = 0;
  std::int64_t now = 100000;
  std::vector<std::string> gameLines;
  std::vector<std::string> lobbyLines;
  std::vector<LobbyPlayer> players;
};

TEST_F(CommunityWindows, ChatListDropsTheHundredOldestPastTheCap) {
  ChatLinesModel model;
  for (int i = 1; i <= 4990; ++i)
    model.Add("line " + std::to_string(i), ChatLineKind::kConversation);
  // Watched from near the cap on: the tester checks the whole model at each
  // change.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (int i = 4991; i <= 5000; ++i)
    model.Add("line " + std::to_string(i), ChatLineKind::kConversation);
  EXPECT_EQ(model.rowCount(), 5000);
  model.Add("line 5001", ChatLineKind::kInfo);
  ASSERT_EQ(model.rowCount(), 4901);
  EXPECT_EQ(model.index(0, 0).data().toString(), "line 101");
  EXPECT_EQ(model.index(4900, 0).data().toString(), "line 5001");
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

// The in-game window sends only during a session, under the send rules, and
// does not show its own line: it comes back through the session.
TEST_F(CommunityWindows, GameChatSendRulesReachTheSession) {
  GameChatWindow window(nullptr);
  QLineEdit* input = window.Input();
  EXPECT_EQ(input->maxLength(), 254);

  input->setText("hello");
  window.SendInput();
  EXPECT_TRUE(gameLines.empty());
  EXPECT_EQ(input->text(), "hello") << "no session: the text stays";

  inGameState = 2;
  struct Step {
    const char* typed;
    std::int64_t advanceMs;
    const char* sent;  // nullptr: nothing sent
    const char* inputAfter;
  };
  const Step steps[] = {
      {"  hello  ", 0, "hello", ""},
      {"  hello  ", 1000, nullptr, "  hello  "},  // the same text within 5 s
      {"  hello  ", 4100, "hello", ""},           // after 5 s it goes
      {"   ", 0, nullptr, ""},                    // blanks only: cleared, not sent
      {"#", 0, nullptr, "#"},                     // an empty emote stays
      {"# waves ", 0, "#waves", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    now += step.advanceMs;
    const std::size_t before = gameLines.size();
    input->setText(step.typed);
    window.SendInput();
    if (step.sent != nullptr) {
      ASSERT_EQ(gameLines.size(), before + 1);
      EXPECT_EQ(gameLines.back(), step.sent);
    } else {
      EXPECT_EQ(gameLines.size(), before);
    }
    EXPECT_EQ(input->text().toStdString(), step.inputAfter);
  }
  EXPECT_EQ(window.Lines()->rowCount(), 0);
}

TEST_F(CommunityWindows, GameChatShowsLinesAndMembers) {
  GameChatWindow window(nullptr);
  window.resize(400, 200);
  window.AddLine("#waves", "Ann", false);
  window.AddLine("Draw requested.", "", true);
  window.AddLine("hi", "Bob", false);
  EXPECT_EQ(Texts(*window.Lines()),
            (std::vector<std::string>{"Ann waves", "Draw requested.", "Bob : hi"}));
  EXPECT_EQ(window.Lines()->Lines().at(1).kind, ChatLineKind::kInfo);

  window.SetMembers({{"zed", false}, {"Troll", true}, {"amy", false}});
  QListWidget* members = window.Members();
  ASSERT_EQ(members->count(), 3);
  EXPECT_EQ(members->item(0)->text(), "Troll");
  EXPECT_EQ(members->item(2)->text(), "zed");
  EXPECT_NE(members->item(0)->foreground().color(), members->item(1)->foreground().color())
      << "an ignored member is greyed";

  window.SetSpectatorLabel(true);
  EXPECT_EQ(window.MembersLabel()->text(), "Students:");
  window.SetSpectatorLabel(false);
  EXPECT_EQ(window.MembersLabel()->text(), "Spectators:") << "the next game is not a lesson";
  window.ClearLists();
  EXPECT_EQ(window.Lines()->rowCount(), 0);
  EXPECT_EQ(members->count(), 0);
}

// A long line in a narrow window: several display lines, each continuation
// behind three blanks, nothing lost.
TEST_F(CommunityWindows, LongLineWrapsInANarrowWindow) {
  GameChatWindow window(nullptr);
  window.resize(400, 200);
  window.show();
  window.ChatList()->setFixedWidth(120);
  QApplication::processEvents();
  std::string text;
  for (int i = 0; text.size() < 254; ++i)
    text += "word" + std::to_string(i) + " ";
  text.resize(254);
  window.AddLine(text, "Ann", false);
  const std::vector<std::string> lines = Texts(*window.Lines());
  ASSERT_GT(lines.size(), 2u);
  std::string joined = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].substr(0, 3), "   ") << lines[i];
    joined += lines[i].substr(3);
  }
  EXPECT_EQ(joined, "Ann : " + text);
}

// The service's notices reach the chat windows at log-in, while they are
// still hidden: they wrap to the width the windows will show them in, not
// to a list the layout has not sized yet.
TEST_F(CommunityWindows, ALineTakenWhileHiddenWrapsToTheWindowsWidth) {
  const std::string notice = "Establishing connection, please wait!";
  GameChatWindow game(nullptr);
  LobbyChatWindow lobby(nullptr, true);
  for (ChatWindowBase* window :
       {static_cast<ChatWindowBase*>(&game), static_cast<ChatWindowBase*>(&lobby)}) {
    window->resize(600, 260);
    window->AddLine(notice, {}, true);
    EXPECT_EQ(Texts(*window->Lines()), std::vector<std::string>{notice})
        << window->windowTitle().toStdString();
  }
}

TEST_F(CommunityWindows, LobbyChatEchoesItsLineAndDropsIgnoredPlayers) {
  LobbyChatWindow window(nullptr, false);
  window.resize(400, 260);
  EXPECT_FALSE(window.Announcements()->isVisibleTo(&window)) << "no announcements on a LAN";

  connectionState = 0;
  window.Input()->setText("anyone?");
  window.SendInput();
  EXPECT_TRUE(lobbyLines.empty());
  EXPECT_EQ(window.Input()->text(), "anyone?");

  connectionState = 4;
  window.SendInput();
  EXPECT_EQ(lobbyLines, std::vector<std::string>{"anyone?"});
  EXPECT_TRUE(window.Input()->text().isEmpty());

  window.OnLobbyLine("Troll", "10.0.0.9", "spam", false);
  window.OnLobbyLine("Ann", "10.0.0.2", "yes", false);
  EXPECT_EQ(Texts(*window.Lines()), (std::vector<std::string>{"Me : anyone?", "Ann : yes"}));

  // The lobby and the game windows keep separate repeat filters.
  inGameState = 2;
  GameChatWindow game(nullptr);
  game.Input()->setText("anyone?");
  game.SendInput();
  EXPECT_EQ(gameLines, std::vector<std::string>{"anyone?"});
  window.Input()->setText("anyone?");
  window.SendInput();
  EXPECT_EQ(lobbyLines.size(), 1u) << "the same lobby line within 5 s";
}

// The clan chat: lines of the own clan open its window, other clans' lines
// go nowhere (the lobby shows none of them), a line typed goes out marked
// with the clan's id, and only connected members are listed.
TEST_F(CommunityWindows, ClanChatTakesTheOwnClansLinesOnly) {
  std::int32_t clan = -1;
  ClanChatSource& source = TheClanChatSource();
  source.ownClanId = [&clan] { return clan; };
  source.ownClanName = [] { return std::string("Rooks"); };
  source.ownClanMembers = [] { return std::vector<std::string>{"Ann", "Bo", "Cy"}; };
  TheCommunityFront().findPlayerId = [](const std::string& name, const std::string&) {
    return name == "Cy" ? std::uint16_t{0xFFFF} : std::uint16_t{7};
  };
  connectionState = 4;

  // Without a clan a clan line is still no lobby line, and opens nothing.
  EXPECT_TRUE(DeliverClanChatLine(nullptr, "Ann", "clanmessage 3 hi", false));
  EXPECT_EQ(TheClanChatWindow(), nullptr);
  EXPECT_FALSE(DeliverClanChatLine(nullptr, "Ann", "hello lobby", false));

  clan = 3;
  EXPECT_TRUE(DeliverClanChatLine(nullptr, "Ann", "clanmessage 4 not ours", false));
  EXPECT_EQ(TheClanChatWindow(), nullptr);
  EXPECT_TRUE(DeliverClanChatLine(nullptr, "Ann", "clanmessage 3 hi all", false));
  ClanChatWindow* window = TheClanChatWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Rooks");
  EXPECT_EQ(Texts(*window->Lines()), std::vector<std::string>{"Ann : hi all"});
  ASSERT_EQ(window->Members()->count(), 2);  // Cy is not connected
  EXPECT_EQ(window->Members()->item(0)->text(), "Ann");

  window->Input()->setText("hello");
  window->SendInput();
  EXPECT_EQ(lobbyLines, std::vector<std::string>{"clanmessage 3 hello"});
  EXPECT_EQ(Texts(*window->Lines()).back(), "Me : hello");

  // Leaving the clan empties the members; nothing more is sent.
  clan = -1;
  OpenClanChatWindow(nullptr, true);
  EXPECT_EQ(window->Members()->count(), 0);
  window->Input()->setText("still here?");
  window->SendInput();
  EXPECT_EQ(lobbyLines.size(), 1u);
  EXPECT_EQ(window->Input()->text(), "still here?");
  CloseClanChatWindow();
  source = ClanChatSource{};
}

// The divider keeps 30 pixels on either side whatever the stored ratio, and
// a fresh window starts with the ratio the last one saved.
TEST_F(CommunityWindows, DividerKeepsBothListsAndItsRatio) {
  const struct {
    const char* stored;
    bool paneAtMinimum;
    bool chatAtMinimum;
  } cases[] = {{"1000", true, false}, {"0.0001", false, true}, {"abc", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteProfileString(UserIniPath(), "onlineroom", "px_lobby_chat_ratio", c.stored);
    LobbyChatWindow window(nullptr, true);
    window.resize(400, 300);
    window.show();
    QApplication::processEvents();
    const QList<int> sizes = window.Divider()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GE(sizes[0], kAnnouncementPaneMin);
    EXPECT_GE(sizes[1], kAnnouncementPaneMin);
    if (c.paneAtMinimum) {
      EXPECT_EQ(sizes[0], kAnnouncementPaneMin);
    }
    if (c.chatAtMinimum) {
      EXPECT_EQ(sizes[1], kAnnouncementPaneMin);
    }
    EXPECT_GT(window.Ratio(), 0.0);
  }

  WriteProfileString(UserIniPath(), "onlineroom", "px_lobby_chat_ratio", "3.0");
  double saved = 0;
  {
    LobbyChatWindow window(nullptr, true);
    window.resize(400, 300);
    window.show();
    QApplication::processEvents();
    const QList<int> sizes = window.Divider()->sizes();
    EXPECT_NEAR(static_cast<double>(sizes[1]) / sizes[0], 3.0, 0.2);
    window.Divider()->setSizes({sizes[0] + sizes[1] - 100, 100});
    Q_EMIT window.Divider()->splitterMoved(sizes[0] + sizes[1] - 100, 1);
    saved = window.Ratio();
    window.SaveRatio();
  }
  EXPECT_LT(saved, 1.0);
  EXPECT_NEAR(ReadLobbyChatRatio(), saved, 1e-5);
}

TEST_F(CommunityWindows, PlayerListKeepsGroupsWhicheverWayItSorts) {
  players = {Player(1, "dave", 0),
             Player(2, "Bea", kPlayerRowFriend),
             Player(3, "carl", kPlayerRowIgnored),
             Player(4, "al", 0),
             Player(5, "zoe", kPlayerRowFriend, 1),
             Player(6, "Troll", kPlayerRowIgnored | kPlayerRowFriend)};
  PlayerListWindow window(nullptr, false);
  QAbstractItemModelTester rows(window.Model(PlayerPage::kOnline),
                                QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester sorted(window.Proxy(PlayerPage::kOnline),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  window.resize(400, 300);
  window.show();
  window.RefreshPlayers();
  QTreeView* view = window.View(PlayerPage::kOnline);

  EXPECT_EQ(Column(view, 1),
            (std::vector<std::string>{"Bea", "zoe", "al", "dave", "carl", "Troll"}));
  EXPECT_EQ(Column(view, 3)[1], "Playing");
  EXPECT_EQ(window.PlayersLabel()->text(), "Players Online: 6");
  EXPECT_EQ(window.BuddiesLabel()->text(), "Buddies Online: 3");

  // A click on the sort column turns it round; the groups stay.
  QHeaderView* header = view->header();
  const QPoint nameColumn(header->sectionViewportPosition(1) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameColumn);
  EXPECT_EQ(window.SortState(PlayerPage::kOnline).ascending, 0);
  EXPECT_EQ(Column(view, 1),
            (std::vector<std::string>{"zoe", "Bea", "dave", "al", "Troll", "carl"}));

  // Another column keeps the direction.
  window.ClickColumn(PlayerPage::kOnline, 3);
  EXPECT_EQ(window.SortState(PlayerPage::kOnline).column, 3);
  EXPECT_EQ(window.SortState(PlayerPage::kOnline).ascending, 0);
  const std::vector<std::string> byState = Column(view, 1);
  EXPECT_EQ(byState[0], "zoe") << "the playing friend first when descending";
  EXPECT_TRUE((byState[4] == "Troll" || byState[4] == "carl") &&
              (byState[5] == "Troll" || byState[5] == "carl"));

  // The Friends and Ignored pages take the rows with their marks.
  EXPECT_EQ(window.Model(PlayerPage::kFriends)->rowCount(), 3);
  EXPECT_EQ(window.Model(PlayerPage::kIgnored)->rowCount(), 2);
}

TEST_F(CommunityWindows, AllPlayersTabIsDisabledInTheLanRoom) {
  PlayerListWindow lan(nullptr, false);
  EXPECT_EQ(lan.Tabs()->count(), 4);
  EXPECT_EQ(lan.Tabs()->tabText(0), "Players");
  EXPECT_EQ(lan.Tabs()->tabText(1), "All Players");
  EXPECT_FALSE(lan.Tabs()->isTabEnabled(1));
  EXPECT_TRUE(lan.Tabs()->isTabEnabled(2));
  EXPECT_TRUE(lan.Tabs()->isTabEnabled(3));
  PlayerListWindow online(nullptr, true);
  EXPECT_EQ(online.Tabs()->tabText(0), "Online Players");
}

// The LAN lists in the user's ini file: a friend made ignored leaves the
// friend list in the same step, a name cannot forge a second entry, and the
// Player List pages follow the lists through the row menu.
TEST_F(CommunityWindows, LanFriendAndIgnoreLists) {
  const std::string ini = UserIniPath();
  {
    LanPlayerLists lists(ini);
    lists.ToggleFriend("Eve\nbuddy2=Mallory_1.2.3.4", "10.0.0.5");
    lists.ToggleFriend("Ann", "10.0.0.2");
    lists.ToggleFriend("Ann", "10.0.0.2");  // off again
    lists.ToggleFriend("Ann", "10.0.0.3");  // the same name elsewhere is another player
    lists.ToggleIgnore("Ann", "10.0.0.3");
    EXPECT_TRUE(lists.IsIgnored("Ann", "10.0.0.3"));
    EXPECT_FALSE(lists.IsFriend("Ann", "10.0.0.3")) << "an ignored player is never a friend";
    lists.ToggleFriend("Ann", "10.0.0.3");
    EXPECT_FALSE(lists.IsIgnored("Ann", "10.0.0.3")) << "a friend is never ignored";
  }
  LanPlayerLists reread(ini);
  EXPECT_EQ(reread.Friends(),
            (PlayerNames{{"Eve\nbuddy2=Mallory_1.2.3.4", "10.0.0.5"}, {"Ann", "10.0.0.3"}}));
  EXPECT_TRUE(reread.Ignored().empty());
  EXPECT_FALSE(reread.IsFriend("Mallory", "1.2.3.4"));
  EXPECT_EQ(GetProfileString(ini, "razava_buddies", "buddy2", "none"), "Ann_10.0.0.3");

  OpenLanPlayerLists(ini);
  CommunityFront& front = TheCommunityFront();
  front.friendPlayers = [] { return TheLanPlayerLists()->Friends(); };
  front.ignoredPlayers = [] { return TheLanPlayerLists()->Ignored(); };
  front.toggleFriend = [](const std::string& n, const std::string& a) {
    TheLanPlayerLists()->ToggleFriend(n, a);
  };
  front.toggleIgnore = [](const std::string& n, const std::string& a) {
    TheLanPlayerLists()->ToggleIgnore(n, a);
  };
  players = {Player(1, "Ann", kPlayerRowFriend), Player(2, "Bob", 0)};
  players[0].address = "10.0.0.3";
  players[1].address = "10.0.0.4";
  PlayerListWindow window(nullptr, false);
  window.RefreshPlayers();
  // Ann is online, Eve is listed but not there: an offline row.
  QTreeView* friends = window.View(PlayerPage::kFriends);
  EXPECT_EQ(Column(friends, 3), (std::vector<std::string>{"Idle", "Offline"}));

  // Bob's row menu ignores him.
  QTreeView* online = window.View(PlayerPage::kOnline);
  ASSERT_EQ(Column(online, 1), (std::vector<std::string>{"Ann", "Bob"}));
  std::unique_ptr<QMenu> menu(window.PlayerMenu(PlayerPage::kOnline, 1, nullptr));
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> texts;
  QAction* ignore = nullptr;
  for (QAction* action : menu->actions()) {
    texts.push_back(action->text().toStdString());
    if (action->text() == "Ignore Bob") ignore = action;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"View Profile for Bob", "Challenge Bob", "Ignore Bob",
                                             "Add Bob to Buddy List", "Private chat"}));
  ASSERT_NE(ignore, nullptr);
  ignore->trigger();
  EXPECT_TRUE(TheLanPlayerLists()->IsIgnored("Bob", "10.0.0.4"));
  EXPECT_EQ(Column(window.View(PlayerPage::kIgnored), 1), std::vector<std::string>{"Bob"});

  // The challenge goes to the row's player, and only while the front says
  // one can go.
  bool hosting = false;
  std::vector<std::uint16_t> challenged;
  front.canChallenge = [&hosting](std::uint16_t) { return hosting; };
  front.challengePlayer = [&challenged](std::uint16_t id) { challenged.push_back(id); };
  for (const bool host : {false, true}) {
    hosting = host;
    std::unique_ptr<QMenu> rowMenu(window.PlayerMenu(PlayerPage::kOnline, 0, nullptr));
    ASSERT_NE(rowMenu, nullptr);
    QAction* challenge = rowMenu->actions().value(1);
    ASSERT_NE(challenge, nullptr);
    ASSERT_EQ(challenge->text(), "Challenge Ann");
    EXPECT_EQ(challenge->isEnabled(), host);
    if (host) challenge->trigger();
  }
  EXPECT_EQ(challenged, std::vector<std::uint16_t>{1});
  front.canChallenge = nullptr;
  front.challengePlayer = nullptr;
  CloseLanPlayerLists();
}

// A player's listed game on the Player List: a game is watched or its
// challenge accepted, a lesson only joined; each item as the game allows, and
// a player without a listed game gets neither.
TEST_F(CommunityWindows, APlayersListedGameIsWatchedOrJoinedFromTheList) {
  players = {Player(1, "Ann", 0, 1), Player(2, "Bob", 0, 2), Player(3, "Cy", 0)};
  CommunityFront& front = TheCommunityFront();
  front.gameOfPlayer = [](const std::string& name) {
    PlayerListedGame game;
    game.found = name != "Cy";
    game.lesson = name == "Bob";
    game.canWatch = name == "Ann";
    game.canJoin = name == "Bob";
    return game;
  };
  std::vector<std::string> joined;
  front.joinGameOfPlayer = [&joined](const std::string& name, bool watch) {
    joined.push_back(name + (watch ? " watch" : " join"));
  };
  PlayerListWindow window(nullptr, false);
  window.RefreshPlayers();
  ASSERT_EQ(Column(window.View(PlayerPage::kOnline), 1),
            (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  struct Case {
    int row;
    std::vector<std::string> gameItems;  // after "Private chat", "+" when enabled
  };
  const Case cases[] = {
      {0, {"Watch the game+", "Accept challenge"}}, {1, {"Join Bob's lesson!+"}}, {2, {}}};
  for (const Case& c : cases) {
    std::unique_ptr<QMenu> menu(window.PlayerMenu(PlayerPage::kOnline, c.row, nullptr));
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    bool afterChat = false;
    for (QAction* action : menu->actions()) {
      if (afterChat) {
        items.push_back(action->text().toStdString() + (action->isEnabled() ? "+" : ""));
        if (action->isEnabled()) action->trigger();
      }
      afterChat = afterChat || action->text() == "Private chat";
    }
    EXPECT_EQ(items, c.gameItems) << c.row;
  }
  EXPECT_EQ(joined, (std::vector<std::string>{"Ann watch", "Bob join"}));
}

// A row activated (double-click or Enter): the own row shows its profile, a
// free player is challenged, and one starting or playing a game, offline or
// in an unknown state is left alone. In the tournament area no challenge
// goes: the user is told the area takes tournament games only.
TEST_F(CommunityWindows, AnActivatedRowChallengesAFreePlayerOutsideTheTournamentArea) {
  players = {Player(1, "Me", 0),     Player(2, "Ann", 0, 0), Player(3, "Bob", 0, 1),
             Player(4, "Cy", 0, 2),  Player(5, "Dee", 0, 3), Player(6, "Eve", 0, 5),
             Player(7, "Fay", 0, 6), Player(8, "Gus", 0, 7)};
  CommunityFront& front = TheCommunityFront();
  bool area = false;
  std::vector<std::uint16_t> challenged;
  std::vector<std::string> told;
  front.inTournamentArea = [&area] { return area; };
  front.challengePlayer = [&challenged](std::uint16_t id) { challenged.push_back(id); };
  front.showOnlineMessage = [&told](const std::string& text) { told.push_back(text); };
  PlayerListWindow window(nullptr, false);
  window.RefreshPlayers();
  QTreeView* online = window.View(PlayerPage::kOnline);
  const auto activateAll = [online] {
    for (int row = 0; row < online->model()->rowCount(); ++row)
      Q_EMIT online->activated(online->model()->index(row, 1));
  };
  activateAll();
  std::sort(challenged.begin(), challenged.end());
  EXPECT_EQ(challenged, (std::vector<std::uint16_t>{2, 5, 6}));
  EXPECT_TRUE(told.empty());
  ASSERT_NE(TheStatsWindow(), nullptr);
  EXPECT_EQ(TheStatsWindow()->Row().key.name, "Me");

  CloseStatsWindows();
  challenged.clear();
  area = true;
  activateAll();
  EXPECT_TRUE(challenged.empty());
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told.front(), kTournamentAreaChallengeText);
  EXPECT_NE(TheStatsWindow(), nullptr) << "the own profile shows in the area too";
  CloseStatsWindows();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The voice switch of the in-game chat: each switch tells the session's
// members in a line; without a microphone the voice is heard only; without
// a sound output it does not start and the user alone is told; hiding the
// window ends it.
TEST_F(CommunityWindows, VoiceSwitchTellsTheMembers) {
  bool on = false;
  bool microphone = false;
  bool speaker = false;
  CommunityFront& front = TheCommunityFront();
  front.voiceOn = [&on] { return on; };
  front.switchVoice = [&on, &microphone, &speaker](bool want) {
    on = want && speaker;
    return on && microphone;
  };
  inGameState = 2;
  GameChatWindow window(nullptr);
  window.resize(700, 300);
  window.show();
  ASSERT_TRUE(window.VoiceButton()->isEnabled());
  window.ToggleVoice();
  EXPECT_FALSE(window.VoiceButton()->isChecked());
  EXPECT_TRUE(gameLines.empty());
  ASSERT_EQ(window.Lines()->Lines().size(), 1u);
  EXPECT_EQ(window.Lines()->Lines().at(0).kind, ChatLineKind::kInfo);
  EXPECT_NE(window.Lines()->Lines().at(0).text.find("could not start"), std::string::npos);

  speaker = true;
  window.ToggleVoice();
  EXPECT_TRUE(window.VoiceButton()->isChecked());
  window.ToggleVoice();
  EXPECT_FALSE(window.VoiceButton()->isChecked());
  microphone = true;
  window.ToggleVoice();
  EXPECT_EQ(gameLines, (std::vector<std::string>{"#enabled voice chat (audio only)",
                                                 "#disabled voice chat", "#enabled voice chat"}));
  window.hide();
  EXPECT_FALSE(on);
  EXPECT_FALSE(window.VoiceButton()->isChecked());
  EXPECT_EQ(gameLines.size(), 3u);
}

}  // namespace
}  // namespace qv
