/*
 * Sets up, enters, leaves and takes down the encyclopedia room, which pairs a board that only
 * follows the pointer with the encyclopedia window. InstallEncyclopediaRoom registers the enter
 * and leave handlers; entering runs SetUpEncyclopediaRoom until it has succeeded once, then shows
 * the window and starts its refresh timer. Set-up fills the RoomInfo with the menu, accelerators,
 * command table and callbacks that later serve commands, the popup and destruction. Leaving only
 * hides the window, so the next entry finds it ready; DestroyEncyclopediaRoom frees what the room
 * owns.
 */
#include "reference/ui/encyclopedia_room.h"

#include <QMenuBar>

#include "app/command_ids.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "reference/ui/encyclopedia_window.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kEncyclopediaWallpaper = "MarbleLightBrown.bmp";
// The room's game never starts: it only gives the board view a position.
constexpr std::uint32_t kEncyclopediaGameFlags =
    kClocksStopped | kEnginesWait | kScriptedGame | kPositionGame;
constexpr int kRefreshDelayMs = 1000;

// What the room owns beside its window; nothing in it is read.
struct EncyclopediaRoomData {
  int entries = 0;
};

// The board follows the pointer but takes nothing else.
int EncyclopediaBoardEvents(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                            std::intptr_t) {
  return event == kBoardMouseMove ? 0 : 2;
}

GameRecord* NewEncyclopediaRoomGame() {
  return CreateGame(kEncyclopediaGameFlags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    kWhite, 1, 0);
}

}  // namespace

EncyclopediaRoomHooks& TheEncyclopediaRoomHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static EncyclopediaRoomHooks hooks;
  return hooks;
}

// A hook added to the struct is reached by the visitor only if it gets its own line here.
void VisitSlots(const EncyclopediaRoomHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, showQuizResults);
  QV_VISIT_SLOT(visit, table, showCurriculum);
}

// The hooks are looked up when a command runs, not when it is added, so they may be filled in
// after set-up. An empty hook makes its command do nothing.
void AddEncyclopediaRoomCommands(RoomCommandTable& table) {
  table.Add(kCommandQuizResults, [](QWidget*, int, std::intptr_t) {
    if (const auto& show = TheEncyclopediaRoomHooks().showQuizResults) show(TheMainFrame());
  });
  table.Add(kCommandShowCurriculum, [](QWidget*, int, std::intptr_t) {
    if (const auto& show = TheEncyclopediaRoomHooks().showCurriculum) show();
  });
}

// May run again after a failed attempt, which is why the old menu and room data are deleted before
// new ones are stored.
void SetUpEncyclopediaRoom(RoomInfo* room) {
  delete room->menu;
  room->menu = LoadRoomMenu(kEncyclopediaRoomMenu);
  room->accelerators = LoadRoomAccelerators(kEncyclopediaRoomAccelerators);
  AddEncyclopediaRoomCommands(room->commands);
  room->command = HandleEncyclopediaRoomCommand;
  room->popup = [](QWidget* window, int flags, std::intptr_t position) {
    EncyclopediaRoomPopup(window, flags, position);
  };
  // The room system keeps the menu of the current room.
  room->destroy = [](RoomInfo* info, bool isCurrent) { DestroyEncyclopediaRoom(info, isCurrent); };
  room->shortcutTile = 0;
  room->tileName.clear();
  room->gradient[0] = 0x6A5A3C;
  room->gradient[1] = 0x2A2014;
  WindowLayoutCommand(kLayoutShow, kGameStatusSlot, 0);
  SetUpRoomBoard(room, kEncyclopediaWallpaper);
  // A game already registered for the room is kept. If a new one can't be registered, set-up stops
  // here with setUp still false, and the next entry tries again.
  if (GameOfRoom(kRoomEncyclopedia) == nullptr &&
      !RegisterNewGame(NewEncyclopediaRoomGame(), kRoomEncyclopedia))
    return;
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.blackAtBottom && services.blackAtBottom(room))
    BroadcastToPanels(WM_QV_FLIPBOARD, 0, 0, false);
  CreateEncyclopediaWindow(TheMainFrame());
  if (room->boardView != nullptr) room->boardView->SetEventHandler(EncyclopediaBoardEvents, 0);
  // The cast gives delete the real type of the data, so roomData must hold nothing but an
  // EncyclopediaRoomData.
  delete static_cast<EncyclopediaRoomData*>(room->roomData);
  room->roomData = new EncyclopediaRoomData;
  // Set last, so that only a completed set-up counts as done.
  room->setUp = true;
}

// The network services are optional and are called before the room is built, on each entry and not
// just the first.
void EnterEncyclopediaRoom(RoomInfo* room) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.netStartup) services.netStartup();
  if (services.requestOnlineNews) services.requestOnlineNews();
  if (!room->setUp) SetUpEncyclopediaRoom(room);
  WindowLayoutCommand(kLayoutShow, kGameStatusSlot, 12);
  // The data is null if set-up stopped early, so the count is skipped then.
  if (auto* data = static_cast<EncyclopediaRoomData*>(room->roomData)) ++data->entries;
  if (EncyclopediaWindow* window = TheEncyclopediaWindow()) {
    window->show();
    window->raise();
    window->refreshTimer()->start(kRefreshDelayMs);
  }
}

// Web requests are reset before the network is shut down. The menu bar and the accelerators are
// switched on again here, so the next room doesn't inherit a disabled state.
int LeaveEncyclopediaRoom(RoomInfo* /*room*/, int /*target*/) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.resetWebRequests) services.resetWebRequests();
  if (services.netShutdown) services.netShutdown();
  if (EncyclopediaWindow* window = TheEncyclopediaWindow()) window->hide();
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(true);
  SetAcceleratorsActive(true, false);
  return 1;
}

int HandleEncyclopediaRoomCommand(QWidget* window, int command, std::intptr_t argument) {
  RoomInfo* room = RoomByIndex(kRoomEncyclopedia);
  // Only the low 16 bits select the command: 0x10123 is dispatched as 0x0123. Without a room the
  // answer is 0.
  return room != nullptr ? room->commands.Dispatch(window, command & 0xFFFF, argument) : 0;
}

int EncyclopediaRoomPopup(QWidget* /*window*/, int /*flags*/, std::intptr_t /*position*/) {
  // Static storage keeps the items and column definitions valid after this function returns, as
  // the built menu is given pointers to them.
  static constexpr PopupMenuItem kWindows[] = {PopupCommand(kCommandNavigationBar)};
  static constexpr PopupMenuItem kPreferences[] = {
      PopupCommand(kCommandSoundOptions), PopupSubmenu(room_popup::kLayouts),
      PopupCommand(kCommandSkin), PopupCommand(kCommandWallpaper)};
  static constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
  static constexpr PopupMenuDef kPreferencesColumn =
      MakePopupMenuDef(kPreferences, 2179, "Preferences");
  RoomInfo* room = RoomByIndex(kRoomEncyclopedia);
  if (room == nullptr) return 0;
  UpdateRoomMenus();
  TrackRoomPopup(
      BuildPopupMenu(&kWindowsColumn, &kPreferencesColumn, nullptr, nullptr, TheMainFrame()),
      room->menu);
  return 1;
}

// Pointers are cleared after each delete, so a second call frees nothing twice. The menu of the
// current room is left alone, with its pointer intact.
int DestroyEncyclopediaRoom(RoomInfo* room, bool isCurrent) {
  if (room == nullptr) return 0;
  delete static_cast<EncyclopediaRoomData*>(room->roomData);
  room->roomData = nullptr;
  if (!isCurrent) {
    delete room->menu;
    room->menu = nullptr;
  }
  // The handler is removed only if it is still this room's own; one that another owner has set
  // since then stays.
  if (room->boardView != nullptr && room->boardView->EventHandler() == EncyclopediaBoardEvents)
    room->boardView->SetEventHandler(nullptr, 0);
  DestroyEncyclopediaWindow();
  return 1;
}

// Builds nothing itself: the menu, board and window wait until the room is first entered.
void InstallEncyclopediaRoom() {
  SetRoomHandlers(kRoomEncyclopedia, RoomHandlers{LeaveEncyclopediaRoom, EnterEncyclopediaRoom});
}

}  // namespace qv
