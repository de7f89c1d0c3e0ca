#include "board/panels/install_panels.h"

#include "board/board_view.h"
#include "board/panels/game_status_window.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/thinking_lines_window.h"
#include "game/engine/engine_player.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

void InstallPanels() {
  // The panels stand as the players sit at the board of the room.
  GamePanelHooks().whiteOnBottom = [] {
    BoardView* view = CurrentBoardView();
    return view == nullptr || view->Options()->blackOnBottom == 0;
  };
  TheRoomServices().updateGameStatusClocks = [] { UpdateGameStatusClocks(false); };
  TheEngineServices().thinkingLineStored = [](const GameGuid& guid, int role) {
    if (ThinkingLinesWindow* window = TheThinkingLinesWindow())
      window->NotifyThinkingLine(guid, role);
  };
  TheEngineServices().engineStatsStored = [](const GameGuid& guid, int role) {
    if (ThinkingLinesWindow* window = TheThinkingLinesWindow())
      window->NotifyEngineStats(guid, role);
  };
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [] {
    ShowGameStatusWindow(WindowBySlot(kMainFrameSlot));
    ShowThinkingLines(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [] {
    DestroyThinkingLines(TheThinkingLinesWindow());
    DestroyGameStatusWindow(TheGameStatusWindow());
  };
}

}  // namespace qv
