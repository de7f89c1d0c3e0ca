// The Online Games page: the first tab of the Competition List, in the online
// room and in the LAN room. It lists the game sessions the lobby lists
// (built from the network front's records through the competition table,
// competition_front.h), holds back the private sessions nobody invited the
// user to, keeps the order the user picked (private rows, then free seats,
// then room for spectators first, whatever the direction), and joins or
// watches the chosen session. It also runs the Get game search over its
// rows. Main thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "competition/games_list.h"
#include "competition/session_row.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

// The page's controls (also their object names: "control<id>").
inline constexpr int kGamesListControl = 4012;
inline constexpr int kJoinButton = 5463;
inline constexpr int kWatchButton = 5474;
// The context menu's items, and the commands the list window passes on.
inline constexpr int kCommandJoinSelectedSession = 30010;
inline constexpr int kCommandWatchSelectedSession = 30012;
// The most characters of a session password.
inline constexpr int kJoinPasswordLength = 16;

class GamesPage : public QWidget {
 public:
  GamesPage(bool serviceMode, QWidget* parent);
  ~GamesPage() override;

  // Session events of the lobby, by the lobby's session id.
  void AddSession(std::int32_t sessionId);
  void RemoveSession(std::int32_t sessionId);
  void UpdateSession(std::int32_t sessionId);
  // An invitation to this session (its own id) arrived.
  void ShowInvitedSession(std::int32_t session);

  // The Get game search; true when it joins or creates a game.
  bool FindGameForChoice(const GetGameChoice& choice, bool quiet);
  // Joins or watches the selected session row (the context menu's items, a
  // double click, the prompt's answer).
  void JoinSelectedSessionRow(bool spectator);
  // The Join and Watch buttons.
  void JoinSelected(bool spectator);
  // Joins or watches the row's session; a private one asks for its password first.
  void StartJoin(const SessionRow& row, bool spectator);

  // Join and Watch as the selected row allows.
  void UpdateButtons();
  // A header click: sorts by the column (the same column flips direction).
  void ClickColumn(int column);
  ListSortState Sort() const { return sort_; }

  // The rows in the order shown, and those held back.
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const ListedSession& RowAt(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  int HeldCount() const { return static_cast<int>(held_.size()); }
  // A held-back session: private to others, or a ladder game waiting for
  // its opponent (the Ladder info window's challenges take these).
  const ListedSession& HeldAt(int index) const { return held_[static_cast<std::size_t>(index)]; }
  int SelectedRow() const;
  void SelectRow(int index);
  const SessionRow& SelectedSessionRow() const { return selectedSessionRow_; }
  // The game a challenged player hosts, offered to the user to join instead
  // (hostOf tells the lobby id of a row's host): its row becomes the
  // selected session row. Null, and nothing selected, when he hosts none or
  // hosts a simultaneous exhibition whose rating range refuses the user.
  const ListedSession* OfferGameHostedBy(
      std::uint16_t playerId, const std::function<std::uint16_t(const SessionRow&)>& hostOf);
  // Rows with a second player, and rows without.
  int GamesInProgress() const;
  int OpenGames() const;
  // The row's join, watch and greyed state.
  JoinContext ContextOf(const ListedSession& listed) const;

  // The column widths as "count w1 w2 ...", and read back (ignored unless
  // the count is the page's).
  std::string ColumnWidths() const;
  void RestoreColumnWidths(const std::string& text);

  // Told whenever the rows change (the window's counts and announcements).
  std::function<void()> rowsChanged;
  // Told of a row that is new to the list (a friend's game may be announced).
  std::function<void(const ListedSession& listed)> rowShown;

  QTreeWidget* List() const { return list_; }
  QPushButton* JoinButton() const { return join_; }
  QPushButton* WatchButton() const { return watch_; }

 private:
  void Insert(const ListedSession& listed);
  void Refill(std::int32_t keepSelected);
  void DrawSortImages();
  void Activate(int index);
  void ContextMenu(const QPoint& at);
  int IndexOfSession(std::int32_t sessionId) const;
  bool Invited(std::int32_t session) const;

  bool serviceMode_;
  ListSortState sort_;
  std::vector<ListedSession> rows_;  // in the order shown
  std::vector<ListedSession> held_;
  std::vector<std::int32_t> invited_;
  SessionRow selectedSessionRow_;
  QTreeWidget* list_ = nullptr;
  QPushButton* join_ = nullptr;
  QPushButton* watch_ = nullptr;
  bool refilling_ = false;
};

}  // namespace qv
