// The start screen and the two play rooms. When the lobby is entered the
// program decides which user to log in (the current one, the last one, or the
// built-in "no user"), logs that user in and gives the lobby a board view set
// up like the start room. The game room (1) and the set-up room (15) are set
// up on their first entry (menu, accelerators, board view, game) and entered
// and left through the procedures below. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/users.h"
#include "platform/hook_slots.h"

class QWidget;

namespace qv {

struct GameRecord;
struct RoomInfo;
struct RoomBoardLayout;

// What a play room keeps between its entries.
struct PlayRoomData {
  bool simultaneous = false;       // a simultaneous exhibition runs in the room
  QWidget* setUpDialog = nullptr;  // the open Set Up Board Position dialog
};

// What the start and play rooms call in the layers above the shell; every
// entry may be empty (an empty one does nothing or answers as noted).
struct PlayRoomServices {
  // The play rooms' own commands (New Game, Load, ...): 1 when handled.
  std::function<int(QWidget* window, int command, std::intptr_t parameter)> handleGameCommand;
  // The play rooms' popup menu (a right click on the board or a tool window).
  std::function<void(QWidget* window, int flags, std::intptr_t argument)> showPopup;
  // The room's board view: created (with the room's board set), its options
  // loaded from a section of the settings and its camera updated, saved, hidden.
  std::function<void(RoomInfo* room)> createRoomBoardView;
  std::function<void(RoomInfo* room, const std::string& section)> loadBoardSettings;
  std::function<void(RoomInfo* room)> saveBoardSettings;
  std::function<void(RoomInfo* room)> hideBoardView;
  std::function<void(RoomInfo* room)> showInitialPosition;
  std::function<bool(RoomInfo* room)> blackAtBottom;
  std::function<void(RoomInfo* room, const std::string& file)> loadRoomWallpaper;
  // What a layout file keeps of the room's board: set name and kind, offset,
  // size, tilt and rotation (the wallpaper comes from the room record).
  std::function<void(RoomInfo* room, RoomBoardLayout& out)> boardLayout;
  // After a layout file was read: the current room's board takes its settings.
  std::function<void(RoomInfo* room, const std::string& file)> applyLayoutBoardSettings;
  // The room's new game from its player settings; empty: a game between two
  // local players. Null when it cannot be made.
  std::function<GameRecord*(int room)> createRoomGame;
  // A room's game is about to be closed by a change of user (entering the
  // lobby logs its start user in): its unsaved moves may be saved first.
  // Empty: it is closed as it is.
  std::function<void(GameRecord* game)> offerToSaveGame;
  // The lobby's 3D start page shows the user's name.
  std::function<void(const std::string& name)> showStartPageName;
  // Network, news, mentor, lessons.
  std::function<void()> netStartup;
  std::function<void()> netShutdown;
  std::function<void()> resetWebRequests;
  std::function<void()> requestOnlineNews;
  std::function<void(GameRecord* game)> closePostGameAnalysis;
  std::function<void(GameRecord* game)> toggleAdviceWindow;
  std::function<void(int room, bool show)> setTutorialPanel;
  std::function<void(bool clear)> fillSimulList;  // clear: the list is emptied
  std::function<bool()> beginnerMode;
  std::function<void()> clearBeginnerMode;
  // Rooms 11 and 16 with a network game running show the online windows
  // instead of the room's layout.
  std::function<bool(int room)> showOnlineWindows;
};
void SetPlayRoomServices(PlayRoomServices services);
PlayRoomServices& ThePlayRoomServices();

// The room's board view with its wallpaper, made on the room's first set-up
// (nothing when the room has its board or no board can be made yet).
void SetUpRoomBoard(RoomInfo* room, const std::string& wallpaper);
void VisitSlots(const PlayRoomServices& table, const SlotVisit& visit);

// In a play room while a simultaneous exhibition runs there: quick entry and
// the hover preview are off.
bool GameRoomBusy();

bool IsStartRoomReady();
void SetStartRoomReady(bool ready);
// The play room entered last (1 or 15).
int LastPlayRoomId();

// The user the start screen logs in: the current one, else the last one when
// it exists, else "no user" (created when missing) unless another user exists.
std::string ChooseStartUser();
void PrepareStartRoom();

PlayRoomData* SetUpPlayRoom(RoomInfo* room);
void EnterPlayRoom(RoomInfo* room);
int LeavePlayRoom(RoomInfo* room);

// The rest of applying a layout file once its window layouts are read.
void AfterLayoutApplied(const std::string& file);

// Hooks the start and play rooms, the shared room commands and the menus
// into the room system, the main frame and the layout files.
void InstallPlayRooms();

}  // namespace qv
