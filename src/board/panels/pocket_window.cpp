/*
 * Shows the pocket knight of the Pocket Knight games and lets the player drop it on the board. A
 * click on the knight makes ClickAt put BoardHandler in place of the board view's event handler
 * and switch main input off; the handler then passes board clicks to DropOnSquare, and EndDrop
 * puts everything back. Game events set up the pocket, cancel a drop or repaint. The knight itself
 * is held in the game's variant state, while the window holds the view and what it must restore.
 */
#include "board/panels/pocket_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "app/window_table.h"
#include "board/board_window.h"
#include "board/panels/captured_pieces_window.h"
#include "board/panels/panel_holder.h"
#include "board/panels/panel_hooks.h"
#include "chess/variants.h"
#include "game/game_record.h"
#include "game/variant_game.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/skin/gui_skin.h"
#include "net/network_state.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

PanelHolder<PocketWindow> gPocket(kPocketSlot);

bool PocketVariant() {
  const int type = CurrentVariantType();
  return type == kPocketKnight2 || type == kPocketKnight3;
}

const KnightBitmaps* Knights() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // The static reference keeps the skin alive after the return, so the pointer handed out stays
  // good until the next call, which may let go of that skin.
  static std::shared_ptr<const SkinSet> held;
  held = CurrentSkin();
  if (!held || !held->windows.knights.loaded) return nullptr;
  return &held->windows.knights;
}

QSize KnightSize(const KnightBitmaps* knights) {
  if (knights != nullptr && knights->width > 0 && knights->height > 0)
    return QSize(knights->width, knights->height);
  // A skin without usable knight bitmaps still gives the window an area to click and frame.
  return QSize(64, 64);
}

}  // namespace

PocketWindow::PocketWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Pocket");
  // The window keeps the skin's size.
  setFixedSize(kPocketWindowSize);
  gPocket.Adopt(this);
  gameEvents_ = SubscribeSlotWindow(
      kPocketSlot, this, [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

PocketWindow::~PocketWindow() {
  // A drop left under way would leave BoardHandler on the board and main input switched off, with
  // no window to end it.
  CancelDrop();
  gPocket.Release(this);
}

QRect PocketWindow::KnightArea() const {
  const QSize size = KnightSize(Knights());
  return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

bool PocketWindow::DropUnderWay() const {
  // The installed handler is itself the record of a drop, so there is no separate flag to keep in
  // step with it.
  return view_ != nullptr && view_->EventHandler() == &PocketWindow::BoardHandler;
}

void PocketWindow::OnGameEvent(GameEvent code, GameRecord*) {
  if (!PocketVariant()) {
    // Outside the Pocket Knight games nothing is asked of the window, but a
    // drop never outlives its game or room.
    if (code == kEventGameReplaced) CancelDrop();
    return;
  }
  switch (code) {
    case kEventGameReplaced: {
      // This must come before view_ is replaced below, because EndDrop restores the handler on the
      // view where the drop began.
      CancelDrop();
      if (NetworkHasConnection()) {
        // The session tells only the host's colour, so the guest takes the opposite one. Without a
        // connection the sides stay as they were.
        bool white = NetworkActiveSessionInfo().hostPlaysWhite != 0;
        if (!NetworkIsSessionHost()) white = !white;
        pocketSide_ = white ? kWhite : kBlack;
        otherSide_ = OtherSide(pocketSide_);
      }
      QWidget* main = WindowBySlot(kMainFrameSlot);
      SetMenuCommandEnabled(main, kCommandPocket, true);
      ShowWindowSlot(kPocketSlot, kShowShow);
      CheckMenuCommand(main, kCommandPocket);
      // Only kPocketKnight3 starts with a knight in the pocket; in kPocketKnight2 the count begins
      // at 0, and ClickAt refuses clicks while it is 0.
      CurrentVariantState().pocketKnight = CurrentVariantType() == kPocketKnight3 ? 1 : 0;
      CurrentVariantState().pocketUsed = false;
      view_ = CurrentBoardView();
      update();
      break;
    }
    case kEventGameStateChanged:
      CancelDrop();
      CurrentVariantState().pocketKnight = 0;
      CurrentVariantState().markedSquare = kNoSquare;
      CurrentVariantState().pocketUsed = false;
      update();
      break;
    case kEventMoveTakenBack:
    case kEventMoveForward:
    case kEventJumpEnded:
      update();
      break;
    default:
      break;
  }
}

// True only when a drop has begun. The side to move must be the pocket's side, and the variant
// state must still hold a knight.
bool PocketWindow::ClickAt(QPoint point) {
  if (!PocketVariant()) return false;
  GameRecord* game = CurrentGame();
  if (game == nullptr || CurrentVariantState().pocketKnight == 0 || view_ == nullptr) return false;
  if (game->sideToMove != pocketSide_) return false;
  // An earlier drop has to end before the handler is saved, or BoardHandler would be saved as its
  // own predecessor and EndDrop could never remove it. As this also precedes the area test, a
  // click beside the knight simply cancels the drop.
  CancelDrop();
  if (!KnightArea().contains(point)) return false;
  savedCursor_ = view_->Window() != nullptr ? CursorKindOfWindow(view_->Window()) : kCursorArrow;
  if (savedCursor_ < 0) savedCursor_ = kCursorArrow;
  // The data is read before SetEventHandler replaces it together with the handler.
  savedData_ = view_->EventHandlerData();
  savedHandler_ = view_->SetEventHandler(&PocketWindow::BoardHandler, 0);
  EnableMainInput(false);
  dropCursor_ = game->sideToMove == kWhite ? kCursorWhitePawn + 1 : kCursorBlackPawn + 1;
  update();
  return true;
}

// Undoes ClickAt and must run only while a drop is under way: at other times the saved handler is
// null, and installing it would displace the one the board is using. CancelDrop makes that check
// for its callers.
void PocketWindow::EndDrop() {
  if (view_ == nullptr) return;
  view_->SetEventHandler(savedHandler_, savedData_);
  if (view_->Window() != nullptr) SetCursorKind(view_->Window(), savedCursor_);
  savedHandler_ = nullptr;
  savedData_ = 0;
  view_->Refresh();
  EnableMainInput(true);
  update();
}

void PocketWindow::CancelDrop() {
  if (DropUnderWay()) EndDrop();
}

// True when the knight was placed. On a refusal the drop stays under way, so the player can try
// another square or cancel with the right button.
bool PocketWindow::DropOnSquare(int square) {
  GameRecord* game = CurrentGame();
  if (!DropUnderWay() || game == nullptr || !OnBoard(square)) return false;
  const int side = game->sideToMove;
  if (IsInCheck(game->board, side)) {
    // In check the knight must end it: an empty square where it blocks.
    if (game->board[square] != 0) return false;
    // The knight is put on the real board just long enough to repeat the check test. The square
    // was empty, so writing 0 restores it, and that must happen before either way out.
    game->board[square] = static_cast<std::uint8_t>(side | kKnight);
    const bool stillInCheck = IsInCheck(game->board, side);
    game->board[square] = 0;
    if (stillInCheck) return false;
  }
  GameVariantView variant(game);
  // Any result but 2 counts as a refusal and keeps the drop going.
  if (PlaceKnightFromPocket(variant, square, false) != 2) return false;
  EndDrop();
  return true;
}

int PocketWindow::BoardHandler(BoardWindow*, std::uint32_t event, std::uintptr_t,
                               std::intptr_t lParam, std::intptr_t) {
  // The handler is static and gets no window of its own, so it finds the pocket window through the
  // holder.
  PocketWindow* self = gPocket.Get();
  if (self == nullptr || self->view_ == nullptr) return 0;
  // The point is packed with x in the low 16 bits and y in the next 16. Going through a signed
  // 16-bit type keeps points left of or above the board negative: 0x0014FFFF gives x = -1 and y =
  // 20.
  const int x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const int y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  switch (event) {
    case kBoardMouseMove: {
      int square = 255;
      self->view_->PickSquare(x, y, &square);
      const bool onBoard = OnBoard(square);
      if (onBoard) self->view_->SetHighlight(square, self->view_->HighlightAt(square));
      if (self->view_->Window() != nullptr)
        SetCursorKind(self->view_->Window(), onBoard ? self->dropCursor_ : kCursorArrow);
      return 1;
    }
    case kBoardLButtonDown: {
      if (!self->DropUnderWay()) return 1;
      int square = 255;
      self->view_->PickSquare(x, y, &square);
      self->DropOnSquare(square);
      return 1;
    }
    case kBoardLButtonUp:
      return 1;
    case kBoardRButtonDown:
      self->CancelDrop();
      return 1;
    default:
      return 0;
  }
}

void PocketWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const KnightBitmaps* knights = Knights();
  if (CurrentGame() == nullptr || knights == nullptr) return;
  const QRect area = KnightArea();
  // The picture depends on the pocket, but the frame below is drawn even when it is empty.
  if (CurrentVariantState().pocketKnight != 0) {
    const bool white = pocketSide_ != kBlack;
    const bool pressed = DropUnderWay();
    const QImage& image = white ? (pressed ? knights->whiteDown : knights->whiteUp)
                                : (pressed ? knights->blackDown : knights->blackUp);
    if (!image.isNull()) p.drawImage(area.topLeft(), image);
  }
  // The shared pointer holds the skin while its colour is read.
  std::shared_ptr<const SkinSet> skin = CurrentSkin();
  p.setPen(skin ? ToQColor(skin->windows.panel.chartAxis) : palette().color(QPalette::Dark));
  p.setBrush(Qt::NoBrush);
  // The frame lies one pixel outside the picture: for a 64 x 64 area at (10, 10) the rectangle
  // starts at (9, 9) and is 65 wide, so its far edge is drawn at 74, just past the picture's last
  // pixel at 73.
  p.drawRect(area.adjusted(-1, -1, 0, 0));
}

void PocketWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) ClickAt(e->pos());
}

void PocketWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kPocketSlot, this, false);
}

void PocketWindow::keyPressEvent(QKeyEvent* e) {
  if (!ForwardTypedKey(e)) QWidget::keyPressEvent(e);
}

void PocketWindow::closeEvent(QCloseEvent* e) {
  // Refusing the close keeps the window object alive, so the slot and the holder still point to
  // it; it is only hidden.
  e->ignore();
  HideClosedToolWindow(this, kPocketSlot, kCommandPocket);
}

void PocketWindow::contextMenuEvent(QContextMenuEvent* e) {
  ShowHelpMenu(this, e->globalPos());
}

bool PocketWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_FLIPBOARD:
        // A flipped board only needs a repaint here, since the pocket's side does not change with
        // it.
        update();
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        if (m->lParam() == 0)
          WindowLayoutCommand(kLayoutWriteValue, kPocketSlot, static_cast<int>(m->wParam()));
        m->setResult(0);
        return true;
      default:
        break;
    }
  }
  return QWidget::event(e);
}

// Makes the window if there is none yet, but does not bring it on screen; OnGameEvent does that
// when a Pocket Knight game is set up. Returns -1 without a parent, otherwise 0.
int ShowPocketWindow(QWidget* parent) {
  if (parent == nullptr) return -1;
  gPocket.Show(parent);
  return 0;
}

int UnregisterPocketWindow(QWidget* window) {
  return gPocket.Unregister(window);
}

PocketWindow* ThePocketWindow() {
  return gPocket.Get();
}

}  // namespace qv
