// What the database room asks of the game store. The window holds an open
// database as a DatabaseSource; the long file operations (create, import,
// export, optimize) take the database's path and open their own handles on a
// worker thread, while the window keeps off the files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/engine/records.h"

namespace qv {

struct GameRecord;

// Access flags of the open database: any makes it unchangeable.
inline constexpr int kAccessOpenedReadOnly = 1;  // chosen in the open dialog
inline constexpr int kAccessFileReadOnly = 2;
inline constexpr int kAccessInUse = 4;

// Sort answers (besides 0 sorted).
inline constexpr int kSortFailed = 1;
inline constexpr int kSortNoIndex = 3;
inline constexpr int kSortStaleIndex = 4;

// One open database as the window reads it. Games count from 1.
class DatabaseSource {
 public:
  virtual ~DatabaseSource() = default;
  virtual std::uint32_t GameCount() const = 0;
  // kAccessFileReadOnly and kAccessInUse as the files are now.
  virtual int AccessState() const { return 0; }
  // The key's header file is there (without it the key pages stay empty).
  virtual bool HasKeyFile() const { return true; }
  // The cell texts of a game for the given field ids (21 the status text:
  // "D" deleted and the other marks); false when the game cannot be read.
  virtual bool RowTexts(std::uint32_t game, const std::vector<int>& ids,
                        std::vector<std::string>& cells) = 0;
  virtual bool SetDeleted(std::uint32_t game, bool deleted) = 0;
  // Orders the games of order by a field id through the index files: 0, or
  // kSortNoIndex, kSortStaleIndex, kSortFailed (order then unchanged).
  virtual int Sort(std::vector<std::uint32_t>& order, int fieldId, bool descending) = 0;
  // Loads a game as the engine's current game and fills a game of the
  // program from it (header, start, moves); false when it cannot be read.
  virtual bool LoadGame(std::uint32_t game, GameRecord* into) = 0;
  // Appends a game of the program; false when it could not be stored.
  virtual bool AppendGame(GameRecord* game) = 0;
};

// The last answer of a long operation.
struct DbOperationResult {
  bool ok = false;
  bool cancelled = false;
  std::uint32_t count = 0;    // games imported or exported
  std::uint32_t skipped = 0;  // games the reader could not take
  std::string error;          // the first error, for the message
};

// Progress of a worker step: games done so far; false asks it to stop.
using DbStepProgress = std::function<bool(std::uint32_t done)>;

// A running search (the search runner's thread); Stop waits for it.
class DatabaseSearch {
 public:
  virtual ~DatabaseSearch() = default;
  virtual void Stop() = 0;
  virtual bool Running() const = 0;
  // The games found so far, in order.
  virtual std::vector<std::uint32_t> Hits() const = 0;
};
struct DbSearchReport {
  int kind = 0;  // 0 on the way, 2 the last
  std::uint32_t examined = 0;
  std::uint32_t found = 0;
  std::uint32_t total = 0;
};

// Opens a database of the store; null (and the reason in error) when it
// cannot be opened.
std::unique_ptr<DatabaseSource> OpenStoreDatabase(const std::string& path, bool readOnly,
                                                  std::string* error);
// Makes a new database from the key template; on failure no file is left.
bool CreateStoreDatabase(const std::string& path, const std::string& keyTemplate,
                         const std::function<void(const std::string& file)>& writing,
                         std::string* error);
// Removes the files of a database; those that stay go to left.
bool RemoveStoreDatabase(const std::string& path, std::vector<std::string>* left);
DbOperationResult ImportPgnToStore(const std::string& path, const std::string& pgn,
                                   const DbStepProgress& progress);
// next answers the next game to write, 0 when done.
DbOperationResult ExportPgnFromStore(const std::string& path, const std::string& pgn,
                                     const std::function<std::uint32_t()>& next);
// Optimize steps: the index files dropped (the header reset but for the
// count), deleted games taken out (a cancelled compaction leaves the
// database as it was), the sort indexes built (update: only new games).
bool RemoveStoreIndexes(const std::string& path);
bool CompactStore(const std::string& path, const DbStepProgress& progress);
bool BuildStoreIndexes(const std::string& path, bool update, const DbStepProgress& progress);
// Starts a search of the games for a query; null when it cannot start.
// report comes on the search thread.
std::unique_ptr<DatabaseSearch> StartStoreSearch(const std::string& path,
                                                 const db::QueryRecord& query,
                                                 std::function<void(const DbSearchReport&)> report);

}  // namespace qv
