// The Database Environment window's file commands: the file choosers, and
// creating, deleting, optimizing, re-indexing, importing into and exporting
// from a database. The long ones run on a worker behind the progress dialog
// (the window lets go of the files meanwhile and takes them again after)
// and end with a message box.
#pragma once

#include <string>

class QWidget;

namespace qv {

class DatabaseWindow;

// Path helpers. AppendName adds a separator when the path lacks one (an empty
// path stays empty); SetExtension appends ext when the last part of the path
// has no ".", and replaces from the "." on only when replace is set.
std::string AppendName(const std::string& path, const std::string& name);
std::string SetExtension(const std::string& path, const std::string& ext, bool replace);

// Runs the program's file dialog in the folder of path (the dialog's own
// folder is put back afterwards); on OK path is the chosen file. readOnly,
// when given, gets the dialog's read-only choice.
bool ChooseFileInFolder(QWidget* owner, std::string& path, int mode, int fileType, bool* readOnly);
bool ChooseDatabaseFile(QWidget* owner, std::string& path, bool* readOnly);
bool ChooseDatabaseToDelete(QWidget* owner, std::string& path);
// The chosen name always ends in ".dbg" (games.pgn becomes games.dbg).
bool ChooseNewDatabaseFile(QWidget* owner, std::string& path);
bool ChooseImportFile(QWidget* owner, std::string& path);
// ".pgn" is added only to a name without an extension.
bool ChooseExportFile(QWidget* owner, std::string& path);

// A database made by CreateNewDatabase is opened at once; an import names
// the database it went into.
// Each answers 1 when it did its work (also when stopped part way), 0 when
// it was refused or cancelled.
int CreateNewDatabase(DatabaseWindow* window);
int DeleteDatabaseFiles(DatabaseWindow* window);
int OptimizeDatabase(DatabaseWindow* window);
int UpdateIndexFiles(DatabaseWindow* window);
int ImportPgnGames(DatabaseWindow* window);
int ExportSelectedGames(DatabaseWindow* window);

// The refusal for a database that cannot be changed (10068, 10070, 10069 by
// its access flags).
void ShowCannotPerform(DatabaseWindow* window);

// The Optimize Database options: bit 0 clean, bit 1 index files; 0 on Cancel.
int AskOptimizeOptions(QWidget* owner, bool cleanAllowed);

}  // namespace qv
