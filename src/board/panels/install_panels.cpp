#include "board/panels/install_panels.h"

#include "board/board_view.h"
#include "board/panels/game_status_window.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/thinking_lines_window.h"
#include "game/engine/engine_player.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "gui/sound/event_sounds.h"
#include "gui/sound/voice_requests.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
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
  // The panels ask the board, the status line and the window table.
  PanelHooks& panels = GamePanelHooks();
  panels.whiteOnBottom = [] {
    BoardView* view = CurrentBoardView();
    return view == nullptr || view->Options()->blackOnBottom == 0;
  };
  panels.showStatusText = [](int line, const std::string& text) { ShowStatusText(line, text); };
  panels.playLowTimeWarning = PlayLowTimeWarning;
  panels.stopVoice = [] { StopVoice(); };
  panels.currentRoom = CurrentRoomId;
  panels.slotShown = IsWindowSlotShown;
  // The end of a rated game hands the Game Status window its navigation back;
  // the mentor's commands stop its replay before they look at the game.
  GameEndHooks().EnableMoveNavigation = [](bool enable) {
    EnableMoveNavigation(WindowBySlot(kGameStatusSlot), enable);
  };
  TheRoomCommandServices().stopAutoReplay = [] { StopAutoReplay(WindowBySlot(kGameStatusSlot)); };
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
