#include "board/panels/thinking_lines_window.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/window_table.h"
#include "board/panels/panel_holder.h"
#include "board/panels/panel_hooks.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "gui/util/desktop_utils.h"
#include "platform/qt/app_event.h"
#include "platform/qt/message_payloads.h"
#include "platform/text_encoding.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

PanelHolder<ThinkingLinesWindow> gThinking(kThinkingLinesSlot);

constexpr int kMargin = 5;
constexpr int kGap = 3;

EngineSlot& SlotOfRole(GameRecord* game, int role) {
  return role == kRoleWhite ? game->white : game->black;
}
int SideIndexOfRole(int role) {
  return role == kRoleWhite ? 0 : 1;
}
int RoleOfSide(int s) {
  return s == 0 ? kRoleWhite : kRoleBlack;
}

// Names are the program's UTF-8; move texts may carry the chess font's codes.
QString Q(const std::string& s) {
  return QString::fromStdString(FigurineTextUtf8(s));
}

// The columns of the two lists with their own widths, the variation last.
const std::vector<std::pair<const char*, int>> kLineColumns = {
    {"Time", 63}, {"Depth", 55}, {"Score", 65}, {"Positions", 110}, {"Moves", 200}};
const std::vector<std::pair<const char*, int>> kStatusColumns = {
    {"Time", 63},       {"Depth", 55},       {"Positions", 110},
    {"Moves Left", 90}, {"Total Moves", 95}, {"Current Moves", 200}};

// A heading's width on one line, and on two when it has a blank to break at
// ("Moves Left" over two lines): the widest of its words.
int HeadingWidth(const QFontMetrics& metrics, const QString& heading) {
  return metrics.horizontalAdvance(heading) + 12;
}
QString TwoLineHeading(const QString& heading) {
  QString text = heading;
  const qsizetype blank = text.indexOf(' ');
  if (blank >= 0) text[blank] = '\n';
  return text;
}
int TwoLineHeadingWidth(const QFontMetrics& metrics, const QString& heading) {
  int widest = 0;
  for (const QString& word : TwoLineHeading(heading).split('\n'))
    widest = std::max(widest, metrics.horizontalAdvance(word));
  return widest + 12;
}

// The columns share the list's width: while it is wide enough each keeps its
// own width and the last (the moves) takes the rest. A narrower list first
// gives every figure column its heading's width, keeps two fifths or more for
// the moves and shares what is left in proportion to what each column lacks
// of its own width. Where the headings on one line take too much of it, those
// of two words go over two lines (the header grows); only a list too narrow
// even for that shrinks every column in proportion (to 10 pixels at least).
// A column narrower than its heading on one line shows it on two.
void FitThinkingColumns(QTreeWidget* list,
                        const std::vector<std::pair<const char*, int>>& columns) {
  const int client = list->width() - 2 * list->frameWidth();
  if (client <= 0 || columns.empty()) return;
  const std::size_t last = columns.size() - 1;
  const QFontMetrics metrics(list->header()->font());
  std::vector<int> widths(columns.size());
  std::vector<int> oneLine(columns.size()), twoLines(columns.size());
  int own = 0, headings = 0, wrappedHeadings = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    oneLine[i] = HeadingWidth(metrics, columns[i].first);
    twoLines[i] = TwoLineHeadingWidth(metrics, columns[i].first);
    if (i == last) break;
    own += columns[i].second;
    headings += std::min(columns[i].second, oneLine[i]);
    wrappedHeadings += std::min(columns[i].second, twoLines[i]);
  }
  // With the headings on two lines the moves may have less: a quarter of the
  // list and their own heading's width.
  const int movesLeast = client * 2 / 5;
  const int wrappedMovesLeast = std::max(client / 4, twoLines[last]);
  if (client - own >= columns[last].second) {
    for (std::size_t i = 0; i < last; ++i)
      widths[i] = columns[i].second;
  } else if (client - headings >= movesLeast ||
             (wrappedHeadings < headings && client - wrappedHeadings >= wrappedMovesLeast)) {
    const bool wrap = client - headings < movesLeast;
    const std::vector<int>& least = wrap ? twoLines : oneLine;
    const int movesFloor = wrap ? wrappedMovesLeast : movesLeast;
    int lacking = 0, taken = 0;
    for (std::size_t i = 0; i < last; ++i) {
      widths[i] = std::min(columns[i].second, least[i]);
      taken += widths[i];
      lacking += columns[i].second - widths[i];
    }
    const int rest = client - taken;
    const int moves = std::min(
        rest, std::max(movesFloor, rest * columns[last].second / (columns[last].second + lacking)));
    const int spare = rest - moves;
    for (std::size_t i = 0; i < last && lacking > 0; ++i)
      widths[i] += spare * (columns[i].second - widths[i]) / lacking;
  } else {
    std::vector<ListViewColumn> table(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
      table[i] = ListViewColumn{1, 0, columns[i].second, static_cast<int>(i)};
    table.back().width = std::max(client - own, columns.back().second);
    FitColumnWidths(table, client, 0);
    for (std::size_t i = 0; i < last; ++i)
      widths[i] = table[i].width;
  }
  int used = 0;
  for (std::size_t i = 0; i < last; ++i)
    used += widths[i];
  widths[last] = std::max(10, client - used);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    list->header()->resizeSection(static_cast<int>(i), widths[i]);
    const QString heading = columns[i].first;
    const QString shown = widths[i] < oneLine[i] ? TwoLineHeading(heading) : heading;
    if (list->headerItem()->text(static_cast<int>(i)) != shown)
      list->headerItem()->setText(static_cast<int>(i), shown);
  }
}

QTreeWidget* MakeList(QWidget* parent, const std::vector<std::pair<const char*, int>>& columns) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setFocusPolicy(Qt::NoFocus);  // the lists only show; typing goes to the window
  list->setColumnCount(static_cast<int>(columns.size()));
  QStringList labels;
  for (const auto& c : columns)
    labels << c.first;
  list->setHeaderLabels(labels);
  for (size_t i = 0; i < columns.size(); ++i) {
    list->setColumnWidth(static_cast<int>(i), columns[i].second);
    if (i + 1 < columns.size())
      list->headerItem()->setTextAlignment(static_cast<int>(i), Qt::AlignRight);
  }
  list->header()->setStretchLastSection(true);
  // The columns are fitted to the list's width, to 10 pixels at the least.
  list->header()->setMinimumSectionSize(10);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  return list;
}

}  // namespace

ThinkingLinesWindow::ThinkingLinesWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Thinking Lines");
  for (int s = 0; s < 2; ++s) {
    headings_[s] = new QLabel(s == 0 ? "White:" : "Black:", this);
    lines_[s] = MakeList(this, kLineColumns);
    status_[s] = MakeList(this, kStatusColumns);
    compactLines_[s] = new QLabel(this);
    compactLines_[s]->hide();
  }
  splitter_ = new QFrame(this);
  splitter_->setFrameShape(QFrame::HLine);
  splitter_->setEnabled(false);
  timer_.setInterval(500);
  connect(&timer_, &QTimer::timeout, this, &ThinkingLinesWindow::Tick);
  resize(460, 300);
  gameEvents_ =
      SubscribeSlotWindow(kThinkingLinesSlot, this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

ThinkingLinesWindow::~ThinkingLinesWindow() {
  if (GameRecord* game = CurrentGame()) {
    SetEnginePost(&game->black, false);
    SetEnginePost(&game->white, false);
  }
  gThinking.Release(this);
}

bool ThinkingLinesWindow::SlotShown() const {
  if (GamePanelHooks().slotShown) return GamePanelHooks().slotShown(kThinkingLinesSlot);
  return IsWindowSlotShown(kThinkingLinesSlot);
}

int ThinkingLinesWindow::NotifyThinkingLine(const GameGuid& guid, int role) {
  if (GameByGuid(guid) == nullptr || !SlotShown()) return -1;
  linePending_[SideIndexOfRole(role)] = true;
  AddLineRow(role);
  return 0;
}

int ThinkingLinesWindow::NotifyEngineStats(const GameGuid&, int role) {
  if (!SlotShown()) return -1;
  statusPending_[SideIndexOfRole(role)] = true;
  return 0;
}

std::string ThinkingLinesWindow::MovesText(GameRecord* game, const EngineSlot& slot,
                                           const std::string& text, bool& unreadable) {
  unreadable = false;
  if (!IsOwnEngine(&slot)) return text;
  std::string read = text;
  const bool slotToMove = (slot.role == kRoleWhite) == (game->sideToMove == kWhite);
  if (slot.hintMove.text[0] != '\0' && !slotToMove)
    read = std::string(slot.hintMove.text) + " " + read;
  const std::vector<MoveRecord> moves =
      ParseMoveList(read, game->board, game->sideToMove, 63, false);
  if (moves.empty()) {
    unreadable = true;
    return {};
  }
  const int plyOffset = CurrentPly(game) + PlyIndexOfMove(game->startMoveNumber, kWhite);
  return MoveSequenceText(game->board, moves, 0, plyOffset, game->sideToMove, game->startSide,
                          NotationStyle(), true, true);
}

void ThinkingLinesWindow::AddLineRow(int role) {
  GameRecord* game = CurrentGame();
  const int s = SideIndexOfRole(role);
  if (game == nullptr || !linePending_[s]) return;
  const EngineSlot& slot = SlotOfRole(game, role);
  const ThinkingLine& line = slot.lastLine;
  if (line.time == 0 && line.ply != kBookMoveDepth && line.ply != kTablebaseMoveDepth) return;
  std::string moves;
  if (!line.pv.empty()) {
    bool unreadable = false;
    moves = MovesText(game, slot, line.pv, unreadable);
    if (unreadable) return;  // stays pending until a later line replaces it
    moves = ThinkingMovesText(moves);
  }
  const bool own = IsOwnEngine(&slot);
  ThinkingRow row{{ThinkingTimeCell(line.time), ThinkingDepthCell(line.ply, own),
                   ThinkingScoreCell(line.score, own), std::to_string(line.nodes), moves}};
  const bool toWhite = router_.RouteToWhite(role == kRoleWhite, std::atof(row.cells[2].c_str()));
  const int target = toWhite ? 0 : 1;
  compactLines_[target]->setText(
      Q(CompactLineText(slot.name, target == 0, slot.hiddenName != 0, moves)));
  rows_[s].AddLine(std::move(row));
  ShowRows(s);
  linePending_[s] = false;
}

void ThinkingLinesWindow::AddSeparator(int role) {
  const int s = SideIndexOfRole(role);
  if (rows_[s].AddSeparator()) ShowRows(s);
}

void ThinkingLinesWindow::ShowRows(int s) {
  QTreeWidget* list = lines_[s];
  list->clear();
  for (const ThinkingRow& row : rows_[s].Rows()) {
    auto* item = new QTreeWidgetItem(list);
    for (int c = 0; c < 5; ++c) {
      item->setText(c, Q(row.cells[c]));
      if (c < 4) item->setTextAlignment(c, Qt::AlignRight);
    }
  }
}

void ThinkingLinesWindow::UpdateStatusRow(int role) {
  GameRecord* game = CurrentGame();
  const int s = SideIndexOfRole(role);
  if (game == nullptr || !statusPending_[s]) return;
  const EngineSlot& slot = SlotOfRole(game, role);
  const EngineStats& st = slot.lastStats;
  if (st.time == 0) return;
  const bool own = IsOwnEngine(&slot);
  std::string current = st.moveText;
  if (own) {
    bool unreadable = false;
    current = MovesText(game, slot, CutBeforeNull(st.moveText), unreadable);
    if (unreadable) current = "----";
  }
  const std::string cells[6] = {ThinkingTimeCell(st.time),     ThinkingDepthCell(st.ply, own),
                                std::to_string(st.nodes),      std::to_string(st.movesLeft),
                                std::to_string(st.totalMoves), current};
  QTreeWidget* list = status_[s];
  QTreeWidgetItem* item =
      list->topLevelItemCount() > 0 ? list->topLevelItem(0) : new QTreeWidgetItem(list);
  for (int c = 0; c < 6; ++c) {
    item->setText(c, Q(cells[c]));
    if (c < 5) item->setTextAlignment(c, Qt::AlignRight);
  }
  statusPending_[s] = false;
}

std::string ThinkingLinesWindow::StatusCell(int s, int column) const {
  if (status_[s]->topLevelItemCount() == 0) return {};
  return status_[s]->topLevelItem(0)->text(column).toStdString();
}

std::string ThinkingLinesWindow::HeadingText(int s) const {
  return headings_[s]->text().toStdString();
}

std::string ThinkingLinesWindow::CompactText(int s) const {
  return compactLines_[s]->text().toStdString();
}

bool ThinkingLinesWindow::ListsShown(int s) const {
  return !lines_[s]->isHidden();
}

void ThinkingLinesWindow::Tick() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || !SlotShown()) return;
  const bool request = ++ticks_ % 3 == 0;
  for (int s = 0; s < 2; ++s) {
    EngineSlot& slot = SlotOfRole(game, RoleOfSide(s));
    if (slot.kind != kEnginePlayer) continue;
    AddLineRow(RoleOfSide(s));
    UpdateStatusRow(RoleOfSide(s));
    if (request) SendSlotStatusRequest(&slot);
  }
}

void ThinkingLinesWindow::Clear() {
  for (int s = 0; s < 2; ++s) {
    rows_[s].Clear();
    lines_[s]->clear();
    status_[s]->clear();
  }
  router_.Reset();
  SetCompactLabels();
}

void ThinkingLinesWindow::SetCompactLabels() {
  GameRecord* game = CurrentGame();
  for (int s = 0; s < 2; ++s) {
    if (game == nullptr) {
      compactLines_[s]->clear();
      continue;
    }
    const EngineSlot& slot = SlotOfRole(game, RoleOfSide(s));
    compactLines_[s]->setText(Q(CompactLineLabel(slot.name, s == 0, slot.hiddenName != 0)));
  }
}

void ThinkingLinesWindow::ApplyShowState(GameRecord* game, bool show, bool clear) {
  if (game == nullptr) return;
  bool anyShown = false;
  for (int s = 0; s < 2; ++s) {
    EngineSlot& slot = SlotOfRole(game, RoleOfSide(s));
    headings_[s]->setText(Q(CompactLineLabel(slot.name, s == 0, slot.hiddenName != 0)));
    engineSide_[s] = slot.kind == kEnginePlayer;
    const bool lists = engineSide_[s] && show && !compact_;
    lines_[s]->setVisible(lists);
    status_[s]->setVisible(lists);
    if (!engineSide_[s]) continue;
    if (show) {
      anyShown = true;
      SetEnginePost(&slot, true);
    } else {
      if (clear) {
        rows_[s].Clear();
        lines_[s]->clear();
      }
      SetEnginePost(&slot, false);
    }
  }
  UpdateMinimumSize();
  if (!compact_) {
    LayoutNormal();
    SyncPageRows();
  }
  if (anyShown)
    timer_.start();
  else
    timer_.stop();
  if (compact_)
    ArrangeCompactLines();
  else
    SetCompactLabels();
}

void ThinkingLinesWindow::OnGameEvent(GameEvent code, GameRecord* game) {
  if (!SlotShown()) return;
  if (code == kEventJumpBegins) {
    jumpInProgress_ = true;
    return;
  }
  if (code == kEventJumpEnded) {
    jumpInProgress_ = false;
    Clear();
    return;
  }
  if (jumpInProgress_) return;
  switch (code) {
    case kEventGameReplaced:
      AddSeparator(kRoleWhite);
      AddSeparator(kRoleBlack);
      linePending_ = {};
      statusPending_ = {};
      ApplyShowState(game != nullptr ? game : CurrentGame(), true, true);
      if (compact_) ArrangeCompactLines();
      break;
    case kEventMovePlayed:
    case kEventUserMovePlayed:
    case kEventMoveForward:
      AddSeparator(kRoleWhite);
      AddSeparator(kRoleBlack);
      linePending_ = {};
      break;
    case kEventMoveTakenBack:
      Clear();
      break;
    default:
      break;
  }
}

std::string ThinkingLinesWindow::CopyLines(int sideIndex) {
  if (sideIndex < 0 || sideIndex > 1) return {};
  const std::string text = ThinkingLinesCopyText(rows_[sideIndex].Rows());
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(text));
  return text;
}

void ThinkingLinesWindow::SyncPageRows() {
  for (int s = 0; s < 2; ++s) {
    const int rowHeight = std::max(1, lines_[s]->fontMetrics().height() + 2);
    const int viewport = lines_[s]->height() - lines_[s]->header()->sizeHint().height() - 4;
    rows_[s].SetPageRows(std::max(1, viewport / rowHeight));
    ShowRows(s);
  }
}

void ThinkingLinesWindow::LayoutNormal() {
  const int w = width(), h = height();
  // The status lists' headings may take two lines at this width: fit their
  // columns before their height is known.
  for (QTreeWidget* status : status_) {
    status->resize(w - 2 * kMargin, status->height());
    FitThinkingColumns(status, kStatusColumns);
  }
  const int headingHeight = headings_[0]->sizeHint().height();
  const int statusHeight =
      status_[0]->header()->sizeHint().height() + status_[0]->fontMetrics().height() + 10;
  const int n = std::max(1, static_cast<int>(engineSide_[0]) + static_cast<int>(engineSide_[1]));
  const int listHeight =
      std::max(20, (h - kGap - 2 * headingHeight - 4 - n * (statusHeight + headingHeight)) / n);
  int y = kGap;
  for (int s = 0; s < 2; ++s) {
    if (s == 1) {
      splitter_->setGeometry(0, y, w, 4);
      y += 7;
    }
    headings_[s]->setGeometry(kMargin, y, w - 2 * kMargin, headingHeight);
    y += headingHeight;
    if (engineSide_[s]) {
      lines_[s]->setGeometry(kMargin, y, w - 2 * kMargin, listHeight);
      FitThinkingColumns(lines_[s], kLineColumns);
      y += listHeight + 1;
      status_[s]->setGeometry(kMargin, y, w - 2 * kMargin, statusHeight);
      FitThinkingColumns(status_[s], kStatusColumns);
      y += statusHeight + kGap;
    }
  }
}

void ThinkingLinesWindow::ArrangeCompactLines() {
  int y = 0;
  for (int s = 0; s < 2; ++s) {
    if (!engineSide_[s]) {
      compactLines_[s]->hide();
      continue;
    }
    const int h = compactLines_[s]->sizeHint().height();
    compactLines_[s]->setGeometry(0, y, width(), h);
    compactLines_[s]->show();
    y += h;
  }
  if (y > 0) resize(width(), y);
  router_.Reset();
  SetCompactLabels();
}

void ThinkingLinesWindow::SetCompact(bool compact) {
  compact_ = compact;
  for (int s = 0; s < 2; ++s) {
    headings_[s]->setVisible(!compact);
    const bool lists = !compact && engineSide_[s];
    lines_[s]->setVisible(lists);
    status_[s]->setVisible(lists);
    compactLines_[s]->setVisible(compact && engineSide_[s]);
  }
  splitter_->setVisible(!compact);
  UpdateMinimumSize();
  if (compact)
    ArrangeCompactLines();
  else
    LayoutNormal();
  WindowLayoutCommand(kLayoutWriteValue, kThinkingLinesSlot, compact ? 1 : 0);
}

void ThinkingLinesWindow::resizeEvent(QResizeEvent*) {
  if (compact_) {
    for (QLabel* l : compactLines_)
      l->resize(width(), l->height());
    // The layout keeps the height of the normal form.
    StoreToolWindowPlace(kThinkingLinesSlot, this, false);
    return;
  }
  LayoutNormal();
  SyncPageRows();
  StoreToolWindowPlace(kThinkingLinesSlot, this, true);
}

void ThinkingLinesWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kThinkingLinesSlot, this, false);
}

void ThinkingLinesWindow::keyPressEvent(QKeyEvent* e) {
  if (!ForwardTypedKey(e)) QWidget::keyPressEvent(e);
}

int ThinkingLinesWindow::CompactHeight() const {
  int height = 0;
  for (int s = 0; s < 2; ++s)
    if (engineSide_[s]) height += compactLines_[s]->sizeHint().height();
  return height;
}

void ThinkingLinesWindow::UpdateMinimumSize() {
  // Room for both headings and a line of each list; never below 240 pixels.
  const QFontMetrics fm(lines_[0]->font());
  const int lineHeight = fm.height() + fm.leading();
  const int headingHeight = headings_[0]->sizeHint().height();
  int widest = 5;
  int minHeight = 3;
  if (CurrentGame() != nullptr) {
    for (QLabel* heading : headings_)
      widest = std::max(widest, heading->sizeHint().width() + 10);
    minHeight = 3 + 2 * (3 + headingHeight + lineHeight);
  }
  if (compact_) {
    // The compact lines fix the height.
    setMinimumSize(5 + widest, CompactHeight());
    setMaximumHeight(CompactHeight());
  } else {
    setMaximumHeight(QWIDGETSIZE_MAX);
    setMinimumSize(5 + widest, std::max(minHeight, 240));
  }
}

void ThinkingLinesWindow::closeEvent(QCloseEvent* e) {
  // Closing only hides the window, and the Windows menu shows it hidden. A
  // close that finds the window hidden already (the owner closing, a window
  // hidden while a dialog is up) leaves it hidden.
  e->ignore();
  HideClosedToolWindow(this, kThinkingLinesSlot, kCommandThinkingLines);
}

void ThinkingLinesWindow::contextMenuEvent(QContextMenuEvent* e) {
  QWidget* main = WindowBySlot(kMainFrameSlot);
  QMenu menu(this);
  auto add = [&](const char* text, int command) {
    QAction* a = menu.addAction(text);
    connect(a, &QAction::triggered, this, [main, command, this] {
      if (command == kCommandCopyWhiteLines || command == kCommandCopyBlackLines)
        CopyLines(command - kCommandCopyWhiteLines);
      else if (main != nullptr)
        PostCommand(main, command);
    });
    return a;
  };
  add("Quick Hint", kCommandQuickHint);
  QAction* advice = add("Natural Language Advice", kCommandAdvice);
  advice->setCheckable(true);
  advice->setChecked(IsWindowSlotShown(kAdviceSlot));
  add("Auto-Annotate/Analyze", kCommandGameAnalysis);
  for (int s = 0; s < 2; ++s) {
    QTreeWidget* list = lines_[s];
    if (list->isVisible() && list->geometry().contains(e->pos())) {
      add("Copy Contents", kCommandCopyWhiteLines + s);
      break;
    }
  }
  add("Help", 40);
  menu.exec(e->globalPos());
}

bool ThinkingLinesWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_COPYLINES:
        CopyLines(static_cast<int>(m->wParam()));
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        if (m->lParam() == 0 && m->wParam() <= 1) {
          SetCompact(m->wParam() != 0);
          m->setResult(0);
        } else if (LayoutSizeRequest* size = LayoutSizeRequestOf(*m)) {
          (*size)[1] = CompactHeight();
          m->setResult(CurrentGame() != nullptr ? 1 : 0);
        } else {
          m->setResult(compact_ ? 1 : 0);
        }
        return true;
      default:
        break;
    }
  }
  if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
    const bool r = QWidget::event(e);
    ApplyShowState(CurrentGame(), e->type() == QEvent::Show, false);
    return r;
  }
  return QWidget::event(e);
}

int ShowThinkingLines(QWidget* parent) {
  gThinking.Show(parent);
  return 0;
}

int DestroyThinkingLines(QWidget* window) {
  return gThinking.Destroy(window);
}

ThinkingLinesWindow* TheThinkingLinesWindow() {
  return gThinking.Get();
}

}  // namespace qv
