/*
 * Runs the library room from first entry to destruction and turns menu commands, shortcut tile
 * buttons, Openings buttons and board moves into the book actions. The room's mode steers nearly
 * all of it: it decides which windows appear, which commands act and whether the board takes a new
 * move. Entering sets the room up once, which creates the room data, and then shows what belongs
 * to the mode; leaving hides those windows but leaves the mode and any open book as they are. The
 * Openings window shows only while the room data says the room is current, so that flag must be
 * set before the window is asked for.
 */
#include "reference/ui/library_room.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/panels/game_status_window.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/game_information.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "reference/ui/book_editor_window.h"
#include "reference/ui/library_books.h"
#include "shell/library_room_hooks.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kLibrarySection = "libraryroom";
constexpr const char* kLibraryWallpaper = "Wood.bmp";
constexpr int kShortcutTile = 140;

// The shortcut tile's buttons and the commands they give.
constexpr struct {
  int button;
  int command;
} kTileButtons[] = {{21670, kCommandFamousGames},
                    {21675, kCommandOpenBook},
                    {21720, kCommandReference},
                    {21855, kCommandGlossary}};

class OpeningsDialog;
// The GUI thread's alone (checked in the check build).
QPointer<OpeningsDialog>& OpenOpeningsBox() {
  QV_ASSERT_GUI_THREAD();
  // The dialog belongs to its owner widget, which may delete it first. QPointer then turns null by
  // itself, so the isNull tests in the functions below stay right.
  static QPointer<OpeningsDialog> openings;
  return openings;
}

LibraryRoomData* Data() {
  return TheLibraryRoomData();
}

// Does nothing while the hook is empty, so callers need no test of their own.
void AnnotationReadOnly(bool on) {
  if (const auto& set = TheLibraryRoomHooks().setAnnotationReadOnly) set(on);
}

void AnnotationLayout(bool showEnginePane) {
  if (const auto& set = TheLibraryRoomHooks().setAnnotationLayout) set(showEnginePane);
}

void ShowAnnotationWindow() {
  ShowWindowSlot(kAnnotationSlot, kShowShow);
  UpdateRoomMenus();
}

QWidget* GameStatus() {
  return WindowBySlot(kGameStatusSlot);
}

// The four actions, with a line saying what each is for.
class OpeningsDialog : public QDialog {
 public:
  // The owner becomes the Qt parent and deletes the dialog with itself, unless
  // DestroyOpeningsWindow does so earlier.
  explicit OpeningsDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("openingsWindow");
    setWindowTitle("Openings");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    const struct {
      int id;
      const char* text;
      const char* note;
    } buttons[] = {
        {kOpeningsPractice, "Practice Openings", "Watch a book line played, then play it"},
        {kOpeningsReference, "Openings Book Reference", "Browse the program's opening book"},
        {kOpeningsEditor, "Openings Book Editor", "Edit an opening book of your own"},
        {kOpeningsNewBook, "New Opening Book", "Start a new opening book"},
    };
    for (const auto& b : buttons) {
      auto* button = new QPushButton(b.text, this);
      button->setObjectName(QString::number(b.id));
      button->setMinimumHeight(28);
      button->setToolTip(b.note);
      // Copied into a local because the lambda outlives the constructor, while b refers to an
      // array that ends with it.
      const int id = b.id;
      connect(button, &QPushButton::clicked, this, [id] { OpeningsCommand(id); });
      layout->addWidget(button);
    }
  }

 protected:
  // Closed by its title bar, the window only hides: the room has nothing else
  // to offer.
  void reject() override { hide(); }
};

// The size is settled before it is halved, as a window not yet shown may not have its laid-out
// size. With the frame's centre at 800, 500 and a window of 200 by 180, the top left corner goes
// to 700, 410. Without a main window the place is left alone.
void CentreOnMainWindow(QWidget* window) {
  QWidget* frame = TheMainFrame();
  if (frame == nullptr) return;
  window->adjustSize();
  const QPoint centre = frame->mapToGlobal(frame->rect().center());
  window->move(centre - QPoint(window->width() / 2, window->height() / 2));
}

// Fits DestroyLibraryRoom to the room record's callback, which returns nothing; the result is
// dropped.
void RoomDestroy(RoomInfo* room, bool isCurrent) {
  DestroyLibraryRoom(room, isCurrent);
}

void RoomPopup(QWidget* window, int flags, std::intptr_t argument) {
  LibraryRoomPopup(window, flags, argument);
}

}  // namespace

// --- the Openings window ---

int CreateOpeningsWindow(QWidget* owner) {
  if (owner == nullptr) return -1;
  // A second call keeps the window there is, with its place and its first owner, and still answers
  // 0.
  if (OpenOpeningsBox().isNull()) {
    OpenOpeningsBox() = new OpeningsDialog(owner);
    CentreOnMainWindow(OpenOpeningsBox());
  }
  return 0;
}

void DestroyOpeningsWindow() {
  delete OpenOpeningsBox().data();
  OpenOpeningsBox() = nullptr;
}

QDialog* OpeningsWindow() {
  return OpenOpeningsBox().data();
}

// Hiding works whenever the window exists, but showing also needs the room to be current. The
// annotation window is hidden first and made read-only, so the two do not stand open together;
// ShowAnnotationWindow is the way back once a book is open.
void ShowOpeningsWindow(bool show) {
  if (OpenOpeningsBox().isNull()) return;
  if (!show) {
    OpenOpeningsBox()->hide();
    return;
  }
  // Only over the library room: a practice ending elsewhere brings none.
  const LibraryRoomData* data = Data();
  if (data == nullptr || !data->shown) return;
  ShowWindowSlot(kAnnotationSlot, kShowHide);
  UpdateRoomMenus();
  AnnotationReadOnly(true);
  OpenOpeningsBox()->show();
  OpenOpeningsBox()->raise();
}

void EnableOpeningsWindow(bool enable) {
  if (!OpenOpeningsBox().isNull()) OpenOpeningsBox()->setEnabled(enable);
}

void OpeningsCommand(int button) {
  switch (button) {
    // The window goes before the practice starts. With no practice installed it comes straight
    // back, so the room is not left without its choices.
    case kOpeningsPractice:
      ShowOpeningsWindow(false);
      if (const auto& run = TheLibraryRoomHooks().runPracticeOpenings)
        run();
      else
        ShowOpeningsWindow(true);
      break;
    case kOpeningsReference:
      ShowOpeningsWindow(false);
      if (OpenReferenceBook() != 0) {
        EndModalStateLater();
        ShowAnnotationWindow();
      }
      // Set whether or not the book opened, since nothing in the reference book may be changed.
      AnnotationReadOnly(true);
      break;
    case kOpeningsEditor:
      if (LibraryMode() == kLibraryModeEditing) break;
      ShowOpeningsWindow(false);
      // The annotations are unlocked before the book opens and locked again on the two ways that
      // end without an edited book: a failed or cancelled choice, and the reference book.
      AnnotationReadOnly(false);
      if (OpenBookForEditing() != 0) {
        EndModalStateLater();
        ShowAnnotationWindow();
        // The reference book chosen here opened read-only.
        if (LibraryMode() == kLibraryModeReference) AnnotationReadOnly(true);
      } else {
        ShowOpeningsWindow(true);
        AnnotationReadOnly(true);
      }
      break;
    case kOpeningsNewBook:
      // SetLibraryMode answers the mode the room ends in, so anything but 0 means the edited book
      // stayed open. The break then comes before any window is touched, and editing goes on as it
      // was.
      if (LibraryMode() == kLibraryModeEditing &&
          SetLibraryMode(kLibraryModeNothing) != kLibraryModeNothing)
        break;
      ShowOpeningsWindow(false);
      AnnotationReadOnly(false);
      if (NewOpeningBook() != 0) {
        ShowAnnotationWindow();
      } else {
        ShowOpeningsWindow(true);
        AnnotationReadOnly(true);
      }
      break;
    default:
      break;
  }
}

// --- the room ---

void SetUpLibraryRoom(RoomInfo* room) {
  room->command = HandleLibraryRoomCommand;
  room->popup = RoomPopup;
  room->destroy = RoomDestroy;
  // DestroyLibraryRoom keeps the menu of a current room, and a set-up that gave up below leaves
  // one too, so an old menu can be here. Deleting null does nothing.
  delete room->menu;
  room->menu = LoadRoomMenu(kLibraryRoomMenu);
  room->accelerators = LoadRoomAccelerators(kLibraryAccelerators);
  room->shortcutTile = kShortcutTile;
  room->tileName = "SHORTCUT_TILE";
  room->gradient[0] = 0x68542A;
  room->gradient[1] = 0x201808;
  if (room->menu != nullptr && GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0)
    SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);
  SetUpRoomBoard(room, kLibraryWallpaper);
  // A game the room already has is kept. If no new one can be registered, set-up stops before
  // setUp is set, so EnterLibraryRoom tries again at the next entry.
  if (GameOfRoom(kRoomLibrary) == nullptr && !RegisterNewGame(NewLibraryRoomGame(), kRoomLibrary))
    return;
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.blackAtBottom && services.blackAtBottom(room))
    PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 0, 0);
  LibraryRoomData* data = CreateLibraryRoomData(room);
  room->setUp = true;
  if (room->boardView != nullptr) room->boardView->SetEventHandler(LibraryBoardEvents, 0);
  // Starting from -1 makes the next call a real change, from -1 to 0. It must come after the room
  // data is made, because the mode is kept there.
  data->mode = kLibraryModeUnset;
  SetLibraryMode(kLibraryModeNothing);
  CreateOpeningsWindow(TheMainFrame());
}

// The order matters here: set-up makes the room data, the shown flag goes into that data, and only
// then can the Openings window appear at the end.
void EnterLibraryRoom(RoomInfo* room) {
  if (Data() == nullptr || LibraryMode() == kLibraryModeNothing)
    ShowWindowSlot(kAnnotationSlot, kShowHide);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.netStartup) services.netStartup();
  if (services.requestOnlineNews) services.requestOnlineNews();
  if (!room->setUp) SetUpLibraryRoom(room);
  // Read again after set-up, which may just have made it; still null if set-up gave up.
  LibraryRoomData* data = Data();
  if (data != nullptr) data->shown = true;
  if (services.loadBoardSettings) services.loadBoardSettings(room, kLibrarySection);
  if (room->boardView != nullptr) room->boardView->UpdateCamera(0xFFFFFF);
  EnableMoveListMenu(GameStatus(), false);
  EnableMoveNavigation(GameStatus(), true);
  AnnotationReadOnly(true);
  AnnotationLayout(false);
  const int mode = LibraryMode();
  // With a book open, the editor takes over stepping through moves, so the navigation enabled
  // above is turned off again and the book's moves are marked on the board.
  if (mode == kLibraryModeEditing || mode == kLibraryModeReference) {
    EnableMoveNavigation(GameStatus(), false);
    ShowBookEditor(true);
    HighlightBookMoves();
  }
  if (GameRecord* game = GameOfRoom(kRoomLibrary)) {
    SetCurrentGame(game);
    StartGameEngines(game);
  }
  // With a game or book open there is something to work on, so neither the practice nor the
  // Openings window is offered.
  if (mode != kLibraryModeNothing) return;
  // A practice left open when the room was left comes back in its place.
  const auto& practice = TheLibraryRoomHooks().showPracticeWindow;
  if (!(practice && practice(true))) ShowOpeningsWindow(true);
}

// Undoes what entry set for the windows shared with other rooms: move list menu, navigation,
// annotation layout and read-only state. An open book is only hidden, and the next entry shows it
// again. The answer is 1 in every case, so the room never refuses to be left.
int LeaveLibraryRoom(RoomInfo* room, int /*target*/) {
  EnableMoveListMenu(GameStatus(), true);
  if (room->boardView != nullptr) room->boardView->Hide();
  const int mode = LibraryMode();
  if (mode == kLibraryModeEditing || mode == kLibraryModeReference) ShowBookEditor(false);
  AnnotationReadOnly(false);
  AnnotationLayout(true);
  EnableMoveNavigation(GameStatus(), true);
  if (GameRecord* game = GameOfRoom(kRoomLibrary)) StopGameEngines(game);
  ShowOpeningsWindow(false);
  // Cleared before the practice window is hidden, so a request to show the Openings window from
  // then on is ignored.
  if (LibraryRoomData* data = Data()) data->shown = false;
  if (const auto& practice = TheLibraryRoomHooks().showPracticeWindow) practice(false);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.resetWebRequests) services.resetWebRequests();
  if (services.netShutdown) services.netShutdown();
  return 1;
}

int DestroyLibraryRoom(RoomInfo* room, bool isCurrent) {
  // Only the room's own handler is removed; one that something else has put on the board stays.
  if (room->boardView != nullptr && room->boardView->EventHandler() == LibraryBoardEvents)
    room->boardView->SetEventHandler(nullptr, 0);
  if (room->roomData != nullptr) {
    // Read while the room data exists, as LibraryMode answers 0 without it and the book editor
    // would then be left open.
    const int mode = LibraryMode();
    if (mode == kLibraryModeEditing || mode == kLibraryModeReference) CloseBookEditor();
    FreeLibraryRoomData(room);
  }
  // The menu of a current room is left in place; SetUpLibraryRoom deletes it if the room is set up
  // again.
  if (!isCurrent) {
    delete room->menu;
    room->menu = nullptr;
  }
  DestroyOpeningsWindow();
  return 1;
}

namespace {

// An open edited book is closed first; false when the user kept it open.
bool EditedBookClosed() {
  // If the user cancels, SetLibraryMode answers 2 rather than 0 and this is false. In modes 0, 1
  // and 3 it is true at once and closes nothing.
  return LibraryMode() != kLibraryModeEditing ||
         SetLibraryMode(kLibraryModeNothing) == kLibraryModeNothing;
}

RoomCommandTable MakeLibraryRoomCommands() {
  RoomCommandTable table;
  table.Add({kCommandLoadGame, kCommandFamousGames, kCommandLoadGameFile},
            [](QWidget*, int, std::intptr_t) {
              if (GameRecord* game = LoadLibraryGame()) {
                // The mode changes before the game is set, because closing a book gives the board
                // a new empty game, which would otherwise replace the loaded one.
                SetLibraryMode(kLibraryModeGame);
                SetLibraryRoomGame(game);
              }
            });
  table.Add({kCommandPreviousMove, kCommandNextMove},
            [](QWidget* window, int command, std::intptr_t argument) {
              // Outside game mode the command ends here without effect.
              if (LibraryMode() == kLibraryModeGame) HandleRoomCommand(window, command, argument);
            });
  table.Add(kCommandGlossary, [](QWidget* window, int command, std::intptr_t argument) {
    HandleRoomCommand(window, command, argument);
  });
  table.Add(kCommandAnnotation, [](QWidget*, int, std::intptr_t) {
    if (LibraryMode() != kLibraryModeNothing && WindowBySlot(kAnnotationSlot) != nullptr) {
      // The window and its menu tick are switched together so that they keep agreeing; with
      // nothing open neither changes.
      ShowWindowSlot(kAnnotationSlot, kShowToggle);
      ToggleMenuCommandCheck(TheMainFrame(), kCommandAnnotation);
    }
  });
  table.Add(kCommandReference, [](QWidget*, int, std::intptr_t) {
    OpenReferenceBook();
    EndModalStateLater();
  });
  table.Add({kCommandOpenBook, kCommandOpenBookToo}, [](QWidget*, int, std::intptr_t) {
    // When the user keeps the edited book, no dialog opens and the modal phase is not touched.
    if (!EditedBookClosed()) return;
    OpenBookForEditing();
    EndModalStateLater();
  });
  table.Add(kCommandGameInformation, [](QWidget*, int, std::intptr_t) {
    if (LibraryMode() == kLibraryModeGame && CurrentGame() != nullptr)
      ShowGameInformation(CurrentGame(), true);
  });
  table.Add(kCommandNewBook, [](QWidget*, int, std::intptr_t) {
    if (EditedBookClosed()) NewOpeningBook();
  });
  table.Add(kCommandSave, [](QWidget*, int, std::intptr_t) {
    // Taken before saving, since saving a copy of the reference book moves the room from mode 3 to
    // 2. Comparing the mode before and after tells a finished copy from a cancelled one, and only
    // the finished copy unlocks the annotations.
    const int mode = LibraryMode();
    if (mode == kLibraryModeEditing || mode == kLibraryModeReference) {
      SaveOpeningBookAs();
      // A copy of the reference book is edited from now on.
      if (mode == kLibraryModeReference && LibraryMode() == kLibraryModeEditing)
        AnnotationReadOnly(false);
    } else if (mode == kLibraryModeGame && CurrentGame() != nullptr) {
      SaveGameAs(nullptr, CurrentGame());
    }
  });
  table.Add(kCommandCloseBook,
            [](QWidget*, int, std::intptr_t) { SetLibraryMode(kLibraryModeNothing); });
  // Unlike the handlers above, this one gives back a value: ImportPgnCommand's own answer, which
  // is 0 while the reference book is open.
  table.AddFilter(kCommandImportPgn,
                  [](QWidget*, int, std::intptr_t) { return ImportPgnCommand(); });
  return table;
}

}  // namespace

int HandleLibraryRoomCommand(QWidget* window, int command, std::intptr_t argument) {
  // Built on the first command and kept; the handlers hold no room state and read the mode anew
  // each time.
  static const RoomCommandTable table = MakeLibraryRoomCommands();
  return table.Dispatch(window, command, argument);
}

// Button 21675 finds kCommandOpenBook and runs it as the menu would, with the main window and
// argument 0. A button not in the table answers 0.
int LibraryRoomTileCommand(int button) {
  for (const auto& tile : kTileButtons)
    if (tile.button == button) return HandleLibraryRoomCommand(TheMainFrame(), tile.command, 0);
  return 0;
}

// The three events tested first go to the board in every mode. In game mode all others stop with
// 2; in the remaining modes only a board move is looked at further.
int LibraryBoardEvents(BoardWindow* /*window*/, std::uint32_t event, std::uintptr_t /*wParam*/,
                       std::intptr_t /*lParam*/, std::intptr_t /*data*/) {
  if (event == WM_QV_GAMECHANGED || event == kBoardMouseMove || event == kBoardRButtonDown)
    return 0;
  const int mode = LibraryMode();
  if (mode == kLibraryModeGame) return 2;
  if (event != WM_QV_BOARDMOVE) return 0;
  const MoveRecord* move = BoardMoveOf(event).move;
  if (move == nullptr) return 1;
  // A move the book already has selects its line and stops here with 1, so the board does not
  // handle it a second time. For a move the book lacks, mode 2 answers 0 and the board plays it,
  // while mode 3 answers 1 and it is dropped.
  if (SelectBookChildForMove(*move)) {
    HighlightBookMoves();
    return 1;
  }
  // Only an edited book takes a new move; the reference book keeps its lines.
  return mode == kLibraryModeEditing ? 0 : 1;
}

void LibraryRoomPopup(QWidget* /*window*/, int /*flags*/, std::intptr_t /*argument*/) {
  static constexpr PopupMenuItem kWindows[] = {PopupCommand(kCommandAnnotation),
                                               PopupCommand(kCommandNavigationBar)};
  static constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
  RoomInfo* room = RoomByIndex(kRoomLibrary);
  if (room == nullptr) return;
  // Refreshed before the popup is built and tracked, since the room's menu is handed to it.
  UpdateRoomMenus();
  TrackRoomPopup(BuildPopupMenu(&kWindowsColumn, &room_popup::kReplayPreferences, nullptr, nullptr,
                                TheMainFrame()),
                 room->menu);
}

// Registers only leaving and entering, in that order; the command, popup and destroy callbacks go
// into the room record at set-up. The hooks let code elsewhere show or disable the Openings window
// without calling this file directly.
void InstallLibraryRoom() {
  SetRoomHandlers(kRoomLibrary, RoomHandlers{LeaveLibraryRoom, EnterLibraryRoom});
  LibraryRoomHooks& hooks = TheLibraryRoomHooks();
  hooks.showOpeningsWindow = ShowOpeningsWindow;
  hooks.enableOpeningsWindow = EnableOpeningsWindow;
}

}  // namespace qv
