#include "mentor/ui/coach/coach_report.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/panels/panel_hooks.h"
#include "drills/tablebase_value.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/submit_move.h"
#include "mentor/commentary/explanations.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

CoachReport* gReport = nullptr;

constexpr int kNoMove = 0xFFFF;
constexpr int kPermissionWord = 1000;
// A script, a drill, a curriculum drill or a lesson plays the game: the
// report has nothing to teach there.
constexpr std::uint32_t kNotReported =
    kScriptedGame | kDrillGame | kCurriculumDrillGame | kLessonPlayerGame;
constexpr int kMoveIndexRole = Qt::UserRole;

// The database page's column widths, shared by every such page: each page
// starts with them and leaves its own behind.
int gColumnWidths[3] = {65, 168, 63};

// Query ids never repeat soon and are never 0.
std::uint32_t NextQueryId() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::uint32_t counter = 0;
  if (++counter == 0) ++counter;
  return counter;
}

std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

std::string Format(const char* pattern, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// The move cell of a database row: the advice line up to its tab.
QString MoveCell(const QString& adviceLine) {
  return adviceLine.section('\t', 0, 0).trimmed();
}

}  // namespace

std::string TablebaseNote(int value, int mover) {
  const bool whiteMoved = mover == kWhite;
  if (value == 0) return "Game is Drawn";
  if (value >= 9100 && value <= 9999) {
    // The side to move now, the mover's opponent, mates.
    return whiteMoved ? Format("Black Mates in %d", (10001 - value) / 2)
                      : Format("White Mates in %d", (10002 - value) / 2);
  }
  if (value >= -9999 && value <= -9100) {
    // The side to move is mated: the mover mates.
    const int plies = -value;
    return whiteMoved ? Format("White Mates in %d", (10002 - plies) / 2)
                      : Format("Black Mates in %d", (10001 - plies) / 2 + 1);
  }
  return {};
}

CoachReport::CoachReport(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("CoachReport");
  setWindowTitle("Current Situation Report Window");
  setMinimumSize(320, 150);
  tabs_ = new QTabWidget(this);
  advice_ = new QListWidget;
  advice_->setObjectName("COACH_ADVICE");
  advice_->setUniformItemSizes(true);
  advice_->setStyleSheet("QListWidget::item { height: 18px; }");
  database_ = new QTreeWidget;
  database_->setObjectName("COACH_DATABASE");
  database_->setRootIsDecorated(false);
  database_->setColumnCount(3);
  database_->setHeaderLabels({"Move", "Results", "Pct"});
  database_->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  database_->header()->setSectionsMovable(true);
  for (int c = 0; c < 3; ++c)
    database_->setColumnWidth(c, gColumnWidths[c]);
  connect(database_->header(), &QHeaderView::sectionResized, this, [](int column, int, int size) {
    if (column >= 0 && column < 3) gColumnWidths[column] = size;
  });
  tabs_->addTab(advice_, QString::fromStdString(Text(17, "Advice")));
  tabs_->addTab(database_, QString::fromStdString(Text(1340, "Database Findings")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(tabs_);
  resize(420, 260);

  connect(tabs_, &QTabWidget::currentChanged, this, [this](int page) { SelectPage(page); });
  connect(advice_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { PlayReportMove(advice_->row(item)); });
  connect(database_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
    PlayReportMove(item->data(0, kMoveIndexRole).toInt());
  });
  advice_->installEventFilter(this);
  database_->installEventFilter(this);
  Reset();
  gameEvents_ =
      SubscribeSlotWindow(kCoachReportSlot, this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

CoachReport::~CoachReport() {
  ClearDatabasePage();
  for (int c = 0; c < 3; ++c)
    gColumnWidths[c] = database_->columnWidth(c);
  if (gReport == this) gReport = nullptr;
}

void CoachReport::Reset() {
  game_ = nullptr;
  guid_ = GameGuid{};
  mainLine_.clear();
  ply_ = 0;
  legalCount_ = 0;
  legal_.count = 0;
  permissionWord_ = kPermissionWord;
  permissionFlag_ = true;
  computed_ = false;
}

GameRecord* CoachReport::LiveGame() const {
  if (game_ == nullptr || GameByGuid(guid_) != game_) return nullptr;
  return game_;
}

void CoachReport::Beep() {
  ++beeps_;
  QApplication::beep();
}

void CoachReport::Refresh() {
  if (computed_ || !isVisible()) return;
  GameRecord* game = LiveGame();
  if (game == nullptr || (game->flags & kNotReported) != 0) return;
  PrepareMoveExplanations(game->board, game->sideToMove);
  mainLine_ = CopyMainLine(game, &ply_);
  legalCount_ = CountLegalMoves(game->board, game->sideToMove);
  computed_ = true;
  FillPages();
}

void CoachReport::FillPages() {
  if (!computed_) return;
  if (!adviceFilled_) FillAdvicePage();
  if (currentPage_ == 1 && !databaseFilled_) FillDatabasePage();
}

void CoachReport::FillAdvicePage() {
  adviceFilled_ = true;
  advice_->clear();
  GameRecord* game = LiveGame();
  if (game == nullptr) return;
  Board88 board = game->board;
  GenerateLegalMoves(board, legal_, game->sideToMove);
  // The book speaks only of games from the initial position.
  const bool useBook = IsStandardStart(game);
  const int mover = game->sideToMove;
  for (int i = 0; i < legal_.count; ++i) {
    std::string line = " " + MoveExplanation(i, mainLine_, ply_, useBook, NotationStyle());
    MoveRecord move = legal_[i];
    Board88 after = game->board;
    MakeMove(move, after);
    int value = 0;
    if (TablebaseValue(after, OtherSide(mover), value)) {
      const std::string note = TablebaseNote(value, mover);
      if (!note.empty()) line += " - " + note;
    }
    auto* item = new QListWidgetItem(QString::fromStdString(line));
    item->setData(kMoveIndexRole, i);
    advice_->addItem(item);
  }
}

void CoachReport::ClearDatabasePage() {
  // A search still running writes into the entries: stop it before they go.
  if (!entries_.empty()) CancelPositionMoveStats();
  entries_.clear();
  nextEntry_ = 0;
  database_->clear();
}

void CoachReport::AddDatabaseMessage(const std::string& text) {
  auto* item = new QTreeWidgetItem(database_);
  item->setText(1, QString::fromStdString(text));
  item->setData(0, kMoveIndexRole, kNoMove);
}

void CoachReport::FillDatabasePage() {
  databaseFilled_ = true;
  ClearDatabasePage();
  GameRecord* game = LiveGame();
  if (game == nullptr || legalCount_ <= 0) return;
  entries_.assign(static_cast<std::size_t>(legalCount_), MoveStatisticsEntry{});
  entries_[0].size = kMoveStatisticsEntrySize;
  nextEntry_ = 0;
  queryId_ = NextQueryId();
  int count = legalCount_;
  QPointer<CoachReport> self(this);
  const int result = QueryPositionMoveStats(
      [self](std::uint32_t tag, int rows) {
        if (self) self->StatisticsDone(tag, rows);
      },
      game, ply_, entries_.data(), count, queryId_);
  switch (result) {
    case kStatsDone:
      AddDatabaseRows(count);
      break;
    case kStatsSearching:
      AddDatabaseRows(count);
      AddDatabaseMessage("Searching...");
      // The entries stay for the search until it reports.
      return;
    case kStatsNoDatabase:
      AddDatabaseMessage(Text(1345, "No database is open."));
      break;
    case kStatsCannotOpen:
      AddDatabaseMessage(Text(1346, "Cannot open database."));
      break;
    case kStatsNoKey:
      AddDatabaseMessage(Text(1347, "Database lacks key information."));
      break;
    default:
      AddDatabaseMessage("");
      break;
  }
  entries_.clear();
}

void CoachReport::AddDatabaseRows(int count) {
  count = std::clamp(count, 0, static_cast<int>(entries_.size()));
  int shown = 0;
  for (int i = nextEntry_; i < count; ++i) {
    const MoveStatisticsEntry& entry = entries_[static_cast<std::size_t>(i)];
    if (entry.tag != queryId_) continue;
    const std::string text(entry.move, strnlen(entry.move, sizeof entry.move));
    const int index = FindMoveByText(text);
    if (index < 0 || index >= advice_->count()) continue;
    QString move = MoveCell(advice_->item(index)->text());
    if (move.isEmpty()) move = QString::fromStdString(text);
    const unsigned long long total =
        static_cast<unsigned long long>(entry.whiteWins) + entry.draws + entry.blackWins;
    char results[64];
    std::snprintf(
        results, sizeof results, "+%lu =%lu -%lu", static_cast<unsigned long>(entry.whiteWins),
        static_cast<unsigned long>(entry.draws), static_cast<unsigned long>(entry.blackWins));
    // White's score, whichever side is to move.
    char pct[32] = "NA";
    if (total > 0)
      std::snprintf(pct, sizeof pct, "%0.1f%%",
                    (entry.whiteWins * 100.0 + entry.draws * 50.0) / static_cast<double>(total));
    auto* item = new QTreeWidgetItem(database_);
    item->setText(0, move);
    item->setText(1, results);
    item->setText(2, pct);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kMoveIndexRole, index);
    ++shown;
  }
  nextEntry_ = std::max(nextEntry_, count);
  if (shown == 0 && database_->topLevelItemCount() == 0) AddDatabaseMessage(Text(1259, "None"));
}

void CoachReport::StatisticsDone(std::uint32_t tag, int count) {
  if (tag != queryId_ || entries_.empty()) return;
  // The "Searching..." row goes; the search's rows come in its place.
  if (const int rows = database_->topLevelItemCount(); rows > 0)
    delete database_->takeTopLevelItem(rows - 1);
  AddDatabaseRows(count);
  entries_.clear();
}

void CoachReport::SelectPage(int page) {
  if (page < 0 || page > 1) return;
  currentPage_ = page;
  if (tabs_->currentIndex() != page) tabs_->setCurrentIndex(page);
  FillPages();
}

int CoachReport::PlayReportMove(int index) {
  if (index == kNoMove) return -1;
  GameRecord* game = LiveGame();
  const EngineSlot* mover = game != nullptr ? SideToMoveSlot(game) : nullptr;
  // A finished game takes no move, as on the board.
  const bool allowed = mover != nullptr && mover->kind == kHumanPlayer && !game->IsGameOver() &&
                       permissionWord_ == kPermissionWord && permissionFlag_;
  if (!allowed || index < 0 || index >= legal_.count || index >= legalCount_) {
    Beep();
    return 0;
  }
  permissionWord_ = 0;
  permissionFlag_ = false;
  const MoveRecord move = legal_[index];
  SubmitMove(game, &move, true, false);
  return 1;
}

void CoachReport::OnGameEvent(GameEvent code, GameRecord* game) {
  switch (code) {
    case kEventGameStateChanged:
      Reset();
      ClearDatabasePage();
      advice_->clear();
      adviceFilled_ = databaseFilled_ = false;
      return;
    case kEventJumpBegins:
      frozen_ = true;
      return;
    case kEventJumpEnded:
      frozen_ = false;
      break;
    case kEventGameReplaced:
    case kEventMovePlayed:
    case kEventUserMovePlayed:
    case kEventMoveTakenBack:
    case kEventMoveForward:
    case kEventNotationChanged:
      break;
    default:
      return;
  }
  if (frozen_) return;
  Reset();
  advice_->clear();
  adviceFilled_ = databaseFilled_ = false;
  if (game == nullptr) game = CurrentGame();
  // A memo board's copy is reported as the game it came from.
  if (game != nullptr && game->isMemoCopy != 0 && game->linkedGame != nullptr)
    game = game->linkedGame;
  game_ = game;
  if (game != nullptr) guid_ = game->guid;
  Refresh();
}

bool CoachReport::eventFilter(QObject* watched, QEvent* e) {
  // Typed move entry goes on while a list has the focus; the lists keep the
  // keys that move through them.
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (!key->text().isEmpty() && key->text().at(0).isPrint() && key->key() != Qt::Key_Space &&
        ForwardTypedKey(key))
      return true;
  }
  return QWidget::eventFilter(watched, e);
}

void CoachReport::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (game_ == nullptr) {
    game_ = CurrentGame();
    if (game_ != nullptr && game_->isMemoCopy != 0 && game_->linkedGame != nullptr)
      game_ = game_->linkedGame;
    if (game_ != nullptr) guid_ = game_->guid;
  }
  Refresh();
  (currentPage_ == 0 ? static_cast<QWidget*>(advice_) : database_)->setFocus();
}

void CoachReport::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kCoachReportSlot, this, false);
}

void CoachReport::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  StoreToolWindowPlace(kCoachReportSlot, this, true);
}

void CoachReport::closeEvent(QCloseEvent* e) {
  e->ignore();
  HideClosedToolWindow(this, kCoachReportSlot, kCommandSituationReport);
}

void CoachReport::contextMenuEvent(QContextMenuEvent* e) {
  ShowHelpMenu(this, e->globalPos());
}

int CreateCoachReport() {
  QWidget* main = WindowBySlot(kMainFrameSlot);
  if (main == nullptr) return -1;
  if (gReport != nullptr) return 0;
  gReport = new CoachReport(main);
  RegisterWindow(kCoachReportSlot, gReport);
  return 0;
}

void ShowCoachReport(bool show) {
  ShowWindowSlot(kCoachReportSlot, show ? kShowShow : kShowHide);
}

void DestroyCoachReport() {
  if (gReport == nullptr) return;
  WindowLayoutCommand(kLayoutForgetWindow, kCoachReportSlot, 0);
  CoachReport* report = gReport;
  gReport = nullptr;
  delete report;
}

CoachReport* TheCoachReport() {
  return gReport;
}

}  // namespace qv
