#include "drills/ui/puzzles/puzzle_room.h"

#include <QWidget>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/common_utils.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "chess/board.h"
#include "chess/notation.h"
#include "drills/puzzle_builder.h"
#include "drills/ui/puzzles/puzzle_info_panel.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "platform/app_messages.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/popup_menu.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kPuzzleWallpaper = "Wood.bmp";
constexpr const char* kPuzzleSection = "puzzleroom";
// Two local players without a time limit; the position is the game's start.
constexpr std::uint32_t kPuzzleGameFlags = kPositionGame | kEnginesWait | kDrillGame;
constexpr int kNoClockTimeControl = 7;
// A type that keeps failing to give a fit position gives up after this many
// builds (each of up to a thousand fresh starts); the old puzzle then stays.
constexpr int kMaxPuzzleAttempts = 64;
constexpr int kBoardCursorArrow = 2;
// The panel's place when the room's layout has none.
constexpr WindowPlace kDefaultPanelPlace{10, 10, 300, 400};

// The puzzle board's event handler: its data word is the room whose game is
// the open puzzle, 0 while a puzzle is made or after it was solved (the board
// is locked).
int PuzzleBoardEvents(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                      std::intptr_t lParam, std::intptr_t data);

RoomInfo* PuzzleRoom() {
  return RoomByIndex(kRoomPuzzle);
}

BoardView* PuzzleBoard() {
  RoomInfo* room = PuzzleRoom();
  return room != nullptr ? room->boardView : nullptr;
}

// Opens the board to the room's puzzle, or (0) locks it.
void SetBoardData(int room) {
  if (BoardView* view = PuzzleBoard()) view->SetEventHandler(PuzzleBoardEvents, room);
}

const PuzzleTypeRow* RowOfType(int type) {
  for (const PuzzleTypeRow& row : kPuzzleTypes)
    if (row.type == type) return &row;
  return nullptr;
}

// Builds a position of the type (a new kind for each attempt when random)
// until one passes IsValidPuzzle.
bool BuildPuzzle(int type, Board88& board) {
  SeedRandom();
  PuzzleSearch search([](int n) { return RandomBelow(n); });
  for (int attempt = 0; attempt < kMaxPuzzleAttempts; ++attempt) {
    const PuzzleTypeRow* row = RowOfType(type);
    const int kind = row != nullptr ? row->kind : RandomBelow(kPuzzleKindCount);
    if (BuildPuzzlePosition(search, kind, kWhite, kPuzzleRandomPiece, board) &&
        IsValidPuzzle(board))
      return true;
  }
  return false;
}

EngineSlot LocalPlayer(int role) {
  EngineSlot slot;
  slot.kind = kHumanPlayer;
  slot.role = role;
  slot.timeControl.type = kNoClockTimeControl;
  return slot;
}

void PresentPuzzle(int room, GameRecord* game) {
  SetBoardData(room);
  PublishGameEvent(game, kEventGameReplaced);
  SetPuzzleTask(PuzzleTaskText(game->board[kPuzzleKindIndex]));
  // The panel's chosen type is the puzzle's own, a random one's too: the
  // checked button names what is on the board, and Another Puzzle makes one
  // more of it.
  for (const PuzzleTypeRow& row : kPuzzleTypes)
    if (row.kind == game->board[kPuzzleKindIndex]) PuzzleInfoCommand(row.button);
  SetPuzzleFeedback(kTextMakeYourMove);
  EnableSolvePuzzle(true);
  StartGameEngines(game);
}

// The user's move against the answer. A move that is not the answer is put
// back without entering the game, so that it can neither end the game nor
// leave a line behind in the move list. A typed move comes with its flags
// still to be found; one that is not legal here is a wrong move.
void CheckAnswer(GameRecord* game, const MoveRecord& entered) {
  MoveRecord move = entered;
  if (move.flags != kMoveNotFound) CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  if (move.flags == kMoveNotFound) {
    SetPuzzleFeedback(kTextWrongMove);
    return;
  }
  const bool right = move.from == game->board[kPuzzleAnswerFromIndex] &&
                     move.to == game->board[kPuzzleAnswerToIndex];
  if (!right) {
    SetPuzzleFeedback(kTextIncorrect);
    if (BoardView* view = PuzzleBoard()) {
      view->SetPosition(&game->board);
      view->Refresh();
    }
    return;
  }
  SubmitMove(game, &move, true, true);
  SetPuzzleFeedback(kTextCorrect);
  EnableSolvePuzzle(false);
  HideStatusText();
  SetBoardData(0);
}

int PuzzleBoardEvents(BoardWindow* window, std::uint32_t event, std::uintptr_t /*wParam*/,
                      std::intptr_t lParam, std::intptr_t data) {
  // Without a game (or at the corner point) only the left button and moves
  // of the pointer count.
  const bool gameEvent = event == WM_QV_BOARDMOVE || event == WM_QV_GAMECHANGED;
  const bool withGame = event == WM_QV_BOARDMOVE     ? BoardMoveOf(event).game != nullptr
                        : event == WM_QV_GAMECHANGED ? GameChangedGame(event) != nullptr
                                                     : false;
  if ((gameEvent ? !withGame : lParam == 0) && event != kBoardMouseMove &&
      event != kBoardLButtonDown && event != kBoardLButtonUp)
    return 0;
  switch (event) {
    case kBoardMouseMove:
    case kBoardLButtonDown:
    case kBoardLButtonUp:
    case WM_QV_GAMECHANGED:
      return data == 0 ? 1 : 0;
    case WM_QV_BOARDMOVE: {
      GameRecord* game = data != 0 ? GameOfRoom(static_cast<int>(data)) : nullptr;
      const auto [move, entered] = BoardMoveOf(event);
      if (game == nullptr || move == nullptr || game != entered) return 1;
      if (window != nullptr) window->SetCursorKind(kBoardCursorArrow);
      CheckAnswer(game, *move);
      return 1;
    }
    default:
      return 0;
  }
}

void RoomPopup(QWidget*, int, std::intptr_t) {
  static constexpr PopupMenuItem kWindows[] = {PopupCommand(kCommandNavigationBar),
                                               PopupCommand(kCommandShortcutsBar),
                                               {nullptr, kCommandPuzzleInfo, 0, "Puzzle Info"},
                                               PopupCommand(kCommandHideWindows)};
  static constexpr PopupMenuItem kPreferences[] = {
      PopupCommand(kCommandChessSet),      PopupCommand(kCommandFlipBoard),
      PopupCommand(kCommandSwitch2D3D),    PopupCommand(kCommandSoundOptions),
      PopupCommand(kCommandBoardSettings), PopupSubmenu(room_popup::kLayouts),
      PopupCommand(kCommandSkin),          PopupCommand(kCommandWallpaper)};
  static constexpr PopupMenuItem kPuzzles[] = {
      {nullptr, kCommandPuzzlePin, 0, "Pin the Piece"},
      {nullptr, kCommandPuzzleMoveToSafety, 0, "Move to Safety"},
      {nullptr, kCommandPuzzleAvoidMate, 0, "Avoid Mate"},
      {nullptr, kCommandPuzzleMateInTwo, 0, "Find Mate in Two"},
      {nullptr, kCommandPuzzleMateInOne, 0, "Find Mate in One"},
      {nullptr, kCommandPuzzleCheck, 0, "Find the Check"},
      {nullptr, kCommandPuzzleFork, 0, "Find the Fork"},
      {nullptr, kCommandPuzzleUnprotectedPiece, 0, "Take the Unprotected Piece"},
      {nullptr, kCommandRandomPuzzle, 0, "New Random Puzzle"}};
  static constexpr PopupMenuItem kActions[] = {{nullptr, kCommandSolvePuzzle, 0, "Solve Puzzle"}};
  static constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
  static constexpr PopupMenuDef kPreferencesColumn =
      MakePopupMenuDef(kPreferences, 2179, "Preferences");
  static constexpr PopupMenuDef kPuzzleColumn = MakePopupMenuDef(kPuzzles, 59961, "Puzzle");
  static constexpr PopupMenuDef kActionsColumn = MakePopupMenuDef(kActions, 48357, "Actions");
  RoomInfo* room = PuzzleRoom();
  if (room == nullptr) return;
  UpdateRoomMenus();
  TrackRoomPopup(BuildPopupMenu(&kWindowsColumn, &kPreferencesColumn, &kPuzzleColumn,
                                &kActionsColumn, TheMainFrame()),
                 room->menu);
}

// The room's own commands: a new puzzle of a type or of any, the answer
// shown, another of the same type.
void AddPuzzleRoomCommands(RoomCommandTable& table) {
  table.Add(kCommandRandomPuzzle,
            [](QWidget*, int, std::intptr_t) { NewPuzzle(kRoomPuzzle, kRandomPuzzleType); });
  for (const PuzzleTypeRow& row : kPuzzleTypes)
    table.Add(row.command,
              [type = row.type](QWidget*, int, std::intptr_t) { NewPuzzle(kRoomPuzzle, type); });
  table.Add(kCommandSolvePuzzle, [](QWidget*, int, std::intptr_t) {
    if (SolvePuzzleEnabled()) PuzzleInfoCommand(kSolvePuzzleButton);
  });
  table.Add(kCommandAnotherPuzzle,
            [](QWidget*, int, std::intptr_t) { PuzzleInfoCommand(kAnotherPuzzleButton); });
}

void SetUpPuzzleRoom(RoomInfo* room) {
  delete room->menu;
  room->menu = LoadRoomMenu(kPuzzleRoomMenu);
  room->accelerators = LoadRoomAccelerators(kPuzzleRoomAccelerators);
  AddPuzzleRoomCommands(room->commands);
  room->command = PuzzleRoomCommand;
  room->popup = RoomPopup;
  room->menu3DCommand = [](int command) { return PuzzleRoomCommand(nullptr, command, 0); };
  room->destroy = [](RoomInfo* info, bool keepMenu) {
    if (info->boardView != nullptr && info->boardView->EventHandler() == PuzzleBoardEvents)
      info->boardView->SetEventHandler(nullptr, 0);
    if (!keepMenu) {
      delete info->menu;
      info->menu = nullptr;
    }
  };
  room->shortcutTile = 0;
  room->tileName = "SHORTCUT_TILE";
  room->gradient[0] = 0x4A3A22;
  room->gradient[1] = 0x1A120A;
  if (room->menu != nullptr) {
    // Saving a puzzle is not offered.
    SetMenuCommandEnabledOfMenu(room->menu, kCommandSave, false);
    if (GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0)
      SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);
  }
  SetUpRoomBoard(room, kPuzzleWallpaper);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.blackAtBottom && services.blackAtBottom(room))
    PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 0, 0);
  room->roomData = nullptr;
  room->setUp = true;
  SetBoardData(0);
  NewPuzzle(kRoomPuzzle, kRandomPuzzleType);
}

// The panel stands where the room's layout puts it; a layout that has no
// place for it yet shows it at the panel's own default place.
void PlacePuzzlePanel() {
  PuzzleInfoPanel* panel = ThePuzzleInfoPanel();
  if (panel == nullptr) return;
  MessageRect rect;
  WindowLayoutCommand(kLayoutReadFrameRect, kPuzzleInfoSlot, &rect);
  if (rect.left < rect.right && rect.top != rect.bottom) return;
  WindowPlace place = kDefaultPanelPlace;
  if (QWidget* frame = TheMainFrame()) {
    const QPoint corner = frame->mapToGlobal(QPoint(place.x, place.y));
    place.x = corner.x();
    place.y = corner.y();
  }
  panel->setGeometry(place.x, place.y, place.width, place.height);
  WindowLayoutCommand(kLayoutStoreRect, kPuzzleInfoSlot, &place);
  ShowWindowSlot(kPuzzleInfoSlot, kShowShow);
}

void EnterPuzzleRoom(RoomInfo* room) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.netStartup) services.netStartup();
  if (services.requestOnlineNews) services.requestOnlineNews();
  if (!room->setUp) SetUpPuzzleRoom(room);
  if (services.loadBoardSettings) services.loadBoardSettings(room, kPuzzleSection);
  if (room->boardView != nullptr) room->boardView->UpdateCamera(0xFFFFFF);
  PlacePuzzlePanel();
  if (GameRecord* game = GameOfRoom(kRoomPuzzle)) {
    SetCurrentGame(game);
    StartGameEngines(game);
  }
}

int LeavePuzzleRoom(RoomInfo* room, int /*target*/) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.resetWebRequests) services.resetWebRequests();
  if (services.netShutdown) services.netShutdown();
  if (room->boardView != nullptr) room->boardView->Hide();
  if (GameRecord* game = GameOfRoom(kRoomPuzzle)) StopGameEngines(game);
  return 1;
}

}  // namespace

int PuzzleTaskText(int kind) {
  for (const PuzzleTypeRow& row : kPuzzleTypes)
    if (row.kind == kind) return row.taskText;
  return kPuzzleTypes[0].taskText;
}

int PuzzleRoomCommand(QWidget* window, int command, std::intptr_t flag) {
  RoomInfo* room = PuzzleRoom();
  return room != nullptr ? room->commands.Dispatch(window, command, flag) : 0;
}

GameRecord* NewPuzzle(int room, int type) {
  SetBoardData(0);
  SetPuzzleTask(kTextCreatingPuzzle);
  Board88 board;
  if (!BuildPuzzle(type, board)) {
    if (GameRecord* old = GameOfRoom(room)) PresentPuzzle(room, old);
    return nullptr;
  }
  const EngineSlot white = LocalPlayer(kRoleWhite);
  const EngineSlot black = LocalPlayer(kRoleBlack);
  GameRecord* game =
      CreateGame(kPuzzleGameFlags, nullptr, &white, &black, nullptr, &board, nullptr, kWhite, 1, 0);
  if (game == nullptr) {
    if (GameRecord* old = GameOfRoom(room)) PresentPuzzle(room, old);
    return nullptr;
  }
  if (GameRecord* old = GameOfRoom(room)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterGame(game, room)) {
    DestroyGame(game);
    return nullptr;
  }
  if (CurrentRoomId() == room) SetCurrentGame(game);
  if (BoardView* view = PuzzleBoard()) {
    view->ClearHighlights();
    view->SetPosition(&game->board);
    view->Refresh();
  }
  PresentPuzzle(room, game);
  return game;
}

bool IsValidPuzzle(const Board88& board) {
  int kings = 0;
  for (int square = 0; square < 128; ++square) {
    if ((square & 0x88) != 0 || board[square] == 0 || KindOf(board[square]) != kKing) continue;
    ++kings;
    const int index = ColourOf(board[square]) == kWhite ? kWhiteKingIndex : kBlackKingIndex;
    if (board[index] != square) return false;
  }
  const int kind = board[kPuzzleKindIndex];
  if (kind != kPuzzleHungPiece && kind != kPuzzleMoveToSafety && kings != 2) return false;
  if (kind == kPuzzleMateInOne) {
    Board88 work = board;
    MoveList moves;
    GenerateLegalMoves(work, moves, kWhite);
    int mates = 0;
    for (const MoveRecord& move : moves)
      if ((move.flags & kMoveMate) != 0) ++mates;
    if (mates != 1) return false;
  }
  return true;
}

int HighlightPuzzleAnswer(GameRecord* game, BoardView* view, bool on) {
  if (game == nullptr) return 0;
  if (view == nullptr) return 1;
  const std::string squares = SquareName(game->board[kPuzzleAnswerFromIndex]) +
                              SquareName(game->board[kPuzzleAnswerToIndex]);
  view->HighlightSquares(squares, on ? 8u : 0u);
  return 1;
}

void ShowPuzzleAnswer() {
  GameRecord* game = GameOfRoom(kRoomPuzzle);
  if (game == nullptr) return;
  HighlightPuzzleAnswer(game, PuzzleBoard(), true);
  if (BoardView* view = PuzzleBoard()) view->Refresh();
}

bool PuzzleOpen() {
  BoardView* view = PuzzleBoard();
  return view != nullptr && view->EventHandler() == PuzzleBoardEvents &&
         view->EventHandlerData() != 0;
}

void InstallPuzzleRoomHandlers() {
  SetRoomHandlers(kRoomPuzzle, RoomHandlers{LeavePuzzleRoom, EnterPuzzleRoom});
}

}  // namespace qv
