// The Database Environment window: the one window of the database room. It
// holds the open database (its path, access flags and game count), the hit
// list that maps the game list's rows to games (sorted, or the result of a
// query), the settings and the column table, and shows the games in a
// virtual list that reads only the rows in view. Counts and the database's
// name go to the main frame's status line. The tab pane fills the window;
// the game list moves between its pages.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/window_slot_ids.h"
#include "database/engine/hit_list.h"
#include "database/engine/row_cache.h"
#include "database/ui/database_engine_calls.h"
#include "database/ui/database_settings.h"

class QTableView;

namespace qv {

class DatabaseTabPane;
class DatabaseWindow;

// The window's private messages.
inline constexpr std::uint32_t WM_QV_DBFITCOLUMNS = 0x80A0;
inline constexpr std::uint32_t WM_QV_DBSEARCHPROGRESS = 0x80C8;
inline constexpr std::uint32_t WM_QV_DBREFRESHCOUNTS = 0x80CE;
inline constexpr std::uint32_t WM_QV_DBSKINCHANGED = 0x8122;
inline constexpr std::uint32_t WM_QV_DBSTATISTICS = 0x830D;

// Status kinds of SetDbStatus.
enum DbStatusKind : int { kDbStatusGames = 1, kDbStatusFound = 2, kDbStatusSelected = 3 };

// The game list's rows: the cells of the games in view, read on demand into
// the engine's row cache, which keeps the rows around the visible part.
class GameListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit GameListModel(DatabaseWindow* window);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The rows the list has (the games, or the hits found so far): rows that
  // were there keep their place and only new ones are drawn.
  void SetItemCount(int count);
  // Forgets the cells read (after a change of the games or of their order).
  void Refresh();
  void RefreshRows(int first, int last);
  void ColumnsChanged();
  // The status images from the skin's "imglist" (16 x 16 on magenta).
  void LoadImages();
  int ItemCount() const { return count_; }
  const db::RowCache& Rows() const { return rows_; }

 private:
  const db::RowCacheEntry* Entry(int row) const;
  // Empties the cache, keeping a page's worth of rows around the view.
  void ClearRows() const;

  DatabaseWindow* window_;
  int count_ = 0;
  mutable db::RowCache rows_;
  std::vector<QIcon> images_;
};

class DatabaseWindow : public QWidget {
  Q_OBJECT

 public:
  explicit DatabaseWindow(QWidget* parent);
  ~DatabaseWindow() override;

  DatabaseSettings& Settings() { return settings_; }
  const std::string& Path() const { return settings_.path; }
  int AccessFlags() const { return access_; }
  void SetAccessFlags(int flags) { access_ = flags; }
  bool IsOpen() const { return source_ != nullptr; }
  DatabaseSource* Source() const { return source_.get(); }
  std::uint32_t GameCount() const { return games_; }
  // The key pages have data (the header file is open).
  bool HasKeyFile() const { return source_ != nullptr && source_->HasKeyFile(); }
  // A long operation owns the files: the list shows nothing new meanwhile.
  bool Busy() const { return busy_; }
  void SetBusy(bool busy);

  // Opens the database of the path: false (with the message 10100 when
  // reportErrors, and the path cut back to its folder) when it cannot. The
  // shipped database opens read-only unless the user picked it.
  bool OpenDatabase(bool reportErrors);
  // The user picked path in a file dialog (readOnly: the dialog's "Read
  // Only"): it becomes the window's database, with the access chosen; the
  // open one is closed first. False (with the message) when it does not open.
  bool OpenChosenDatabase(const std::string& path, bool readOnly);
  // False when none was open.
  bool CloseDatabase();
  // Tells the coach's statistics which database the room has configured
  // (none when no file is chosen or the chosen one is gone); every change of
  // the configured database calls it.
  void ShareConfiguredDatabase() const;
  // The user's settings were read again: the configured database is shared
  // and the pages that show games follow the display switches.
  void SettingsRead();
  // Opens the configured database, asking with the open dialog until one
  // opens; false when the user gave up.
  bool OpenConfiguredDatabase();
  // The room's entry: counts cleared, the database opened, the first tab.
  void ResetDatabaseView();
  // The room's exit: the pane's state kept, the database closed.
  void CloseDatabaseView();
  void SavePaneState();

  // The tab pane: hidden (TopPane 0), the game list fills the window alone;
  // showing a tab shows the pane again, with the list in its pages.
  void ShowTabPane(bool show);
  bool TabPaneShown() const;
  // Shows the pane and selects the tab (with force, also when it is the
  // current one).
  void ShowDbTab(int tab, bool force, bool focus = true);
  void ShowGameTab(bool force) { ShowDbTab(0, force); }
  void ShowKeyInfoTab(bool force) { ShowDbTab(1, force); }

  // The game list.
  QTableView* GameList() const { return list_; }
  GameListModel* Model() const { return model_; }
  DatabaseTabPane* TabPane() const { return pane_; }
  // The game a row shows: through the hit list's order when there is one
  // (rows past its end give game 1), else row + 1.
  std::uint32_t GameOfRow(int row) const;
  std::vector<int> SelectedRows() const;
  // The list shows count rows (the whole database, or hits).
  void SetItemCount(std::uint32_t count);
  // Back to all games in file order (no query, no sort).
  void ResetHitList();
  // The sorted or found games in row order; empty when the list shows every
  // game in file order.
  std::vector<std::uint32_t> HitOrder() const { return hits_.Games(); }
  const db::HitList& Hits() const { return hits_; }
  // Rows the list shows at once (at least one).
  int RowsPerPage() const;
  int SortColumn() const { return sortColumn_; }
  // The cells of a game for the given field ids; false when unreadable.
  bool GameCells(std::uint32_t game, const std::vector<int>& ids,
                 std::vector<std::string>& cells) const;
  // Puts the column table into the list, then shares out the width.
  void ApplyColumns();
  void FitColumns();
  // The list's widths and order into the column table.
  void ReadColumns();
  // Redraws the list (a skin change): 0 when no database is open.
  int RefreshDatabaseList();
  // Re-reads the game count after games were added.
  void ReloadGameCount();
  // A worker takes the files for a while: the window closes its handles but
  // keeps its list, then opens the same database again (false when it no
  // longer opens: the window then shows no database).
  void LendFiles();
  bool TakeFilesBack();

  // Column click: sorts by the column (a second click on the same column
  // sorts the other way). Answers the engine's sort answer (or -1 when it
  // did not get that far).
  int SortGameList(int column);

  // Queries: RunQuery with null shows all games again.
  int RunQuery(const db::QueryRecord* query);
  void CancelQuery();
  bool SearchRunning() const;

  // Status line: counts and the name. found and selected -1: not shown.
  void SetDbStatus(int kind, std::int64_t value);
  void RefreshCounts();
  std::string CountsText() const;
  std::int64_t FoundCount() const { return found_; }
  std::int64_t SelectedCount() const { return selected_; }
  std::string NameText() const;

  // The game view's loaded game (its page sets it; Save Game uses it).
  GameRecord* LoadedGame() const { return loadedGame_; }
  void SetLoadedGame(GameRecord* game) { loadedGame_ = game; }

 Q_SIGNALS:
  // The database opened or closed (the pages refresh their marks).
  void databaseChanged();
  // ShowComments, ShowVariations or Notation may have changed.
  void displaySettingsChanged();
  // A row gained the focus and its game was read into game.
  void gameFocused(std::uint32_t number);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SearchReported(int kind);
  void RowFocused(const QModelIndex& current);
  void Layout();

  DatabaseSettings settings_;
  int access_ = 0;
  // The last database the user picked in a dialog: the shipped one is
  // written only when it is this.
  std::string picked_;
  std::unique_ptr<DatabaseSource> source_;
  std::uint32_t games_ = 0;
  db::HitList hits_;
  int sortColumn_ = 0;
  std::unique_ptr<DatabaseSearch> search_;
  std::atomic<std::uint32_t> reportExamined_{0};
  std::atomic<std::uint32_t> reportFound_{0};
  std::atomic<std::uint32_t> reportTotal_{0};
  std::int64_t found_ = -1;
  std::int64_t selected_ = -1;
  bool busy_ = false;
  bool progressShown_ = false;
  GameRecord* loadedGame_ = nullptr;
  DatabaseTabPane* pane_ = nullptr;
  QTableView* list_ = nullptr;
  GameListModel* model_ = nullptr;
};

// The window of slot 3 (null before StartDatabase and after StopDatabase).
DatabaseWindow* TheDatabaseWindow();

// The smallest the user makes the window: wide enough for its columns on a
// large screen (screen class 3 and up), narrower on a smaller one. The window
// fills the room, so the limit holds the main frame while the room is
// current (DatabaseFrameMinimum); it never makes the window stick out of a
// room that the screen keeps smaller.
QSize DatabaseWindowMinimumSize(int screenClass);
// The frame's smallest size for the window's: the window's minimum plus what
// the frame has around the window, within the space the screen offers.
QSize DatabaseFrameMinimum(QSize windowMinimum, QSize aroundWindow, QSize available);

// The menu state of the database commands.
struct DatabaseMenuInputs {
  bool open = false;
  bool gameLoaded = false;
  bool hasGames = false;
  bool rowsSelected = false;
  bool showDeleted = false;
  bool searching = false;
};
struct DatabaseMenuState {
  int command;
  bool enabled;
  bool checked;
};
std::vector<DatabaseMenuState> DatabaseMenuStates(const DatabaseMenuInputs& in);

}  // namespace qv
