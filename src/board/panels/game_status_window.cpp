/*
 * Shows the players, clocks and move list of the current game and lets the user step or replay
 * through it. Refresh rebuilds everything: it fills the texts, measures them, refills the move
 * model and then calls Arrange, which lays out the boxes and places the child widgets. That order
 * matters, since each step reads what the one before it stored. Buttons and clicks mostly move
 * just the game's cursor, and the game events that follow bring the list up to date. The list
 * widget holds empty rows that a delegate paints from the model, so the row count of the two must
 * be kept equal.
 */
#include "board/panels/game_status_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <mutex>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/window_table.h"
#include "board/panels/panel_holder.h"
#include "board/panels/panel_hooks.h"
#include "chess/board.h"
#include "chess/move_tree.h"
#include "chess/notation.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "gui/data/data_slots.h"
#include "gui/skin/figurine_font.h"
#include "gui/skin/gui_skin.h"
#include "platform/qt/app_event.h"
#include "platform/qt/message_payloads.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

// A played move is not added to the list of a game with one of these flags, unless it is also a
// correspondence game.
constexpr std::uint32_t kNoAppendFlags = 0x3D000;
// Milliseconds between two steps of the automatic replay, forward and back.
constexpr int kForwardMs = 2500;
constexpr int kBackMs = 2000;
// In the order of StatusButton, because the constructor casts the index of a button to that type.
const char* const kButtonTexts[7] = {"<<", "<", "<|", "X", "|>", ">", ">>"};

PanelHolder<GameStatusWindow> gWindow(kGameStatusSlot);

// A memo copy shows the game it was made from; a game that keeps a memo copy
// shows itself.
GameRecord* Shown(GameRecord* game) {
  // Names, clocks and flags are read through this function, while the moves and the cursor come
  // from CurrentGame() directly. Null is passed through, so callers check the result once.
  return game != nullptr && game->isMemoCopy != 0 && game->linkedGame != nullptr ? game->linkedGame
                                                                                 : game;
}

// Returns a reference into the game itself. A colour other than kWhite gives the black slot.
EngineSlot& SlotOf(GameRecord* game, int colour) {
  return colour == kWhite ? game->white : game->black;
}

// Whether the main-line half-move at a ply has other moves beside it in the tree.
bool MainLineHasAlternatives(GameRecord* game, int ply) {
  // Follows first children from the root, one step per ply, so ply 3 takes three steps. The node
  // reached is a first child, hence a second child of its parent means there are alternatives. A
  // line shorter than the ply gives false.
  if (game == nullptr || game->tree == nullptr || ply < 1) return false;
  // The whole walk stays under the tree's lock, since a node removed in the middle would leave the
  // pointer dangling.
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  const MoveTreeNode* node = &game->tree->root;
  for (int i = 0; i < ply && node != nullptr; ++i)
    node = node->firstChild;
  return node != nullptr && node->parent != nullptr && node->parent->firstChild != nullptr &&
         node->parent->firstChild->nextSibling != nullptr;
}

// An engine's rating comes from its personality and not from the slot. Without a personality, or
// with one of kind 129, the result is 0.
int RatingOf(const EngineSlot& slot) {
  if (slot.kind == kEnginePlayer) {
    if (slot.personality == nullptr || slot.personality->kind == 129) return 0;
    return slot.personality->baseRating;
  }
  return slot.rating;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Move texts carry the chess font's figurine codes as single bytes: they are
// drawn as the Unicode figures.
QString MoveQ(const std::string& s) {
  return QString::fromStdString(FigurineTextUtf8(s));
}

// The 16 x 16 correspondence indicator: a letter, sealed while the move is the
// local player's, open while the other side thinks.
QPixmap IndicatorPicture(bool yourMove) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(yourMove ? QColor(236, 200, 90) : QColor(236, 232, 220));
  // Half-pixel coordinates put the one-pixel pen on pixel centres. With antialiasing on, whole
  // numbers would smear each line over two pixels.
  p.drawRect(QRectF(1.5, 3.5, 13, 9));
  if (yourMove) {
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    p.drawLine(QPointF(8, 9), QPointF(14.5, 3.5));
  } else {
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 0.5));
    p.drawLine(QPointF(8, 0.5), QPointF(14.5, 3.5));
  }
  return pixmap;
}

// The frame of the running clock: one pixel around the text written at (x, y),
// from x to x + text width + 4 and from y + 1 to y + text height - 1.
void DrawClockFrame(QPainter& p, const QColor& colour, const QString& text, int x, int y) {
  const QFontMetrics fm(p.font());
  p.save();
  p.setPen(QPen(colour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(
      QRect(QPoint(x, y + 1), QPoint(x + fm.horizontalAdvance(text) + 4, y + fm.height() - 1)));
  p.restore();
}

// A key that types a character of a move: a printable character, Return or
// Backspace (the board's move entry reads these and nothing else). With Ctrl
// or Alt held a key is a shortcut or a menu key, not a character.
bool IsMoveEntryKey(const QKeyEvent& key) {
  if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
    return false;
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Backspace)
    return true;
  const QString text = key.text();
  // Arrow and function keys have no such text and are left to the list, which uses them for
  // scrolling. Characters outside printable ASCII are left to it too.
  return text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F;
}

// Four one-pixel sides of the rectangle from (left, top) to (right, bottom).
void DrawRectOutline(QPainter& p, const QColor& colour, int left, int top, int right, int bottom) {
  p.save();
  p.setPen(QPen(colour, 1));
  p.drawLine(left, top, right, top);
  p.drawLine(right, top, right, bottom);
  p.drawLine(right, bottom, left, bottom);
  p.drawLine(left, bottom, left, top);
  p.restore();
}

}  // namespace

// The room the window shows its game in.
static int ShownRoom() {
  // A hook that is set goes before the program's own source, here and in the other places that ask
  // GamePanelHooks.
  return GamePanelHooks().currentRoom ? GamePanelHooks().currentRoom() : CurrentRoomId();
}

// Gathers the colours and pictures in one value, so the painting code need not know whether a skin
// is loaded. Without one the king pictures are left unset, and PaintCompact skips them.
GameStatusSkin CurrentGameStatusSkin() {
  GameStatusSkin s;
  // The local shared pointer keeps the skin set alive while the references below point into it.
  std::shared_ptr<const SkinSet> skin = CurrentSkin();
  if (!skin) {
    // No skin yet (start-up, tools): the application's palette stands in.
    const QPalette pal = QApplication::palette();
    for (GameStatusSkin::Side* side : {&s.white, &s.black}) {
      side->name = side->rating = side->timeControl = pal.color(QPalette::WindowText);
      side->clockOn = pal.color(QPalette::HighlightedText);
      side->clockOnBack = pal.color(QPalette::Highlight);
      side->clockOff = pal.color(QPalette::Disabled, QPalette::WindowText);
      side->lastMove = pal.color(QPalette::Highlight);
    }
    s.moveListSelected = pal.color(QPalette::Text);
    s.moveListDisabled = pal.color(QPalette::Disabled, QPalette::Text);
    s.border = pal.color(QPalette::Dark);
  } else {
    const PanelColors& c = skin->windows.panel;
    auto side = [](GameStatusSkin::Side& out, const PanelColors::Side& in) {
      out.name = ToQColor(in.name);
      out.rating = ToQColor(in.rating);
      out.timeControl = ToQColor(in.timeControl);
      out.clockOn = ToQColor(in.clockOn);
      out.clockOnBack = ToQColor(in.clockOnBack);
      out.clockOff = ToQColor(in.clockOff);
      // An unset frame colour of the current half-move is drawn light.
      out.lastMove = in.lastMove == 0 ? QColor(240, 240, 230) : ToQColor(in.lastMove);
    };
    side(s.white, c.white);
    side(s.black, c.black);
    s.moveListDisabled = ToQColor(c.moveListDisabled);
    s.moveListSelected = ToQColor(c.moveListSelected);
    s.border = ToQColor(skin->controls.borderColor1);
    const CapturedPiecesSkin& pieces = skin->windows.capturedPieces;
    s.white.king = pieces.pieces[0][0];
    s.black.king = pieces.pieces[1][0];
    // The kings are given the size of the skin's pawn, so the compact lines scale them into that
    // size when they are drawn.
    s.kingSize = QSize(pieces.pawnWidth, pieces.pawnHeight);
  }
  LoadSkinBitmap("LBCMBUP", kResourceSlot, &s.markerUp);
  LoadSkinBitmap("LBCMBDN", kResourceSlot, &s.markerDown);
  return s;
}

// Paints the rows of the move list: number, White and Black half, the
// alternatives markers and the frame of the current half-move.
class MoveListDelegate : public QStyledItemDelegate {
 public:
  // The delegate is a child of the window it reads from, so the plain pointer cannot outlive its
  // target.
  explicit MoveListDelegate(GameStatusWindow* owner) : QStyledItemDelegate(owner), w_(owner) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const MoveListModel& list = w_->list_;
    const int r = index.row();
    // Between a change of the model and SyncListRows the widget may still have rows that the model
    // no longer has.
    if (r < 0 || r >= static_cast<int>(list.Rows().size())) return;
    const MoveListRow& row = list.Rows()[r];
    const QRect box = option.rect;
    const GameStatusSkin& skin = w_->skin_;
    const int wPly = list.WhitePlyOfRow(r), bPly = list.BlackPlyOfRow(r);
    p->save();
    p->setFont(w_->moveFont_);
    // The number turns pale together with White's half, as soon as that half lies beyond the
    // cursor.
    p->setPen(wPly > list.Position() ? skin.moveListDisabled : skin.moveListSelected);
    p->drawText(QRect(box.left(), box.top(), w_->layout_.numberColumnWidth - 4, box.height()),
                Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                QString::fromStdString(list.RowLabel(r)));
    auto half = [&](int ply, int columnX, bool alternatives, const std::string& text,
                    const QColor& frame) {
      // A half without a move is left blank: White's in the first row of a game started by Black,
      // or Black's after a last move by White.
      if (text.empty()) return;
      // With the cursor at 6, the moves of ply 7 and later can still be replayed and are drawn
      // pale.
      const bool future = ply > list.Position();
      p->setPen(future ? skin.moveListDisabled : skin.moveListSelected);
      // The marker is drawn just when a click on it would open the menu. eventFilter tests the
      // same two conditions.
      if (alternatives && w_->menuEnabled_) {
        const QImage& marker = future ? skin.markerDown : skin.markerUp;
        const int mx = box.left() + columnX + 1;
        // Without the skin's picture a small bar marks the place. It is one pixel narrower than
        // the room kept for it, to stay clear of the text.
        if (!marker.isNull())
          p->drawImage(mx, box.top(), marker);
        else
          p->fillRect(QRect(mx, box.top() + box.height() / 2 - 3, w_->markerWidth_ - 1, 6),
                      future ? skin.moveListDisabled : skin.moveListSelected);
      }
      // The text starts behind the marker's room whether a marker is drawn or not, so the moves of
      // a column line up.
      p->drawText(QRect(box.left() + columnX + w_->markerWidth_ + 2, box.top(),
                        w_->layout_.moveColumnWidth, box.height()),
                  Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, MoveQ(text));
      if (ply == list.Position()) {
        p->setPen(frame);
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRect(box.left() + columnX, box.top(), w_->layout_.moveColumnWidth - 1,
                          box.height() - 1));
      }
    };
    half(wPly, w_->layout_.whiteColumnX, row.whiteHasAlternatives, row.whiteText,
         skin.white.lastMove);
    half(bPly, w_->layout_.blackColumnX, row.blackHasAlternatives, row.blackText,
         skin.black.lastMove);
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {w_->layout_.numberColumnWidth + 2 * w_->layout_.moveColumnWidth,
            w_->layout_.lineHeight};
  }

 private:
  GameStatusWindow* w_;
};

// The child widgets must all exist before the Refresh near the end, since that lays out the list,
// buttons, markers and indicators.
GameStatusWindow::GameStatusWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Game Status");
  nameFont_ = QFont("Arial", 10, QFont::DemiBold);
  clockFont_ = QFont("Arial", 20, QFont::DemiBold);
  moveFont_ = ChessFigureFont(10, QFont::DemiBold);
  // Has to run before the column widths are measured, because it sets markerWidth_, which the base
  // width includes.
  LoadSkinValues();
  const QFontMetrics fm(nameFont_);
  layout_.lineHeight = fm.height() + fm.leading();
  // The move numbers are drawn in the moves' font, so their column is
  // measured in it: three digits, the point, and the 4 pixels the painter
  // keeps clear before the White column.
  layout_.numberColumnWidth = QFontMetrics(moveFont_).horizontalAdvance("999. ") + 4;
  // Room for a short move such as "d4". It is the lower bound to which Refresh returns before it
  // widens the column to the longest move.
  baseMoveColumnWidth_ = fm.horizontalAdvance("d4") + markerWidth_ + 3;
  layout_.moveColumnWidth = baseMoveColumnWidth_;
  for (int i = 0; i < 7; ++i) {
    auto* b = new QToolButton(this);
    b->setText(kButtonTexts[i]);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, i] { RunButton(static_cast<StatusButton>(i)); });
    buttons_[i] = b;
  }
  layout_.buttonWidth = std::max(24, buttons_[0]->sizeHint().width());
  layout_.buttonHeight = std::max(20, buttons_[0]->sizeHint().height());
  listWidget_ = new QListWidget(this);
  listWidget_->setItemDelegate(new MoveListDelegate(this));
  // The list has no selection of its own: eventFilter handles the clicks and the delegate frames
  // the current half-move.
  listWidget_->setSelectionMode(QAbstractItemView::NoSelection);
  listWidget_->setUniformItemSizes(true);
  listWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Keys arrive at the list itself and mouse events at its viewport, so the filter is needed on
  // both.
  listWidget_->installEventFilter(this);
  listWidget_->viewport()->installEventFilter(this);
  listWidget_->viewport()->setMouseTracking(true);
  for (int i = 0; i < 2; ++i) {
    auto* indicator = new QLabel(this);
    // The first indicator is the picture for the local player's move, the second the one for
    // waiting. PlaceIndicators relies on this order.
    indicator->setPixmap(IndicatorPicture(i == 0));
    indicator->setFixedSize(16, 16);
    indicator->hide();
    indicators_[static_cast<size_t>(i)] = indicator;
  }
  whiteMarker_ = new QWidget(this);
  blackMarker_ = new QWidget(this);
  for (QWidget* m : {whiteMarker_, blackMarker_}) {
    m->setFixedSize(14, 14);
    m->setAutoFillBackground(true);
  }
  QPalette wp = whiteMarker_->palette();
  wp.setColor(QPalette::Window, Qt::white);
  whiteMarker_->setPalette(wp);
  QPalette bp = blackMarker_->palette();
  bp.setColor(QPalette::Window, Qt::black);
  blackMarker_->setPalette(bp);
  layout_.white.marker.width = layout_.black.marker.width = 14;
  layout_.white.marker.height = layout_.black.marker.height = 14;
  connect(&forwardTimer_, &QTimer::timeout, this, &GameStatusWindow::OnForwardTick);
  connect(&backTimer_, &QTimer::timeout, this, &GameStatusWindow::OnBackTick);
  resize(260, 360);
  Refresh();
  gameEvents_ =
      SubscribeSlotWindow(kGameStatusSlot, this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

GameStatusWindow::~GameStatusWindow() {
  KillTimers();
  gWindow.Release(this);
}

// The stored side is used when it is one of the two colours. Otherwise the side follows from who
// started and how many half-moves lie before the cursor.
int GameStatusWindow::ShownSide(const GameRecord* game) {
  // The game keeps its side-to-move byte for the tree cursor, in the variants
  // of several moves a turn as well; the panel only reads it.
  if (game->sideToMove == kWhite || game->sideToMove == kBlack) return game->sideToMove;
  return ShownSideToMove(game->startSide, game->CursorPly());
}

namespace {

// The side whose clock runs: the side to move, or while the analysis sandbox
// runs, the side that was to move when it began (its moves leave the clocks).
int RunningClockSide(const GameRecord* game) {
  const PanelHooks& hooks = GamePanelHooks();
  if (hooks.sandboxActive && hooks.sandboxStartingMover && hooks.sandboxActive())
    return hooks.sandboxStartingMover();
  return GameStatusWindow::ShownSide(game);
}

}  // namespace

// Adjusts the columns by the difference in marker width, so the moves need not be measured again:
// if the marker grows from 6 to 9, both widths grow by 3. Before the first measurement there is
// nothing to adjust, which the test for a base width above 0 covers.
void GameStatusWindow::LoadSkinValues() {
  skin_ = CurrentGameStatusSkin();
  const int marker = std::max(skin_.markerUp.width(), skin_.markerDown.width());
  const int old = markerWidth_;
  markerWidth_ = marker > 0 ? marker : 6;
  if (markerWidth_ != old && baseMoveColumnWidth_ > 0) {
    baseMoveColumnWidth_ += markerWidth_ - old;
    layout_.moveColumnWidth += markerWidth_ - old;
  }
}

void GameStatusWindow::ChoosePortraits(GameRecord* game) {
  const int room = ShownRoom();
  for (int colour : {kWhite, kBlack}) {
    const EngineSlot& slot = SlotOf(game, colour);
    PanelTexts& t = Side(colour);
    // The name stays hidden while the result is 0 or 15 and the game has flags. Any other result
    // reveals the player. RefreshPlayerPanels applies the same test to the name and rating, and
    // the two must agree, or the picture would give away a hidden name.
    const bool hidden =
        slot.hiddenName != 0 && (game->result == 0 || game->result == 15) && game->flags != 0;
    t.choice = ChoosePortrait(slot, colour == kWhite ? game->whiteAvatar : game->blackAvatar,
                              hidden, room);
    t.portrait = QPixmap::fromImage(LoadPortrait(t.choice));
  }
}

// Lighter than Refresh: it takes over the new colours and portraits but leaves the move list and a
// running replay alone.
void GameStatusWindow::ReloadPictures() {
  LoadSkinValues();
  if (GameRecord* game = Shown(CurrentGame())) {
    ChoosePortraits(game);
    for (int colour : {kWhite, kBlack}) {
      PanelBox& box = Boxes(colour).portrait;
      box.width = Side(colour).portrait.isNull() ? 0 : Side(colour).portrait.width();
      box.height = Side(colour).portrait.isNull() ? 0 : Side(colour).portrait.height();
    }
  }
  listWidget_->viewport()->update();
  update();
}

// White's range takes in the number column to its left. With columns at 40 and 100 and a width of
// 50, x below 90 is White, above 100 Black, and 90 to 100 is the gap and gives 0. ClickMoveList
// treats that 0 like White.
int GameStatusWindow::MoveListColumnAt(int x) const {
  const int wx = layout_.whiteColumnX, bx = layout_.blackColumnX, mw = layout_.moveColumnWidth;
  if (x < wx + mw && x <= bx) return kWhite;
  if (x > bx && x >= wx + mw) return kBlack;
  return 0;
}

void GameStatusWindow::KillTimers() {
  forwardTimer_.stop();
  backTimer_.stop();
}

void GameStatusWindow::StopAutoReplay() {
  KillTimers();
}

void GameStatusWindow::EnableNavigation(bool enable) {
  // The flag blocks clicks in the list, which disabling the buttons would not do.
  navigationLocked_ = !enable;
  for (QToolButton* b : buttons_)
    b->setEnabled(enable);
}

void GameStatusWindow::ShowStatus(int, const char* text) {
  if (GamePanelHooks().showStatusText)
    GamePanelHooks().showStatusText(0, text);
  else if (Services().ShowStatusText)
    Services().ShowStatusText(0, text);
}

// Except for the replay timers, the buttons change nothing in the window: they move the game's
// cursor, and the list follows through OnGameEvent. A voice still speaking is silenced first, even
// when there is no game.
void GameStatusWindow::RunButton(StatusButton button) {
  GameRecord* game = CurrentGame();
  if (GamePanelHooks().stopVoice)
    GamePanelHooks().stopVoice();
  else if (Services().StopVoice)
    Services().StopVoice();
  if (game == nullptr) return;
  switch (button) {
    case kFirstMove:
      KillTimers();
      GoToMove(game, 0, true);
      break;
    case kAutoBack:
      // The opposite timer is stopped first, so that the two never pull the cursor back and forth.
      // At the start of the game no timer is started.
      forwardTimer_.stop();
      if (list_.Position() > 0) backTimer_.start(kBackMs);
      break;
    case kBackOne:
      KillTimers();
      // A result of -1 means the cursor was already at the start, which is reported and not
      // treated as an error.
      if (TakeBackMove(game) == -1) ShowStatus(232, "No more moves to take back.");
      break;
    case kStopReplay:
      KillTimers();
      break;
    case kForwardOne:
      KillTimers();
      if (ForwardMove(game, 1, false) == -1) ShowStatus(233, "No more moves to replay.");
      break;
    case kAutoForward:
      // At the end of the line there is nothing to replay, so the press has no effect.
      if (list_.Position() != list_.PlyCount()) {
        backTimer_.stop();
        forwardTimer_.start(kForwardMs);
      }
      break;
    case kLastMove:
      KillTimers();
      GoToMove(game, list_.PlyCount(), true);
      break;
  }
}

void GameStatusWindow::OnForwardTick() {
  GameRecord* game = CurrentGame();
  // The timer switches itself off once the end is reached or the game is gone.
  if (game == nullptr || list_.Position() >= list_.PlyCount()) {
    forwardTimer_.stop();
    return;
  }
  // A pause lets the timer run and just skips the step, so resuming needs no restart.
  if (!replayPaused_) ForwardMove(game, 1, true);
}

void GameStatusWindow::OnBackTick() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || list_.Position() <= 0) {
    backTimer_.stop();
    return;
  }
  if (!replayPaused_) TakeBackMove(game);
}

void GameStatusWindow::ClickMoveList(int row, int x) {
  GameRecord* game = CurrentGame();
  if (game == nullptr || navigationLocked_ || row < 0) return;
  if (row >= static_cast<int>(list_.Rows().size())) return;
  if (GamePanelHooks().stopVoice) GamePanelHooks().stopVoice();
  KillTimers();
  // If White's half of the row is ply 5, a click in Black's column gives 6.
  int ply = list_.WhitePlyOfRow(row) + (MoveListColumnAt(x) == kBlack ? 1 : 0);
  if (ply < 1) ply = 1;  // row 0 of a game started by Black has only its Black half
  GoToMove(game, ply, true);
}

// Collects the texts by switching the game through its variations until the first move comes round
// again, which leaves that move current. The cursor therefore stands at the asked ply afterwards,
// even if the user then picks nothing.
std::vector<std::string> GameStatusWindow::AlternativeTexts(int ply) {
  std::vector<std::string> texts;
  GameRecord* game = CurrentGame();
  if (game == nullptr) return texts;
  if (CurrentPly(game) != ply) GoToMove(game, ply, true);
  if (CurrentMoveAlternatives(game) == 0) return texts;
  MoveRecord* remembered = CurrentMove(game);
  // The bound ends the walk after 256 switches should the remembered move never come round.
  for (int guard = 0; guard < 256; ++guard) {
    MoveRecord* next = SwitchVariation(game);
    if (next == nullptr || next == remembered) break;
    texts.push_back(MoveTextAt(game, ply, game->notationStyle));
  }
  return texts;
}

// The number counts from 1 in the order in which AlternativeTexts listed the moves. What follows a
// move depends on the chosen variation, so the whole list is rebuilt, and the clocks are forced
// because Refresh resets their texts.
void GameStatusWindow::SelectListedAlternative(int n) {
  GameRecord* game = CurrentGame();
  if (game == nullptr || !menuEnabled_) return;
  SelectVariation(game, n);
  Refresh();
  UpdateClock(kWhite, true);
  UpdateClock(kBlack, true);
}

void GameStatusWindow::ShowAlternativesMenu(int ply, const QPoint& global) {
  const std::vector<std::string> texts = AlternativeTexts(ply);
  // Without alternatives no menu appears, where an empty one would otherwise flash up.
  if (texts.empty()) return;
  QMenu menu(this);
  menu.setFont(moveFont_);
  for (size_t i = 0; i < texts.size(); ++i) {
    QAction* a = menu.addAction(MoveQ(texts[i]));
    // The stored number starts at 1, as SelectVariation is given it.
    a->setData(static_cast<int>(i + 1));
  }
  // exec blocks until the menu closes and returns null when it is dismissed, in which case the
  // variation stays as it was.
  if (QAction* chosen = menu.exec(global)) SelectListedAlternative(chosen->data().toInt());
}

bool GameStatusWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == listWidget_ && e->type() == QEvent::KeyPress) {
    // Typed move entry goes on while the list has the focus: the characters
    // go to the main window, which hands them to the board.
    auto* key = static_cast<QKeyEvent*>(e);
    QWidget* main = WindowBySlot(kMainFrameSlot);
    if (main != nullptr && IsMoveEntryKey(*key)) {
      // Qt owns a posted event and deletes it after delivery, while the original belongs to the
      // caller. So the key is copied to the heap and not passed on itself.
      QCoreApplication::postEvent(
          main, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                              key->isAutoRepeat(), static_cast<ushort>(key->count())));
      return true;
    }
  }
  if (watched == listWidget_->viewport()) {
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
      lastMouseX_ = static_cast<QMouseEvent*>(e)->position().toPoint().x();
    } else if (e->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint pt = me->position().toPoint();
      lastMouseX_ = pt.x();
      const int row = listWidget_->indexAt(pt).row();
      // A release below the last row, or while navigation is locked, is swallowed and does
      // nothing.
      if (row < 0 || navigationLocked_) return true;
      const int x = pt.x();
      // Both bounds are exclusive: with the column at 40 and a marker 6 wide, x from 41 to 45
      // counts as the marker.
      const bool onMarker = (layout_.whiteColumnX < x && x < layout_.whiteColumnX + markerWidth_) ||
                            (layout_.blackColumnX < x && x < layout_.blackColumnX + markerWidth_);
      const int column = MoveListColumnAt(x);
      // A row of the widget can index the model directly because SyncListRows keeps their counts
      // equal.
      const MoveListRow& r = list_.Rows()[static_cast<size_t>(row)];
      const bool alternatives =
          column == kWhite ? r.whiteHasAlternatives : column == kBlack && r.blackHasAlternatives;
      if (onMarker && menuEnabled_ && alternatives) {
        // A replay step while the menu is open would move the cursor away from the ply whose
        // alternatives are listed.
        KillTimers();
        ShowAlternativesMenu(list_.WhitePlyOfRow(row) + (column == kBlack ? 1 : 0),
                             me->globalPosition().toPoint());
      } else {
        ClickMoveList(row, x);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// --- rebuild ---

void GameStatusWindow::RefreshPlayerPanels(GameRecord* game) {
  for (int colour : {kWhite, kBlack}) {
    EngineSlot& slot = SlotOf(game, colour);
    PanelTexts& t = Side(colour);
    const bool hidden =
        slot.hiddenName != 0 && (game->result == 0 || game->result == 15) && game->flags != 0;
    t.name = hidden ? "Unknown" : slot.name;
    t.rating = hidden ? "" : RatingText(RatingOf(slot));
    // The base time is a starting value. UpdateClock replaces it with the running time, which is
    // why code that calls Refresh on a game event forces both clocks afterwards.
    t.clock = BaseTimeText(game->SlotTimeControl(colour == kWhite).base);
    t.timeControl =
        TimeControlText(game->SlotTimeControl(colour == kWhite), (game->flags & kRatedGame) != 0);
  }
  // The portraits come before the measuring, which reads their sizes.
  ChoosePortraits(game);
  MeasureItems();
}

// Stores the size of each text and picture for the layout. An empty text gets a box of size 0, so
// that it takes no room.
void GameStatusWindow::MeasureItems() {
  const QFontMetrics nm(nameFont_), cm(clockFont_);
  for (int colour : {kWhite, kBlack}) {
    const PanelTexts& t = Side(colour);
    PlayerPanelBoxes& b = Boxes(colour);
    auto measure = [&](PanelBox& box, const std::string& text) {
      box.width = text.empty() ? 0 : nm.horizontalAdvance(Q(text));
      box.height = text.empty() ? 0 : nm.height();
    };
    measure(b.name, t.name);
    measure(b.rating, t.rating);
    measure(b.timeControl, t.timeControl);
    b.ratingEmpty = t.rating.empty();
    // Measured with a very wide time and not with the current text, so the layout stays still
    // while the clock ticks.
    b.clock.width = cm.horizontalAdvance("-99:59:59") + 4;
    b.clock.height = cm.height();
    b.portrait.width = t.portrait.isNull() ? 0 : t.portrait.width();
    b.portrait.height = t.portrait.isNull() ? 0 : t.portrait.height();
  }
}

// The full rebuild, returning -1 without a game. It stops a running replay, so the events of
// single steps must not lead here.
int GameStatusWindow::Refresh() {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return -1;
  KillTimers();
  GameRecord* shown = Shown(game);
  RefreshPlayerPanels(shown);
  layout_.clocksOff = (shown->flags & kClocksStopped) != 0;
  layout_.correspondence = (shown->flags & kCorrespondenceGame) != 0;
  layout_.listOnlyGame = (shown->flags & kBrowsingGame) != 0;
  // Works on the boxes that RefreshPlayerPanels has just measured and on the three flags above, so
  // it has to follow them.
  ComputeStatusMetrics(layout_);
  list_.Reset(game->startSide != kBlack, game->startMoveNumber);
  // Starts from the base width again. Otherwise a long move of an earlier game would keep the
  // column wide for good.
  layout_.moveColumnWidth = baseMoveColumnWidth_;
  const QFontMetrics fm(moveFont_);
  const int current = CurrentPly(game);
  const int count = MoveCount(game);
  for (int ply = 1; ply <= count; ++ply) {
    const std::string text = MoveTextAt(game, ply, game->notationStyle);
    // The list ends at the first ply without a text, so it can be shorter than the game's move
    // count.
    if (text.empty()) break;
    list_.Append(text, MainLineHasAlternatives(game, ply));
    layout_.moveColumnWidth =
        std::max(layout_.moveColumnWidth, fm.horizontalAdvance(MoveQ(text)) + markerWidth_ + 3);
  }
  // With the cursor at 12 and only 10 listed moves, the tenth is selected.
  list_.Select(std::min(current, list_.PlyCount()));
  // The rows must exist before the layout and before the scrolling, which looks up the item of the
  // current row.
  SyncListRows();
  UpdateMinimumSize();
  Arrange();
  KeepCurrentRowVisible();
  return 0;
}

void GameStatusWindow::UpdateMinimumSize() {
  // The smallest client area: one line of names and clocks, and room for the
  // compact lines once their boxes are known.
  int minWidth =
      28 + std::max({layout_.white.name.width, layout_.black.name.width, layout_.white.clock.width,
                     layout_.black.clock.width, layout_.black.timeControl.width});
  // Both names start at the same x, so White's box stands for both lines. Until the compact boxes
  // have been computed, the first estimate is what counts.
  const CompactBoxes& c = compactBoxes_;
  minWidth = std::max(minWidth, c.whiteName.x() +
                                    std::max(layout_.white.name.width, layout_.black.name.width) +
                                    std::max(c.whiteClock.width(), c.blackClock.width()) + 8);
  setMinimumSize(minWidth, layout_.black.marker.height);
}

// Cuts the moves after ply k from the game's tree and from the list. It returns -1 and changes
// nothing when k is outside the list or the list's own cursor is beyond its end.
int GameStatusWindow::Truncate(int k) {
  GameRecord* game = CurrentGame();
  if (game == nullptr || k < 0 || k > list_.PlyCount() || list_.PlyCount() < list_.Position())
    return -1;
  // The game goes to ply k first, so that its board stays with the cursor.
  GoToMove(game, k, false);
  {
    // The lock covers the deletion alone and is released before the widgets are touched.
    std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
    TreeDeleteFromPly(game->tree, k);
  }
  list_.Truncate(k);
  SyncListRows();
  KeepCurrentRowVisible();
  update();
  return 1;
}

// Moves the mark in the list only: the game's own cursor is left where it is. A ply the model
// rejects gives -1.
int GameStatusWindow::SelectPly(int ply) {
  if (!list_.Select(ply)) return -1;
  listWidget_->viewport()->update();
  KeepCurrentRowVisible();
  return 0;
}

// Adds or removes rows at the end until the widget has as many as the model. The rows carry no
// text, as the delegate reads the model, so existing rows need just a repaint.
void GameStatusWindow::SyncListRows() {
  const int rows = static_cast<int>(list_.Rows().size());
  // takeItem hands the item over to the caller, so it has to be deleted here.
  while (listWidget_->count() > rows)
    delete listWidget_->takeItem(listWidget_->count() - 1);
  while (listWidget_->count() < rows)
    listWidget_->addItem(QString());
  listWidget_->viewport()->update();
}

void GameStatusWindow::KeepCurrentRowVisible() {
  if (listWidget_->count() == 0) return;
  // The model's current row is limited to the rows the widget has, because item() returns null
  // beyond them.
  const int row = std::min(list_.CurrentRow(), listWidget_->count() - 1);
  listWidget_->scrollToItem(listWidget_->item(row));
}

// The quick path for a new move at the end of the list. With the list at 7, ply 8 can be appended.
// With the list at 5, or if the model does not report a plain append, such as when the move
// departs from the listed line, the whole list is rebuilt.
void GameStatusWindow::AppendMove(GameRecord* game) {
  const int ply = CurrentPly(game);
  const std::string text = MoveTextAt(game, ply, game->notationStyle);
  if (list_.Position() != ply - 1 ||
      list_.Append(text, CurrentMoveAlternatives(game) > 0) != MoveListModel::kAppended) {
    Refresh();
    return;
  }
  const int width = QFontMetrics(moveFont_).horizontalAdvance(MoveQ(text));
  if (layout_.moveColumnWidth < width + markerWidth_ + 6) {
    layout_.moveColumnWidth = width + markerWidth_ + 3;
    Arrange();
  }
  SyncListRows();
  KeepCurrentRowVisible();
  update();
}

// --- game events and clocks ---

void GameStatusWindow::OnGameEvent(GameEvent code, GameRecord* game) {
  // Every event ends with both clocks being forced, including those that change nothing else here.
  GameRecord* current = CurrentGame();
  if (current != nullptr) {
    switch (code) {
      case kEventGameReplaced:
        // A new game starts with no warning used up, so the low-time sounds can come again.
        white_.warnings.Clear();
        black_.warnings.Clear();
        Refresh();
        break;
      case kEventGameStateChanged:
      case kEventNotationChanged:
      case kEventPlayersChanged:
        Refresh();
        break;
      case kEventMovePlayed:
      case kEventUserMovePlayed:
        // A move of some other game must not land in this list, hence the comparison.
        if (game == current && CurrentMove(current) != nullptr &&
            ((current->flags & kNoAppendFlags) == 0 || (current->flags & kCorrespondenceGame) != 0))
          AppendMove(current);
        break;
      case kEventMoveTakenBack:
        // A single step just moves the mark. Refresh would stop the timers and so end an automatic
        // replay after its first step.
        list_.StepBack();
        listWidget_->viewport()->update();
        KeepCurrentRowVisible();
        update();
        break;
      case kEventMoveForward:
        // As with a step back, Refresh is avoided here to keep the replay timer running.
        list_.StepForward();
        listWidget_->viewport()->update();
        KeepCurrentRowVisible();
        update();
        break;
      case kEventJumpBegins:
        // Set until the jump has ended. paintEvent draws nothing meanwhile, so the positions
        // passed on the way do not flicker by.
        jumpInProgress_ = true;
        Refresh();
        break;
      case kEventJumpEnded:
        jumpInProgress_ = false;
        Refresh();
        break;
      default:
        break;
    }
  }
  UpdateClock(kWhite, true);
  UpdateClock(kBlack, true);
}

// Works out the seconds to show, gives the low-time warning if one is due, and repaints only if
// the text has changed. Games whose clocks are stopped are left alone.
void GameStatusWindow::UpdateClock(int colour, bool force) {
  GameRecord* game = Shown(CurrentGame());
  if (game == nullptr || (game->flags & kClocksStopped) != 0) return;
  const EngineSlot& slot = SlotOf(game, colour);
  const int type = slot.timeControl.type;
  const bool white = colour == kWhite;
  const int base = game->Clock(white).base;
  const bool countDown = IsCountDownType(type);
  // Time left is rounded up and time used is rounded down: 59001 ms left shows as 60 seconds,
  // 59999 ms used as 59. A countdown therefore shows 0 only when no time is left.
  int s = countDown ? (ClockTimeLeft(*game, white ? 1 : 0) + 999) / 1000
                    : ClockUsedTime(*game, white ? 1 : 0) / 1000;
  // While the analysis sandbox runs, the clock of the side that was to move
  // when it began counts the analysis time: less left, or more used.
  const PanelHooks& hooks = GamePanelHooks();
  const bool sandbox = hooks.sandboxActive && hooks.sandboxActive() && hooks.sandboxStartingMover &&
                       hooks.sandboxStartingMover() == colour;
  if (sandbox) {
    const int elapsed = hooks.sandboxElapsedSeconds ? hooks.sandboxElapsedSeconds() : 0;
    s = countDown ? s - elapsed : s + elapsed;
    // The remaining or used time is handed back to the sandbox, after its own elapsed time has
    // been worked in.
    if (hooks.sandboxSetTimeLeft) hooks.sandboxSetTimeLeft(s);
    force = true;
    // Returns before the negative value is stored, so the next update starts from the game's own
    // time.
    if (s < 0 && countDown && hooks.sandboxQuit) {
      hooks.sandboxQuit();  // the analysis ends; the clock shows the game's own time again
      return;
    }
  }
  // Lets frequent calls end early while the second stays the same. The value compared is the one
  // last handled for either colour.
  if (s == lastShownSeconds_ && !force) return;
  // Warnings are for a person short of time, so an engine's clock stays silent unless the sandbox
  // is using it. Clocks that count up give none.
  bool warnings = countDown && (slot.kind == kHumanPlayer || sandbox);
  if (AppSettings* settings = TheAppSettings()) warnings = warnings && settings->timeWarning == 1;
  int& lastSide = white ? lastWhiteSeconds_ : lastBlackSeconds_;
  // A clock that went from 12 to 15 seconds has gained time. Negative means no earlier value,
  // which is not a gain.
  if (countDown && lastSide >= 0 && lastSide < s) {
    white_.warnings.Clear();  // time was given back: the warnings may sound again
    black_.warnings.Clear();
  }
  lastSide = s;
  lastShownSeconds_ = s;
  // In these last ten seconds the tick takes the place of the warning, so the two do not sound
  // together.
  if (sandbox && countDown && s <= 10) {
    // The sandbox ticks each new second of its last ten itself.
    if (hooks.sandboxTick) hooks.sandboxTick();
  } else if (warnings && TakeLowTimeWarning(Side(colour).warnings, s, base) &&
             hooks.playLowTimeWarning) {
    hooks.playLowTimeWarning();
  }
  const std::string text = ClockText(s);
  PanelTexts& t = Side(colour);
  if (text == t.clock) return;
  t.clock = text;
  const PanelBox& box = Boxes(colour).clock;
  // In the compact view the clock is aligned to the right and its box depends on the text, so the
  // whole window is repainted. In the full view the fixed box with a small margin is enough.
  if (compact_)
    update();
  else if (box.shown)
    update(QRect(box.x - 10, box.y, box.width + 20, box.height));
}

// As a rule just the running clock needs updating, since the other one stands still. With type 6
// both are updated, read from White's slot.
void GameStatusWindow::UpdateClocks(bool force) {
  GameRecord* game = Shown(CurrentGame());
  if (game == nullptr) return;
  const int side = RunningClockSide(game);
  UpdateClock(side, force);
  if (game->white.timeControl.type == 6) UpdateClock(side == kWhite ? kBlack : kWhite, force);
}

// --- layout ---

void GameStatusWindow::SetCompact(bool compact) {
  compact_ = compact;
  Arrange();
}

// Call it after a change of sizes, mode or sides. It runs the layout, then moves the child
// widgets, then repaints, since the painter uses the same boxes.
void GameStatusWindow::Arrange() {
  // Without the hook White is taken to sit at the bottom.
  layout_.whiteOnBottom = !GamePanelHooks().whiteOnBottom || GamePanelHooks().whiteOnBottom();
  if (GamePanelHooks().localAccountName) {
    const QString local = Q(GamePanelHooks().localAccountName());
    // The local player is recognised by comparing the name shown with the account name, ignoring
    // case.
    layout_.whiteIsLocal = Q(white_.name).compare(local, Qt::CaseInsensitive) == 0;
  }
  ArrangeStatus(layout_, width(), height(), compact_);
  ApplyLayoutToChildren();
  update();
}

void GameStatusWindow::ApplyLayoutToChildren() {
  const bool list = layout_.listShown && !compact_;
  listWidget_->setVisible(list);
  if (list) {
    listWidget_->setGeometry(layout_.list.x, layout_.list.y, layout_.list.width,
                             layout_.list.height);
    // Must follow setGeometry: the viewport's width depends on the new size and on whether a
    // scroll bar takes part of it.
    PlaceMoveListColumns(layout_, listWidget_->viewport()->width());
  }
  for (int i = 0; i < 7; ++i) {
    const PanelBox& b = layout_.buttons[static_cast<size_t>(i)];
    // The compact view has no buttons, even where the layout marks them as shown.
    buttons_[static_cast<size_t>(i)]->setVisible(b.shown && !compact_);
    if (b.shown) buttons_[static_cast<size_t>(i)]->setGeometry(b.x, b.y, b.width, b.height);
  }
  auto marker = [&](QWidget* w, const PanelBox& b) {
    w->setVisible(b.shown && !compact_);
    w->move(b.x, b.y);
  };
  marker(whiteMarker_, layout_.white.marker);
  marker(blackMarker_, layout_.black.marker);
  PlaceIndicators();
  KeepCurrentRowVisible();
}

void GameStatusWindow::PlaceIndicators() {
  GameRecord* game = Shown(CurrentGame());
  const bool corr = game != nullptr && (game->flags & kCorrespondenceGame) != 0;
  const int state =
      GamePanelHooks().correspondenceState ? GamePanelHooks().correspondenceState() : 0;
  // State 25 selects the first picture, the one for the local player's move. The other is always
  // hidden, so the two never show together.
  QWidget* shown = indicators_[state == 25 ? 0 : 1];
  QWidget* other = indicators_[state == 25 ? 1 : 0];
  other->hide();
  if (!corr) {
    shown->hide();
    return;
  }
  if (compact_) {
    // On the local player's line, between the king and the name.
    ComputeCompactBoxes(game);
    const QRect& name = layout_.whiteIsLocal ? compactBoxes_.whiteName : compactBoxes_.blackName;
    // The name starts at king width + 36 in such a game. The 16-pixel picture lies from + 14 to +
    // 30 and so fits into the gap before it.
    shown->move(skin_.kingSize.width() + 14, name.y());
    shown->show();
    shown->raise();
    return;
  }
  // The layout marks at most one side's indicator for use here. If neither is marked, the picture
  // is hidden.
  const PlayerPanelBoxes* local = layout_.white.indicator.shown   ? &layout_.white
                                  : layout_.black.indicator.shown ? &layout_.black
                                                                  : nullptr;
  shown->setVisible(local != nullptr);
  if (local != nullptr) {
    shown->move(local->indicator.x, local->indicator.y);
    shown->raise();
  }
}

void GameStatusWindow::resizeEvent(QResizeEvent*) {
  // The compact size is neither laid out nor stored here, so it cannot overwrite the place
  // remembered for the full window.
  if (compact_) return;
  Arrange();
  StoreToolWindowPlace(kGameStatusSlot, this, true);
}

void GameStatusWindow::showEvent(QShowEvent* e) {
  // A room switch shows the window again; a new room may want other
  // portraits (the masters' room), so the window is rebuilt once per room.
  const int room = ShownRoom();
  if (room != lastRoom_) {
    lastRoom_ = room;
    Refresh();
  }
  QWidget::showEvent(e);
}

void GameStatusWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kGameStatusSlot, this, false);
}

void GameStatusWindow::contextMenuEvent(QContextMenuEvent* e) {
  // The room's popup menu opens, at the point made relative to the room window.
  QWidget* room = WindowBySlot(kRoomSlot);
  if (room == nullptr) return;
  QContextMenuEvent forwarded(e->reason(), room->mapFromGlobal(e->globalPos()), e->globalPos(),
                              e->modifiers());
  // sendEvent delivers before it returns, so the event can live on the stack.
  QApplication::sendEvent(room, &forwarded);
}

// --- painting ---

void GameStatusWindow::paintEvent(QPaintEvent*) {
  // Nothing at all while a jump over several moves runs; the painter clips
  // every item to the update region.
  if (jumpInProgress_) return;
  QPainter p(this);
  GameRecord* game = Shown(CurrentGame());
  if (game == nullptr) return;
  if (compact_) {
    PaintCompact(p, game);
  } else {
    // The minimum size reads the compact boxes; they are made once up front.
    if (compactBoxes_.whiteClock.width() < 1) {
      ComputeCompactBoxes(game);
      UpdateMinimumSize();
    }
    PaintFull(p);
  }
}

// Draws both portraits first, so that a text which reaches over a picture stays on top of it.
// paintEvent has already checked that there is a game.
void GameStatusWindow::PaintFull(QPainter& p) {
  GameRecord* game = Shown(CurrentGame());
  const int toMove = RunningClockSide(game);
  for (int colour : {kWhite, kBlack}) {
    const PanelTexts& t = Side(colour);
    const PlayerPanelBoxes& b = Boxes(colour);
    if (b.portrait.shown && !t.portrait.isNull())
      p.drawPixmap(b.portrait.x, b.portrait.y, b.portrait.width, b.portrait.height, t.portrait);
  }
  for (int colour : {kWhite, kBlack}) {
    const PanelTexts& t = Side(colour);
    const PlayerPanelBoxes& b = Boxes(colour);
    const GameStatusSkin::Side& c = colour == kWhite ? skin_.white : skin_.black;
    p.setFont(nameFont_);
    auto text = [&](const PanelBox& box, const std::string& s, const QColor& colourOfText) {
      if (!box.shown || s.empty()) return;
      p.setPen(colourOfText);
      // Two extra pixels keep the last letter from being clipped.
      p.drawText(QRect(box.x, box.y, std::max(box.width, 1) + 2, box.height),
                 Qt::AlignLeft | Qt::AlignVCenter, Q(s));
    };
    text(b.name, t.name, c.name);
    text(b.rating, t.rating, c.rating);
    text(b.timeControl, t.timeControl, c.timeControl);
    if (b.clock.shown && !layout_.clocksOff && !t.clock.empty()) {
      p.setFont(clockFont_);
      const QFontMetrics cm(clockFont_);
      const QString clock = Q(t.clock);
      // Shifted two pixels to the right of the box, which leaves room for the frame that
      // DrawClockFrame starts at the box's edge.
      const QRect r(b.clock.x + 2, b.clock.y, cm.horizontalAdvance(clock), cm.height());
      if (colour == toMove) {
        // The running clock: opaque on its background, framed.
        p.fillRect(r, c.clockOnBack);
        p.setPen(c.clockOn);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, clock);
        DrawClockFrame(p, skin_.border, clock, b.clock.x, b.clock.y);
      } else {
        p.setPen(c.clockOff);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, clock);
      }
    }
  }
}

// Computes both lines from the current texts and the window's width. The clocks end 6 pixels from
// the right edge, so the boxes have to be computed again whenever a clock text or the width
// changes.
void GameStatusWindow::ComputeCompactBoxes(GameRecord* game) {
  const QFontMetrics nm(nameFont_);
  const QSize king = skin_.kingSize;
  const bool corr = (game->flags & kCorrespondenceGame) != 0;
  CompactBoxes& c = compactBoxes_;
  const PlayerPanelBoxes& w = layout_.white;
  const PlayerPanelBoxes& b = layout_.black;
  // A correspondence game leaves 28 more pixels for the indicator.
  const int nameX = king.width() + 8 + (corr ? 28 : 0);
  c.whiteName = QRect(nameX, 6, w.name.width, w.name.height);
  // The second line follows the first with 10 pixels between: names 16 high stand at y 6 and 32.
  c.blackName = QRect(nameX, 6 + w.name.height + 10, b.name.width, b.name.height);
  const int whiteClockWidth = nm.horizontalAdvance(Q(white_.clock));
  const int blackClockWidth = nm.horizontalAdvance(Q(black_.clock));
  c.whiteClock =
      QRect(width() - whiteClockWidth - 6, c.whiteName.y(), whiteClockWidth, nm.height());
  c.blackClock =
      QRect(width() - blackClockWidth - 6, c.blackName.y(), blackClockWidth, nm.height());
  c.whiteKing = QRect(5, c.whiteName.y() - 2, king.width(), king.height());
  c.blackKing = QRect(5, c.blackName.y() - 2, king.width(), king.height());
  // The lines stand as the players sit: White's below Black's while White is
  // at the bottom of the board.
  if (layout_.whiteOnBottom) {
    // Both old positions are read before either name is moved, because the second move would
    // otherwise use the changed value.
    const int wy = c.whiteName.y(), by = c.blackName.y();
    c.whiteName.moveTop(by);
    c.blackName.moveTop(wy);
    c.whiteClock.moveTop(by);
    c.blackClock.moveTop(wy);
    // The kings can be swapped whole, as they share x and size and differ just in height on the
    // window.
    std::swap(c.whiteKing, c.blackKing);
  }
}

void GameStatusWindow::PaintCompact(QPainter& p, GameRecord* game) {
  whiteMarker_->hide();
  blackMarker_->hide();
  ComputeCompactBoxes(game);
  layout_.white.name.shown = layout_.black.name.shown = true;
  const bool corr = (game->flags & kCorrespondenceGame) != 0;
  const int toMove = RunningClockSide(game);
  const CompactBoxes& c = compactBoxes_;
  p.setFont(nameFont_);
  for (int colour : {kWhite, kBlack}) {
    const PanelTexts& t = Side(colour);
    const GameStatusSkin::Side& sc = colour == kWhite ? skin_.white : skin_.black;
    // In a correspondence game neither clock is the running one: both lines are drawn bright and
    // the frame is left out.
    const bool running = corr || colour == toMove;
    const QColor textColour = running ? sc.clockOn : sc.clockOff;
    const QRect king = colour == kWhite ? c.whiteKing : c.blackKing;
    const QRect name = colour == kWhite ? c.whiteName : c.blackName;
    const QRect clock = colour == kWhite ? c.whiteClock : c.blackClock;
    if (!sc.king.isNull()) p.drawImage(king, sc.king);
    p.setPen(textColour);
    if (!t.name.empty())
      p.drawText(QRect(name.x(), name.y(), name.width() + 2, name.height()),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Q(t.name));
    if (Boxes(colour).clock.shown && !layout_.clocksOff && !t.clock.empty())
      p.drawText(QRect(clock.x(), clock.y(), clock.width() + 2, clock.height()),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Q(t.clock));
    if (!corr && colour == toMove)
      DrawRectOutline(p, skin_.border, 3, name.y() - 3, width() - 4, name.y() + name.height() + 2);
  }
}

// --- window messages ---

bool GameStatusWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_FLIPBOARD:
        // The board has turned (or its room came up with another side at
        // the bottom): the panels change places at once.
        Arrange();
        // The list is a separate widget, so repainting the window alone would not reach it.
        listWidget_->viewport()->update();
        repaint();
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        // The message has three forms. With lParam 0 and wParam 0 or 1 it switches the view and
        // stores the choice. With a size request it fills in the compact height. Anything else is
        // answered with the current mode.
        if (m->lParam() == 0 && m->wParam() <= 1) {
          SetCompact(m->wParam() != 0);
          WindowLayoutCommand(kLayoutWriteValue, kGameStatusSlot, static_cast<int>(m->wParam()));
          m->setResult(0);
        } else if (LayoutSizeRequest* size = LayoutSizeRequestOf(*m)) {
          (*size)[1] = StatusCompactHeight(layout_);
          m->setResult(1);
        } else {
          m->setResult(compact_ ? 1 : 0);
        }
        return true;
      default:
        break;
    }
  }
  return QWidget::event(e);
}

void GameStatusWindow::closeEvent(QCloseEvent* e) {
  // The close event is refused in every case, so the widget survives. Unless closing is disabled,
  // the window is then hidden, with its menu entry and slot brought in line.
  e->ignore();
  if (closingDisabled_) return;
  // The Windows menu shows the window as hidden again.
  UncheckMenuCommand(WindowBySlot(kMainFrameSlot), kCommandGameStatus);
  ShowWindowSlot(kGameStatusSlot, kShowHide);
  hide();
}

void GameStatusWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  // A human player whose name is a known nickname gets that nickname's picture.
  GameRecord* game = Shown(CurrentGame());
  const QPoint pt = e->position().toPoint();
  if (game != nullptr) {
    for (int colour : {kWhite, kBlack}) {
      const PanelBox& box = Boxes(colour).portrait;
      // A portrait that is not shown may still have an old rectangle, so the flag is checked
      // before the position.
      if (!box.shown || !QRect(box.x, box.y, box.width, box.height).contains(pt)) continue;
      if (SlotOf(game, colour).kind != kHumanPlayer) continue;
      const std::string file = OpponentPortraitFile(Side(colour).name);
      if (file.empty()) continue;
      // The picture lasts until the next Refresh, which chooses the portraits anew.
      Side(colour).portrait = QPixmap::fromImage(LoadAvatarPicture(file, ""));
      // The new picture may differ in size, so measuring, metrics and layout run again in the
      // order Refresh uses.
      MeasureItems();
      ComputeStatusMetrics(layout_);
      Arrange();
      return;
    }
  }
  QWidget::mouseDoubleClickEvent(e);
}

void GameStatusWindow::changeEvent(QEvent* e) {
  // A new skin reaches the widgets as a new style.
  if (e->type() == QEvent::StyleChange) ReloadPictures();
  QWidget::changeEvent(e);
}

std::string GameStatusWindow::ClockTextOf(int colour) const {
  return Side(colour).clock;
}
std::string GameStatusWindow::NameTextOf(int colour) const {
  return Side(colour).name;
}
std::string GameStatusWindow::RatingTextOf(int colour) const {
  return Side(colour).rating;
}
std::string GameStatusWindow::TimeControlTextOf(int colour) const {
  return Side(colour).timeControl;
}
const ClockWarnings& GameStatusWindow::WarningsOf(int colour) const {
  return Side(colour).warnings;
}

int ShowGameStatusWindow(QWidget* parent) {
  gWindow.Show(parent);
  return 0;
}

int DestroyGameStatusWindow(QWidget* window) {
  return gWindow.Destroy(window);
}

GameStatusWindow* TheGameStatusWindow() {
  return gWindow.Get();
}

void ReloadGameStatusPictures() {
  // Does nothing while no window exists.
  if (auto* window = gWindow.Get()) window->ReloadPictures();
}

namespace {

// Gives null for a null pointer or a widget of another class. The functions below rely on this:
// they accept any widget and do nothing if it is not the status window.
GameStatusWindow* StatusWindowOf(QWidget* window) {
  return qobject_cast<GameStatusWindow*>(window);
}

}  // namespace

// Returns -1 for a wrong widget as well as for a missing game.
int RefreshGameStatus(QWidget* window) {
  GameStatusWindow* w = StatusWindowOf(window);
  return w != nullptr ? w->Refresh() : -1;
}

int SetGameStatusCloseEnabled(QWidget* window, bool enable) {
  if (GameStatusWindow* w = StatusWindowOf(window)) w->SetCloseEnabled(enable);
  return 0;
}

int EnableMoveNavigation(QWidget* window, bool enable) {
  if (GameStatusWindow* w = StatusWindowOf(window)) w->EnableNavigation(enable);
  return 0;
}

int EnableMoveListMenu(QWidget* window, bool on) {
  if (GameStatusWindow* w = StatusWindowOf(window)) w->EnableMoveListMenu(on);
  return 0;
}

int StopAutoReplay(QWidget* window) {
  if (GameStatusWindow* w = StatusWindowOf(window)) w->StopAutoReplay();
  return 0;
}

int PauseAutoReplay(QWidget* window) {
  // The timers go on running while paused, so ResumeAutoReplay carries on in the direction chosen
  // before.
  if (GameStatusWindow* w = StatusWindowOf(window)) w->PauseAutoReplay();
  return 0;
}

int ResumeAutoReplay(QWidget* window) {
  if (GameStatusWindow* w = StatusWindowOf(window)) w->ResumeAutoReplay();
  return 0;
}

int SelectMoveListPly(QWidget* window, int ply) {
  GameStatusWindow* w = StatusWindowOf(window);
  // Marks a ply in the list without moving the game. It is refused while there is no game.
  return w != nullptr && CurrentGame() != nullptr ? w->SelectPly(ply) : -1;
}

int TruncateMoveList(int ply) {
  // Takes no widget and finds the window through its slot, unlike its neighbours. Without a window
  // nothing is cut from the game either.
  GameStatusWindow* w = StatusWindowOf(WindowBySlot(kGameStatusSlot));
  return w != nullptr ? w->Truncate(ply) : -1;
}

void UpdateGameStatusClocks(bool force) {
  // Without force, a call within the same second changes nothing on screen.
  if (auto* window = gWindow.Get()) window->UpdateClocks(force);
}

}  // namespace qv
