/*
 * Gives the lesson rooms their shared board, game and menu handling. The board filter works by
 * swapping a view's event handler for one that takes most events, keeping the replaced handler in
 * a map until the filter goes. The main menu hold, the popup and game start act on the shell's
 * main frame and current room.
 */
#include "lessons/ui/rooms/lesson_room_parts.h"

#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <map>
#include <memory>

#include "board/board_view.h"
#include "game/game_record.h"
#include "lessons/room_games.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/navigation_bar.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

// 0 lets the board go on with the event, 1 marks it as taken.
int LessonBoardEvents(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                      std::intptr_t) {
  return event == kBoardMouseMove || event == kBoardRButtonDown || event == WM_QV_GAMECHANGED ? 0
                                                                                              : 1;
}

// The handler each filtered board had before, given back when the filter goes.
struct PreviousHandler {
  BoardEventHandler handler = nullptr;
  std::intptr_t data = 0;
};
std::map<BoardView*, PreviousHandler>& Previous() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::map<BoardView*, PreviousHandler> previous;
  return previous;
}

}  // namespace

// Rooms other than these three give null and leave the current game alone.
GameRecord* StartLessonRoomGame(int room, const GameRecord* record) {
  GameRecord* game = nullptr;
  if (room == kRoomAcademy)
    game = StartAcademyGame(record);
  else if (room == kRoomKidsAcademy)
    game = StartKidsAcademyGame(record);
  else if (room == kRoomKids)
    game = StartKidsRoomGame(record);
  // A game made for a room that is not current is still returned, but does not become the current
  // game.
  if (game != nullptr && CurrentRoomId() == room) SetCurrentGame(game);
  return game;
}

void SetLessonBoardFilter(RoomInfo* room, bool on) {
  if (room == nullptr || room->boardView == nullptr) return;
  BoardView* view = room->boardView;
  auto& previous = Previous();
  const auto found = previous.find(view);
  if (on) {
    // A second "on" must stop here, or the filter would be saved as its own predecessor and "off"
    // could never remove it.
    if (view->EventHandler() == LessonBoardEvents) return;
    // Read before SetEventHandler replaces it with 0.
    const std::intptr_t data = view->EventHandlerData();
    previous[view] = {view->SetEventHandler(LessonBoardEvents, 0), data};
    return;
  }
  // A handler set by someone else since then stays in place.
  if (view->EventHandler() != LessonBoardEvents) return;
  const PreviousHandler back = found != previous.end() ? found->second : PreviousHandler{};
  view->SetEventHandler(back.handler, back.data);
  if (found != previous.end()) previous.erase(found);
}

bool LessonBoardFilterOn(RoomInfo* room) {
  return room != nullptr && room->boardView != nullptr &&
         room->boardView->EventHandler() == LessonBoardEvents;
}

// Not counted: one ReleaseMainMenu undoes any number of holds.
void HoldMainMenu() {
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(false);
  SetAcceleratorsActive(false, false);
}

void ReleaseMainMenu() {
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(true);
  SetAcceleratorsActive(true, false);
}

void RunRoomPopup(RoomInfo* room, const PopupMenuDef* c0, const PopupMenuDef* c1,
                  const PopupMenuDef* c2, const PopupMenuDef* c3) {
  if (room == nullptr) return;
  // Runs first so that the popup takes up-to-date greys and checks from the room menu.
  UpdateRoomMenus();
  TrackRoomPopup(BuildPopupMenu(c0, c1, c2, c3, TheMainFrame()), room->menu);
}

// Null counts as not shown; a window merely covered by others still counts as shown.
bool Shown(const QWidget* window) {
  return window != nullptr && window->isVisible();
}

}  // namespace qv
