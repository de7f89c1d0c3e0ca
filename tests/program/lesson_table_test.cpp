// The LAN room's table in the running program for a lesson's teacher, a
// student and a watcher: the menus each may use, the teacher's board whose
// edits go to the lesson and whose text the Save command writes, and the
// student's board that shows the teacher's steps. The session is a fake
// behind the room's calls; the room, its menu, its board and the teaching
// board are the program's own.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/room_ids.h"
#include "board/board_view.h"
#include "board/teach_editor.h"
#include "chess/board.h"
#include "community/ui/chat_windows.h"
#include "game/ui/game_file_commands.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"
#include "online/teach_lesson.h"
#include "online/time_control.h"
#include "online/ui/lesson_board.h"
#include "online/ui/online_rooms.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using LessonTable = RunningProgram;

constexpr int kD4 = 67, kE5 = 52;
constexpr int kWhiteKnight = kWhite | kKnight;

TeachSetUpDialog* TeacherDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TeachSetUpDialog*>(widget);
        dialog != nullptr && dialog->isVisible())
      return dialog;
  return nullptr;
}

// What a role may do at the table, as the menu shows it ("+" enabled).
std::string MenuState() {
  static const std::pair<int, const char*> kItems[] = {
      {kCommandOfferDraw, "draw"},         {kCommandResign, "resign"},
      {kCommandRematch, "rematch"},        {kCommandTakeBackMove, "takeback"},
      {kCommandGameStatus, "status"},      {kCommandPrintMoveList, "printmoves"},
      {kCommandCoachOnline, "coach"},      {kCommandLeaveBoard, "leave"},
      {kCommandSandboxAnalyze, "analyze"},
  };
  std::string state;
  for (const auto& [command, name] : kItems)
    if (IsMenuCommandEnabled(TheMainFrame(), command) != 0) state += std::string(name) + "+ ";
  return state;
}

// The LAN room entered as if connected; leaving it ends any lesson and gives
// the room its own calls back.
class InLanRoom {
 public:
  InLanRoom() : saved_(TheOnlineRoomCalls()) {
    OnlineRoomCalls& calls = TheOnlineRoomCalls();
    calls.setUpOnlineSession = [] {};
    calls.connectionState = [] { return 4; };
    calls.pendingCommand = [] { return 0; };
    SwitchRoom(kRoomLan);
  }
  ~InLanRoom() {
    ResetTeachLesson(true);
    TheOnlineRoomCalls() = saved_;
  }
  InLanRoom(const InLanRoom&) = delete;
  InLanRoom& operator=(const InLanRoom&) = delete;

 private:
  const OnlineRoomCalls saved_;
};

TEST_F(LessonTable, TeacherStudentAndWatcherEachGetTheirTable) {
  struct Role {
    const char* name;
    std::uint32_t flags;
    bool spectator, host, over, computer;
    const char* menu;
    bool teacherBoard;
  };
  const Role roles[] = {
      {"teacher", kSessionLesson | 1, false, true, false, false, "leave+ analyze+ ", true},
      {"student", kSessionLesson | 1, true, false, false, false, "leave+ ", false},
      {"watcher", 4, true, false, false, false, "status+ printmoves+ coach+ leave+ ", false},
      {"player", 4, false, false, false, false,
       "draw+ resign+ takeback+ status+ printmoves+ coach+ leave+ analyze+ ", false},
      {"player after the game", 4, false, false, true, false,
       "rematch+ printmoves+ coach+ leave+ analyze+ ", false},
      {"player after a computer's game", 4, false, false, true, true,
       "printmoves+ coach+ leave+ analyze+ ", false},
  };
  std::vector<std::string> menus, expected;
  std::vector<std::string> boards, chats;
  std::string pending, saved, studentBoard;
  bool tutorial = false;
  int written = -1;
  ASSERT_TRUE(Run([&] {
    const InLanRoom room;
    OnlineRoomCalls& calls = TheOnlineRoomCalls();
    for (const Role& role : roles) {
      calls.sessionFlags = [&role] { return role.flags; };
      calls.isSpectating = [&role] { return role.spectator; };
      calls.isSessionHost = [&role] { return role.host; };
      calls.computerPlayedSide = [&role] { return role.computer; };
      UpdateOnlineMenus(role.over);
      menus.push_back(std::string(role.name) + ": " + MenuState());
      expected.push_back(std::string(role.name) + ": " + role.menu);
      RoomInfo* lan = RoomByIndex(kRoomLan);
      const bool hover =
          lan != nullptr && lan->boardView != nullptr && lan->boardView->HoverHighlight();
      boards.push_back(std::string(role.name) + (TeacherBoardOpen() ? " teaches" : "") +
                       (hover ? " points" : ""));
      const QWidget* chat = TheGameChatWindow();
      if (chat != nullptr && chat->isVisible()) chats.push_back(role.name);
      if (role.teacherBoard) {
        // The teacher's edit goes to the lesson's steps; the board's text
        // comes to the lesson when the table goes.
        ResetTeachLesson(true);
        if (TeachSetUpDialog* dialog = TeacherDialog())
          RecordTeachAction(dialog->Editor(), 0, kD4, kWhiteKnight);
        for (const TeachStep& step : TheTeachLesson().pending)
          pending += std::to_string(step[0]) + ":" + std::to_string(step[1]) + " ";
        ReturnToLobby(true);
        saved = TheTeachLesson().lessonText;
        tutorial = FileCommands().tutorialSession && FileCommands().tutorialSession();
        QTemporaryDir folder;
        if (FileCommands().writeTutorialText)
          written = FileCommands().writeTutorialText(folder.filePath("lesson.txt").toStdString());
      } else if (role.spectator && (role.flags & kSessionLesson) != 0) {
        // The student's board begins and takes the teacher's steps.
        TheTeachLesson().beginBoard();
        TheTeachLesson().applyStep({0, {kD4, kWhiteKnight, 0, 0}});
        TheTeachLesson().applyStep({8, {kE5, 2, 0, 0}});
        TheTeachLesson().applyStep({99, {}});  // no such step: refused
        RoomInfo* room = RoomByIndex(kRoomLan);
        BoardView* view = room != nullptr ? room->boardView : nullptr;
        if (view != nullptr)
          studentBoard =
              std::to_string(view->PieceAt(kD4)) + " " + std::to_string(view->HighlightAt(kE5) & 2);
        studentBoard += StudentBoardOpen() && TeacherDialog() == nullptr ? " hidden" : " shown";
        ReturnToLobby(true);
        studentBoard += StudentBoardOpen() ? " kept" : " gone";
      } else {
        ReturnToLobby(true);
      }
    }
  }));
  EXPECT_EQ(menus, expected);
  // The teacher's board comes with the lesson; only those who move see the
  // square under the pointer marked.
  EXPECT_EQ(boards, (std::vector<std::string>{"teacher teaches points", "student", "watcher",
                                              "player points", "player after the game points",
                                              "player after a computer's game points"}));
  // The lesson's chat comes with its table, to the teacher and the student
  // alike: the student's first sign of the lesson.
  EXPECT_EQ(chats, (std::vector<std::string>{"teacher", "student"}));
  EXPECT_EQ(pending, "0:67 ");
  EXPECT_EQ(saved.substr(saved.size() < 2 ? 0 : saved.size() - 2), " ]");
  EXPECT_TRUE(tutorial);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(studentBoard, std::to_string(kWhiteKnight) + " 2 hidden gone");
}

// The in-game chat heads its member list by the session its game begins in:
// a lesson's members are students.
TEST_F(LessonTable, TheLessonsChatListsItsStudents) {
  std::vector<std::string> labels;
  ASSERT_TRUE(Run([&] {
    const InLanRoom room;
    CNetMenuInterface* controller = TheNetMenu();
    const GameChatWindow* window = TheGameChatWindow();
    if (controller != nullptr && window != nullptr) {
      labels.push_back(window->MembersLabel()->text().toStdString());
      CSessionInfo& info = controller->Front().GetActiveSessionInfo();
      info.flags = static_cast<std::int32_t>(kSessionLesson | 1);
      controller->BeginGame(0, 1);
      labels.push_back(window->MembersLabel()->text().toStdString());
      info.flags = 0;
    }
    ReturnToLobby(true);
  }));
  EXPECT_EQ(labels, (std::vector<std::string>{"Spectators:", "Students:"}));
}

}  // namespace
}  // namespace qv
