#include "community/ui/private_chat_windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "community/private_chat_table.h"
#include "community/ui/chat_lines_model.h"
#include "community/ui/community_front.h"
#include "community/ui/player_list.h"

namespace qv {
namespace {

struct Sent {
  std::uint16_t id;
  int kind;
  std::string text;
  bool operator==(const Sent&) const = default;
};

// A lobby of a few players on a fake front, with a clock the test turns and
// the private lines, toasts and sounds it records.
class PrivateChats : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("qv_privchat_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Data");
    CreateAppState(root_.string());
    CommunityFront& front = TheCommunityFront();
    front = CommunityFront{};
    front.connectionState = [] { return 2; };
    front.ownUserName = [] { return std::string("Me"); };
    front.tickCount = [this] { return now; };
    front.isPlayerConnected = [this](std::uint16_t id) { return ids.count(id) != 0; };
    front.findPlayerId = [this](const std::string& name, const std::string&) {
      for (const auto& [id, n] : ids)
        if (n == name) return id;
      return kNoChatPeer;
    };
    front.sendPrivateChat = [this](std::uint16_t id, int kind, const std::string& text) {
      sent.push_back({id, kind, text});
    };
    front.isIgnored = [this](const std::string& name, const std::string&) {
      return ignored.count(name) != 0;
    };
    front.isFriend = [](const std::string&, const std::string&) { return false; };
    front.playSound = [this](CommunitySound sound) { sounds.push_back(sound); };
    front.showToast = [this](const std::string& text, int ms) { toasts.emplace_back(text, ms); };
    ResetPrivateChats(nullptr, false);
  }
  void TearDown() override {
    CloseAllChatWindows();
    DestroyPlayerList();
    TheCommunityFront() = CommunityFront{};
    std::filesystem::remove_all(root_);
  }

  static std::vector<std::string> Texts(PrivateChatWindow* window) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < window->Lines()->Lines().size(); ++i)
      texts.push_back(window->Lines()->Lines().at(i).text);
    return texts;
  }

  // Runs the typing timer's steps from now to until, 100 ms apart.
  void TickTo(PrivateChatWindow* window, std::int64_t until) {
    for (; now < until; now += kTypingTickMs)
      window->TypingStep();
  }

  std::filesystem::path root_;
  std::int64_t now = 100000;
  std::map<std::uint16_t, std::string> ids{{3, "Ann"}, {4, "Bo"}, {9, "Troll"}};
  std::set<std::string> ignored{"Troll"};
  std::vector<Sent> sent;
  std::vector<CommunitySound> sounds;
  std::vector<std::pair<std::string, int>> toasts;
};

TEST_F(PrivateChats, ATellOpensTheWindowOnceWithTheSound) {
  DeliverPrivateTell(3, "Ann", "", "hi there", false);
  PrivateChatWindow* window = PrivateChatWindowOf(3);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Ann");
  EXPECT_EQ(Texts(window), std::vector<std::string>{"Ann : hi there"});
  DeliverPrivateTell(3, "Ann", "", "still here", false);
  EXPECT_EQ(PrivateChatWindowCount(), 1);
  EXPECT_EQ(sounds, std::vector<CommunitySound>{CommunitySound::kChatTell});
  // Opening it again from the Player List only shows it: no sound, nothing lost.
  window->hide();
  EXPECT_EQ(OpenPrivateChat(3, "Ann", "", false), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(Texts(window).size(), 2U);
  EXPECT_EQ(sounds.size(), 1U);
}

// The user opens a window to talk in it: typing goes to its input, also
// when the window was open already behind others. A peer's tell opens one
// without taking the typing from where the user is.
TEST_F(PrivateChats, TheUserTypesInTheWindowHeOpensATellLeavesHisTyping) {
  QWidget elsewhere;
  auto* edit = new QLineEdit(&elsewhere);
  const auto typeElsewhere = [&] {
    elsewhere.show();
    elsewhere.activateWindow();
    edit->setFocus();
    QCoreApplication::processEvents();
  };
  typeElsewhere();
  ASSERT_TRUE(edit->hasFocus());

  DeliverPrivateTell(3, "Ann", "", "hi there", false);
  QCoreApplication::processEvents();
  PrivateChatWindow* window = PrivateChatWindowOf(3);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(elsewhere.focusWidget(), edit);

  for (const bool wasOpen : {true, false}) {
    SCOPED_TRACE(wasOpen ? "open behind" : "hidden");
    if (!wasOpen) window->hide();
    typeElsewhere();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(OpenPrivateChat(3, "Ann", "", false), window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Input()->hasFocus());
    EXPECT_FALSE(edit->hasFocus());
  }
}

TEST_F(PrivateChats, IgnoredTellIsAnsweredOnceAndOpensNothing) {
  DeliverPrivateTell(9, "Troll", "", "buy gold", false);
  EXPECT_EQ(PrivateChatWindowCount(), 0);
  EXPECT_EQ(sent, (std::vector<Sent>{{9, 2, kMessageIgnoredText}}));
  // Text he sends as an information line gets past the ignore neither
  // shown nor answered.
  DeliverPrivateTell(9, "Troll", "", "buy gold, as information", true);
  EXPECT_EQ(PrivateChatWindowCount(), 0);
  EXPECT_EQ(sent.size(), 1U);
  // His own ignore answer is shown and never answered, so two players who
  // ignore each other answer each tell once and stop.
  DeliverPrivateTell(9, "Troll", "", kMessageIgnoredText, true);
  EXPECT_EQ(sent.size(), 1U);
  ASSERT_NE(PrivateChatWindowOf(9), nullptr);
  EXPECT_EQ(Texts(PrivateChatWindowOf(9)).size(), 1U);
  EXPECT_TRUE(sounds.size() == 1U);
}

TEST_F(PrivateChats, TypingMarkersBothWays) {
  // A marker from a player without a window opens nothing and is silent.
  DeliverPrivateTell(3, "Ann", "", kTypingMarkerText, true);
  EXPECT_EQ(PrivateChatWindowCount(), 0);
  EXPECT_TRUE(sounds.empty());

  PrivateChatWindow* window = OpenPrivateChat(3, "Ann", "", false);
  ASSERT_NE(window, nullptr);
  window->hide();
  DeliverPrivateTell(3, "Ann", "", kTypingMarkerText, true);
  EXPECT_FALSE(window->isVisible());  // delivered, not brought up
  EXPECT_EQ(window->TypingLabel()->text(), "Ann is typing");
  EXPECT_TRUE(Texts(window).empty());
  // The label stays 5 s after the last marker, then empties.
  const std::int64_t seen = now;
  TickTo(window, seen + 5000);
  EXPECT_EQ(window->TypingLabel()->text(), "Ann is typing");
  TickTo(window, seen + 5200);
  EXPECT_TRUE(window->TypingLabel()->text().isEmpty());
  // A real line clears it at the next step.
  DeliverPrivateTell(3, "Ann", "", kTypingMarkerText, true);
  DeliverPrivateTell(3, "Ann", "", "done", false);
  TickTo(window, now + 100);
  EXPECT_TRUE(window->TypingLabel()->text().isEmpty());

  // Typing for ten seconds sends a marker about every 4.1 s: three at most.
  // Once the user stops, the text typed since the last marker sends one
  // more at most, and an unchanged text none after it.
  sent.clear();
  std::string typed;
  for (const std::int64_t end = now + 10000; now < end; now += kTypingTickMs) {
    typed += 'x';
    window->Input()->setText(QString::fromStdString(typed));
    window->TypingStep();
  }
  EXPECT_GE(sent.size(), 2U);
  EXPECT_LE(sent.size(), 3U);
  for (const Sent& s : sent)
    EXPECT_EQ(s, (Sent{3, 2, kTypingMarkerText}));
  const std::size_t markers = sent.size();
  TickTo(window, now + 5000);
  EXPECT_LE(sent.size(), markers + 1);
  const std::size_t settled = sent.size();
  TickTo(window, now + 10000);
  EXPECT_EQ(sent.size(), settled);
}

TEST_F(PrivateChats, LinesGoToTheConnectedPeerOnly) {
  PrivateChatWindow* window = OpenPrivateChat(4, "Bo", "", false);
  ASSERT_NE(window, nullptr);
  window->Input()->setText("hello Bo");
  window->SendInput();
  EXPECT_EQ(sent, (std::vector<Sent>{{4, 1, "hello Bo"}}));
  EXPECT_EQ(Texts(window), std::vector<std::string>{"Me : hello Bo"});
  // Bo left: the line is neither sent nor shown, and the input is cleared.
  ids.erase(4);
  OnPrivatePeerLeft(4);
  window->Input()->setText("are you there");
  window->SendInput();
  EXPECT_EQ(sent.size(), 1U);
  EXPECT_TRUE(window->Input()->text().isEmpty());
  EXPECT_EQ(Texts(window).back(), kPeerLeftText);
  window->TypingStep();
  EXPECT_EQ(sent.size(), 1U);
  // He is back under id 14: the same window, his conversation in it.
  ids[14] = "Bo";
  DeliverPrivateTell(14, "Bo", "", "back", false);
  EXPECT_EQ(PrivateChatWindowOf(14), window);
  EXPECT_EQ(Texts(window).size(), 3U);
  now += 6000;  // past the repeat filter of the first line
  window->Input()->setText("welcome back");
  window->SendInput();
  EXPECT_EQ(sent.back(), (Sent{14, 1, "welcome back"}));
  // An initial text is sent as if typed.
  OpenPrivateChat(14, "Bo", "", false, "one more");
  EXPECT_EQ(sent.back(), (Sent{14, 1, "one more"}));
}

TEST_F(PrivateChats, The129thPeerTakesALeaversWindowElseIsRefused) {
  for (std::uint16_t id = 100; id < 100 + kPrivateChatSlots; ++id) {
    ids[id] = "p" + std::to_string(id);
    ASSERT_NE(OpenPrivateChat(id, ids[id], "", false), nullptr);
  }
  ids[900] = "late";
  EXPECT_EQ(OpenPrivateChat(900, "late", "", false), nullptr);
  DeliverPrivateTell(900, "late", "", "hello?", false);
  EXPECT_EQ(PrivateChatWindowOf(900), nullptr);
  EXPECT_EQ(PrivateChatWindowCount(), kPrivateChatSlots);
  // Peer 150 leaves: the newcomer gets that window, emptied and renamed.
  PrivateChatWindow* reused = PrivateChatWindowOf(150);
  DeliverPrivateTell(150, "p150", "", "bye", false);
  ids.erase(150);
  DeliverPrivateTell(900, "late", "", "hello?", false);
  EXPECT_EQ(PrivateChatWindowOf(900), reused);
  EXPECT_EQ(reused->windowTitle(), "late");
  EXPECT_EQ(Texts(reused), std::vector<std::string>{"late : hello?"});
  EXPECT_EQ(PrivateChatWindowCount(), kPrivateChatSlots);
}

TEST_F(PrivateChats, FriendArrivalIsAnnouncedOncePerStay) {
  std::vector<LobbyPlayer> players;
  auto add = [&players](std::uint16_t id, const std::string& name, std::int32_t flags) {
    LobbyPlayer player;
    player.id = id;
    player.key.name = name;
    player.key.flags = flags;
    players.push_back(player);
  };
  TheCommunityFront().lobbyPlayers = [&players] { return players; };
  CreatePlayerList(nullptr, false);
  PlayerListWindow* list = ThePlayerList();
  ASSERT_NE(list, nullptr);
  add(3, "Ann", kPlayerRowFriend);
  add(4, "Bo", 0);
  list->RefreshPlayers();
  list->OnPlayerArrived(4);
  list->OnPlayerArrived(3);
  list->OnPlayerArrived(3);
  EXPECT_EQ(toasts, (std::vector<std::pair<std::string, int>>{{"Ann is here", kFriendToastMs}}));
  EXPECT_EQ(sounds, std::vector<CommunitySound>{CommunitySound::kFriendArrived});
  list->OnPlayerLeft(3);
  list->OnPlayerArrived(3);
  EXPECT_EQ(toasts.size(), 2U);

  // The Player List's "Private chat" opens the window without a sound.
  QMenu* menu = list->PlayerMenu(PlayerPage::kOnline, 0, nullptr);
  ASSERT_NE(menu, nullptr);
  QAction* chat = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == "Private chat") chat = action;
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->isEnabled());
  chat->trigger();
  EXPECT_EQ(PrivateChatWindowCount(), 1);
  EXPECT_EQ(sounds.size(), 2U);
  delete menu;
}

}  // namespace
}  // namespace qv
