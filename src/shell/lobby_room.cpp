#include "shell/lobby_room.h"

#include <QApplication>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/users.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/lobby_background.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/navigation_bar.h"
#include "shell/play_rooms.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"

namespace qv {
namespace {

// What a choice leads to after the switch, before the room's 3D board is set up.
enum FollowUp : int {
  kNoFollowUp,
  kFrameStep,        // one frame step
  kRankedPlay,       // a frame step, then the tournament room's kCommandRatedGame
  kTournaments,      // a frame step, then the second tournament room's kCommandTournaments
  kSetUpPosition,    // the board drawn, then kCommandSetUpPosition through the main window
  kFamousGamesList,  // the famous-games room's kCommandFamousGames: its list opens
  kEmptyBoard,       // the board view emptied
  kNoBoard3D,        // none, and the room sets its board up itself
};

struct ChoiceRow {
  int choice;
  bool needsUser;
  int room;
  FollowUp followUp;
};

constexpr ChoiceRow kChoices[] = {
    {0, true, kRoomGame, kFrameStep},
    {1, true, kRoomKids, kNoFollowUp},
    {3, true, kRoomLibrary, kNoFollowUp},
    {4, true, kRoomDatabase, kNoFollowUp},
    {5, true, kRoomTournament, kRankedPlay},
    {6, true, kRoomOnline, kNoBoard3D},
    {9, true, kRoomSetupBoard, kSetUpPosition},
    {10, true, kRoomTournament2, kTournaments},
    {11, true, kRoomEncyclopedia, kNoFollowUp},
    {12, true, kRoomDatabase, kNoFollowUp},
    {13, true, kRoomAcademy, kNoFollowUp},
    {14, true, kRoomLan, kNoBoard3D},
    {15, true, kRoomFamous, kFamousGamesList},
    {16, true, kRoomPuzzle, kNoFollowUp},
    {17, true, kRoomKidsAcademy, kNoFollowUp},
    {18, true, kRoomMiniGames, kEmptyBoard},
    {kLobbyChoiceLobby, false, kRoomLobby, kNoFollowUp},
};

const ChoiceRow* LobbyChoiceRow(int choice) {
  for (const ChoiceRow& row : kChoices)
    if (row.choice == choice) return &row;
  return nullptr;
}

// The placeholder user "no user" is somebody; only an empty name is nobody.
bool HasCurrentUser() {
  const UserRecord* record = CurrentUserRecord();
  return record != nullptr && record->name[0] != 0;
}

// The room's own command handler, as the room set it up; a room that is not
// built yet answers 0.
int RoomCommand(int room, int command) {
  RoomInfo* info = RoomByIndex(room);
  if (info == nullptr || !info->command) return 0;
  return info->command(TheMainFrame(), command, 0);
}

void RunFollowUp(const ChoiceRow& row) {
  switch (row.followUp) {
    case kFrameStep:
      LimitFrameRate();
      break;
    case kRankedPlay:
      LimitFrameRate();
      RoomCommand(kRoomTournament, kCommandRatedGame);
      break;
    case kTournaments:
      LimitFrameRate();
      RoomCommand(kRoomTournament2, kCommandTournaments);
      break;
    case kSetUpPosition:
      RenderCurrentBoard();
      DispatchMenuCommand(nullptr, kCommandSetUpPosition, 0);
      break;
    case kFamousGamesList:
      RoomCommand(kRoomFamous, kCommandFamousGames);
      break;
    case kEmptyBoard:
      if (RoomInfo* info = RoomByIndex(row.room); info != nullptr && info->boardView != nullptr)
        if (const auto& clear = TheLobbyRoomHooks().clearPieces) clear(info);
      break;
    case kNoFollowUp:
    case kNoBoard3D:
      break;
  }
  if (row.followUp == kNoBoard3D) return;
  if (const auto& init = TheStartupServices().initRoomBoard3D) init();
}

void DestroyCallback(RoomInfo* room, bool keepMenu) {
  DestroyLobbyRoom(room, keepMenu);
}

}  // namespace

LobbyRoomHooks& TheLobbyRoomHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static LobbyRoomHooks hooks;
  return hooks;
}

void VisitSlots(const LobbyRoomHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, setBoardEvents);
  QV_VISIT_SLOT(visit, table, clearPieces);
}

int HandleLobbyChoice(int choice) {
  if (choice == kLobbyChoiceExit) {
    if (MainFrame* frame = TheMainFrame()) PostCommand(frame, kCommandExit);
    return -1;
  }
  const ChoiceRow* row = choice >= 0 ? LobbyChoiceRow(choice) : nullptr;
  if (row == nullptr) return -1;
  if (row->needsUser && !HasCurrentUser()) return -1;
  const int now = SwitchRoom(row->room);
  // A refused switch leaves the follow-up undone: it belongs to the other room.
  if (now != row->room) return now;
  RunFollowUp(*row);
  return now;
}

void EnterLobbyRoom(RoomInfo* room) {
  if (LobbyBackgroundWindow() != nullptr) return;
  HideNavigationBar();
  if (!room->setUp) {
    room->command = LobbyRoomCommand;
    room->destroy = DestroyCallback;
    room->menu = nullptr;
    room->accelerators = LoadRoomAccelerators(kLobbyAccelerators);
    room->shortcutTile = 0;
    room->tileName.clear();
    room->gradient[0] = 0x56421E;
    room->gradient[1] = 0x120C05;
    room->setUp = true;
  }
  PrepareStartRoom();
  if (MainFrame* frame = TheMainFrame()) {
    frame->raise();
    frame->activateWindow();
  }
  if (room->boardView != nullptr)
    if (const auto& events = TheLobbyRoomHooks().setBoardEvents) events(room, true);
}

int LeaveLobbyRoom(RoomInfo* room, int /*target*/) {
  if (room->boardView != nullptr)
    if (const auto& events = TheLobbyRoomHooks().setBoardEvents) events(room, false);
  if (GameRecord* game = GameOfRoom(kRoomLobby)) StopGameEngines(game);
  SetStartRoomReady(false);
  return 1;
}

int DestroyLobbyRoom(RoomInfo* room, bool keepMenu) {
  if (room == nullptr) return 0;
  // The lobby keeps no room data of its own; a custom menu goes unless shown.
  if (room->menu != nullptr && !keepMenu) {
    delete room->menu;
    room->menu = nullptr;
  }
  return 1;
}

int LobbyRoomCommand(QWidget* /*window*/, int /*command*/, std::intptr_t /*argument*/) {
  return 0;
}

void InstallLobbyRoom() {
  SetRoomHandlers(kRoomLobby, RoomHandlers{LeaveLobbyRoom, EnterLobbyRoom});
}

}  // namespace qv
