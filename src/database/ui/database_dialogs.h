// The database room's two small dialogs: Column Setup (which catalogue
// columns the game list shows, in which order) and the Optimize Database
// options. Both are built in code from the program's widgets.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "database/ui/game_list_columns.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace qv {

class ColumnSetupDialog : public QDialog {
  Q_OBJECT

 public:
  ColumnSetupDialog(QWidget* owner, const DbColumnTable& table);

  QListWidget* Available() const { return available_; }
  QListWidget* Selected() const { return selected_; }
  QPushButton* AddButton() const { return add_; }              // "-->"
  QPushButton* AddAllButton() const { return addAll_; }        // ">>"
  QPushButton* RemoveButton() const { return remove_; }        // "<--"
  QPushButton* RemoveAllButton() const { return removeAll_; }  // "<<"
  QPushButton* DefaultButton() const { return default_; }
  QPushButton* OkButton() const { return ok_; }
  // The catalogue indexes each list holds, in list order.
  std::vector<int> AvailableIndexes() const;
  std::vector<int> SelectedIndexes() const;
  // The table OK made.
  const DbColumnTable& Result() const { return result_; }

  void Fill(const DbColumnTable& table);
  void Move(bool toSelected, bool all);
  void UpdateButtons();

 private:
  QListWidget* available_;
  QListWidget* selected_;
  QPushButton* add_;
  QPushButton* addAll_;
  QPushButton* remove_;
  QPushButton* removeAll_;
  QPushButton* default_;
  QPushButton* ok_;
  DbColumnTable result_;
};

class OptimizeOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  OptimizeOptionsDialog(QWidget* owner, bool cleanAllowed);
  QCheckBox* CleanBox() const { return clean_; }
  QCheckBox* IndexBox() const { return index_; }
  QPushButton* StartButton() const { return start_; }
  // Bit 0 clean, bit 1 index files.
  int Options() const;

 private:
  QCheckBox* clean_;
  QCheckBox* index_;
  QPushButton* start_;
};

// Runs one of them modally; the observer (tests) sees it first.
int RunDatabaseDialog(QDialog& dialog);
void SetDatabaseDialogObserver(std::function<void(QDialog&)> observer);

}  // namespace qv
