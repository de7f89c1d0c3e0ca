// Saved queries: the conditions of the Data Query page kept under a name in
// "Query.ini" of the user's folder, one section "QUERY_<name>" per query with
// 36 keys: data_<row>_<cell> the field code in decimal, text_<row>_<cell> the
// value exactly as typed, operator prefix included (operators are parsed
// again when the query is searched). Other sections and keys of the file are
// left alone; no section is ever deleted except by the user's "Delete".
//
// The query dialog lists the saved names, loads one into the Advanced page
// or saves the Basic or Advanced page under a name.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <string>
#include <string_view>
#include <vector>

#include "database/engine/records.h"

namespace qv {

class DataQueryPage;

inline constexpr std::string_view kQuerySectionPrefix = "QUERY_";
inline constexpr int kQueryNameMaxLength = 64;
// Section names longer than this are not listed (they stay in the file).
inline constexpr std::size_t kQuerySectionMaxLength = 262;

// <user folder>/Query.ini
std::string QueryIniPath();

// The names of the saved queries, in file order: the sections whose name
// begins with "QUERY_" in any letter case and is short enough to list.
std::vector<std::string> SavedQueryNames(const std::string& path);

// The name as it is stored: trailing white space removed.
std::string TrimQueryName(std::string_view name);
// Every character printable and none of "[", "]", ";".
bool IsValidQueryName(std::string_view name);

// Fills record from the named query (zero-filled first; missing keys read as
// field 0 and an empty text).
void ReadQuery(const std::string& name, const std::string& path, db::QueryRecord& record);
// Stores the 36 keys in one replacement of the file; false when the file
// could not be written (the file is then as it was).
bool StoreQuery(const std::string& name, const std::string& path, const db::QueryRecord& record);
// Removes the query's section; false when the file could not be written.
bool RemoveQuery(const std::string& name, const std::string& path);

class QueryDialog : public QDialog {
 public:
  enum Mode { kLoad = 0, kSave = 1 };
  QueryDialog(QWidget* parent, std::string path, db::QueryRecord* record, Mode mode);

  QListWidget* List() const { return list_; }
  QLineEdit* NameField() const { return name_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* DeleteButton() const { return delete_; }

  // Button 1: load the named query, or save under the name. Saving answers
  // false and keeps the dialog open when the name is refused, a replace is
  // declined or the file cannot be written.
  bool Perform();
  void DeleteSelected();

 private:
  void SelectionChanged();
  void NameEdited();
  void SelectEntryStartingWith(const QString& text);
  // 0 when stored; else the dialog stays open.
  int WriteQuery(const std::string& name);

  std::string path_;
  db::QueryRecord* record_;
  Mode mode_;
  QListWidget* list_;
  QLineEdit* name_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* delete_;
  QPushButton* rename_;
};

// The database menu's "Load Query": on OK the query is shown on the Advanced
// page and that tab brought up. Answers the dialog's result.
int LoadQuery(DataQueryPage& page, const std::string& path);
// "Save Query": the Basic page when its tab is shown, else the Advanced page,
// with the values as typed.
int SaveQuery(DataQueryPage& page, const std::string& path);

}  // namespace qv
