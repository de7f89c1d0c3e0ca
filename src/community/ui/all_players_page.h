// The Player List's All Players page: the online service's players
// directory, ten to a page, read from the online list cache. The page asks
// for a page and the page count through the community front, and the cache
// answers through the Player List (codes 160 and 176); a search by part of
// a name shows its finds in place of the page until "List All Players".
// Every 10 s the page and count are asked again unless a search is shown.
// Rows of players not in the lobby are greyed. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <vector>

#include "community/list_cache_replies.h"
#include "competition/session_row.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace qv {

inline constexpr int kAllPlayersPageSize = 10;
inline constexpr int kAllPlayersColumns = 5;
inline constexpr int kAllPlayersRefreshMs = 10000;

struct DirectoryRow {
  WebPlayerEntry entry;
  bool online = false;
};

class AllPlayersModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetRows(std::vector<DirectoryRow> rows);
  const DirectoryRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

 private:
  std::vector<DirectoryRow> rows_;
};

// The directory's order: title level, name or rating (the clan and status
// columns keep the page's order).
class AllPlayersProxy final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class AllPlayersPage final : public QWidget {
 public:
  enum class Paging { kFirst, kPrevious, kNext, kLast };

  AllPlayersPage(QWidget* parent, bool serviceMode);

  // The cache's page arrived (code 160) or its page count (176).
  void FillFromCache();
  void SetPageCount(int count);
  void Page(Paging step);
  // Searches the text (empty: back to paging); "List All Players" returns.
  void Search(const QString& text);
  void ListAll();
  void ClickColumn(int column);

  int CurrentPage() const { return currentPage_; }
  int PageCount() const { return pageCount_; }
  bool SearchMode() const { return searchMode_; }
  QTreeView* View() const { return view_; }
  AllPlayersModel* Model() const { return model_; }
  AllPlayersProxy* Proxy() const { return proxy_; }
  QLabel* PageLabel() const { return label_; }
  QLineEdit* SearchField() const { return edit_; }
  QPushButton* FindButton() const { return find_; }
  QPushButton* PagingButton(Paging step) const { return paging_[static_cast<int>(step)]; }

 private:
  void RequestPage();
  void EnablePaging(bool enable);
  void Refresh();

  AllPlayersModel* model_ = nullptr;
  AllPlayersProxy* proxy_ = nullptr;
  QTreeView* view_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* find_ = nullptr;
  QPushButton* paging_[4] = {};
  QLabel* label_ = nullptr;
  QTimer* timer_ = nullptr;
  int currentPage_ = 1;
  int pageCount_ = 0;
  bool searchMode_ = false;
  ListSortState sort_{2, 1};
};

}  // namespace qv
