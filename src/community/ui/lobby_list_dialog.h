// The Lobby List: a modal dialog that lists the online service's lobbies
// beside the current one (those of the same area: the tournament area or
// the others) with their player counts, fullest first and the current
// lobby selected, keeps the counts current from the lobby events while it
// is open, and answers the chosen lobby's id ("Join lobby"), or -1 (Cancel,
// closing, nothing selected). Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>
#include <cstdint>
#include <vector>

#include "community/player_rows.h"
#include "community/ui/community_front.h"

class QPushButton;
class QTreeView;

namespace qv {

class LobbyRowsModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const LobbyEntry& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  int RowOfLobby(std::int32_t id) const;
  void SetRows(std::vector<LobbyEntry> rows);
  void Add(const LobbyEntry& entry);
  void Update(const LobbyEntry& entry);
  void Remove(std::int32_t id);

 private:
  std::vector<LobbyEntry> rows_;
};

class LobbyRowsProxy final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class LobbyListDialog final : public QDialog {
 public:
  explicit LobbyListDialog(QWidget* parent);
  ~LobbyListDialog() override;

  // The lobby events: one added, removed, or whose counts changed. A lobby
  // the service no longer knows is not added or updated.
  void OnLobbyAdded(std::int32_t id);
  void OnLobbyRemoved(std::int32_t id);
  void OnLobbyChanged(std::int32_t id);
  void ClickColumn(int column);
  // The selected lobby's id, -1 when none is selected.
  std::int32_t SelectedLobby() const;

  QTreeView* List() const { return list_; }
  LobbyRowsModel* Model() const { return model_; }
  QPushButton* JoinButton() const { return join_; }

  // Escape and the close box answer -1 too: 0 may be a lobby's id.
  void reject() override { done(-1); }

 private:
  void Fill();
  void Sort();

  LobbyRowsModel* model_ = nullptr;
  LobbyRowsProxy* proxy_ = nullptr;
  QTreeView* list_ = nullptr;
  QPushButton* join_ = nullptr;
  ListSortState sort_{1, 0};
};

// The open dialog, which the lobby events reach; null when none is open.
LobbyListDialog* TheLobbyListDialog();
// Runs the dialog; the chosen lobby's id or -1.
std::int32_t RunLobbyList(QWidget* owner);

}  // namespace qv
