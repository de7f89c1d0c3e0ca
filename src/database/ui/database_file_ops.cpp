/*
 * Runs the room's file commands: create, delete, optimize, index update, import and export. A
 * command first checks what could forbid it and asks the user, then has the window close or lend
 * its files, because the store functions open handles of their own. The long ones run inside
 * RunDatabaseOperation and leave their outcome in local variables captured by reference, which are
 * read once it returns. The window then takes its files back or reopens the database. File
 * choosers work on a copy of the path, so a cancelled dialog changes nothing.
 */
#include "database/ui/database_file_ops.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

#include "app/app_state.h"
#include "app/text_table.h"
#include "database/ui/database_dialogs.h"
#include "database/ui/database_messages.h"
#include "database/ui/database_progress.h"
#include "database/ui/database_window.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

constexpr int kDatabaseFileType = 15;
constexpr int kPgnFileType = 4;
constexpr int kTemplateSlot = 13;

// Cuts at either kind of separator: "C:\games\a.dbg" gives "a.dbg". A path without one comes back
// whole.
std::string NamePart(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // A folder of that name, or a path that cannot be examined, answers false without throwing.
  return std::filesystem::is_regular_file(path, error);
}

QWidget* ProgressOwner(DatabaseWindow* window) {
  if (MainFrame* frame = TheMainFrame()) return frame;
  return window;
}

// The window lets go of its files while a worker has them, and takes them
// again (with the new count) afterwards.
class FilesLent {
 public:
  // Lends in the constructor and takes back in the destructor, so the window regains its files
  // however the block is left. Keep the object in a block that ends before the window is used
  // again.
  explicit FilesLent(DatabaseWindow* window) : window_(window) { window_->LendFiles(); }
  ~FilesLent() { window_->TakeFilesBack(); }
  // A copy would take the files back twice.
  FilesLent(const FilesLent&) = delete;
  FilesLent& operator=(const FilesLent&) = delete;

 private:
  DatabaseWindow* window_;
};

std::string UserStart(const std::string& name) {
  std::string folder = UserFolder();
  if (folder.empty()) folder = DefaultFileDialogFolder();
  return AppendName(folder, name);
}

}  // namespace

std::string AppendName(const std::string& path, const std::string& name) {
  // An empty folder stays empty instead of turning into "/name", a file in the root. Otherwise
  // "/a" and "/a/" with "b.dbg" both give "/a/b.dbg".
  if (path.empty()) return path;
  std::string out = path;
  if (out.back() != '/' && out.back() != '\\') out += '/';
  return out + name;
}

std::string SetExtension(const std::string& path, const std::string& ext, bool replace) {
  // Searching for separators and dots together ignores dots in folder names: in "/a.b/c" the last
  // hit is the slash, so ".dbg" is appended. "x.pgn" becomes "x.dbg" with replace and stays as it
  // is without.
  const std::size_t at = path.find_last_of("/\\.");
  if (at == std::string::npos || path[at] != '.') return path + ext;
  return replace ? path.substr(0, at) + ext : path;
}

// On entry path holds a start folder with a name or pattern, on success the chosen file. path and
// *readOnly are written only on success. The file dialog's folder is shared with the rest of the
// program, so it is borrowed here and put back.
bool ChooseFileInFolder(QWidget* owner, std::string& path, int mode, int fileType, bool* readOnly) {
  const std::string previous = FileDialogFolder();
  std::string folder = CutToFolder(path);
  // Trailing separators go, but the size test keeps a lone "/" as the root.
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
    folder.pop_back();
  if (!folder.empty()) SetFileDialogFolder(folder);
  std::string name = NamePart(path);
  std::string chosenFolder;
  int readOnlyResult = readOnly != nullptr && *readOnly ? 1 : 0;
  const int ok = ShowFileDialog(owner, name, &chosenFolder, mode, fileType, false, nullptr, nullptr,
                                readOnly != nullptr ? &readOnlyResult : nullptr);
  // Restored before the answer is looked at, so a cancel restores it too.
  SetFileDialogFolder(previous);
  if (ok == 0) return false;
  // The "." is needed because AppendName answers an empty path for an empty folder, and the chosen
  // name would be lost.
  path = AppendName(chosenFolder.empty() ? std::string(".") : chosenFolder, name);
  if (readOnly != nullptr) *readOnly = readOnlyResult != 0;
  return true;
}

bool ChooseDatabaseFile(QWidget* owner, std::string& path, bool* readOnly) {
  // The old file name gives way to a pattern. It is joined without a separator, so this relies on
  // CutToFolder leaving the trailing one in place.
  std::string chosen = CutToFolder(path) + "*.dbg";
  if (!ChooseFileInFolder(owner, chosen, kFileOpen, kDatabaseFileType, readOnly)) return false;
  path = chosen;
  return true;
}

bool ChooseDatabaseToDelete(QWidget* owner, std::string& path) {
  std::string chosen = CutToFolder(path) + "*.dbg";
  if (!ChooseFileInFolder(owner, chosen, kFileDelete, kDatabaseFileType, nullptr)) return false;
  path = chosen;
  return true;
}

bool ChooseNewDatabaseFile(QWidget* owner, std::string& path) {
  std::string chosen = CutToFolder(path) + "*.dbg";
  if (!ChooseFileInFolder(owner, chosen, kFileCreate, kDatabaseFileType, nullptr)) return false;
  // Forces the extension: "new.txt" and "new" both end as "new.dbg". The name can differ from the
  // one picked in the dialog, so the caller checks for an existing file on this final path.
  path = SetExtension(chosen, ".dbg", true);
  return true;
}

bool ChooseImportFile(QWidget* owner, std::string& path) {
  std::string chosen = CutToFolder(path) + "*.pgn";
  if (!ChooseFileInFolder(owner, chosen, kFileImport, kPgnFileType, nullptr)) return false;
  path = chosen;
  return true;
}

bool ChooseExportFile(QWidget* owner, std::string& path) {
  std::string chosen = CutToFolder(path) + "*.pgn";
  if (!ChooseFileInFolder(owner, chosen, kFileExport, kPgnFileType, nullptr)) return false;
  // Adds ".pgn" only where there is no extension: "games" becomes "games.pgn", "games.txt" stays.
  path = SetExtension(chosen, ".pgn", false);
  return true;
}

void ShowCannotPerform(DatabaseWindow* window) {
  const int flags = window != nullptr ? window->AccessFlags() : 0;
  // The user's own choice of read-only is named before the other causes: flags 1 + 4 = 5 give
  // 10068. Without a window, or with no flag set, the last message is used.
  const int id = (flags & kAccessOpenedReadOnly) != 0 ? 10068
                 : (flags & kAccessInUse) != 0        ? 10070
                                                      : 10069;
  ShowDbMessage(id, kMbOk | kMbIconWarning);
}

int CreateNewDatabase(DatabaseWindow* window) {
  std::string path = window->Path();
  if (!ChooseNewDatabaseFile(window, path)) return 0;
  if (FileExists(path) && ShowDbMessage(10103, kMbYesNo | kMbIconQuestion) != kIdYes) return 0;
  bool ok = false;
  std::string error;
  std::string keyTemplate;
  // The slot is opened only if it is not loaded yet. Creating needs the path of the template file,
  // which is looked up next.
  if (DataSlotLoaded(kTemplateSlot) == 0) OpenDataSlot(nullptr, kTemplateSlot);
  if (const auto located = LocateSlotFile(kTemplateSlot)) keyTemplate = *located;
  // Without a template nothing is attempted; ok stays false and the failure message below appears
  // with no engine text.
  if (!keyTemplate.empty()) {
    RunDatabaseOperation(ProgressOwner(window), DbText(1382), DbText(1372), false,
                         [&](DatabaseProgress& progress) {
                           ok = CreateStoreDatabase(
                               path, keyTemplate,
                               [&](const std::string& file) {
                                 progress.Report(DbText(1384, {NamePart(file)}), true);
                               },
                               &error);
                         });
  }
  if (!ok) {
    // The engine takes away what it made of a failed database.
    std::string text = DbText(10071);
    if (!error.empty()) text += "\n" + error;
    ShowMessageBox(text, kMbOk | kMbIconWarning);
    return 0;
  }
  ShowDbMessage(10082, kMbOk, {NamePart(path)});
  // What the user made is what the next import or saved game goes into.
  window->OpenChosenDatabase(path, false);
  return 1;
}

int DeleteDatabaseFiles(DatabaseWindow* window) {
  std::string chosen = window->Path();
  if (!ChooseDatabaseToDelete(window, chosen)) return 0;
  if (ShowDbMessage(10062, kMbYesNo | kMbIconQuestion, {chosen}) != kIdYes) return 0;
  // Closed whichever database was chosen, since it may be the one the window has open.
  const bool wasOpen = window->CloseDatabase();
  std::vector<std::string> left;
  const bool removed = RemoveStoreDatabase(chosen, &left);
  const std::string current = window->Path();
  // Reopened only if it was open, a database is still configured, and it is not the one just
  // deleted. The paths are compared as text.
  if (wasOpen && !NoDatabaseChosen(current) && current != chosen) window->OpenDatabase(true);
  // The statistics stop asking a database whose files are gone.
  window->ShareConfiguredDatabase();
  if (!removed) {
    std::string text = DbText(10073);
    for (const std::string& file : left)
      text += "\n" + file;
    ShowMessageBox(text, kMbOk | kMbIconWarning);
  }
  // 1 says the command was carried out, even if some files could not be removed; the message lists
  // those.
  return 1;
}

int OptimizeDatabase(DatabaseWindow* window) {
  if (window->AccessFlags() != 0) {
    ShowCannotPerform(window);
    return 0;
  }
  const int options = AskOptimizeOptions(window, window->HasKeyFile());
  if (options == 0) return 0;
  // Read before the database is closed, so the work below asks the window for neither the key file
  // nor the path.
  const bool keyFile = window->HasKeyFile();
  const std::string path = window->Path();
  window->CloseDatabase();
  enum Outcome { kDone, kCancelled, kOpenError, kRemoveError, kCleanError, kIndexError };
  // Each step runs only while this is still kDone, so the first failure skips the remaining ones
  // and is the one reported.
  Outcome outcome = kDone;
  window->SetBusy(true);
  RunDatabaseOperation(
      ProgressOwner(window), DbText(1383), DbText(1373), true, [&](DatabaseProgress& progress) {
        // Passes Report's answer back to the store, where false asks the step to stop.
        const DbStepProgress step = [&](std::uint32_t) { return progress.Report({}); };
        // The files must open before anything is taken away.
        std::string error;
        // Opened for writing as a trial. The temporary is destroyed at the end of the condition,
        // so its handles are gone before the steps below open the files themselves.
        if (OpenStoreDatabase(path, false, &error) == nullptr) {
          outcome = kOpenError;
          return;
        }
        progress.Report(DbText(1385), true);
        // Goes first because taking out deleted games would leave the old indexes describing games
        // that are no longer there.
        if (!RemoveStoreIndexes(path)) outcome = kRemoveError;
        if (outcome == kDone && !progress.Cancelled() && keyFile && (options & 1) != 0) {
          progress.Report(DbText(1374), true);
          // A false answer covers both a stop and a failure, so the progress object decides which
          // message the user gets.
          if (!CompactStore(path, step)) outcome = progress.Cancelled() ? kCancelled : kCleanError;
        }
        if (outcome == kDone && !progress.Cancelled() && (options & 2) != 0) {
          progress.Report(DbText(1375), true);
          if (!BuildStoreIndexes(path, false, step))
            outcome = progress.Cancelled() ? kCancelled : kIndexError;
        }
        // Catches a cancel that came between steps, or too late for the last one to notice.
        // Indexes built in that run are then dropped below as well.
        if (outcome == kDone && progress.Cancelled()) outcome = kCancelled;
        // No stale index is left behind a step that did not finish.
        if (outcome != kDone && outcome != kRemoveError) {
          progress.Report(DbText(1376), true);
          RemoveStoreIndexes(path);
        }
      });
  window->SetBusy(false);
  switch (outcome) {
    case kCancelled:
      ShowDbMessage(10087, kMbOk | kMbIconWarning);
      break;
    case kOpenError:
      ShowDbMessage(10100, kMbOk | kMbIconWarning, {path});
      break;
    case kRemoveError:
      ShowDbMessage(10084, kMbOk | kMbIconWarning);
      break;
    case kCleanError:
      ShowDbMessage(10083, kMbOk | kMbIconWarning);
      break;
    case kIndexError:
      ShowDbMessage(10074, kMbOk | kMbIconWarning);
      break;
    case kDone:
      ShowDbMessage(10085, kMbOk);
      break;
  }
  // Done after any outcome, because the database was closed above and not merely lent.
  window->OpenDatabase(true);
  return 1;
}

int UpdateIndexFiles(DatabaseWindow* window) {
  if (window->AccessFlags() != 0) {
    ShowCannotPerform(window);
    return 0;
  }
  const std::string path = window->Path();
  bool ok = false;
  {
    // The block ends the loan before the message box opens, so the window has its files again
    // while the user reads it.
    FilesLent lent(window);
    RunDatabaseOperation(
        ProgressOwner(window), DbText(1383), DbText(1377), true, [&](DatabaseProgress& progress) {
          progress.Report(DbText(1386), true);
          ok = BuildStoreIndexes(path, true, [&](std::uint32_t) { return progress.Report({}); });
        });
  }
  ShowDbMessage(ok ? 10095 : 10093, kMbOk | kMbIconWarning);
  return ok ? 1 : 0;
}

int ImportPgnGames(DatabaseWindow* window) {
  if (window->AccessFlags() != 0) {
    ShowCannotPerform(window);
    return 0;
  }
  std::string pgn = UserStart("*.pgn");
  if (!ChooseImportFile(window, pgn)) return 0;
  const std::string path = window->Path();
  DbOperationResult result;
  {
    // The loan has to end before ReloadGameCount asks the window for the new number of games.
    FilesLent lent(window);
    RunDatabaseOperation(
        ProgressOwner(window), DbText(1381), DbText(1371), true, [&](DatabaseProgress& progress) {
          result = ImportPgnToStore(path, pgn, [&](std::uint32_t count) {
            return progress.Report(DbText(1367, {static_cast<std::int64_t>(count)}));
          });
          // A cancel pressed after the reader's last progress call would go unnoticed there, so it
          // is picked up here for the message.
          if (progress.Cancelled()) result.cancelled = true;
        });
  }
  window->ReloadGameCount();
  std::string text =
      DbText(result.cancelled ? 10077 : 10076, {static_cast<std::int64_t>(result.count)});
  // What the reader could not take is said beside the count.
  if (result.skipped > 0)
    text += "\n" + std::to_string(result.skipped) +
            (result.skipped == 1 ? " game was skipped." : " games were skipped.");
  // After a finished import this names the first refused game, after a failed one the engine's
  // error.
  if (!result.error.empty()) text += "\n" + result.error;
  // The games went into the window's database; the user sees which.
  text += "\nDatabase: " + path;
  ShowMessageBox(text, kMbOk);
  return 1;
}

int ExportSelectedGames(DatabaseWindow* window) {
  const std::vector<int> rows = window->SelectedRows();
  if (rows.empty()) {
    ShowDbMessage(10059, kMbOk | kMbIconWarning);
    return 0;
  }
  std::string pgn = UserStart("*.pgn");
  if (!ChooseExportFile(window, pgn)) return 0;
  if (FileExists(pgn) && ShowDbMessage(10103, kMbYesNo | kMbIconQuestion) != kIdYes) return 0;
  std::vector<std::uint32_t> games;
  games.reserve(rows.size());
  // Rows are turned into game numbers now, while the window still has its files. The worker then
  // uses only this copy and never the window.
  for (int row : rows)
    games.push_back(window->GameOfRow(row));
  const std::string path = window->Path();
  DbOperationResult result;
  std::uint32_t count = 0;
  bool cancelled = false;
  {
    FilesLent lent(window);
    RunDatabaseOperation(
        ProgressOwner(window), DbText(1380), DbText(1370), true, [&](DatabaseProgress& progress) {
          // The exporter pulls games one at a time. count is both the next position and the number
          // handed out; 0 ends the export, which works because games count from 1.
          result = ExportPgnFromStore(path, pgn, [&]() -> std::uint32_t {
            if (count >= games.size()) return 0;
            // Reports the game about to be written: with three games the first call shows 1 and 3.
            // Stopping there returns before count moves on, so the refused game is not counted.
            if (!progress.Report(DbText(1366, {static_cast<std::int64_t>(count + 1),
                                               static_cast<std::int64_t>(games.size())}))) {
              cancelled = true;
              return 0;
            }
            return games[count++];
          });
        });
  }
  std::string text = DbText(cancelled ? 10080 : 10079, {static_cast<std::int64_t>(count)});
  if (!result.error.empty()) text += "\n" + result.error;
  ShowMessageBox(text, kMbOk);
  return 1;
}

int AskOptimizeOptions(QWidget* owner, bool cleanAllowed) {
  OptimizeOptionsDialog dialog(owner, cleanAllowed);
  // 0 stands for cancelled without ambiguity, as the dialog cannot be accepted with both boxes
  // off.
  return RunDatabaseDialog(dialog) == QDialog::Accepted ? dialog.Options() : 0;
}

}  // namespace qv
