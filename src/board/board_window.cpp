#include "board/board_window.h"

#include "gui/dialogs/cursor_manager.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "anim3d/menu_frame.h"
#include "anim3d/root_menu.h"
#include "anim3d/start_page.h"
#include "anim3d/win_input.h"
#include "app/app_state.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/flat_display_board.h"
#include "board/painter_device.h"
#include "board/promotion_chooser.h"
#include "board/teach_editor.h"
#include "chess/notation.h"
#include "chess/variants.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/variant_game.h"
#include "mentor/commentary/illegal_move.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"
#include "shell/win_input_feed.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kThreeChecksWin = 21;
constexpr int kTextCorrespondenceTakeBack = 60153;
constexpr const char* kCorrespondenceTakeBack =
    "Takeback your last move or Reset Board before proceeding.";
constexpr const char* kPocketFirst = "You can move only a knight to pocket";
constexpr int kStatisticsKey = 0x60;  // the grave accent
constexpr std::uint32_t kSessionNoQuickEntry = 0x2000;
constexpr int kVkPageUp = 33;
constexpr int kVkPageDown = 34;

// The GUI thread's alone (checked in the check build).
MoveEntryState& EntryState() {
  QV_ASSERT_GUI_THREAD();
  static MoveEntryState entry;
  return entry;
}
void (*g_statusSink)(int, const std::string&) = nullptr;
// The GUI thread's alone (checked in the check build).
BoardWindowHooks& WindowHooksTable() {
  QV_ASSERT_GUI_THREAD();
  static BoardWindowHooks hooks;
  return hooks;
}

template <typename F>
bool Ask(const F& function) {
  return function && function();
}

// A click is taken as a quick-entry move only in plain chess, while no room's
// own work holds the board and no online session has quick entry off.
bool QuickEntryAllowed() {
  if (GameRoomBusy() || Ask(WindowHooksTable().academyRoomBusy) ||
      Ask(WindowHooksTable().kidsRoomBusy))
    return false;
  if (CurrentVariantType() != 0) return false;
  const RoomCommandServices& online = TheRoomCommandServices();
  return !(Ask(online.onlineConnected) && online.onlineSessionFlags &&
           (online.onlineSessionFlags() & kSessionNoQuickEntry) != 0);
}

// While a room's own work holds the board the pointer previews nothing.
bool HoverBusy() {
  return GameRoomBusy() || Ask(WindowHooksTable().academyRoomBusy) ||
         Ask(WindowHooksTable().kidsRoomBusy);
}

// The Windows virtual-key code of a key the board knows: the page, line and
// arrow keys, digits and letters (0 for others).
int VirtualKey(int key) {
  const int code = ChannelOfQtKey(key);
  const bool known =
      (code >= 33 && code <= 40) || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
  return known ? code : 0;
}

// The board shows the current game: the moves of another (a simultaneous
// exhibition's board that is not shown) go on without it.
bool ShowsGame(const GameRecord* game) {
  const GameRecord* current = CurrentGame();
  return current == nullptr || current == game;
}

void ShowStatus(GameRecord* game, const std::string& text) {
  if (Services().CanLocalPlayerMove && !Services().CanLocalPlayerMove(game)) return;
  if (g_statusSink != nullptr)
    g_statusSink(0, text);
  else if (Services().ShowStatusText)
    Services().ShowStatusText(0, text);
  ClearPendingTypedMove();
}

// In the progressive games a check ends the series: a promotion that gives
// check before the series' last move is refused. The move is played on a
// copy, so that a check along the line the pawn leaves counts too.
bool PromotionChecksTooEarly(const Board88& position, int side, const MoveRecord& move) {
  const int type = CurrentVariantType();
  if (type != kProgressiveItalian && type != kProgressiveEnglish) return false;
  const VariantState& state = CurrentVariantState();
  if (state.movesMade + 1 == state.sequenceLength) return false;
  Board88 after = position;
  MoveRecord played = move;
  MakeMove(played, after);
  return IsInCheck(after, OtherSide(side));
}

// The mini-games judge their own moves; the board refuses only the pawn moves
// none of them has: onto the last row, or onto the first row other than by a
// straight step from the second row onto an empty square.
bool MiniGamePawnMoveAllowed(int piece, int from, int to, bool targetEmpty) {
  if (KindOf(piece) != kPawn) return true;
  if (RowOf(to) == 7) return false;
  if (RowOf(to) != 0) return true;
  return RowOf(from) == 1 && FileOf(from) == FileOf(to) && targetEmpty;
}

bool PocketKnightGame() {
  const int type = CurrentVariantType();
  return type == kPocketKnight2 || type == kPocketKnight3;
}

// Type 11's first move puts a knight into the pocket; until then no piece
// moves on the board.
bool PocketStillUnused() {
  return CurrentVariantType() == kPocketKnight2 && !CurrentVariantState().pocketUsed;
}

int KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  int flags = 0;
  if (buttons & Qt::LeftButton) flags |= kKeyFlagLeft;
  if (buttons & Qt::RightButton) flags |= kKeyFlagRight;
  if (modifiers & Qt::ShiftModifier) flags |= kKeyFlagShift;
  if (modifiers & Qt::ControlModifier) flags |= kKeyFlagControl;
  if (modifiers & Qt::AltModifier) flags |= kKeyFlagAlt;
  return flags;
}

// A press and release this close together are a click, not a drag.
bool IsClick(QPoint press, QPoint release) {
  return (release - press).manhattanLength() < QApplication::startDragDistance();
}

}  // namespace

MoveEntryState& TheMoveEntryState() {
  return EntryState();
}

BoardWindowHooks& TheBoardWindowHooks() {
  return WindowHooksTable();
}

void SetBoardStatusSink(void (*sink)(int, const std::string&)) {
  g_statusSink = sink;
}

void ClearPendingTypedMove() {
  if (!EntryState().typedPending) return;
  EntryState().typedText.clear();
  EntryState().typedPending = false;
}

BoardWindow* CreateBoardWindow(BoardView* view) {
  if (QApplication::instance() == nullptr) return nullptr;
  auto* window = new BoardWindow(view);
  window->setObjectName("gameroom");
  return window;
}

void DestroyBoardWindow(BoardWindow* window) {
  if (window == nullptr) return;
  window->ForgetView();
  delete window;
}

int SendBoardEvent(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                   std::intptr_t lParam) {
  return SendBoardEventWith(window, event, wParam, lParam, {});
}

int SendBoardEventWith(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                       std::intptr_t lParam, const BoardEventPayload& payload) {
  if (window == nullptr || window->view() == nullptr) return 0;
  BoardView* view = window->view();
  return CallBoardEventHandler(view->EventHandler(), window, event, wParam, lParam, payload,
                               view->EventHandlerData());
}

BoardWindow::BoardWindow(BoardView* view, QWidget* parent) : QWidget(parent), view_(view) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The right button opens the room's popup itself; Qt's context menu event
  // would climb to the room window and open it a second time.
  setContextMenuPolicy(Qt::PreventContextMenu);
  resize(0, 0);
  // Of the rooms' boards, the one shown in the board slot follows the games.
  gameEvents_ = SubscribeSlotWindow(
      kBoardSlot, this, [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

// A window deleted with its parent (the room window goes before the rooms at
// exit) leaves its view without a window instead of a dangling one.
BoardWindow::~BoardWindow() {
  if (view_ != nullptr) view_->window_ = nullptr;
}

void BoardWindow::SetCursorKind(int kind) {
  if (kind == cursorKind_) return;
  cursorKind_ = kind;
  if (CursorManagerExists()) {
    qv::SetCursorKind(this, kind);
    return;
  }
  // Without the cursor manager: the nearest standard shapes.
  switch (kind) {
    case kCursorMoveBoard:
      setCursor(Qt::SizeAllCursor);
      break;
    case kCursorSizeBoard:
      setCursor(Qt::SizeVerCursor);
      break;
    case kCursorRotateBoardLR:
      setCursor(Qt::SizeHorCursor);
      break;
    case kCursorSmallHand:
    case kCursorMediumHand:
    case kCursorLargeHand:
      setCursor(Qt::OpenHandCursor);
      break;
    case kCursorSmallGrab:
    case kCursorMediumGrab:
    case kCursorLargeGrab:
      setCursor(Qt::ClosedHandCursor);
      break;
    case kCursorRedCross:
      setCursor(Qt::ForbiddenCursor);
      break;
    default:
      setCursor(Qt::ArrowCursor);
      break;
  }
}

void BoardWindow::Capture() {
  captured_ = true;
}

void BoardWindow::ReleaseCapture() {
  if (!captured_) return;
  EntryState().selfRelease = true;
  captured_ = false;
  EntryState().selfRelease = false;
}

// --- Qt events ---

bool BoardWindow::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(event);
    if (message->id() == WM_QV_FLIPBOARD) {
      message->setResult(OnFlip(message->wParam()));
      return true;
    }
    if (message->id() == WM_QV_DISPLAYCHANGED) {
      message->setResult(OnLayoutChanged(message->wParam() != 0));
      return true;
    }
    if (message->id() == WM_QV_APPACTIVATE) {
      message->setResult(OnAppActivate(message->wParam() != 0));
      return true;
    }
    return false;
  }
  return QWidget::event(event);
}

void BoardWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x1C, 0x2A, 0x33));
  if (view_ == nullptr) return;
  // The room's background, lined up with the room window around the board.
  if (!view_->Background().isNull())
    painter.drawImage(view_->RoomArea().topLeft() - pos(), view_->Background());
  // A flat board carries the 3D menus (a 3D board draws its own): the start
  // screen's background under the board, the menus over it.
  const bool menus = RootMenu() != nullptr && WindowBySlot(kBoardSlot) == this &&
                     dynamic_cast<FlatDisplayBoard*>(view_->Display()) != nullptr;
  r3d::Camera camera;
  camera.viewWidth = width();
  camera.viewHeight = height();
  PainterDevice device(painter);
  if (menus) DrawMenu3DBackground(device, camera);
  // The lobby's start page stands alone on its background: a flat board
  // under its circles would only hide them.
  const bool startPage = menus && RootMenu()->StartPage() != nullptr;
  if (view_->IsActive() && !startPage) view_->Paint(painter);
  if (menus) DrawMenu3D(device, camera);
}

void BoardWindow::resizeEvent(QResizeEvent*) {
  KeepPlace();
  if (view_ == nullptr) return;
  const QRect r(0, 0, width(), height());
  view_->SetViewRect(&r);
  // The 3D menus take the current room's board window as their screen.
  if (sMenu* root = RootMenu(); root != nullptr && WindowBySlot(kBoardSlot) == this) {
    if (CurrentRoomId() == kRoomLobby)
      if (const MainFrame* frame = TheMainFrame()) SetLargeWindowMode(frame->lobbyMaximised());
    root->Layout(width(), height());
  }
}

void BoardWindow::moveEvent(QMoveEvent*) {
  KeepPlace();
}

// The mentor's book arrows and, in the library room, the open book's marks.
void BoardWindow::ShowBookMarks(int square, bool on) {
  ShowBookMoveArrows(square, on);
  const auto& mark = TheBoardWindowHooks().highlightBookMoveSquares;
  if (mark && view_ != nullptr && view_->RoomId() == kRoomLibrary) mark(square, on);
}

void BoardWindow::KeepPlace() {
  // The room layout keeps where the room's board stands (slot 4).
  if (placing_ || !isVisible() || WindowBySlot(kBoardSlot) != this) return;
  WindowLayoutCommand(kLayoutStorePlace, kBoardSlot, 0);
}

void BoardWindow::mousePressEvent(QMouseEvent* event) {
  FeedMouseButton(*event, true);
  const QPoint p = event->position().toPoint();
  const int flags = KeyFlagsOf(event->buttons(), event->modifiers());
  if (event->button() == Qt::LeftButton)
    OnLButtonDown(flags, p);
  else if (event->button() == Qt::RightButton)
    OnRButtonDown(flags, p);
}

void BoardWindow::mouseReleaseEvent(QMouseEvent* event) {
  FeedMouseButton(*event, false);
  const QPoint p = event->position().toPoint();
  const int flags = KeyFlagsOf(event->buttons(), event->modifiers());
  if (event->button() == Qt::LeftButton)
    OnLButtonUp(flags, p);
  else if (event->button() == Qt::RightButton)
    OnRButtonUp(flags, p);
}

void BoardWindow::mouseMoveEvent(QMouseEvent* event) {
  WinInput().UpdatePointer();
  OnMouseMove(KeyFlagsOf(event->buttons(), event->modifiers()), event->position().toPoint());
}

// The board keeps the wheel and the keys it is given: one left unhandled
// would climb to the room window, which hands keys and the wheel back here.
void BoardWindow::wheelEvent(QWheelEvent* event) {
  OnWheel(event->angleDelta().y(), event->position().toPoint());
  event->accept();
}

void BoardWindow::keyPressEvent(QKeyEvent* event) {
  event->accept();
  FeedKeyEvent(*event);
  // Keys with Alt belong to the frame's menus, which take them as shortcuts.
  if ((event->modifiers() & Qt::AltModifier) != 0) return;
  if (const int key = VirtualKey(event->key())) OnKeyDown(key);
  const QString text = event->text();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnChar(13);
  } else if (event->key() == Qt::Key_Backspace) {
    OnChar(8);
  } else if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
    OnChar(text[0].unicode());
  }
}

void BoardWindow::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  FeedKeyEvent(*event);
  const int key = VirtualKey(event->key());
  if (key != 0 && view_ != nullptr) view_->CameraKey(key, false);
}

// Keys let go while another window has the keyboard never reach us: none of
// them may stay down in the input channels.
void BoardWindow::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  WinInput().Init();
}

// The animated hand shows while the pointer is over the board. The menus'
// pointer is read again on the way in and out: a pointer that left in one
// jump, or while a dialog held it, would otherwise stay where it was last
// seen, keeping a button's focus and its description.
void BoardWindow::enterEvent(QEnterEvent*) {
  WinInput().UpdatePointer();
  if (view_ == nullptr) return;
  view_->SetPointerInside(true);
  if (view_->MouseHandWanted()) view_->ShowMouseHand(true);
}

void BoardWindow::leaveEvent(QEvent*) {
  WinInput().UpdatePointer();
  if (view_ == nullptr) return;
  view_->SetPointerInside(false);
  if (view_->MouseHandWanted()) view_->ShowMouseHand(true);
}

// --- move entry ---

void BoardWindow::PutBack(int piece, int from) {
  view_->SetPiece(piece, from);
  const int ghost = view_->GhostAt(from);
  if (ghost != 255) view_->SetGhost(ghost, from);
}

void BoardWindow::OnLButtonDown(int keyFlags, QPoint point) {
  if (EntryState().twoClickPending) {
    EntryState().twoClickPending = false;
    return;
  }
  setFocus();
  if (view_ == nullptr) return;
  int square = 255;
  const int piece = view_->PickSquare(point.x(), point.y(), &square);
  DisplayBoard* display = view_->Display();

  // Camera drags.
  if (view_->RoomId() != kRoomLobby && piece == 255 && square != 255) {
    bool started = false;
    if (square == kPickFrame && view_->IsBeyondBoardCorner(point.x(), point.y())) {
      started = view_->BeginRotateDrag(point.x(), point.y());
      if (started) SetCursorKind(kCursorRotateBoardLR);
    } else if (square == kPickFrame || (keyFlags & kKeyFlagShift) != 0) {
      started = view_->BeginPanDrag(point.x(), point.y());
      if (started) SetCursorKind(kCursorMoveBoard);
    } else if ((keyFlags & kKeyFlagControl) != 0) {
      started = view_->BeginRotateDrag(point.x(), point.y());
      if (started) SetCursorKind(kCursorRotateBoardLR);
    } else if ((keyFlags & kKeyFlagAlt) != 0) {
      started = view_->BeginZoomDrag(point.x(), point.y());
      if (started) SetCursorKind(kCursorSizeBoard);
    }
    if (started) {
      Capture();
      return;
    }
  }
  const std::intptr_t packed = (static_cast<std::intptr_t>(point.y()) << 16) | (point.x() & 0xFFFF);
  const int taken =
      SendBoardEvent(this, kBoardLButtonDown, static_cast<std::uintptr_t>(keyFlags), packed);
  if (taken == 1 || taken == 2) return;
  GameRecord* game = CurrentGame();
  if (game == nullptr) return;
  if (view_->RoomId() == kRoomGame && WindowHooksTable().playRoomPieceLifted)
    WindowHooksTable().playRoomPieceLifted(game, piece);

  // Quick entry.
  const BoardOptions& options = *view_->Options();
  const bool playable = IsHumanToMove(game) && !game->IsGameOver();
  if (options.quickEntry != 0 && QuickEntryAllowed() && OnBoard(square) && playable) {
    MoveRecord move;
    if (MoveByClickedSquare(move, game, square)) {
      move.tag = view_->RoomId() == kRoomLibrary ? -1 : 0;
      const int result = SendBoardEventWith(this, WM_QV_BOARDMOVE, 0, 0, {&move, game});
      if (result != 0) return;
      if ((move.flags & kMovePromotion) != 0) AskPromotionPiece(game, move);
      if (move.flags != kMoveNotFound) SubmitMove(game, &move, true, false);
      return;
    }
  }

  // Lift a piece.
  if (piece != 255 && display != nullptr && !display->IsAnimating() && !view_->IsCameraDragging()) {
    view_->SetHighlight(square, view_->HighlightAt(square) | kHighlightFrom);
    // Whether this press starts a drag or the first of two clicks is known
    // only at its release.
    EntryState().twoClickPending = true;
    liftPoint_ = point;
    Capture();
    view_->BeginPieceDrag(point.x(), point.y(), piece, square);
    view_->FigureLiftReaction(square);
    view_->UpdateCursor(true);
    if (playable) view_->ShowSelectionMoves(piece, square, &game->board, game->sideToMove, 0);
    ShowBookMarks(square, true);
    view_->Refresh();
  }
}

void BoardWindow::OnMouseMove(int keyFlags, QPoint point) {
  if (view_ == nullptr) return;
  view_->OnMouseMove(point.x(), point.y());
  // A pointer already over the window when it appeared brings no enter
  // event: its first move shows the hand.
  if (!view_->PointerInside()) {
    view_->SetPointerInside(true);
    if (view_->MouseHandWanted()) view_->ShowMouseHand(true);
  }
  if (view_->IsCameraDragging()) {
    view_->ContinueDrag(point.x(), point.y());
    return;
  }
  const std::intptr_t packed = (static_cast<std::intptr_t>(point.y()) << 16) | (point.x() & 0xFFFF);
  if (SendBoardEvent(this, kBoardMouseMove, static_cast<std::uintptr_t>(keyFlags), packed) != 0)
    return;
  GameRecord* game = CurrentGame();
  const int held = view_->HeldPieceSquare();
  if (held != 255 && game != nullptr) {
    PreviewHeldPiece(game, held, view_->SquareAtPoint(point.x(), point.y(), true));
    view_->ContinueDrag(point.x(), point.y());
    return;
  }
  if (held == 255) {
    int square = 255;
    const int piece = view_->PickSquare(point.x(), point.y(), &square);
    const Board88* position = game != nullptr ? &game->board : nullptr;
    if (piece != 255) {
      view_->UpdateCursor(false);
      // The coach's preview of the piece under the pointer.
      if (game != nullptr && !HoverBusy())
        view_->ShowSelectionMoves(piece, square, position, game->sideToMove, 0);
    } else {
      if (square == kPickFrame && view_->RoomId() != kRoomLobby)
        SetCursorKind(view_->IsBeyondBoardCorner(point.x(), point.y()) ? kCursorRotateBoardLR
                                                                       : kCursorMoveBoard);
      else
        SetCursorKind(kCursorArrow);
      if (game != nullptr && !HoverBusy()) view_->ShowSelectionMoves(255, 255, position, 0, 0);
    }
  }
}

// While a piece is dragged the coach shows the overlays of the position the
// drop would make, and the dragged piece's targets from where it would land.
void BoardWindow::PreviewHeldPiece(GameRecord* game, int held, int to) {
  const int heldPiece = view_->HeldPiece();
  const Board88& position = game->board;
  const int side = game->sideToMove;
  const bool aMove = IsHumanToMove(game) && OnBoard(to) && to != held;
  if (aMove) {
    MoveRecord move;
    move.from = static_cast<std::uint8_t>(held);
    move.to = static_cast<std::uint8_t>(to);
    if (KindOf(heldPiece) == kPawn && (RowOf(to) == 0 || RowOf(to) == 7)) move.flags = 1;
    if (view_->RoomId() != kRoomMiniGames)
      CompleteMoveFlags(position, ColourOf(heldPiece), &move, 1);
    if (move.flags == kMoveNotFound) {
      view_->UpdateTeachModeOverlays(&position, nullptr, 1);
      view_->ShowSelectionMoves(heldPiece, held, &position, side, 0);
    } else {
      Board88 after = position;
      MakeMove(move, after);
      if ((move.flags & kMoveCheck) != 0)
        view_->UpdateTeachModeOverlays(&after, &position, 1);
      else if (CurrentVariantType() != kKriegspiel)
        view_->UpdateTeachModeOverlays(&after, nullptr, 1);
      view_->ShowSelectionMoves(heldPiece, to, &after, side, 0);
    }
    ShowBookMarks(held, true);
  } else if (!OnBoard(to) || to == held) {
    view_->UpdateTeachModeOverlays(&position, nullptr, 1);
    view_->ShowSelectionMoves(heldPiece, to, &position, side, 0);
    ShowBookMarks(held, true);
  } else {
    return;
  }
  if (view_->EventHandler() == nullptr)
    view_->SetHighlight(held, view_->HighlightAt(held) | kHighlightFrom);
  MarkPocketKnight();
}

// The knight that came out of the pocket stays marked while pieces move.
void BoardWindow::MarkPocketKnight() {
  if (!PocketKnightGame()) return;
  const int square = CurrentVariantState().markedSquare;
  if (OnBoard(square)) view_->SetHighlight(square, view_->HighlightAt(square) | kHighlightEmphasis);
}

// A knight of the side to move released over the Pocket window goes into the
// pocket, when that side's pocket is the one shown and its king is not in
// check. The first time any own knight may go; after that only the one that
// came out of the pocket.
bool BoardWindow::PutKnightIntoPocket(GameRecord* game, int from, QPoint point) {
  if (CurrentVariantType() != kPocketKnight2 || !WindowHooksTable().pocketSide) return false;
  QWidget* pocket = WindowBySlot(kPocketSlot);
  if (pocket == nullptr || !IsWindowSlotShown(kPocketSlot) ||
      !WindowScreenRect(pocket).contains(mapToGlobal(point)))
    return false;
  const int side = game->sideToMove;
  if (WindowHooksTable().pocketSide() != side || IsInCheck(game->board, side)) return false;
  VariantState& state = CurrentVariantState();
  GameVariantView variant(game);
  if (PutKnightInPocket(variant, from, !state.pocketUsed) != 2) return false;
  state.pocketKnight = 1;
  state.pocketUsed = true;
  pocket->update();
  return true;
}

// The promoted piece of a pawn move: the player's choice, validated again
// (in the mini-games room only marked as a promotion).
void BoardWindow::AskPromotionPiece(GameRecord* game, MoveRecord& move) {
  move.flags = static_cast<std::uint16_t>(ChoosePromotionPiece(this));
  if (view_->RoomId() == kRoomMiniGames) {
    move.flags |= kMovePromotion;
    return;
  }
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  if (move.flags != kMoveNotFound && PromotionChecksTooEarly(game->board, game->sideToMove, move))
    move.flags = kMoveNotFound;
}

void BoardWindow::OnLButtonUp(int keyFlags, QPoint point) {
  if (EntryState().twoClickPending) {
    // The release of the press that lifted the piece. A click, or a drag that
    // came back to the piece's own square, leaves the piece held for the
    // second click; a drag to another square drops it there.
    if (view_ == nullptr || view_->HeldPieceSquare() == 255 || IsClick(liftPoint_, point) ||
        view_->SquareAtPoint(point.x(), point.y(), true) == view_->HeldPieceSquare())
      return;
    EntryState().twoClickPending = false;
  }
  if (HasMouseCapture()) ReleaseCapture();
  if (view_ == nullptr) return;
  if (view_->IsCameraDragging()) {
    view_->EndDrag();
    SetCursorKind(kCursorArrow);
    return;
  }
  const int from = view_->HeldPieceSquare();
  const int heldPiece = view_->HeldPiece();
  if (from != 255) view_->SetHighlight(from, view_->HighlightAt(from) & ~kHighlightFrom);
  const std::intptr_t packed = (static_cast<std::intptr_t>(point.y()) << 16) | (point.x() & 0xFFFF);
  const int taken =
      SendBoardEvent(this, kBoardLButtonUp, static_cast<std::uintptr_t>(keyFlags), packed);
  if (taken == 1 || taken == 2) return;
  GameRecord* game = CurrentGame();
  if (game == nullptr || from == 255) return;

  view_->EndDrag();
  SetCursorKind(kCursorArrow);
  view_->ShowSelectionMoves(255, 255, &game->board, 0, 0);
  ShowBookMarks(0, false);
  view_->SetHighlight(from, view_->HighlightAt(from) & ~kHighlightFrom);
  const int sideNotToMove = OtherSide(game->sideToMove);
  view_->ShowLastMove(CurrentMove(game), sideNotToMove, view_->Options()->highlightMoves);
  const int to = view_->SquareAtPoint(point.x(), point.y(), true);

  // A knight carried onto the Pocket window.
  if (PutKnightIntoPocket(game, from, point)) return;

  // A finished game takes no move; the drop is answered as a typed move is.
  const bool over = game->IsGameOver();
  if (over && OnBoard(to) && to != from) ShowStatus(game, "Game over");
  if (over || !IsHumanToMove(game) || !OnBoard(to) || to == from) {
    PutBack(heldPiece, from);
    view_->Refresh();
    return;
  }

  MoveRecord move;
  move.from = static_cast<std::uint8_t>(from);
  move.to = static_cast<std::uint8_t>(to);
  const bool pawnToLastRank = KindOf(heldPiece) == kPawn && (RowOf(to) == 0 || RowOf(to) == 7);
  move.flags = pawnToLastRank ? 1 : 0;  // validated as a promotion first
  move.tag = view_->RoomId() == kRoomLibrary ? -1 : 0;
  const bool miniGames = view_->RoomId() == kRoomMiniGames;
  if (!miniGames)
    CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  else if (!MiniGamePawnMoveAllowed(heldPiece, from, to, view_->PieceAt(to) == 255))
    move.flags = kMoveNotFound;
  // Checked before the promotion chooser, which a refused move never opens.
  const bool pocketFirst = PocketStillUnused();
  if (pocketFirst) move.flags = kMoveNotFound;
  if (move.flags != kMoveNotFound && pawnToLastRank) AskPromotionPiece(game, move);
  if (game->result == kThreeChecksWin) move.flags = kMoveIllegal;

  if (move.flags == kMoveNotFound) {
    const int there = view_->PieceAt(to);
    const bool reselect =
        there != 255 && ColourOf(there) == ColourOf(heldPiece) && !view_->Display()->IsAnimating();
    if (!reselect && pocketFirst) {
      ShowStatus(game, kPocketFirst);
    } else if (!reselect) {
      // With the illegal-move voice on the game is asked to say it (outside
      // the mini-games). A correspondence game says instead, once its moves
      // are all submitted, that the last one must be taken back first.
      const bool voice = IllegalMoveVoiceOn() != 0;
      const bool correspondence = (game->flags & kCorrespondenceGame) != 0;
      std::string reason;
      if (!miniGames && voice && !correspondence && Services().AnnounceMove)
        Services().AnnounceMove(move, game->board, game->sideToMove, true);
      if (!miniGames && voice && correspondence && WindowHooksTable().correspondenceMoveCount &&
          MoveCount(game) == WindowHooksTable().correspondenceMoveCount()) {
        reason = LoadText(kTextCorrespondenceTakeBack);
        if (reason.empty()) reason = kCorrespondenceTakeBack;
      }
      // Without the voice the reason is read on the status line.
      if (!voice && !miniGames) {
        ExplainIllegalMove(game->board, game->sideToMove, from, to, reason);
        StripBraceCommands(reason);
      }
      ShowStatus(game, reason.empty() ? std::string("That move is not legal.") : reason);
    }
    PutBack(heldPiece, from);
    view_->SetHighlight(from, view_->HighlightAt(from) & ~(kHighlightFrom | kHighlightTo));
    view_->UpdateTeachModeOverlays(&game->board, nullptr, 1);
    MarkPocketKnight();
    view_->Refresh();
    if (reselect) {
      OnLButtonDown(keyFlags, point);
      OnLButtonUp(keyFlags, point);
    }
    return;
  }

  // The piece goes back; the game event moves it.
  PutBack(heldPiece, from);
  const int result = SendBoardEventWith(this, WM_QV_BOARDMOVE, 0, 0, {&move, game});
  if (result == 1 || result == 2) {
    view_->Refresh();
    return;
  }
  SubmitMove(game, &move, true, true);
}

void BoardWindow::OnRButtonDown(int keyFlags, QPoint point) {
  const std::intptr_t packed = (static_cast<std::intptr_t>(point.y()) << 16) | (point.x() & 0xFFFF);
  const int result =
      SendBoardEvent(this, kBoardRButtonDown, static_cast<std::uintptr_t>(keyFlags), packed);
  if (result == 0 || result == 2) {
    if (view_ != nullptr) view_->CancelPieceDrag();
    // The popup's commands go to the main window, which takes the focus.
    if (QWidget* frame = WindowBySlot(kMainFrameSlot)) {
      frame->activateWindow();
      frame->setFocus();
    }
    CallRoomPopupHandler(this, keyFlags, packed);
    Capture();
  }
}

void BoardWindow::OnRButtonUp(int keyFlags, QPoint point) {
  const std::intptr_t packed = (static_cast<std::intptr_t>(point.y()) << 16) | (point.x() & 0xFFFF);
  SendBoardEvent(this, kBoardRButtonUp, static_cast<std::uintptr_t>(keyFlags), packed);
  if (HasMouseCapture()) ReleaseCapture();
}

int BoardWindow::OnCaptureLost() {
  if (view_ == nullptr) return 1;
  GameRecord* game = CurrentGame();
  const int square = view_->HeldPieceSquare();
  if (square != 255) {
    PutBack(view_->HeldPiece(), square);
    if (EntryState().twoClickPending) {
      EntryState().twoClickPending = false;
      view_->SetHighlight(square, view_->HighlightAt(square) & ~kHighlightFrom);
      if (game != nullptr)
        view_->ShowLastMove(CurrentMove(game), OtherSide(game->sideToMove),
                            view_->Options()->highlightMoves);
    }
    view_->ShowSelectionMoves(255, 255, game != nullptr ? &game->board : nullptr, 0, 0);
    ShowBookMarks(square, false);
  }
  view_->EndDrag();
  view_->Refresh();
  return 1;
}

int BoardWindow::OnWheel(int delta, QPoint point) {
  if (view_ == nullptr || !view_->IsActive() || view_->HeldPiece() != 255 ||
      view_->IsCameraDragging())
    return 0;
  DisplayBoard* display = view_->Display();
  if (display != nullptr && !display->IsFlatSet()) {
    // The 3D board zooms in its frame step, as far as Page Up or Page Down
    // goes in one frame times the wheel's steps.
    if (!view_->BeginZoomDrag(0, 0)) return 0;
    const int steps = (delta / 120) * 5;
    view_->SetWheel(steps);
    WinInput().SetInputValue(kChannelPageUp, steps < 0 ? 1 : 0);
    WinInput().SetInputValue(kChannelPageDown, steps < 0 ? 0 : 1);
    view_->EndDrag();
    OnMouseMove(KeyFlagsOf(QApplication::mouseButtons(), QApplication::keyboardModifiers()), point);
    return 1;
  }
  if (!view_->BeginZoomDrag(point.x(), point.y())) return 0;
  // Five steps per notch, each as far as Page Down goes in one frame at 60
  // frames a second (1571 size units a second): 130 size units a notch. A
  // zoom drag of one pixel changes the size by two.
  constexpr int kSizePerStep = 26;
  const int steps = (delta / 120) * 5;
  view_->ContinueDrag(point.x(), point.y() + steps * kSizePerStep / 2);
  view_->EndDrag();
  return 1;
}

int BoardWindow::OnKeyDown(int key) {
  if (view_ == nullptr || !view_->IsActive() || view_->HeldPiece() != 255) return 0;
  // A key moves the camera only when a camera drag could start now.
  if (view_->IsCameraDragging() || !view_->BeginRotateDrag(0, 0)) return 0;
  view_->EndDrag();
  view_->CameraKey(key, true);
  // Nearer or farther: what lies under the pointer changed.
  if (key == kVkPageUp || key == kVkPageDown)
    OnMouseMove(KeyFlagsOf(QApplication::mouseButtons(), QApplication::keyboardModifiers()),
                mapFromGlobal(QCursor::pos()));
  return 0;
}

int BoardWindow::OnLayoutChanged(bool restart) {
  // The room area, cut to the desktop when it no longer fits on it.
  MessageRect room;
  WindowLayoutCommand(kLayoutReadFrameRect, kRoomSlot, &room);
  const int width = ScreenWidth();
  const int height = ScreenHeight();
  if ((width > 0 && room.right - room.left > width) ||
      (height > 0 && room.bottom - room.top > height)) {
    WindowPlace cut{room.left, room.top, room.right - room.left, room.bottom - room.top};
    if (width > 0) cut.width = std::min(cut.width, width);
    if (height > 0) cut.height = std::min(cut.height, height);
    WindowLayoutCommand(kLayoutStoreRect, kRoomSlot, &cut);
  }
  if (view_ == nullptr) return 1;
  if (restart) view_->ReloadBoardSet();
  const QRect r(0, 0, this->width(), this->height());
  view_->SetViewRect(&r);
  const int id = view_->RoomId();
  if (id >= 0 && id < kRoomCount) UpdateRoomBackground(RoomByIndex(id), false);
  return 1;
}

void BoardWindow::OnChar(int character) {
  EntryState().typedPending = false;
  // The 3D statistics, for those who unlocked everything.
  if (character == kStatisticsKey &&
      GetProfileInt(UserIniPath(), "settings", "UnlockStuff", 0) != 0) {
    ToggleFrameStatistics();
    if (view_ != nullptr) view_->Refresh();
    update();
    return;
  }
  GameRecord* game = CurrentGame();
  if (game == nullptr || view_ == nullptr) return;
  // The board is an editor's: a typed move would play on a position the
  // board does not show.
  if (IsSetUpEditorActive()) return;
  if (game->IsGameOver()) {
    ShowStatus(game, "Game over");
    return;
  }
  if (!IsHumanToMove(game)) {
    ShowStatus(game, "It's not your turn.");
    return;
  }
  if (EntryState().typedText.size() > 15) {
    EntryState().typedText.clear();
    return;
  }
  QuickEntryResult state;
  MoveRecord move;
  if (TypedMoveKey(game, character, EntryState().typedText, state, move) == 1) {
    const std::string shown = EntryState().typedText;
    ShowStatus(game, shown);
    EntryState().typedText.clear();
    if (SendBoardEventWith(this, WM_QV_BOARDMOVE, 0, 0, {&move, game}) != 0) return;
    CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
    if (move.flags == kMoveNotFound) return;
    SubmitMove(game, &move, true, false);
    return;
  }
  if (state.rejected) {
    QApplication::beep();
    return;
  }
  ShowStatus(game, EntryState().typedText);
  EntryState().typedPending = true;
}

int BoardWindow::OnAppActivate(bool active) {
  if (active) return 0;
  // A voice speaking on while the program is in the background would talk
  // over whatever the user went to; a paused one waits for the user.
  VoiceRequest* voice = ActiveVoice();
  if (voice != nullptr && (VoiceState(voice) & kVoicePaused) == 0) SkipVoice(voice);
  setFocus();
  return 0;
}

int BoardWindow::OnGameEvent(GameEvent code, GameRecord* game) {
  // A hint shown is for the position it was asked in.
  if (code == kEventGameReplaced || code == kEventMovePlayed || code == kEventUserMovePlayed ||
      code == kEventMoveTakenBack || code == kEventMoveForward || code == kEventJumpEnded)
    ResetHintState();
  const int taken =
      SendBoardEventWith(this, WM_QV_GAMECHANGED, static_cast<std::uintptr_t>(GameEventCode(code)),
                         0, {nullptr, game});
  if (taken == 1 || taken == 2) return 0;
  if (game == nullptr || view_ == nullptr) return 0;
  const int mode = view_->Options()->highlightMoves;
  if ((code == kEventGameReplaced || code == kEventGameStateChanged) &&
      WindowHooksTable().leaveAnalysisSandbox)
    WindowHooksTable().leaveAnalysisSandbox();
  switch (code) {
    case kEventGameReplaced: {
      OnCaptureLost();
      view_->SetPosition(&game->board);
      view_->SetSideToMove(game->sideToMove);
      view_->ClearHighlights();
      view_->SetBlindfold((game->white.kind == 0 && game->white.blindfold != 0) ||
                          (game->black.kind == 0 && game->black.blindfold != 0));
      view_->UpdateTeachModeOverlays(&game->board, nullptr, 1);
      view_->ShowLastMove(CurrentMove(game), OtherSide(game->sideToMove), mode);
      view_->UpdateCamera(0x1FFFFFF);
      view_->Refresh();
      view_->FiguresToRest();
      break;
    }
    case kEventGameStateChanged: {
      OnCaptureLost();
      // The figures react once the game has a result (1 White won, -1 Black
      // won, 0 a draw).
      const int code = game->Result();
      if (code > 0 && code != kGameAdjourned && code != kGameAborted) {
        const int forWhite = ResultForSide(code, 1);
        const int outcome = forWhite == 1 ? 1 : forWhite == 0 ? -1 : forWhite == 2 ? 0 : 2;
        if (outcome != 2) view_->FiguresReactToResult(outcome, game->white.kind, game->black.kind);
      }
      break;
    }
    case kEventMovePlayed:
    case kEventUserMovePlayed:
    case kEventMoveForward: {
      MoveRecord* move = CurrentMove(game);
      if (!view_->IsActive() || move == nullptr || !ShowsGame(game)) break;
      const int held = view_->HeldPieceSquare();
      if (held != 255 && (held == move->from || held == move->to)) OnCaptureLost();
      view_->FiguresToRest();
      view_->FiguresReactToLastMove();
      const int mover = OtherSide(game->sideToMove);
      view_->ShowLastMove(move, mover, mode);
      PlayMoveOnBoardView(*move, game->board, mover, code == kEventUserMovePlayed, false);
      view_->SetSideToMove(game->sideToMove);
      view_->UpdateTeachModeOverlays(&game->board, nullptr, 1);
      view_->ShowLastMove(move, mover, mode);
      view_->Refresh();
      break;
    }
    case kEventMoveTakenBack: {
      MoveRecord* next = NextTreeMove(game);
      if (!view_->IsActive() || next == nullptr || !ShowsGame(game)) break;
      view_->CancelPieceDrag();
      view_->FiguresToRest();
      PlayMoveOnBoardView(*next, game->board, game->sideToMove, false, true);
      view_->SetSideToMove(game->sideToMove);
      view_->UpdateTeachModeOverlays(&game->board, nullptr, 1);
      view_->ShowLastMove(CurrentMove(game), OtherSide(game->sideToMove), mode);
      view_->Refresh();
      break;
    }
    case kEventJumpBegins:
      view_->Deactivate();
      view_->FiguresToRest();
      break;
    case kEventJumpEnded:
      OnCaptureLost();
      view_->SetPosition(&game->board);
      view_->SetSideToMove(game->sideToMove);
      view_->UpdateTeachModeOverlays(&game->board, nullptr, 1);
      view_->ShowLastMove(CurrentMove(game), OtherSide(game->sideToMove), mode);
      view_->Activate();
      view_->Refresh();
      view_->FiguresToRest();
      break;
    default:
      break;
  }
  return 1;
}

int BoardWindow::OnFlip(std::uintptr_t wParam) {
  if (wParam == 0 || view_ == nullptr) return 1;
  BoardOptions* options = view_->Options();
  options->blackOnBottom = options->blackOnBottom != 0 ? 0 : 1;
  view_->UpdateCamera(1);
  view_->Refresh();
  return 1;
}

void PlayMoveOnBoardView(const MoveRecord& move, const Board88& position, int /*colour*/,
                         bool dropped, bool backwards) {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return;
  const int from = backwards ? move.to : move.from;
  const int to = backwards ? move.from : move.to;
  if (OnBoard(from) && OnBoard(to) && from != to) {
    const int piece = view->PieceAt(from);
    if (piece != 255) view->MovePiece(piece, from, to, backwards, false, !dropped, 100, false);
    if ((move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0) {
      const int row = move.from & 0x70;
      const bool king = (move.flags & kMoveKingCastle) != 0;
      const int rookHome = row | (king ? 7 : 0);
      const int rookCastled = row | (king ? 5 : 3);
      const int rookFrom = backwards ? rookCastled : rookHome;
      const int rookTo = backwards ? rookHome : rookCastled;
      const int rook = view->PieceAt(rookFrom);
      if (rook != 255)
        view->MovePiece(
            rook, rookFrom, rookTo, backwards, false, !dropped, 100, true,
            static_cast<std::uint16_t>(move.flags & (kMoveKingCastle | kMoveQueenCastle)));
    }
  }
  // Captures, en passant, promotions and anything else out of step.
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file) {
      const int square = row * 16 + file;
      const int want = position[square] != 0 ? position[square] : 255;
      if (view->PieceAt(square) == want) continue;
      if (want == 255)
        view->RemovePiece(square);
      else
        view->SetPiece(want, square);
    }
  view->Refresh();
}

void VisitSlots(const BoardWindowHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, academyRoomBusy);
  QV_VISIT_SLOT(visit, table, kidsRoomBusy);
  QV_VISIT_SLOT(visit, table, playRoomPieceLifted);
  QV_VISIT_SLOT(visit, table, leaveAnalysisSandbox);
  QV_VISIT_SLOT(visit, table, highlightBookMoveSquares);
  QV_VISIT_SLOT(visit, table, pocketSide);
  QV_VISIT_SLOT(visit, table, correspondenceMoveCount);
}

}  // namespace qv
