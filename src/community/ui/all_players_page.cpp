/*
 * Shows a directory of players in a sortable table that holds either one page or the finds of a
 * search. Requests go out through the hooks of the community front, and results come in through
 * FillFromCache and SetPageCount, which look at searchMode_ to decide what the label says and
 * whether the paging buttons change. Cached entries become model rows, the proxy orders them, and
 * the view shows the proxy. Hooks are tested before use, so a front without them leaves the page
 * idle.
 */
#include "community/ui/all_players_page.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "community/online_list_cache.h"
#include "community/player_rows.h"
#include "community/reward_levels.h"
#include "community/ui/community_front.h"

namespace qv {
namespace {

constexpr const char* kDirectoryColumnTitles[kAllPlayersColumns] = {"Clan", "Title", "Player",
                                                                    "Rating", "Status"};
constexpr int kSearchTextMax = 30;
constexpr const char* kFindText = "Find Player";
constexpr const char* kListAllText = "List All Players";
constexpr const char* kNoPageText = "No page to display";

QString DirectoryText(const std::string& text) {
  return QString::fromStdString(text);
}

int DirectoryConnectionState() {
  const CommunityFront& front = TheCommunityFront();
  // Without a hook the state counts as 1, below the 4 that paging and searching need.
  return front.connectionState ? front.connectionState() : 1;
}

bool InLobbyNow(const std::string& name) {
  const CommunityFront& front = TheCommunityFront();
  if (!front.lobbyPlayers) return false;
  // The lobby list is fetched anew on each call, thus once per row when the table is filled.
  const std::vector<LobbyPlayer> players = front.lobbyPlayers();
  return std::any_of(players.begin(), players.end(),
                     [&](const LobbyPlayer& p) { return CompareNoCase(p.key.name, name) == 0; });
}

}  // namespace

int AllPlayersModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AllPlayersModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kAllPlayersColumns;
}

QVariant AllPlayersModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kAllPlayersColumns)
    return {};
  const DirectoryRow& row = Row(index.row());
  if (role == Qt::ForegroundRole)
    return row.online ? QVariant() : QVariant(QBrush(QColor(128, 128, 128)));
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
      return DirectoryText(row.entry.clanName);
    case 1:
      return DirectoryText(std::string(PlayerTitleName(row.entry.titleLevel)));
    case 2:
      return DirectoryText(row.entry.name);
    case 3:
      return QString::number(row.entry.rating);
    default:
      return QString(row.online ? "Online" : "Offline");
  }
}

QVariant AllPlayersModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kAllPlayersColumns)
    return {};
  return QString(kDirectoryColumnTitles[section]);
}

void AllPlayersModel::SetRows(std::vector<DirectoryRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

bool AllPlayersProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // The cast holds only while the source model is an AllPlayersModel, as the page's constructor
  // sets it.
  const auto* model = static_cast<const AllPlayersModel*>(sourceModel());
  const WebPlayerEntry& a = model->Row(left.row()).entry;
  const WebPlayerEntry& b = model->Row(right.row()).entry;
  // The proxy turns the order round itself for a descending sort.
  const ListSortState state{left.column(), 1};
  return CompareWebPlayerRows({a.name, a.titleLevel, a.rating}, {b.name, b.titleLevel, b.rating},
                              state) < 0;
}

AllPlayersPage::AllPlayersPage(QWidget* parent, bool serviceMode) : QWidget(parent) {
  model_ = new AllPlayersModel(this);
  proxy_ = new AllPlayersProxy(this);
  proxy_->setSourceModel(model_);
  view_ = new QTreeView(this);
  view_->setRootIsDecorated(false);
  view_->setModel(proxy_);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QHeaderView* header = view_->header();
  // The tree's own sorting is not switched on; header clicks go to ClickColumn, which keeps sort_,
  // the arrow and the proxy in step.
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(sort_.column, Qt::AscendingOrder);
  proxy_->sort(sort_.column, Qt::AscendingOrder);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { ClickColumn(column); });

  edit_ = new QLineEdit(this);
  edit_->setMaxLength(kSearchTextMax);
  find_ = new QPushButton(kFindText, this);
  connect(find_, &QPushButton::clicked, this, [this] {
    // One button does two jobs, told apart by its text: typing during a search turns it back to
    // "Find Player", so the next click searches again instead of leaving the search.
    if (searchMode_ && find_->text() == kListAllText) {
      ListAll();
    } else {
      Search(edit_->text());
    }
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { Search(edit_->text()); });
  connect(edit_, &QLineEdit::textEdited, this, [this] {
    if (searchMode_) find_->setText(kFindText);
  });
  const char* texts[4] = {"<<", "<", ">", ">>"};
  auto* paging = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    paging_[i] = new QPushButton(texts[i], this);
    paging_[i]->setEnabled(false);
    // The index becomes the step, so the texts above must follow the order of Paging.
    const auto step = static_cast<Paging>(i);
    connect(paging_[i], &QPushButton::clicked, this, [this, step] { Page(step); });
    paging->addWidget(paging_[i]);
  }
  label_ = new QLabel(kNoPageText, this);
  paging->addWidget(label_, 1);
  auto* search = new QHBoxLayout;
  search->addWidget(edit_, 1);
  search->addWidget(find_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  layout->addLayout(paging);
  layout->addLayout(search);

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!searchMode_) Refresh();
  });
  timer_->start(kAllPlayersRefreshMs);
  // Only the immediate first request depends on serviceMode; the timer runs either way.
  if (serviceMode) Refresh();
}

void AllPlayersPage::Refresh() {
  RequestPage();
  const CommunityFront& front = TheCommunityFront();
  if (front.requestPlayersPageCount) front.requestPlayersPageCount();
}

void AllPlayersPage::RequestPage() {
  const CommunityFront& front = TheCommunityFront();
  if (front.requestPlayersPage) front.requestPlayersPage(currentPage_);
}

void AllPlayersPage::EnablePaging(bool enable) {
  for (QPushButton* button : paging_)
    button->setEnabled(enable);
}

void AllPlayersPage::FillFromCache() {
  // Whether a player is online is settled here, as the rows are built, and stays so until the next
  // fill.
  std::vector<DirectoryRow> rows;
  for (const WebPlayerEntry& entry : TheOnlineListCache().players())
    rows.push_back({entry, InLobbyNow(entry.name)});
  const int found = static_cast<int>(rows.size());
  model_->SetRows(std::move(rows));
  if (searchMode_) {
    label_->setText(found == 1 ? QStringLiteral("1 player found.")
                               : QStringLiteral("%1 players found.").arg(found));
  }
  // Resetting the model dropped the current row, so the top one in sorted order is chosen again,
  // if there is one.
  if (proxy_->rowCount() > 0) view_->setCurrentIndex(proxy_->index(0, 0));
}

void AllPlayersPage::SetPageCount(int count) {
  pageCount_ = std::max(0, count);
  // During a search only the count is stored; ListAll applies it later.
  if (searchMode_) return;
  if (DirectoryConnectionState() > 3 && pageCount_ != 0) {
    // If the directory shrinks from 7 pages to 5 while page 7 is current, the page number becomes
    // 5.
    currentPage_ = std::min(currentPage_, pageCount_);
    label_->setText(QStringLiteral("Page %1 of %2").arg(currentPage_).arg(pageCount_));
    EnablePaging(true);
  } else {
    label_->setText(kNoPageText);
    EnablePaging(false);
    pageCount_ = 0;
    currentPage_ = 1;
  }
}

void AllPlayersPage::Page(Paging step) {
  int page = currentPage_;
  switch (step) {
    case Paging::kFirst:
      page = 1;
      break;
    case Paging::kPrevious:
      page = std::max(1, currentPage_ - 1);
      break;
    case Paging::kNext:
      page = std::min(pageCount_, currentPage_ + 1);
      break;
    case Paging::kLast:
      page = pageCount_;
      break;
  }
  // Stops a move that leads nowhere: with no pages, next gives min(0, 2) = 0, and on page 5 of 5
  // it gives 5 again.
  if (page < 1 || page == currentPage_) return;
  currentPage_ = page;
  RequestPage();
  // The count is unchanged; this call rewrites the label with the new page number.
  SetPageCount(pageCount_);
}

void AllPlayersPage::Search(const QString& text) {
  if (DirectoryConnectionState() < 4) return;
  const std::string name = text.left(kSearchTextMax).trimmed().toStdString();
  if (name.empty()) {
    if (searchMode_) ListAll();
    return;
  }
  // The mode is set before the request goes out, so finds that arrive at once are already labelled
  // as a search.
  searchMode_ = true;
  EnablePaging(false);
  find_->setText(kListAllText);
  const CommunityFront& front = TheCommunityFront();
  if (front.searchPlayers) front.searchPlayers(name);
}

void AllPlayersPage::ListAll() {
  // The flag has to be cleared first, since SetPageCount returns early while it is set.
  // SetPageCount in turn runs before the request because it may lower currentPage_.
  searchMode_ = false;
  find_->setText(kFindText);
  SetPageCount(pageCount_);
  RequestPage();
}

void AllPlayersPage::ClickColumn(int column) {
  sort_ = ClickSortColumn(sort_, column);
  // The proxy's lessThan compares in one fixed direction, so a descending sort reaches the rows
  // solely through this order.
  const Qt::SortOrder order = sort_.ascending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
  view_->header()->setSortIndicator(sort_.column, order);
  proxy_->sort(sort_.column, order);
}

}  // namespace qv
