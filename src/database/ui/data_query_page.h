// The "Data Query" tab of the database window: three sub-pages describe
// which games of the open database to list ("Basic": who, playing which
// colour, when, where; "Advanced": six rows of a field and three values with
// typed operator prefixes and a right-click operator menu; "Improved": seven
// game categories at one to five stars), and "Search", "Stop" and "Clear"
// under them. "Search" builds the page's query record from the shown
// sub-page and hands it to the search together with the Improved levels of
// that moment.
//
// The page reaches the database window through DataQueryHooks, which the
// window fills when it puts the page into its tab pane; an empty hook does
// nothing.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "database/engine/records.h"
#include "database/ui/query_parser.h"

namespace qv {

// Control ids of the page and its sub-pages, kept as object names
// ("id<number>") so that tests and the walk-through find them.
inline constexpr int kDataQueryPageId = 205;
inline constexpr int kBasicQueryPageId = 183;
inline constexpr int kAdvancedQueryPageId = 184;
inline constexpr int kImprovedQueryPageId = 10155;
inline constexpr int kQueryTabsId = 5410;
inline constexpr int kQuerySearchId = 2001;
inline constexpr int kQueryStopId = 2118;
inline constexpr int kQueryClearId = 2184;
inline constexpr int kBasicWhoId = 5412;
inline constexpr int kBasicWhenId = 5413;
inline constexpr int kBasicPlayingId = 5415;
inline constexpr int kBasicWhereId = 5416;
inline constexpr int kAdvancedFirstSelectorId = 2159;
inline constexpr int kAdvancedFirstValueId = 2165;  // + 6 x cell + row
inline constexpr int kQueryValueMaxLength = 64;

struct DataQueryHooks {
  // Starts the search of the database window with the record and the
  // Improved levels as they stand now.
  std::function<void(const db::QueryRecord&, const db::ImprovedLevels&)> runQuery;
  std::function<void()> cancelQuery;
  // "*" and the site names of the open database that begin with a letter.
  std::function<std::vector<std::string>()> siteList;
  // The game view is emptied before a search.
  std::function<void()> clearGameView;
  // A database with games is open; the window's search runs.
  std::function<bool()> canSearch;
  std::function<bool()> searchRunning;
};

class BasicQueryPage : public QWidget {
 public:
  explicit BasicQueryPage(QWidget* parent);
  db::BasicQueryInput Input() const;
  void Clear();

  QLineEdit* who;
  QComboBox* playing;
  QLineEdit* when;
  QComboBox* where;
};

class AdvancedQueryPage : public QWidget {
 public:
  explicit AdvancedQueryPage(QWidget* parent);
  // With allRows a selector off screen keeps its field (a save reads the
  // page while another tab is shown); a search counts it as "<empty>".
  db::AdvancedQueryInput Input(bool allRows = false) const;
  // Shows a record: per row its field (the last cell's whose code is not 0)
  // and the three texts.
  void Load(const db::QueryRecord& record);
  // Empties the 18 values; the selectors keep their fields.
  void Clear();
  // White Player, Black Player, Event, Date, Site, Country.
  void ResetFields();
  // The field of a row: 0 for "<empty>" or a selector not on screen.
  int RowField(int row, bool allRows = false) const;

  QLineEdit* Value(int row, int cell) const { return values_[row][cell]; }
  QComboBox* Selector(int row) const { return selectors_[row]; }

  // The operator menu of a value field, made for what the field holds now.
  // Choosing an item puts its text into the field.
  std::unique_ptr<QMenu> OperatorMenu(QLineEdit* value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QComboBox*, db::kQueryRows> selectors_{};
  std::array<std::array<QLineEdit*, db::kQueryColumns>, db::kQueryRows> values_{};
};

class ImprovedQueryPage : public QWidget {
 public:
  explicit ImprovedQueryPage(QWidget* parent);
  // A press of the button with this id (an id of no button still applies
  // the exclusions of no category).
  void SetImprovedLevel(int id);
  void Clear();
  QToolButton* Button(int category, int position) const { return buttons_[category][position]; }

 private:
  void ShowLevels();
  std::array<std::array<QToolButton*, db::kImprovedPositions>, db::kImprovedCategories> buttons_{};
};

class DataQueryPage : public QWidget {
 public:
  explicit DataQueryPage(QWidget* parent = nullptr);

  void SetHooks(DataQueryHooks hooks) { hooks_ = std::move(hooks); }

  BasicQueryPage* Basic() const { return basic_; }
  AdvancedQueryPage* Advanced() const { return advanced_; }
  ImprovedQueryPage* Improved() const { return improved_; }
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* SearchButton() const { return search_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* ClearButton() const { return clear_; }

  // 0 Basic, 1 Advanced, 2 Improved.
  void ShowQuerySubPage(int index);
  int ShownSubPage() const;
  // The buttons: rebuild the record from the shown sub-page and search; stop;
  // clear the shown sub-page.
  void Search();
  void Stop();
  void ClearShownPage();
  // The database menu's "New Query": Advanced emptied, its fields reset.
  void NewQuery();

  // With set, stores value as the record's include-deleted flag; answers
  // the flag. Only this reaches the flag, so it survives every rebuild.
  bool ShowDeletedInQuery(bool set, bool value);
  // Enables the buttons; a default button about to be disabled hands the
  // focus to "Clear".
  void EnableSearchButtons(bool search, bool stop);
  // "Search" while a database with games is open and no search runs, "Stop"
  // while one runs; the page looks again until the search ends.
  void RefreshSearchButtons();
  // Fills "Where" from the open database's sites when it is empty or a
  // database was opened since (MarkWhereListStale).
  void FillWhereList();
  void MarkWhereListStale() { whereStale_ = true; }

  const db::QueryRecord& Record() const { return record_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DataQueryHooks hooks_;
  db::QueryRecord record_;
  bool whereStale_ = true;
  QTimer* watch_;
  QVBoxLayout* column_;
  QTabWidget* tabs_;
  BasicQueryPage* basic_;
  AdvancedQueryPage* advanced_;
  ImprovedQueryPage* improved_;
  QPushButton* search_;
  QPushButton* stop_;
  QPushButton* clear_;
};

// The Improved levels: one set for the program, read by the search when it
// starts.
db::ImprovedLevels& ImprovedQueryLevels();

// Tests choose from the operator menu instead of a person: the chooser gets
// the menu and answers the action to trigger (null: none). Empty: the menu
// is shown and tracked.
void SetOperatorMenuChooser(std::function<QAction*(QMenu&)> chooser);

}  // namespace qv
