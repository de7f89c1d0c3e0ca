// What the room asks of the game store: an open Database behind the
// window's DatabaseSource, and the long operations on their own Database.
#include <filesystem>
#include <system_error>

#include "database/engine/database.h"
#include "database/engine/hit_list.h"
#include "database/engine/search_runner.h"
#include "database/engine/sort_index.h"
#include "database/engine/transfer.h"
#include "database/ui/data_query_page.h"
#include "database/ui/database_engine_calls.h"

namespace qv {
namespace {

// Puts one engine Database behind the window's interface. The Database holds a loaded header and a
// current game as state, so each method loads what it needs before it reads and relies on no
// earlier call.
class StoreSource : public DatabaseSource {
 public:
  bool Open(const std::string& path, bool readOnly, std::string* error) {
    // Kept because AccessState probes the files by path, apart from the open handles.
    path_ = path;
    db::DbError failure;
    if (db_.Open(path, readOnly, &failure)) return true;
    if (error != nullptr) *error = failure.message;
    return false;
  }

  std::uint32_t GameCount() const override { return db_.GameCount(); }

  int AccessState() const override {
    // The files as they are, not how they were opened: a database opened
    // read-only by choice is not a read-only file.
    const int probe = db::DbProbeFileStatus(path_);
    // Only this one bit of the probe is passed on, so the answer is 0 or 2.
    return (probe & kAccessFileReadOnly) != 0 ? kAccessFileReadOnly : 0;
  }

  bool HasKeyFile() const override {
    // The error_code overload does not throw: a file that is missing or cannot be examined answers
    // false.
    std::error_code error;
    return std::filesystem::is_regular_file(db_.FilePath(".dki"), error);
  }

  bool RowTexts(std::uint32_t game, const std::vector<int>& ids,
                std::vector<std::string>& cells) override {
    // The window counts games from 1 and the header loader from 0, so game 1 loads header 0. Game
    // 0 is refused first, because 0 - 1 would wrap to 4294967295. On false, cells keeps what it
    // held.
    if (game == 0 || !db::DbLoadHeader(db_, game - 1)) return false;
    // Gives cells one empty text per id, so cells[i] belongs to ids[i] and nothing from an earlier
    // row remains.
    cells.assign(ids.size(), std::string());
    for (std::size_t i = 0; i < ids.size(); ++i)
      db::DbFieldText(db_, ids[i], cells[i]);
    return true;
  }

  bool SetDeleted(std::uint32_t game, bool deleted) override {
    return deleted ? db::DbMarkDeleted(db_, game) : db::DbUnmarkDeleted(db_, game);
  }

  int Sort(std::vector<std::uint32_t>& order, int fieldId, bool descending) override {
    std::vector<std::uint32_t> sorted;
    // The engine wants an ascending flag and the interface a descending one, hence the negation.
    // The result goes into its own vector and is moved over order only on success, which keeps
    // order unchanged after a failure.
    switch (db::DbSortGames(db_, order, sorted, fieldId, !descending)) {
      case db::kSortDone:
        order = std::move(sorted);
        return 0;
      case db::kSortNotBuilt:
        return kSortNoIndex;
      case db::kSortStale:
        return kSortStaleIndex;
      // An engine answer not named above counts as a failure, never as sorted.
      default:
        return kSortFailed;
    }
  }

  bool LoadGame(std::uint32_t game, GameRecord* into) override {
    // Two steps: the engine loads the game as its current one, then fills the program's game from
    // that. If the first step fails, into is not touched.
    return db::DbLoadGame(db_, game) && db::DbLoadIntoGame(db_, into);
  }

  bool AppendGame(GameRecord* game) override {
    // The game must become the engine's current one first, since the append takes no game of its
    // own. This replaces whatever LoadGame left there.
    return db::DbSetCurrentGame(db_, game, true) && db::DbAppendCurrentGame(db_);
  }

 private:
  mutable db::Database db_;
  std::string path_;
};

// The reader's first refusal, as the import's message names it.
std::string FirstRefusal(const db::DbImportReport& report) {
  if (report.skipped == 0 || report.firstErrorGame == 0) return {};
  std::string text = "The first game that could not be read is game " +
                     std::to_string(report.firstErrorGame) + " (line " +
                     std::to_string(report.firstErrorLine) + ")";
  if (!report.firstErrorText.empty()) text += ": " + report.firstErrorText;
  return text;
}

}  // namespace

std::unique_ptr<DatabaseSource> OpenStoreDatabase(const std::string& path, bool readOnly,
                                                  std::string* error) {
  auto source = std::make_unique<StoreSource>();
  if (!source->Open(path, readOnly, error)) return nullptr;
  return source;
}

bool CreateStoreDatabase(const std::string& path, const std::string& keyTemplate,
                         const std::function<void(const std::string&)>& writing,
                         std::string* error) {
  // Told once, before the work starts, so a progress display can name the file while it is being
  // made.
  if (writing) writing(path);
  db::DbError failure;
  const bool ok = db::DbCreate(path, keyTemplate, &failure);
  if (!ok && error != nullptr) *error = failure.message;
  return ok;
}

bool RemoveStoreDatabase(const std::string& path, std::vector<std::string>* left) {
  return db::DbDelete(path, left);
}

DbOperationResult ImportPgnToStore(const std::string& path, const std::string& pgn,
                                   const DbStepProgress& progress) {
  DbOperationResult result;
  db::Database db;
  db::DbError error;
  // Opened for writing on a handle of its own, so the window has to be off the files by now.
  if (!db.Open(path, false, &error)) {
    result.error = error.message;
    return result;
  }
  db::DbImportReport report;
  result.ok = db::DbImportPgn(db, pgn, progress, report, &error);
  // The counts are copied whether or not the import succeeded, so the message can say how many
  // games went in before a stop.
  result.count = report.imported;
  result.skipped = report.skipped;
  result.cancelled = report.stopped;
  // The field has two uses: after a success it names the first refused game, after a failure it
  // holds the engine's error. A text here does not by itself mean failure; ok decides.
  result.error = result.ok ? FirstRefusal(report) : error.message;
  return result;
}

DbOperationResult ExportPgnFromStore(const std::string& path, const std::string& pgn,
                                     const std::function<std::uint32_t()>& next) {
  DbOperationResult result;
  db::Database db;
  db::DbError error;
  // Read-only is enough, as an export only reads the database.
  if (!db.Open(path, true, &error)) {
    result.error = error.message;
    return result;
  }
  std::uint32_t written = 0;
  // The window asked before writing over an existing file: the file is new.
  result.ok = db::DbExportPgnReplacing(db, pgn, next, &written, &error);
  result.count = written;
  if (!result.ok) result.error = error.message;
  return result;
}

namespace {

// A search on the runner's thread; its hits and reports as the window reads them.
class RunnerSearch : public DatabaseSearch, public db::SearchSink {
 public:
  explicit RunnerSearch(std::function<void(const DbSearchReport&)> report)
      : report_(std::move(report)), runner_(list_, this) {}
  // Stops the search before any member is destroyed, because SearchProgress uses report_ and list_
  // from the search thread.
  ~RunnerSearch() override { runner_.StopSearch(); }

  bool Start(const std::string& path, const db::QueryRecord& query) {
    return runner_.StartSearch(path, query, db::PatternSelection{ImprovedQueryLevels()});
  }
  void Stop() override { runner_.StopSearch(); }
  bool Running() const override { return runner_.IsSearchRunning(); }
  std::vector<std::uint32_t> Hits() const override {
    // The count is read once and fixes the size. Hits that arrive during the loop are left for the
    // next call.
    std::vector<std::uint32_t> hits(list_.Count());
    for (std::uint32_t row = 0; row < hits.size(); ++row)
      hits[row] = list_.Game(row);
    return hits;
  }

  // Runs on the search thread, so a receiver that touches widgets must pass the report to the GUI
  // thread itself.
  void SearchProgress(int report) override {
    if (!report_) return;
    DbSearchReport out;
    // Any report other than progress counts as the last one.
    out.kind = report == db::kSearchProgress ? 0 : 2;
    out.examined = list_.LastGame();
    out.found = list_.Count();
    out.total = list_.Total();
    report_(out);
  }
  void StatisticsDone(std::uint32_t, int) override {}

 private:
  // The order of these members matters: they are built from top to bottom, so list_ exists before
  // runner_ is given a reference to it, and runner_ is destroyed first.
  std::function<void(const DbSearchReport&)> report_;
  db::HitList list_;
  db::SearchRunner runner_;
};

}  // namespace

std::unique_ptr<DatabaseSearch> StartStoreSearch(
    const std::string& path, const db::QueryRecord& query,
    std::function<void(const DbSearchReport&)> report) {
  auto search = std::make_unique<RunnerSearch>(std::move(report));
  // On failure the search object is destroyed here, and its destructor stops the runner.
  if (!search->Start(path, query)) return nullptr;
  return search;
}

bool BuildStoreIndexes(const std::string& path, bool /*update*/, const DbStepProgress& progress) {
  // The ranks are always made anew, so an update is a full build.
  db::Database db;
  // The engine answers 0 for success. Progress receives a table number here, not a number of
  // games; without a progress function the build is never asked to stop.
  return db.Open(path, false) && db::DbBuildSortIndexes(db, [&](int table) {
                                   return !progress || progress(static_cast<std::uint32_t>(table));
                                 }) == 0;
}

bool RemoveStoreIndexes(const std::string& path) {
  db::Database db;
  return db.Open(path, false) && db::DbDropIndexes(db);
}

bool CompactStore(const std::string& path, const DbStepProgress& progress) {
  db::Database db;
  // False does not say whether opening, the work or a cancel ended it; the caller has to ask its
  // progress object.
  return db.Open(path, false) && db::DbCompact(db, progress);
}

}  // namespace qv
