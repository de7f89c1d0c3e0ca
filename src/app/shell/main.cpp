// The program: the shell with today's subsystems plugged in.
#include <QApplication>

#include "app/shell/default_services.h"
#include "app/shell/play_rooms.h"
#include "app/shell/room_system.h"
#include "app/shell/startup.h"
#include "app/shell/window_slots.h"
#include "board/board_room.h"
#include "board/panels/game_status_window.h"
#include "board/panels/thinking_lines_window.h"
#include "game/engine/engine_player.h"
#include "game/ui/game_ui.h"
#include "reference/opening_book.h"

// The QApplication must exist before any widget is created. InstallDefaultServices hands over
// whole tables, so it has to run before the single entries below are set through references; in
// the other order those entries could be lost.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // With Qt's default, closing the last visible window would end the event loop, even if it were
  // only a dialog.
  QApplication::setQuitOnLastWindowClosed(false);
  qv::InstallDefaultServices();
  qv::InstallRoomStandIns();
  qv::InstallPlayRooms();
  qv::InstallBoardRoom();
  qv::InstallGameUi();
  qv::StartupServices& services = qv::TheStartupServices();
  services.selectBookSlot = [](int slot) { qv::SelectBookSlot(slot); };
  services.loadOpeningBook = [](const std::string& path) { return qv::LoadOpeningBook(path) != 0; };
  services.closeOpeningBook = qv::CloseOpeningBook;
  qv::TheRoomServices().updateGameStatusClocks = [] { qv::UpdateGameStatusClocks(false); };
  qv::TheEngineServices().thinkingLineStored = [](const qv::GameGuid& guid, int role) {
    // The window is looked up at each notification, and the notification is dropped while there is
    // none.
    if (qv::ThinkingLinesWindow* window = qv::TheThinkingLinesWindow())
      window->NotifyThinkingLine(guid, role);
  };
  qv::TheEngineServices().engineStatsStored = [](const qv::GameGuid& guid, int role) {
    if (qv::ThinkingLinesWindow* window = qv::TheThinkingLinesWindow())
      window->NotifyEngineStats(guid, role);
  };
  // The main frame's slot is read when the callback runs, not while it is being installed here.
  services.createToolWindows = [] {
    qv::ShowGameStatusWindow(qv::WindowBySlot(qv::kMainFrameSlot));
    qv::ShowThinkingLines(qv::WindowBySlot(qv::kMainFrameSlot));
  };
  services.destroyToolWindows = [] {
    // Taken down in the reverse order of creation.
    qv::DestroyThinkingLines(qv::TheThinkingLinesWindow());
    qv::DestroyGameStatusWindow(qv::TheGameStatusWindow());
  };
  return qv::RunProgram(argc, argv, qv::ProgramOptions{});
}
