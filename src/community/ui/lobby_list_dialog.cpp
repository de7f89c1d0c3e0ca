/*
 * Shows lobby entries from the community front in a sortable table and returns the chosen id as
 * the dialog's result code. Rows live in a source model in arrival order, a proxy puts them in
 * display order, and the tree view sees only the proxy, so indexes must be mapped whenever they
 * pass between view and model. While the dialog exists it is registered in OpenDialog, where event
 * code can find it. Each added or changed event looks the lobby up again by id and passes the
 * fresh entry to the model.
 */
#include "community/ui/lobby_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "platform/gui_thread.h"

namespace qv {
namespace {

constexpr const char* kLobbyColumns[] = {"Lobby name", "Players", "Maximum players"};

// The GUI thread's alone (checked in the check build).
QPointer<LobbyListDialog>& OpenDialog() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<LobbyListDialog> dialog;
  return dialog;
}

// Asks the front for its lobbies on each call and returns a copy, so the result stays valid when
// the front's data changes. An unset callback gives the same answer as an unknown id.
std::optional<LobbyEntry> FindLobby(std::int32_t id) {
  const auto& lobbies = TheCommunityFront().lobbies;
  if (!lobbies) return std::nullopt;
  for (LobbyEntry& entry : lobbies())
    if (entry.id == id) return entry;
  return std::nullopt;
}

LobbyRowKey KeyOf(const LobbyEntry& entry) {
  return LobbyRowKey{entry.name, entry.players, entry.maxPlayers};
}

}  // namespace

// --- rows ---

int LobbyRowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means the view asks for children of a cell; the table is flat, so the answer is
  // zero.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int LobbyRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant LobbyRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) return {};
  const LobbyEntry& row = Row(index.row());
  switch (index.column()) {
    case 0:
      return QString::fromStdString(row.name);
    case 1:
      return QString::number(row.players);
    default:
      return QString::number(row.maxPlayers);
  }
}

QVariant LobbyRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
    return {};
  return QString::fromLatin1(kLobbyColumns[section]);
}

int LobbyRowsModel::RowOfLobby(std::int32_t id) const {
  for (int i = 0; i < rowCount(); ++i)
    if (Row(i).id == id) return i;
  return -1;
}

// The reset drops the view's current index and selection, so a caller that wants a row selected
// must select it afterwards, as Fill does.
void LobbyRowsModel::SetRows(std::vector<LobbyEntry> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void LobbyRowsModel::Add(const LobbyEntry& entry) {
  // An id that is already listed becomes an update, which keeps ids unique; the lookups by id stop
  // at the first match and rely on that.
  if (RowOfLobby(entry.id) >= 0) return Update(entry);
  beginInsertRows(QModelIndex(), rowCount(), rowCount());
  rows_.push_back(entry);
  endInsertRows();
}

// Refreshes the two counts only and keeps the name from when the row was added. The signal covers
// columns 1 and 2, which is enough for the proxy to move the row if it is sorted by a count.
void LobbyRowsModel::Update(const LobbyEntry& entry) {
  const int row = RowOfLobby(entry.id);
  if (row < 0) return;
  LobbyEntry& kept = rows_[static_cast<std::size_t>(row)];
  kept.players = entry.players;
  kept.maxPlayers = entry.maxPlayers;
  Q_EMIT dataChanged(index(row, 1), index(row, 2));
}

void LobbyRowsModel::Remove(std::int32_t id) {
  const int row = RowOfLobby(id);
  if (row < 0) return;
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

// For a descending sort Qt calls this with the two rows swapped, while CompareLobbyRows is already
// told the direction. Testing for a positive result undoes the swap; testing for a negative one in
// both cases would apply the direction twice.
bool LobbyRowsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = static_cast<const LobbyRowsModel*>(sourceModel());
  const bool ascending = sortOrder() == Qt::AscendingOrder;
  const int order = CompareLobbyRows(KeyOf(model->Row(left.row())), KeyOf(model->Row(right.row())),
                                     ListSortState{left.column(), ascending ? 1 : 0});
  return ascending ? order < 0 : order > 0;
}

// --- the dialog ---

LobbyListDialog::LobbyListDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Lobby List");
  model_ = new LobbyRowsModel(this);
  proxy_ = new LobbyRowsProxy(this);
  proxy_->setSourceModel(model_);
  // Makes the proxy sort again when rows are inserted or their data changes, so the event handlers
  // need not call Sort.
  proxy_->setDynamicSortFilter(true);
  list_ = new QTreeView(this);
  list_->setObjectName("control5462");
  list_->setRootIsDecorated(false);
  list_->setModel(proxy_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int column = 0; column < 3; ++column)
    list_->setColumnWidth(column, 100);
  QHeaderView* header = list_->header();
  // Clicks go to ClickColumn instead of the view's built-in sorting, so sort_ alone decides column
  // and direction, and the header arrow merely shows it.
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { ClickColumn(column); });
  join_ = new QPushButton("Join lobby", this);
  auto* cancel = new QPushButton("Cancel", this);
  // The lobby id itself is the result code; with no row selected it is -1, the same answer as
  // Cancel.
  connect(join_, &QPushButton::clicked, this, [this] { done(static_cast<int>(SelectedLobby())); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
  connect(list_, &QTreeView::doubleClicked, this,
          [this] { done(static_cast<int>(SelectedLobby())); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(join_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  Fill();
  OpenDialog() = this;
}

LobbyListDialog::~LobbyListDialog() {
  // Clears the registration only if it is still this dialog's, so destroying an older dialog does
  // not unregister a newer one.
  if (OpenDialog() == this) OpenDialog() = nullptr;
}

void LobbyListDialog::Fill() {
  const CommunityFront& front = TheCommunityFront();
  // Without the callback the user counts as outside the tournament area, so only entries with
  // tournamentArea false are listed.
  const bool area = front.inTournamentArea && front.inTournamentArea();
  std::vector<LobbyEntry> rows;
  if (front.lobbies)
    for (LobbyEntry& entry : front.lobbies())
      if (entry.tournamentArea == area) rows.push_back(std::move(entry));
  model_->SetRows(std::move(rows));
  Sort();
  const std::int32_t current = front.currentLobby ? front.currentLobby() : -1;
  const int row = model_->RowOfLobby(current);
  // The row number belongs to the source model and must be mapped, since the view's indexes are
  // the proxy's. A current lobby that was filtered out gives -1 and selects nothing.
  if (row >= 0) list_->setCurrentIndex(proxy_->mapFromSource(model_->index(row, 0)));
  list_->setFocus();
  if (front.refreshLobbies) front.refreshLobbies();
}

void LobbyListDialog::Sort() {
  const Qt::SortOrder order = sort_.ascending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
  list_->header()->setSortIndicator(sort_.column, order);
  proxy_->sort(sort_.column, order);
}

void LobbyListDialog::ClickColumn(int column) {
  sort_ = ClickSortColumn(sort_, column);
  Sort();
}

void LobbyListDialog::OnLobbyAdded(std::int32_t id) {
  // A lobby opened while the list is open is listed whatever its area.
  if (const std::optional<LobbyEntry> entry = FindLobby(id)) model_->Add(*entry);
}

void LobbyListDialog::OnLobbyRemoved(std::int32_t id) {
  model_->Remove(id);
}

void LobbyListDialog::OnLobbyChanged(std::int32_t id) {
  // Update ignores ids without a row, so a change in a lobby that Fill filtered out does not make
  // it appear.
  if (const std::optional<LobbyEntry> entry = FindLobby(id)) model_->Update(*entry);
}

std::int32_t LobbyListDialog::SelectedLobby() const {
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return -1;
  // The selection holds proxy indexes. If the top visible row is source row 4, using its row
  // number 0 directly would return another lobby's id.
  return model_->Row(proxy_->mapToSource(selected.front()).row()).id;
}

LobbyListDialog* TheLobbyListDialog() {
  return OpenDialog().data();
}

std::int32_t RunLobbyList(QWidget* owner) {
  // The dialog lives on the stack; exec runs its own event loop, so lobby events can still arrive
  // until done supplies the result.
  LobbyListDialog dialog(owner);
  return dialog.exec();
}

}  // namespace qv
