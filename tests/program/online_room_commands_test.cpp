// The online room's account, web and variant commands in the running
// program: Modify User Info fetches the account, runs its dialog and sends
// the change, each step's failure shown on the status prompt and a step
// still under way left to the service's answer; Change User asks first while
// logged in and logs in afresh otherwise; Web Site hands the configured
// address to the desktop and says so when no browser takes it; a variant's
// table shows the variant's rules. The service is a fake behind the room's
// calls; the room, its menu, its windows and the dispatch are the program's
// own.
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/room_ids.h"
#include "app/text_table.h"
#include "app/users.h"
#include "chess/variants.h"
#include "gui/util/desktop_utils.h"
#include "logged_in_online_room.h"
#include "online/ui/online_rooms.h"
#include "online/ui/variant_description_window.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using OnlineRoomCommands = RunningProgram;

constexpr int kFailed = 0, kDone = 1, kPending = 2;

bool Enabled(int command) {
  return IsMenuCommandEnabled(TheMainFrame(), command) != 0;
}

bool Checked(int command) {
  return (MenuCommandState(MenuOfWindow(TheMainFrame()), command) & kMenuChecked) != 0;
}

// What one run of Modify User Info did, in order: fetch, dialog, send,
// keep, and refresh for a prompt shown.
std::string RunModifyUserInfo(test::LoggedInOnlineRoom& room, int fetched, bool accepted,
                              int sent) {
  std::string trace;
  OnlineRoomCalls& calls = room.Calls();
  calls.fetchAccount = [&] {
    trace += "fetch ";
    return fetched;
  };
  calls.runAccountDialog = [&] {
    trace += "dialog ";
    return accepted;
  };
  calls.sendAccount = [&] {
    trace += "send ";
    return sent;
  };
  calls.keepAccount = [&] { trace += "keep "; };
  calls.requestRefresh = [&](bool show) { trace += show ? "refresh " : "quiet "; };
  DispatchMenuCommand(TheMainFrame(), kCommandModifyUserInfo, 0);
  return trace;
}

TEST_F(OnlineRoomCommands, ModifyUserInfoFollowsEachStepsAnswer) {
  struct Case {
    int fetched;
    bool accepted;
    int sent;
    const char* expected;
  };
  const Case cases[] = {
      {kDone, true, kDone, "fetch dialog send keep "},
      {kFailed, true, kDone, "fetch refresh "},
      // The fetched details run the command again when they come.
      {kPending, true, kDone, "fetch "},
      {kDone, false, kDone, "fetch dialog "},
      {kDone, true, kFailed, "fetch dialog send refresh "},
      // The service's yes keeps the change when it comes.
      {kDone, true, kPending, "fetch dialog send "},
  };
  std::vector<std::string> traces;
  std::string atTable, afterLogOut;
  bool enabledInLobby = false, enabledAtTable = true;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    int state = 4;
    room.Calls().connectionState = [&state] { return state; };
    SwitchRoom(kRoomOnline);
    if (CurrentRoomId() != kRoomOnline) return;
    enabledInLobby = Enabled(kCommandModifyUserInfo);
    for (const Case& c : cases)
      traces.push_back(RunModifyUserInfo(room, c.fetched, c.accepted, c.sent));
    // At a table (state 5) the account stays as it is, and the item is greyed.
    state = 5;
    atTable = RunModifyUserInfo(room, kDone, true, kDone);
    UpdateOnlineMenus(false);
    enabledAtTable = Enabled(kCommandModifyUserInfo);
    state = 1;
    SetLoggedOutMenus();
    afterLogOut = RunModifyUserInfo(room, kDone, true, kDone);
  }));
  EXPECT_TRUE(enabledInLobby);
  ASSERT_EQ(traces.size(), std::size(cases));
  for (std::size_t i = 0; i < traces.size(); ++i)
    EXPECT_EQ(traces[i], cases[i].expected) << i;
  EXPECT_EQ(atTable, "");
  EXPECT_FALSE(enabledAtTable);
  EXPECT_EQ(afterLogOut, "");
}

// The account dialog is the program's own; logging out while it is open
// closes it, and nothing is sent.
TEST_F(OnlineRoomCommands, LoggingOutClosesTheAccountDialogUnsent) {
  closeDialogs = false;
  std::string title;
  bool sent = false, closedByLogOut = false;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    int state = 4;
    OnlineRoomCalls& calls = room.Calls();
    calls.connectionState = [&state] { return state; };
    calls.fetchAccount = [] { return kDone; };
    calls.sendAccount = [&sent] {
      sent = true;
      return kDone;
    };
    calls.keepAccount = [] {};
    if (UserRecord* user = CurrentUserRecord()) user->onlineAccountSet = 1;
    SwitchRoom(kRoomOnline);
    if (CurrentRoomId() != kRoomOnline) return;
    QTimer logOut;
    logOut.setInterval(50);
    QObject::connect(&logOut, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      title = modal->windowTitle().toStdString();
      state = 1;
      SetLoggedOutMenus();
      closedByLogOut = QApplication::activeModalWidget() != modal || !modal->isVisible();
      logOut.stop();
    });
    // Should the log-out not close it, the dialog is cancelled later and the
    // test fails on what it saw.
    QTimer::singleShot(8000, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
    });
    logOut.start();
    DispatchMenuCommand(TheMainFrame(), kCommandModifyUserInfo, 0);
  }));
  EXPECT_EQ(title, "Modify user profile");
  EXPECT_TRUE(closedByLogOut);
  EXPECT_FALSE(sent);
}

TEST_F(OnlineRoomCommands, ChangeUserAsksWhileLoggedInAndLogsInOtherwise) {
  std::vector<std::string> calls;
  bool enabledLoggedIn = false, enabledLoggedOut = true, enabledInLan = true;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    int state = 4;
    room.Calls().connectionState = [&state] { return state; };
    room.Calls().askChangeUser = [&] { calls.push_back("ask"); };
    room.Calls().changeUser = [&] { calls.push_back("log in"); };
    SwitchRoom(kRoomOnline);
    if (CurrentRoomId() != kRoomOnline) return;
    enabledLoggedIn = Enabled(kCommandChangeUser);
    DispatchMenuCommand(TheMainFrame(), kCommandChangeUser, 0);
    state = 5;  // at a table: still logged in
    DispatchMenuCommand(TheMainFrame(), kCommandChangeUser, 0);
    // The connection went while the item was offered: a fresh log-in.
    state = 1;
    DispatchMenuCommand(TheMainFrame(), kCommandChangeUser, 0);
    SetLoggedOutMenus();
    enabledLoggedOut = Enabled(kCommandChangeUser);
    SwitchRoom(kRoomLan);
    enabledInLan = Enabled(kCommandChangeUser) || Enabled(kCommandModifyUserInfo) ||
                   Enabled(kCommandWebBrowser);
  }));
  EXPECT_TRUE(enabledLoggedIn);
  EXPECT_EQ(calls, (std::vector<std::string>{"ask", "ask", "log in"}));
  EXPECT_FALSE(enabledLoggedOut);
  EXPECT_FALSE(enabledInLan) << "the account and the web site are the service's";
}

TEST_F(OnlineRoomCommands, WebSiteOpensTheConfiguredAddressOrSaysNoBrowserTookIt) {
  std::vector<QUrl> opened;
  bool browser = true, enabled = false;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    room.Calls().connectionState = [] { return 4; };
    SetUrlOpener([&](const QUrl& url) {
      opened.push_back(url);
      return browser;
    });
    SwitchRoom(kRoomOnline);
    if (CurrentRoomId() != kRoomOnline) return;
    enabled = Enabled(kCommandWebBrowser);
    TheAppSettings()->webSite = "https://www.example.org/chess";
    DispatchMenuCommand(TheMainFrame(), kCommandWebBrowser, 0);
    browser = false;
    DispatchMenuCommand(TheMainFrame(), kCommandWebBrowser, 0);
    // No address configured: nothing to open, nothing to say.
    TheAppSettings()->webSite.clear();
    DispatchMenuCommand(TheMainFrame(), kCommandWebBrowser, 0);
    SetUrlOpener({});
  }));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://www.example.org/chess"),
                                       QUrl("https://www.example.org/chess")}));
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "No Internet browser found."), 1);
}

// A variant's table shows that variant's rules, checked in the Windows
// menu; the close box hides them and takes the check off; an ordinary game
// shows none, and the lobby greys the command.
TEST_F(OnlineRoomCommands, AVariantsTableShowsItsRulesUntilTheLobby) {
  constexpr int kThreeChecks = 15;
  struct Look {
    bool enabled = false, checked = false, shown = false;
    std::string text;
  };
  std::vector<Look> looks;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    room.Calls().connectionState = [] { return 4; };
    SwitchRoom(kRoomOnline);
    VariantDescriptionWindow* window = TheVariantDescriptionWindow();
    if (CurrentRoomId() != kRoomOnline || window == nullptr) return;
    const auto look = [&] {
      looks.push_back({Enabled(kCommandMiniGameWindow50), Checked(kCommandMiniGameWindow50),
                       window->isVisible(), window->Text()->toPlainText().toStdString()});
    };
    look();  // the lobby
    SetCurrentVariantType(0);
    UpdateOnlineMenus(false);
    look();  // an ordinary game
    SetCurrentVariantType(kThreeChecks);
    UpdateOnlineMenus(false);
    look();  // a variant's game
    window->close();
    look();  // closed by its close box
    ReturnToLobby(true);
    look();
    SetCurrentVariantType(0);
  }));
  ASSERT_EQ(looks.size(), 5u);
  const std::string rules = LoadText(VariantDescriptionTextId(kThreeChecks));
  ASSERT_FALSE(rules.empty());
  EXPECT_FALSE(looks[0].enabled);
  EXPECT_FALSE(looks[1].enabled || looks[1].shown);
  EXPECT_TRUE(looks[2].enabled && looks[2].checked && looks[2].shown);
  EXPECT_EQ(looks[2].text, rules);
  EXPECT_TRUE(looks[3].enabled);
  EXPECT_FALSE(looks[3].checked || looks[3].shown);
  EXPECT_FALSE(looks[4].enabled);
}

}  // namespace
}  // namespace qv
