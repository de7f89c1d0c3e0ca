// The lobby's lists at a table of the online service, in the running
// program: the Competition List and the Player List go when a game's table
// comes (running or finished) and their commands are greyed, so that they
// never lie under the table's windows; back in the lobby both are offered
// again and the lobby's layout shows the list. In the LAN room they stay
// offered. The session is a fake behind the
// room's calls; the room, its menu and the windows are the program's own.
#include <QWidget>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/room_ids.h"
#include "competition/ui/competition_list.h"
#include "logged_in_online_room.h"
#include "online/ui/online_rooms.h"
#include "platform/qt/app_event.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using OnlineTableLists = RunningProgram;

// "shown" when the Competition List is on the screen, then "+" for each of
// the two commands offered.
std::string ListsLook() {
  const QWidget* list = TheCompetitionList();
  std::string look = list != nullptr && list->isVisible() ? "shown" : "hidden";
  for (int command : {kCommandToolWindow22, kCommandToolWindow23})
    look += IsMenuCommandEnabled(TheMainFrame(), command) != 0 ? " +" : " -";
  return look;
}

TEST_F(OnlineTableLists, TheLobbysListsWaitForTheLobbyAtAServiceTable) {
  struct Case {
    int room;
    // In the lobby, at the table, at the finished table after the
    // Competition List's command (its key), back in the lobby.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {kRoomOnline, {"shown + +", "hidden - -", "hidden - -", "shown + +"}},
      // On a LAN the lists stay offered at the table: the command brings the
      // list back over the table's layout.
      {kRoomLan, {"shown + +", "hidden + +", "shown + +", "shown + +"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> looks;
    ASSERT_TRUE(Run([&] {
      test::LoggedInOnlineRoom room;
      room.Calls().gameRunning = [] { return true; };
      room.Calls().sessionFlags = [] { return 0u; };
      SwitchRoom(c.room);
      if (CurrentRoomId() != c.room) return;
      ReturnToLobby(true);
      const auto listShown = [] {
        return TheCompetitionList() != nullptr && TheCompetitionList()->isVisible();
      };
      if (!listShown()) PostCommand(TheMainFrame(), kCommandToolWindow22);
      WaitFor(listShown, 5000);
      looks.push_back(ListsLook());
      UpdateOnlineMenus(false);
      looks.push_back(ListsLook());
      // The command of a greyed item (its key) does not bring the list.
      PostCommand(TheMainFrame(), kCommandToolWindow22);
      WaitFor([] { return false; }, 300);
      UpdateOnlineMenus(true);
      looks.push_back(ListsLook());
      ReturnToLobby(true);
      looks.push_back(ListsLook());
    }));
    EXPECT_EQ(looks, c.expected) << (c.room == kRoomOnline ? "online room" : "LAN room");
  }
}

}  // namespace
}  // namespace qv
