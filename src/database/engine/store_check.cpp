// Checking a whole database: every game read as the game list and the board
// would read it, and the key files measured against the key's size.
#include "database/engine/moves.h"
#include "database/engine/store_files.h"

namespace qv::db {

// Collects faults instead of stopping at the first: the key files are measured, then each game is
// loaded through db and its moves are counted as legal from its start position. Games pass through
// the Database's own state, so its current game and last error are overwritten. An empty result
// with maxReports 0 says nothing, since no fault can be kept.
std::vector<DbError> DbCheck(Database& db, std::size_t maxReports) {
  std::vector<DbError> faults;
  Database::State& s = db.Internal();
  // A full list drops further faults; the key file checks still run, but the game loop ends.
  auto report = [&](DbError fault) {
    if (faults.size() < maxReports) faults.push_back(std::move(fault));
  };
  if (!s.open) {
    report(DbError{db.MainPath().string(), "no database is open"});
    return faults;
  }
  struct KeyPart {
    const char* extension;
    std::size_t recordSize;
  };
  for (const KeyPart& part : {KeyPart{".dki", kKeyNodeSize}, KeyPart{".dkm", kKeyMoveSize},
                              KeyPart{".dkp", kPositionRecordSize}}) {
    SetFile* file = s.File(part.extension, false);
    const std::uint64_t needed = std::uint64_t(kKeyNodeCount) * part.recordSize;
    if (file == nullptr) {
      report(DbError{s.PathOf(part.extension).string(), "cannot be opened"});
    } else if (file->RefreshSize() < needed) {
      report(DbError{s.PathOf(part.extension).string(), "is shorter than the opening key (" +
                                                            std::to_string(file->Size()) + " of " +
                                                            std::to_string(needed) + " bytes)"});
    }
  }
  const std::uint32_t count = db.GameCount();
  for (std::uint32_t n = 1; n <= count && faults.size() < maxReports; ++n) {
    // Cleared so that a fault left by an earlier game cannot be reported under this number.
    s.lastError = {};
    if (DbLoadGame(db, n)) {
      const DbCurrentGame& g = db.Current();
      const std::size_t legal = DbLegalMoveCount(g.start, g.moves);
      if (legal == g.moves.size()) continue;
      // With 40 moves of which 12 are counted legal, this names move 13, then shares the reporting
      // below with failed loads.
      s.Fail(".dbm", "move " + std::to_string(legal + 1) + " is not legal where it stands");
    }
    DbError fault = db.LastError();
    fault.message = "game " + std::to_string(n) + ": " + fault.message;
    report(std::move(fault));
  }
  return faults;
}

}  // namespace qv::db
