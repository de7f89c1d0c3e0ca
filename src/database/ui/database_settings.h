// The database room's settings: what the user's ini keeps in
// [databaseroom] (the database to open, read but never written, and the
// display switches), what a layout file keeps there (the game list's
// columns, whether the tab pane shows, the splitter), and where the default
// database lies. Headless; the environment window holds the one instance.
#pragma once

#include <string>

#include "database/ui/game_list_columns.h"

namespace qv {

inline constexpr const char* kDatabaseSection = "databaseroom";
inline constexpr const char* kDefaultDatabaseName = "QVXDBase.dbg";

struct DatabaseSettings {
  std::string path;  // the database main file; "" or a folder: none chosen
  int showDeleted = 0;
  int showComments = 1;
  int showVariations = 0;
  int notation = 1;
  int topPane = 1;
  int splitter = -2;
  DbColumnTable columns = DefaultColumns();
};

// The values before any file is read.
void ResetDatabaseSettings(DatabaseSettings& settings);
// True when path names no file: empty, or ending in a separator.
bool NoDatabaseChosen(const std::string& path);
// The folder part of a path, with its separator ("" when it has none).
std::string CutToFolder(const std::string& path);

// With no database chosen: <program folder>/Data/Database/QVXDBase.dbg, or,
// when that cannot be read, the database slot's file when there is one.
void FindDefaultDatabase(DatabaseSettings& settings);
// True for the database the program brings along: the default database
// beside the program, or the database slot's file. Such a file is opened read-only unless
// the user picks it in the open dialog.
bool IsShippedDatabase(const std::string& path);

// The user's ini: DBFile (an empty one leaves the choice to
// FindDefaultDatabase) and the switches;
// Notation is 1 whatever the file says.
void ReadDatabaseSettings(DatabaseSettings& settings, const std::string& ini);
// True when the file holds other values than these (DBFile compared without
// regard to case).
bool DatabaseSettingsChanged(const DatabaseSettings& settings, const std::string& ini);
// Writes the switches (never DBFile).
bool WriteDatabaseSettings(const DatabaseSettings& settings, const std::string& ini);

// The layout file: Columns, TopPane and Splitter. Reading starts from the
// default columns and repairs what it read.
void ReadDatabaseLayout(DatabaseSettings& settings, const std::string& file);
bool WriteDatabaseLayout(const DatabaseSettings& settings, const std::string& file);

}  // namespace qv
