#include "board/panels/game_status_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <mutex>

#include "app/app_state.h"
#include "app/shell/window_slots.h"
#include "app/window_table.h"
#include "board/panels/panel_hooks.h"
#include "chess/board.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "platform/qt/app_event.h"

namespace qv {

namespace {

constexpr std::uint32_t kNoAppendFlags = 0x3D000;
constexpr int kForwardMs = 2500;
constexpr int kBackMs = 2000;
const char* const kButtonTexts[7] = {"<<", "<", "<|", "X", "|>", ">", ">>"};

GameStatusWindow* gWindow = nullptr;

GameRecord* Shown(GameRecord* game) {
  return game != nullptr && game->linkedGame != nullptr ? game->linkedGame : game;
}

EngineSlot& SlotOf(GameRecord* game, int colour) {
  return colour == kWhite ? game->white : game->black;
}

// Whether the main-line half-move at a ply has other moves beside it in the tree.
bool MainLineHasAlternatives(GameRecord* game, int ply) {
  if (game == nullptr || game->tree == nullptr || ply < 1) return false;
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  const MoveTreeNode* node = &game->tree->root;
  for (int i = 0; i < ply && node != nullptr; ++i)
    node = node->firstChild;
  return node != nullptr && node->parent != nullptr && node->parent->firstChild != nullptr &&
         node->parent->firstChild->nextSibling != nullptr;
}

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

// Move texts carry the chess font's figurine codes as single bytes.
QString MoveQ(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// Paints the rows of the move list: number, White and Black half, the
// alternatives markers and the frame of the current half-move.
class MoveListDelegate : public QStyledItemDelegate {
 public:
  explicit MoveListDelegate(GameStatusWindow* owner) : QStyledItemDelegate(owner), w_(owner) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const MoveListModel& list = w_->list_;
    const int r = index.row();
    if (r < 0 || r >= static_cast<int>(list.Rows().size())) return;
    const MoveListRow& row = list.Rows()[r];
    const QRect box = option.rect;
    const QPalette& pal = w_->palette();
    const QColor active = pal.color(QPalette::Active, QPalette::Text);
    const QColor inactive = pal.color(QPalette::Disabled, QPalette::Text);
    const int wPly = list.WhitePlyOfRow(r), bPly = list.BlackPlyOfRow(r);
    p->save();
    p->setFont(w_->moveFont_);
    p->setPen(wPly > list.Position() ? inactive : active);
    p->drawText(QRect(box.left(), box.top(), w_->layout_.numberColumnWidth - 4, box.height()),
                Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                QString::fromStdString(list.RowLabel(r)));
    auto half = [&](int ply, int columnX, bool alternatives, const std::string& text) {
      if (text.empty()) return;
      const bool future = ply > list.Position();
      p->setPen(future ? inactive : active);
      if (alternatives && w_->menuEnabled_) {
        const int mx = box.left() + columnX + 1;
        p->fillRect(QRect(mx, box.top() + box.height() / 2 - 3, w_->markerWidth_ - 1, 6),
                    future ? inactive : pal.color(QPalette::Highlight));
      }
      p->drawText(QRect(box.left() + columnX + w_->markerWidth_ + 2, box.top(),
                        w_->layout_.moveColumnWidth, box.height()),
                  Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, MoveQ(text));
      if (ply == list.Position()) {
        p->setPen(pal.color(QPalette::Highlight));
        p->drawRect(QRect(box.left() + columnX, box.top(), w_->layout_.moveColumnWidth - 1,
                          box.height() - 1));
      }
    };
    half(wPly, w_->layout_.whiteColumnX, row.whiteHasAlternatives, row.whiteText);
    half(bPly, w_->layout_.blackColumnX, row.blackHasAlternatives, row.blackText);
    p->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {w_->layout_.numberColumnWidth + 2 * w_->layout_.moveColumnWidth,
            w_->layout_.lineHeight};
  }

 private:
  GameStatusWindow* w_;
};

GameStatusWindow::GameStatusWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Game Status");
  nameFont_ = QFont("Arial", 10, QFont::DemiBold);
  clockFont_ = QFont("Arial", 20, QFont::DemiBold);
  moveFont_ = QFont("QuorvaneX", 10, QFont::DemiBold);
  const QFontMetrics fm(nameFont_);
  layout_.lineHeight = fm.height() + fm.leading();
  layout_.numberColumnWidth = fm.horizontalAdvance("999. ");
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
  listWidget_->setSelectionMode(QAbstractItemView::NoSelection);
  listWidget_->setUniformItemSizes(true);
  listWidget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listWidget_->viewport()->installEventFilter(this);
  listWidget_->viewport()->setMouseTracking(true);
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
}

GameStatusWindow::~GameStatusWindow() {
  KillTimers();
  if (gWindow == this) gWindow = nullptr;
}

int GameStatusWindow::ShownSide(GameRecord* game) const {
  // The panel's own view of the side to move; the game's byte stays as it is.
  return ShownSideToMove(game->startSide, CurrentPly(game));
}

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
      forwardTimer_.stop();
      if (list_.Position() > 0) backTimer_.start(kBackMs);
      break;
    case kBackOne:
      KillTimers();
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
  if (game == nullptr || list_.Position() >= list_.PlyCount()) {
    forwardTimer_.stop();
    return;
  }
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
  int ply = list_.WhitePlyOfRow(row) + (MoveListColumnAt(x) == kBlack ? 1 : 0);
  if (ply < 1) ply = 1;  // row 0 of a game started by Black has only its Black half
  GoToMove(game, ply, true);
}

std::vector<std::string> GameStatusWindow::AlternativeTexts(int ply) {
  std::vector<std::string> texts;
  GameRecord* game = CurrentGame();
  if (game == nullptr) return texts;
  if (CurrentPly(game) != ply) GoToMove(game, ply, true);
  if (CurrentMoveAlternatives(game) == 0) return texts;
  MoveRecord* remembered = CurrentMove(game);
  for (int guard = 0; guard < 256; ++guard) {
    MoveRecord* next = SwitchVariation(game);
    if (next == nullptr || next == remembered) break;
    texts.push_back(MoveTextAt(game, ply, game->notationStyle));
  }
  return texts;
}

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
  if (texts.empty()) return;
  QMenu menu(this);
  menu.setFont(moveFont_);
  for (size_t i = 0; i < texts.size(); ++i) {
    QAction* a = menu.addAction(MoveQ(texts[i]));
    a->setData(static_cast<int>(i + 1));
  }
  if (QAction* chosen = menu.exec(global)) SelectListedAlternative(chosen->data().toInt());
}

bool GameStatusWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == listWidget_->viewport()) {
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
      lastMouseX_ = static_cast<QMouseEvent*>(e)->position().toPoint().x();
    } else if (e->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint pt = me->position().toPoint();
      lastMouseX_ = pt.x();
      const int row = listWidget_->indexAt(pt).row();
      if (row < 0 || navigationLocked_) return true;
      const int x = pt.x();
      const bool onMarker = (layout_.whiteColumnX < x && x < layout_.whiteColumnX + markerWidth_) ||
                            (layout_.blackColumnX < x && x < layout_.blackColumnX + markerWidth_);
      const int column = MoveListColumnAt(x);
      const MoveListRow& r = list_.Rows()[static_cast<size_t>(row)];
      const bool alternatives =
          column == kWhite ? r.whiteHasAlternatives : column == kBlack && r.blackHasAlternatives;
      if (onMarker && menuEnabled_ && alternatives) {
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
    t.clock = BaseTimeText(game->SlotTimeControl(colour == kWhite).base);
    t.timeControl =
        TimeControlText(game->SlotTimeControl(colour == kWhite), (game->flags & kRatedGame) != 0);
    // The portrait: the personality's picture for an engine, else the user's.
    std::string file;
    if (GamePanelHooks().currentRoom && GamePanelHooks().currentRoom() == 6)
      file = "master.bmp";
    else if (slot.kind == kEnginePlayer)
      file = hidden ? "Hidden.bmp"
                    : (slot.personality != nullptr ? FieldText(slot.personality->pictureName) : "");
    else
      file = "User.BMP";
    t.portrait = QPixmap();
    if (!file.empty()) {
      const QString dir = Q(DataFolder());
      for (const QString& candidate : {dir + "/" + Q(file), dir + "/Faces/" + Q(file)})
        if (t.portrait.load(candidate)) break;
    }
  }
  MeasureItems();
}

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
    b.clock.width = cm.horizontalAdvance("-99:59:59") + 4;
    b.clock.height = cm.height();
    b.portrait.width = t.portrait.isNull() ? 0 : t.portrait.width();
    b.portrait.height = t.portrait.isNull() ? 0 : t.portrait.height();
  }
}

int GameStatusWindow::Refresh() {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return -1;
  KillTimers();
  GameRecord* shown = Shown(game);
  RefreshPlayerPanels(shown);
  layout_.clocksOff = (shown->flags & kClocksStopped) != 0;
  layout_.correspondence = (shown->flags & kCorrespondenceGame) != 0;
  layout_.listOnlyGame = (shown->flags & kBrowsingGame) != 0;
  ComputeStatusMetrics(layout_);
  list_.Reset(game->startSide != kBlack, game->startMoveNumber);
  layout_.moveColumnWidth = baseMoveColumnWidth_;
  const QFontMetrics fm(moveFont_);
  const int current = CurrentPly(game);
  const int count = MoveCount(game);
  for (int ply = 1; ply <= count; ++ply) {
    const std::string text = MoveTextAt(game, ply, game->notationStyle);
    if (text.empty()) break;
    list_.Append(text, MainLineHasAlternatives(game, ply));
    layout_.moveColumnWidth =
        std::max(layout_.moveColumnWidth, fm.horizontalAdvance(MoveQ(text)) + markerWidth_ + 3);
  }
  list_.Select(std::min(current, list_.PlyCount()));
  SyncListRows();
  // The smallest window: one line of names and clocks.
  const int frameExtraHeight = frameGeometry().height() - height();
  const int minWidth =
      28 + std::max({layout_.white.name.width, layout_.black.name.width, layout_.white.clock.width,
                     layout_.black.clock.width, layout_.black.timeControl.width});
  setMinimumSize(minWidth, layout_.black.marker.height + std::max(0, frameExtraHeight));
  Arrange();
  KeepCurrentRowVisible();
  return 0;
}

void GameStatusWindow::SyncListRows() {
  const int rows = static_cast<int>(list_.Rows().size());
  while (listWidget_->count() > rows)
    delete listWidget_->takeItem(listWidget_->count() - 1);
  while (listWidget_->count() < rows)
    listWidget_->addItem(QString());
  listWidget_->viewport()->update();
}

void GameStatusWindow::KeepCurrentRowVisible() {
  if (listWidget_->count() == 0) return;
  const int row = std::min(list_.CurrentRow(), listWidget_->count() - 1);
  listWidget_->scrollToItem(listWidget_->item(row));
}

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

void GameStatusWindow::OnGameEvent(int code, GameRecord* game) {
  GameRecord* current = CurrentGame();
  if (current != nullptr) {
    switch (code) {
      case kEventGameReplaced:
        white_.warnings.Clear();
        black_.warnings.Clear();
        Refresh();
        break;
      case kEventGameStateChanged:
      case kEventNotationChanged:
      case kEventPlayersChanged:
        Refresh();
        break;
      case 8:
        if ((current->flags & kNoAppendFlags) == 0)
          list_.SetHasAlternatives(list_.Position(), CurrentMoveAlternatives(current) > 0);
        listWidget_->viewport()->update();
        break;
      case kEventMovePlayed:
      case kEventUserMovePlayed:
        if (game == current && CurrentMove(current) != nullptr &&
            ((current->flags & kNoAppendFlags) == 0 || (current->flags & kCorrespondenceGame) != 0))
          AppendMove(current);
        break;
      case kEventMoveTakenBack:
        list_.StepBack();
        listWidget_->viewport()->update();
        KeepCurrentRowVisible();
        update();
        break;
      case kEventMoveForward:
        list_.StepForward();
        listWidget_->viewport()->update();
        KeepCurrentRowVisible();
        update();
        break;
      case kEventJumpBegins:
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

void GameStatusWindow::UpdateClock(int colour, bool force) {
  GameRecord* game = Shown(CurrentGame());
  if (game == nullptr || (game->flags & kClocksStopped) != 0) return;
  const EngineSlot& slot = SlotOf(game, colour);
  const int type = slot.timeControl.type;
  const bool white = colour == kWhite;
  const int base = game->Clock(white).base;
  const bool countDown = IsCountDownType(type);
  const int s = countDown ? (ClockTimeLeft(*game, white ? 1 : 0) + 999) / 1000
                          : ClockUsedTime(*game, white ? 1 : 0) / 1000;
  if (s == lastShownSeconds_ && !force) return;
  bool warnings = countDown && slot.kind == kHumanPlayer;
  if (AppSettings* settings = TheAppSettings()) warnings = warnings && settings->timeWarning == 1;
  int& lastSide = white ? lastWhiteSeconds_ : lastBlackSeconds_;
  if (countDown && lastSide >= 0 && lastSide < s) {
    white_.warnings.Clear();  // time was given back: the warnings may sound again
    black_.warnings.Clear();
  }
  lastSide = s;
  lastShownSeconds_ = s;
  if (warnings && TakeLowTimeWarning(Side(colour).warnings, s, base) &&
      GamePanelHooks().playLowTimeWarning)
    GamePanelHooks().playLowTimeWarning();
  const std::string text = ClockText(s);
  PanelTexts& t = Side(colour);
  if (text == t.clock) return;
  t.clock = text;
  const PanelBox& box = Boxes(colour).clock;
  if (compact_)
    update();
  else if (box.shown)
    update(QRect(box.x - 10, box.y, box.width + 20, box.height));
}

void GameStatusWindow::UpdateClocks(bool force) {
  GameRecord* game = Shown(CurrentGame());
  if (game == nullptr) return;
  const int side = ShownSide(game);
  UpdateClock(side, force);
  if (game->white.timeControl.type == 6) UpdateClock(side == kWhite ? kBlack : kWhite, force);
}

// --- layout ---

void GameStatusWindow::SetCompact(bool compact) {
  compact_ = compact;
  Arrange();
}

void GameStatusWindow::Arrange() {
  layout_.whiteOnBottom = !GamePanelHooks().whiteOnBottom || GamePanelHooks().whiteOnBottom();
  if (GamePanelHooks().localAccountName) {
    const QString local = Q(GamePanelHooks().localAccountName());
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
    PlaceMoveListColumns(layout_, listWidget_->viewport()->width());
  }
  for (int i = 0; i < 7; ++i) {
    const PanelBox& b = layout_.buttons[static_cast<size_t>(i)];
    buttons_[static_cast<size_t>(i)]->setVisible(b.shown && !compact_);
    if (b.shown) buttons_[static_cast<size_t>(i)]->setGeometry(b.x, b.y, b.width, b.height);
  }
  auto marker = [&](QWidget* w, const PanelBox& b) {
    w->setVisible(b.shown && !compact_);
    w->move(b.x, b.y);
  };
  marker(whiteMarker_, layout_.white.marker);
  marker(blackMarker_, layout_.black.marker);
  KeepCurrentRowVisible();
}

void GameStatusWindow::resizeEvent(QResizeEvent*) {
  if (!compact_) Arrange();
}

// --- painting ---

void GameStatusWindow::paintEvent(QPaintEvent*) {
  if (jumpInProgress_) return;
  QPainter p(this);
  GameRecord* game = Shown(CurrentGame());
  if (game == nullptr) return;
  if (compact_)
    PaintCompact(p, game);
  else
    PaintFull(p);
}

void GameStatusWindow::PaintFull(QPainter& p) {
  GameRecord* game = Shown(CurrentGame());
  const int toMove = ShownSide(game);
  const QPalette& pal = palette();
  for (int colour : {kWhite, kBlack}) {
    const PanelTexts& t = Side(colour);
    const PlayerPanelBoxes& b = Boxes(colour);
    if (b.portrait.shown && !t.portrait.isNull())
      p.drawPixmap(b.portrait.x, b.portrait.y, b.portrait.width, b.portrait.height, t.portrait);
    p.setFont(nameFont_);
    p.setPen(pal.color(QPalette::WindowText));
    auto text = [&](const PanelBox& box, const std::string& s) {
      if (box.shown && !s.empty())
        p.drawText(QRect(box.x, box.y, std::max(box.width, 1) + 2, box.height),
                   Qt::AlignLeft | Qt::AlignVCenter, Q(s));
    };
    text(b.name, t.name);
    text(b.rating, t.rating);
    text(b.timeControl, t.timeControl);
    if (b.clock.shown && !layout_.clocksOff) {
      p.setFont(clockFont_);
      const QFontMetrics cm(clockFont_);
      const QRect r(b.clock.x, b.clock.y, cm.horizontalAdvance(Q(t.clock)) + 4, b.clock.height);
      if (colour == toMove) {
        // The running clock: filled in the highlight colour and framed.
        p.fillRect(r, pal.color(QPalette::Highlight));
        p.setPen(pal.color(QPalette::HighlightedText));
        p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Q(t.clock));
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 1, 0, -1));
      } else {
        p.setPen(pal.color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Q(t.clock));
      }
    }
  }
}

void GameStatusWindow::PaintCompact(QPainter& p, GameRecord* game) {
  const QPalette& pal = palette();
  const QFontMetrics nm(nameFont_);
  const bool corr = (game->flags & kCorrespondenceGame) != 0;
  const int toMove = ShownSide(game);
  const int king = nm.height();
  const int nameX = king + 8 + (corr ? 28 : 0);
  int whiteY = 6, blackY = 6 + nm.height() + 10;
  if (!layout_.whiteOnBottom) std::swap(whiteY, blackY);
  p.setFont(nameFont_);
  for (int colour : {kWhite, kBlack}) {
    const PanelTexts& t = Side(colour);
    const int y = colour == kWhite ? whiteY : blackY;
    const bool running = corr || colour == toMove;
    p.setPen(running ? pal.color(QPalette::WindowText)
                     : pal.color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(QRect(5, y - 2, king, king), Qt::AlignCenter,
               colour == kWhite ? QString(QChar(0x2654)) : QString(QChar(0x265A)));
    p.drawText(QRect(nameX, y, nm.horizontalAdvance(Q(t.name)) + 2, nm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, Q(t.name));
    if (!layout_.clocksOff) {
      const int cw = nm.horizontalAdvance(Q(t.clock));
      p.drawText(QRect(width() - cw - 6, y, cw + 2, nm.height()), Qt::AlignLeft, Q(t.clock));
    }
    if (!corr && colour == toMove) {
      p.setPen(pal.color(QPalette::Dark));
      p.drawRect(QRect(QPoint(3, y - 3), QPoint(width() - 4, y + nm.height() + 2)));
    }
  }
}

// --- window messages ---

bool GameStatusWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_GAMECHANGED:
        OnGameEvent(static_cast<int>(m->wParam()), reinterpret_cast<GameRecord*>(m->lParam()));
        m->setResult(0);
        return true;
      case WM_QV_FLIPBOARD:
        Arrange();
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        if (m->lParam() == 0 && m->wParam() <= 1) {
          SetCompact(m->wParam() != 0);
          WindowLayoutCommand(12, kGameStatusSlot, static_cast<std::intptr_t>(m->wParam()));
          m->setResult(0);
        } else if (m->lParam() == 1 && m->wParam() != 0) {
          reinterpret_cast<int*>(m->wParam())[1] = StatusCompactHeight(layout_);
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
  e->ignore();
  if (closingDisabled_) return;
  ShowWindowSlot(kGameStatusSlot, kShowHide);
  hide();
}

void GameStatusWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  QWidget::mouseDoubleClickEvent(e);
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
  if (gWindow != nullptr) return 0;
  gWindow = new GameStatusWindow(parent);
  RegisterWindow(kGameStatusSlot, gWindow);
  return 0;
}

int DestroyGameStatusWindow(QWidget* window) {
  if (window == nullptr) return 0;
  if (window == gWindow) gWindow = nullptr;
  WindowLayoutCommand(1, kGameStatusSlot, 0);
  delete window;
  return 0;
}

GameStatusWindow* TheGameStatusWindow() {
  return gWindow;
}

void UpdateGameStatusClocks(bool force) {
  if (gWindow != nullptr) gWindow->UpdateClocks(force);
}

}  // namespace qv
