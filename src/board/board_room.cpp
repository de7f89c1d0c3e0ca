#include "board/board_room.h"

#include <QMenu>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "app/shell/main_frame.h"
#include "app/shell/room_system.h"
#include "app/shell/window_slots.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/view_presets.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/skin/board_set_catalogue.h"
#include "platform/qt/app_event.h"

namespace qv {
namespace {

constexpr int kCommandFlip = 11;
constexpr std::uint32_t kPlainPlay = 0x100;

void StatusSink(int line, const std::string& text) {
  ShowStatusText(line, text);
}

// The first flat set of the catalogue, else its first set.
std::string DefaultSetName() {
  BoardSetInfo info;
  for (int i = 0; DatCatalogueEntry(info, i); ++i)
    if (info.kind == kSetFlat2D) return info.displayName;
  return DatCatalogueEntry(info, 0) ? info.displayName : std::string();
}

GameRecord* EnsureRoomGame(int room) {
  if (GameRecord* game = GameOfRoom(room)) return game;
  GameRecord* game =
      CreateGame(kPlainPlay, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) return nullptr;
  if (!RegisterGame(game, room)) {
    DestroyGame(game);
    return nullptr;
  }
  return game;
}

void NewGame(int room) {
  GameRecord* old = GameOfRoom(room);
  if (old != nullptr) {
    UnregisterGame(old);
    DestroyGame(old);
  }
  GameRecord* game = EnsureRoomGame(room);
  if (game != nullptr) SetCurrentGame(game);
  BroadcastToPanels(WM_QV_GAMECHANGED, kEventGameReplaced, reinterpret_cast<std::intptr_t>(game),
                    false);
}

void SetUpGameRoom(RoomInfo* room) {
  if (room->setUp) return;
  room->setUp = true;
  room->gradient[0] = 0x24404C;
  room->gradient[1] = 0x0A1418;
  auto* view = new BoardView(kRoomGame);
  room->boardView = view;
  LoadBoardSettings(*view->Options(), RoomSectionName(kRoomGame));
  const BoardSetNames names = ReadBoardSetNames("", kRoomGame, true);
  std::string set = !names.set.empty() ? names.set : names.set2d;
  if (BoardSetIndex(set) < 0) set = DefaultSetName();
  view->SelectBoardSet(set);

  room->menu = new QMenu;
  QMenu* file = room->menu->addMenu("&File");
  QObject::connect(file->addAction("&New Game"), &QAction::triggered, [] { NewGame(kRoomGame); });
  QObject::connect(file->addAction("&Lobby"), &QAction::triggered, [] { SwitchRoom(kRoomLobby); });
  file->addSeparator();
  QObject::connect(file->addAction("E&xit"), &QAction::triggered,
                   [] { PostCommand(TheMainFrame(), kCommandExit); });
  QMenu* viewMenu = room->menu->addMenu("&View");
  QObject::connect(viewMenu->addAction("&Flip Board"), &QAction::triggered,
                   [] { HandleBoardCommand(kCommandFlip); });
  room->command = [](QWidget*, int command, std::intptr_t) { return HandleBoardCommand(command); };
  for (int n = 2; n <= 9; ++n) {
    const auto key = static_cast<Qt::Key>(Qt::Key_F1 + n - 1);
    room->accelerators.push_back(Accelerator{QKeyCombination(key), 1000 + n});
    room->accelerators.push_back(Accelerator{QKeyCombination(Qt::ControlModifier, key), 2000 + n});
  }
  room->destroy = [](RoomInfo* info, bool) {
    auto* board = info->boardView;
    info->boardView = nullptr;
    if (CurrentBoardView() == board) SetCurrentBoardView(nullptr);
    delete board;
  };
}

void ShowBoard(RoomInfo* room) {
  BoardView* view = room->boardView;
  RoomWindow* window = TheRoomWindow();
  if (view == nullptr || view->Window() == nullptr || window == nullptr) return;
  SetCurrentBoardView(view);
  BoardWindow* board = view->Window();
  if (board->parentWidget() != window) {
    board->setParent(window);
    auto* layout = window->layout() != nullptr ? static_cast<QVBoxLayout*>(window->layout())
                                               : new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(board);
  }
  RegisterWindow(kBoardSlot, board);
  view->Show();
}

}  // namespace

int HandleBoardCommand(int command) {
  if (command == kCommandFlip) {
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true);
    return 1;
  }
  if (command >= 1002 && command <= 1009) {
    ApplyViewPreset(command - 1000, true);
    return 1;
  }
  if (command >= 2002 && command <= 2009) {
    SaveViewPreset(command - 2000);
    return 1;
  }
  return 0;
}

void InstallBoardRoom() {
  SetBoardStatusSink(StatusSink);
  RoomServices& services = TheRoomServices();
  services.scanDatCatalogue = ScanDatCatalogue;
  services.showBoardView = ShowBoard;
  services.leaveBoardView = [](RoomInfo* room) {
    if (room->boardView == nullptr) return;
    if (BoardWindow* board = room->boardView->Window()) board->OnCaptureLost();
    room->boardView->Hide();
    WindowLayoutCommand(1, kBoardSlot, 0);
    if (CurrentBoardView() == room->boardView) SetCurrentBoardView(nullptr);
  };
  SetRoomHandlers(kRoomGame, RoomHandlers{[](RoomInfo*, int) { return 1; },
                                          [](RoomInfo* room) {
                                            SetUpGameRoom(room);
                                            if (GameRecord* game = EnsureRoomGame(kRoomGame))
                                              SetCurrentGame(game);
                                          }});
}

}  // namespace qv
