/*
 * Fills a DatabaseSettings from two ini files and writes it back, and settles which database file
 * is to be opened. The user's ini carries the path and the display switches, a layout file carries
 * the columns, the tab pane flag and the splitter, and both use the same section name. Reading the
 * user's ini ends in FindDefaultDatabase, so a path that names no file is replaced before the
 * caller sees it. The functions keep no state of their own; the caller owns the struct.
 */
#include "database/ui/database_settings.h"

#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "gui/data/data_slots.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

constexpr int kDatabaseSlot = 14;
constexpr std::size_t kMaxPathChars = 259;

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool Readable(const std::string& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  return file.good();
}

// The path with "." and ".." taken out and the separators made one kind, so
// that two spellings of one file compare equal.
std::filesystem::path Normal(const std::string& path) {
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  // weakly_canonical also accepts a path whose last parts do not exist; when it fails all the
  // same, the text is just tidied lexically, so links stay unresolved.
  std::error_code error;
  std::filesystem::path out = std::filesystem::weakly_canonical(slashed, error);
  if (error) out = std::filesystem::path(slashed);
  return out.lexically_normal();
}

}  // namespace

void ResetDatabaseSettings(DatabaseSettings& settings) {
  settings.showDeleted = 0;
  settings.notation = 1;
  settings.showComments = 1;
  settings.showVariations = 0;
  settings.path.clear();
}

bool NoDatabaseChosen(const std::string& path) {
  return path.empty() || IsSeparator(path.back());
}

std::string CutToFolder(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  // The separator stays on the result, as in "C:/games/a.dbg" to "C:/games/", so NoDatabaseChosen
  // is true for what comes back.
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

void FindDefaultDatabase(DatabaseSettings& settings) {
  if (!NoDatabaseChosen(settings.path)) return;
  const std::filesystem::path folder = ProgramFolder();
  settings.path = (folder / "Data" / "Database" / kDefaultDatabaseName).string();
  // The program's own copy stays chosen when it can be read. With neither that copy nor a slot
  // file, the path still names the default file, and the failure shows when it is opened.
  if (Readable(settings.path)) return;
  if (const auto located = LocateSlotFile(kDatabaseSlot)) settings.path = *located;
}

bool IsShippedDatabase(const std::string& path) {
  if (NoDatabaseChosen(path)) return false;
  const std::filesystem::path file = Normal(path);
  const std::string program = ProgramFolder();
  const std::filesystem::path shipped =
      std::filesystem::path(program) / "Data" / "Database" / kDefaultDatabaseName;
  // An empty program folder would leave a relative path that resolves against the working
  // directory, so that comparison is skipped.
  if (!program.empty() && Normal(shipped.string()) == file) return true;
  const auto located = LocateSlotFile(kDatabaseSlot);
  return located && Normal(*located) == file;
}

void ReadDatabaseSettings(DatabaseSettings& settings, const std::string& ini) {
  ResetDatabaseSettings(settings);
  settings.path = GetProfileString(ini, kDatabaseSection, "DBFile", "", kMaxPathChars);
  settings.showDeleted = GetProfileInt(ini, kDatabaseSection, "ShowDeleted", 0);
  settings.showComments = GetProfileInt(ini, kDatabaseSection, "ShowComments", 0);
  settings.showVariations = GetProfileInt(ini, kDatabaseSection, "ShowVariations", 0);
  // The game view has one notation; the key is kept for the files' sake.
  settings.notation = 1;
  FindDefaultDatabase(settings);
}

bool DatabaseSettingsChanged(const DatabaseSettings& settings, const std::string& ini) {
  const std::string path = GetProfileString(ini, kDatabaseSection, "DBFile", "", kMaxPathChars);
  // A missing Notation reads as 0 while the settings hold 1 after a read, so a file without that
  // key counts as changed.
  return !EqualsNoCase(path, settings.path) ||
         GetProfileInt(ini, kDatabaseSection, "ShowDeleted", 0) != settings.showDeleted ||
         GetProfileInt(ini, kDatabaseSection, "Notation", 0) != settings.notation ||
         GetProfileInt(ini, kDatabaseSection, "ShowComments", 0) != settings.showComments ||
         GetProfileInt(ini, kDatabaseSection, "ShowVariations", 0) != settings.showVariations;
}

bool WriteDatabaseSettings(const DatabaseSettings& settings, const std::string& ini) {
  bool ok = WriteProfileInt(ini, kDatabaseSection, "ShowDeleted", settings.showDeleted);
  // The write stands before && so that a failed key does not keep the later ones from being
  // written; one failure still makes the answer false.
  ok = WriteProfileInt(ini, kDatabaseSection, "ShowComments", settings.showComments) && ok;
  ok = WriteProfileInt(ini, kDatabaseSection, "ShowVariations", settings.showVariations) && ok;
  ok = WriteProfileInt(ini, kDatabaseSection, "Notation", settings.notation) && ok;
  return ok;
}

void ReadDatabaseLayout(DatabaseSettings& settings, const std::string& file) {
  settings.columns = DefaultColumns();
  const std::string columns =
      GetProfileString(file, kDatabaseSection, "Columns", "", kMaxColumnsText);
  ReadColumnsSettingText(columns, settings.columns);
  settings.topPane = GetProfileInt(file, kDatabaseSection, "TopPane", 0);
  settings.splitter = GetProfileInt(file, kDatabaseSection, "Splitter", 0);
  NormaliseColumns(settings.columns);
}

bool WriteDatabaseLayout(const DatabaseSettings& settings, const std::string& file) {
  bool ok =
      WriteProfileString(file, kDatabaseSection, "Columns", ColumnsSettingText(settings.columns));
  ok = WriteProfileInt(file, kDatabaseSection, "TopPane", settings.topPane) && ok;
  ok = WriteProfileInt(file, kDatabaseSection, "Splitter", settings.splitter) && ok;
  return ok;
}

}  // namespace qv
