#include "mentor/ui/windows/mentor_lines_window.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/thinking_format.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "platform/qt/app_event.h"
#include "platform/qt/message_payloads.h"
#include "platform/text_encoding.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

MentorLinesWindow* gMentorLines = nullptr;

constexpr const char* kSeparator = "----";
// The most moves read from a line.
constexpr int kLineMoves = 63;
// Scores from here on are mates.
constexpr int kMateScore = 9100;
// The mate scores count down from here, two a move.
constexpr int kMateBase = 10001;
// XBoard engines give a mate in n moves as 100000 + n.
constexpr int kXboardMate = 100000;
constexpr int kXboardMateMoves = 450;

std::string Printf(const char* format, int a, int b = 0) {
  char text[48];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

QString Q(const std::string& s) {
  return QString::fromStdString(FigurineTextUtf8(s));
}

bool SameFirstMove(const MoveRecord& a, const MoveRecord& b) {
  return a.flags == b.flags && a.to == b.to && a.from == b.from;
}

// Deeper lines first; of two lines as deep, the one better for the side to move.
bool Precedes(const MentorLineRow& a, const MentorLineRow& b, int side) {
  if (a.separator != b.separator) return b.separator;
  if (a.depth != b.depth) return a.depth > b.depth;
  return side == kWhite ? a.score > b.score : a.score < b.score;
}

struct Column {
  int text;
  const char* fallback;
  int width;
};
constexpr Column kLineColumns[] = {{2204, "Time", 63},
                                   {2205, "Depth", 55},
                                   {2206, "Score", 65},
                                   {2209, "Positions", 110},
                                   {2208, "Moves", 200}};
constexpr Column kStatsColumns[] = {{2204, "Time", 63},        {2205, "Depth", 55},
                                    {2209, "Positions", 110},  {2210, "Moves Left", 90},
                                    {2211, "Total Moves", 95}, {2212, "Current Moves", 200}};

template <std::size_t N>
QTreeWidget* MakeList(QWidget* parent, const Column (&columns)[N]) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setColumnCount(static_cast<int>(N));
  QStringList labels;
  for (const Column& c : columns)
    labels << Q(Text(c.text, c.fallback));
  list->setHeaderLabels(labels);
  for (std::size_t i = 0; i < N; ++i) {
    list->setColumnWidth(static_cast<int>(i), columns[i].width);
    if (i + 1 < N) list->headerItem()->setTextAlignment(static_cast<int>(i), Qt::AlignRight);
  }
  // The headers may be dragged; the last column takes the rest of the width.
  list->header()->setSectionsMovable(true);
  list->header()->setStretchLastSection(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

void SetRow(QTreeWidgetItem* item, const std::string* cells, int count) {
  for (int c = 0; c < count; ++c) {
    item->setText(c, Q(cells[c]));
    if (c + 1 < count) item->setTextAlignment(c, Qt::AlignRight);
  }
}

bool SlotShown() {
  if (GamePanelHooks().slotShown) return GamePanelHooks().slotShown(kMentorLinesSlot);
  return IsWindowSlotShown(kMentorLinesSlot);
}

// The moves of a line read from the game's position, numbered on from the
// game's move numbers; empty when not even the first move reads.
std::string LineMovesText(GameRecord* game, const std::vector<MoveRecord>& moves) {
  if (moves.empty()) return {};
  const int plyOffset = CurrentPly(game) + PlyIndexOfMove(game->startMoveNumber, kWhite);
  const std::string text = MoveSequenceText(game->board, moves, 0, plyOffset, game->sideToMove,
                                            game->startSide, NotationStyle(), true, true);
  return text.substr(0, text.find('\r'));
}

}  // namespace

// --- cells ---

std::string MentorTimeText(int centiseconds) {
  return ThinkingTimeCell(centiseconds);
}

std::string MentorDepthText(int value, bool plain) {
  if (plain) return std::to_string(value);
  return Printf("%d/%d", value % 1000, value / 1000);
}

std::string MentorScoreText(int score) {
  if (score >= -99 && score <= -1) return Printf("-0.%02d", std::abs(score % 100));
  // Another engine's scores may lie beyond the mates our engine counts: they
  // are shown as pawns, never as a mate in less than one move.
  if (std::abs(score) < kMateScore || std::abs(score) > kMateBase) {
    // Truncated toward zero: -150 is "-1.50".
    return Printf("%d.%02d", score / 100, std::abs(score % 100));
  }
  return std::string(score < 0 ? "-" : "") + Printf("Mate%02d", (kMateBase - std::abs(score)) / 2);
}

int MentorScoreValue(int score) {
  const int magnitude = std::abs(score);
  if (magnitude <= kXboardMate || magnitude > kXboardMate + kXboardMateMoves) return score;
  const int value = kMateBase - 2 * (magnitude - kXboardMate);
  return score < 0 ? -value : value;
}

// --- the table ---

bool MentorLinesTable::AddLine(MentorLineRow row, int lines, int sideToMove) {
  row.separator = false;
  if (lines < 1) {
    while (!rows_.empty() && static_cast<int>(rows_.size()) >= pageRows_)
      rows_.erase(rows_.begin());
  } else {
    const auto same = std::find_if(rows_.begin(), rows_.end(), [&](const MentorLineRow& r) {
      return !r.separator && SameFirstMove(r.firstMove, row.firstMove);
    });
    if (same != rows_.end()) rows_.erase(same);
  }
  // The best line compares the scores themselves: a mate's text does not read
  // as a number, and a mate outranks any count of pawns.
  const bool best =
      !best_ || (sideToMove == kWhite ? row.score > best_->score : row.score < best_->score);
  if (best) best_ = row;
  rows_.push_back(std::move(row));
  if (lines < 2) {
    separatorLast_ = false;
    return best;
  }
  std::stable_sort(rows_.begin(), rows_.end(), [sideToMove](const auto& a, const auto& b) {
    return Precedes(a, b, sideToMove);
  });
  if (static_cast<int>(rows_.size()) > lines) rows_.resize(static_cast<std::size_t>(lines));
  return best;
}

bool MentorLinesTable::AddSeparator() {
  if (separatorLast_) return false;
  while (!rows_.empty() && static_cast<int>(rows_.size()) >= pageRows_)
    rows_.erase(rows_.begin());
  MentorLineRow row;
  for (std::string& cell : row.cells)
    cell = kSeparator;
  row.separator = true;
  rows_.push_back(std::move(row));
  separatorLast_ = true;
  return true;
}

void MentorLinesTable::Clear() {
  rows_.clear();
  best_.reset();
  separatorLast_ = false;
}

std::string MentorLinesCopyText(const std::vector<MentorLineRow>& rows) {
  std::string out = Text(1062, "Time\tDepth\tScore\tPositions\tMoves\r\n");
  for (const MentorLineRow& row : rows) {
    for (int c = 0; c < 4; ++c) {
      out += row.cells[c];
      out += '\t';
      if (c == 3 && row.cells[3].size() < 8) out += '\t';
    }
    // A long Moves cell goes on under the Moves column: each piece ends at
    // the first blank from its 31st character on.
    std::string_view rest = row.cells[4];
    while (rest.size() > 35) {
      const std::size_t blank = rest.find(' ', 30);
      if (blank == std::string_view::npos) break;
      out.append(rest.substr(0, blank));
      out += "\r\n\t\t\t\t\t";
      rest.remove_prefix(blank + 1);
    }
    out.append(rest);
    out += "\r\n";
  }
  return out;
}

// --- the window ---

MentorLinesWindow::MentorLinesWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Mentor Lines");
  showLabel_ = new QLabel("Show", this);
  count_ = new QSpinBox(this);
  count_->setRange(1, 50);
  count_->setValue(std::clamp(MaxBestLinesSetting(), 1, 50));
  bestLabel_ = new QLabel("Best Moves", this);
  lines_ = MakeList(this, kLineColumns);
  stats_ = MakeList(this, kStatsColumns);
  stats_->setSelectionMode(QAbstractItemView::NoSelection);
  bestLine_ = new QLabel(this);
  bestLine_->installEventFilter(this);
  bestLine_->hide();
  setFocusProxy(count_);
  connect(count_, &QSpinBox::valueChanged, this, [this](int value) {
    if (!settingCount_) SetLineCount(value);
  });
  connect(lines_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item, int) { ActivateRow(lines_->indexOfTopLevelItem(item)); });
  // The mentor sends its statistics when asked, as the Thinking Lines'
  // engines are asked: every second and a half.
  statsTimer_.setInterval(1500);
  connect(&statsTimer_, &QTimer::timeout, this, [] {
    GameRecord* game = CurrentGame();
    if (game != nullptr && SlotShown()) SendSlotStatusRequest(&game->mentor);
  });
  setMinimumSize(420, 130);
  resize(520, 220);
  gameEvents_ = SubscribeSlotWindow(kMentorLinesSlot, this,
                                    [this](GameRecord*, GameEvent event) { OnGameEvent(event); });
}

MentorLinesWindow::~MentorLinesWindow() {
  if (gMentorLines == this) gMentorLines = nullptr;
}

bool MentorLinesWindow::Accepting() const {
  return SlotShown() && CurrentGame() != nullptr && !frozen_;
}

void MentorLinesWindow::AddMentorLine() {
  if (!Accepting()) return;
  GameRecord* game = CurrentGame();
  const ThinkingLine& line = game->mentor.lastLine;
  const std::vector<MoveRecord> moves =
      ParseMoveList(line.pv, game->board, game->sideToMove, kLineMoves, false);
  if (moves.empty()) return;
  MentorLineRow row;
  row.cells[0] = MentorTimeText(line.time);
  row.cells[1] = MentorDepthText(line.ply);
  row.score = MentorScoreValue(line.score);
  row.cells[2] = MentorScoreText(row.score);
  row.cells[3] = std::to_string(line.nodes);
  row.cells[4] = LineMovesText(game, moves);
  row.depth = line.ply;
  row.firstMove = moves.front();
  if (table_.AddLine(std::move(row), MaxBestLinesSetting(), game->sideToMove))
    bestLine_->setText(Q(table_.Best()->cells[4]));
  ShowRows();
}

void MentorLinesWindow::UpdateMentorStats() {
  if (!Accepting()) return;
  GameRecord* game = CurrentGame();
  const EngineSlot& mentor = game->mentor;
  const EngineStats& stats = mentor.lastStats;
  if (stats.time == 0) return;
  const bool own = IsOwnEngine(&mentor);
  std::string current = stats.moveText;
  if (own) {
    std::string text = stats.moveText;
    if (mentor.hintMove.text[0] != '\0') text = std::string(mentor.hintMove.text) + " " + text;
    const std::vector<MoveRecord> moves =
        ParseMoveList(CutBeforeNull(text), game->board, game->sideToMove, kLineMoves, false);
    current = moves.empty() ? kSeparator : LineMovesText(game, moves);
  }
  const std::string cells[6] = {MentorTimeText(stats.time),       MentorDepthText(stats.ply, !own),
                                std::to_string(stats.nodes),      std::to_string(stats.movesLeft),
                                std::to_string(stats.totalMoves), current};
  QTreeWidgetItem* item =
      stats_->topLevelItemCount() > 0 ? stats_->topLevelItem(0) : new QTreeWidgetItem(stats_);
  SetRow(item, cells, 6);
}

void MentorLinesWindow::ClearMentorLines() {
  table_.Clear();
  lines_->clear();
  stats_->clear();
  bestLine_->clear();
}

void MentorLinesWindow::ShowRows() {
  lines_->clear();
  for (const MentorLineRow& row : table_.Rows())
    SetRow(new QTreeWidgetItem(lines_), row.cells, 5);
}

std::string MentorLinesWindow::StatsCell(int column) const {
  if (stats_->topLevelItemCount() == 0) return {};
  return stats_->topLevelItem(0)->text(column).toStdString();
}

std::string MentorLinesWindow::BestLineText() const {
  return bestLine_->text().toStdString();
}

void MentorLinesWindow::OnGameEvent(GameEvent code) {
  if (!SlotShown()) return;
  switch (code) {
    case kEventGameStateChanged:
      ClearMentorLines();
      return;
    case kEventJumpBegins:
      frozen_ = true;
      break;
    case kEventJumpEnded:
      frozen_ = false;
      break;
    default:
      break;
  }
  GameRecord* game = CurrentGame();
  if (frozen_ || game == nullptr) return;
  switch (code) {
    case kEventGameReplaced:
      ResetLineCountBox();
      StartLines(game, MaxBestLinesSetting());
      StripCaption();
      ClearMentorLines();
      break;
    case kEventMoveTakenBack:
    case kEventJumpEnded:
      ClearMentorLines();
      break;
    case kEventMovePlayed:
    case kEventUserMovePlayed:
    case kEventMoveForward:
      // With one line the list is a running log, move after move.
      if (MaxBestLinesSetting() < 2) {
        if (table_.AddSeparator()) ShowRows();
      } else {
        ClearMentorLines();
      }
      break;
    default:
      break;
  }
}

void MentorLinesWindow::StartLines(GameRecord* game, int lines) {
  // The request the window made before is given back before the next, to
  // the game it was made for.
  StopLines();
  linesOn_ = SetMentorLines(game, lines) != 0;
  if (linesOn_) linesGame_ = game->guid;
}

void MentorLinesWindow::StopLines() {
  if (!linesOn_) return;
  linesOn_ = false;
  if (GameRecord* game = GameByGuid(linesGame_)) StopMentorLines(game);
}

void MentorLinesWindow::OnShown(bool shown) {
  // The mentor's lines last as long as the window is seen.
  if (!shown) {
    statsTimer_.stop();
    StopLines();
    return;
  }
  statsTimer_.start();
  GameRecord* game = CurrentGame();
  if (game == nullptr || linesOn_) return;
  StartLines(game, MaxBestLinesSetting());
  StripCaption();
  ResetLineCountBox();
}

void MentorLinesWindow::ResetLineCountBox() {
  settingCount_ = true;
  count_->setRange(1, 50);
  count_->setValue(std::clamp(MaxBestLinesSetting(), 1, 50));
  settingCount_ = false;
}

void MentorLinesWindow::SetLineCount(int lines) {
  ClearMentorLines();
  SetMaxBestLinesSetting(lines);
  LayOut();
  GameRecord* game = CurrentGame();
  if (game != nullptr) StartLines(game, lines);
}

void MentorLinesWindow::StripCaption() {
  // A caption with the engine's name in brackets loses it (and the blank before).
  QString caption = windowTitle().left(128);
  const qsizetype bracket = caption.indexOf('(');
  if (bracket < 0) return;
  caption.truncate(std::max<qsizetype>(0, bracket - 1));
  setWindowTitle(caption);
}

void MentorLinesWindow::ActivateRow(int row) {
  GameRecord* game = CurrentGame();
  if (game == nullptr || row < 0 || row >= static_cast<int>(table_.Rows().size())) return;
  const EngineSlot* toMove = SideToMoveSlot(game);
  if (toMove == nullptr || toMove->kind != kHumanPlayer) return;
  const MentorLineRow& line = table_.Rows()[static_cast<std::size_t>(row)];
  if (!line.separator) PlayMove(line.firstMove);
}

void MentorLinesWindow::PlayBestLine() {
  if (CurrentGame() != nullptr && table_.Best()) PlayMove(table_.Best()->firstMove);
}

void MentorLinesWindow::PlayMove(const MoveRecord& first) {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return;
  // A fresh move from the line's squares: no text, time, hash or evaluation
  // of the mentor's copy goes into the game.
  MoveRecord move;
  move.from = first.from;
  move.to = first.to;
  move.flags = first.flags;
  move.tag = -1;
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  if (move.flags == kMoveNotFound) return;
  SubmitMove(game, &move, true, false);
}

std::string MentorLinesWindow::CopyContents() {
  const std::string text = MentorLinesCopyText(table_.Rows());
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(text));
  return text;
}

void MentorLinesWindow::SetCompact(bool compact) {
  compact_ = compact;
  showLabel_->setVisible(!compact);
  count_->setVisible(!compact);
  bestLabel_->setVisible(!compact);
  lines_->setVisible(!compact);
  stats_->setVisible(!compact);
  bestLine_->setVisible(compact);
  LayOut();
  WindowLayoutCommand(kLayoutWriteValue, kMentorLinesSlot, compact ? 1 : 0);
}

void MentorLinesWindow::LayOut() {
  const int w = width(), h = height();
  if (compact_) {
    bestLine_->setGeometry(0, 0, w, std::max(bestLine_->sizeHint().height(), 1));
    return;
  }
  const int spinHeight = count_->sizeHint().height();
  int x = 4;
  showLabel_->setGeometry(x, 5, showLabel_->sizeHint().width(), spinHeight);
  x += showLabel_->sizeHint().width() + 6;
  count_->setGeometry(x, 5, count_->sizeHint().width(), spinHeight);
  x += count_->sizeHint().width() + 6;
  bestLabel_->setGeometry(x, 5, bestLabel_->sizeHint().width(), spinHeight);
  lines_->setGeometry(0, spinHeight + 10, w, std::max(20, h - (spinHeight + 50)));
  stats_->setGeometry(0, h - 40, w, 40);
  SyncPageRows();
}

void MentorLinesWindow::SyncPageRows() {
  const int rowHeight = std::max(1, lines_->fontMetrics().height() + 2);
  const int viewport = lines_->height() - lines_->header()->sizeHint().height() - 4;
  table_.SetPageRows(std::max(1, viewport / rowHeight));
}

void MentorLinesWindow::resizeEvent(QResizeEvent*) {
  LayOut();
  StoreToolWindowPlace(kMentorLinesSlot, this, !compact_);
}

void MentorLinesWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kMentorLinesSlot, this, false);
}

void MentorLinesWindow::focusInEvent(QFocusEvent*) {
  count_->setFocus();
}

void MentorLinesWindow::closeEvent(QCloseEvent* e) {
  // The close box hides the window and takes the check off its command.
  e->ignore();
  HideClosedToolWindow(this, kMentorLinesSlot, kCommandMentorLines);
}

void MentorLinesWindow::contextMenuEvent(QContextMenuEvent* e) {
  QWidget* main = WindowBySlot(kMainFrameSlot);
  QMenu menu(this);
  auto add = [&](QMenu* to, int text, const char* fallback, int command) {
    QAction* action = to->addAction(Q(Text(text, fallback)));
    connect(action, &QAction::triggered, this, [this, main, command] {
      if (command == kCommandCopyMentorLines)
        CopyContents();
      else if (main != nullptr)
        PostCommand(main, command);
    });
    return action;
  };
  QMenu* notation = menu.addMenu(Q(Text(2118, "Notation")));
  static constexpr struct {
    int text;
    const char* fallback;
    int command;
    int style;
  } kStyles[] = {{2112, "Coordinate", kCommandNotationCoordinate, 3},
                 {2113, "Algebraic", kCommandNotationAlgebraic, 0},
                 {2114, "Long Algebraic", kCommandNotationLongAlgebraic, 4},
                 {2115, "Figurine Algebraic", kCommandNotationFigurine, 2},
                 {2116, "Descriptive", kCommandNotationDescriptive, 1},
                 {2117, "International", kCommandNotationInternational, 5}};
  for (const auto& s : kStyles) {
    QAction* action = add(notation, s.text, s.fallback, s.command);
    action->setCheckable(true);
    action->setChecked(NotationStyle() == s.style);
  }
  if (CurrentRoomId() != kRoomLibrary) {
    add(&menu, 2106, "Quick Hint", kCommandQuickHint);
    QAction* advice = add(&menu, 2107, "Natural Language Advice", kCommandAdvice);
    advice->setCheckable(true);
    advice->setChecked(WindowBySlot(kAdviceSlot) != nullptr);
    add(&menu, 2105, "Auto-Annotate/Analyze", kCommandGameAnalysis);
  }
  add(&menu, 2174, "Copy Contents", kCommandCopyMentorLines);
  add(&menu, 2100, "Help", 40);
  menu.exec(e->globalPos());
}

bool MentorLinesWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_COPYMENTORLINES:
        CopyContents();
        m->setResult(0);
        return true;
      case WM_QV_DISPLAYCHANGED:
        OnShown(SlotShown());
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        if (m->lParam() == 0 && m->wParam() <= 1) {
          SetCompact(m->wParam() != 0);
          m->setResult(0);
        } else if (LayoutSizeRequest* size = LayoutSizeRequestOf(*m)) {
          (*size)[1] = bestLine_->sizeHint().height();
          m->setResult(1);
        } else {
          m->setResult(compact_ ? 1 : 0);
        }
        return true;
      default:
        break;
    }
  }
  if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
    const bool handled = QWidget::event(e);
    OnShown(e->type() == QEvent::Show);
    return handled;
  }
  return QWidget::event(e);
}

bool MentorLinesWindow::eventFilter(QObject* watched, QEvent* e) {
  // A click on the best line's text plays its first move.
  if (watched == bestLine_ && e->type() == QEvent::MouseButtonRelease) {
    PlayBestLine();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// --- the program's one window ---

MentorLinesWindow* CreateMentorLinesWindow(QWidget* owner) {
  if (gMentorLines != nullptr) return gMentorLines;
  gMentorLines = new MentorLinesWindow(owner);
  RegisterWindow(kMentorLinesSlot, gMentorLines);
  return gMentorLines;
}

void DestroyMentorLinesWindow(MentorLinesWindow* window) {
  if (window == nullptr) return;
  if (WindowBySlot(kMentorLinesSlot) == window)
    WindowLayoutCommand(kLayoutForgetWindow, kMentorLinesSlot, 0);
  delete window;
}

MentorLinesWindow* TheMentorLinesWindow() {
  return gMentorLines;
}

void InstallMentorLinesWindow() {
  // Every line and statistics record of the mentor reaches the window,
  // whatever task it runs, while the game is the one the window shows.
  MentorServices& mentor = TheMentorServices();
  mentor.clearMentorLines = [](GameRecord*) {
    if (MentorLinesWindow* window = TheMentorLinesWindow()) window->ClearMentorLines();
  };
  mentor.addMentorLine = [](GameRecord* game) {
    if (MentorLinesWindow* window = TheMentorLinesWindow(); window && game == CurrentGame())
      window->AddMentorLine();
  };
  mentor.updateMentorStats = [](GameRecord* game) {
    if (MentorLinesWindow* window = TheMentorLinesWindow(); window && game == CurrentGame())
      window->UpdateMentorStats();
  };
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateMentorLinesWindow(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    DestroyMentorLinesWindow(TheMentorLinesWindow());
    if (destroy) destroy();
  };
}

}  // namespace qv
