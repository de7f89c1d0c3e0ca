// Join Tournament Area in the online room of the running program: the
// command asks before moving, like any change of folder, to the area's
// folder from an ordinary one and back; in the area the menu says "Leave
// Tournament Area" and "Join scheduled game" and greys what would start or
// look for another game, and the Competition List shows the Tournaments page
// alone; logged out the command is greyed. The service is a
// fake behind the room's calls; the room and its menu are the program's own.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/room_ids.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "competition/ui/tournament_pages.h"
#include "logged_in_online_room.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"
#include "online/teach_lesson.h"
#include "online/time_control.h"
#include "online/ui/online_rooms.h"
#include "platform/qt/app_event.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using TournamentArea = RunningProgram;

constexpr std::int32_t kOpenFolder = 1;
constexpr std::int32_t kAreaFolder = 3;

// What the online room's menu shows of the area's commands.
// and of the Competition List's pages: the current one and the enabled ones.
struct MenuLook {
  std::string toggle;
  std::string create;
  std::map<int, bool> enabled;
  int page = -1;
  std::vector<int> pages;
  bool operator==(const MenuLook&) const = default;
};

constexpr int kWatched[] = {kCommandTournamentArea,  kCommandCreateOnlineGame, kCommandGetGame,
                            kCommandCreateSimulGame, kCommandCreateLadder,     kCommandCreateClan,
                            kCommandCreateTournament};

MenuLook Look() {
  MenuLook look;
  if (CompetitionListWindow* list = TheCompetitionList())
    if (const auto* tabs = list->findChild<QTabWidget*>()) {
      look.page = tabs->currentIndex();
      for (int tab = 0; tab < tabs->count(); ++tab)
        if (tabs->isTabEnabled(tab)) look.pages.push_back(tab);
    }
  RoomInfo* room = RoomByIndex(kRoomOnline);
  QMenu* menu = room != nullptr ? room->menu : nullptr;
  if (menu == nullptr) return look;
  for (int command : kWatched) {
    const QAction* action = FindMenuCommand(menu, command);
    if (action == nullptr) continue;
    look.enabled[command] = action->isEnabled();
    if (command == kCommandTournamentArea) look.toggle = action->text().toStdString();
    if (command == kCommandCreateOnlineGame) look.create = action->text().toStdString();
  }
  return look;
}

MenuLook Expected(const char* toggle, const char* create, bool loggedIn, bool area) {
  MenuLook look{toggle,
                create,
                {},
                area ? 3 : 0,
                area ? std::vector<int>{3} : std::vector<int>{0, 1, 2, 3, 4, 5}};
  for (int command : kWatched)
    look.enabled[command] = loggedIn;
  if (area)
    for (int command :
         {kCommandGetGame, kCommandCreateSimulGame, kCommandCreateLadder, kCommandCreateClan})
      look.enabled[command] = false;
  return look;
}

TEST_F(TournamentArea, TheCommandMovesInAndOutAfterTheYesAndTheMenusFollow) {
  bool entered = false;
  std::vector<MenuLook> looks;
  std::vector<int> prompts;
  std::vector<std::int32_t> asked, moves;
  ASSERT_TRUE(Run([&] {
    const CompetitionFront savedCompetition = TheCompetitionFront();
    test::LoggedInOnlineRoom room;
    OnlineRoomCalls& calls = room.Calls();
    int state = 5;
    bool area = false;
    std::int32_t toJoin = -1;
    calls.connectionState = [&state] { return state; };
    calls.setStatus = [&](int status, int) {
      prompts.push_back(status);
      asked.push_back(toJoin);
      return true;
    };
    calls.requestRefresh = [](bool) {};
    calls.lobbyToJoin = [&] { return toJoin; };
    calls.setLobbyToJoin = [&](std::int32_t id) { toJoin = id; };
    calls.currentLobby = [&] { return area ? kAreaFolder : kOpenFolder; };
    calls.changeLobby = [&] {
      moves.push_back(toJoin);
      toJoin = -1;
      return true;
    };
    calls.tournamentOrLobbyId = [](bool toArea) { return toArea ? kAreaFolder : kOpenFolder; };
    TheCompetitionFront().inTournamentArea = [&area] { return area ? 1 : 0; };
    SwitchRoom(kRoomOnline);
    entered = CurrentRoomId() == kRoomOnline;
    CNetMenuInterface* controller = TheNetMenu();
    if (!entered || controller == nullptr || !controller->Hooks().lobbyChanged) return;
    // The service's report of a finished move, as the controller passes it.
    const auto moved = [&](bool nowInArea) {
      area = nowInArea;
      controller->Hooks().lobbyChanged();
    };
    looks.push_back(Look());

    // In: the question first; the yes runs Change Lobby, which moves.
    PostCommand(TheMainFrame(), kCommandTournamentArea);
    WaitFor([&] { return prompts.size() == 1; }, 5000);
    PostCommand(TheMainFrame(), kCommandChangeLobby);
    WaitFor([&] { return moves.size() == 1; }, 5000);
    moved(true);
    looks.push_back(Look());

    // Out again, the same way.
    PostCommand(TheMainFrame(), kCommandTournamentArea);
    WaitFor([&] { return prompts.size() == 2; }, 5000);
    PostCommand(TheMainFrame(), kCommandChangeLobby);
    WaitFor([&] { return moves.size() == 2; }, 5000);
    moved(false);
    looks.push_back(Look());

    // Logged out: greyed, and the command does nothing.
    state = 3;
    SetLoggedOutMenus();
    looks.push_back(Look());
    PostCommand(TheMainFrame(), kCommandTournamentArea);
    WaitFor([] { return false; }, 200);
    TheCompetitionFront() = savedCompetition;
  }));
  ASSERT_TRUE(entered);
  ASSERT_EQ(looks.size(), 4u);
  EXPECT_EQ(looks[0], Expected("&Join Tournament Area", "Cr&eate Game", true, false));
  EXPECT_EQ(looks[1], Expected("&Leave Tournament Area", "Join scheduled game", true, true));
  EXPECT_EQ(looks[2], looks[0]);
  EXPECT_EQ(looks[3], Expected("&Join Tournament Area", "Cr&eate Game", false, false));
  EXPECT_EQ(prompts, (std::vector<int>{7, 7}));
  EXPECT_EQ(asked, (std::vector<std::int32_t>{kAreaFolder, kOpenFolder}));
  EXPECT_EQ(moves, (std::vector<std::int32_t>{kAreaFolder, kOpenFolder}));
}

// The Tournament info window is the main window's own, so that it stays
// above the board; a game that begins closes it with the other windows of
// the way to the game, where it would otherwise stand forgotten.
TEST_F(TournamentArea, TheTournamentInfoWindowIsTheMainWindowsAndGoesWhenAGameBegins) {
  bool opened = false, owned = false, closed = false;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    SwitchRoom(kRoomOnline);
    CNetMenuInterface* controller = TheNetMenu();
    CompetitionListWindow* list = TheCompetitionList();
    if (CurrentRoomId() != kRoomOnline || controller == nullptr || list == nullptr) return;
    TakeTournamentsReply("1000000#0#1#4#0#alice#0#0#2#0#5#2#1500#990000#1000#1400#8#2#1#1##");
    TournamentsPage* page = list->Tournaments();
    page->Rebuild();
    if (page->List()->topLevelItemCount() == 0) return;
    page->List()->setCurrentItem(page->List()->topLevelItem(0));
    page->InfoButton()->click();
    const QPointer<TournamentInfoWindow> info = OpenTournamentInfoWindow();
    opened = !info.isNull() && info->isVisible();
    owned = opened && info->parentWidget() == TheMainFrame();
    // A session begins (a lesson needs no opponent on the front).
    CSessionInfo& session = controller->Front().GetActiveSessionInfo();
    session.flags = static_cast<std::int32_t>(kSessionLesson | 1);
    controller->BeginGame(0, 1);
    session.flags = 0;
    WaitFor([&] { return info.isNull(); }, 2000);
    closed = (info.isNull() || !info->isVisible()) && OpenTournamentInfoWindow() == nullptr;
    ReturnToLobby(true);
    ResetTeachLesson(true);
    TakeTournamentsReply("0#0#0#");
  }));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(owned);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace qv
