// The chat service's connection notices in the online room of the running
// program: the lobby's link is told in the lobby chat window once, a
// player's in the private chat with him when one is open, and none of them
// in the game's chat window, which the user sees when a game begins. The
// service is a fake behind the room's calls; the room and its windows are
// the program's own.
#include <QAbstractItemModel>
#include <string>
#include <vector>

#include "app/room_ids.h"
#include "community/ui/chat_lines_model.h"
#include "community/ui/chat_windows.h"
#include "community/ui/private_chat_windows.h"
#include "logged_in_online_room.h"
#include "online/front/network_message.h"
#include "online/net_menu_interface.h"
#include "online/ui/online_rooms.h"
#include "program_fixture.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using ConnectionNotices = RunningProgram;

constexpr const char* kEstablished = "Connection established.";

std::vector<std::string> LinesOf(const ChatWindowBase* window) {
  std::vector<std::string> lines;
  if (window == nullptr) return lines;
  const QAbstractItemModel* model = window->Lines();
  for (int row = 0; row < model->rowCount(); ++row)
    lines.push_back(model->index(row, 0).data().toString().toStdString());
  return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& line : lines)
    n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

TEST_F(ConnectionNotices, EachGoesToTheWindowItIsAboutOnce) {
  constexpr std::uint16_t kTalkedTo = 7;
  constexpr std::uint16_t kNotTalkedTo = 9;
  bool entered = false;
  std::vector<std::string> lobby, game, talked;
  bool untalkedOpened = true;
  bool controlled = false;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    SwitchRoom(kRoomOnline);
    entered = CurrentRoomId() == kRoomOnline;
    CNetMenuInterface* controller = TheNetMenu();
    controlled = controller != nullptr;
    if (entered && controlled) {
      OpenPrivateChat(kTalkedTo, "Bo", std::string(), false);
      // What the chat service reports as it joins: its link to the lobby,
      // then each player it can reach.
      controller->OnConnectionEvent(1, kNoPlayer, nullptr);
      controller->OnConnectionEvent(1, kTalkedTo, nullptr);
      controller->OnConnectionEvent(1, kNotTalkedTo, nullptr);
      lobby = LinesOf(TheLobbyChatWindow());
      game = LinesOf(TheGameChatWindow());
      talked = LinesOf(PrivateChatWindowOf(kTalkedTo));
      untalkedOpened = PrivateChatWindowOf(kNotTalkedTo) != nullptr;
    }
    CloseAllChatWindows();
  }));
  ASSERT_TRUE(entered);
  ASSERT_TRUE(controlled);
  EXPECT_EQ(Count(lobby, kEstablished), 1);
  EXPECT_EQ(Count(talked, kEstablished), 1);
  EXPECT_EQ(Count(game, kEstablished), 0);
  // A notice about a player opens no window of its own.
  EXPECT_FALSE(untalkedOpened);
}

}  // namespace
}  // namespace qv
