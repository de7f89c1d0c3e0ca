#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/engine/database.h"
#include "database/engine/transfer.h"
#include "dbtool.h"
#include "game/game_record.h"
#include "platform/native_path.h"

namespace qv::dbtool {
namespace {

void PrintError(const db::DbError& error) {
  if (error.file.empty())
    std::fprintf(stderr, "dbtool: %s\n", error.message.c_str());
  else
    std::fprintf(stderr, "dbtool: %s: %s\n", error.file.c_str(), error.message.c_str());
}

bool OpenOrSay(db::Database& database, const std::string& path, bool readOnly) {
  db::DbError error;
  if (database.Open(path, readOnly, &error)) return true;
  PrintError(error);
  return false;
}

// Game numbers from the arguments; false (after a message) on a bad one.
bool GameNumbers(const Args& args, std::size_t first, std::uint32_t count,
                 std::vector<std::uint32_t>& out) {
  for (std::size_t i = first; i < args.size(); ++i) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(args[i].c_str(), &end, 10);
    if (args[i].empty() || *end != '\0' || n == 0 || n > count) {
      std::fprintf(stderr, "dbtool: no game %s (the database holds %u)\n", args[i].c_str(), count);
      return false;
    }
    out.push_back(std::uint32_t(n));
  }
  return true;
}

// The key template of the program folder in the program's own spelling, found
// as the program finds its files: each part of the path in any letter case.
constexpr const char* kKeyTemplate = "Data\\TData\\Newbase.dat";

// The key template beside dbtool, or beside the program (<build>/bin) for
// dbtool in <build>/tools.
std::filesystem::path DefaultKeyTemplate() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ResolvePathCase(kKeyTemplate);
  const std::filesystem::path dir = self.parent_path();
  const std::string beside = ResolveDataPath(dir.string(), kKeyTemplate);
  if (std::filesystem::exists(beside, ec)) return beside;
  return ResolveDataPath((dir.parent_path() / "bin").string(), kKeyTemplate);
}

}  // namespace

int Create(const std::string& path, const Args& args) {
  if (args.size() > 1) return 2;
  const std::filesystem::path keyTemplate =
      args.empty() ? DefaultKeyTemplate() : std::filesystem::path(args[0]);
  db::DbError error;
  if (!db::DbCreate(path, keyTemplate, &error)) {
    PrintError(error);
    return 1;
  }
  std::printf("created %s\n", path.c_str());
  return 0;
}

int Import(const std::string& path, const Args& args) {
  if (args.size() != 1) return 2;
  db::Database database;
  if (!OpenOrSay(database, path, false)) return 1;
  db::DbImportReport report;
  db::DbError error;
  const bool ok = db::DbImportPgn(database, args[0], nullptr, report, &error);
  std::printf("imported %u games, skipped %u\n", report.imported, report.skipped);
  if (report.skipped > 0) {
    std::printf("first error: game %u, line %d, character %d: %s (code %d)\n",
                report.firstErrorGame, report.firstErrorLine, report.firstErrorCharacter,
                report.firstErrorText.c_str(), report.firstErrorCode);
  }
  if (!ok) {
    PrintError(error);
    return 1;
  }
  return 0;
}

int Export(const std::string& path, const Args& given) {
  // An existing file is written over only when --replace says so; never
  // extended.
  Args args;
  bool replace = false;
  for (const std::string& arg : given) {
    if (arg == "--replace")
      replace = true;
    else
      args.push_back(arg);
  }
  if (args.empty()) return 2;
  db::Database database;
  if (!OpenOrSay(database, path, true)) return 1;
  std::vector<std::uint32_t> games;
  if (!GameNumbers(args, 1, database.GameCount(), games)) return 2;
  if (games.empty()) {
    for (std::uint32_t n = 1; n <= database.GameCount(); ++n)
      games.push_back(n);
  }
  std::error_code ec;
  if (!replace && std::filesystem::exists(args[0], ec)) {
    std::fprintf(stderr, "dbtool: %s already exists (export --replace writes over it)\n",
                 args[0].c_str());
    return 1;
  }
  std::size_t at = 0;
  std::uint32_t written = 0;
  db::DbError error;
  const bool ok = db::DbExportPgnReplacing(
      database, args[0], [&]() { return at < games.size() ? games[at++] : 0u; }, &written, &error);
  std::printf("exported %u games\n", written);
  if (!ok) {
    PrintError(error);
    return 1;
  }
  return 0;
}

int Delete(const std::string& path, const Args& args) {
  if (args.empty()) {
    std::vector<std::string> left;
    if (db::DbDelete(path, &left)) {
      std::printf("deleted %s\n", path.c_str());
      return 0;
    }
    for (const std::string& file : left)
      std::fprintf(stderr, "dbtool: %s could not be removed\n", file.c_str());
    return 1;
  }
  db::Database database;
  if (!OpenOrSay(database, path, false)) return 1;
  std::vector<std::uint32_t> games;
  if (!GameNumbers(args, 0, database.GameCount(), games)) return 2;
  for (std::uint32_t n : games) {
    if (!db::DbMarkDeleted(database, n)) {
      PrintError(database.LastError());
      return 1;
    }
  }
  std::printf("marked %zu games deleted\n", games.size());
  return 0;
}

int Compact(const std::string& path, const Args& args) {
  if (!args.empty()) return 2;
  db::Database database;
  if (!OpenOrSay(database, path, false)) return 1;
  const std::uint32_t before = database.GameCount();
  db::DbError error;
  if (!db::DbCompact(database, nullptr, &error)) {
    PrintError(error);
    return 1;
  }
  std::printf("kept %u of %u games\n", database.GameCount(), before);
  return 0;
}

int Check(const std::string& path, const Args& args) {
  if (!args.empty()) return 2;
  db::Database database;
  if (!OpenOrSay(database, path, true)) return 1;
  const std::vector<db::DbError> faults = db::DbCheck(database);
  for (const db::DbError& fault : faults)
    std::printf("%s: %s\n", fault.file.c_str(), fault.message.c_str());
  std::printf("%u games, %zu faults\n", database.GameCount(), faults.size());
  return faults.empty() ? 0 : 1;
}

}  // namespace qv::dbtool
