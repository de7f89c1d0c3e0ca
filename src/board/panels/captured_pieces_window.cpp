/*
 * Shows the pieces each side has lost, or in Crazyhouse the pieces in hand, and runs the dropping
 * of a piece in a LAN game. The counting functions turn a game or a position into numbers,
 * CapturedPiecesLayout turns those into icons, and both painting and clicking ask for the icons
 * anew, so nothing about them is cached. ClickAt arms a drop by taking over the board view's event
 * handler, its cursor and the main window's input. Whatever ends the drop has to go through
 * Disarm, which hands all of that back. Game events decide when to repaint, when to disarm and
 * when drops are possible.
 */
#include "board/panels/captured_pieces_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/app_state.h"
#include "app/window_table.h"
#include "board/board_window.h"
#include "board/panels/panel_holder.h"
#include "board/panels/panel_hooks.h"
#include "chess/variants.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/variant_game.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/skin/gui_skin.h"
#include "net/network_state.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

// The static DropHandler has no window argument of its own and finds the window through this
// holder. The constructor adopts the window into it and the destructor releases it.
PanelHolder<CapturedPiecesWindow> gCaptured(kCapturedPiecesSlot);
bool gMainInputEnabled = true;

// Indexed by kind, king first and pawn last, like the inner index of PieceCounts.
constexpr int kFullSet[6] = {1, 1, 2, 2, 2, 8};
// The order of the kinds in a row: queen, rook, bishop, knight, pawn.
constexpr int kRowKinds[5] = {1, 2, 3, 4, 5};

// Maps a colour to the first index of the count tables. A value other than kBlack counts as White.
int ColourIndex(int colour) {
  return colour == kBlack ? 1 : 0;
}

// The skin's piece pictures, or the window's own stand-ins without a skin.
const CapturedPiecesSkin* PiecesSkin() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // The static pointer keeps the skin set alive behind the raw pointer that is returned. A later
  // call may replace it with a new skin, so callers fetch the pointer again each time and do not
  // store it.
  static std::shared_ptr<const SkinSet> held;
  held = CurrentSkin();
  if (!held || !held->windows.capturedPieces.loaded) return nullptr;
  return &held->windows.capturedPieces;
}

// The pawn's size serves as the cell size for all kinds. A skin without a usable size gets the
// same 20 x 20 cell as no skin at all, so the layout never works with an empty icon.
QSize IconSize(const CapturedPiecesSkin* skin) {
  if (skin != nullptr && skin->pawnWidth > 0 && skin->pawnHeight > 0)
    return QSize(skin->pawnWidth, skin->pawnHeight);
  return QSize(20, 20);
}

// The style button's picture: id 100 + 2 x style + pressed of the GUI library.
QImage StyleButtonImage(int style, bool pressed) {
  // Style 2 held down gives 100 + 4 + 1 = 105. The clamp keeps a style outside 0 to 3 from asking
  // for an unrelated picture.
  const int id = 100 + 2 * std::clamp(style, 0, 3) + (pressed ? 1 : 0);
  return getDIBByName(GuiResourceManager(), std::to_string(id));
}

constexpr QSize kStandInButton(18, 14);

}  // namespace

// The flag is stored first and does not depend on the windows: without a main frame or a
// navigation bar that part is skipped, but MainInputEnabled still reports the wanted state.
void EnableMainInput(bool enable) {
  gMainInputEnabled = enable;
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(enable);
  SetAcceleratorsActive(enable, false);
  if (QWidget* navigation = WindowBySlot(kNavigationSlot)) navigation->setEnabled(enable);
}

bool MainInputEnabled() {
  return gMainInputEnabled;
}

// Counts what stands on the board, then subtracts it from the full set. With two white queens and
// six white pawns, the extra queen raises the pawn count to 7, so no queen and one pawn are
// reported missing.
void CapturedFromPosition(int out[2][6], const Board88& position) {
  int present[2][6] = {};
  bool any = false;
  // The array has 128 entries, and OnBoard picks out those that are squares of the board.
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    const int piece = position[square];
    if (piece == 0) continue;
    const int kind = KindOf(piece);
    if (kind < 0 || kind > 5) continue;
    ++present[ColourIndex(ColourOf(piece))][kind];
    any = true;
  }
  for (int c = 0; c < 2; ++c) {
    int pawns = present[c][5];
    // The kinds must run upwards with the pawns last: by then the excess of the other kinds has
    // been added to the pawn count.
    for (int kind = 0; kind < 6; ++kind) {
      out[c][kind] = 0;
      if (!any) continue;
      if (kind == 5) {
        // Promoted pieces and pawns together can exceed eight in a set-up position, and the result
        // must not go negative.
        out[c][kind] = std::max(0, kFullSet[5] - pawns);
      } else if (present[c][kind] > kFullSet[kind]) {
        // The excess came from promoted pawns.
        pawns += present[c][kind] - kFullSet[kind];
      } else {
        out[c][kind] = kFullSet[kind] - present[c][kind];
      }
    }
  }
}

// Walks a copy of the main line, so the counts follow the cursor: after a move is taken back, its
// capture is no longer included. A null game gives empty counts and lists.
CapturedPieces CapturedInGame(GameRecord* game) {
  CapturedPieces captured;
  if (game == nullptr) return captured;
  int ply = 0;
  const std::vector<MoveRecord> line = CopyMainLine(game, &ply);
  // The cursor's ply may not index past the copied line, so the shorter of the two ends the walk.
  const int last = std::min<int>(ply, static_cast<int>(line.size()));
  for (int i = 0; i < last; ++i) {
    const int piece = line[static_cast<std::size_t>(i)].capturedPiece;
    if (piece == 0) continue;
    const int kind = KindOf(piece);
    if (kind < 0 || kind > 5) continue;
    const int c = ColourIndex(ColourOf(piece));
    ++captured.counts[c][kind];
    captured.order[c].push_back(kind);
  }
  return captured;
}

// With two white rooks against one black rook the difference is 1, and balance[1][2] becomes 1:
// Black is shown as missing a rook. Equal numbers cancel out, so after an even trade nothing is
// listed.
PieceCounts MaterialBalance(const Board88& position) {
  PieceCounts present{};
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || position[square] == 0) continue;
    const int kind = KindOf(position[square]);
    if (kind >= 0 && kind <= 5) ++present[ColourIndex(ColourOf(position[square]))][kind];
  }
  PieceCounts balance{};
  for (int kind = 1; kind <= 5; ++kind) {
    const int diff = present[0][kind] - present[1][kind];
    if (diff < 0) balance[0][kind] = -diff;
    if (diff > 0) balance[1][kind] = diff;
  }
  return balance;
}

// Style 0 gives five fixed icons per side with a number, including those whose count is 0, which
// the painter still draws. The other styles give one icon per piece and no number. Positions
// include the area's origin, so they are window coordinates ready for drawing and hit tests.
std::vector<CapturedIcon> CapturedPiecesLayout(GameRecord* game, int style,
                                               const CapturedGeometry& g, bool whiteOnTop) {
  std::vector<CapturedIcon> icons;
  if (game == nullptr) return icons;
  const int W = g.area.width(), H = g.area.height();
  const int w = g.icon.width(), h = g.icon.height();
  const QPoint origin = g.area.topLeft();
  const int topColour = whiteOnTop ? 0 : 1;
  if (style == 0) {
    const bool crazyhouse = CurrentVariantType() == kCrazyhouse;
    const CapturedPieces captured = crazyhouse ? CapturedPieces{} : CapturedInGame(game);
    // With W = 220, a margin of 4 and icons 20 wide, the gap is (220 - 8 - 100) / 4 = 28. The row
    // is then centred from its real width, x0 = (220 - 100 - 112) / 2 = 4, which spreads what the
    // division drops over both sides.
    const int gap = std::max(0, (W - 2 * g.marginX - 5 * w) / 4);
    const int x0 = (W - 5 * w - 4 * gap) / 2;
    for (int half = 0; half < 2; ++half) {
      const int colour = half == 0 ? topColour : 1 - topColour;
      const int y = half == 0 ? g.marginY : H - g.marginBottom - h;
      int x = x0;
      for (int kind : kRowKinds) {
        // A colour's row in Crazyhouse: its pieces that the other side holds.
        const int count = crazyhouse ? PiecesInHand(colour == 0 ? kBlack : kWhite, kind)
                                     : captured.counts[colour][kind];
        icons.push_back({colour, kind, QRect(origin + QPoint(x, y), g.icon), count});
        x += w + gap;
      }
    }
    return icons;
  }
  std::array<std::vector<int>, 2> lists;
  // Style 1 keeps the order in which the pieces fell. The others are built from counts, so equal
  // kinds stand together from queen to pawn.
  if (style == 1) {
    lists = CapturedInGame(game).order;
  } else {
    const PieceCounts counts =
        style == 2 ? CapturedInGame(game).counts : MaterialBalance(game->board);
    for (int c = 0; c < 2; ++c)
      for (int kind = 1; kind <= 5; ++kind)
        for (int n = 0; n < counts[c][kind]; ++n)
          lists[c].push_back(kind);
  }
  // Eight columns have seven gaps: for W = 220, a margin of 4 and 20-pixel icons that is 52 / 7 =
  // 7, and the block starts at (220 - 160 - 49) / 2 = 5. In a window too narrow the gap stays 0
  // and does not turn negative.
  const int cgap = std::max(0, (W - 2 * g.marginX - 8 * w) / 7);
  const int x0 = (W - 8 * w - 7 * cgap) / 2;
  const int rgap = std::max(0, (H - 2 * g.marginY - 4 * h) / 3);
  const int y0 = (H - 4 * h - 3 * rgap) / 2;
  for (int half = 0; half < 2; ++half) {
    const int colour = half == 0 ? topColour : 1 - topColour;
    // The four rows are evenly spaced, and the second side begins two full rows, gaps included,
    // below the first.
    const int top = half == 0 ? y0 : y0 + 2 * (h + rgap);
    const std::vector<int>& list = lists[static_cast<std::size_t>(colour)];
    // Two rows of eight per side: what does not fit is left out.
    for (std::size_t i = 0; i < list.size() && i < 16; ++i) {
      const int column = static_cast<int>(i % 8), row = static_cast<int>(i / 8);
      const QPoint at(x0 + column * (w + cgap), top + row * (h + rgap));
      icons.push_back({colour, list[i], QRect(origin + at, g.icon), 0});
    }
  }
  return icons;
}

// ---- the window ----------------------------------------------------------------

CapturedPiecesWindow::CapturedPiecesWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Captured Pieces");
  setMouseTracking(true);
  ApplySkinSize();
  gCaptured.Adopt(this);
  gameEvents_ =
      SubscribeSlotWindow(kCapturedPiecesSlot, this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

// An armed drop has to be undone before the window goes: otherwise the board view would keep
// DropHandler and the main window's input would stay switched off.
CapturedPiecesWindow::~CapturedPiecesWindow() {
  Disarm();
  gCaptured.Release(this);
}

void CapturedPiecesWindow::ApplySkinSize() {
  // The skin fixes the window's size.
  const CapturedPiecesSkin* skin = PiecesSkin();
  const QSize size = skin != nullptr && skin->width > 0 && skin->height > 0
                         ? QSize(skin->width, skin->height)
                         : QSize(220, 130);
  setFixedSize(size);
}

QRect CapturedPiecesWindow::StyleButtonRect() const {
  const QImage image = StyleButtonImage(CapturedPiecesStyle(), buttonPressed_);
  const QSize size = image.isNull() ? kStandInButton : image.size();
  return QRect(QPoint(width() - 5 - size.width(), 1), size);
}

CapturedGeometry CapturedPiecesWindow::Geometry() const {
  const CapturedPiecesSkin* skin = PiecesSkin();
  CapturedGeometry g;
  g.icon = IconSize(skin);
  g.marginX = skin != nullptr ? skin->distX : 4;
  g.marginY = skin != nullptr ? skin->distY : 4;
  g.marginBottom = skin != nullptr ? skin->fontSpace : 14;
  // The style button keeps a band of its own above the pieces.
  const int band = StyleButtonRect().bottom() + 1;
  g.area = QRect(0, band, width(), std::max(0, height() - band));
  return g;
}

// White's lost pieces lie in the top half while White sits at the bottom, that is, next to the
// player who took them. The hook, when set, decides before the board view is asked. Without
// either, White is taken to sit at the bottom.
bool CapturedPiecesWindow::WhiteOnTop() const {
  if (GamePanelHooks().whiteOnBottom) return GamePanelHooks().whiteOnBottom();
  BoardView* view = CurrentBoardView();
  return view == nullptr || view->Options()->blackOnBottom == 0;
}

// The painter and ClickAt both use this list, so a click is tested against the same rectangles
// that were drawn.
std::vector<CapturedIcon> CapturedPiecesWindow::Icons() const {
  return CapturedPiecesLayout(CurrentGame(), CapturedPiecesStyle(), Geometry(), WhiteOnTop());
}

// The style button is drawn before the check for a game and a skin, so the style can be changed
// even when there are no pieces to show.
void CapturedPiecesWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QImage button = StyleButtonImage(CapturedPiecesStyle(), buttonPressed_);
  const QRect buttonRect = StyleButtonRect();
  if (!button.isNull()) {
    p.drawImage(buttonRect.topLeft(), button);
  } else {
    // Without the skin's pictures: a plain button with the style's number.
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(buttonPressed_ ? palette().dark() : palette().button());
    p.drawRect(buttonRect.adjusted(0, 0, -1, -1));
    p.drawText(buttonRect, Qt::AlignCenter, QString::number(CapturedPiecesStyle() + 1));
  }
  GameRecord* game = CurrentGame();
  const CapturedPiecesSkin* skin = PiecesSkin();
  if (game == nullptr || skin == nullptr) return;
  p.setFont(TheGuiFonts().defaultFont);
  const QFontMetrics metrics(p.font());
  for (const CapturedIcon& icon : Icons()) {
    const QImage& image =
        skin->pieces[static_cast<std::size_t>(icon.colour)][static_cast<std::size_t>(icon.kind)];
    if (!image.isNull()) p.drawImage(icon.rect.topLeft(), image);
    if (icon.count > 0) {
      p.setPen(ToQColor(icon.colour == 0 ? skin->textWhite : skin->textBlack));
      // The box is 8 pixels wider than the icon on both sides, so that a number broader than a
      // narrow icon is still centred and not cut.
      const QRect text(icon.rect.left() - 8, icon.rect.bottom() + 1, icon.rect.width() + 16,
                       metrics.height());
      p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, QString::number(icon.count));
    }
  }
  if (armedPiece_ != 0 && CapturedPiecesStyle() == 0) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(armedRect_.adjusted(-2, -2, 1, 1));
  }
}

void CapturedPiecesWindow::PressStyleButton() {
  buttonPressed_ = true;
  buttonTracking_ = true;
  update();
}

// The style changes only when the button is still down and the mouse is over it. After style 3
// comes 0 again. The tracking ends in either case, so a release elsewhere simply cancels.
void CapturedPiecesWindow::ReleaseStyleButton(bool over) {
  if (buttonPressed_ && over) {
    const int style = CapturedPiecesStyle();
    SetCapturedPiecesStyle(style >= kCapturedStyleCount - 1 ? 0 : style + 1);
    UpdateRoomMenus();
  }
  buttonPressed_ = false;
  buttonTracking_ = false;
  update();
}

void CapturedPiecesWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (StyleButtonRect().contains(e->pos())) {
    PressStyleButton();
    return;
  }
  ClickAt(e->pos());
}

void CapturedPiecesWindow::mouseMoveEvent(QMouseEvent* e) {
  if (!buttonTracking_) return;
  const bool over = StyleButtonRect().contains(e->pos());
  // Leaving the button lets it spring up and returning presses it again. Tracking goes on in
  // between, until the release.
  if (over != buttonPressed_) {
    buttonPressed_ = over;
    update();
  }
}

void CapturedPiecesWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !buttonTracking_) return;
  ReleaseStyleButton(StyleButtonRect().contains(e->pos()));
}

// Clears dropStateSet_ first, so that a game of another kind leaves drops switched off: ClickAt
// refuses while it is false. If the host plays White and this player is the guest, localWhite is
// false and the local side is Black.
void CapturedPiecesWindow::SetUpDropState() {
  // In a LAN Crazyhouse game the local player drops from the pocket.
  dropStateSet_ = false;
  if (CurrentVariantType() != kCrazyhouse || !NetworkIsLanGame()) return;
  gameOverForDrops_ = false;
  const bool hostWhite = NetworkActiveSessionInfo().hostPlaysWhite != 0;
  const bool localWhite = NetworkIsSessionHost() ? hostWhite : !hostWhite;
  localSide_ = localWhite ? kWhite : kBlack;
  otherSide_ = OtherSide(localSide_);
  view_ = CurrentBoardView();
  dropStateSet_ = true;
}

// Arms a drop if it is the local player's turn and the click hits an icon with a count above 0
// that stands for a piece of that player's hand.
bool CapturedPiecesWindow::ClickAt(QPoint point) {
  if (CurrentVariantType() != kCrazyhouse || NetworkIsOnlineGame() || gameOverForDrops_ ||
      CapturedPiecesStyle() != 0)
    return false;
  // Must come before the new handler is saved. If a drop were still armed, savedHandler_ would
  // receive DropHandler itself and the board's own handler would be lost. It also means that a
  // click beside the icons cancels the drop.
  Disarm();
  GameRecord* game = CurrentGame();
  if (game == nullptr || PiecesSkin() == nullptr || !dropStateSet_ || view_ == nullptr)
    return false;
  if (game->sideToMove != localSide_) return false;
  for (const CapturedIcon& icon : Icons()) {
    // The row of a colour shows what the other side holds.
    const int hand = icon.colour == 0 ? kBlack : kWhite;
    if (icon.count <= 0 || hand != game->sideToMove || !icon.rect.contains(point)) continue;
    armedRect_ = icon.rect;
    // SetEventHandler returns the handler it replaces, which Disarm puts back.
    savedHandler_ = view_->SetEventHandler(&CapturedPiecesWindow::DropHandler, 0);
    savedData_ = 0;
    savedCursor_ = view_->Window() != nullptr ? CursorKindOfWindow(view_->Window()) : kCursorArrow;
    if (savedCursor_ < 0) savedCursor_ = kCursorArrow;
    EnableMainInput(false);
    // The cursor shows the piece as the icon draws it.
    dropCursor_ = (icon.colour == 0 ? kCursorBlackPawn : kCursorWhitePawn) + (5 - icon.kind);
    // Carries the holder's colour, the opposite of the icon's. A non-zero value is also the sign
    // that a drop is armed.
    armedPiece_ = hand | icon.kind;
    update();
    return true;
  }
  return false;
}

// Does nothing when no drop is armed, so callers need not check first.
void CapturedPiecesWindow::Disarm() {
  if (armedPiece_ == 0) return;
  armedPiece_ = 0;
  if (view_ != nullptr) {
    // The old handler is restored only while DropHandler is still installed. If something else has
    // taken the board since, its handler stays.
    if (view_->EventHandler() == &CapturedPiecesWindow::DropHandler)
      view_->SetEventHandler(savedHandler_, savedData_);
    if (view_->Window() != nullptr) SetCursorKind(view_->Window(), savedCursor_);
    view_->Refresh();
  }
  savedHandler_ = nullptr;
  savedData_ = 0;
  EnableMainInput(true);
  update();
}

void CapturedPiecesWindow::OnBoardClick(int x, int y) {
  if (view_ == nullptr) return;
  // 255 lies beyond the board array, so a click that picks no square is refused by DropOnSquare
  // and the drop stays armed.
  int square = 255;
  view_->PickSquare(x, y, &square);
  DropOnSquare(square);
}

// Refusals up to the check test return early and keep the piece armed, so the player can try
// another square. From Disarm on the drop is over, whether DropFromHand accepts the move or not.
bool CapturedPiecesWindow::DropOnSquare(int square) {
  GameRecord* game = CurrentGame();
  if (armedPiece_ == 0 || game == nullptr || !OnBoard(square)) return false;
  const int side = game->sideToMove;
  if (IsInCheck(game->board, side)) {
    // In check the drop must answer it.
    if (game->board[square] != 0) return false;
    // The piece is placed on the real board just to test for check. The square was empty, so
    // writing 0 restores it before the function returns.
    game->board[square] = static_cast<std::uint8_t>(side | KindOf(armedPiece_));
    const bool stillInCheck = IsInCheck(game->board, side);
    game->board[square] = 0;
    if (stillInCheck) return false;
  }
  // Copied first, because Disarm sets armedPiece_ to 0.
  const int piece = armedPiece_;
  Disarm();
  GameVariantView variant(game);
  const bool dropped = DropFromHand(variant, square, piece) == 0;
  update();
  return dropped;
}

// Returns 1 for an event it has dealt with and 0 for the rest.
int CapturedPiecesWindow::DropHandler(BoardWindow*, std::uint32_t event, std::uintptr_t,
                                      std::intptr_t lParam, std::intptr_t) {
  CapturedPiecesWindow* self = gCaptured.Get();
  if (self == nullptr || self->view_ == nullptr) return 0;
  // The coordinates are packed as two signed 16-bit halves: 0xFFFE0005 gives x = 5 and y = -2.
  // Without the signed casts, a point above or left of the board would look like a large positive
  // one.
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
    case kBoardLButtonDown:
      if (self->view_->EventHandler() == &CapturedPiecesWindow::DropHandler)
        self->OnBoardClick(x, y);
      return 1;
    case kBoardLButtonUp:
      return 1;
    case kBoardRButtonDown:
      // A right click cancels the drop.
      if (self->view_->EventHandler() == &CapturedPiecesWindow::DropHandler) self->Disarm();
      return 1;
    default:
      return 0;
  }
}

void CapturedPiecesWindow::OnGameEvent(GameEvent code, GameRecord* game) {
  const bool crazyhouse = CurrentVariantType() == kCrazyhouse;
  switch (code) {
    case kEventGameReplaced:
      // A new game or another room: an armed drop ends, whatever the variant,
      // so that the board and the menus never stay taken.
      Disarm();
      SetUpDropState();
      update();
      break;
    // Blocks further drops in this game. The flag is cleared by SetUpDropState, which runs when a
    // game is replaced.
    case kEventGameStateChanged:
      if (!crazyhouse) break;
      Disarm();
      gameOverForDrops_ = true;
      break;
    case kEventMovePlayed:
    case kEventUserMovePlayed: {
      // Quiet moves change neither the captures nor the material, so they cause no repaint. A
      // promotion counts because it shifts the material balance, and a drop because it empties a
      // hand.
      const MoveRecord* move = game != nullptr ? CurrentMove(game) : nullptr;
      if (move == nullptr ||
          (move->flags & (kMoveCapture | kMoveEnPassant | kMovePromotion)) != 0 ||
          (crazyhouse && (move->flags & kDropFlag) != 0))
        update();
      break;
    }
    case kEventMoveTakenBack:
    case kEventMoveForward:
    case kEventJumpEnded:
      update();
      break;
    case kEventCapturedStyleChanged:
      // Drops belong to style 0, whose icons carry the hand. In another style the armed icon would
      // no longer be on screen.
      if (armedPiece_ != 0 && CapturedPiecesStyle() != 0) Disarm();
      update();
      break;
    default:
      break;
  }
}

bool CapturedPiecesWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      // The turned board swaps the two halves, which WhiteOnTop reads afresh on the repaint.
      case WM_QV_FLIPBOARD:
        update();
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        if (m->lParam() == 0)
          WindowLayoutCommand(kLayoutWriteValue, kCapturedPiecesSlot,
                              static_cast<int>(m->wParam()));
        m->setResult(0);
        return true;
      default:
        break;
    }
  }
  return QWidget::event(e);
}

void CapturedPiecesWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kCapturedPiecesSlot, this, false);
}

void CapturedPiecesWindow::keyPressEvent(QKeyEvent* e) {
  if (!ForwardTypedKey(e)) QWidget::keyPressEvent(e);
}

// The close is refused so that the widget lives on and is merely hidden.
void CapturedPiecesWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  HideClosedToolWindow(this, kCapturedPiecesSlot, kCommandCapturedPieces);
}

void CapturedPiecesWindow::contextMenuEvent(QContextMenuEvent* e) {
  ShowHelpMenu(this, e->globalPos());
}

// Returns -1 without a parent and 0 otherwise.
int ShowCapturedPiecesWindow(QWidget* parent) {
  if (parent == nullptr) return -1;
  gCaptured.Show(parent);
  return 0;
}

int UnregisterCapturedPiecesWindow(QWidget* window) {
  return gCaptured.Unregister(window);
}

CapturedPiecesWindow* TheCapturedPiecesWindow() {
  return gCaptured.Get();
}

}  // namespace qv
