#include "board/panels/install_panels.h"

#include <QImage>
#include <cstring>
#include <optional>
#include <string>

#include "anim3d/page_services.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/panels/captured_pieces_window.h"
#include "board/panels/game_status_window.h"
#include "board/panels/memo_board_window.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/panel_portraits.h"
#include "board/panels/pocket_window.h"
#include "board/panels/thinking_lines_window.h"
#include "board/panels/visual_thinking_window.h"
#include "game/engine/engine_player.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/sound/event_sounds.h"
#include "shell/sound/voice_requests.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

// A portrait as the 3D menus take it: a numbered avatar, or a picture of the
// faces archive by its bare name.
std::optional<PicturePixels> LoadPlayerPicture(const PlayerPicture& picture) {
  QImage image = picture.avatar >= 1 ? LoadAvatarPictureByKey(picture.avatar)
                                     : LoadAvatarPicture(picture.name, std::string());
  if (image.isNull()) return std::nullopt;
  image = image.convertToFormat(QImage::Format_RGBA8888);
  PicturePixels pixels;
  pixels.width = image.width();
  pixels.height = image.height();
  const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
  pixels.rgba.resize(rowBytes * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(pixels.rgba.data() + rowBytes * static_cast<std::size_t>(y), image.constScanLine(y),
                rowBytes);
  return pixels;
}

}  // namespace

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
  // The 3D game-status overlay shows the players' portraits.
  PageServices().loadPicture = LoadPlayerPicture;
  // The end of a rated game hands the Game Status window its navigation back;
  // the mentor's commands stop its replay before they look at the game.
  GameEndHooks().EnableMoveNavigation = [](bool enable) {
    EnableMoveNavigation(WindowBySlot(kGameStatusSlot), enable);
  };
  TheRoomCommandServices().stopAutoReplay = [] { StopAutoReplay(WindowBySlot(kGameStatusSlot)); };
  // Every new game takes Auto Update and Auto Switch from the Memo Board,
  // whose check boxes are the user's settings.
  Services().MemoBoardAutoUpdate = [] {
    MemoBoardWindow* memo = TheMemoBoardWindow();
    return memo != nullptr && memo->AutoUpdate();
  };
  Services().MemoBoardAutoSwitch = [] {
    MemoBoardWindow* memo = TheMemoBoardWindow();
    return memo != nullptr && memo->AutoSwitch();
  };
  AppStateHooks state = TheAppStateHooks();
  state.loadMemoBoardSettings = LoadMemoBoardSettings;
  state.saveMemoBoardSettings = SaveMemoBoardSettings;
  SetAppStateHooks(std::move(state));
  // A knight carried from the board goes into the pocket the window shows.
  TheBoardWindowHooks().pocketSide = [] {
    const PocketWindow* pocket = ThePocketWindow();
    return pocket != nullptr ? pocket->PocketSide() : 0;
  };
  // The first tool windows: the game's own panels.
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [] {
    QWidget* main = WindowBySlot(kMainFrameSlot);
    ShowGameStatusWindow(main);
    ShowCapturedPiecesWindow(main);
    ShowPocketWindow(main);
  };
  startup.destroyToolWindows = [] {
    DestroyGameStatusWindow(TheGameStatusWindow());
    UnregisterCapturedPiecesWindow(TheCapturedPiecesWindow());
    UnregisterPocketWindow(ThePocketWindow());
  };
}

void InstallEnginePanels() {
  // The windows that follow the engines come after the engine monitors.
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    QWidget* main = WindowBySlot(kMainFrameSlot);
    ShowThinkingLines(main);
    ShowVisualThinking(main);
    ShowMemoBoard(main);
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    if (destroy) destroy();
    DestroyThinkingLines(TheThinkingLinesWindow());
    DestroyVisualThinking(TheVisualThinkingWindow());
    DestroyMemoBoard(TheMemoBoardWindow());
  };
}

}  // namespace qv
