// The lower part of the Database Environment window: a tab widget with four
// pages, the game view ("Moves"), "Key Info", "Data Query" and "Position
// Search". The pages are made by their own units and put in with
// SetDatabasePage; until then a page is an empty widget. The pane moves the
// game list (and the game view's move list, once the page has named it) onto
// the page that shows it: the game view shows the list in its upper right,
// the query and position pages beside their fields.
#pragma once

#include <QPointer>
#include <QTabWidget>
#include <array>

namespace qv {

inline constexpr int kGameViewTab = 0;
inline constexpr int kKeyInfoTab = 1;
inline constexpr int kDataQueryTab = 2;
inline constexpr int kPositionSearchTab = 3;
inline constexpr int kDatabaseTabCount = 4;

class DatabaseTabPane : public QTabWidget {
  Q_OBJECT

 public:
  explicit DatabaseTabPane(QWidget* parent);

  // Puts page into tab index (0 to 3) in place of what was there; the pane
  // takes ownership and deletes the page it replaces. False for an index out
  // of range or a null page. The page keeps its own layout; the game list is
  // moved onto it while its tab is shown (see above), so a page leaves room
  // for it at the right (from 34 % of its width on).
  bool SetDatabasePage(int index, QWidget* page);
  QWidget* DatabasePage(int index) const;

  // The shared controls the tab change moves between pages.
  void SetGameList(QWidget* list);
  void SetMoveList(QWidget* moves);
  QWidget* GameList() const { return gameList_; }

  // Selects tab; without force nothing happens when it is already current
  // (answers false), with force its page is laid out and focused again.
  bool SelectDbTab(int tab, bool force, bool focus);
  int CurrentDbTab() const { return current_; }

  // Places the shared controls for the current tab again (after a resize).
  void LayoutDbPages();

 Q_SIGNALS:
  void tabShown(int tab);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The pages are sized by the tab widget after the pane: the list follows
  // the current page's own resize.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TabChanged(int tab, bool focus);

  std::array<QPointer<QWidget>, kDatabaseTabCount> pages_;
  QPointer<QWidget> gameList_;
  QPointer<QWidget> moveList_;
  int current_ = -1;
  bool changing_ = false;
};

}  // namespace qv
