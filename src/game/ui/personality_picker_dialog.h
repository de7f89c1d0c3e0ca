// The "Select Personality" dialog: four personalities at a time with their
// pictures and short texts, a scroll bar, and two tab pages: the filter boxes
// and the biography and playing style of the selected personality. The list
// options (kids list, rating limit) are set before the dialog is made; the
// dialog scans the list when it is made and frees it when it is destroyed.
#pragma once

#include <QDialog>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "game/personality_list.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace qv {

inline constexpr int kPickerRows = 4;
inline constexpr int kPickerRowWidth = 249;
inline constexpr int kPickerRowHeight = 110;

// Control ids of the dialog and its pages (also the widgets' object names).
enum PickerControl : int {
  kPickerScrollBar = 1918,
  kPickerTabs = 1926,
  kPickerFilterPage = 1925,
  kPickerInfoPage = 1927,
  kPickerInfoName = 1919,
  kPickerInfoRating = 1920,
  kPickerInfoBiography = 1921,
  kPickerInfoStyle = 1922,
  kPickerBiographyLabel = 1923,
  kPickerStyleLabel = 1924,
};

class PersonalityPickerDialog;

// One of the four rows: paints the personality at its place and reports clicks.
class PersonalityRow : public QWidget {
 public:
  PersonalityRow(PersonalityPickerDialog* dialog, int row);
  int Row() const { return row_; }
  int EntryIndex() const { return entry_; }
  void SetEntryIndex(int index) { entry_ = index; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  PersonalityPickerDialog* dialog_;
  int row_;
  int entry_ = -1;
};

class PersonalityPickerDialog : public QDialog {
 public:
  // preselect: the name to select first (matched without regard to case).
  PersonalityPickerDialog(QWidget* parent, const std::string& preselect);
  ~PersonalityPickerDialog() override;

  // The list entry selected, -1 for none; the filtered list's place of the top row.
  int SelectedEntry() const { return selected_; }
  int ScrollPosition() const { return scroll_; }
  const std::vector<int>& FilteredEntries() const { return filtered_; }
  // "<name>.QVP" after OK with a selection, else empty.
  const std::string& ChosenFileName() const { return chosen_; }

  PersonalityRow* RowWindow(int row) const { return rows_[static_cast<size_t>(row)]; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QCheckBox* FilterBox(int id) const;

  // A click in a row: the entry at that place becomes the selection.
  void RowClicked(int row);
  // A double click in a row chooses its entry, as OK does; an empty row does nothing.
  void RowDoubleClicked(int row);
  // The mouse wheel over the rows: one row per notch (120 units), up for a
  // positive delta; parts of a notch add up.
  void WheelRows(int angleDelta);
  // Moves the top row to that place of the filtered list (kept in range).
  void ScrollTo(int position);

  void accept() override;
  void reject() override;

 private:
  // Answers the width the page needs to show every box whole.
  int BuildFilterPage(QWidget* page);
  void BuildInfoPage(QWidget* page);
  PersonalityFilters Boxes() const;
  void ApplyPersonalityFilters(bool preselect);
  void RefreshPersonalityRows();
  void ShowPersonalityInfo();
  void ClearPersonalityInfo();
  void StorePersonalityFilters();

  std::string preselect_;
  std::string chosen_;
  std::vector<int> filtered_;
  int selected_ = -1;
  int scroll_ = 0;
  int wheelRemainder_ = 0;
  bool settingScroll_ = false;

  std::array<PersonalityRow*, kPickerRows> rows_{};
  std::array<QCheckBox*, kPersonalityFilterCount> boxes_{};
  QScrollBar* scrollBar_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLabel* infoName_ = nullptr;
  QLabel* infoRating_ = nullptr;
  QPlainTextEdit* infoBiography_ = nullptr;
  QPlainTextEdit* infoStyle_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;

  friend class PersonalityRow;
};

// "Rating: <rating>" (text 1299).
std::string PersonalityRatingText(int rating);

}  // namespace qv
