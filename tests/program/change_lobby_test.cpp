// Change Lobby in the online room of the running program: the Lobby List
// shows the folders beside the current one, fullest first, and sorts again
// when the service's counts change while it is open; the folder
// chosen there is joined only after the user's yes to leaving the current
// one, and a list cancelled or answered with the current folder asks
// nothing. The service is a fake behind the room's calls; the room, its
// menu and the dialog are the program's own.
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/room_ids.h"
#include "community/ui/community_front.h"
#include "community/ui/lobby_list_dialog.h"
#include "community/ui/player_list.h"
#include "competition/ui/cc_pages.h"
#include "competition/ui/clan_pages.h"
#include "competition/ui/ladder_pages.h"
#include "logged_in_online_room.h"
#include "online/net_menu_interface.h"
#include "online/ui/online_rooms.h"
#include "platform/qt/app_event.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using ChangeLobby = RunningProgram;

constexpr std::int32_t kCurrentFolder = 12;
constexpr std::int32_t kRatedFolder = 14;
constexpr int kLobbyChangedEvent = 1013;

TEST_F(ChangeLobby, TheChosenFolderIsJoinedOnlyAfterTheYes) {
  bool entered = false, enabled = false;
  std::vector<std::string> shown, resorted;
  std::vector<int> prompts;
  std::vector<std::int32_t> moves;
  std::int32_t toJoin = -1;
  int listsOpened = 0;
  ASSERT_TRUE(Run([&] {
    const CommunityFront savedFront = TheCommunityFront();
    test::LoggedInOnlineRoom room;
    OnlineRoomCalls& calls = room.Calls();
    calls.setStatus = [&](int state, int) {
      prompts.push_back(state);
      return true;
    };
    calls.requestRefresh = [](bool) {};
    calls.lobbyToJoin = [&] { return toJoin; };
    calls.setLobbyToJoin = [&](std::int32_t id) { toJoin = id; };
    calls.currentLobby = [] { return kCurrentFolder; };
    calls.changeLobby = [&] {
      moves.push_back(toJoin);
      toJoin = -1;
      return true;
    };
    CommunityFront& front = TheCommunityFront();
    int openPlayers = 5;
    front.lobbies = [&openPlayers] {
      return std::vector<LobbyEntry>{{kCurrentFolder, "Open play", openPlayers, 100, false},
                                     {kRatedFolder, "Rated play", 9, 100, false},
                                     {20, "Spring cup", 30, 50, true}};
    };
    front.currentLobby = [] { return kCurrentFolder; };
    front.inTournamentArea = [] { return false; };
    front.refreshLobbies = [] {};
    SwitchRoom(kRoomOnline);
    entered = CurrentRoomId() == kRoomOnline;
    enabled = IsMenuCommandEnabled(TheMainFrame(), kCommandChangeLobby) != 0;

    // The list answers with the folder the user picks (none: Cancel).
    closeDialogs = false;
    std::int32_t pick = kRatedFolder;
    QTimer picker;
    picker.setInterval(20);
    QObject::connect(&picker, &QTimer::timeout, [&] {
      LobbyListDialog* dialog = TheLobbyListDialog();
      if (dialog == nullptr || !dialog->isVisible()) return;
      ++listsOpened;
      const auto names = [dialog] {
        std::vector<std::string> listed;
        const QAbstractItemModel* rows = dialog->List()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
          listed.push_back(rows->index(row, 0).data().toString().toStdString());
        return listed;
      };
      if (shown.empty()) {
        shown = names();
        // The service's news of a count reaches the open list through the
        // session controller, and the list sorts again.
        openPlayers = 20;
        if (CNetMenuInterface* controller = TheNetMenu())
          controller->OnPlayersChanged(kLobbyChangedEvent, kCurrentFolder, 0, {});
        resorted = names();
      }
      const int row = dialog->Model()->RowOfLobby(pick);
      if (row < 0) {
        dialog->reject();
        return;
      }
      const auto* proxy = static_cast<const QSortFilterProxyModel*>(dialog->List()->model());
      dialog->List()->setCurrentIndex(proxy->mapFromSource(dialog->Model()->index(row, 0)));
      dialog->JoinButton()->click();
    });
    picker.start();

    // The rated folder: the question comes, nothing moves yet.
    PostCommand(TheMainFrame(), kCommandChangeLobby);
    WaitFor([&] { return !prompts.empty(); }, 5000);
    WaitFor([] { return false; }, 100);
    const bool movedEarly = !moves.empty();
    // The yes runs Change Lobby again: now it moves, without the list.
    PostCommand(TheMainFrame(), kCommandChangeLobby);
    WaitFor([&] { return !moves.empty(); }, 5000);
    if (movedEarly) moves.insert(moves.begin(), -2);

    // The current folder, and a cancelled list: no question, no move.
    for (std::int32_t again : {kCurrentFolder, std::int32_t{-1}}) {
      pick = again;
      const int before = listsOpened;
      PostCommand(TheMainFrame(), kCommandChangeLobby);
      WaitFor([&] { return listsOpened > before && TheLobbyListDialog() == nullptr; }, 5000);
    }
    picker.stop();
    closeDialogs = true;
    TheCommunityFront() = savedFront;
  }));
  ASSERT_TRUE(entered);
  EXPECT_TRUE(enabled);
  // The tournament area's folder is not beside an ordinary one.
  EXPECT_EQ(shown, (std::vector<std::string>{"Rated play", "Open play"}));
  EXPECT_EQ(resorted, (std::vector<std::string>{"Open play", "Rated play"}));
  EXPECT_EQ(prompts, std::vector<int>{7});
  EXPECT_EQ(moves, std::vector<std::int32_t>{kRatedFolder});
  EXPECT_EQ(listsOpened, 3);
  EXPECT_EQ(toJoin, -1);
}

// Once the move to another folder is done, the lists that follow the folder
// are asked again: the Competition List's correspondence games and
// challenges with their page counts, its ladders and clans, whether their
// pages were ever shown; and the Player List shows the new folder's players.
TEST_F(ChangeLobby, TheFoldersListsAreAskedAgainAfterTheMove) {
  bool entered = false;
  std::vector<std::string> asked;
  std::vector<std::string> listed;
  ASSERT_TRUE(Run([&] {
    const CommunityFront savedFront = TheCommunityFront();
    const CCWebRequests savedCC = TheCCWebRequests();
    const LadderWebRequests savedLadders = TheLadderWebRequests();
    const ClanWebRequests savedClans = TheClanWebRequests();
    test::LoggedInOnlineRoom room;
    // The web host answers nothing: the test looks at what was asked.
    CCWebRequests& cc = TheCCWebRequests();
    cc.loggedIn = [] { return true; };
    cc.games = [&](int, const std::string&, bool, CCReply) { asked.push_back("ccgames"); };
    cc.challenges = [&](int, const std::string&, bool, CCReply) {
      asked.push_back("ccchallenges");
    };
    cc.pageCount = [&](const std::string& table, CCReply) { asked.push_back("pages " + table); };
    TheLadderWebRequests().loggedIn = [] { return true; };
    TheLadderWebRequests().list = [&](LadderReply) { asked.push_back("ladders"); };
    TheClanWebRequests().loggedIn = [] { return true; };
    TheClanWebRequests().list = [&](ClanReply) { asked.push_back("clans"); };
    CommunityFront& front = TheCommunityFront();
    std::vector<LobbyPlayer> players(1);
    players[0].id = 3;
    players[0].key.name = "Ann";
    front.lobbyPlayers = [&players] { return players; };
    SwitchRoom(kRoomOnline);
    entered = CurrentRoomId() == kRoomOnline;
    CNetMenuInterface* controller = TheNetMenu();
    if (entered && controller != nullptr && controller->Hooks().lobbyChanged) {
      asked.clear();
      // The new folder has other players; the service's report of the
      // finished move reaches the windows through the controller.
      players[0].id = 5;
      players[0].key.name = "Cy";
      controller->Hooks().lobbyChanged();
      if (PlayerListWindow* list = ThePlayerList()) {
        const PlayerRowsModel* rows = list->Model(PlayerPage::kOnline);
        for (int i = 0; i < rows->rowCount(); ++i)
          listed.push_back(rows->Row(i).key.name);
      }
    }
    TheCommunityFront() = savedFront;
    TheCCWebRequests() = savedCC;
    TheLadderWebRequests() = savedLadders;
    TheClanWebRequests() = savedClans;
  }));
  ASSERT_TRUE(entered);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"ccchallenges", "ccgames", "clans", "ladders",
                                             "pages ccchallanges", "pages ccgames"}));
  EXPECT_EQ(listed, std::vector<std::string>{"Cy"});
}

}  // namespace
}  // namespace qv
