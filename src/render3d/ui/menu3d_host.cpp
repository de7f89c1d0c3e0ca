#include "render3d/ui/menu3d_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "anim3d/menu3d_ops.h"
#include "anim3d/menu3d_scene.h"
#include "anim3d/menu_frame.h"
#include "anim3d/menu_services.h"
#include "anim3d/page_services.h"
#include "anim3d/root_menu.h"
#include "anim3d/start_page.h"
#include "app/app_state.h"
#include "app/room_ids.h"
#include "app/users.h"
#include "app/window_slot_ids.h"
#include "board/board_view.h"
#include "board/flat_display_board.h"
#include "board/painter_device.h"
#include "board/panels/panel_hooks.h"
#include "board/teach_overlay_redraw.h"
#include "chess/variants.h"
#include "game/engine_slot.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "game/player_clock.h"
#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_files.h"
#include "gui/sound/sound_layer.h"
#include "gui/util/snap_rect.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/app_event.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/menu3d_scene_loader.h"
#include "shell/lobby_room.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

BoardView* RoomBoardView() {
  RoomInfo* room = RoomByIndex(CurrentRoomId());
  return room != nullptr ? room->boardView : nullptr;
}

QWidget* BoardWidget() {
  return WindowBySlot(kBoardSlot);
}

QRect ScreenArea(bool work) {
  const QWidget* frame = TheMainFrame();
  const QScreen* screen = frame != nullptr && frame->screen() != nullptr
                              ? frame->screen()
                              : QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return work ? screen->availableGeometry() : screen->geometry();
}

MenuRect ToMenuRect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

void PlaceMainWindow(const MenuRect& place) {
  MainFrame* frame = TheMainFrame();
  if (frame == nullptr) return;
  if (place.width <= 0 || place.height <= 0) {
    frame->move(place.x, place.y);  // the frame's corner, as dragged
    return;
  }
  if (CurrentRoomId() == kRoomLobby) {
    // The lobby's size rules know both shapes: the work area or 512 x 512
    // centred.
    frame->PlaceLobby(place.width > kSmallWindowSize || place.height > kSmallWindowSize);
    return;
  }
  frame->move(place.x, place.y);
  frame->resize(place.width - (frame->frameGeometry().width() - frame->width()),
                place.height - (frame->frameGeometry().height() - frame->height()));
  frame->show();
}

void PlaceBoard(int x, int y, int size) {
  BoardView* view = RoomBoardView();
  DisplayBoard* display = view != nullptr ? view->Display() : nullptr;
  if (display == nullptr) return;
  display->SetBoardOffset(x, y, true);
  display->SetBoardSize(size);
}

std::string UserName() {
  const UserRecord* record = CurrentUserRecord();
  return record != nullptr ? UserDisplayName(*record) : std::string();
}

void CheckMainMenuCommand(int command, bool checked) {
  MainFrame* frame = TheMainFrame();
  if (frame == nullptr) return;
  if (checked)
    CheckMenuCommand(frame, command);
  else
    UncheckMenuCommand(frame, command);
}

int RoomNow() {
  return CurrentRoomId();
}

bool SlotShown(int slot) {
  return IsWindowSlotShown(slot);
}

void LayoutSlot(int op, int slot, int value) {
  WindowLayoutCommand(op, slot, value);
}

// The frame's own command that plays the closing window's sound.
constexpr int kMainCommandCloseSound = 2;

void SendMainCommand(int code) {
  if (MainFrame* frame = TheMainFrame())
    SendAppMessage(frame, WM_QV_MAINCOMMAND, static_cast<std::uintptr_t>(code));
}

// A shortcut button's command takes the way a click in the room's menu
// takes: posted to the main frame, which hands it to the current room.
void RunShortcut(ShortcutTarget target, int command, int flag) {
  MainFrame* frame = TheMainFrame();
  if (frame == nullptr) return;
  switch (target) {
    case ShortcutTarget::kRoomTile:
      if (RoomInfo* room = RoomByIndex(CurrentRoomId()); room != nullptr && room->menu3DCommand)
        room->menu3DCommand(command);
      return;
    case ShortcutTarget::kSendToSlot:
      if (QWidget* window = WindowBySlot(flag)) SendCommand(window, command);
      return;
    case ShortcutTarget::kAcademyRoom:
      PostCommand(frame, command, flag);
      return;
    case ShortcutTarget::kSandbox:
      return;  // Analysis Mode fills in its own switch

    default:
      PostCommand(frame, command);
      return;
  }
}

void FillServices() {
  Menu3DServices s;
  s.mainWindowFrame = [](MenuRect& place) {
    const MainFrame* frame = TheMainFrame();
    if (frame == nullptr) return false;
    place = ToMenuRect(frame->frameGeometry());
    return true;
  };
  s.workArea = [] { return ToMenuRect(ScreenArea(true)); };
  s.screen = [] { return ToMenuRect(ScreenArea(false)); };
  s.placeMainWindow = PlaceMainWindow;
  s.minimiseMainWindow = [] {
    if (MainFrame* frame = TheMainFrame()) frame->showMinimized();
  };
  s.postCommand = [](int command) {
    if (MainFrame* frame = TheMainFrame()) PostCommand(frame, command);
  };
  s.sendMainCommand = SendMainCommand;
  s.checkMenuCommand = CheckMainMenuCommand;
  s.runLoginDialog = [] {
    RunLoginDialog(TheMainFrame());
    SetMenu3DUserName(UserName().c_str());
  };
  s.currentRoom = RoomNow;
  s.windowSlotShown = SlotShown;
  s.windowLayoutCommand = LayoutSlot;
  s.currentUserName = UserName;
  s.menuDataFolder = [] { return SkinMenuDataPath(); };
  // Qt's left button is the physical one: it has swapped them already.
  s.physicalLeftButtonDown = [] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; };
  s.captureMouse = [](bool on) {
    QWidget* board = BoardWidget();
    if (board == nullptr) return;
    if (on)
      board->grabMouse();
    else if (QWidget::mouseGrabber() == board)
      board->releaseMouse();
  };
  s.mouseCaptured = [] {
    return BoardWidget() != nullptr && QWidget::mouseGrabber() == BoardWidget();
  };
  s.hasBoardView = [] { return RoomBoardView() != nullptr; };
  s.hasDisplay = [] {
    const BoardView* view = RoomBoardView();
    return view != nullptr && view->Display() != nullptr;
  };
  s.placeBoard = PlaceBoard;
  TheMenu3DServices() = std::move(s);
}

bool CurrentBoardIsFlat();

// The game the kids room's coach overlay follows: the current game, or the
// room's own.
GameRecord* OverlayGame() {
  GameRecord* game = CurrentGame();
  return game != nullptr ? game : GameOfRoom(CurrentRoomId());
}

// The coach overlay's switches are the room's board view's teach mode.
void FillTeachModeServices(MenuPageServices& s) {
  s.hasBoardView = [] { return RoomBoardView() != nullptr; };
  const auto withView = [](auto&& use) {
    if (BoardView* view = RoomBoardView()) use(*view);
  };
  s.teachMode = [] {
    const BoardView* view = RoomBoardView();
    return view != nullptr ? view->TeachMode() : TeachModeValues{};
  };
  s.setTeachMode = [withView](const TeachModeValues& v) {
    withView([&](BoardView& view) { view.SetTeachMode(v); });
  };
  s.savedTeachMode = [] {
    const BoardView* view = RoomBoardView();
    return view != nullptr ? view->SavedTeachMode() : TeachModeValues{};
  };
  s.setSavedTeachMode = [withView](const TeachModeValues& v) {
    withView([&](BoardView& view) { view.SetSavedTeachMode(v); });
  };
  s.teachModeAllOff = [] {
    const BoardView* view = RoomBoardView();
    return view != nullptr && view->IsTeachModeAllOff();
  };
  s.setTeachModeAllOff = [withView](bool on) {
    withView([&](BoardView& view) { view.SetTeachModeAllOff(on); });
  };
  s.applyTeachModeCommand = [withView](int command) {
    withView([&](BoardView& view) { view.ApplyTeachModeCommand(command); });
  };
  s.toggleTeachModeOpposite = [withView] {
    withView([](BoardView& view) { view.ToggleTeachModeOpposite(); });
  };
  s.redrawTeachOverlays = [withView] {
    withView([](BoardView& view) {
      RedrawTeachOverlays(&view, OverlayGame());
      view.Refresh();
    });
  };
  s.redrawTeachOverlaysForHeldPiece = [] {
    if (BoardView* view = RoomBoardView()) RedrawTeachOverlaysForHeldPiece(view, OverlayGame());
  };
}

PlayerView PlayerOf(const GameRecord& game, const EngineSlot& slot) {
  PlayerView player;
  player.kind = slot.kind == kEnginePlayer  ? PlayerView::kEngine
                : slot.kind == kHumanPlayer ? PlayerView::kHuman
                                            : PlayerView::kRemote;
  player.name = slot.name;
  if (slot.personality != nullptr)
    player.personalityPicture = FieldText(slot.personality->pictureName);
  player.avatar = slot.role == kRoleWhite ? game.whiteAvatar : game.blackAvatar;
  return player;
}

// The game-status overlay's view of the current game: the clock of the side
// to move, both players. A memo copy shows the game it was made from.
std::optional<GameStatusView> CurrentGameStatus() {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return std::nullopt;
  if (game->isMemoCopy != 0 && game->linkedGame != nullptr) game = game->linkedGame;
  GameStatusView view;
  view.whiteToMove = game->sideToMove == kWhite;
  view.clockSeconds = PlayerClockSeconds(*game, view.whiteToMove);
  view.white = PlayerOf(*game, game->white);
  view.black = PlayerOf(*game, game->black);
  return view;
}

void FillPageServices() {
  MenuPageServices s;
  s.currentRoom = RoomNow;
  s.isWindowSlotShown = SlotShown;
  s.windowLayoutCommand = LayoutSlot;
  s.checkMenuCommand = CheckMainMenuCommand;
  s.playCloseSound = [] { SendMainCommand(kMainCommandCloseSound); };
  s.runCommand = RunShortcut;
  s.blunderAlertOn = [] { return BlunderAlertOn() != 0; };
  s.onlineGame = [] {
    const auto& online = TheRoomCommandServices().onlineGameInProgress;
    return online && online();
  };
  s.boardSetFlat = CurrentBoardIsFlat;
  s.boardActive = [] {
    const BoardView* view = RoomBoardView();
    return view != nullptr && dynamic_cast<const DisplayBoard3D*>(view->Display()) != nullptr;
  };
  s.commandEnabled = [](int command) {
    MainFrame* frame = TheMainFrame();
    return frame != nullptr && IsMenuCommandEnabled(frame, command) != 0;
  };
  s.nowMs = [] {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
  s.clientToScreen = [](int& x, int& y) {
    const MainFrame* frame = TheMainFrame();
    if (frame == nullptr) return;
    const QPoint p = frame->mapToGlobal(QPoint(x, y));
    x = p.x();
    y = p.y();
  };
  // The bar's screen rectangle is the window library's one snap rectangle.
  s.setSnapRect = [](int left, int top, int right, int bottom) {
    AddSnapRect({left, top, right, bottom});
  };
  s.removeSnapRect = [] { RemoveSnapRect(); };
  s.gameType = CurrentVariantType;
  // The correspondence game's move state, as the game panels see it.
  s.correspondenceMoveState = [] {
    const auto& state = GamePanelHooks().correspondenceState;
    return state ? state() : 0;
  };
  FillTeachModeServices(s);
  s.gameStatus = CurrentGameStatus;
  PageServices() = std::move(s);
}

bool CurrentBoardIsFlat() {
  const BoardView* view = RoomBoardView();
  return view != nullptr && dynamic_cast<const FlatDisplayBoard*>(view->Display()) != nullptr;
}

bool& MenuAnimating() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static bool animating = false;
  return animating;
}

// The main loop's pass: the menu over a flat board is stepped here (a 3D
// board steps it in its own frame); a lobby request goes to the lobby.
void MenuPass() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QElapsedTimer clock;
  const float seconds =
      clock.isValid() ? std::min(static_cast<float>(clock.restart()) / 1000.0f, 0.1f) : 0.0f;
  if (!clock.isValid()) clock.start();
  MenuAnimating() = false;
  if (RootMenu() != nullptr && CurrentBoardIsFlat() && StepMenu3D(seconds)) {
    // What changed in this step may change in the next too (a fade, a move):
    // the loop keeps stepping until a step changes nothing.
    MenuAnimating() = true;
    if (QWidget* board = BoardWidget()) board->update();
  }
  const int request = TakeMenu3DLobbyRequest();
  if (request != -1) HandleLobbyChoice(request);
}

}  // namespace

namespace {

DisplayBoard3D* RoomBoard3D() {
  BoardView* view = RoomBoardView();
  return view != nullptr ? dynamic_cast<DisplayBoard3D*>(view->Display()) : nullptr;
}

// The longest speed file read: far more than 256 entries of 255 bytes.
constexpr std::uintmax_t kSpeedFileMax = 1 << 20;

std::optional<std::string> ReadSmallTextFile(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kSpeedFileMax) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The start page's scene menu: loaded through the 3D board's scene loader
// and drawn by the room's 3D board; with no 3D board (no OpenGL, a flat
// set) the page keeps its big buttons.
void FillSceneMenuHooks() {
  Menu3DHost& host = TheSceneMenuHost();
  host.loadScene = LoadMenuScene;
  host.fileExists = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
  };
  host.readText = ReadSmallTextFile;
  host.loadTexture = LoadMenuSceneTexture;
  host.playSound = [](const std::string& name) {
    if (IsAudioOff()) return;
    PlaySoundEffect(ResolveDataPath(ProgramFolder(), "DATA\\Wav\\" + name), 0.5f, 1);
  };
  host.currentUserName = [] {
    const UserRecord* record = CurrentUserRecord();
    return record != nullptr ? UserDisplayName(*record) : std::string(kNoUserName);
  };
  host.dataFolder = DataFolder();

  SceneMenuBoard& board = TheSceneMenuBoard();
  board.camera = []() -> r3d::Camera* {
    DisplayBoard3D* b = RoomBoard3D();
    return b != nullptr && b->IsActive() && !b->IsFlatSet() ? &b->MainCamera() : nullptr;
  };
  board.pointer = [](int& x, int& y) {
    if (const DisplayBoard3D* b = RoomBoard3D()) b->PointerPosition(x, y);
  };
  board.attach = [](Menu3D* menu) {
    if (menu != nullptr) {
      if (DisplayBoard3D* b = RoomBoard3D()) b->AttachSceneMenu(menu);
      return;
    }
    // The page goes: whichever room's board shows its scene lets it go.
    for (int room = 0; room < kRoomCount; ++room) {
      const RoomInfo* info = RoomByIndex(room);
      auto* b = info != nullptr && info->boardView != nullptr
                    ? dynamic_cast<DisplayBoard3D*>(info->boardView->Display())
                    : nullptr;
      if (b != nullptr && b->SceneMenu() != nullptr) b->AttachSceneMenu(nullptr);
    }
  };
}

}  // namespace

void RebuildMenu3DForCurrentRoom() {
  ClearPainterDeviceImages();
  QWidget* board = BoardWidget();
  if (RoomBoardView() == nullptr || board == nullptr) {
    DestroyRootMenu();
  } else {
    const bool lobby = CurrentRoomId() == kRoomLobby;
    if (lobby)
      if (const MainFrame* frame = TheMainFrame()) SetLargeWindowMode(frame->lobbyMaximised());
    // The data folder is known once the program's state is made.
    TheSceneMenuHost().dataFolder = DataFolder();
    CreateRootMenu(lobby ? kMenuModeStart : kMenuModeRooms, board->width(), board->height());
    board->update();
  }
  // The room's menu was set before its board showed: the commands that ask
  // the menu (the bars, the kids overlays) are greyed and checked anew.
  if (const auto& update = TheRoomServices().updateRoomMenus) update();
}

void InstallMenu3DHost() {
  FillServices();
  FillPageServices();
  FillSceneMenuHooks();
  RoomServices& rooms = TheRoomServices();
  rooms.showBoardView = [show = rooms.showBoardView](RoomInfo* room) {
    if (show) show(room);
    RebuildMenu3DForCurrentRoom();
  };
  rooms.leaveBoardView = [leave = rooms.leaveBoardView](RoomInfo* room) {
    DestroyRootMenu();
    if (leave) leave(room);
  };
  rooms.menu3DSwitchRefused = RestoreMenu3DPage;
  SetMenu3DRebuild([] {
    if (RootMenu() != nullptr) RebuildMenu3DForCurrentRoom();
  });
  MainLoopHooks loop = TheMainLoopHooks();
  loop.menu3DPass = MenuPass;
  // The menu over a flat board asks for frames while it animates. A 3D
  // board steps the menu only while it wants frames itself, so the menu
  // over it asks for them while a description waits for the pointer's rest
  // to end (its steps ask for the frames that draw what they change).
  loop.framesWanted = [wanted = loop.framesWanted] {
    return (wanted && wanted()) || (CurrentBoardIsFlat() ? MenuAnimating() || Menu3DWantsFrames()
                                                         : Menu3DDescriptionWaits());
  };
  SetMainLoopHooks(std::move(loop));
}

}  // namespace qv
