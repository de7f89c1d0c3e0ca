// The Online Stats window shows one player: name, title, lobby state, the
// rating and wins:draws:losses of each rating category, and for the user
// himself on the online service his reward points; its buttons open a
// private chat with him, make him a friend or not and ignore him or not.
// Its "Details" button opens the Variants Details window, his results in
// each of the 16 variants. At most one of each exists; both are tool
// windows owned by the main window. The Player List shows a row in it,
// updates it when the player changes and tells it when he left. Main
// thread only.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <vector>

#include "community/player_rows.h"
#include "community/ui/community_front.h"

class QLabel;
class QPushButton;
class QTreeView;

namespace qv {

inline constexpr const char* kOfflineStatusText = "Off-line";

class VariantRowsModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void SetRows(std::vector<VariantRowKey> rows);
  const VariantRowKey& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

 private:
  std::vector<VariantRowKey> rows_;
};

class VariantRowsProxy final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class VariantsDetailsWindow final : public QWidget {
 public:
  VariantsDetailsWindow(QWidget* parent, const LobbyPlayer& row);
  void ShowRow(const LobbyPlayer& row);
  void ClickColumn(int column);
  QTreeView* List() const { return list_; }
  VariantRowsModel* Model() const { return model_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  VariantRowsModel* model_ = nullptr;
  VariantRowsProxy* proxy_ = nullptr;
  QTreeView* list_ = nullptr;
  ListSortState sort_{0, 1};
};

class OnlineStatsWindow final : public QWidget {
 public:
  OnlineStatsWindow(QWidget* parent, const LobbyPlayer& row);

  void ShowRow(const LobbyPlayer& row);
  // A changed row: shown when it is the same player.
  void UpdateRow(const LobbyPlayer& row);
  // The player left: "Off-line" and no player buttons.
  void PlayerGone(std::uint16_t id);
  const LobbyPlayer& Row() const { return row_; }

  QLabel* Field(const char* name) const;
  QPushButton* ChatButton() const { return chat_; }
  QPushButton* BuddyButton() const { return buddy_; }
  QPushButton* IgnoreButton() const { return ignore_; }
  QPushButton* DetailsButton() const { return details_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  bool IsOwnRow() const;
  void OpenDetails();

  LobbyPlayer row_;
  QLabel* name_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* star_ = nullptr;  // the reward stars, in service mode
  QLabel* status_ = nullptr;
  QLabel* ratings_[kRatingCategories] = {};
  QLabel* results_[kRatingCategories] = {};
  QLabel* pointsLabel_ = nullptr;
  QLabel* points_ = nullptr;
  QPushButton* details_ = nullptr;
  QPushButton* chat_ = nullptr;
  QPushButton* buddy_ = nullptr;
  QPushButton* ignore_ = nullptr;
};

OnlineStatsWindow* TheStatsWindow();
VariantsDetailsWindow* TheVariantsWindow();
// Shows a row in the Online Stats window, made first when there is none.
OnlineStatsWindow* ShowStatsWindow(QWidget* owner, const LobbyPlayer& row);
// Both windows go.
void CloseStatsWindows();
// A modal dialog of the program starts (false) or ends (true).
void EnableStatsWindows(bool enable);

}  // namespace qv
