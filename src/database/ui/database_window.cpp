/*
 * Runs the Database Environment window: it opens and closes the database, lists its games, sorts
 * and searches them, and keeps the status texts in step. A list row becomes a game number through
 * hits_, and GameListModel reads that game's cells through a row cache fed by GameCells. source_
 * is the open database, null when there is none; busy_ bars reading while the files are lent out.
 * A search reports from its own thread by posted messages, which event() hands to SearchReported.
 * After a sort or a reopening, Refresh has to drop the cached rows, or old texts would stay.
 */
#include "database/ui/database_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/command_ids.h"
#include "app/text_table.h"
#include "app/users.h"
#include "database/engine/position_move_stats.h"
#include "database/ui/database_commands.h"
#include "database/ui/database_file_ops.h"
#include "database/ui/database_messages.h"
#include "database/ui/database_tab_pane.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/list_view.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

DatabaseWindow* gWindow = nullptr;

constexpr int kImageSize = 16;
constexpr int kCountsPart = 0;
constexpr int kNamePart = 2;

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

Qt::Alignment AlignmentOf(int format) {
  switch (format) {
    case kColumnRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    case kColumnCentred:
      return Qt::AlignCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

std::vector<int> ColumnIds(const DbColumnTable& table) {
  std::vector<int> ids;
  ids.reserve(table.size());
  for (const DbColumn& column : table)
    ids.push_back(column.id);
  return ids;
}

std::vector<ListViewColumn> ListColumns(const DbColumnTable& table) {
  std::vector<ListViewColumn> out;
  for (const DbColumn& column : table)
    out.push_back(ListViewColumn{1, column.id, column.width, column.order});
  return out;
}

// The name part of a path, after its last separator.
std::string FileNamePart(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

// ---- the game list's model -------------------------------------------------

GameListModel::GameListModel(DatabaseWindow* window)
    : QAbstractTableModel(window), window_(window) {}

int GameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

int GameListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(window_->Settings().columns.size());
}

const db::RowCacheEntry* GameListModel::Entry(int row) const {
  if (window_->Busy() || !window_->IsOpen() || row < 0) return nullptr;
  const auto at = static_cast<std::uint32_t>(row);
  // The page grew or shrank with the window: the rows kept follow it.
  if (rows_.Margin() != static_cast<std::uint32_t>(window_->RowsPerPage()) + 1) ClearRows();
  if (const db::RowCacheEntry* entry = rows_.Find(at)) return entry;
  // The view asks row by row: one miss reads the rows of a page from here.
  rows_.Fill(
      window_->Hits(), at, at,
      [this](std::uint32_t game, const std::vector<int>& ids, std::vector<std::string>& cells) {
        return window_->GameCells(game, ids, cells);
      });
  return rows_.Find(at);
}

void GameListModel::ClearRows() const {
  // The margin has to be the same expression that Entry compares with, or each look-up would empty
  // the cache again.
  rows_.Init(static_cast<std::uint32_t>(window_->RowsPerPage()) + 1);
  rows_.SetColumns(ColumnIds(window_->Settings().columns));
}

QVariant GameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  const DbColumnTable& columns = window_->Settings().columns;
  const auto column = static_cast<std::size_t>(index.column());
  if (column >= columns.size()) return {};
  const bool status = columns[column].id == kStatusColumnId;
  const auto cell = static_cast<int>(column);
  switch (role) {
    case Qt::DisplayRole: {
      // Blank cells while the files are lent out, rather than the error text that a null entry
      // gives.
      if (window_->Busy()) return {};
      const db::RowCacheEntry* entry = Entry(index.row());
      if (entry == nullptr) return QStringLiteral("cache error");
      if (status || column >= entry->texts.size()) return {};
      return Text(entry->texts[column]);
    }
    case Qt::DecorationRole: {
      if (!status) return {};
      const db::RowCacheEntry* entry = Entry(index.row());
      const std::string statusText =
          entry != nullptr && column < entry->texts.size() ? entry->texts[column] : std::string();
      // A negative index turns into a very large one here and fails the bounds check, so the cell
      // stays without an image.
      const auto image = static_cast<std::size_t>(StatusImageIndex(statusText));
      return image < images_.size() ? QVariant(images_[image]) : QVariant();
    }
    case Qt::ToolTipRole: {
      if (!status) return {};
      const db::RowCacheEntry* entry = Entry(index.row());
      if (entry == nullptr || db::RowCache::Text(entry, cell).empty()) return {};
      return Text(std::string(db::RowCache::Text(entry, cell)));
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(AlignmentOf(columns[column].format));
    default:
      return {};
  }
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  const DbColumnTable& columns = window_->Settings().columns;
  if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return {};
  const DbColumn& column = columns[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole)
    return column.id == kStatusColumnId ? QVariant() : QVariant(Text(column.text));
  if (role == Qt::ToolTipRole) return Text(column.text);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(AlignmentOf(column.format));
  return {};
}

// Grows or shrinks the list at its end, so the rows that remain keep their place and selection.
// Going from 100 to 40 removes rows 40 to 99 and empties the cache; growing keeps the cached rows.
// An equal count does nothing, so a caller that changed the contents has to call Refresh as well.
// The begin calls come before count_ changes, as Qt requires.
void GameListModel::SetItemCount(int count) {
  count = std::max(0, count);
  if (count == count_) return;
  if (count > count_) {
    beginInsertRows({}, count_, count - 1);
    count_ = count;
    endInsertRows();
  } else {
    beginRemoveRows({}, count, count_ - 1);
    count_ = count;
    endRemoveRows();
    ClearRows();
  }
}

void GameListModel::Refresh() {
  ClearRows();
  if (count_ > 0) Q_EMIT dataChanged(index(0, 0), index(count_ - 1, columnCount() - 1));
}

void GameListModel::RefreshRows(int first, int last) {
  first = std::max(0, first);
  last = std::min(last, count_ - 1);
  if (first > last) return;
  // Forgetting the rows around them too costs a page's read, no more.
  ClearRows();
  Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void GameListModel::ColumnsChanged() {
  beginResetModel();
  ClearRows();
  endResetModel();
}

void GameListModel::LoadImages() {
  images_.clear();
  QImage strip;
  LoadSkinBitmap("imglist", kResourceSlot, &strip);
  if (strip.isNull()) return;
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  // Magenta is the transparent colour of the strip.
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
  }
  // A strip 40 pixels wide gives images at 0 and 16; the last 8 pixels are dropped.
  for (int x = 0; x + kImageSize <= strip.width(); x += kImageSize)
    images_.emplace_back(QPixmap::fromImage(strip.copy(x, 0, kImageSize, kImageSize)));
}

// ---- the window ---------------------------------------------------------------

namespace {

// The game list. Typing in it finds the next row whose cell starts with the
// typed text, reading the rows through the row cache. The status column
// holds images only: a search from it looks in the column the list is
// sorted by, or else in the first column of text.
class GameListView final : public QTableView {
 public:
  GameListView(DatabaseWindow* window, QWidget* parent) : QTableView(parent), window_(window) {}

  void keyboardSearch(const QString& search) override {
    const QModelIndex current = currentIndex();
    if (current.isValid() && IsStatusColumn(current.column())) {
      const int text = TextColumn();
      // NoUpdate moves the current cell within its row and leaves the selection alone; the
      // inherited search then looks in that cell's column.
      if (text >= 0)
        selectionModel()->setCurrentIndex(model()->index(current.row(), text),
                                          QItemSelectionModel::NoUpdate);
    }
    QTableView::keyboardSearch(search);
  }

 private:
  bool IsStatusColumn(int column) const {
    const auto& columns = window_->Settings().columns;
    return column >= 0 && static_cast<std::size_t>(column) < columns.size() &&
           columns[static_cast<std::size_t>(column)].id == kStatusColumnId;
  }
  int TextColumn() const {
    const auto& columns = window_->Settings().columns;
    // SortColumn is negative for a descending sort and 0 for none; without the sign it is a column
    // id, not a position.
    const int sorted = std::abs(window_->SortColumn());
    for (std::size_t column = 0; sorted != 0 && column < columns.size(); ++column)
      if (columns[column].id == sorted && !IsStatusColumn(static_cast<int>(column)))
        return static_cast<int>(column);
    // Goes by screen order, so the leftmost visible text column wins even after the user has moved
    // columns.
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
      const int column = horizontalHeader()->logicalIndex(visual);
      if (!IsStatusColumn(column) && !isColumnHidden(column)) return column;
    }
    return -1;
  }

  DatabaseWindow* window_;
};

}  // namespace

QSize DatabaseWindowMinimumSize(int screenClass) {
  return screenClass >= 3 ? QSize(1125, 700) : QSize(800, 700);
}

QSize DatabaseFrameMinimum(QSize windowMinimum, QSize aroundWindow, QSize available) {
  // The available size is applied last and so wins over the minimum: 800 by 700 with 40 by 120
  // around it asks for 840 by 820, and 1024 by 768 available leaves 840 by 768. Negative
  // surroundings count as 0.
  return (windowMinimum + aroundWindow.expandedTo(QSize(0, 0))).boundedTo(available);
}

DatabaseWindow::DatabaseWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("databaseWindow");
  // The room's wallpaper is around the window, not behind its pages.
  setAutoFillBackground(true);
  const std::string title = LoadText(10048);
  setWindowTitle(Text(title.empty() ? "Database Environment" : title));
  ResetDatabaseSettings(settings_);
  settings_.columns = DefaultColumns();
  settings_.splitter = -2;
  settings_.topPane = 1;
  NormaliseColumns(settings_.columns);

  pane_ = new DatabaseTabPane(this);
  list_ = new GameListView(this, pane_);
  list_->setObjectName("gameList");
  model_ = new GameListModel(this);
  model_->LoadImages();
  // The model goes in before the connections below: setModel gives the view a new selection model,
  // and signals tied to the former one would be lost.
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  list_->setIconSize(QSize(kImageSize, kImageSize));
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setSectionsMovable(true);
  list_->horizontalHeader()->setSectionsClickable(true);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->horizontalHeader()->setStretchLastSection(false);
  list_->setFont(pane_->font());
  pane_->SetGameList(list_);
  ApplyColumns();

  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortGameList(column); });
  connect(list_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) {
            auto& columns = settings_.columns;
            if (column >= 0 && static_cast<std::size_t>(column) < columns.size())
              columns[static_cast<std::size_t>(column)].width = width;
          });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    SetDbStatus(kDbStatusSelected, static_cast<std::int64_t>(SelectedRows().size()));
  });
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { RowFocused(current); });
  connect(list_, &QTableView::activated, this, [this] { ShowGameTab(false); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pane_);
  gWindow = this;
}

// The search is stopped before source_ and the members its callback writes to go away, since the
// callback holds this window's pointer. The pane state is saved just from a visible window. The
// global pointer and the window slot are cleared if they still name this window.
DatabaseWindow::~DatabaseWindow() {
  if (isVisible()) SavePaneState();
  if (search_ != nullptr) search_->Stop();
  search_.reset();
  source_.reset();
  if (gWindow == this) gWindow = nullptr;
  if (WindowBySlot(kDatabaseWindowSlot) == this) RegisterWindow(kDatabaseWindowSlot, nullptr);
}

DatabaseWindow* TheDatabaseWindow() {
  return gWindow;
}

void DatabaseWindow::SetBusy(bool busy) {
  busy_ = busy;
  if (!busy) model_->Refresh();
}

// Opens settings_.path in place of whatever was open and answers whether that worked. The access
// bits gather here: read-only for a shipped database the user did not pick, then what the source
// itself reports. On failure the path shrinks to its folder, so NoDatabaseChosen holds and the
// same file is not tried again; the message comes first because it names the full path.
bool DatabaseWindow::OpenDatabase(bool reportErrors) {
  games_ = 0;
  source_.reset();
  hits_.Reset(0);
  sortColumn_ = 0;
  std::string error;
  if (IsShippedDatabase(settings_.path) && settings_.path != picked_)
    access_ |= kAccessOpenedReadOnly;
  if (!NoDatabaseChosen(settings_.path))
    source_ = OpenStoreDatabase(settings_.path, (access_ & kAccessOpenedReadOnly) != 0, &error);
  if (source_ == nullptr) {
    if (reportErrors) ShowDbMessage(10100, kMbOk | kMbIconWarning, {settings_.path});
    settings_.path = CutToFolder(settings_.path);
    ShareConfiguredDatabase();
    return false;
  }
  access_ |= source_->AccessState() & (kAccessFileReadOnly | kAccessInUse);
  games_ = source_->GameCount();
  model_->Refresh();
  ResetHitList();
  ShowStatusText(kNamePart, NameText());
  SetDbStatus(kDbStatusGames, games_);
  UpdateDatabaseMenu();
  ShareConfiguredDatabase();
  Q_EMIT databaseChanged();
  return true;
}

bool DatabaseWindow::OpenChosenDatabase(const std::string& path, bool readOnly) {
  CloseDatabase();
  settings_.path = path;
  // Remembering the pick lifts the read-only rule for shipped files in OpenDatabase; access_ is
  // then assigned rather than added to, so bits from the former database are gone.
  picked_ = path;
  access_ = readOnly ? kAccessOpenedReadOnly : 0;
  return OpenDatabase(true);
}

void DatabaseWindow::SettingsRead() {
  ShareConfiguredDatabase();
  Q_EMIT displaySettingsChanged();
}

void DatabaseWindow::ShareConfiguredDatabase() const {
  std::error_code error;
  const bool chosen =
      !NoDatabaseChosen(settings_.path) && std::filesystem::exists(settings_.path, error);
  SetMoveStatsDatabase(chosen ? std::filesystem::path(settings_.path) : std::filesystem::path());
}

// Lets go of the open database and empties the list, the counts and the name; without one it
// answers false and signals nothing. settings_.path stays, so the same database can be opened
// again.
bool DatabaseWindow::CloseDatabase() {
  if (source_ == nullptr) return false;
  SetLoadedGame(nullptr);
  if (search_ != nullptr) search_->Stop();
  search_.reset();
  // Reports still queued from the stopped search would otherwise be taken for those of a later
  // one. The window's other queued app messages are dropped with them.
  QCoreApplication::removePostedEvents(this, AppMessageEvent::EventType());
  source_.reset();
  games_ = 0;
  hits_.Reset(0);
  sortColumn_ = 0;
  model_->SetItemCount(0);
  model_->Refresh();
  ShowStatusText(kNamePart, "");
  found_ = -1;
  selected_ = -1;
  SetDbStatus(kDbStatusGames, 0);
  UpdateDatabaseMenu();
  ShareConfiguredDatabase();
  Q_EMIT databaseChanged();
  return true;
}

// A configured path is tried without a message; after that the dialog comes back until a database
// opens or the user cancels, which gives false.
bool DatabaseWindow::OpenConfiguredDatabase() {
  if (!NoDatabaseChosen(settings_.path) && OpenDatabase(false)) return true;
  for (;;) {
    bool readOnly = false;
    std::string path = settings_.path;
    if (!ChooseDatabaseFile(this, path, &readOnly)) return false;
    if (OpenChosenDatabase(path, readOnly)) return true;
  }
}

void DatabaseWindow::ResetDatabaseView() {
  found_ = -1;
  selected_ = -1;
  ShowStatusText(kCountsPart, "");
  ShowStatusText(kNamePart, "");
  OpenConfiguredDatabase();
  pane_->show();
  pane_->SelectDbTab(0, true, false);
  ShowTabPane(settings_.topPane != 0);
  SetLoadedGame(nullptr);
  Layout();
  list_->show();
}

bool DatabaseWindow::TabPaneShown() const {
  return !pane_->isHidden();
}

void DatabaseWindow::ShowTabPane(bool show) {
  if (show) {
    if (!pane_->isHidden() && list_->parentWidget() != this) return;
    pane_->show();
    // Selecting the tab again puts the list back into its page.
    pane_->SelectDbTab(std::max(pane_->currentIndex(), 0), true, false);
  } else {
    pane_->hide();
    // The list must leave the pane or it would be hidden along with it; as the window's child it
    // takes the full area in Layout.
    list_->setParent(this);
    list_->show();
  }
  Layout();
}

void DatabaseWindow::ShowDbTab(int tab, bool force, bool focus) {
  const bool hidden = pane_->isHidden();
  if (hidden) pane_->show();
  // A hidden pane has given its list to the window, so the tab is forced even if it is current, to
  // bring the list back.
  pane_->SelectDbTab(tab, force || hidden, focus);
  Layout();
}

void DatabaseWindow::CloseDatabaseView() {
  SavePaneState();
  UpdateDatabaseMenu();
  CloseDatabase();
  SetLoadedGame(nullptr);
}

void DatabaseWindow::SavePaneState() {
  ReadColumns();
  settings_.topPane = pane_->isHidden() ? 0 : 1;
}

std::uint32_t DatabaseWindow::GameOfRow(int row) const {
  if (row < 0) return 0;
  return hits_.Game(static_cast<std::uint32_t>(row));
}

int DatabaseWindow::RowsPerPage() const {
  // Both lower bounds of 1 matter: the first keeps the division valid, the second gives the row
  // cache a page even before the view has a height. A viewport 410 high with rows of 20 holds 20
  // full rows.
  const int rowHeight = std::max(1, list_->verticalHeader()->defaultSectionSize());
  return std::max(1, list_->viewport()->height() / rowHeight);
}

std::vector<int> DatabaseWindow::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void DatabaseWindow::SetItemCount(std::uint32_t count) {
  model_->SetItemCount(static_cast<int>(std::min<std::uint32_t>(count, INT32_MAX)));
}

void DatabaseWindow::ResetHitList() {
  hits_.Reset(games_);
  sortColumn_ = 0;
  found_ = -1;
  SetItemCount(games_);
  model_->Refresh();
}

bool DatabaseWindow::GameCells(std::uint32_t game, const std::vector<int>& ids,
                               std::vector<std::string>& cells) const {
  if (source_ == nullptr || busy_) return false;
  if (game == 0 || game > games_) return false;
  return source_->RowTexts(game, ids, cells);
}

void DatabaseWindow::ApplyColumns() {
  list_->setUpdatesEnabled(false);
  model_->ColumnsChanged();
  QHeaderView* header = list_->horizontalHeader();
  const DbColumnTable& columns = settings_.columns;
  for (std::size_t i = 0; i < columns.size(); ++i)
    header->resizeSection(static_cast<int>(i), columns[i].width);
  // Display order: move each logical column to its place, lowest first.
  std::vector<std::size_t> byOrder(columns.size());
  for (std::size_t i = 0; i < byOrder.size(); ++i)
    byOrder[i] = i;
  // Orders 2, 0, 1 for columns 0, 1, 2 give the sequence 1, 2, 0. Equal orders keep the table's
  // sequence because the sort is stable.
  std::stable_sort(byOrder.begin(), byOrder.end(), [&](std::size_t a, std::size_t b) {
    return columns[a].order < columns[b].order;
  });
  for (std::size_t position = 0; position < byOrder.size(); ++position) {
    const int logical = static_cast<int>(byOrder[position]);
    // Looked up anew on each round, as a move shifts the sections in between. Filling from the
    // left leaves the places already settled untouched.
    const int visual = header->visualIndex(logical);
    if (visual != static_cast<int>(position))
      header->moveSection(visual, static_cast<int>(position));
  }
  list_->setUpdatesEnabled(true);
  list_->viewport()->update();
}

void DatabaseWindow::ReadColumns() {
  QHeaderView* header = list_->horizontalHeader();
  DbColumnTable& columns = settings_.columns;
  for (std::size_t i = 0; i < columns.size() && static_cast<int>(i) < header->count(); ++i) {
    columns[i].width = header->sectionSize(static_cast<int>(i));
    columns[i].order = header->visualIndex(static_cast<int>(i));
  }
}

void DatabaseWindow::FitColumns() {
  ReadColumns();
  std::vector<ListViewColumn> table = ListColumns(settings_.columns);
  FitListViewColumns(list_, table, 0);
  ReadColumns();
}

int DatabaseWindow::RefreshDatabaseList() {
  model_->LoadImages();
  if (source_ == nullptr) return 0;
  model_->Refresh();
  list_->viewport()->update();
  return 1;
}

// Gives up the database files so that other code can work on them, until TakeFilesBack. The query
// is cancelled while source_ still stands, because its last reports are handled during the cancel
// and SearchReported ignores them without a source. busy_ is raised before the source goes, so
// that cells drawn meanwhile are blank. The game count and the sort are kept.
void DatabaseWindow::LendFiles() {
  CancelQuery();
  busy_ = true;
  source_.reset();
}

// Opens the same path again with the same read-only choice. Success keeps the game count and hit
// list from before the loan, so ReloadGameCount is needed when the number of games has changed.
// Failure empties the window as for a closed database but, unlike OpenDatabase, leaves
// settings_.path whole.
bool DatabaseWindow::TakeFilesBack() {
  busy_ = false;
  std::string error;
  source_ = OpenStoreDatabase(settings_.path, (access_ & kAccessOpenedReadOnly) != 0, &error);
  if (source_ == nullptr) {
    games_ = 0;
    hits_.Reset(0);
    model_->SetItemCount(0);
    ShowStatusText(kNamePart, "");
    SetDbStatus(kDbStatusGames, 0);
    UpdateDatabaseMenu();
    Q_EMIT databaseChanged();
    return false;
  }
  model_->Refresh();
  return true;
}

void DatabaseWindow::ReloadGameCount() {
  if (source_ == nullptr) return;
  games_ = source_->GameCount();
  hits_.Reset(games_);
  sortColumn_ = 0;
  found_ = -1;
  SetItemCount(games_);
  model_->Refresh();
  SetDbStatus(kDbStatusGames, games_);
}

// Sorts the hit list by the clicked column and gives the source's answer, 0 for success, or -1
// when a search is running, no database is open or the column does not exist. A copy is sorted, so
// a failure leaves the shown order and sortColumn_ as they were.
int DatabaseWindow::SortGameList(int column) {
  if (SearchRunning()) {
    ShowDbMessage(10094, kMbOk | kMbIconWarning);
    return -1;
  }
  if (source_ == nullptr || column < 0 ||
      static_cast<std::size_t>(column) >= settings_.columns.size())
    return -1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<std::uint32_t> order = hits_.Games();
  // Without a buffer the list stands for the whole database, so the numbers 1 to games_ are
  // written out for sorting.
  if (!hits_.HasBuffer()) {
    order.resize(games_);
    for (std::uint32_t i = 0; i < games_; ++i)
      order[i] = i + 1;
  }
  const int id = settings_.columns[static_cast<std::size_t>(column)].id;
  // With id 5 the first click stores 5, the second finds it equal and stores -5, and the third
  // differs from -5 and sorts upward again.
  const bool descending = id == sortColumn_;
  const int answer = source_->Sort(order, id, descending);
  if (answer == 0) {
    hits_.Assign(std::move(order));
    sortColumn_ = descending ? -id : id;
  }
  model_->Refresh();
  QApplication::restoreOverrideCursor();
  list_->viewport()->update();
  if (answer == kSortNoIndex) {
    ShowDbMessage(10091, kMbOk | kMbIconWarning);
  } else if (answer == kSortStaleIndex) {
    if (ShowDbMessage(10089, kMbYesNo | kMbIconQuestion) == kIdYes) UpdateIndexFiles(this);
  }
  return answer;
}

bool DatabaseWindow::SearchRunning() const {
  return search_ != nullptr && search_->Running();
}

void DatabaseWindow::CancelQuery() {
  if (search_ != nullptr) {
    // search_ is kept after the stop, since SearchReported reads the hits from it.
    search_->Stop();
    // Its last reports are taken now, as the thread left them.
    QCoreApplication::sendPostedEvents(this, AppMessageEvent::EventType());
  }
}

// Replaces a former search by a new one and answers 1 when it started. A null query, or no open
// database, shows the full list again and gives 0. The old search's reports are settled by
// CancelQuery before the hit list is reset; later they would write over the new state.
int DatabaseWindow::RunQuery(const db::QueryRecord* query) {
  CancelQuery();
  search_.reset();
  hits_.Reset(games_);
  sortColumn_ = 0;
  model_->Refresh();
  if (query == nullptr || source_ == nullptr) {
    found_ = -1;
    SetItemCount(games_);
    SetDbStatus(kDbStatusGames, games_);
    return 0;
  }
  SetItemCount(0);
  SetDbStatus(kDbStatusFound, 0);
  ShowStatusProgress(0);
  // The counters are set before the search starts, as its callback may write them at once from the
  // other thread.
  reportExamined_ = 0;
  reportFound_ = 0;
  reportTotal_ = games_;
  search_ = StartStoreSearch(settings_.path, *query, [this](const DbSearchReport& report) {
    reportExamined_ = report.examined;
    reportFound_ = report.found;
    reportTotal_ = report.total;
    PostAppMessage(this, WM_QV_DBSEARCHPROGRESS, static_cast<std::uintptr_t>(report.kind), 0);
  });
  return search_ != nullptr ? 1 : 0;
}

void DatabaseWindow::SearchReported(int kind) {
  if (source_ == nullptr || search_ == nullptr) return;
  const std::uint32_t total = std::max<std::uint32_t>(1, reportTotal_.load());
  // The product is made in 64 bits, since 50,000,000 games times 100 passes the 32-bit range. 250
  // of 1000 gives 25, and the lower bound of 1 above keeps an empty database from dividing by
  // zero.
  PostStatusProgress(static_cast<int>(std::uint64_t(reportExamined_.load()) * 100 / total));
  hits_.Assign(search_->Hits());
  // Rows already shown keep their place; only new ones are drawn.
  SetItemCount(hits_.Count());
  SetDbStatus(kDbStatusFound, static_cast<std::int64_t>(hits_.Count()));
  if (kind == 2) {
    PostStatusProgress(100);
    UpdateDatabaseMenu();
  }
}

// Keeps the counts behind the status text, where -1 means that the part is left out. For games
// just a value of 0 matters here; the number shown comes from games_, which callers set first. A
// found count of 0 is shown, but a selected count of 0 is not. An unknown kind changes nothing.
void DatabaseWindow::SetDbStatus(int kind, std::int64_t value) {
  switch (kind) {
    case kDbStatusGames:
      if (value == 0) {
        found_ = -1;
        selected_ = -1;
      }
      break;
    case kDbStatusFound:
      found_ = value;
      if (value == 0) selected_ = -1;
      break;
    case kDbStatusSelected:
      if (value == 0) {
        selected_ = -1;
        break;
      }
      selected_ = value;
      break;
    default:
      return;
  }
  RefreshCounts();
}

std::string DatabaseWindow::CountsText() const {
  std::string format = LoadText(1348);
  if (found_ != -1) format += LoadText(1349);
  if (selected_ != -1) format += LoadText(1350);
  // With no search and 3 rows selected out of 500 games the values are 500, 3, 3: the format then
  // lacks the found part, so its second place is the selection. With 40 found they are 500, 40, 3.
  return FormatDbText(
      format, {static_cast<std::int64_t>(games_), found_ != -1 ? found_ : selected_, selected_});
}

void DatabaseWindow::RefreshCounts() {
  if (TheMainFrame() != nullptr) ShowStatusText(kCountsPart, CountsText());
}

std::string DatabaseWindow::NameText() const {
  if (source_ == nullptr) return {};
  const std::string name = FileNamePart(settings_.path);
  // Brackets mark a database with some access bit set, for instance one opened read-only.
  return access_ != 0 ? "[" + name + "]" : name;
}

void DatabaseWindow::RowFocused(const QModelIndex& current) {
  if (!current.isValid() || source_ == nullptr || busy_) return;
  const std::uint32_t game = GameOfRow(current.row());
  Q_EMIT gameFocused(game);
  SetDbStatus(kDbStatusSelected, static_cast<std::int64_t>(SelectedRows().size()));
}

void DatabaseWindow::Layout() {
  if (list_->parentWidget() == this)
    list_->setGeometry(rect());
  else
    pane_->LayoutDbPages();
}

// Takes the app messages meant for the window and puts an answer in those it knows; an unknown id
// goes on to QWidget.
bool DatabaseWindow::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(event);
    switch (message->id()) {
      case WM_QV_DBFITCOLUMNS:
        FitColumns();
        message->setResult(1);
        return true;
      case WM_QV_DBSEARCHPROGRESS:
        SearchReported(static_cast<int>(message->wParam()));
        message->setResult(1);
        return true;
      case WM_QV_DBREFRESHCOUNTS:
        RefreshCounts();
        message->setResult(1);
        return true;
      case WM_QV_DBSKINCHANGED:
        message->setResult(RefreshDatabaseList());
        return true;
      default:
        break;
    }
  }
  return QWidget::event(event);
}

void DatabaseWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// Works out the menu from the inputs alone, with no window needed. An entry holds the command,
// whether it can be used and whether it is ticked. Showing deleted games can be chosen without a
// database, and it is the one entry that can carry a tick.
std::vector<DatabaseMenuState> DatabaseMenuStates(const DatabaseMenuInputs& in) {
  return {
      {kCommandSaveGame, in.open && in.gameLoaded, false},
      {kCommandCloseDatabase, in.open, false},
      {kCommandOptimizeDatabase, in.open, false},
      {kCommandImportGames, in.open, false},
      {kCommandSelectAll, in.open && in.hasGames, false},
      {kCommandDeleteSelectedGames, in.rowsSelected, false},
      {kCommandUndeleteSelectedGames, in.rowsSelected, false},
      {kCommandExportSelectedGames, in.rowsSelected, false},
      {kCommandShowDeletedGames, true, in.showDeleted},
      {kCommandCancelQuery, in.searching, false},
  };
}

}  // namespace qv
