// The Player List (WindowTable slot 23, command 40192): a tab frame of four
// pages, Online Players ("Players" in the LAN room), All Players, Friends and
// Ignored, with two labels under the tabs that count the players and the
// friends online. Each page is a tree view over a row model and a sorting
// proxy whose order keeps the page's groups (friends first and ignored
// players last; offline friends last) whichever way the sort column runs; a
// header click flips the sort column or moves the sort to another column
// with its direction kept. The All Players page pages and searches the
// online service's players directory (all_players_page.h); in the LAN room
// its tab is disabled and it asks for nothing.
// Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <cstdint>
#include <set>
#include <vector>

#include "community/player_rows.h"
#include "community/ui/community_front.h"
#include "competition/session_row.h"

class QLabel;
class QMenu;
class QTabWidget;
class QTreeView;

namespace qv {

class AllPlayersPage;

inline constexpr int kPlayerListSlot = 23;
inline constexpr int kPlayerColumns = 4;
inline constexpr int kFriendToastMs = 3000;
inline constexpr const char* kTournamentAreaChallengeText =
    "The tournament area is reserved to tournament challenges only. If you want to challenge a "
    "player in a normal game you should leave tournament area.";

enum class PlayerPage { kOnline, kFriends, kIgnored };

class PlayerRowsModel final : public QAbstractTableModel {
 public:
  PlayerRowsModel(PlayerPage page, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetRows(std::vector<LobbyPlayer> rows);
  const LobbyPlayer& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  PlayerPage Page() const { return page_; }
  int FriendCount() const;

 private:
  PlayerPage page_;
  std::vector<LobbyPlayer> rows_;
};

class PlayerRowsProxy final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// A status text of a lobby state ("Idle" .. "Offline"); empty out of range.
const char* PlayerStateText(int state);

class PlayerListWindow final : public QWidget {
 public:
  PlayerListWindow(QWidget* parent, bool serviceMode);

  // The Online Players rows anew from the community front's lobby players;
  // the Friends and Ignored pages take the rows that carry their mark.
  void RefreshPlayers();
  // A header click on a page's list.
  void ClickColumn(PlayerPage page, int column);
  // The player commands of a row (in the page's order): View Profile,
  // Challenge, Ignore or Unignore, Add to or Remove from the Buddy List,
  // Private chat; the own row offers only its profile. Commands whose
  // windows are not there are greyed.
  QMenu* PlayerMenu(PlayerPage page, int row, QWidget* parent);
  // A row activated (double-click or Enter): the own row shows its profile;
  // a player who is free (idle, or in a lobby, a game list or a chat) is
  // challenged, except in the tournament area, which takes tournament games
  // only and says so; a player who is starting or playing a game, or is
  // offline, is left alone.
  void ActivateRow(PlayerPage page, int row);

  // A player came into the lobby: a friend who was not announced since the
  // room was entered, or since he became a friend, gets "<name> is here"
  // for three seconds and the friend sound.
  void OnPlayerArrived(std::uint16_t id);
  // He left: his next arrival is announced again.
  void OnPlayerLeft(std::uint16_t id) { announced_.erase(id); }

  // A list or count of the online list cache changed (its refresh code).
  void OnListCacheRefresh(int code);

  QTabWidget* Tabs() const { return tabs_; }
  AllPlayersPage* AllPlayers() const { return allPlayers_; }
  QTreeView* View(PlayerPage page) const { return views_[static_cast<int>(page)]; }
  PlayerRowsModel* Model(PlayerPage page) const { return models_[static_cast<int>(page)]; }
  PlayerRowsProxy* Proxy(PlayerPage page) const { return proxies_[static_cast<int>(page)]; }
  ListSortState SortState(PlayerPage page) const { return sort_[static_cast<int>(page)]; }
  QLabel* PlayersLabel() const { return playersLabel_; }
  QLabel* BuddiesLabel() const { return buddiesLabel_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* MakePage(PlayerPage page);

  QTabWidget* tabs_ = nullptr;
  AllPlayersPage* allPlayers_ = nullptr;
  QLabel* playersLabel_ = nullptr;
  QLabel* buddiesLabel_ = nullptr;
  QTreeView* views_[3] = {};
  PlayerRowsModel* models_[3] = {};
  PlayerRowsProxy* proxies_[3] = {};
  ListSortState sort_[3] = {{1, 1}, {1, 1}, {1, 1}};
  // The ids of the friends announced while they are here.
  std::set<std::uint16_t> announced_;
};

PlayerListWindow* ThePlayerList();
void CreatePlayerList(QWidget* owner, bool serviceMode);
void DestroyPlayerList();

}  // namespace qv
