#include "board/board_room.h"

#include <QEvent>
#include <QObject>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/layout_file.h"
#include "app/room_ids.h"
#include "app/settings.h"
#include "board/board_set_chooser.h"
#include "board/board_settings_dialog.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/display_board.h"
#include "board/promotion_chooser.h"
#include "board/room_wallpaper.h"
#include "board/view_presets.h"
#include "chess/variants.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/skin/board_set_catalogue.h"
#include "gui/sound/sound_services.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/lobby_room.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {
constexpr const char* kBoardPlacerName = "boardPlacer";

void StatusSink(int line, const std::string& text) {
  ShowStatusText(line, text);
}

// The lobby's board shows the start menu and takes no input.
int LobbyBoardEvents(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return 1;
}

// The first flat set of the catalogue, else its first set.
std::string DefaultSetName() {
  BoardSetInfo info;
  for (int i = 0; DatCatalogueEntry(info, i); ++i)
    if (info.kind == kSetFlat2D) return info.displayName;
  return DatCatalogueEntry(info, 0) ? info.displayName : std::string();
}

// The board's size, tilt, rotation and offset as a layout file keeps them
// for the room ("": the user's own file).
void ApplyBoardPlacement(BoardView* view, const std::string& file, int room) {
  int size = 0, angle = 0, rotation = 0;
  ReadRoomBoardPlacement(file, room, size, angle, rotation);
  view->SetBoardSize(size);
  view->SetTilt(angle);
  view->SetRotation(rotation);
  int x = 0, y = 0;
  ReadRoomBoardOffset(file, room, x, y);
  view->SetBoardOffset(x, y);
}

// Whether a 3D set of the room's layout would show as one: not with
// "Only2DBoards", nor where OpenGL cannot start.
bool Shows3DSets() {
  if (GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0) return false;
  const auto& can3D = TheDisplayBoardServices().can3D;
  return !can3D || can3D();
}

// The set a room's board opens on: the layout's last set, else its flat set.
// The start room's layout names a 3D set for the lobby's scene; where that
// cannot show, the lobby opens on the flat set without telling the user of
// a failure he never asked for.
std::string OpeningSetName(int room) {
  const BoardSetNames names = ReadBoardSetNames("", room, true);
  if (names.set.empty()) return names.set2d;
  if (room == kRoomStart && !names.set2d.empty()) {
    BoardSetInfo info;
    if (FindBoardSet(info, names.set) && info.kind != kSetFlat2D && !Shows3DSets())
      return names.set2d;
  }
  return names.set;
}

// The room's view with its options, the board set its layout names (the
// first flat set of the catalogue when that set is not there) and the board
// where the layout placed it.
void CreateRoomBoardView(RoomInfo* room) {
  const int id = static_cast<int>(room->id);
  auto* view = new BoardView(id);
  room->boardView = view;
  LoadBoardSettings(*view->Options(), RoomSectionName(id));
  // The board window will cover the room window (PlaceBoardWindow): the
  // layout's place for the board is taken in a view of that size.
  if (RoomWindow* window = TheRoomWindow(); window != nullptr && !window->rect().isEmpty()) {
    const QRect area = window->rect();
    view->SetViewRect(&area);
  }
  view->UpdateCamera(0xFFFFFF);
  std::string set = OpeningSetName(id);
  if (BoardSetIndex(set) < 0) set = DefaultSetName();
  view->SelectBoardSet(set);
  view->Refresh();
  ApplyBoardPlacement(view, "", id);
  view->UpdateCamera(0xFFFFFF);
  room->layoutChanged = false;
}

void FreeRoomBoardView(RoomInfo* room) {
  auto* board = room->boardView;
  room->boardView = nullptr;
  if (CurrentBoardView() == board) SetCurrentBoardView(nullptr);
  delete board;
}

bool ShowsFlatSet(RoomInfo* room) {
  return room->boardView != nullptr && room->boardView->BoardSet().kind == kSetFlat2D;
}

// The board window covers the room window: the board view's rectangle is the
// room area, and the board's size and offset in the room's layout decide where
// in it the board stands. The window's place is recorded in slot 4 as it
// follows the room window.
void PlaceBoardWindow(QWidget* board, QWidget* window) {
  board->setGeometry(window->rect());
}

// Sizes the board window again whenever the room window changes size or shows.
class BoardPlacer : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
      auto* window = static_cast<QWidget*>(watched);
      if (QWidget* board = WindowBySlot(kBoardSlot); board != nullptr && board->parent() == window)
        PlaceBoardWindow(board, window);
    }
    return false;
  }
};

void ShowBoard(RoomInfo* room) {
  BoardView* view = room->boardView;
  RoomWindow* window = TheRoomWindow();
  if (view == nullptr || view->Window() == nullptr || window == nullptr) return;
  SetCurrentBoardView(view);
  BoardWindow* board = view->Window();
  if (board->parentWidget() != window) board->setParent(window);
  // Found by name: the placer has no meta-object of its own for findChild to cast to.
  if (window->findChild<QObject*>(kBoardPlacerName, Qt::FindDirectChildrenOnly) == nullptr) {
    auto* placer = new BoardPlacer(window);
    placer->setObjectName(kBoardPlacerName);
    window->installEventFilter(placer);
  }
  RegisterWindow(kBoardSlot, board);
  PlaceBoardWindow(board, window);
  view->Show();
}

// What a pause or a notice puts aside while the board stands empty: the
// highlights and the arrows, given back with the game's position afterwards.
struct BoardAside {
  bool saved = false;
  std::uint32_t masks[64] = {};
  ArrowTable arrows;
};

BoardAside& Aside() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static BoardAside aside;
  return aside;
}

void SuspendBoard() {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return;
  BoardAside& aside = Aside();
  view->SaveHighlights(aside.masks);
  view->GetArrows(&aside.arrows);
  aside.saved = true;
  view->ClearHighlights();
  view->ClearArrows();
  view->ClearPieces();
  view->Refresh();
}

void ResumeBoard(GameRecord* game) {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return;
  if (game != nullptr) view->SetPosition(&game->board);
  BoardAside& aside = Aside();
  if (aside.saved) {
    view->RestoreHighlights(aside.masks);
    view->SetArrows(&aside.arrows);
    aside.saved = false;
  }
  view->Refresh();
}

// The variants' rules draw on the current room's board.
template <typename F>
void OnCurrentView(F&& action) {
  if (BoardView* view = CurrentBoardView()) action(*view);
}

void InstallVariantBoard() {
  VariantServices variants = CurrentVariantServices();
  variants.clearHighlights = [] { OnCurrentView([](BoardView& v) { v.ClearHighlights(); }); };
  variants.setHighlight = [](int square, int mask) {
    OnCurrentView([&](BoardView& v) { v.SetHighlight(square, static_cast<std::uint32_t>(mask)); });
  };
  variants.removePiece = [](int square) {
    OnCurrentView([&](BoardView& v) { v.RemovePiece(square); });
  };
  variants.setPiece = [](int piece, int square) {
    OnCurrentView([&](BoardView& v) { v.SetPiece(piece, square); });
  };
  variants.setPosition = [](const Board88& board) {
    OnCurrentView([&](BoardView& v) { v.SetPosition(&board); });
  };
  variants.refreshView = [] { OnCurrentView([](BoardView& v) { v.Refresh(); }); };
  SetVariantServices(std::move(variants));
}

}  // namespace

int HandleBoardCommand(int command) {
  if (command == kCommandFlipBoard) {
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true);
    return 1;
  }
  // The presets are numbered 2 to 9, as their keys F2 to F9.
  if (command >= kCommandApplyViewPreset2 && command <= kCommandApplyViewPreset9) {
    ApplyViewPreset(command - kCommandApplyViewPreset2 + 2, true);
    return 1;
  }
  if (command >= kCommandSaveViewPreset2 && command <= kCommandSaveViewPreset9) {
    SaveViewPreset(command - kCommandSaveViewPreset2 + 2);
    return 1;
  }
  return 0;
}

namespace {
void SaveRoomBoardSettings(RoomInfo* room) {
  if (room->boardView == nullptr) return;
  const std::string section = RoomSectionName(static_cast<int>(room->id));
  SaveBoardSettings(*room->boardView->Options(), &section);
}
}  // namespace

namespace {

// The board's marks an illegal-move explanation keeps aside while it draws its own.
struct SavedMarks {
  std::uint32_t highlights[64] = {};
  ArrowTable arrows;
};

SavedMarks& Saved() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static SavedMarks marks;
  return marks;
}

}  // namespace

void InstallBoardSounds() {
  SoundServices& sound = TheSoundServices();
  sound.boardViewPresent = [] { return CurrentBoardView() != nullptr; };
  sound.boardAnimatedFigures = [] {
    BoardView* view = CurrentBoardView();
    return view != nullptr && view->HasAnimatedFigures();
  };
  sound.saveBoardMarks = [] {
    OnCurrentView([](BoardView& v) {
      v.SaveHighlights(Saved().highlights);
      v.GetArrows(&Saved().arrows);
    });
  };
  sound.restoreBoardMarks = [] {
    OnCurrentView([](BoardView& v) {
      v.RestoreHighlights(Saved().highlights);
      v.SetArrows(&Saved().arrows);
      if (BoardWindow* window = v.Window()) window->update();
      v.Refresh();
    });
  };
}

void InstallBoard() {
  SetBoardStatusSink(StatusSink);
  RoomServices& services = TheRoomServices();
  services.scanDatCatalogue = ScanDatCatalogue;
  services.showBoardView = ShowBoard;
  services.freeBoardView = FreeRoomBoardView;
  services.boardFromLobby = [](RoomInfo* room, bool fromLobby) {
    if (room->boardView != nullptr) room->boardView->SetComingFromLobby(fromLobby);
  };
  services.reloadBoardPlacement = [](RoomInfo* room) {
    if (room->boardView == nullptr) return;
    ApplyBoardPlacement(room->boardView, CurrentLayoutFile(), static_cast<int>(room->id));
    room->boardView->UpdateCamera(0xFFFFFF);
  };
  services.notifyBoardView = [](RoomInfo* room) {
    if (room->boardView != nullptr) room->boardView->Refresh();
  };
  services.setBoardPosition = [](RoomInfo* room, GameRecord* game) {
    if (room->boardView == nullptr || game == nullptr) return;
    room->boardView->SetPosition(&game->board);
    room->boardView->SetSideToMove(game->sideToMove);
  };
  services.setBoardBackground = [](RoomInfo* room, const QImage* background,
                                   const QRect& roomArea) {
    if (room->boardView == nullptr) return;
    room->boardView->SetRoomArea(roomArea);
    room->boardView->SetBackground(background, room->wallpaperKind, room->wallpaperPath,
                                   room->gradient);
  };
  services.saveBoardSettings = SaveRoomBoardSettings;
  // Options > Board Settings... edits the options of the board shown.
  TheRoomCommandServices().boardSettingsDialog = [](RoomInfo* room) {
    BoardView* view = CurrentBoardView();
    if (view == nullptr) view = room != nullptr ? room->boardView : nullptr;
    if (view != nullptr) ShowBoardSettingsDialog(WindowBySlot(kMainFrameSlot), view->Options());
  };
  services.leaveBoardView = [](RoomInfo* room) {
    if (room->boardView == nullptr) return;
    if (BoardWindow* board = room->boardView->Window()) board->OnCaptureLost();
    room->boardView->Hide();
    WindowLayoutCommand(kLayoutForgetWindow, kBoardSlot, 0);
    if (CurrentBoardView() == room->boardView) SetCurrentBoardView(nullptr);
  };

  LobbyRoomHooks& lobby = TheLobbyRoomHooks();
  lobby.setBoardEvents = [](RoomInfo* room, bool on) {
    BoardView* view = room->boardView;
    if (view == nullptr) return;
    if (on)
      view->SetEventHandler(LobbyBoardEvents, 0);
    else if (view->EventHandler() == LobbyBoardEvents)
      view->SetEventHandler(nullptr, 0);
  };
  lobby.clearPieces = [](RoomInfo* room) {
    if (room->boardView != nullptr) room->boardView->ClearPieces();
  };

  PlayRoomServices& play = ThePlayRoomServices();
  play.createRoomBoardView = CreateRoomBoardView;
  play.loadBoardSettings = [](RoomInfo* room, const std::string& section) {
    if (room->boardView != nullptr) LoadBoardSettings(*room->boardView->Options(), section);
  };
  play.saveBoardSettings = SaveRoomBoardSettings;
  play.hideBoardView = [](RoomInfo* room) {
    if (room->boardView != nullptr) room->boardView->Hide();
  };
  play.blackAtBottom = [](RoomInfo* room) {
    return room->boardView != nullptr && room->boardView->Options()->blackOnBottom != 0;
  };
  play.boardLayout = [](RoomInfo* room, RoomBoardLayout& out) {
    BoardView* view = room->boardView;
    if (view == nullptr) return;
    out.boardSet = view->BoardSet().displayName;
    out.notFlat = view->BoardSet().kind != kSetFlat2D;
    view->GetBoardOffset(out.offsetX, out.offsetY);
    out.size = view->BoardSize();
    out.angle = view->Tilt();
    out.rotation = view->Rotation();
  };
  play.showInitialPosition = [](RoomInfo* room) {
    if (room->boardView == nullptr) return;
    Board88 start;
    SetInitialPosition(start);
    room->boardView->SetPosition(&start);
    room->boardView->Refresh();
  };
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.boardCommand = HandleBoardCommand;
  commands.isWhiteOnBottom = [] {
    BoardView* view = CurrentBoardView();
    return view == nullptr || view->Options()->blackOnBottom == 0;
  };
  commands.showsFlatSet = ShowsFlatSet;
  // A rated game's notices and Pause show an empty board meanwhile.
  commands.boardAside = [](bool restore) {
    if (restore)
      ResumeBoard(CurrentGame());
    else
      SuspendBoard();
  };
  GameServices& game = Services();
  game.BoardViewSuspend = SuspendBoard;
  game.BoardViewResume = ResumeBoard;
  game.ClosePromotionDialog = [] { return ClosePromotionDialog() != 0; };

  MainFrameServices& frame = TheMainFrameServices();
  frame.clearPendingTypedMove = ClearPendingTypedMove;
  frame.refreshBoardView = [] { OnCurrentView([](BoardView& v) { v.Refresh(); }); };
  InstallBoardSounds();
  InstallVariantBoard();
  InstallRoomWallpapers();
  InstallBoardSetChooser();
}

}  // namespace qv
